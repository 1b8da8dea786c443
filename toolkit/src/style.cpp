/*
 * Each part of the box covers the one before and is skipped when fully transparent or, for the
 * border, of zero width.
 */
#include "toolkit/src/style.hpp"

namespace toolkit {

void draw_box(Painter& p, const Rect& bounds, const ContainerStyle& style) {
  const Radius& r = style.border.radius;
  if (style.shadow.color.a > 0) p.draw_shadow(bounds, r, style.shadow);
  if (style.background && style.background->a > 0) p.fill_rect(bounds, r, *style.background);
  if (style.border.width > 0 && style.border.color.a > 0)
    p.stroke_border(bounds, r, style.border.width, style.border.color);
}

}  // namespace toolkit
