/*
 * Sizes, lays out and draws a row or column of child widgets. Layout translates each item's sizing
 * into lengths along and across the axis, then passes them with the flex's own sizing to the
 * shared flex routine, which calls back for each item.
 */
#include "toolkit/src/flex.hpp"

namespace toolkit {

Sizing FlexWidget::size() const {
  // A shrinking flex takes the first filling item's length; later items change nothing.
  if (!fills_.known || fills_.items != items.size()) {
    // The result is kept with the item count it was found for, so adding an item makes the next
    // call search again.
    fills_ = {items.size(), true, std::nullopt, std::nullopt};
    for (const auto& item : items) {
      const Sizing c = item->size();
      if (!fills_.width && c.width.fills()) fills_.width = c.width;
      if (!fills_.height && c.height.fills()) fills_.height = c.height;
      if (fills_.width && fills_.height) break;
    }
  }
  Sizing s{params.width, params.height};
  const bool horizontal = params.axis == Axis::Horizontal;
  // With fits_items the length along the axis stays as set; only the cross axis can take a filling
  // item's length.
  if (fills_.width && !(fits_items && horizontal)) s.width = s.width.fluid_of(*fills_.width);
  if (fills_.height && !(fits_items && !horizontal)) s.height = s.height.fluid_of(*fills_.height);
  return s;
}

Node FlexWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  std::vector<FlexItem> flex_items;
  flex_items.reserve(items.size());
  const bool horizontal = params.axis == Axis::Horizontal;
  for (const auto& item : items) {
    Sizing s = item->size();
    // A column's main axis is its height, hence the swap.
    flex_items.push_back(horizontal ? FlexItem{s.width, s.height} : FlexItem{s.height, s.width});
  }
  // A flex with a filling child fills too, so the child has room to fill.
  FlexParams p = params;
  Sizing own = size();
  p.width = own.width;
  p.height = own.height;
  return flex(limits, p, flex_items, [&](std::size_t i, const Limits& l) {
    // Item i is paired with tree child i, so both lists must agree in order and length.
    return items[i]->layout(tree.children[i], ctx, l);
  });
}

void FlexWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  draw_children(items, tree, ctx, layout);
}

}  // namespace toolkit
