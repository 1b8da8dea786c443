// A column of many rows of one height, of which only those near the screen are built. It sits
// directly in a scroll area: at layout time it reads what the area shows, builds the rows that
// fall into it and a margin above and below, and places them where the whole column would put
// them, so the scroll length stays that of every row. A few leading children of any height
// (a header) go above the rows, and one row can be kept built wherever it lies (the row a
// measure looks for by id). Given a key for each row, a row whose key stays is kept from
// layout to layout with its widget, its state and its layout instead of being built again.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/lazy.hpp"

namespace toolkit {

class WindowedColumnWidget final : public Widget {
 public:
  using BuildRow = std::function<std::unique_ptr<Widget>(std::size_t)>;
  // Writes row i's key into `key`, which comes empty: everything the row is built from, as a
  // lazy part's key is. Row i built for a key is kept while the key written for it stays.
  using RowKey = std::function<void(std::size_t i, std::string& key)>;
  // Builds row i for the key just written for it.
  using BuildKeyedRow = std::function<std::unique_ptr<Widget>(std::size_t, LazyKey)>;
  struct Rows {
    std::size_t count = 0;
    float height = 0;         // every row's
    float spacing = 0;        // between rows, and between the leading children and the rows
    std::size_t margin = 32;  // rows built above and below those on screen
    std::optional<std::size_t> kept = {};  // built wherever it lies
  };

  WindowedColumnWidget(std::vector<std::unique_ptr<Widget>> head, Rows rows, BuildRow build,
                       Length width)
      : head_(std::move(head)), rows_(rows), build_(std::move(build)), width_(width) {}
  WindowedColumnWidget(std::vector<std::unique_ptr<Widget>> head, Rows rows, RowKey key,
                       BuildKeyedRow build, Length width)
      : head_(std::move(head)),
        rows_(rows),
        key_(std::move(key)),
        build_keyed_(std::move(build)),
        width_(width) {}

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
  // Calls `f(widget, tree, layout)` for the leading children, then for the built rows.
  template <class Self, class T, class F>
  static void each(Self& self, T& tree, Layout layout, F&& f);

  std::vector<std::unique_ptr<Widget>> head_;
  Rows rows_;
  BuildRow build_;
  RowKey key_;
  BuildKeyedRow build_keyed_;
  Length width_;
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

// windowed_column<M>(head, rows, [..](i, key) { key += inputs of row i; },
//                   [..](std::size_t i, LazyKey key) { return element of row i; }, width):
// the rows kept while their keys stay.
template <class M, class K, class F>
Element<M> windowed_column(std::vector<Element<M>> head, WindowedColumnWidget::Rows rows, K key,
                           F build, Length width) {
  std::vector<std::unique_ptr<Widget>> widgets;
  widgets.reserve(head.size());
  for (auto& h : head) widgets.push_back(std::move(h).into_widget());
  return Element<M>(std::make_unique<WindowedColumnWidget>(
      std::move(widgets), rows, std::move(key),
      [build = std::move(build)](std::size_t i, LazyKey k) -> std::unique_ptr<Widget> {
        return Element<M>(build(i, std::move(k))).into_widget();
      },
      width));
}

}  // namespace toolkit
