// A box around one child: size, limits, padding, alignment, style, clipping and an id.
#pragma once

#include <functional>
#include <optional>

#include "toolkit/src/element.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/style.hpp"

namespace toolkit {

// Carries layout, drawing and event calls for one child, and supplies the fluent builder that sets
// it up. Container allocates the widget at once and its setters write straight into the widget's
// public fields, so no separate settings object is copied over later. container() starts such a
// chain from another builder, and into_widget() ends it by giving the widget away.
class ContainerWidget final : public Widget {
 public:
  explicit ContainerWidget(std::unique_ptr<Widget> content);

  std::optional<WidgetId> id;
  Length width = Length::shrink();
  Length height = Length::shrink();
  float min_width = 0;
  float min_height = 0;
  float max_width = kInfinity;
  float max_height = kInfinity;
  Padding padding;
  Alignment align_x = Alignment::Start;
  Alignment align_y = Alignment::Start;
  ContainerStyle style;
  bool clip = false;

  const char* name() const override { return "container"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override;
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  // The span points at the member itself, so it is valid only while this widget lives, and its
  // length is one even if the pointer is null.
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;

 private:
  std::unique_ptr<Widget> content_;
};

// M is stored nowhere; it is only passed on as `message`, so container(container(x)) keeps the
// message type of x.
template <class M>
class Container {
 public:
  using message = M;
  explicit Container(std::unique_ptr<Widget> content)
      : w_(std::make_unique<ContainerWidget>(std::move(content))) {}

  // The comma assigns first; std::move is then only a cast, so the result refers to this same
  // builder. Keep a chain begun on a temporary by value, as a reference would dangle after the
  // statement.
  Container&& id(WidgetId v) { return w_->id = std::move(v), std::move(*this); }
  Container&& width(Length v) { return w_->width = v, std::move(*this); }
  Container&& height(Length v) { return w_->height = v, std::move(*this); }
  Container&& width(float v) { return w_->width = px(v), std::move(*this); }
  Container&& height(float v) { return w_->height = px(v), std::move(*this); }
  Container&& min_width(float v) { return w_->min_width = v, std::move(*this); }
  Container&& min_height(float v) { return w_->min_height = v, std::move(*this); }
  Container&& max_width(float v) { return w_->max_width = v, std::move(*this); }
  Container&& max_height(float v) { return w_->max_height = v, std::move(*this); }
  Container&& padding(Padding v) { return w_->padding = v, std::move(*this); }
  Container&& padding(float v) { return w_->padding = Padding::all(v), std::move(*this); }
  Container&& align_x(Alignment v) { return w_->align_x = v, std::move(*this); }
  Container&& align_y(Alignment v) { return w_->align_y = v, std::move(*this); }
  Container&& center_x() { return align_x(Alignment::Center); }
  Container&& center_y() { return align_y(Alignment::Center); }
  Container&& center() { return center_x().center_y(); }
  // Replaces the whole style: background(c).style(s) ends with s.background, so call this before
  // the single-field setters below.
  Container&& style(ContainerStyle v) { return w_->style = v, std::move(*this); }
  Container&& background(Color c) { return w_->style.background = c, std::move(*this); }
  Container&& border(Border b) { return w_->style.border = b, std::move(*this); }
  Container&& text_color(Color c) { return w_->style.text_color = c, std::move(*this); }
  Container&& clip(bool v = true) { return w_->clip = v, std::move(*this); }

  // Leaves w_ null, so no setter may be called on this builder afterwards.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<ContainerWidget> w_;
};

template <class B>
auto container(B&& content) {
  using M = typename std::decay_t<B>::message;
  // Forwarding keeps the value category: a named Container must be passed with std::move, since
  // its into_widget() accepts only rvalues.
  return Container<M>(std::forward<B>(content).into_widget());
}

}  // namespace toolkit
