/*
 * Wraps one child in a box with padding, size bounds, alignment, a style and optional clipping.
 * Layout measures the child inside the padding, settles the box's own size from the result, then
 * places the child in the room left. Drawing, events, operations and pointer queries are passed on
 * to that child. With clipping on, the box's bounds also limit what is drawn and where the content
 * can see the pointer.
 */
#include "toolkit/src/container.hpp"

namespace toolkit {

ContainerWidget::ContainerWidget(std::unique_ptr<Widget> content) : content_(std::move(content)) {}

// The content's sizing takes part in the box's own, and layout uses this same result for both the
// child's limits and the final size.
Sizing ContainerWidget::size() const {
  Sizing c = content_->size();
  return {width.fluid_of(c.width), height.fluid_of(c.height)};
}

Node ContainerWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Limits own = limits.min_width(min_width)
                   .min_height(min_height)
                   .max_width(max_width)
                   .max_height(max_height);
  const Sizing fluid = size();
  // The padding is taken off here and added back to the child's size below. With 6.5 on every
  // side, a 100x20 child asks for a 113x33 box.
  Limits inner = own.width(fluid.width)
                     .height(fluid.height)
                     .shrink({padding.horizontal(), padding.vertical()});
  Node child = content_->layout(tree.children[0], ctx, inner.loose());
  Size content{child.size().width + padding.horizontal(), child.size().height + padding.vertical()};
  // Resolved against the box's own limits rather than the inner ones, because the content size
  // already includes the padding.
  Size size = own.resolve(fluid.width, fluid.height, content);
  float inner_w = size.width - padding.horizontal();
  float inner_h = size.height - padding.vertical();
  // Alignment shares out only the room inside the padding. If that 113 wide request resolves to
  // 200, the inner width is 187 and align_x has 87 to spare around the child.
  Point at{padding.left + align(align_x, inner_w, child.size().width),
           padding.top + align(align_y, inner_h, child.size().height)};
  std::vector<Node> kids;
  kids.push_back(std::move(child).moved_to(at));
  Node node(size, std::move(kids));
  // Off a clipping box its content sees no pointer. Two returns, not one conditional: its
  // plain branch would copy the whole laid-out subtree.
  if (clip) return std::move(node).clipped();
  return node;
}

void ContainerWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  Rect bounds = layout.bounds();
  draw_box(ctx.painter, bounds, style);
  DrawContext inner = ctx;
  if (style.text_color) inner.text_color = *style.text_color;
  if (clip) {
    inner.viewport = ctx.viewport.intersection(bounds);
    // Nothing of the content would show, so it is skipped. Returning before the clip is pushed
    // keeps push and pop paired.
    if (inner.viewport.width <= 0 || inner.viewport.height <= 0) return;
    ctx.painter.push_clip(bounds);
  }
  content_->draw(tree.children[0], inner, layout.child(0));
  if (clip) ctx.painter.pop_clip();
}

void ContainerWidget::operate(Tree& tree, Layout layout, Operation& op) {
  // A box without an id passes null. The content is reached through the callback, inside the call
  // that reports this box.
  op.container(id ? &*id : nullptr, layout.bounds(), clip,
               [&](Operation& o) { content_->operate(tree.children[0], layout.child(0), o); });
}

EventStatus ContainerWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                      const Event& event) {
  if (!clip || ctx.cursor.is_over(layout.bounds()))
    return deliver(*content_, tree.children[0], ctx, layout.child(0), event);
  // Outside a clipping box the content is out of sight: it sees no pointer.
  EventContext inner = ctx;
  // The event itself is still delivered, so content can react to keys while the pointer is
  // elsewhere. Only the copied context loses the cursor.
  inner.cursor = Cursor::unavailable();
  return deliver(*content_, tree.children[0], inner, layout.child(0), event);
}

Interaction ContainerWidget::mouse_interaction(const Tree& tree, Layout layout,
                                               const Cursor& cursor, const Rect& viewport) const {
  if (clip && !cursor.is_over(layout.bounds())) return Interaction::None;
  return ask_interaction(*content_, tree.children[0], layout.child(0), cursor, viewport);
}

}  // namespace toolkit
