// A one-line text field: typing, a caret and a selection by keyboard and pointer, word
// selection by double click, the clipboard, secure (masked) entry and input-method
// composition drawn at the caret.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/src/element.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

struct TextInputStyle {
  Color background = Color::white();
  Border border = {Color::rgb(0.6f, 0.6f, 0.6f), 1, Radius::all(2)};
  Color focused_border = Color::rgb(0.2f, 0.45f, 0.9f);
  Color text = Color::black();
  Color placeholder = Color::rgb(0.55f, 0.55f, 0.55f);
  Color caret = Color::black();
  Color selection = Color::rgb(0.6f, 0.75f, 1.0f);
};

class TextInputWidget final : public Widget {
 public:
  std::optional<WidgetId> id;
  std::string value;
  std::string placeholder;
  std::function<AnyMessage(std::string)> on_input;  // absent: read-only
  std::optional<AnyMessage> on_submit;
  bool secure = false;
  Font font;
  float text_size = 16;
  Length width = Length::fill();
  Padding padding = Padding::all(5);
  TextInputStyle style;

  // Caret and selection as byte offsets into the value; `anchor == caret` is no selection.
  struct State final : Focusable, TextEditable {
    bool focused = false;
    std::size_t anchor = 0;
    std::size_t caret = 0;
    bool dragging = false;
    std::optional<Instant> last_click;
    std::optional<Preedit> preedit;
    bool is_focused() const override { return focused; }
    void focus() override { focused = true; }
    void unfocus() override {
      focused = false;
      preedit.reset();
    }
    void select_all() override;
    std::size_t length = 0;  // of the value at the last event, for select_all
  };

  const char* name() const override { return "text_input"; }
  Concerns concerns() const override {
    return {.keys = true, .redraws = true, .overlays = false, .shows_unasked = false};
  }
  bool holds_keyboard(const Tree& tree) const override;
  // Focused (a press elsewhere takes the focus) or selecting with the button held.
  bool holds_pointer(const Tree& tree) const override {
    const State& st = tree.state_as<State>(name());
    return st.focused || st.dragging;
  }
  Sizing size() const override { return {width, Length::shrink()}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  TypeTag tag() const override { return type_tag<State>(); }
  std::unique_ptr<StateBase> state() const override { return make_state<State>(); }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;

  // What is drawn: the value, or one bullet per character when secure.
  std::string shown() const;
  // The byte offset in the value nearest to x, relative to the text's left edge.
  std::size_t offset_at(const TextMeasurer& m, float x) const;
  float x_of(const TextMeasurer& m, std::size_t offset) const;

 private:
  void edit(State& st, EventContext& ctx, std::string next, std::size_t caret);
};

template <class M>
class TextInput {
 public:
  using message = M;
  TextInput(std::string placeholder, std::string value) : w_(std::make_unique<TextInputWidget>()) {
    w_->placeholder = std::move(placeholder);
    w_->value = std::move(value);
  }
  template <class F>
  TextInput&& on_input(F f) {
    w_->on_input = [f = std::move(f)](std::string s) { return AnyMessage(M(f(std::move(s)))); };
    return std::move(*this);
  }
  TextInput&& on_submit(M m) { return w_->on_submit = AnyMessage(std::move(m)), std::move(*this); }
  TextInput&& id(WidgetId v) { return w_->id = std::move(v), std::move(*this); }
  TextInput&& secure(bool v = true) { return w_->secure = v, std::move(*this); }
  TextInput&& font(Font f) { return w_->font = std::move(f), std::move(*this); }
  TextInput&& size(float v) { return w_->text_size = v, std::move(*this); }
  TextInput&& width(Length v) { return w_->width = v, std::move(*this); }
  TextInput&& padding(Padding v) { return w_->padding = v, std::move(*this); }
  TextInput&& style(TextInputStyle s) { return w_->style = s, std::move(*this); }
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<TextInputWidget> w_;
};

template <class M>
TextInput<M> text_input(std::string placeholder, std::string value) {
  return TextInput<M>(std::move(placeholder), std::move(value));
}

// Word boundaries around a byte offset, for double-click selection: letters, digits and
// underscores make words; any other character is a word of its own.
std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t offset);

}  // namespace toolkit
