// The small "?" of a form or settings row. Resting the pointer on it for 200 ms opens a
// floating box with the row's help under it (above where there is no room); the pointer may
// move into the box to read it; leaving both closes the box 250 ms later. A click on the
// "?" pins the box until the "?" is clicked again or a click lands outside the box.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

#include "toolkit/src/element.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace help_tip {

constexpr auto kOpenDelay = std::chrono::milliseconds(200);
constexpr auto kCloseDelay = std::chrono::milliseconds(250);
// Between the anchor and the box.
constexpr float kGap = 4;

namespace phase {
struct Closed {
  friend bool operator==(const Closed&, const Closed&) = default;
};
struct Opening {
  toolkit::Instant since;
  friend bool operator==(const Opening&, const Opening&) = default;
};
struct Open {
  friend bool operator==(const Open&, const Open&) = default;
};
struct Closing {
  toolkit::Instant since;
  friend bool operator==(const Closing&, const Closing&) = default;
};
struct Pinned {
  friend bool operator==(const Pinned&, const Pinned&) = default;
};
}  // namespace phase
using TipPhase =
    std::variant<phase::Closed, phase::Opening, phase::Open, phase::Closing, phase::Pinned>;

// Open, Closing and Pinned show the box.
bool is_visible(const TipPhase& p);

struct HelpTipState {
  TipPhase phase = phase::Closed{};
  // Where the box was last placed, in window coordinates; forgotten while it is hidden.
  std::optional<toolkit::Rect> tip_bounds;
  bool suppress_reopen = false;
  // The pointer as the last move left it: the box hides it from the tree while over it.
  std::optional<toolkit::Point> pointer;
};

// The pure transition: the phase after a pointer event or a redraw, and whether the event is
// consumed.
struct Step {
  TipPhase phase;
  bool suppress_reopen;
  bool captured;
};
Step next_phase(const TipPhase& before, bool suppress_reopen, bool over_anchor, bool over_box,
                bool clicked, toolkit::Instant now);

// Where the box of `size` goes for an anchor in a window, left-aligned with the anchor and
// kept inside.
toolkit::Point place_box(toolkit::Size size, const toolkit::Rect& anchor, toolkit::Size window);

class HelpTip final : public toolkit::Widget {
 public:
  HelpTip(std::unique_ptr<toolkit::Widget> anchor, std::unique_ptr<toolkit::Widget> anchor_active,
          std::unique_ptr<toolkit::Widget> content, float max_width);

  float max_width;

  const char* name() const override { return "help tip"; }
  toolkit::Sizing size() const override { return children_[0]->size(); }
  toolkit::Sizing size_hint() const override { return children_[0]->size_hint(); }
  toolkit::Node layout(toolkit::Tree& tree, toolkit::LayoutContext& ctx,
                       const toolkit::Limits& limits) override;
  void draw(const toolkit::Tree& tree, toolkit::DrawContext& ctx,
            toolkit::Layout layout) const override;
  toolkit::TypeTag tag() const override { return toolkit::type_tag<HelpTipState>(); }
  std::unique_ptr<toolkit::StateBase> state() const override {
    return toolkit::make_state<HelpTipState>();
  }
  std::span<const std::unique_ptr<toolkit::Widget>> children() const override { return children_; }
  void operate(toolkit::Tree&, toolkit::Layout, toolkit::Operation&) override {}
  toolkit::EventStatus on_event(toolkit::Tree& tree, toolkit::EventContext& ctx,
                                toolkit::Layout layout, const toolkit::Event& event) override;
  toolkit::Interaction mouse_interaction(const toolkit::Tree& tree, toolkit::Layout layout,
                                         const toolkit::Cursor& cursor,
                                         const toolkit::Rect& viewport) const override;
  std::unique_ptr<toolkit::Overlay> overlay(toolkit::Tree& tree, toolkit::Layout layout,
                                            toolkit::Vector translation) override;

 private:
  // anchor, anchor_active, content
  std::unique_ptr<toolkit::Widget> children_[3];
};

template <class M>
class Builder {
 public:
  using message = M;
  Builder(toolkit::Element<M> anchor, toolkit::Element<M> anchor_active,
          toolkit::Element<M> content, float max_width)
      : w_(std::make_unique<HelpTip>(std::move(anchor).into_widget(),
                                     std::move(anchor_active).into_widget(),
                                     std::move(content).into_widget(), max_width)) {}
  std::unique_ptr<toolkit::Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<HelpTip> w_;
};

template <class M>
Builder<M> make(toolkit::Element<M> anchor, toolkit::Element<M> anchor_active,
                toolkit::Element<M> content, float max_width) {
  return Builder<M>(std::move(anchor), std::move(anchor_active), std::move(content), max_width);
}

// The help tip of a form or settings row, as every application draws it: the "?" circle,
// the help text as Markdown in the embedded font, and the box's width limit, all at `scale`.
std::unique_ptr<toolkit::Widget> row_help_widget(std::string_view help,
                                                 const theme::ResolvedTheme& theme, float scale);
template <class M>
toolkit::Element<M> row_help(std::string_view help, const theme::ResolvedTheme& theme,
                             float scale) {
  return toolkit::Element<M>(row_help_widget(help, theme, scale));
}

}  // namespace help_tip
