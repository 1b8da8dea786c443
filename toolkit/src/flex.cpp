#include "toolkit/src/flex.hpp"

namespace toolkit {

Sizing FlexWidget::size() const {
  Sizing s{params.width, params.height};
  for (const auto& item : items) {
    Sizing c = item->size();
    s.width = s.width.fluid_of(c.width);
    s.height = s.height.fluid_of(c.height);
  }
  return s;
}

Node FlexWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  std::vector<FlexItem> flex_items;
  flex_items.reserve(items.size());
  const bool horizontal = params.axis == Axis::Horizontal;
  for (const auto& item : items) {
    Sizing s = item->size();
    flex_items.push_back(horizontal ? FlexItem{s.width, s.height} : FlexItem{s.height, s.width});
  }
  // A flex with a filling child fills too, so the child has room to fill.
  FlexParams p = params;
  Sizing own = size();
  p.width = own.width;
  p.height = own.height;
  return flex(limits, p, flex_items, [&](std::size_t i, const Limits& l) {
    return items[i]->layout(tree.children[i], ctx, l);
  });
}

void FlexWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  draw_children(items, tree, ctx, layout);
}

}  // namespace toolkit
