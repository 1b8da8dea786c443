/*
 * Passes layout, drawing and events through to a single child, and keeps the button presses and
 * wheel turns the child did not capture over its bounds. The node has the child's size and holds
 * the child's node as its only child, which is the layout.child(0) the other methods read.
 */
#include "toolkit/src/pointer_claim.hpp"

#include <variant>
#include <vector>

namespace toolkit {

Node PointerClaimWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Node child = content_->layout(tree.children[0], ctx, limits);
  const Size s = child.size();
  std::vector<Node> kids;
  kids.push_back(std::move(child));
  return Node(s, std::move(kids));
}

void PointerClaimWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  content_->draw(tree.children[0], ctx, layout.child(0));
}

EventStatus PointerClaimWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                         const Event& event) {
  if (deliver(*content_, tree.children[0], ctx, layout.child(0), event) == EventStatus::Captured)
    return EventStatus::Captured;
  const auto* m = as_mouse(event);
  if (m == nullptr || !ctx.cursor.is_over(layout.bounds())) return EventStatus::Ignored;
  // Moves and releases stay Ignored even over the bounds; only presses and the wheel are captured.
  if (!std::holds_alternative<mouse::ButtonPressed>(*m) &&
      !std::holds_alternative<mouse::WheelScrolled>(*m))
    return EventStatus::Ignored;
  ctx.shell.capture_event();
  return EventStatus::Captured;
}

Interaction PointerClaimWidget::mouse_interaction(const Tree& tree, Layout layout,
                                                  const Cursor& cursor,
                                                  const Rect& viewport) const {
  const Interaction inner =
      ask_interaction(*content_, tree.children[0], layout.child(0), cursor, viewport);
  if (inner != Interaction::None) return inner;
  // Where the content names no shape, Idle still answers for the bounds, so a caller that reads
  // None as no answer stops here.
  return cursor.is_over(layout.bounds()) ? Interaction::Idle : Interaction::None;
}

}  // namespace toolkit
