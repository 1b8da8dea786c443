#include "toolkit/src/user_interface.hpp"

#include <algorithm>

namespace toolkit {

UserInterface::UserInterface(const TextMeasurer& measurer, Size window)
    : measurer_(measurer), window_(window) {}

void UserInterface::rebuild(std::unique_ptr<Widget> root) {
  layers_.clear();  // they point into the tree being replaced
  retired_root_ = std::move(root_);
  root_ = std::move(root);
  if (!built_)
    tree_ = Tree::make(*root_);
  else
    tree_.diff(*root_);
  built_ = true;
  relayout();
}

void UserInterface::relayout() {
  ++generation_;
  if (!root_) return;
  layers_.clear();
  LayoutContext ctx{measurer_, layout_epoch_};
  Node laid = root_->layout(tree_, ctx, Limits({0, 0}, window_));
  windowed_ = ctx.any_windowed;
  retired_node_ = std::move(node_);
  node_ = std::move(laid);
  layers_stale_ = true;
}

void UserInterface::ensure_layers() const {
  if (!layers_stale_) return;
  layers_stale_ = false;
  // Finding the overlays changes nothing the tree draws; only the list of them is made.
  const_cast<UserInterface*>(this)->collect_layers();
}

void UserInterface::release_retired() {
  retired_root_.reset();
  retired_node_ = Node{};
}

void UserInterface::resize(Size window) {
  window_ = window;
  relayout();
}

void UserInterface::collect_layers() {
  layers_stale_ = false;
  layers_.clear();
  if (!root_ || tree_.shows_no_overlay()) return;
  LayoutContext ctx{measurer_, layout_epoch_};
  std::unique_ptr<Overlay> next = root_->overlay(tree_, Layout(node_), {});
  // An overlay may show one of its own (a submenu); those stack above it.
  while (next) {
    auto node = std::make_unique<Node>(next->layout(ctx, window_));
    std::unique_ptr<Overlay> nested = next->overlay(Layout(*node), {});
    layers_.push_back({std::move(next), std::move(node)});
    next = std::move(nested);
  }
  std::stable_sort(layers_.begin(), layers_.end(), [](const Layer& a, const Layer& b) {
    return a.overlay->index() < b.overlay->index();
  });
}

std::vector<Cursor> UserInterface::layer_cursors(const Cursor& cursor, Cursor& base) const {
  ensure_layers();
  const Rect viewport{0, 0, window_.width, window_.height};
  std::vector<Cursor> out(layers_.size());
  Cursor c = cursor;
  for (std::size_t i = layers_.size(); i-- > 0;) {
    out[i] = c;
    const auto& l = layers_[i];
    if (c.position &&
        l.overlay->mouse_interaction(Layout(*l.node), c, viewport) != Interaction::None)
      c = Cursor::unavailable();
  }
  base = c;
  return out;
}

EventResult UserInterface::dispatch(const Event& event, const Cursor& cursor, Instant now) {
  EventResult r;
  ++generation_;
  if (!root_) return r;
  Shell shell(clipboard_);
  const Rect viewport{0, 0, window_.width, window_.height};
  Cursor base;
  std::vector<Cursor> cursors = layer_cursors(cursor, base);
  // Top overlay first; a layer that captures the event hides the pointer from those beneath.
  for (std::size_t i = layers_.size(); i-- > 0;) {
    Cursor c = cursors[i];
    if (r.status == EventStatus::Captured) c = Cursor::unavailable();
    EventContext ctx{shell, measurer_, c, viewport, now};
    if (layers_[i].overlay->on_event(ctx, Layout(*layers_[i].node), event) == EventStatus::Captured)
      r.status = EventStatus::Captured;
  }
  if (r.status == EventStatus::Captured || shell.is_event_captured()) base = Cursor::unavailable();
  EventContext ctx{shell, measurer_, base, viewport, now};
  if (deliver(*root_, tree_, ctx, Layout(node_), event) == EventStatus::Captured)
    r.status = EventStatus::Captured;
  if (shell.is_event_captured()) r.status = EventStatus::Captured;
  r.messages = std::move(shell.messages());
  r.redraw = shell.redraw();
  r.input_method = shell.input_method();
  if (shell.layout_invalid()) {
    ++layout_epoch_;
    relayout();
  } else if (r.redraw.kind != RedrawRequest::Kind::Wait || !r.messages.empty()) {
    // A widget that changed what it shows (a list opened, a tip due) asks for a frame; an
    // event that asked for nothing left the overlays as they were.
    layers_stale_ = true;
  }
  return r;
}

void UserInterface::draw(Painter& painter, const Cursor& cursor, Color text_color) const {
  if (!root_) return;
  const Rect viewport{0, 0, window_.width, window_.height};
  Cursor base;
  std::vector<Cursor> cursors = layer_cursors(cursor, base);
  DrawContext ctx{painter, measurer_, base, viewport, text_color};
  root_->draw(tree_, ctx, Layout(node_));
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    DrawContext lctx{painter, measurer_, cursors[i], viewport, text_color};
    layers_[i].overlay->draw(lctx, Layout(*layers_[i].node));
  }
}

void UserInterface::operate(Operation& op) {
  ++generation_;
  if (op.changes_state()) ++layout_epoch_;
  if (!root_) return;
  ensure_layers();
  root_->operate(tree_, Layout(node_), op);
  for (auto& l : layers_) l.overlay->operate(Layout(*l.node), op);
  // A focus moved by an operation holds the pointer as one a press gave.
  if (op.changes_state()) note_pointer_state(*root_, tree_);
  // A scroll moves what a windowed column builds.
  if (op.changes_state() && windowed_) relayout();
}

Interaction UserInterface::interaction(const Cursor& cursor) const {
  if (!root_) return Interaction::None;
  ensure_layers();
  const Rect viewport{0, 0, window_.width, window_.height};
  Cursor c = cursor;
  for (std::size_t i = layers_.size(); i-- > 0;) {
    const auto& l = layers_[i];
    Interaction in = l.overlay->mouse_interaction(Layout(*l.node), c, viewport);
    if (in != Interaction::None) return in;
  }
  return ask_interaction(*root_, tree_, Layout(node_), c, viewport);
}

namespace {

// The parts that take no keyboard event are passed by.
bool holds_keyboard_below(const Widget& widget, const Tree& tree) {
  if (!tree.below.keys) return false;
  if (widget.concerns().keys && widget.holds_keyboard(tree)) return true;
  const auto children = widget.children();
  const std::size_t n = std::min(children.size(), tree.children.size());
  for (std::size_t i = 0; i < n; ++i)
    if (children[i] && holds_keyboard_below(*children[i], tree.children[i])) return true;
  return false;
}

}  // namespace

bool UserInterface::holds_keyboard() const {
  return root_ != nullptr && holds_keyboard_below(*root_, tree_);
}

std::vector<Rect> UserInterface::overlay_bounds() const {
  ensure_layers();
  std::vector<Rect> out;
  for (const auto& l : layers_) out.push_back(l.node->bounds);
  return out;
}

}  // namespace toolkit
