// Empty space of given lengths, and a rule: a filled line across its parent.
#pragma once

#include "toolkit/src/element.hpp"

namespace toolkit {

// Takes part in layout like any other widget but paints nothing. Its size comes from the two
// lengths alone, since it passes an empty content size to the layout.
class SpaceWidget final : public Widget {
 public:
  SpaceWidget(Length w, Length h) : width(w), height(h) {}
  Length width;
  Length height;

  const char* name() const override { return "space"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return {width, height}; }
  Node layout(Tree&, LayoutContext&, const Limits& limits) override {
    return sized(limits, width, height, {});
  }
  void draw(const Tree&, DrawContext&, Layout) const override {}
};

class Space {
 public:
  using message = Never;
  Space(Length w, Length h) : w_(std::make_unique<SpaceWidget>(w, h)) {}
  // Hands the widget over and leaves w_ null, so a builder can be converted only once.
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<SpaceWidget> w_;
};

inline Space space(Length width, Length height) {
  return {width, height};
}
// Takes up the free width and, with nothing inside to shrink to, asks for no height of its own.
inline Space horizontal_space() {
  return {Length::fill(), Length::shrink()};
}
inline Space vertical_space() {
  return {Length::shrink(), Length::fill()};
}
inline Space horizontal_space(float w) {
  return {px(w), Length::shrink()};
}
inline Space vertical_space(float h) {
  return {Length::shrink(), px(h)};
}

struct RuleStyle {
  Color color = Color::rgb(0.5f, 0.5f, 0.5f);
  Radius radius = {};
  float fill_percent = 100;  // of its length, centred
};

// The thickness applies across the axis and the other length fills what the parent offers, so a
// rule needs a parent with a bounded length along its axis to have a definite extent.
class RuleWidget final : public Widget {
 public:
  RuleWidget(Axis axis, float thickness) : axis(axis), thickness(thickness) {}
  Axis axis;
  float thickness;  // pixels, never scaled
  RuleStyle style;

  const char* name() const override { return "rule"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override;
  Node layout(Tree&, LayoutContext&, const Limits& limits) override;
  void draw(const Tree&, DrawContext& ctx, Layout layout) const override;
};

class Rule {
 public:
  using message = Never;
  Rule(Axis axis, float thickness) : w_(std::make_unique<RuleWidget>(axis, thickness)) {}
  // Replaces the whole style, including a colour set earlier, so call color() after style() to
  // keep both. The setters return a reference to this same builder, so a chain begun on a
  // temporary must be used up within one expression.
  Rule&& style(RuleStyle s) { return w_->style = s, std::move(*this); }
  Rule&& color(Color c) { return w_->style.color = c, std::move(*this); }
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<RuleWidget> w_;
};

// A horizontal rule fills the width and is `thickness` high; a vertical one the reverse.
inline Rule horizontal_rule(float thickness) {
  return {Axis::Horizontal, thickness};
}
inline Rule vertical_rule(float thickness) {
  return {Axis::Vertical, thickness};
}

}  // namespace toolkit
