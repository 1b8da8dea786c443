/*
 * Implements the size arithmetic behind every layout: narrowing limits, resolving lengths to
 * sizes, building nodes and arranging rows and columns. Limits travel down, as a parent narrows
 * its own, takes off padding and hands the rest to a child; sizes come back up in nodes. The
 * parent then places those nodes and wraps them in its own node, whose constructor works out the
 * reach from the children. Children must therefore be positioned before the parent node is made.
 */
#include "toolkit/src/layout.hpp"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {
// The lower bound wins if the two ever cross: clamp_to(5, 8, 6) is 8.
float clamp_to(float v, float lo, float hi) {
  return std::max(lo, std::min(v, hi));
}
}  // namespace

Limits Limits::width(Length l) const {
  Limits r = *this;
  if (l.is_fixed()) {
    // A fixed length cannot leave the range its parent allowed: 300 pixels within 0 to 200 becomes
    // exactly 200.
    float w = clamp_to(l.value, min_.width, max_.width);
    r.min_.width = r.max_.width = w;
  } else if (l.fills() && std::isfinite(max_.width)) {
    // Skipped for an unbounded maximum, since an infinite minimum would force an infinite size.
    r.min_.width = max_.width;
  }
  return r;
}

Limits Limits::height(Length l) const {
  Limits r = *this;
  if (l.is_fixed()) {
    float h = clamp_to(l.value, min_.height, max_.height);
    r.min_.height = r.max_.height = h;
  } else if (l.fills() && std::isfinite(max_.height)) {
    r.min_.height = max_.height;
  }
  return r;
}

// Can only raise the minimum, and never past the maximum: asking for 500 within 0 to 300 gives 300
// to 300.
Limits Limits::min_width(float w) const {
  Limits r = *this;
  r.min_.width = clamp_to(std::max(min_.width, w), min_.width, max_.width);
  return r;
}

// Can only lower the maximum, and never below the minimum, so the range stays ordered.
Limits Limits::max_width(float w) const {
  Limits r = *this;
  r.max_.width = clamp_to(std::min(max_.width, w), min_.width, max_.width);
  return r;
}

Limits Limits::min_height(float h) const {
  Limits r = *this;
  r.min_.height = clamp_to(std::max(min_.height, h), min_.height, max_.height);
  return r;
}

Limits Limits::max_height(float h) const {
  Limits r = *this;
  r.max_.height = clamp_to(std::min(max_.height, h), min_.height, max_.height);
  return r;
}

// Both ends stop at zero, so padding larger than the space leaves an empty range, not a negative
// one. An infinite maximum stays infinite.
Limits Limits::shrink(Size by) const {
  Limits r = *this;
  r.min_.width = std::max(0.0f, min_.width - by.width);
  r.min_.height = std::max(0.0f, min_.height - by.height);
  r.max_.width = std::max(0.0f, max_.width - by.width);
  r.max_.height = std::max(0.0f, max_.height - by.height);
  return r;
}

Size Limits::clamp(Size s) const {
  return {clamp_to(s.width, min_.width, max_.width), clamp_to(s.height, min_.height, max_.height)};
}

Size Limits::resolve(Length width, Length height, Size intrinsic) const {
  auto one = [](Length l, float lo, float hi, float content) {
    if (l.is_fixed()) return clamp_to(l.value, lo, hi);
    // A filling length under an infinite maximum falls through to the content size, which keeps
    // the result finite for finite content.
    if (l.fills() && std::isfinite(hi)) return hi;
    return clamp_to(content, lo, hi);
  };
  return {one(width, min_.width, max_.width, intrinsic.width),
          one(height, min_.height, max_.height, intrinsic.height)};
}

namespace {

// Grows `reach` over where a child's reach lies; a child that covers nothing adds nothing.
void cover(Rect& reach, const Node& child) {
  // The child's reach is relative to the child's own place; moving it by the child's position
  // brings it into the parent's coordinates.
  const Rect r = child.reach.translated({child.bounds.x, child.bounds.y});
  // Without this, an empty child placed far away would still stretch the box to its position.
  if (r.width <= 0 || r.height <= 0) return;
  const float left = std::min(reach.x, r.x), top = std::min(reach.y, r.y);
  const float right = std::max(reach.right(), r.right());
  const float bottom = std::max(reach.bottom(), r.bottom());
  reach = {left, top, right - left, bottom - top};
}

}  // namespace

// Reach starts as the node's own area and grows over the children: a node 100 wide with a child 30
// wide at x 90 reaches 120. Later moves of a child are not picked up.
Node::Node(Size s, std::vector<Node> c)
    : bounds{0, 0, s.width, s.height}, children(std::move(c)), reach{0, 0, s.width, s.height} {
  for (const Node& child : children) cover(reach, child);
}

Node::Node(Size s, std::shared_ptr<const Node> child)
    : bounds{0, 0, s.width, s.height}, shared(std::move(child)), reach{0, 0, s.width, s.height} {
  // A null child is accepted and leaves the reach at the node's own area.
  if (shared) cover(reach, *shared);
}

// The offset turns negative when the child is larger than the space: centring 40 in 100 gives 30,
// centring 120 gives -10, so it sticks out equally on both sides.
float align(Alignment a, float space, float inner) {
  switch (a) {
    case Alignment::Start:
      return 0;
    case Alignment::Center:
      return (space - inner) / 2;
    case Alignment::End:
      return space - inner;
  }
  return 0;
}

Node sized(const Limits& limits, Length width, Length height, Size intrinsic) {
  return Node(limits.resolve(width, height, intrinsic));
}

Node flex(const Limits& limits, const FlexParams& p, std::span<const FlexItem> items,
          const std::function<Node(std::size_t, const Limits&)>& layout_child) {
  const bool horizontal = p.axis == Axis::Horizontal;
  auto main_of = [&](Size s) { return horizontal ? s.width : s.height; };
  auto cross_of = [&](Size s) { return horizontal ? s.height : s.width; };
  auto make_limits = [&](float main_max, float cross_max) {
    // Minimums are zero, so a child is never forced to stretch; it fills an axis only through its
    // own lengths.
    return horizontal ? Limits({0, 0}, {main_max, cross_max})
                      : Limits({0, 0}, {cross_max, main_max});
  };
  const Limits own = limits.width(p.width).height(p.height);
  const Limits inner = own.shrink({p.padding.horizontal(), p.padding.vertical()});
  const float n = float(items.size());
  // The empty case is separate because n - 1 would make the spacing negative.
  const float spacing_total = items.empty() ? 0 : p.spacing * (n - 1);
  const float main_max = main_of(inner.max());
  const float cross_max = cross_of(inner.max());
  std::vector<Node> nodes(items.size());
  // Gaps are charged up front, so no child is offered room that spacing will take.
  float used = spacing_total;
  float cross = 0;
  float total_portion = 0;

  // Pass 1: children of fixed or shrinking main length, in order, each limited to what
  // the ones before it left.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].main.fills()) {
      total_portion += items[i].main.portion();
      continue;
    }
    // Once the space is used up, later children are still laid out, with a maximum of zero along
    // the axis.
    nodes[i] = layout_child(i, make_limits(std::max(0.0f, main_max - used), cross_max));
    used += main_of(nodes[i].size());
    cross = std::max(cross, cross_of(nodes[i].size()));
  }

  // Pass 2: filling children share what is left by their portions.
  const float remaining = std::max(0.0f, main_max - used);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].main.fills()) continue;
    float share =
        std::isfinite(remaining) ? remaining * items[i].main.portion() / total_portion : kInfinity;
    nodes[i] = layout_child(i, make_limits(share, cross_max));
    // Counts what the child took, which may be less than its share; the difference is not offered
    // to the others.
    used += main_of(nodes[i].size());
    cross = std::max(cross, cross_of(nodes[i].size()));
  }

  // Pass 3: the flex's own size, then each child's place along and across the axis.
  Size intrinsic = horizontal ? Size{used + p.padding.horizontal(), cross + p.padding.vertical()}
                              : Size{cross + p.padding.horizontal(), used + p.padding.vertical()};
  // Resolved against the incoming limits, so a flex may end up smaller than its content and its
  // children then stick out.
  Size size = limits.resolve(p.width, p.height, intrinsic);
  const float cross_space = std::max(
      0.0f, horizontal ? size.height - p.padding.vertical() : size.width - p.padding.horizontal());
  float at = horizontal ? p.padding.left : p.padding.top;
  // Nodes sit at their item's index whichever pass made them, so placement follows item order.
  for (auto& node : nodes) {
    float offset = align(p.cross_alignment, cross_space, cross_of(node.size()));
    if (horizontal) {
      node.bounds.x = at;
      node.bounds.y = p.padding.top + offset;
    } else {
      node.bounds.x = p.padding.left + offset;
      node.bounds.y = at;
    }
    at += main_of(node.size()) + p.spacing;
  }
  return Node(size, std::move(nodes));
}

}  // namespace toolkit
