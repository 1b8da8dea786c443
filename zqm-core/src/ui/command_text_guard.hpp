// A transparent wrapper that keeps command chords (Ctrl+S, Ctrl+W, …) from typing into a
// text field: such key presses reach the field with their text removed, everything else
// unchanged. The wrapper has no state, layout or look of its own; it shares the wrapped
// element's tree node.
#pragma once

#include <memory>

#include "toolkit/src/element.hpp"

namespace command_text_guard {

// A key press with text while the command modifier is held: with `ctrl_is_command`, Ctrl
// without Alt (Ctrl with Alt is AltGr, which types); otherwise the logo key. Shift does not
// matter.
bool suppresses(const toolkit::Event& event, bool ctrl_is_command);

class CommandTextGuardWidget final : public toolkit::Widget {
 public:
  CommandTextGuardWidget(std::unique_ptr<toolkit::Widget> inner, bool ctrl_is_command)
      : inner_(std::move(inner)), ctrl_is_command_(ctrl_is_command) {}

  const char* name() const override { return inner_->name(); }
  toolkit::Sizing size() const override { return inner_->size(); }
  toolkit::Sizing size_hint() const override { return inner_->size_hint(); }
  toolkit::Node layout(toolkit::Tree& tree, toolkit::LayoutContext& ctx,
                       const toolkit::Limits& limits) override {
    return inner_->layout(tree, ctx, limits);
  }
  void draw(const toolkit::Tree& tree, toolkit::DrawContext& ctx,
            toolkit::Layout layout) const override {
    inner_->draw(tree, ctx, layout);
  }
  toolkit::TypeTag tag() const override { return inner_->tag(); }
  std::unique_ptr<toolkit::StateBase> state() const override { return inner_->state(); }
  std::span<const std::unique_ptr<toolkit::Widget>> children() const override {
    return inner_->children();
  }
  void diff(toolkit::Tree& tree) const override { inner_->diff(tree); }
  void operate(toolkit::Tree& tree, toolkit::Layout layout, toolkit::Operation& op) override {
    inner_->operate(tree, layout, op);
  }
  toolkit::EventStatus on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                toolkit::Layout layout, const toolkit::Event& event) override;
  bool holds_keyboard(const toolkit::Tree& tree) const override {
    return inner_->holds_keyboard(tree);
  }
  bool holds_pointer(const toolkit::Tree& tree) const override {
    return inner_->holds_pointer(tree);
  }
  // The wrapped widget, for a walk of the tree that looks for widgets by kind.
  toolkit::Widget& inner() const { return *inner_; }
  toolkit::Interaction mouse_interaction(const toolkit::Tree& tree, toolkit::Layout layout,
                                         const toolkit::Cursor& cursor,
                                         const toolkit::Rect& viewport) const override {
    return inner_->mouse_interaction(tree, layout, cursor, viewport);
  }
  std::unique_ptr<toolkit::Overlay> overlay(toolkit::Tree& tree, toolkit::Layout layout,
                                            toolkit::Vector translation) override {
    return inner_->overlay(tree, layout, translation);
  }

 private:
  std::unique_ptr<toolkit::Widget> inner_;
  bool ctrl_is_command_;
};

// CommandTextGuard<M>(inner, ctrl_is_command) stands in the view where `inner` would.
template <class Message>
class CommandTextGuard {
 public:
  using message = Message;
  template <class B>
  CommandTextGuard(B&& inner, bool ctrl_is_command)
      : w_(std::make_unique<CommandTextGuardWidget>(
            toolkit::Element<Message>(std::forward<B>(inner)).into_widget(), ctrl_is_command)) {}
  std::unique_ptr<toolkit::Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<CommandTextGuardWidget> w_;
};

}  // namespace command_text_guard
