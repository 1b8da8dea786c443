// A pressable box around one child. A button without a message is disabled.
#pragma once

#include <functional>
#include <optional>

#include "toolkit/src/element.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

enum class ButtonStatus : std::uint8_t { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
  std::optional<Color> background = std::nullopt;
  Color text_color = Color::black();
  Border border = {};
  Shadow shadow = {};
};

using ButtonStyleFn = std::function<ButtonStyle(ButtonStatus)>;

// A plain default look, so a button is visible before a theme styles it.
ButtonStyle default_button_style(ButtonStatus status);

class ButtonWidget final : public Widget {
 public:
  explicit ButtonWidget(std::unique_ptr<Widget> content) : content_(std::move(content)) {}

  std::optional<AnyMessage> on_press;
  Length width = Length::shrink();
  Length height = Length::shrink();
  Padding padding = Padding::symmetric(5, 10);
  ButtonStyleFn style = default_button_style;
  bool clip = false;

  struct State {
    bool pressed = false;
    ButtonStatus last_status = ButtonStatus::Active;
  };

  // The status the button shows for a pointer.
  ButtonStatus status(const State& st, const Cursor& cursor, const Rect& bounds) const;

  const char* name() const override { return "button"; }
  Concerns concerns() const override { return kShowsPointerAsking; }
  Sizing size() const override { return {width, height}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  TypeTag tag() const override { return type_tag<State>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  // Held down, or showing a look other than the one it shows with the pointer away.
  bool holds_pointer(const Tree& tree) const override;

 private:
  std::unique_ptr<Widget> content_;
};

template <class M>
class Button {
 public:
  using message = M;
  explicit Button(std::unique_ptr<Widget> content)
      : w_(std::make_unique<ButtonWidget>(std::move(content))) {}
  explicit Button(std::unique_ptr<ButtonWidget> w) : w_(std::move(w)) {}

  Button&& on_press(M m) requires(!std::is_same_v<M, Never>) {
    return w_->on_press = AnyMessage(std::move(m)), std::move(*this);
  }
  // A button around content that publishes nothing takes its message type from on_press.
  template <class T>
  requires std::is_same_v<M, Never> Button<T> on_press(T m) {
    Button<T> b(std::move(w_));
    b.w_->on_press = AnyMessage(std::move(m));
    return b;
  }
  // A message only when present: an absent one leaves the button disabled.
  Button&& on_press_maybe(std::optional<M> m) {
    if (m)
      w_->on_press = AnyMessage(std::move(*m));
    else
      w_->on_press.reset();
    return std::move(*this);
  }
  Button&& width(Length v) { return w_->width = v, std::move(*this); }
  Button&& height(Length v) { return w_->height = v, std::move(*this); }
  Button&& padding(Padding v) { return w_->padding = v, std::move(*this); }
  Button&& padding(float v) { return w_->padding = Padding::all(v), std::move(*this); }
  Button&& style(ButtonStyleFn f) { return w_->style = std::move(f), std::move(*this); }
  Button&& clip(bool v = true) { return w_->clip = v, std::move(*this); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  template <class>
  friend class Button;
  std::unique_ptr<ButtonWidget> w_;
};

// button(content): the message type is the content's, or comes from on_press; a button
// left without a message is disabled and publishes nothing.
template <class M = void, class B>
auto button(B&& content) {
  using C = typename std::decay_t<B>::message;
  using T = std::conditional_t<std::is_void_v<M>, C, M>;
  return Button<T>(std::forward<B>(content).into_widget());
}

}  // namespace toolkit
