#include "toolkit/src/user_interface.hpp"

namespace toolkit {

UserInterface::UserInterface(const TextMeasurer& measurer, Size window)
    : measurer_(measurer), window_(window) {}

void UserInterface::rebuild(std::unique_ptr<Widget> root) {
  root_ = std::move(root);
  if (!built_)
    tree_ = Tree::make(*root_);
  else
    tree_.diff(*root_);
  built_ = true;
  relayout();
}

void UserInterface::relayout() {
  if (!root_) return;
  LayoutContext ctx{measurer_};
  node_ = root_->layout(tree_, ctx, Limits({0, 0}, window_));
}

void UserInterface::resize(Size window) {
  window_ = window;
  relayout();
}

EventResult UserInterface::dispatch(const Event& event, const Cursor& cursor, Instant now) {
  EventResult r;
  if (!root_) return r;
  Shell shell;
  EventContext ctx{shell, measurer_, cursor, Rect{0, 0, window_.width, window_.height}, now};
  r.status = root_->on_event(tree_, ctx, Layout(node_), event);
  if (shell.is_event_captured()) r.status = EventStatus::Captured;
  r.messages = std::move(shell.messages());
  r.redraw = shell.redraw();
  if (shell.layout_invalid()) relayout();
  return r;
}

void UserInterface::draw(Painter& painter, const Cursor& cursor, Color text_color) const {
  if (!root_) return;
  DrawContext ctx{painter, measurer_, cursor, Rect{0, 0, window_.width, window_.height},
                  text_color};
  root_->draw(tree_, ctx, Layout(node_));
}

void UserInterface::operate(Operation& op) {
  if (root_) root_->operate(tree_, Layout(node_), op);
}

Interaction UserInterface::interaction(const Cursor& cursor) const {
  if (!root_) return Interaction::None;
  return root_->mouse_interaction(tree_, Layout(node_), cursor,
                                  Rect{0, 0, window_.width, window_.height});
}

}  // namespace toolkit
