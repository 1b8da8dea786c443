// What a painted view drew, for the workbench's view tests: the painter's record of one pass,
// the card of a dialog found among its frames and the texts drawn; and the booted workbench
// they paint.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"

namespace tollix_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;

inline toolkit::RecordingPainter painted(Screen& screen) {
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  return recorder;
}

// The widest 1-pixel frame drawn in the colour: a dialog's card is wider than the buttons on it.
inline std::optional<toolkit::Rect> widest_frame(Screen& screen, toolkit::Color color) {
  std::optional<toolkit::Rect> widest;
  for (const auto& stroke : painted(screen).strokes) {
    if (stroke.color != color || stroke.width != 1) continue;
    if (!widest || stroke.rect.width > widest->width) widest = stroke.rect;
  }
  return widest;
}

// The first run of exactly that text, and its place among the runs in drawing order.
struct DrawnText {
  toolkit::RecordingPainter::TextRun run;
  std::size_t order = 0;
};
inline std::optional<DrawnText> drawn_text(Screen& screen, std::string_view text) {
  const auto runs = painted(screen).texts;
  const auto at = std::ranges::find(runs, text, &toolkit::RecordingPainter::TextRun::text);
  if (at == runs.end()) return std::nullopt;
  return DrawnText{*at, static_cast<std::size_t>(at - runs.begin())};
}

// What a press on the n-th painted run of the text sends, leaving out the backdrop's own press
// that keeps it from the window beneath: nothing at all for a disabled button.
inline std::vector<tollix_app::WorkbenchMessage> press_on(Screen& screen, std::string_view text,
                                                          std::size_t nth = 0) {
  std::size_t seen = 0;
  for (const auto& run : painted(screen).texts) {
    if (run.text != text || seen++ != nth) continue;
    screen.take_messages();
    screen.click({run.baseline.x + 2, run.baseline.y - 4});
    auto sent = screen.messages();
    std::erase_if(sent, [](const tollix_app::WorkbenchMessage& m) {
      return std::holds_alternative<tollix_app::message::Noop>(m);
    });
    return sent;
  }
  ADD_FAILURE() << "no " << text << " #" << nth;
  return {};
}

// The workbench as the program boots it, with no project, in a window of `window` pixels.
class BootedWindow : public WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    session_test::TempHome::SetUp();
    wb_.emplace(tollix_app::boot({"tollix"}).first);
    escape_first_start_chooser();
    feed({});
    resize(window);
  }
  // The window's resize, routed as the window system sends it.
  void resize(toolkit::Size size) {
    feed(runner_.run(tollix_app::update(
        wb(), tollix_app::WorkbenchMessage{tollix_app::message::Event{
                  toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{size}}}}})));
  }

  static constexpr toolkit::Size window{1024, 768};
};

}  // namespace tollix_test
