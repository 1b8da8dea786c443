// What a painted view drew, for the workbench's view tests: the painter's record of one pass,
// and the card of a dialog found among its frames.
#pragma once

#include <optional>

#include "tollix/src/app/message.hpp"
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

}  // namespace tollix_test
