/*
 * Groups overlays, wraps them so their messages pass through a mapper, and places boxes beside an
 * anchor. A group's layout makes one child node per member in member order, and its other calls
 * pair member i with child i, so they need the layout that this same group produced. Nested
 * overlays are collected the same way and go through the same grouping helper.
 */
#include "toolkit/src/overlay.hpp"

#include <algorithm>

namespace toolkit {

Node OverlayGroup::layout(LayoutContext& ctx, Size window) {
  std::vector<Node> kids;
  kids.reserve(members_.size());
  for (auto& m : members_) kids.push_back(m->layout(ctx, window));
  return Node(window, std::move(kids));
}

void OverlayGroup::draw(DrawContext& ctx, Layout layout) const {
  for (std::size_t i = 0; i < members_.size(); ++i) members_[i]->draw(ctx, layout.child(i));
}

void OverlayGroup::operate(Layout layout, Operation& op) {
  for (std::size_t i = 0; i < members_.size(); ++i) members_[i]->operate(layout.child(i), op);
}

// Each member gets the event even after an earlier one captured it; one capture is enough to
// report the group as captured.
EventStatus OverlayGroup::on_event(EventContext& ctx, Layout layout, const Event& event) {
  EventStatus status = EventStatus::Ignored;
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (members_[i]->on_event(ctx, layout.child(i), event) == EventStatus::Captured)
      status = EventStatus::Captured;
  return status;
}

Interaction OverlayGroup::mouse_interaction(Layout layout, const Cursor& cursor,
                                            const Rect& viewport) const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Interaction in = members_[i]->mouse_interaction(layout.child(i), cursor, viewport);
    if (in != Interaction::None) return in;
  }
  return Interaction::None;
}

std::unique_ptr<Overlay> OverlayGroup::overlay(Layout layout, Vector translation) {
  std::vector<std::unique_ptr<Overlay>> nested;
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (auto o = members_[i]->overlay(layout.child(i), translation)) nested.push_back(std::move(o));
  return group_overlays(std::move(nested));
}

int OverlayGroup::index() const {
  // The group ranks as high as its highest member, and not below 1.
  int top = 1;
  for (const auto& m : members_) top = std::max(top, m->index());
  return top;
}

std::unique_ptr<Overlay> group_overlays(std::vector<std::unique_ptr<Overlay>> overlays) {
  if (overlays.empty()) return nullptr;
  // A lone overlay is returned without a group, so its layout has no extra level of child nodes
  // around it.
  if (overlays.size() == 1) return std::move(overlays.front());
  return std::make_unique<OverlayGroup>(std::move(overlays));
}

// Child i is paired with tree.children[i] and layout.child(i). The loop stops at the shorter of
// the widgets and layouts, so the tree must have at least that many children.
std::unique_ptr<Overlay> children_overlay(std::span<const std::unique_ptr<Widget>> children,
                                          Tree& tree, Layout layout, Vector translation) {
  std::vector<std::unique_ptr<Overlay>> found;
  for (std::size_t i = 0; i < children.size() && i < layout.child_count(); ++i) {
    if (tree.children[i].shows_no_overlay()) continue;
    if (auto o = children[i]->overlay(tree.children[i], layout.child(i), translation))
      found.push_back(std::move(o));
  }
  return group_overlays(std::move(found));
}

namespace {

class MapOverlay final : public Overlay {
 public:
  MapOverlay(std::unique_ptr<Overlay> inner, const MessageMapper& mapper)
      : inner_(std::move(inner)), mapper_(mapper) {}
  Node layout(LayoutContext& ctx, Size window) override { return inner_->layout(ctx, window); }
  void draw(DrawContext& ctx, Layout layout) const override { inner_->draw(ctx, layout); }
  void operate(Layout layout, Operation& op) override { inner_->operate(layout, op); }
  EventStatus on_event(EventContext& ctx, Layout layout, const Event& event) override {
    // The inner overlay publishes into a shell of its own, so its messages can go through the
    // mapper when merged into the outer one. The merge happens whether or not the event was
    // captured.
    Shell local(ctx.shell.clipboard());
    EventContext inner{local, ctx.measurer, ctx.cursor, ctx.viewport, ctx.now};
    EventStatus s = inner_->on_event(inner, layout, event);
    ctx.shell.merge(std::move(local), &mapper_);
    return s;
  }
  Interaction mouse_interaction(Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override {
    return inner_->mouse_interaction(layout, cursor, viewport);
  }
  std::unique_ptr<Overlay> overlay(Layout layout, Vector translation) override {
    auto nested = inner_->overlay(layout, translation);
    // Wrapped again so that messages from deeper overlays go through the same mapper.
    return nested ? map_overlay(std::move(nested), mapper_) : nullptr;
  }
  int index() const override { return inner_->index(); }

 private:
  std::unique_ptr<Overlay> inner_;
  MessageMapper mapper_;
};

// Takes the preferred side if it fits or if neither does, and the other side otherwise. With
// length 50, anchor 80 to 100, window 120 and gap 5, far is 105 and would end at 155, so near, 80
// - 5 - 50 = 25, is used.
float place_axis(float length, float start, float end, float window, bool after, float gap) {
  // `start`..`end` is the anchor along this axis; `after` prefers the far side.
  const float far = end + gap;
  const float near = start - gap - length;
  const bool far_fits = far + length <= window;
  const bool near_fits = near >= 0;
  float at;
  if (after)
    at = far_fits || !near_fits ? far : near;
  else
    at = near_fits || !far_fits ? near : far;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow; a box longer than the window lands at 0.
  return std::clamp(at, 0.0f, std::max(0.0f, window - length));
}

}  // namespace

std::unique_ptr<Overlay> map_overlay(std::unique_ptr<Overlay> inner, const MessageMapper& mapper) {
  return std::make_unique<MapOverlay>(std::move(inner), mapper);
}

Point place_in_window(Size size, const Rect& anchor, Size window, Side preferred, float gap) {
  // The largest start that keeps the box inside the window. It limits the axis that runs along the
  // anchor's edge: a box 80 wide in a window of 200 with its anchor at x 150 starts at 120.
  const float max_x = std::max(0.0f, window.width - size.width);
  const float max_y = std::max(0.0f, window.height - size.height);
  switch (preferred) {
    case Side::Below:
    case Side::Above:
      return {std::clamp(anchor.x, 0.0f, max_x),
              place_axis(size.height, anchor.y, anchor.bottom(), window.height,
                         preferred == Side::Below, gap)};
    case Side::Right:
    case Side::Left:
      return {place_axis(size.width, anchor.x, anchor.right(), window.width,
                         preferred == Side::Right, gap),
              std::clamp(anchor.y, 0.0f, max_y)};
  }
  return {0, 0};
}

}  // namespace toolkit
