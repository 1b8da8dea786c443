#include "toolkit/src/pick_list.hpp"

#include <algorithm>

#include "toolkit/src/overlay.hpp"

namespace toolkit {
namespace {

// The baseline of one line of text in a box of `line` height whose top is at 0.
float baseline_in(const TextMeasurer& m, const Font& font, float size, float line) {
  FontMetrics fm = m.metrics(font, size);
  return (line - (fm.ascent + fm.descent)) / 2 + fm.ascent;
}

class PickListOverlay final : public Overlay {
 public:
  PickListOverlay(const PickListWidget& owner, PickListWidget::State& state, Rect field)
      : owner_(owner), state_(state), field_(field) {}

  Node layout(LayoutContext&, Size window) override {
    Size size{field_.width, owner_.row_height() * float(owner_.options.size())};
    return Node(size).moved_to(place_in_window(size, field_, window, Side::Below));
  }

  void draw(DrawContext& ctx, Layout layout) const override {
    const Rect b = layout.bounds();
    const PickListMenuStyle& s = owner_.menu_style;
    draw_box(ctx.painter, b, {s.background, std::nullopt, s.border, {}});
    const float rh = owner_.row_height();
    const float lh = owner_.line_height.pixels(owner_.text_size);
    const float base = baseline_in(ctx.measurer, owner_.font, owner_.text_size, lh);
    ctx.painter.push_clip(b);
    for (std::size_t i = 0; i < owner_.options.size(); ++i) {
      Rect row{b.x, b.y + rh * float(i), b.width, rh};
      const bool lit = state_.highlighted == i;
      if (lit) ctx.painter.fill_rect(row, {}, s.selected_background);
      ctx.painter.draw_text({row.x + owner_.padding.left, row.y + owner_.padding.top + base},
                            owner_.options[i], owner_.font, owner_.text_size,
                            lit ? s.selected_text_color : s.text_color);
    }
    ctx.painter.pop_clip();
  }

  EventStatus on_event(EventContext& ctx, Layout layout, const Event& event) override {
    const Rect b = layout.bounds();
    if (!ctx.cursor.is_over(b)) return EventStatus::Ignored;
    const auto row = std::min(std::size_t((ctx.cursor.position->y - b.y) / owner_.row_height()),
                              owner_.options.size() - 1);
    if (event_as<mouse::CursorMoved>(event)) {
      if (state_.highlighted != row) {
        state_.highlighted = row;
        ctx.shell.request_redraw();
      }
      return EventStatus::Ignored;
    }
    if (const auto* p = event_as<mouse::ButtonPressed>(event)) {
      if (p->button == MouseButton::Left) owner_.choose(ctx, state_, row);
      ctx.shell.capture_event();
      return EventStatus::Captured;
    }
    return EventStatus::Ignored;
  }

  Interaction mouse_interaction(Layout layout, const Cursor& cursor, const Rect&) const override {
    return cursor.is_over(layout.bounds()) ? Interaction::Pointer : Interaction::None;
  }

 private:
  const PickListWidget& owner_;
  PickListWidget::State& state_;
  Rect field_;
};

}  // namespace

PickListStyle default_pick_list_style(PickListStatus status) {
  PickListStyle s;
  if (status != PickListStatus::Active) s.border.color = Color::rgb(0.25f, 0.45f, 0.85f);
  return s;
}

void PickListWidget::set_open(State& st, bool open) const {
  st.open = open && !options.empty();
  st.highlighted = st.open ? selected : std::nullopt;
}

void PickListWidget::choose(EventContext& ctx, State& st, std::size_t index) const {
  if (on_select && index < options.size()) ctx.shell.publish(on_select(index));
  set_open(st, false);
  ctx.shell.invalidate_layout();
  ctx.shell.request_redraw();
}

void PickListWidget::step(State& st, int by) const {
  if (options.empty()) return;
  const std::size_t last = options.size() - 1;
  if (!st.highlighted) {
    st.highlighted = by > 0 ? 0 : last;
  } else if (by > 0) {
    st.highlighted = std::min(*st.highlighted + 1, last);
  } else if (*st.highlighted > 0) {
    st.highlighted = *st.highlighted - 1;
  }
}

Node PickListWidget::layout(Tree&, LayoutContext& ctx, const Limits& limits) {
  float widest = ctx.measurer.advance(font, text_size, shown.value_or(placeholder));
  for (const auto& o : options) widest = std::max(widest, ctx.measurer.advance(font, text_size, o));
  const float handle_size = text_size * handle_scale;
  const float handle = std::max(ctx.measurer.advance(font, handle_size, this->handle),
                                ctx.measurer.advance(font, handle_size, open_handle));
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
  const float handle_y = b.y + padding.top + baseline_in(ctx.measurer, font, handle_size, lh);
  ctx.painter.push_clip(b);
  const bool chosen = shown || (selected && *selected < options.size());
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
  op.container(named, layout.bounds(), false, [&](Operation& o) { o.focusable(st, named); });
}

EventStatus PickListWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                     const Event& event) {
  auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  const bool was_open = st.open;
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
      set_open(st, !st.open);
      return finish(EventStatus::Captured);
    }
    // A press on the open list hides the pointer from here; only presses elsewhere close.
    if (ctx.cursor.position) st.unfocus();
    return finish(EventStatus::Ignored);
  }
  const auto* k = event_as<KeyPressed>(event);
  if (!k || !st.focused_) return EventStatus::Ignored;
  const Key& key = k->key;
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
  if (!st.open || options.empty()) return nullptr;
  return std::make_unique<PickListOverlay>(*this, st, layout.bounds());
}

}  // namespace toolkit
