/*
 * Lays out, draws and handles input for a box that publishes a message when clicked. Events go to
 * the content first, and the button acts only on those the content leaves uncaptured. A left press
 * over the box sets a flag in the tree's state, and the matching release publishes. The look is
 * derived from that flag, the cursor and whether a message is set; the last one seen by event
 * handling is kept, so a redraw is requested only when it changes.
 */
#include "toolkit/src/button.hpp"

namespace toolkit {

ButtonStyle default_button_style(ButtonStatus status) {
  ButtonStyle s;
  s.border = {Color::rgb(0.35f, 0.35f, 0.4f), 1, Radius::all(2)};
  switch (status) {
    case ButtonStatus::Active:
      s.background = Color::rgb(0.85f, 0.85f, 0.88f);
      break;
    case ButtonStatus::Hovered:
      s.background = Color::rgb(0.92f, 0.92f, 0.95f);
      break;
    case ButtonStatus::Pressed:
      s.background = Color::rgb(0.75f, 0.75f, 0.8f);
      break;
    case ButtonStatus::Disabled:
      s.background = Color::rgb(0.85f, 0.85f, 0.88f).with_alpha(0.5f);
      s.text_color = Color::black().with_alpha(0.5f);
      break;
  }
  return s;
}

// The order of the tests is the priority: a missing message beats everything, and a held press
// beats the cursor's position, so a button stays Pressed while the pointer is dragged off it.
ButtonStatus ButtonWidget::status(const State& st, const Cursor& cursor, const Rect& bounds) const {
  if (!on_press) return ButtonStatus::Disabled;
  if (st.pressed) return ButtonStatus::Pressed;
  if (cursor.is_over(bounds)) return ButtonStatus::Hovered;
  return ButtonStatus::Active;
}

Node ButtonWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  return padded(limits, width, height, padding, [&](const Limits& inner) {
    // Loosened limits let the content be smaller than the room inside the padding.
    return content_->layout(tree.children[0], ctx, inner.loose());
  });
}

void ButtonWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  const auto& st = tree.state_as<State>(name());
  Rect bounds = layout.bounds();
  ButtonStyle s = style(status(st, ctx.cursor, bounds));
  draw_box(ctx.painter, bounds, {s.background, std::nullopt, s.border, s.shadow});
  // Changes go to a copy, so the caller's context keeps its own text colour and cursor.
  DrawContext inner = ctx;
  inner.text_color = s.text_color;
  // The pointer is the button's own; its content shows no hover of its own.
  inner.cursor = Cursor::unavailable();
  if (clip) ctx.painter.push_clip(bounds);
  content_->draw(tree.children[0], inner, layout.child(0));
  if (clip) ctx.painter.pop_clip();
}

EventStatus ButtonWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                   const Event& event) {
  if (deliver(*content_, tree.children[0], ctx, layout.child(0), event) == EventStatus::Captured)
    return EventStatus::Captured;
  // Reached only when the content did not capture the event; a captured one changes neither the
  // press nor the stored look.
  auto& st = tree.state_as<State>(name());
  const Rect bounds = layout.bounds();
  EventStatus result = EventStatus::Ignored;
  if (on_press) {
    if (const auto* p = event_as<mouse::ButtonPressed>(event);
        p && p->button == MouseButton::Left && ctx.cursor.is_over(bounds)) {
      st.pressed = true;
      ctx.shell.capture_event();
      result = EventStatus::Captured;
    } else if (const auto* r = event_as<mouse::ButtonReleased>(event);
               r && r->button == MouseButton::Left && st.pressed) {
      // Cleared before the position is checked, so a release off the button also ends the press.
      // It is captured there too, because the press began here.
      st.pressed = false;
      // A press counts as a click only when released over the button.
      if (ctx.cursor.is_over(bounds)) ctx.shell.publish(*on_press);
      ctx.shell.capture_event();
      result = EventStatus::Captured;
    } else if (event_as<mouse::CursorLeft>(event)) {
      // Leaving the window cancels the press without publishing, and a release that comes later
      // finds no press to complete.
      st.pressed = false;
    }
  } else {
    // Losing the message while held down drops the press, so it cannot complete if a message is
    // set again.
    st.pressed = false;
  }
  // Compared after the press flag is settled. A click over the button goes from Hovered to Pressed
  // and back, asking for one redraw each time, while moves within the box ask for none.
  ButtonStatus now = status(st, ctx.cursor, bounds);
  if (now != st.last_status) {
    st.last_status = now;
    ctx.shell.request_redraw();
  }
  return result;
}

bool ButtonWidget::holds_pointer(const Tree& tree) const {
  const auto& st = tree.state_as<State>(name());
  // The resting look depends on the message: with one set, a stored Hovered differs from Active
  // and counts as holding the pointer.
  return st.pressed || st.last_status != (on_press ? ButtonStatus::Active : ButtonStatus::Disabled);
}

Interaction ButtonWidget::mouse_interaction(const Tree&, Layout layout, const Cursor& cursor,
                                            const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  return on_press ? Interaction::Pointer : Interaction::None;
}

}  // namespace toolkit
