/*
 * Passes layout, drawing and events through to a single content widget, and steps in only for
 * redraws and input-method events while a caret is set. A pre-edit event is stored in the tree
 * state and a redraw requested; that redraw then hands the stored text to the window together with
 * the caret.
 */
#include "zqm-core/src/ui/ime_anchor.hpp"

#include "toolkit/src/overlay.hpp"

namespace ime_anchor {

using namespace toolkit;

Node ImeAnchorWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Node child = content_->layout(tree.children[0], ctx, limits);
  const Size size = child.size();
  std::vector<Node> kids;
  // The other methods reach the content through layout.child(0), so its node must be the first
  // child.
  kids.push_back(std::move(child));
  return Node(size, std::move(kids));
}

void ImeAnchorWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  content_->draw(tree.children[0], ctx, layout.child(0));
}

void ImeAnchorWidget::operate(Tree& tree, Layout layout, Operation& op) {
  content_->operate(tree.children[0], layout.child(0), op);
}

Interaction ImeAnchorWidget::mouse_interaction(const Tree& tree, Layout layout,
                                               const Cursor& cursor, const Rect& viewport) const {
  return ask_interaction(*content_, tree.children[0], layout.child(0), cursor, viewport);
}

std::unique_ptr<Overlay> ImeAnchorWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  return content_->overlay(tree.children[0], layout.child(0), translation);
}

EventStatus ImeAnchorWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                      const Event& event) {
  auto pass = [&] { return deliver(*content_, tree.children[0], ctx, layout.child(0), event); };
  if (!caret) return pass();
  auto& st = tree.state_as<ImeAnchorState>(name());

  if (event_as<window::RedrawRequested>(event) != nullptr) {
    // The caret is relative to the widget: x 10 in a layout at x 200 is requested at 210.
    const Point at = layout.position();
    ctx.shell.request_input_method(
        {Rect{caret->x + at.x, caret->y + at.y, caret->width, caret->height}, purpose, st.preedit});
    return pass();
  }
  const auto* ime = as_input_method(event);
  if (ime == nullptr) return pass();

  if (const auto* p = std::get_if<input_method::Preedit>(ime)) {
    st.preedit = Preedit{p->text, p->selection, text_size};
    ctx.shell.request_redraw();
    return EventStatus::Ignored;
  }
  // Any input-method event but a pre-edit ends up here, so the next redraw no longer shows the old
  // composition.
  st.preedit.reset();
  ctx.shell.request_redraw();
  if (const auto* c = std::get_if<input_method::Commit>(ime); c && !c->text.empty()) {
    // The commit is captured even when no on_commit is set.
    if (on_commit) ctx.shell.publish(on_commit(c->text));
    ctx.shell.capture_event();
    return EventStatus::Captured;
  }
  return EventStatus::Ignored;
}

}  // namespace ime_anchor
