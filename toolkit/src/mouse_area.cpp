/*
 * Offers each event to the child first and turns what the child leaves into the area's own
 * messages. Hover and the last left press live in the tree's state, so enter, exit and double
 * clicks are judged across events. Layout wraps the child in one node, and the other methods reach
 * it as child 0.
 */
#include "toolkit/src/mouse_area.hpp"

#include <cmath>

namespace toolkit {

Node MouseAreaWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Node child = content_->layout(tree.children[0], ctx, limits);
  Size s = child.size();
  std::vector<Node> kids;
  kids.push_back(std::move(child));
  return Node(s, std::move(kids));
}

void MouseAreaWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  content_->draw(tree.children[0], ctx, layout.child(0));
}

EventStatus MouseAreaWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                      const Event& event) {
  // An event the child captures ends here, and the area publishes nothing for it.
  if (deliver(*content_, tree.children[0], ctx, layout.child(0), event) == EventStatus::Captured)
    return EventStatus::Captured;
  auto& st = tree.state_as<State>(name());
  const Rect bounds = layout.bounds();
  const bool over = ctx.cursor.is_over(bounds);

  const auto* m = as_mouse(event);
  if (m == nullptr) return EventStatus::Ignored;
  // An unset message leaves the event ignored, so a button without a handler is not swallowed.
  auto publish = [&](const std::optional<AnyMessage>& msg) {
    if (!msg) return EventStatus::Ignored;
    ctx.shell.publish(*msg);
    ctx.shell.capture_event();
    return EventStatus::Captured;
  };

  // Any mouse event brings the hover state up to date, so an area that an upper layer
  // starts to cover sees its pointer leave.
  if (over != st.hovered) {
    st.hovered = over;
    if (over && on_enter) ctx.shell.publish(*on_enter);
    if (!over && on_exit) ctx.shell.publish(*on_exit);
  }
  if (const auto* moved = std::get_if<mouse::CursorMoved>(m)) {
    // The handler gets a position from the area's corner: with bounds at (100, 50), a move to
    // (130, 60) reports (30, 10). Moves are never captured here.
    if (over && on_move) ctx.shell.publish(on_move(moved->position - Vector{bounds.x, bounds.y}));
    return EventStatus::Ignored;
  }
  // Presses, releases and the wheel count only over the area; the press code below relies on this
  // when it reads the cursor position.
  if (!over) return EventStatus::Ignored;
  if (const auto* p = std::get_if<mouse::ButtonPressed>(m)) {
    switch (p->button) {
      case MouseButton::Left: {
        const Point at = *ctx.cursor.position;
        // Both limits are inclusive and distance is taken per axis: after a press at (10, 10), one
        // at (14, 6) still pairs. Presses at 0, 300 and 500 ms on one spot give single, double,
        // single, as the second clears `last_press`.
        const bool second = st.last_press && ctx.now - *st.last_press <= kDoubleClickTime &&
                            std::abs(at.x - st.last_press_at.x) <= kDoubleClickDistance &&
                            std::abs(at.y - st.last_press_at.y) <= kDoubleClickDistance;
        // A third press starts a new pair.
        if (second)
          st.last_press.reset();
        else
          st.last_press = ctx.now;
        st.last_press_at = at;
        EventStatus s = publish(on_press);
        // The press message goes out first, and the status is then that of the double click.
        if (second && on_double_click) s = publish(on_double_click);
        return s;
      }
      case MouseButton::Right:
        return publish(on_right_press);
      case MouseButton::Middle:
        return publish(on_middle_press);
      default:
        return EventStatus::Ignored;
    }
  }
  if (const auto* r = std::get_if<mouse::ButtonReleased>(m)) {
    if (r->button == MouseButton::Left) return publish(on_release);
    return EventStatus::Ignored;
  }
  if (const auto* w = std::get_if<mouse::WheelScrolled>(m)) {
    if (!on_scroll) return EventStatus::Ignored;
    ctx.shell.publish(on_scroll(w->delta));
    ctx.shell.capture_event();
    return EventStatus::Captured;
  }
  return EventStatus::Ignored;
}

Interaction MouseAreaWidget::mouse_interaction(const Tree& tree, Layout layout,
                                               const Cursor& cursor, const Rect& viewport) const {
  Interaction inner =
      ask_interaction(*content_, tree.children[0], layout.child(0), cursor, viewport);
  // The child's pointer shape wins over the area's own.
  if (inner != Interaction::None) return inner;
  return cursor.is_over(layout.bounds()) ? interaction : Interaction::None;
}

}  // namespace toolkit
