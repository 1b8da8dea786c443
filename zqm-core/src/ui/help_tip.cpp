/*
 * Shows a help box next to an anchor, after a hover or pinned by a click. HelpTip::on_event boils
 * each mouse or redraw event down to a few facts, next_phase decides the new phase from them, and
 * on_event stores it and asks for layout or a later redraw. The box is an overlay made only in
 * visible phases. Its layout writes tip_bounds into the shared HelpTipState, and on_event reads
 * them to tell whether the pointer is over the box.
 */
#include "zqm-core/src/ui/help_tip.hpp"

#include <algorithm>

#include "toolkit/src/container.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"

namespace help_tip {

using namespace toolkit;

namespace {

class HelpTipOverlay final : public Overlay {
 public:
  HelpTipOverlay(Widget& content, Tree& tree, HelpTipState& state, Rect anchor, float max_width)
      : content_(content), tree_(tree), state_(state), anchor_(anchor), max_width_(max_width) {}

  Node layout(LayoutContext& ctx, Size window) override {
    Limits limits({0, 0}, {std::min(max_width_, window.width), window.height});
    Node node = content_.layout(tree_, ctx, limits);
    const Point at = place_box(node.size(), anchor_, window);
    // HelpTip::on_event tests the pointer against these bounds; without them a hovered box would
    // start closing once the pointer left the anchor.
    state_.tip_bounds = Rect::at(at, node.size());
    return std::move(node).moved_to(at);
  }

  void draw(DrawContext& ctx, Layout layout) const override { content_.draw(tree_, ctx, layout); }

  EventStatus on_event(EventContext& ctx, Layout layout, const Event& event) override {
    EventStatus s = deliver(content_, tree_, ctx, layout, event);
    // A press in the box reaches nothing behind it.
    if (event_as<mouse::ButtonPressed>(event) && ctx.cursor.is_over(layout.bounds())) {
      ctx.shell.capture_event();
      return EventStatus::Captured;
    }
    return s;
  }

  Interaction mouse_interaction(Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override {
    if (!cursor.is_over(layout.bounds())) return Interaction::None;
    Interaction in = content_.mouse_interaction(tree_, layout, cursor, viewport);
    return in == Interaction::None ? Interaction::Idle : in;
  }

 private:
  Widget& content_;
  Tree& tree_;
  HelpTipState& state_;
  Rect anchor_;
  float max_width_;
};

std::chrono::nanoseconds since(Instant now, Instant t) {
  return now - t;
}

}  // namespace

bool is_visible(const TipPhase& p) {
  return std::holds_alternative<phase::Open>(p) || std::holds_alternative<phase::Closing>(p) ||
         std::holds_alternative<phase::Pinned>(p);
}

// Works from its arguments alone. The anchor is checked before the box, so it wins where they
// overlap. The suppress flag is set when a click on the anchor closes a pinned box, and holds
// while the pointer stays there, since hovering would otherwise open the box again after the
// delay; any event off the anchor clears it.
Step next_phase(const TipPhase& before, bool suppress, bool over_anchor, bool over_box,
                bool clicked, Instant now) {
  if (over_anchor) {
    if (clicked) {
      if (std::holds_alternative<phase::Pinned>(before)) return {phase::Closed{}, true, true};
      return {phase::Pinned{}, suppress, true};
    }
    if (std::holds_alternative<phase::Closed>(before))
      return {suppress ? TipPhase(phase::Closed{}) : TipPhase(phase::Opening{now}), suppress,
              false};
    // Returning before keeps its start time, so moves over the anchor do not restart the delay.
    if (const auto* o = std::get_if<phase::Opening>(&before))
      return {since(now, o->since) >= kOpenDelay ? TipPhase(phase::Open{}) : before, suppress,
              false};
    if (std::holds_alternative<phase::Pinned>(before)) return {before, suppress, false};
    return {phase::Open{}, suppress, false};  // Open, Closing
  }
  // Off the anchor the pointer has left it: hovering may open the box again.
  if (std::holds_alternative<phase::Pinned>(before))
    return {clicked && !over_box ? TipPhase(phase::Closed{}) : before, false, false};
  // Leaving the anchor starts a delay instead of closing, which gives the pointer time to cross
  // the gap to the box.
  if (std::holds_alternative<phase::Open>(before))
    return {over_box ? TipPhase(phase::Open{}) : TipPhase(phase::Closing{now}), false, false};
  if (const auto* c = std::get_if<phase::Closing>(&before)) {
    if (over_box) return {phase::Open{}, false, false};
    return {since(now, c->since) >= kCloseDelay ? TipPhase(phase::Closed{}) : before, false, false};
  }
  // Leaving during Opening drops the wait, so a pointer just passing over opens nothing.
  return {phase::Closed{}, false, false};  // Closed, Opening
}

// Prefers below the anchor, then above, and only when neither fits the side with more room. Taking
// kGap as 4 for the example, a box 100 high at an anchor from 540 to 560 in a window 600 high
// would end at 664 below, so it goes to 540 - 4 - 100 = 436.
Point place_box(Size size, const Rect& anchor, Size window) {
  const float W = window.width, H = window.height, w = size.width, h = size.height;
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
  // box wider than the window starts at 0.
  const float x = std::clamp(anchor.x, 0.0f, std::max(W - w, 0.0f));
  const float below = anchor.bottom() + kGap;
  const float above = anchor.y - kGap - h;
  float y;
  if (below + h <= H) {
    y = below;
  } else if (above >= 0) {
    y = above;
  } else {
    // The room above is anchor.y - kGap and the room below is H - below; a tie goes below. The
    // clamp that follows may move the box over the anchor.
    y = anchor.y - kGap > H - below ? above : below;
    y = std::clamp(y, 0.0f, std::max(H - h, 0.0f));
  }
  return {x, y};
}

HelpTip::HelpTip(std::unique_ptr<Widget> anchor, std::unique_ptr<Widget> anchor_active,
                 std::unique_ptr<Widget> content, float max_width)
    : max_width(max_width) {
  // The order is fixed: 0 is the look at rest, 1 the look while the box is visible, 2 the box
  // content.
  children_[0] = std::move(anchor);
  children_[1] = std::move(anchor_active);
  children_[2] = std::move(content);
}

// Only the two looks get nodes here; the content is laid out by the overlay. The size comes from
// the look at rest, whichever look is drawn.
Node HelpTip::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Node rest = children_[0]->layout(tree.children[0], ctx, limits);
  // Both looks are laid out, so either is ready to draw in the same place.
  Node active = children_[1]->layout(tree.children[1], ctx, limits);
  const Size s = rest.size();
  std::vector<Node> kids;
  kids.push_back(std::move(rest));
  kids.push_back(std::move(active));
  return Node(s, std::move(kids));
}

void HelpTip::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  const auto& st = tree.state_as<HelpTipState>(name());
  const std::size_t look = is_visible(st.phase) ? 1 : 0;
  children_[look]->draw(tree.children[look], ctx, layout.child(look));
}

EventStatus HelpTip::on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) {
  if (!as_mouse(event) && !event_as<window::RedrawRequested>(event)) return EventStatus::Ignored;
  auto& st = tree.state_as<HelpTipState>(name());
  if (const auto* m = event_as<mouse::CursorMoved>(event)) st.pointer = m->position;
  if (event_as<mouse::CursorLeft>(event)) st.pointer.reset();
  const bool was_visible = is_visible(st.phase);
  // Over the box the tree sees no pointer; the last move says where it is.
  std::optional<Point> at = ctx.cursor.position;
  if (!at && was_visible && st.tip_bounds && st.pointer && st.tip_bounds->contains(*st.pointer))
    at = st.pointer;
  const bool over_anchor = ctx.cursor.is_over(layout.bounds());
  const bool over_box = was_visible && st.tip_bounds && at && st.tip_bounds->contains(*at);
  const auto* press = event_as<mouse::ButtonPressed>(event);
  const bool clicked = press && press->button == MouseButton::Left;

  Step step = next_phase(st.phase, st.suppress_reopen, over_anchor, over_box, clicked, ctx.now);
  st.phase = step.phase;
  st.suppress_reopen = step.suppress_reopen;
  const bool visible = is_visible(st.phase);
  // Bounds of a box that is gone must not count for the next one before it has been laid out.
  if (!visible) st.tip_bounds.reset();
  if (visible != was_visible) {
    ctx.shell.invalidate_layout();
    ctx.shell.request_redraw();
  }
  // A pointer at rest sends no moves, so the phase could stay stuck without this wake-up. Each
  // event asks again for the same time, as since is fixed for the phase.
  if (const auto* o = std::get_if<phase::Opening>(&st.phase))
    ctx.shell.request_redraw_at(o->since + kOpenDelay);
  if (const auto* c = std::get_if<phase::Closing>(&st.phase))
    ctx.shell.request_redraw_at(c->since + kCloseDelay);
  if (step.captured) {
    ctx.shell.capture_event();
    return EventStatus::Captured;
  }
  return EventStatus::Ignored;
}

Interaction HelpTip::mouse_interaction(const Tree&, Layout layout, const Cursor& cursor,
                                       const Rect&) const {
  return cursor.is_over(layout.bounds()) ? Interaction::Pointer : Interaction::None;
}

std::unique_ptr<Overlay> HelpTip::overlay(Tree& tree, Layout layout, Vector) {
  auto& st = tree.state_as<HelpTipState>(name());
  if (!is_visible(st.phase)) return nullptr;
  return std::make_unique<HelpTipOverlay>(*children_[2], tree.children[2], st, layout.bounds(),
                                          max_width);
}

// Builds a question mark in a circle in two looks of the same size, differing only in colour and
// fill, with the rendered markdown as the box. Border widths and the box's corner radius do not
// grow with scale.
std::unique_ptr<Widget> row_help_widget(std::string_view help, const theme::ResolvedTheme& theme,
                                        float scale) {
  auto tk = [](theme::Color c) { return toolkit::Color{c.r, c.g, c.b, c.a}; };
  const float d = 16 * scale;
  auto circle = [&](theme::Color c, std::optional<toolkit::Color> fill) {
    return Element<Never>(
        container(text("?")
                      .font(Font::monospace())
                      .weight(Weight::Bold)
                      .size(11 * scale)
                      .line_height(1.3f)
                      .color(tk(c)))
            .width(px(d))
            .height(px(d))
            .center()
            .style({.background = fill, .border = {tk(c), 1, Radius::all(d / 2)}}));
  };
  const toolkit::Color accent = tk(theme.accent);
  Element<Never> content(
      container(markdown::view<Never>(help, theme, Font::monospace(), 12 * scale))
          .padding(10 * scale)
          .style({.background = tk(theme.surface_2),
                  .text_color = tk(theme.fg),
                  .border = {accent, 1, Radius::all(6)}}));
  return std::make_unique<HelpTip>(
      circle(theme.muted, std::nullopt).into_widget(),
      circle(theme.accent, accent.with_alpha(accent.a * 0.15f)).into_widget(),
      std::move(content).into_widget(), 340 * scale);
}

}  // namespace help_tip
