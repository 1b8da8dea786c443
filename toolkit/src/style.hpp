// Style records: plain aggregates, filled with designated initialisers.
#pragma once

#include <optional>

#include "toolkit/src/geometry.hpp"
#include "toolkit/src/painter.hpp"

namespace toolkit {

struct Border {
  Color color = Color::transparent();
  float width = 0;  // pixels, never scaled
  Radius radius = {};
  friend bool operator==(const Border&, const Border&) = default;
};

struct ContainerStyle {
  std::optional<Color> background = std::nullopt;
  std::optional<Color> text_color = std::nullopt;
  Border border = {};
  Shadow shadow = {};
};

// Paints a box: shadow, background, then the border inside the bounds.
void draw_box(Painter& p, const Rect& bounds, const ContainerStyle& style);

}  // namespace toolkit
