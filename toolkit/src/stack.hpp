// Layers drawn over each other. Events reach the top layer first; where an upper layer asks
// for any pointer interaction, the layers beneath do not see the pointer.
#pragma once

#include <vector>

#include "toolkit/src/element.hpp"

namespace toolkit {

class StackWidget final : public Widget {
 public:
  std::vector<std::unique_ptr<Widget>> layers;
  Length width = Length::shrink();
  Length height = Length::shrink();

  const char* name() const override { return "stack"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override;
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  std::span<const std::unique_ptr<Widget>> children() const override { return layers; }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;

 private:
  // The cursor each layer sees: hidden beneath the first layer that claims it.
  std::vector<Cursor> layer_cursors(const Tree& tree, Layout layout, const Cursor& cursor,
                                    const Rect& viewport) const;
};

template <class M>
class Stack {
 public:
  using message = M;
  Stack() : w_(std::make_unique<StackWidget>()) {}

  template <class B>
  requires ElementOf<B, M> Stack && push(B&& layer) {
    w_->layers.push_back(std::forward<B>(layer).into_widget());
    return std::move(*this);
  }
  Stack&& width(Length v) { return w_->width = v, std::move(*this); }
  Stack&& height(Length v) { return w_->height = v, std::move(*this); }
  std::size_t size() const { return w_->layers.size(); }
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<StackWidget> w_;
};

// stack(base, upper, ...): the first layer sizes the stack; later layers lie above it.
template <class M = void, class... C>
auto stack(C&&... layers) {
  using T = std::conditional_t<std::is_void_v<M>, common_message_t<C...>, M>;
  Stack<T> s;
  (s.push(std::forward<C>(layers)), ...);
  return s;
}

}  // namespace toolkit
