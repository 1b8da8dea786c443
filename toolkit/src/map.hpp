// Wrapper forwards every widget operation to one content widget and occupies the same
// place in the state tree; Map is the wrapper that converts the content's messages.
#pragma once

#include <memory>

#include "toolkit/src/widget.hpp"

namespace toolkit {

// The wrapper adds no node to the state tree: tag, state, children and diff all come from the
// content, so the `tree` given to each method is the content's own node and is passed on as it is,
// not as `tree.children[0]`. The layout is likewise the content's, with no level added. An
// override in a subclass must keep to both.
class Wrapper : public Widget {
 public:
  // The content must not be null, since the methods here call through it without a check.
  explicit Wrapper(std::unique_ptr<Widget> content) : content_(std::move(content)) {}

  Sizing size() const override { return content_->size(); }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override {
    return content_->layout(tree, ctx, limits);
  }
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override {
    content_->draw(tree, ctx, layout);
  }
  TypeTag tag() const override { return content_->tag(); }
  std::unique_ptr<StateBase> state() const override { return content_->state(); }
  std::span<const std::unique_ptr<Widget>> children() const override {
    return content_->children();
  }
  void diff(Tree& tree) const override { content_->diff(tree); }
  void operate(Tree& tree, Layout layout, Operation& op) override {
    content_->operate(tree, layout, op);
  }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override {
    return content_->on_event(tree, ctx, layout, event);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override {
    return content_->mouse_interaction(tree, layout, cursor, viewport);
  }
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override {
    return content_->overlay(tree, layout, translation);
  }
  // This and the two holds_ queries answer for the content, so the wrapper claims no events or
  // pointer of its own.
  Concerns concerns() const override { return content_->concerns(); }
  bool holds_keyboard(const Tree& tree) const override { return content_->holds_keyboard(tree); }
  bool holds_pointer(const Tree& tree) const override { return content_->holds_pointer(tree); }

 protected:
  std::unique_ptr<Widget> content_;
};

// Only on_event and overlay are overridden, the two ways the mapper has to be applied; drawing,
// layout and state go straight through Wrapper.
class MapWidget final : public Wrapper {
 public:
  MapWidget(std::unique_ptr<Widget> content, MessageMapper mapper)
      : Wrapper(std::move(content)), mapper_(std::move(mapper)) {}
  const char* name() const override { return "map"; }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;

 private:
  // Kept for the widget's whole life: on_event lends its address to each merge, and overlay passes
  // it without moving from it.
  MessageMapper mapper_;
};

}  // namespace toolkit
