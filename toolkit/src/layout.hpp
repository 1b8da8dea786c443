// Lengths, limits and layout nodes. Positions of a node are relative to its parent's node,
// so a scrollable or a layer moves a whole subtree by moving one origin.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "toolkit/src/geometry.hpp"

namespace toolkit {

struct Length {
  enum class Kind : std::uint8_t { Shrink, Fill, FillPortion, Fixed };
  Kind kind = Kind::Shrink;
  float value = 0;  // pixels for Fixed, the portion for FillPortion

  static Length shrink() { return {Kind::Shrink, 0}; }
  static Length fill() { return {Kind::FillPortion, 1}; }
  static Length fill_portion(std::uint16_t portion) { return {Kind::FillPortion, float(portion)}; }
  static Length fixed(float pixels) { return {Kind::Fixed, pixels}; }

  // Fill is FillPortion(1); both grow into the space left over.
  bool fills() const { return kind == Kind::FillPortion || kind == Kind::Fill; }
  float portion() const { return fills() ? value : 0; }
  bool is_fixed() const { return kind == Kind::Fixed; }
  // A shrinking parent whose child fills in an axis fills in that axis too, by the child's
  // portion.
  Length fluid_of(Length child) const {
    return child.fills() && kind == Kind::Shrink ? child : *this;
  }
  friend bool operator==(const Length&, const Length&) = default;
};

inline Length px(float pixels) {
  return Length::fixed(pixels);
}

struct Sizing {
  Length width = {};
  Length height = {};
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// What a parent allows a child: a minimum and a maximum size. Refiners return new values.
class Limits {
 public:
  Limits() = default;
  Limits(Size min, Size max) : min_(min), max_(max) {}
  static Limits none() { return {{0, 0}, {kInfinity, kInfinity}}; }

  Size min() const { return min_; }
  Size max() const { return max_; }

  // Fixed narrows to the value (inside the current range); Fill widens the minimum to the
  // maximum when the maximum is finite; Shrink leaves the range as is.
  [[nodiscard]] Limits width(Length l) const;
  [[nodiscard]] Limits height(Length l) const;
  [[nodiscard]] Limits min_width(float w) const;
  [[nodiscard]] Limits max_width(float w) const;
  [[nodiscard]] Limits min_height(float h) const;
  [[nodiscard]] Limits max_height(float h) const;
  [[nodiscard]] Limits shrink(Size by) const;
  [[nodiscard]] Limits loose() const { return {{0, 0}, max_}; }

  // The size a widget of these lengths takes for a content of `intrinsic` size.
  Size resolve(Length width, Length height, Size intrinsic) const;
  Size clamp(Size s) const;

  friend bool operator==(const Limits&, const Limits&) = default;

 private:
  Size min_{0, 0};
  Size max_{kInfinity, kInfinity};
};

struct Node {
  Rect bounds;  // position relative to the parent node
  std::vector<Node> children;
  // Instead of `children`: one child whose layout is kept elsewhere (a kept part's, laid out
  // once) and shared rather than copied.
  std::shared_ptr<const Node> shared;
  // What the node and the nodes below it cover where the pointer can reach them, relative to
  // the node's own place: a child may stick out of its parent (a row too narrow for its
  // items), a scroll area or a clipping box hides what sticks out of it from the pointer.
  // Made with the node from its children as they are placed then; a node made bare and
  // filled in later covers everything.
  Rect reach{-1e9f, -1e9f, 2e9f, 2e9f};

  Node() = default;
  explicit Node(Size s) : bounds{0, 0, s.width, s.height}, reach{0, 0, s.width, s.height} {}
  Node(Size s, std::vector<Node> c);
  Node(Size s, std::shared_ptr<const Node> child);
  Size size() const { return bounds.size(); }
  std::size_t child_count() const { return shared ? 1 : children.size(); }
  const Node& child(std::size_t i) const { return shared ? *shared : children[i]; }
  [[nodiscard]] Node moved_to(Point p) && {
    bounds.x = p.x;
    bounds.y = p.y;
    return std::move(*this);
  }
  // The pointer reaches nothing below the node outside its own bounds.
  [[nodiscard]] Node clipped() && {
    reach = {0, 0, bounds.width, bounds.height};
    return std::move(*this);
  }
};

enum class Alignment : std::uint8_t { Start, Center, End };

// Places a child of size `inner` in `space` by alignment; returns the child's offset.
float align(Alignment a, float space, float inner);

// A laid-out node seen at its absolute place in the window.
class Layout {
 public:
  Layout(const Node& node, Vector offset = {}) : node_(&node), offset_(offset) {}
  Rect bounds() const { return node_->bounds.translated(offset_); }
  Point position() const { return bounds().position(); }
  std::size_t child_count() const { return node_->child_count(); }
  Layout child(std::size_t i) const {
    return Layout(node_->child(i), offset_ + Vector{node_->bounds.x, node_->bounds.y});
  }
  Layout translated(Vector v) const { return Layout(*node_, offset_ + v); }
  // Node::reach in window coordinates.
  Rect reach() const {
    return node_->reach.translated(offset_ + Vector{node_->bounds.x, node_->bounds.y});
  }
  const Node& node() const { return *node_; }

 private:
  const Node* node_;
  Vector offset_;
};

// Helpers that make a leaf's or a wrapper's layout one call.
// A leaf of `intrinsic` content size under `limits`, sized by its lengths.
Node sized(const Limits& limits, Length width, Length height, Size intrinsic);
// Lays a child out inside padding and wraps it; the child is placed at the padding origin.
template <class F>
Node padded(const Limits& limits, Length width, Length height, Padding padding, F&& layout_child) {
  Limits inner =
      limits.width(width).height(height).shrink({padding.horizontal(), padding.vertical()});
  Node child = layout_child(inner);
  Size content{child.size().width + padding.horizontal(), child.size().height + padding.vertical()};
  Size size = limits.resolve(width, height, content);
  std::vector<Node> kids;
  kids.push_back(std::move(child).moved_to({padding.left, padding.top}));
  return Node(size, std::move(kids));
}

enum class Axis : std::uint8_t { Horizontal, Vertical };

struct FlexItem {
  Length main = {};   // the child's length along the axis
  Length cross = {};  // the child's length across it
};

// The one flex routine of rows and columns. `layout_child(i, limits)` lays child i out.
struct FlexParams {
  Axis axis = Axis::Horizontal;
  Length width = {};
  Length height = {};
  Padding padding = {};
  float spacing = 0;
  Alignment cross_alignment = Alignment::Start;
};
Node flex(const Limits& limits, const FlexParams& p, std::span<const FlexItem> items,
          const std::function<Node(std::size_t, const Limits&)>& layout_child);

}  // namespace toolkit
