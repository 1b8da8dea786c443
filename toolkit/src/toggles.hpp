// Two-state controls: a checkbox with a label and a sliding toggler. Without a message
// function they are disabled.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/src/element.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

struct ToggleStyle {
  Color background = Color::white();             // the box, or the toggler's track when off
  Color accent = Color::rgb(0.2f, 0.45f, 0.9f);  // checked box, or the track when on
  Color mark = Color::white();                   // the tick, or the knob
  Color border = Color::rgb(0.55f, 0.55f, 0.55f);
  Color text = Color::black();
  float opacity_disabled = 0.45f;
};

// A toggler drawn by its status: the track and the knob each filled and rimmed. Without a
// radius both are fully round. The gap between the track's edge and the knob is
// round(padding_ratio × track height); the knob is the track's height less twice the gap.
enum class TogglerStatus : std::uint8_t { Active, Hovered, Disabled };
struct TogglerStyle {
  Color track = Color::transparent();
  Border track_border = {};
  Color knob = Color::white();
  Border knob_border = {};
  std::optional<Color> text;  // none: the inherited text colour
  float padding_ratio = 0.15f;
};
using TogglerStyleFn = std::function<TogglerStyle(TogglerStatus, bool on)>;

class ToggleWidget final : public Widget {
 public:
  enum class Kind : std::uint8_t { Checkbox, Toggler };
  Kind kind = Kind::Checkbox;
  bool checked = false;
  std::string label;
  std::function<AnyMessage(bool)> on_toggle;  // absent: disabled
  float text_size = 14;
  Font font;
  float spacing = 8;
  ToggleStyle style;
  // When set, a toggler draws with this instead of `style`.
  TogglerStyleFn toggler_style;

  const char* name() const override { return kind == Kind::Checkbox ? "checkbox" : "toggler"; }
  Concerns concerns() const override { return kNoConcerns; }
  bool holds_pointer(const Tree&) const override { return false; }
  Sizing size() const override { return {Length::shrink(), Length::shrink()}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;

 private:
  Size control() const;
  void draw_styled_toggler(DrawContext& ctx, const Rect& bounds, const Rect& track) const;
};

template <class M>
class Toggle {
 public:
  using message = M;
  Toggle(ToggleWidget::Kind kind, std::string label, bool checked)
      : w_(std::make_unique<ToggleWidget>()) {
    w_->kind = kind;
    w_->label = std::move(label);
    w_->checked = checked;
  }
  template <class F>
  Toggle&& on_toggle(F f) {
    w_->on_toggle = [f = std::move(f)](bool v) { return AnyMessage(M(f(v))); };
    return std::move(*this);
  }
  Toggle&& size(float v) { return w_->text_size = v, std::move(*this); }
  Toggle&& font(Font f) { return w_->font = std::move(f), std::move(*this); }
  Toggle&& spacing(float v) { return w_->spacing = v, std::move(*this); }
  Toggle&& style(ToggleStyle s) { return w_->style = s, std::move(*this); }
  Toggle&& toggler_style(TogglerStyleFn f) {
    return w_->toggler_style = std::move(f), std::move(*this);
  }
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<ToggleWidget> w_;
};

template <class M>
Toggle<M> checkbox(std::string label, bool checked) {
  return Toggle<M>(ToggleWidget::Kind::Checkbox, std::move(label), checked);
}
template <class M>
Toggle<M> toggler(std::string label, bool on) {
  return Toggle<M>(ToggleWidget::Kind::Toggler, std::move(label), on);
}

}  // namespace toolkit
