/*
 * Shows a movable window onto content that may be larger than its bounds. Layout measures the
 * content and leaves its size, the viewport and the clamped offset in the tree's state. Drawing,
 * events, operations and overlays then shift the content's layout by the negative offset, so
 * scrolling alone moves nothing in the nodes. The bars are not stored: bar() derives them from
 * that state whenever they are drawn or hit-tested, so layout has to come first.
 */
#include "toolkit/src/scrollable.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace toolkit {

ScrollableStyle default_scrollable_style(ScrollableStatus status) {
  ScrollableStyle s;
  Color scroller = status.kind == ScrollableStatus::Kind::Active ? Color::rgb(0.6f, 0.6f, 0.65f)
                                                                 : Color::rgb(0.45f, 0.45f, 0.5f);
  s.vertical_rail.scroller_color = s.horizontal_rail.scroller_color = scroller;
  s.vertical_rail.scroller_border.radius = s.horizontal_rail.scroller_border.radius =
      Radius::all(2);
  return s;
}

// The furthest offset is the content less the viewport, and never below 0. Content 500 high in a
// viewport of 200 allows y from 0 to 300; content that fits is held at 0.
Vector ScrollableWidget::State::clamped(Vector v) const {
  float mx = std::max(0.0f, content.width - viewport.width);
  float my = std::max(0.0f, content.height - viewport.height);
  return {std::clamp(v.x, 0.0f, mx), std::clamp(v.y, 0.0f, my)};
}

bool ScrollableWidget::scrolls(Axis a) const {
  if (direction == ScrollDirection::Both) return true;
  return a == Axis::Vertical ? direction == ScrollDirection::Vertical
                             : direction == ScrollDirection::Horizontal;
}

Node ScrollableWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  Limits own = limits.width(width).height(height);
  // A scrolling axis has no upper limit, so the content can take its full length there; the other
  // axis stays within this widget's own room.
  Limits inner({0, 0}, {scrolls(Axis::Horizontal) ? kInfinity : own.max().width,
                        scrolls(Axis::Vertical) ? kInfinity : own.max().height});
  auto& st = tree.state_as<State>(name());
  // What will be on screen, from the offset kept and the room there is (the room of the last
  // frame while this one's is not known yet).
  auto shown_at = [&](Vector offset) {
    const Size room{std::isfinite(own.max().width) ? own.max().width : st.viewport.width,
                    std::isfinite(own.max().height) ? own.max().height : st.viewport.height};
    return Rect{offset.x, offset.y, room.width, room.height};
  };
  const std::optional<Rect> outer_shown = ctx.shown;
  // Cleared so that after the child's layout the flag tells about this content alone. Both the
  // flag and the shown area are put back below, or an enclosing scrollable would read this one's
  // values.
  const bool outer_windowed = std::exchange(ctx.windowed, false);
  ctx.shown = shown_at(st.offset_);
  Node child = content_->layout(tree.children[0], ctx, inner);
  Size size = limits.resolve(width, height, child.size());
  st.viewport = size;
  st.content = child.size();
  const Vector asked = st.offset_;
  // Clamping reads the viewport and content sizes, so both are stored first.
  st.offset_ = st.clamped(st.offset_);
  st.windowed = ctx.windowed;
  // Only windowed content needs the second pass; other content is complete already and is merely
  // shifted when drawn. With a kept offset of 300, content now 400 high and a viewport of 200, the
  // offset becomes 200 and the rows for 200 are built.
  if (st.windowed && st.offset_ != asked) {
    // The content shrank under the offset: build what the clamped offset shows.
    ctx.shown = shown_at(st.offset_);
    child = content_->layout(tree.children[0], ctx, inner);
  }
  ctx.shown = outer_shown;
  ctx.windowed = outer_windowed;
  std::vector<Node> kids;
  kids.push_back(std::move(child));
  // Off its bounds the content sees no pointer.
  return Node(size, std::move(kids)).clipped();
}

// Gives the rail and scroller in the same coordinates as the bounds passed in, or nothing when the
// axis does not scroll, the content fits or there is no room. Past that check the content exceeds
// the view, so the divisions below are never by zero.
std::optional<ScrollableWidget::Bar> ScrollableWidget::bar(const State& st, Rect b,
                                                           Axis axis) const {
  if (!scrolls(axis)) return std::nullopt;
  const bool vertical = axis == Axis::Vertical;
  const float content = vertical ? st.content.height : st.content.width;
  const float view = vertical ? b.height : b.width;
  if (content <= view || view <= 0) return std::nullopt;
  const Scrollbar& sb = vertical ? vertical_bar : horizontal_bar;
  const float offset = vertical ? st.offset_.y : st.offset_.x;
  Bar r;
  if (vertical)
    r.rail = {b.right() - sb.margin - sb.width, b.y, sb.width, b.height};
  else
    r.rail = {b.x, b.bottom() - sb.margin - sb.width, b.width, sb.width};
  const float rail_len = vertical ? r.rail.height : r.rail.width;
  // The scroller takes the share of the rail that the view takes of the content, at least 8 long
  // but no longer than the rail. A rail and view of 200 with content of 800 give 50; at offset 300
  // of 600 it starts 75 along the rail.
  const float len = std::max(rail_len * view / content, std::min(rail_len, 8.0f));
  const float at = (rail_len - len) * offset / (content - view);
  const float inset = (sb.width - sb.scroller_width) / 2;
  if (vertical)
    r.scroller = {r.rail.x + inset, r.rail.y + at, sb.scroller_width, len};
  else
    r.scroller = {r.rail.x + at, r.rail.y + inset, len, sb.scroller_width};
  return r;
}

ScrollableStatus ScrollableWidget::status(const State& st, Rect b, const Cursor& cursor) const {
  ScrollableStatus s;
  auto v = bar(st, b, Axis::Vertical);
  auto h = bar(st, b, Axis::Horizontal);
  // A drag is tested before the cursor, so the held look stays when the pointer leaves the bounds.
  if (st.dragging) {
    s.kind = ScrollableStatus::Kind::Dragged;
    s.vertical = *st.dragging == Axis::Vertical;
    s.horizontal = *st.dragging == Axis::Horizontal;
  } else if (cursor.is_over(b)) {
    s.kind = ScrollableStatus::Kind::Hovered;
    s.vertical = v && cursor.is_over(v->rail);
    s.horizontal = h && cursor.is_over(h->rail);
  }
  return s;
}

void ScrollableWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  const auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  ScrollableStyle s = style(status(st, b, ctx.cursor));
  draw_box(ctx.painter, b, s.container);
  DrawContext inner = ctx;
  inner.viewport = ctx.viewport.intersection(b);
  if (s.container.text_color) inner.text_color = *s.container.text_color;
  if (!ctx.cursor.is_over(b)) inner.cursor = Cursor::unavailable();
  // With nothing of the bounds in view, content and bars are skipped; the container's box is
  // already drawn.
  if (inner.viewport.width > 0 && inner.viewport.height > 0) {
    ctx.painter.push_clip(b);
    content_->draw(tree.children[0], inner, layout.child(0).translated(-st.offset_));
    // Bars come after the content, so they lie on top of it, inside the same clip.
    for (Axis a : {Axis::Vertical, Axis::Horizontal}) {
      auto br = bar(st, b, a);
      if (!br) continue;
      const RailStyle& rail = a == Axis::Vertical ? s.vertical_rail : s.horizontal_rail;
      draw_box(ctx.painter, br->rail, {rail.background, std::nullopt, rail.border, {}});
      ContainerStyle sc{rail.scroller_color, std::nullopt, rail.scroller_border, {}};
      draw_box(ctx.painter, br->scroller, sc);
    }
    ctx.painter.pop_clip();
  }
}

void ScrollableWidget::operate(Tree& tree, Layout layout, Operation& op) {
  auto& st = tree.state_as<State>(name());
  // The content is placed with the offset held before the operation is handed the state.
  Layout content = layout.child(0).translated(-st.offset_);
  op.scrollable(st, id ? &*id : nullptr, layout.bounds(), content.bounds());
  op.container(nullptr, layout.bounds(), true,
               [&](Operation& o) { content_->operate(tree.children[0], content, o); });
}

// The order decides who gets an event: a drag in progress, then a press on a bar, then the
// content, and last the wheel. Each return goes through finish, which compares the offset with the
// one at entry and reports a scroll only if it changed.
EventStatus ScrollableWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                       const Event& event) {
  auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  const Vector before = st.offset_;
  auto v = bar(st, b, Axis::Vertical);
  auto h = bar(st, b, Axis::Horizontal);
  const bool over_bar = (v && ctx.cursor.is_over(v->rail)) || (h && ctx.cursor.is_over(h->rail));
  auto finish = [&](EventStatus s) {
    if (st.offset_ != before) {
      ctx.shell.request_redraw();
      // A windowed content builds its rows at layout time; a message about the scroll makes
      // the application draw a new view, which lays it out anyway.
      if (st.windowed && !on_scroll) ctx.shell.invalidate_layout();
      if (on_scroll) ctx.shell.publish(on_scroll(ScrollViewport{st.offset_, b, st.content}));
    }
    return s;
  };
  // Reverses the mapping in bar(). With a rail of 200, a scroller of 50 and a grab of 10, a
  // pointer 85 along the rail puts the scroller at 75, half of its 150 of travel, so content with
  // a range of 600 goes to offset 300.
  auto drag_to = [&](Axis a, Point p) {
    auto br = bar(st, b, a);
    if (!br) return;
    const bool vert = a == Axis::Vertical;
    float rail_len = vert ? br->rail.height : br->rail.width;
    float len = vert ? br->scroller.height : br->scroller.width;
    float pos = (vert ? p.y - br->rail.y : p.x - br->rail.x) - st.grab;
    float range =
        vert ? st.content.height - st.viewport.height : st.content.width - st.viewport.width;
    // A scroller as long as its rail has no travel, and the ratio is 0 instead of a division by
    // zero.
    float ratio = rail_len > len ? pos / (rail_len - len) : 0;
    Vector o = st.offset_;
    (vert ? o.y : o.x) = ratio * range;
    st.scroll_to(o);
  };

  // Moves are followed by their own position, without asking whether the pointer is still over the
  // bounds. Events other than a move or the left button's release go on to the steps below.
  if (st.dragging) {
    if (const auto* m = event_as<mouse::CursorMoved>(event)) {
      drag_to(*st.dragging, m->position);
      return finish(EventStatus::Captured);
    }
    if (const auto* r = event_as<mouse::ButtonReleased>(event);
        r && r->button == MouseButton::Left) {
      st.dragging.reset();
      ctx.shell.request_redraw();
      return finish(EventStatus::Captured);
    }
  }

  if (over_bar) {
    if (const auto* p = event_as<mouse::ButtonPressed>(event);
        p && p->button == MouseButton::Left) {
      Point at = *ctx.cursor.position;
      // Where the two rails cross, the vertical one wins.
      Axis a = v && ctx.cursor.is_over(v->rail) ? Axis::Vertical : Axis::Horizontal;
      const Bar& br = a == Axis::Vertical ? *v : *h;
      bool on_scroller = br.scroller.contains(at);
      float len = a == Axis::Vertical ? br.scroller.height : br.scroller.width;
      // A press on the rail centres the scroller there; on the scroller it holds it.
      st.grab = on_scroller ? (a == Axis::Vertical ? at.y - br.scroller.y : at.x - br.scroller.x)
                            : len / 2;
      // The grab is set before this point because drag_to subtracts it. A press on the scroller
      // itself leaves the offset as it is.
      st.dragging = a;
      if (!on_scroller) drag_to(a, at);
      // A held scroller draws as held.
      ctx.shell.request_redraw();
      ctx.shell.capture_event();
      return finish(EventStatus::Captured);
    }
  }

  EventContext inner = ctx;
  inner.viewport = ctx.viewport.intersection(b);
  // Over a bar the content gets no cursor, so what lies under the rail does not react to it.
  if (!ctx.cursor.is_over(b) || over_bar) inner.cursor = Cursor::unavailable();
  // The content goes first, so a scrollable nested in it can take the wheel before this one.
  if (deliver(*content_, tree.children[0], inner, layout.child(0).translated(-st.offset_), event) ==
      EventStatus::Captured)
    return finish(EventStatus::Captured);

  if (const auto* w = event_as<mouse::WheelScrolled>(event); w && ctx.cursor.is_over(b)) {
    float k = w->delta.unit == ScrollDelta::Unit::Lines ? kWheelLine : 1;
    Vector d{scrolls(Axis::Horizontal) ? -w->delta.x * k : 0,
             scrolls(Axis::Vertical) ? -w->delta.y * k : 0};
    // Both wheel axes are added into the horizontal one: a delta of (0, -1) lines moves the offset
    // right by kWheelLine.
    if (sideways_wheel && direction == ScrollDirection::Horizontal)
      d = {-(w->delta.x + w->delta.y) * k, 0};
    // Asks only whether the content overflows, not whether the offset can still move, so a wheel
    // turn at the end of the content is captured as well.
    bool can_x = d.x != 0 && st.content.width > st.viewport.width;
    bool can_y = d.y != 0 && st.content.height > st.viewport.height;
    if (can_x || can_y) {
      st.scroll_by(d);
      ctx.shell.capture_event();
      return finish(EventStatus::Captured);
    }
  }
  return finish(EventStatus::Ignored);
}

Interaction ScrollableWidget::mouse_interaction(const Tree& tree, Layout layout,
                                                const Cursor& cursor, const Rect& viewport) const {
  const auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  if (!cursor.is_over(b)) return Interaction::None;
  auto v = bar(st, b, Axis::Vertical);
  auto h = bar(st, b, Axis::Horizontal);
  // A drag or a rail answers for itself, so the shape of the content underneath does not show
  // through.
  if (st.dragging || (v && cursor.is_over(v->rail)) || (h && cursor.is_over(h->rail)))
    return Interaction::Idle;
  return ask_interaction(*content_, tree.children[0], layout.child(0).translated(-st.offset_),
                         cursor, viewport.intersection(b));
}

std::unique_ptr<Overlay> ScrollableWidget::overlay(Tree& tree, Layout layout, Vector translation) {
  auto& st = tree.state_as<State>(name());
  // The offset goes into both the layout and the translation, so nested scrollables add up: a
  // translation of (0, 0) with offset (0, 300) passes on (0, -300).
  return content_->overlay(tree.children[0], layout.child(0).translated(-st.offset_),
                           translation - st.offset_);
}

}  // namespace toolkit
