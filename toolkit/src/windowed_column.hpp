// A column of many rows of one height, of which only those near the screen are built. It sits
// directly in a scroll area: at layout time it reads what the area shows, builds the rows that
// fall into it and a margin above and below, and places them where the whole column would put
// them, so the scroll length stays that of every row. A few leading children of any height
// (a header) go above the rows, and one row can be kept built wherever it lies (the row a
// measure looks for by id).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/src/element.hpp"

namespace toolkit {

class WindowedColumnWidget final : public Widget {
 public:
  using BuildRow = std::function<std::unique_ptr<Widget>(std::size_t)>;
  struct Rows {
    std::size_t count = 0;
    float height = 0;                 // every row's
    float spacing = 0;                // between rows, and between the leading children and the rows
    std::size_t margin = 32;          // rows built above and below those on screen
    std::optional<std::size_t> kept = {};  // built wherever it lies
  };

  WindowedColumnWidget(std::vector<std::unique_ptr<Widget>> head, Rows rows, BuildRow build,
                       Length width)
      : head_(std::move(head)), rows_(rows), build_(std::move(build)), width_(width) {}

  // The rows built by the last layout, first to last.
  std::pair<std::size_t, std::size_t> built_range() const { return range_; }

  const char* name() const override { return "windowed column"; }
  Sizing size() const override { return {width_, Length::shrink()}; }
  TypeTag tag() const override;
  std::unique_ptr<StateBase> state() const override;
  std::span<const std::unique_ptr<Widget>> children() const override { return head_; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override;
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override;
  void operate(Tree& tree, Layout layout, Operation& op) override;
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, Vector translation) override;

 private:
  struct Built {
    std::size_t index;
    std::unique_ptr<Widget> widget;
  };
  // Calls `f(widget, tree, layout)` for the leading children, then for the built rows.
  template <class Self, class T, class F>
  static void each(Self& self, T& tree, Layout layout, F&& f);

  std::vector<std::unique_ptr<Widget>> head_;
  Rows rows_;
  BuildRow build_;
  Length width_;
  std::vector<Built> built_;  // by index
  std::pair<std::size_t, std::size_t> range_{0, 0};
};

// windowed_column<M>(head, rows, [..](std::size_t i) { return element of row i; }, width)
template <class M, class F>
Element<M> windowed_column(std::vector<Element<M>> head, WindowedColumnWidget::Rows rows, F build,
                           Length width = Length::shrink()) {
  std::vector<std::unique_ptr<Widget>> widgets;
  widgets.reserve(head.size());
  for (auto& h : head) widgets.push_back(std::move(h).into_widget());
  return Element<M>(std::make_unique<WindowedColumnWidget>(
      std::move(widgets), rows,
      [build = std::move(build)](std::size_t i) -> std::unique_ptr<Widget> {
        return Element<M>(build(i)).into_widget();
      },
      width));
}

}  // namespace toolkit
