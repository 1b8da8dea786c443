/*
 * Draws and drives a drop-down field together with the list of options that floats over it. The
 * field and the list work on one State kept in the widget tree: the field's events open it, close
 * it and step through it, and overlay() wraps it in a PickListOverlay while it is open. The
 * overlay's layout settles the scroll before drawing and events use it, taking up the reveal flag
 * that opening and stepping set. A press on a row and Enter on the highlight both end in choose(),
 * which publishes the message and closes the list.
 */
#include "toolkit/src/pick_list.hpp"

#include <algorithm>
#include <optional>

#include "toolkit/src/overlay.hpp"

namespace toolkit {
namespace {

// The baseline of one line of text in a box of `line` height whose top is at 0.
float baseline_in(const TextMeasurer& m, const Font& font, float size, float line) {
  // The text's height is centred in the line, then its ascent leads down to the baseline: a line
  // of 20 with ascent 12 and descent 4 leaves 2 above the text and puts the baseline at 14.
  FontMetrics fm = m.metrics(font, size);
  return (line - (fm.ascent + fm.descent)) / 2 + fm.ascent;
}

// Keeps references to the widget and its State, so both must outlive it. Whatever has to last,
// such as scroll, highlight or drag, belongs in the State; the overlay's own data is just the
// field's rectangle.
class PickListOverlay final : public Overlay {
 public:
  PickListOverlay(const PickListWidget& owner, PickListWidget::State& state, Rect field)
      : owner_(owner), state_(state), field_(field) {}

  Node layout(LayoutContext&, Size window) override {
    const float rh = owner_.row_height();
    const float full = rh * float(owner_.options.size());
    Size size{field_.width, full};
    Point at = place_in_window(size, field_, window, Side::Below);
    const float below = window.height - field_.bottom();
    const float above = field_.y;
    // With 12 rows of 30 the list wants 360. In a window 600 high, a field at y 300 that is 30
    // high has 270 below and 300 above, so the list goes up, 300 high, with its top at 0. Equal
    // room goes below.
    if (full > below && full > above) {
      // Fits on neither side: the roomier one, down to the window's edge, and scrolled. At
      // least one row shows, however little room there is.
      const bool up = above > below;
      size.height = std::min(full, std::max(rh, up ? above : below));
      // The clamp matters when the one-row minimum is taller than the room and would cross the
      // window's edge. The inner max keeps the upper bound from falling below 0, as std::clamp
      // needs its bounds in order.
      at.y = std::clamp(up ? field_.y - size.height : field_.bottom(), 0.0f,
                        std::max(0.0f, window.height - size.height));
    }
    // Comes after the height is cut, because the furthest scroll depends on how much of the list
    // shows.
    settle_scroll(size.height);
    return Node(size).moved_to(at);
  }

  void draw(DrawContext& ctx, Layout layout) const override {
    const Rect b = layout.bounds();
    const PickListMenuStyle& s = owner_.menu_style;
    draw_box(ctx.painter, b, {s.background, std::nullopt, s.border, {}});
    const float rh = owner_.row_height();
    const float lh = owner_.line_height.pixels(owner_.text_size);
    const float base = baseline_in(ctx.measurer, owner_.font, owner_.text_size, lh);
    ctx.painter.push_clip(b);
    // Only the rows in view are drawn.
    const std::size_t n = owner_.options.size();
    // Scrolled by 70 with rows of 30, drawing starts at row 2, whose top lies 10 above the list
    // and is clipped. The max comes before the conversion because a negative float has no defined
    // value as a size_t.
    const std::size_t first = std::min(n, std::size_t(std::max(0.0f, state_.scroll / rh)));
    for (std::size_t i = first; i < n; ++i) {
      Rect row{b.x, b.y + rh * float(i) - state_.scroll, b.width, rh};
      if (row.y >= b.bottom()) break;
      // An empty highlight equals no index, so then no row is lit.
      const bool lit = state_.highlighted == i;
      if (lit) ctx.painter.fill_rect(row, {}, s.selected_background);
      ctx.painter.draw_text({row.x + owner_.padding.left, row.y + owner_.padding.top + base},
                            owner_.options[i], owner_.font, owner_.text_size,
                            lit ? s.selected_text_color : s.text_color);
    }
    // Drawn after the rows, so that it lies over them.
    if (auto bar = scroll_bar(b)) {
      ScrollableStatus status;
      // Tested before the hover, since a held scroller stays held when the pointer leaves the
      // list.
      if (state_.dragging) {
        status = {ScrollableStatus::Kind::Dragged, true, false};
      } else if (ctx.cursor.is_over(b)) {
        status = {ScrollableStatus::Kind::Hovered, ctx.cursor.is_over(bar->rail), false};
      }
      const RailStyle rail = owner_.menu_scrollbar_style(status).vertical_rail;
      draw_box(ctx.painter, bar->rail, {rail.background, std::nullopt, rail.border, {}});
      draw_box(ctx.painter, bar->scroller,
               {rail.scroller_color, std::nullopt, rail.scroller_border, {}});
    }
    ctx.painter.pop_clip();
  }

  EventStatus on_event(EventContext& ctx, Layout layout, const Event& event) override {
    const Rect b = layout.bounds();
    const auto bar = scroll_bar(b);
    // Comes before the bounds test, so a drag goes on, and can end, with the pointer outside the
    // list. Events other than a move or the left button's release fall through to the code below.
    if (state_.dragging) {
      if (const auto* m = event_as<mouse::CursorMoved>(event)) {
        if (bar) drag_to(*bar, m->position.y, b.height);
        ctx.shell.request_redraw();
        ctx.shell.capture_event();
        return EventStatus::Captured;
      }
      if (const auto* r = event_as<mouse::ButtonReleased>(event);
          r && r->button == MouseButton::Left) {
        state_.dragging = false;
        ctx.shell.request_redraw();
        ctx.shell.capture_event();
        return EventStatus::Captured;
      }
    }
    // Leaving the list clears the rail's hover but keeps the highlight, so the keyboard can go on
    // from the last row pointed at.
    if (!ctx.cursor.is_over(b)) {
      if (state_.rail_hovered) {
        state_.rail_hovered = false;
        ctx.shell.request_redraw();
      }
      return EventStatus::Ignored;
    }
    const Point at = *ctx.cursor.position;
    const bool on_rail = bar && bar->rail.contains(at);
    // draw() asks the cursor itself whether it is over the rail; this flag serves to request a
    // redraw when the answer changes.
    if (on_rail != state_.rail_hovered) {
      state_.rail_hovered = on_rail;
      ctx.shell.request_redraw();
    }
    if (const auto* w = event_as<mouse::WheelScrolled>(event)) {
      if (!bar) return EventStatus::Ignored;
      // Deltas in lines are scaled to pixels; the others are used as they come. A positive y moves
      // back towards the first row.
      const float k = w->delta.unit == ScrollDelta::Unit::Lines ? kWheelLine : 1;
      state_.scroll = std::clamp(state_.scroll - w->delta.y * k, 0.0f, most_scroll(b.height));
      // The pointer now rests on another option.
      highlight(ctx, row_at(b, at.y));
      ctx.shell.request_redraw();
      ctx.shell.capture_event();
      return EventStatus::Captured;
    }
    if (event_as<mouse::CursorMoved>(event)) {
      // Over the rail the highlight stays put, so reaching for the scroll bar does not change it.
      if (!on_rail) highlight(ctx, row_at(b, at.y));
      return EventStatus::Ignored;
    }
    // A press of any button over the list is captured, though only the left one acts.
    if (const auto* p = event_as<mouse::ButtonPressed>(event)) {
      if (on_rail) {
        if (p->button == MouseButton::Left) {
          // A press on the scroller holds it where it was pressed; on the rail, by its middle.
          const bool on_scroller = bar->scroller.contains(at);
          // The scroller's top follows the pointer less this offset. Pressed at 110 on a scroller
          // whose top is at 100, it is held at 10 and does not jump; a press on the rail at 200
          // with a scroller 40 high puts its top at 180, or as near as the rail allows.
          state_.grab = on_scroller ? at.y - bar->scroller.y : bar->scroller.height / 2;
          state_.dragging = true;
          if (!on_scroller) drag_to(*bar, at.y, b.height);
          ctx.shell.request_redraw();
        }
      } else if (p->button == MouseButton::Left) {
        owner_.choose(ctx, state_, row_at(b, at.y));
      }
      ctx.shell.capture_event();
      return EventStatus::Captured;
    }
    return EventStatus::Ignored;
  }

  Interaction mouse_interaction(Layout layout, const Cursor& cursor, const Rect&) const override {
    const Rect b = layout.bounds();
    if (state_.dragging) return Interaction::Idle;
    if (!cursor.is_over(b)) return Interaction::None;
    const auto bar = scroll_bar(b);
    return bar && cursor.is_over(bar->rail) ? Interaction::Idle : Interaction::Pointer;
  }

 private:
  struct Bar {
    Rect rail;
    Rect scroller;
  };

  float full_height() const { return owner_.row_height() * float(owner_.options.size()); }
  // Zero when all the rows fit, which keeps the bounds of the clamps that use it in order.
  float most_scroll(float shown) const { return std::max(0.0f, full_height() - shown); }

  // Keeps the scroll inside the rows and, after a keyboard move or an opening, brings the
  // highlighted option into view.
  void settle_scroll(float shown) {
    float& top = state_.scroll;
    // Moves no further than needed: with rows of 30, 90 shown and a scroll of 0, highlighting row
    // 5 (150 to 180) scrolls to 90, so that it becomes the last row in view.
    if (state_.reveal && state_.highlighted) {
      const float rh = owner_.row_height();
      const float row = rh * float(*state_.highlighted);
      if (row < top) top = row;
      if (row + rh > top + shown) top = row + rh - shown;
    }
    // Used once; if it stayed set, each later layout would pull a wheel or bar scroll back to the
    // highlight.
    state_.reveal = false;
    // Also brings the scroll back in range when there are fewer rows or more room than before.
    top = std::clamp(top, 0.0f, most_scroll(shown));
  }

  // With rows of 30 and a scroll of 70, a point 45 below the list's top is 115 into the rows, so
  // row 3. Points past the end give the last row. There must be at least one option, or size() - 1
  // would wrap; overlay() makes no list without options.
  std::size_t row_at(const Rect& b, float y) const {
    const float from_top = std::max(0.0f, y - b.y + state_.scroll);
    return std::min(std::size_t(from_top / owner_.row_height()), owner_.options.size() - 1);
  }

  void highlight(EventContext& ctx, std::size_t row) const {
    if (state_.highlighted == row) return;
    state_.highlighted = row;
    ctx.shell.request_redraw();
  }

  // The bar shows only while the rows overflow the list.
  std::optional<Bar> scroll_bar(const Rect& b) const {
    const float full = full_height();
    // Past this test the rows are taller than the list, so the division by full - b.height below
    // is never by zero.
    if (full <= b.height || b.height <= 0) return std::nullopt;
    const Scrollbar& sb = owner_.menu_scrollbar;
    // Inside the list's frame.
    const float edge = std::min(owner_.menu_style.border.width, b.height / 4);
    Bar r;
    // The edge is at most a quarter of the list's height, so the rail keeps at least half of it
    // however thick the border.
    r.rail = {b.right() - edge - sb.margin - sb.width, b.y + edge, sb.width, b.height - 2 * edge};
    const float rail = r.rail.height;
    // The scroller takes the share of the rail that the list shows of its rows, but at least 8, or
    // the whole of a shorter rail. A list of 300 over 600 of rows with a border of 1 has a rail of
    // 298 and a scroller of 149; at a scroll of 150, half of the most, it sits 74.5 down the rail.
    const float len = std::max(rail * b.height / full, std::min(rail, 8.0f));
    const float at = (rail - len) * state_.scroll / (full - b.height);
    r.scroller = {r.rail.x + (sb.width - sb.scroller_width) / 2, r.rail.y + at, sb.scroller_width,
                  len};
    return r;
  }

  // The reverse of the placing in scroll_bar(): the share of the free rail above the scroller
  // becomes the same share of the furthest scroll. A scroller that fills its rail has no free
  // room, and the scroll goes to 0.
  void drag_to(const Bar& bar, float y, float shown) const {
    const float room = bar.rail.height - bar.scroller.height;
    const float ratio = room > 0 ? (y - bar.rail.y - state_.grab) / room : 0;
    const float most = most_scroll(shown);
    state_.scroll = std::clamp(ratio * most, 0.0f, most);
  }

  const PickListWidget& owner_;
  PickListWidget::State& state_;
  Rect field_;
};

}  // namespace

PickListStyle default_pick_list_style(PickListStatus status) {
  PickListStyle s;
  // Hovered and opened fields share one accent border; the rest keeps the struct's defaults.
  if (status != PickListStatus::Active) s.border.color = Color::rgb(0.25f, 0.45f, 0.85f);
  return s;
}

void PickListWidget::set_open(State& st, bool open) const {
  // Without options the list stays closed, whatever was asked.
  st.open = open && !options.empty();
  st.highlighted = st.open ? selected : std::nullopt;
  // A list opens at its top, scrolled only as far as the current choice needs.
  st.scroll = 0;
  st.reveal = st.open;
  // A drag cut short by closing must not carry over, or the next opening would start with the
  // scroller held.
  st.dragging = false;
  st.rail_hovered = false;
}

void PickListWidget::choose(EventContext& ctx, State& st, std::size_t index) const {
  // The index may come from `selected`, which the caller sets unchecked, so one past the end
  // publishes nothing; the list still closes. `selected` itself is not changed here.
  if (on_select && index < options.size()) ctx.shell.publish(on_select(index));
  set_open(st, false);
  // Requested here as well as in the field's on_event, because a press on a row calls this
  // straight from the overlay.
  ctx.shell.invalidate_layout();
  ctx.shell.request_redraw();
}

void PickListWidget::step(State& st, int by) const {
  if (options.empty()) return;
  const std::size_t last = options.size() - 1;
  if (!st.highlighted) {
    // With nothing highlighted, down starts at the first option and up at the last.
    st.highlighted = by > 0 ? 0 : last;
  } else if (by > 0) {
    st.highlighted = std::min(*st.highlighted + 1, last);
  } else if (*st.highlighted > 0) {
    st.highlighted = *st.highlighted - 1;
  }
  st.reveal = true;
}

Node PickListWidget::layout(Tree&, LayoutContext& ctx, const Limits& limits) {
  float widest = ctx.measurer.advance(font, text_size, shown.value_or(placeholder));
  // Every option is measured, not just the chosen one, so the field's natural width does not
  // change with the choice.
  for (const auto& o : options) widest = std::max(widest, ctx.measurer.advance(font, text_size, o));
  const float handle_size = text_size * handle_scale;
  // The wider of the two handles counts, so opening the list does not resize the field.
  const float handle = std::max(ctx.measurer.advance(font, handle_size, this->handle),
                                ctx.measurer.advance(font, handle_size, open_handle));
  // Half the text size separates label and handle: a widest text of 80 at size 16, a handle of 10
  // and 20 of horizontal padding make 118.
  Size content{widest + text_size / 2 + handle + padding.horizontal(),
               line_height.pixels(text_size) + padding.vertical()};
  return sized(limits, width, Length::shrink(), content);
}

void PickListWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  const auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  PickListStatus status = st.open                 ? PickListStatus::Opened
                          : ctx.cursor.is_over(b) ? PickListStatus::Hovered
                                                  : PickListStatus::Active;
  PickListStyle s = style(status);
  draw_box(ctx.painter, b, {s.background, std::nullopt, s.border, {}});
  const float lh = line_height.pixels(text_size);
  const float y = b.y + padding.top + baseline_in(ctx.measurer, font, text_size, lh);
  const std::string& glyph = st.open ? open_handle : this->handle;
  const float handle_size = text_size * handle_scale;
  const float handle = ctx.measurer.advance(font, handle_size, glyph);
  // The handle is centred in the text's line height by its own metrics, so it stays level with the
  // label at another size.
  const float handle_y = b.y + padding.top + baseline_in(ctx.measurer, font, handle_size, lh);
  ctx.painter.push_clip(b);
  const bool chosen = shown || (selected && *selected < options.size());
  // `shown` wins over the selected option. The option is indexed only when `shown` is empty and
  // `chosen` holds, which then means that `selected` is in range.
  const std::string& label = shown ? *shown : chosen ? options[*selected] : placeholder;
  ctx.painter.draw_text({b.x + padding.left, y}, label, font, text_size,
                        chosen ? s.text_color : s.placeholder_color);
  ctx.painter.draw_text({b.right() - padding.right - handle, handle_y}, glyph, font, handle_size,
                        s.handle_color);
  ctx.painter.pop_clip();
}

void PickListWidget::operate(Tree& tree, Layout layout, Operation& op) {
  auto& st = tree.state_as<State>(name());
  const WidgetId* named = id ? &*id : nullptr;
  // The State is passed as a Focusable, so an operation that unfocuses it also closes the list.
  op.container(named, layout.bounds(), false, [&](Operation& o) { o.focusable(st, named); });
}

EventStatus PickListWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                     const Event& event) {
  auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  const bool was_open = st.open;
  // Compares with the state on entry, so only a real opening or closing invalidates the layout.
  auto finish = [&](EventStatus s) {
    if (st.open != was_open) {
      ctx.shell.invalidate_layout();
      ctx.shell.request_redraw();
    }
    if (s == EventStatus::Captured) ctx.shell.capture_event();
    return s;
  };
  if (const auto* p = event_as<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left) {
    if (ctx.cursor.is_over(b)) {
      st.focused_ = true;
      // A second press closes the list but leaves the field focused, ready for the keyboard.
      set_open(st, !st.open);
      return finish(EventStatus::Captured);
    }
    // A press on the open list hides the pointer from here; only presses elsewhere close.
    if (ctx.cursor.position) st.unfocus();
    // Left uncaptured, so a press elsewhere closes the list without being used up; finish() still
    // notices the closing.
    return finish(EventStatus::Ignored);
  }
  const auto* k = event_as<KeyPressed>(event);
  if (!k || !st.focused_) return EventStatus::Ignored;
  const Key& key = k->key;
  // Space may arrive as a named key or as the character it types; both count.
  const bool space =
      key.is_named(NamedKey::Space) || (key.as_character() && *key.as_character() == " ");
  if (!st.open) {
    if (key.is_named(NamedKey::Enter) || key.is_named(NamedKey::ArrowDown) || space) {
      set_open(st, true);
      return finish(EventStatus::Captured);
    }
    return EventStatus::Ignored;
  }
  if (key.is_named(NamedKey::ArrowDown) || key.is_named(NamedKey::ArrowUp)) {
    step(st, key.is_named(NamedKey::ArrowDown) ? 1 : -1);
    ctx.shell.request_redraw();
    return finish(EventStatus::Captured);
  }
  if (key.is_named(NamedKey::Enter) || space) {
    // With nothing highlighted, Enter and Space close the list without a message.
    if (st.highlighted)
      choose(ctx, st, *st.highlighted);
    else
      set_open(st, false);
    return finish(EventStatus::Captured);
  }
  if (key.is_named(NamedKey::Escape)) {
    set_open(st, false);
    return finish(EventStatus::Captured);
  }
  return EventStatus::Ignored;
}

Interaction PickListWidget::mouse_interaction(const Tree&, Layout layout, const Cursor& cursor,
                                              const Rect&) const {
  return cursor.is_over(layout.bounds()) ? Interaction::Pointer : Interaction::None;
}

std::unique_ptr<Overlay> PickListWidget::overlay(Tree& tree, Layout layout, Vector) {
  auto& st = tree.state_as<State>(name());
  // Options are checked again because State outlasts a single call and may still be open when the
  // widget has none.
  if (!st.open || options.empty()) return nullptr;
  return std::make_unique<PickListOverlay>(*this, st, layout.bounds());
}

}  // namespace toolkit
