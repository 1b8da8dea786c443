// What a painted view drew, for the workbench's view tests: the painter's record of one pass,
// the card of a dialog found among its frames and the texts drawn; and the booted workbench
// they paint. The bodies are in view_probes.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"

namespace tollix_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;

toolkit::RecordingPainter painted(Screen& screen);

// The widest 1-pixel frame drawn in the colour: a dialog's card is wider than the buttons on it.
std::optional<toolkit::Rect> widest_frame(Screen& screen, toolkit::Color color);

// The first run of exactly that text, and its place among the runs in drawing order.
struct DrawnText {
  toolkit::RecordingPainter::TextRun run;
  std::size_t order = 0;
};
std::optional<DrawnText> drawn_text(Screen& screen, std::string_view text);

// What a press on the n-th painted run of the text sends, leaving out the backdrop's own press
// that keeps it from the window beneath: nothing at all for a disabled button.
std::vector<tollix_app::WorkbenchMessage> press_on(Screen& screen, std::string_view text,
                                                   std::size_t nth = 0);

// The workbench as the program boots it, with no project, in a window of `window` pixels.
class BootedWindow : public WorkbenchTest {
 protected:
  void SetUp() override;
  // The window's resize, routed as the window system sends it.
  void resize(toolkit::Size size);

  static constexpr toolkit::Size window{1024, 768};
};

}  // namespace tollix_test
