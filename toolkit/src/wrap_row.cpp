/*
 * Measures every child, splits the sizes into lines, then places the nodes in a separate pass,
 * because aligning a child needs the height of its whole line. Nodes stay one per item and in item
 * order, whichever line they land on.
 */
#include "toolkit/src/wrap_row.hpp"

#include <algorithm>

namespace toolkit {

Node WrapRowWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  const Limits own = limits.width(width);
  const float room = own.max().width;
  // Each child at its own size, no wider than the row.
  std::vector<Node> nodes;
  nodes.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    nodes.push_back(items[i]->layout(tree.children[i], ctx, Limits({0, 0}, {room, kInfinity})));

  // Lines: a child starts a new one when it would end past the row's width.
  struct Line {
    std::size_t first = 0, end = 0;
    float height = 0;
  };
  std::vector<Line> lines;
  float x = 0, widest = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Size s = nodes[i].size();
    // With room 100 and spacing 10, widths 40 and 50 share a line, since 40 + 10 + 50 is not past
    // 100, and a following 30 wraps. The empty check comes first so that `lines.back()` below has
    // a line to refer to.
    if (lines.empty() || x + spacing + s.width > room) {
      lines.push_back({i, i, 0});
      x = s.width;
    } else {
      x += spacing + s.width;
    }
    lines.back().end = i + 1;
    lines.back().height = std::max(lines.back().height, s.height);
    widest = std::max(widest, x);
  }

  float y = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l > 0) y += line_spacing;
    float left = 0;
    for (std::size_t i = lines[l].first; i < lines[l].end; ++i) {
      const Size s = nodes[i].size();
      // Qualified because the member `align` hides the function of that name here.
      const float top = y + toolkit::align(align, lines[l].height, s.height);
      nodes[i] = std::move(nodes[i]).moved_to({left, top});
      left += s.width + spacing;
    }
    y += lines[l].height;
  }
  // With no items, both `widest` and `y` are still 0 here.
  return Node(own.resolve(width, Length::shrink(), {widest, y}), std::move(nodes));
}

void WrapRowWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  draw_children(items, tree, ctx, layout);
}

}  // namespace toolkit
