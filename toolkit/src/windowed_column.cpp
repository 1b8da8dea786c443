/*
 * Lays out leading children followed by rows of one fixed height, building only the rows near the
 * visible part of a scroll area. `layout` works out the range, reuses or builds those rows and
 * stores them with their widgets in the tree's `RowStates`. Drawing, events, operations and
 * overlays then walk the leading children and the stored rows through `each`. That walk pairs rows
 * with layout nodes by position, so the tree and the node it gets must come from the same layout.
 */
#include "toolkit/src/windowed_column.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/overlay.hpp"

namespace toolkit {

namespace {

// The built rows with their widget state, by row index, so a row keeps its hover and its tip
// while it stays built, whatever else scrolls in or out; a keyed row keeps its widget too.
struct RowStates {
  struct Row {
    std::size_t index;
    LazyKey key;  // none: built again by every layout
    std::unique_ptr<Widget> widget;
    Tree tree;
  };
  // Ascending without duplicates; the search in `layout` depends on it.
  std::vector<Row> rows;  // by index
  std::string key;        // the key being written, its room kept from row to row
};

}  // namespace

TypeTag WindowedColumnWidget::tag() const {
  return type_tag<RowStates>();
}

std::unique_ptr<StateBase> WindowedColumnWidget::state() const {
  return make_state<RowStates>();
}

Node WindowedColumnWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  const Limits own = limits.width(width_);
  const float room = own.max().width;
  std::vector<Node> nodes;
  nodes.reserve(head_.size() + 2 * rows_.margin + 64);

  // The leading children, one under the other. Each sees what is on screen in its own
  // coordinates, so a leading child that is itself a windowed column builds its own rows on
  // show.
  float y = 0;
  float widest = 0;
  const std::optional<Rect> shown = ctx.shown;
  for (std::size_t i = 0; i < head_.size(); ++i) {
    // With the view at y 500 and this child at y 120, the child sees the view at 380.
    if (shown) ctx.shown = Rect{shown->x, shown->y - y, shown->width, shown->height};
    Node n = head_[i]->layout(tree.children[i], ctx, Limits({0, 0}, {room, kInfinity}));
    widest = std::max(widest, n.size().width);
    const float h = n.size().height;
    nodes.push_back(std::move(n).moved_to({0, y}));
    y += h + rows_.spacing;
  }
  // The row range below is reckoned in the column's own coordinates, so the view shifted for the
  // last child must not stay.
  ctx.shown = shown;
  // Each leading child added a gap after itself; without rows the last gap separates nothing.
  if (rows_.count == 0 && !head_.empty()) y -= rows_.spacing;
  const float rows_top = y;
  const float pitch = rows_.height + rows_.spacing;
  // With rows_top 50, height 20, spacing 4 and 100 rows, the pitch is 24 and the total 50 + 2400 -
  // 4 = 2446.
  const float total = rows_.count == 0 ? y : rows_top + float(rows_.count) * pitch - rows_.spacing;

  // The rows on screen and the margin around them; every row without a scroll area.
  std::size_t first = 0, last = rows_.count;
  // A pitch of zero would divide by zero below, so every row is built then.
  if (ctx.shown && pitch > 0) {
    ctx.windowed = ctx.any_windowed = true;
    const float top = (ctx.shown->y - rows_top) / pitch;
    const float bottom = (ctx.shown->bottom() - rows_top) / pitch;
    const auto clamp_row = [&](float r) {
      // Written as a negation so that NaN gives 0 too. The upper bound is tested before the cast,
      // as converting a float too large for the integer is undefined.
      if (!(r > 0)) return std::size_t{0};
      return r >= float(rows_.count) ? rows_.count : std::size_t(r);
    };
    // Rounding outwards takes in rows that are partly shown. With rows_top 50, pitch 24 and a view
    // from 540 to 780, the quotients are about 20.4 and 30.4, giving 20 and 31; a margin of 5
    // makes the range 15 up to but not including 36.
    const std::size_t on_top = clamp_row(std::floor(top));
    const std::size_t on_bottom = clamp_row(std::ceil(bottom));
    // Compared first because the unsigned subtraction would wrap.
    first = on_top > rows_.margin ? on_top - rows_.margin : 0;
    last = std::min(rows_.count, on_bottom + rows_.margin);
    // Keeps `last - first` below from wrapping.
    if (last < first) last = first;
  }
  range_ = {first, last};

  std::vector<std::size_t> wanted;
  wanted.reserve(last - first + 1);
  // The kept row is added before or after the range, so `wanted` stays ascending; inside the range
  // the loop adds it already. For 15 to 36, a kept row 3 comes first and a kept row 50 last.
  if (rows_.kept && *rows_.kept < rows_.count && *rows_.kept < first) wanted.push_back(*rows_.kept);
  for (std::size_t i = first; i < last; ++i) wanted.push_back(i);
  if (rows_.kept && *rows_.kept < rows_.count && *rows_.kept >= last) wanted.push_back(*rows_.kept);

  // Each row's widget state carries over by its index; a keyed row whose key stays is kept
  // whole.
  auto& states = tree.state_as<RowStates>(name());
  std::vector<RowStates::Row> rows;
  rows.reserve(wanted.size());
  auto old = states.rows.begin();
  for (std::size_t index : wanted) {
    // Both lists ascend, so each search goes on from the last hit. A row moved out still has its
    // index, which is a plain number, so the comparison stays valid.
    old = std::lower_bound(old, states.rows.end(), index,
                           [](const RowStates::Row& r, std::size_t i) { return r.index < i; });
    const bool had = old != states.rows.end() && old->index == index;
    LazyKey key;
    std::unique_ptr<Widget> w;
    if (key_) {
      states.key.clear();
      key_(index, states.key);
      // With the same key at the same index, the row keeps its widget and state, and nothing is
      // built or diffed.
      if (had && old->key != nullptr && *old->key == states.key) {
        rows.push_back(std::move(*old));
        continue;
      }
      // A copy of its own, since the next row overwrites `states.key`.
      key = std::make_shared<const std::string>(states.key);
      w = build_keyed_(index, key);
    } else {
      w = build_(index);
    }
    if (had) {
      // The old state is fitted to the new widget before it moves over; a different tag starts it
      // afresh.
      old->tree.diff(*w);
      rows.push_back({index, std::move(key), std::move(w), std::move(old->tree)});
    } else {
      // Made ahead of the braces, whose parts are evaluated left to right: `w` would already be
      // empty there.
      Tree t = Tree::make(*w);
      rows.push_back({index, std::move(key), std::move(w), std::move(t)});
    }
  }
  // Rows not carried over are destroyed here with their state, so a row that scrolls out of the
  // range starts anew when it returns, unless it is the kept one.
  states.rows = std::move(rows);

  const Limits row_limits({0, rows_.height}, {room, rows_.height});
  for (RowStates::Row& r : states.rows) {
    Node n = r.widget->layout(r.tree, ctx, row_limits);
    widest = std::max(widest, n.size().width);
    // Placed from its index, so rows left unbuilt still take up their room: row 20 in the example
    // above lies at 50 + 480 = 530.
    nodes.push_back(std::move(n).moved_to({0, rows_top + float(r.index) * pitch}));
  }
  // The height counts every row, but `widest` knows only the leading children and the rows built
  // now.
  const Size size = own.resolve(width_, Length::shrink(), {widest, total});
  return Node(size, std::move(nodes));
}

template <class Self, class T, class F>
void WindowedColumnWidget::each(Self& self, T& tree, Layout layout, F&& f) {
  // Row nodes follow those of the leading children, hence the offset. A row's place in
  // `states.rows`, not its index in the column, picks its node.
  const std::size_t heads = self.head_.size();
  for (std::size_t i = 0; i < heads; ++i) f(*self.head_[i], tree.children[i], layout.child(i));
  auto& states = tree.template state_as<RowStates>(self.name());
  for (std::size_t j = 0; j < states.rows.size() && heads + j < layout.child_count(); ++j)
    f(*states.rows[j].widget, states.rows[j].tree, layout.child(heads + j));
}

void WindowedColumnWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  each(*this, tree, layout, [&](const Widget& w, const Tree& t, Layout l) {
    if (!l.bounds().intersects(ctx.viewport) && l.bounds().width > 0) return;
    w.draw(t, ctx, l);
  });
}

void WindowedColumnWidget::operate(Tree& tree, Layout layout, Operation& op) {
  op.container(nullptr, layout.bounds(), false, [&](Operation& o) {
    each(*this, tree, layout, [&](Widget& w, Tree& t, Layout l) { w.operate(t, l, o); });
  });
}

EventStatus WindowedColumnWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                           const Event& event) {
  EventStatus status = EventStatus::Ignored;
  each(*this, tree, layout, [&](Widget& w, Tree& t, Layout l) {
    if (deliver(w, t, ctx, l, event) == EventStatus::Captured) status = EventStatus::Captured;
  });
  return status;
}

Interaction WindowedColumnWidget::mouse_interaction(const Tree& tree, Layout layout,
                                                    const Cursor& cursor,
                                                    const Rect& viewport) const {
  Interaction found = Interaction::None;
  each(*this, tree, layout, [&](const Widget& w, const Tree& t, Layout l) {
    // The walk can't be stopped early, so once a shape is found the remaining parts are just not
    // asked.
    if (found == Interaction::None) found = ask_interaction(w, t, l, cursor, viewport);
  });
  return found;
}

std::unique_ptr<Overlay> WindowedColumnWidget::overlay(Tree& tree, Layout layout,
                                                       Vector translation) {
  std::vector<std::unique_ptr<Overlay>> found;
  each(*this, tree, layout, [&](Widget& w, Tree& t, Layout l) {
    // Spares a part the search when its marks rule out a layer.
    if (t.shows_no_overlay()) return;
    if (auto o = w.overlay(t, l, translation)) found.push_back(std::move(o));
  });
  return group_overlays(std::move(found));
}

}  // namespace toolkit
