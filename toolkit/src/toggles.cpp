/*
 * Sizes, paints and handles presses for a checkbox or a toggler, each with an optional label to
 * its right. One size function feeds both layout and drawing, so the painted control matches the
 * space reserved for it. A press publishes the opposite of the current value and leaves the
 * widget's own value as it was. An absent on_toggle disables the control in drawing, events and
 * pointer shape alike.
 */
#include "toolkit/src/toggles.hpp"

#include <algorithm>
#include <cmath>

#include "toolkit/src/operation.hpp"

namespace toolkit {

// The control scales with the text. At size 14 the height is round(16.1) = 16, giving a 16 by 16
// checkbox or a toggler 28.8 wide and 16 high.
Size ToggleWidget::control() const {
  const float h = std::round(text_size * 1.15f);
  return kind == Kind::Checkbox ? Size{h, h} : Size{h * 1.8f, h};
}

Node ToggleWidget::layout(Tree&, LayoutContext& ctx, const Limits& limits) {
  const Size c = control();
  float w = c.width;
  float h = c.height;
  // An empty label takes no spacing either, so the widget is then exactly the control. With a
  // label the height is the larger of the two, and draw centres both in it.
  if (!label.empty()) {
    w += spacing + ctx.measurer.advance(font, text_size, label);
    FontMetrics fm = ctx.measurer.metrics(font, text_size);
    h = std::max(h, fm.ascent + fm.descent);
  }
  return sized(limits, Length::shrink(), Length::shrink(), {w, h});
}

void ToggleWidget::draw_styled_toggler(DrawContext& ctx, const Rect& b, const Rect& track) const {
  // Disabled is tested first, so a disabled toggler does not react to the pointer. Hover counts
  // over the whole widget, label included.
  const TogglerStatus status = !on_toggle              ? TogglerStatus::Disabled
                               : ctx.cursor.is_over(b) ? TogglerStatus::Hovered
                                                       : TogglerStatus::Active;
  const TogglerStyle s = toggler_style(status, checked);
  const float h = track.height;
  ctx.painter.fill_rect(track, Radius::all(h / 2), s.track);
  if (s.track_border.width > 0)
    ctx.painter.stroke_border(track, Radius::all(h / 2), s.track_border.width,
                              s.track_border.color);
  // For a track 16 high and a ratio of 0.15 the gap is round(2.4) = 2 and the knob 12 across. When
  // on, it starts 14 left of the track's right edge.
  const float gap = std::round(s.padding_ratio * h);
  // A ratio above one half would make the diameter negative; it stops at zero.
  const float d = std::max(0.0f, h - 2 * gap);
  const Rect knob{checked ? track.right() - gap - d : track.x + gap, track.y + gap, d, d};
  ctx.painter.fill_rect(knob, Radius::all(d / 2), s.knob);
  if (s.knob_border.width > 0)
    ctx.painter.stroke_border(knob, Radius::all(d / 2), s.knob_border.width, s.knob_border.color);
  if (!label.empty()) {
    FontMetrics fm = ctx.measurer.metrics(font, text_size);
    const float top = b.y + (b.height - fm.ascent - fm.descent) / 2;
    ctx.painter.draw_text({b.x + track.width + spacing, top + fm.ascent}, label, font, text_size,
                          s.text.value_or(ctx.text_color));
  }
}

void ToggleWidget::draw(const Tree&, DrawContext& ctx, Layout layout) const {
  const Rect b = layout.bounds();
  const Size c = control();
  // A checkbox ignores toggler_style even when one is set.
  if (kind == Kind::Toggler && toggler_style) {
    draw_styled_toggler(ctx, b, {b.x, b.y + (b.height - c.height) / 2, c.width, c.height});
    return;
  }
  const float alpha = on_toggle ? 1.0f : style.opacity_disabled;
  // Scales the colour's own alpha rather than replacing it, so a translucent style colour stays
  // translucent when disabled.
  auto a = [alpha](Color col) { return col.with_alpha(col.a * alpha); };
  const Rect box{b.x, b.y + (b.height - c.height) / 2, c.width, c.height};
  const bool hovered = ctx.cursor.is_over(b) && on_toggle;
  if (kind == Kind::Checkbox) {
    ctx.painter.fill_rect(box, Radius::all(3), a(checked ? style.accent : style.background));
    ctx.painter.stroke_border(box, Radius::all(3), hovered ? 2 : 1,
                              a(checked ? style.accent : style.border));
    if (checked) {
      // A tick of two bars, drawn as small squares along its strokes.
      const float u = c.width / 10;
      // In units of a tenth of the box, steps 0 to 2 go down from (2, 5) to (4, 7) and steps 3 to
      // 6 climb from (5, 6) to (8, 3). The squares are 1.3 units wide and one unit apart, so they
      // overlap into a stroke.
      for (int i = 0; i <= 6; ++i) {
        const float t = float(i);
        const bool first = i < 3;
        Point p = first ? Point{box.x + 2 * u + t * u, box.y + 5 * u + t * u}
                        : Point{box.x + 4 * u + (t - 2) * u, box.y + 7 * u - (t - 2) * u};
        ctx.painter.fill_rect({p.x - u * 0.6f, p.y - u * 0.6f, u * 1.3f, u * 1.3f}, {},
                              a(style.mark));
      }
    }
  } else {
    const float r = c.height / 2;
    ctx.painter.fill_rect(box, Radius::all(r), a(checked ? style.accent : style.border));
    // Leaves 2 pixels between knob and track on every side.
    const float d = c.height - 4;
    const float kx = checked ? box.right() - 2 - d : box.x + 2;
    ctx.painter.fill_rect({kx, box.y + 2, d, d}, Radius::all(d / 2), a(style.mark));
  }
  if (!label.empty()) {
    FontMetrics fm = ctx.measurer.metrics(font, text_size);
    const float top = b.y + (b.height - fm.ascent - fm.descent) / 2;
    ctx.painter.draw_text({b.x + c.width + spacing, top + fm.ascent}, label, font, text_size,
                          a(style.text));
  }
}

void ToggleWidget::operate(Tree&, Layout layout, Operation& op) {
  op.text(nullptr, layout.bounds(), label);
}

// Acts on the left button going down, anywhere over the widget including its label. Everything
// else is passed on as Ignored.
EventStatus ToggleWidget::on_event(Tree&, EventContext& ctx, Layout layout, const Event& event) {
  const auto* p = event_as<mouse::ButtonPressed>(event);
  if (p == nullptr || p->button != MouseButton::Left || !on_toggle ||
      !ctx.cursor.is_over(layout.bounds()))
    return EventStatus::Ignored;
  ctx.shell.publish(on_toggle(!checked));
  return EventStatus::Captured;
}

Interaction ToggleWidget::mouse_interaction(const Tree&, Layout layout, const Cursor& cursor,
                                            const Rect&) const {
  if (!cursor.is_over(layout.bounds())) return Interaction::None;
  return on_toggle ? Interaction::Pointer : Interaction::NotAllowed;
}

}  // namespace toolkit
