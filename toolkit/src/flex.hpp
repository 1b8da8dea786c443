// Rows and columns: children along an axis with spacing, padding and cross alignment.
#pragma once

#include <optional>
#include <vector>

#include "toolkit/src/element.hpp"

namespace toolkit {

class FlexWidget final : public Widget {
 public:
  explicit FlexWidget(Axis axis) { params.axis = axis; }

  FlexParams params;
  std::vector<std::unique_ptr<Widget>> items;
  // Along its axis the flex is as long as its items, even with a filling item among them:
  // that item takes what the others leave, within the flex's limits, and no more.
  bool fits_items = false;

  const char* name() const override { return params.axis == Axis::Horizontal ? "row" : "column"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override;
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  std::span<const std::unique_ptr<Widget>> children() const override { return items; }

 private:
  // The first filling width and height among the items, found for the items there were.
  // Parents ask for a flex's sizing at every level of a layout; items are only ever added.
  struct Fills {
    std::size_t items = 0;
    bool known = false;
    std::optional<Length> width, height;
  };
  mutable Fills fills_;
};

template <class M>
class Flex {
 public:
  using message = M;
  explicit Flex(Axis axis) : w_(std::make_unique<FlexWidget>(axis)) {}

  template <class B>
  requires ElementOf<B, M> Flex && push(B&& child) {
    w_->items.push_back(std::forward<B>(child).into_widget());
    return std::move(*this);
  }
  Flex&& extend(std::vector<Element<M>> children) {
    for (auto& c : children) w_->items.push_back(std::move(c).into_widget());
    return std::move(*this);
  }
  Flex&& spacing(float v) { return w_->params.spacing = v, std::move(*this); }
  Flex&& padding(Padding v) { return w_->params.padding = v, std::move(*this); }
  Flex&& padding(float v) { return w_->params.padding = Padding::all(v), std::move(*this); }
  Flex&& width(Length v) { return w_->params.width = v, std::move(*this); }
  Flex&& height(Length v) { return w_->params.height = v, std::move(*this); }
  Flex&& width(float v) { return w_->params.width = px(v), std::move(*this); }
  Flex&& height(float v) { return w_->params.height = px(v), std::move(*this); }
  // Rows align their children vertically, columns horizontally.
  Flex&& align(Alignment v) { return w_->params.cross_alignment = v, std::move(*this); }
  Flex&& fit_items() { return w_->fits_items = true, std::move(*this); }
  std::size_t size() const { return w_->items.size(); }

  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<FlexWidget> w_;
};

template <class M>
using Row = Flex<M>;
template <class M>
using Column = Flex<M>;

template <class M, class... C>
Flex<M> make_flex(Axis axis, C&&... children) {
  Flex<M> f(axis);
  (f.push(std::forward<C>(children)), ...);
  return f;
}

// row(a, b, c): the message type is the first child's that publishes any. row<M>() starts
// an empty row to push into.
template <class M = void, class... C>
auto row(C&&... children) {
  using T = std::conditional_t<std::is_void_v<M>, common_message_t<C...>, M>;
  return make_flex<T>(Axis::Horizontal, std::forward<C>(children)...);
}
template <class M = void, class... C>
auto column(C&&... children) {
  using T = std::conditional_t<std::is_void_v<M>, common_message_t<C...>, M>;
  return make_flex<T>(Axis::Vertical, std::forward<C>(children)...);
}
template <class M>
Flex<M> row(std::vector<Element<M>> children) {
  return Flex<M>(Axis::Horizontal).extend(std::move(children));
}
template <class M>
Flex<M> column(std::vector<Element<M>> children) {
  return Flex<M>(Axis::Vertical).extend(std::move(children));
}

}  // namespace toolkit
