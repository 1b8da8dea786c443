// Every text run a screen's tree draws, joined in drawing order, one run a line: what the view
// tests search for texts and print when one is missing.
#pragma once

#include <string>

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

}  // namespace tollix_test
