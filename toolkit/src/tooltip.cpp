/*
 * Wraps a target widget and floats a second widget, the tip, beside it. In the tree the wrapper
 * lays out, draws and operates on the target alone. Mouse and redraw events drive a small hover
 * state, and once that state says shown, overlay() builds a layer that lays out, places and draws
 * the tip. The layer reads its style and placement back from the wrapper.
 */
#include "toolkit/src/tooltip.hpp"

#include <algorithm>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/overlay.hpp"

namespace toolkit {
namespace {

// Holds references to the widget, the tip and the tip's tree, so it must not outlive any of them.
// The target rectangle and pointer are copies from the moment it was built.
class TooltipOverlay final : public Overlay {
 public:
  TooltipOverlay(const TooltipWidget& owner, Widget& tip, Tree& tip_tree, Rect target,
                 Point pointer)
      : owner_(owner), tip_(tip), tree_(tip_tree), target_(target), pointer_(pointer) {}

  Node layout(LayoutContext& ctx, Size window) override {
    const float pad = owner_.padding;
    // The tip may fill the window less the padding on both sides; in a window smaller than the
    // padding the limit stops at zero.
    Limits limits(
        {0, 0}, {std::max(0.0f, window.width - 2 * pad), std::max(0.0f, window.height - 2 * pad)});
    Node child = tip_.layout(tree_, ctx, limits);
    Size box{child.size().width + 2 * pad, child.size().height + 2 * pad};
    std::vector<Node> kids;
    kids.push_back(std::move(child).moved_to({pad, pad}));
    return Node(box, std::move(kids)).moved_to(owner_.place(box, target_, pointer_, window));
  }

  void draw(DrawContext& ctx, Layout layout) const override {
    draw_box(ctx.painter, layout.bounds(), owner_.style);
    // A copy, so the tip's text colour does not leak into what is drawn after it with ctx.
    DrawContext inner = ctx;
    if (owner_.style.text_color) inner.text_color = *owner_.style.text_color;
    tip_.draw(tree_, inner, layout.child(0));
  }

 private:
  const TooltipWidget& owner_;
  Widget& tip_;
  Tree& tree_;
  Rect target_;
  Point pointer_;
};

}  // namespace

TooltipWidget::TooltipWidget(std::unique_ptr<Widget> content, std::unique_ptr<Widget> tip) {
  children_[0] = std::move(content);
  children_[1] = std::move(tip);
}

// Centring works for a tip wider than its target too: a target at x 100, 40 wide, with a tip 60
// wide gives 100 + (40 - 60) / 2 = 90.
Point TooltipWidget::place(Size tip, const Rect& target, Point pointer, Size window) const {
  Point at;
  switch (position) {
    case TooltipPosition::Top:
      at = {target.x + (target.width - tip.width) / 2, target.y - tip.height - gap};
      break;
    case TooltipPosition::Bottom:
      at = {target.x + (target.width - tip.width) / 2, target.bottom() + gap};
      break;
    case TooltipPosition::Left:
      at = {target.x - tip.width - gap, target.y + (target.height - tip.height) / 2};
      break;
    case TooltipPosition::Right:
      at = {target.right() + gap, target.y + (target.height - tip.height) / 2};
      break;
    case TooltipPosition::FollowCursor:
      at = {pointer.x, pointer.y - tip.height - gap};
      break;
  }
  if (snap_within_viewport) {
    // The inner max keeps the upper bound from falling below zero, which std::clamp does not
    // allow. A tip wider than the window therefore starts at its left edge.
    at.x = std::clamp(at.x, 0.0f, std::max(0.0f, window.width - tip.width));
    at.y = std::clamp(at.y, 0.0f, std::max(0.0f, window.height - tip.height));
  }
  return at;
}

Node TooltipWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  // The tip is not laid out here, so it never affects the size of the target.
  Node child = content().layout(tree.children[0], ctx, limits);
  Size s = child.size();
  std::vector<Node> kids;
  kids.push_back(std::move(child));
  return Node(s, std::move(kids));
}

void TooltipWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  content().draw(tree.children[0], ctx, layout.child(0));
}

void TooltipWidget::operate(Tree& tree, Layout layout, Operation& op) {
  op.container(nullptr, layout.bounds(), false,
               [&](Operation& o) { content().operate(tree.children[0], layout.child(0), o); });
}

EventStatus TooltipWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                    const Event& event) {
  // The content sees the event first and its status is returned unchanged; the hover tracking
  // below captures nothing itself.
  EventStatus status = deliver(content(), tree.children[0], ctx, layout.child(0), event);
  // Redraws count as well as mouse events, because the delay can run out while the pointer is
  // still.
  if (!as_mouse(event) && !event_as<window::RedrawRequested>(event)) return status;
  auto& st = tree.state_as<State>(name());
  const bool was_shown = st.shown;
  if (ctx.cursor.is_over(layout.bounds())) {
    // What the press does (a list that grows, a dialog) is not for the tip to cover.
    if (event_as<mouse::ButtonPressed>(event)) st.pressed = true;
    // Set only on entry, so moving about within the target does not restart the delay.
    if (!st.hovered_since) st.hovered_since = ctx.now;
    st.shown = !st.pressed && ctx.now - *st.hovered_since >= delay;
    // Asks to be woken when the tip is due. With a delay of 500 ms and entry at 1000, an event at
    // 1300 schedules a redraw for 1500, and that redraw shows the tip.
    if (!st.shown && !st.pressed) ctx.shell.request_redraw_at(*st.hovered_since + delay);
    // Compares with the pointer of the previous event, so it has to run before that is overwritten
    // below.
    if (st.shown && position == TooltipPosition::FollowCursor && st.pointer != *ctx.cursor.position)
      ctx.shell.request_redraw();
    st.pointer = *ctx.cursor.position;
  } else {
    // Leaving clears everything, so the next entry waits the full delay again and an earlier press
    // no longer holds the tip back.
    st.hovered_since.reset();
    st.shown = false;
    st.pressed = false;
  }
  if (st.shown != was_shown) {
    ctx.shell.invalidate_layout();
    ctx.shell.request_redraw();
  }
  return status;
}

Interaction TooltipWidget::mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                             const Rect& viewport) const {
  return ask_interaction(content(), tree.children[0], layout.child(0), cursor, viewport);
}

std::unique_ptr<Overlay> TooltipWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  auto& st = tree.state_as<State>(name());
  std::vector<std::unique_ptr<Overlay>> found;
  // The content's own overlay is kept alongside the tip, and goes into the list ahead of it.
  if (auto inner = content().overlay(tree.children[0], layout.child(0), translation))
    found.push_back(std::move(inner));
  if (st.shown)
    found.push_back(std::make_unique<TooltipOverlay>(*this, tip(), tree.children[1],
                                                     layout.bounds(), st.pointer));
  return group_overlays(std::move(found));
}

}  // namespace toolkit
