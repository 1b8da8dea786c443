// A modal layer's hold on the pointer: over its bounds the presses of every button and the
// wheel that its content leaves stop here, without a message, and the layers beneath it see no
// pointer at all.
#pragma once

#include <memory>

#include "toolkit/src/element.hpp"

namespace toolkit {

class PointerClaimWidget final : public Widget {
 public:
  explicit PointerClaimWidget(std::unique_ptr<Widget> content) : content_(std::move(content)) {}

  const char* name() const override { return "pointer claim"; }
  Concerns concerns() const override { return kPointerOnly; }
  Sizing size() const override { return content_->size(); }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  bool holds_pointer(const Tree&) const override { return false; }

 private:
  std::unique_ptr<Widget> content_;
};

// claim_pointer(content): the content with the layer's hold on the pointer around it.
template <class B, class M = typename std::decay_t<B>::message>
requires ElementOf<B, M> Element<M> claim_pointer(B&& content) {
  return Element<M>(std::make_unique<PointerClaimWidget>(std::forward<B>(content).into_widget()));
}

}  // namespace toolkit
