// A tip shown next to its target once the pointer has rested on the target for a delay, until
// the pointer leaves the target or presses a button on it. The tip is an overlay: it takes no
// input and hides nothing beneath it from the pointer.
#pragma once

#include <chrono>
#include <optional>

#include "toolkit/src/element.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

// Where the tip goes: centred above, below, left or right of the target, or just above the
// pointer.
enum class TooltipPosition : std::uint8_t { Top, Bottom, Left, Right, FollowCursor };

class TooltipWidget final : public Widget {
 public:
  TooltipWidget(std::unique_ptr<Widget> content, std::unique_ptr<Widget> tip);

  TooltipPosition position = TooltipPosition::Top;
  float gap = 0;
  float padding = 0;
  std::chrono::milliseconds delay{0};
  // Pushes a tip that would cross the window's edge back inside it.
  bool snap_within_viewport = true;
  ContainerStyle style = {};

  struct State {
    std::optional<Instant> hovered_since;  // when the pointer came onto the target
    bool shown = false;
    // A button was pressed on the target: the tip stays away until the pointer leaves it.
    bool pressed = false;
    Point pointer;
  };

  // The tip's top-left corner for a tip of `size` over a target, inside the window.
  Point place(Size tip, const Rect& target, Point pointer, Size window) const;

  const char* name() const override { return "tooltip"; }
  // The tip itself is a floating layer: in the tree it draws its content alone.
  Concerns concerns() const override {
    return {.keys = false,
            .redraws = true,
            .overlays = true,
            .shows_state = false,
            .shows_unasked = false};
  }
  Sizing size() const override { return children_[0]->size(); }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  TypeTag tag() const override { return type_tag<State>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
  std::span<const std::unique_ptr<Widget>> children() const override { return children_; }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;
  // From the pointer's coming onto the target until it leaves it.
  bool holds_pointer(const Tree& tree) const override {
    const State& st = tree.state_as<State>(name());
    return st.hovered_since || st.shown || st.pressed;
  }

 private:
  // The target, then the tip.
  std::unique_ptr<Widget> children_[2];
  Widget& content() const { return *children_[0]; }
  Widget& tip() const { return *children_[1]; }
};

template <class M>
class Tooltip {
 public:
  using message = M;
  Tooltip(std::unique_ptr<Widget> content, std::unique_ptr<Widget> tip, TooltipPosition p)
      : w_(std::make_unique<TooltipWidget>(std::move(content), std::move(tip))) {
    w_->position = p;
  }

  Tooltip&& gap(float v) { return w_->gap = v, std::move(*this); }
  Tooltip&& padding(float v) { return w_->padding = v, std::move(*this); }
  Tooltip&& delay(std::chrono::milliseconds v) { return w_->delay = v, std::move(*this); }
  Tooltip&& snap_within_viewport(bool v) { return w_->snap_within_viewport = v, std::move(*this); }
  Tooltip&& style(ContainerStyle v) { return w_->style = v, std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<TooltipWidget> w_;
};

// tooltip(target, tip, position): the target's messages are the element's; the tip shows
// only and publishes nothing.
template <class B, class T>
auto tooltip(B&& content, T&& tip, TooltipPosition position) {
  using M = typename std::decay_t<B>::message;
  return Tooltip<M>(std::forward<B>(content).into_widget(), std::forward<T>(tip).into_widget(),
                    position);
}

}  // namespace toolkit
