// A pointer area around one child: presses of each button, double clicks, release, enter,
// exit, moves, the wheel, and the pointer shape to show.
#pragma once

#include <functional>
#include <optional>

#include "toolkit/src/element.hpp"

namespace toolkit {

// Two left presses count as a double click within this time and distance.
constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);
constexpr float kDoubleClickDistance = 4;

class MouseAreaWidget final : public Widget {
 public:
  explicit MouseAreaWidget(std::unique_ptr<Widget> content) : content_(std::move(content)) {}

  std::optional<AnyMessage> on_press;
  std::optional<AnyMessage> on_release;
  std::optional<AnyMessage> on_middle_press;
  std::optional<AnyMessage> on_right_press;
  std::optional<AnyMessage> on_double_click;
  std::optional<AnyMessage> on_enter;
  std::optional<AnyMessage> on_exit;
  std::function<AnyMessage(Point)> on_move;  // position relative to the area
  std::function<AnyMessage(ScrollDelta)> on_scroll;
  Interaction interaction = Interaction::None;  // None: no preference

  struct State {
    bool hovered = false;
    std::optional<Instant> last_press;  // of the left button, for double clicks
    Point last_press_at;
  };

  const char* name() const override { return "mouse area"; }
  Concerns concerns() const override { return kPointerOnly; }
  Sizing size() const override { return content_->size(); }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  TypeTag tag() const override { return type_tag<State>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  // While hovered: the pointer's leaving is its to hear.
  bool holds_pointer(const Tree& tree) const override {
    return tree.state_as<State>(name()).hovered;
  }

 private:
  std::unique_ptr<Widget> content_;
};

template <class M>
class MouseArea {
 public:
  using message = M;
  explicit MouseArea(std::unique_ptr<Widget> content)
      : w_(std::make_unique<MouseAreaWidget>(std::move(content))) {}

  MouseArea&& on_press(M m) { return w_->on_press = AnyMessage(std::move(m)), std::move(*this); }
  MouseArea&& on_release(M m) {
    return w_->on_release = AnyMessage(std::move(m)), std::move(*this);
  }
  MouseArea&& on_middle_press(M m) {
    return w_->on_middle_press = AnyMessage(std::move(m)), std::move(*this);
  }
  MouseArea&& on_right_press(M m) {
    return w_->on_right_press = AnyMessage(std::move(m)), std::move(*this);
  }
  // A second left press soon after the first, near it; the press message is sent too.
  MouseArea&& on_double_click(M m) {
    return w_->on_double_click = AnyMessage(std::move(m)), std::move(*this);
  }
  MouseArea&& on_enter(M m) { return w_->on_enter = AnyMessage(std::move(m)), std::move(*this); }
  MouseArea&& on_exit(M m) { return w_->on_exit = AnyMessage(std::move(m)), std::move(*this); }
  template <class F>
  MouseArea&& on_move(F f) {
    w_->on_move = [f = std::move(f)](Point p) { return AnyMessage(M(f(p))); };
    return std::move(*this);
  }
  template <class F>
  MouseArea&& on_scroll(F f) {
    w_->on_scroll = [f = std::move(f)](ScrollDelta d) { return AnyMessage(M(f(d))); };
    return std::move(*this);
  }
  MouseArea&& interaction(Interaction i) { return w_->interaction = i, std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<MouseAreaWidget> w_;
};

// mouse_area<M>(content): the message type is named, since the content may publish none.
template <class M, class B>
requires ElementOf<B, M> MouseArea<M> mouse_area(B&& content) {
  return MouseArea<M>(std::forward<B>(content).into_widget());
}

}  // namespace toolkit
