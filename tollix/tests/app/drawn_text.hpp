// Every text run a screen's tree draws, joined in drawing order, one run a line: what the view
// tests search for texts and print when one is missing; and the messages a screen sent.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tollix/src/app/message.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"

namespace tollix_test {

inline std::string drawn_text(toolkit::testing::Screen<tollix_app::WorkbenchMessage>& screen) {
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  std::string all;
  for (const auto& run : recorder.texts) all += run.text + "\n";
  return all;
}

inline bool has(const std::string& drawn, std::string_view text) {
  return drawn.find(text) != std::string::npos;
}

// What the screen sent since it was last asked, leaving out the no-ops (a modal backdrop answers
// a press with one, so that it never reaches the window beneath).
inline std::vector<tollix_app::WorkbenchMessage> sent(
    toolkit::testing::Screen<tollix_app::WorkbenchMessage>& screen) {
  std::vector<tollix_app::WorkbenchMessage> out;
  for (auto& m : screen.messages())
    if (!std::holds_alternative<tollix_app::message::Noop>(m)) out.push_back(std::move(m));
  return out;
}

}  // namespace tollix_test
