/*
 * Sizes and paints a rule; the fill percentage shortens only the painted line, not the space laid
 * out for it.
 */
#include "toolkit/src/space.hpp"

namespace toolkit {

Sizing RuleWidget::size() const {
  return axis == Axis::Horizontal ? Sizing{Length::fill(), px(thickness)}
                                  : Sizing{px(thickness), Length::fill()};
}

Node RuleWidget::layout(Tree&, LayoutContext&, const Limits& limits) {
  Sizing s = size();
  return sized(limits, s.width, s.height, {});
}

void RuleWidget::draw(const Tree&, DrawContext& ctx, Layout layout) const {
  Rect b = layout.bounds();
  // Clamped, so the line never outgrows its bounds. At 50 percent, a width of 200 paints 100,
  // starting 50 in.
  float f = std::clamp(style.fill_percent, 0.0f, 100.0f) / 100;
  if (axis == Axis::Horizontal) {
    float w = b.width * f;
    b = {b.x + (b.width - w) / 2, b.y, w, b.height};
  } else {
    float h = b.height * f;
    b = {b.x, b.y + (b.height - h) / 2, b.width, h};
  }
  if (style.color.a > 0) ctx.painter.fill_rect(b, style.radius, style.color);
}

}  // namespace toolkit
