/*
 * Repaints a test screen with a recording painter and searches the record for frames and text
 * runs, or clicks on a run it finds; it also boots the workbench that such screens draw. No probe
 * keeps a painting: each lookup draws the screen again, so it sees what earlier clicks changed.
 */
#include "tollix/tests/app/view_probes.hpp"

#include <algorithm>
#include <variant>

#include "tollix/src/app/dispatch/boot.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/update.hpp"

namespace tollix_test {

toolkit::RecordingPainter painted(Screen& screen) {
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  return recorder;
}

std::optional<toolkit::Rect> widest_frame(Screen& screen, toolkit::Color color) {
  std::optional<toolkit::Rect> widest;
  for (const auto& stroke : painted(screen).strokes) {
    if (stroke.color != color || stroke.width != 1) continue;
    if (!widest || stroke.rect.width > widest->width) widest = stroke.rect;
  }
  return widest;
}

std::optional<DrawnText> drawn_text(Screen& screen, std::string_view text) {
  const auto runs = painted(screen).texts;
  const auto at = std::ranges::find(runs, text, &toolkit::RecordingPainter::TextRun::text);
  if (at == runs.end()) return std::nullopt;
  return DrawnText{*at, static_cast<std::size_t>(at - runs.begin())};
}

std::vector<tollix_app::WorkbenchMessage> press_on(Screen& screen, std::string_view text,
                                                   std::size_t nth) {
  std::size_t seen = 0;
  for (const auto& run : painted(screen).texts) {
    // The counter moves on matching runs alone, since || stops at the text test: nth 1 passes over
    // the first match (seen 0) and takes the second.
    if (run.text != text || seen++ != nth) continue;
    // Takes out what earlier presses left, so that the returned list belongs to this press.
    screen.take_messages();
    // Aims just right of the baseline's start and above it, on the glyphs.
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

void BootedWindow::SetUp() {
  toolkit::testing::ensure_gui();
  session_test::TempHome::SetUp();
  wb_.emplace(tollix_app::boot({"tollix"}).first);
  escape_first_start_chooser();
  feed({});
  resize(window);
}

void BootedWindow::resize(toolkit::Size size) {
  feed(runner_.run(tollix_app::update(
      wb(), tollix_app::WorkbenchMessage{tollix_app::message::Event{
                toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{size}}}}})));
}

}  // namespace tollix_test
