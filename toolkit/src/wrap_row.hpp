// A row whose children flow onto further lines when the width runs out: each child keeps its
// own size, a child that would cross the right edge starts a new line at the left, and the
// children of a line are aligned across it.
#pragma once

#include <vector>

#include "toolkit/src/element.hpp"

namespace toolkit {

class WrapRowWidget final : public Widget {
 public:
  std::vector<std::unique_ptr<Widget>> items;
  float spacing = 0;       // between children of a line
  float line_spacing = 0;  // between lines
  Alignment align = Alignment::Start;
  Length width = Length::fill();

  const char* name() const override { return "wrapping row"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return {width, Length::shrink()}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  std::span<const std::unique_ptr<Widget>> children() const override { return items; }
};

template <class M>
class WrapRow {
 public:
  using message = M;
  WrapRow() : w_(std::make_unique<WrapRowWidget>()) {}

  template <class B>
  requires ElementOf<B, M> WrapRow && push(B&& child) {
    w_->items.push_back(std::forward<B>(child).into_widget());
    return std::move(*this);
  }
  WrapRow&& spacing(float v) { return w_->spacing = v, std::move(*this); }
  WrapRow&& line_spacing(float v) { return w_->line_spacing = v, std::move(*this); }
  WrapRow&& align(Alignment v) { return w_->align = v, std::move(*this); }
  WrapRow&& width(Length v) { return w_->width = v, std::move(*this); }
  std::unique_ptr<Widget> into_widget() && { return std::move(w_); }

 private:
  std::unique_ptr<WrapRowWidget> w_;
};

template <class M>
WrapRow<M> wrap_row() {
  return WrapRow<M>();
}

}  // namespace toolkit
