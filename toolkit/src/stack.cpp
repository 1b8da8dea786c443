#include "toolkit/src/stack.hpp"

namespace toolkit {

Sizing StackWidget::size() const {
  // Only the base layer sizes the stack; the layers above fit into it.
  if (layers.empty()) return {width, height};
  Sizing c = layers[0]->size();
  return {width.fluid_of(c.width), height.fluid_of(c.height)};
}

Node StackWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  if (layers.empty()) return sized(limits, width, height, {});
  const Sizing fluid = size();
  Limits own = limits.width(fluid.width).height(fluid.height);
  std::vector<Node> nodes;
  nodes.reserve(layers.size());
  nodes.push_back(layers[0]->layout(tree.children[0], ctx, own));
  Size size = limits.resolve(fluid.width, fluid.height, nodes[0].size());
  Limits upper({0, 0}, size);
  for (std::size_t i = 1; i < layers.size(); ++i)
    nodes.push_back(layers[i]->layout(tree.children[i], ctx, upper));
  return Node(size, std::move(nodes));
}

std::vector<Cursor> StackWidget::layer_cursors(const Tree& tree, Layout layout,
                                               const Cursor& cursor, const Rect& viewport) const {
  std::vector<Cursor> cursors(layers.size(), cursor);
  Cursor c = cursor;
  // Nothing lies beneath the bottom layer: asking it for its pointer interaction, a walk of
  // all it holds, would decide nothing.
  for (std::size_t i = layers.size(); i-- > 0;) {
    cursors[i] = c;
    if (i > 0 && c.position &&
        ask_interaction(*layers[i], tree.children[i], layout.child(i), c, viewport) !=
            Interaction::None)
      c = Cursor::unavailable();
  }
  return cursors;
}

void StackWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  std::vector<Cursor> cursors = layer_cursors(tree, layout, ctx.cursor, ctx.viewport);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    DrawContext layer = ctx;
    layer.cursor = cursors[i];
    layers[i]->draw(tree.children[i], layer, layout.child(i));
  }
}

EventStatus StackWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                  const Event& event) {
  Cursor c = ctx.cursor;
  // The layers above the one the event reaches next, whose claim on the pointer is not asked
  // yet: only a layer the event reaches needs to know, and the keyboard's events and the
  // redraw pass most layers by.
  std::size_t unasked_from = layers.size();
  for (std::size_t i = layers.size(); i-- > 0;) {
    // A layer the event misses with the pointer it would see misses it with less.
    if (tree.children[i].passes_by(event) || tree.children[i].misses(event, c, layout.child(i)))
      continue;
    for (std::size_t above = unasked_from; above-- > i + 1;) {
      if (!c.position) break;
      if (ask_interaction(*layers[above], tree.children[above], layout.child(above), c,
                          ctx.viewport) != Interaction::None)
        c = Cursor::unavailable();
    }
    unasked_from = i + 1;
    EventContext layer = ctx;
    layer.cursor = c;
    // A layer that took the event keeps it from the layers beneath.
    if (deliver(*layers[i], tree.children[i], layer, layout.child(i), event) ==
        EventStatus::Captured)
      return EventStatus::Captured;
  }
  return EventStatus::Ignored;
}

Interaction StackWidget::mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                           const Rect& viewport) const {
  for (std::size_t i = layers.size(); i-- > 0;) {
    Interaction in =
        ask_interaction(*layers[i], tree.children[i], layout.child(i), cursor, viewport);
    if (in != Interaction::None) return in;
  }
  return Interaction::None;
}

}  // namespace toolkit
