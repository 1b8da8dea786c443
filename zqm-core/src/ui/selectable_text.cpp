#include "zqm-core/src/ui/selectable_text.hpp"

#include <algorithm>
#include <cmath>

#include "platform/src/ascii_case.hpp"

namespace selectable_text {

using namespace toolkit;

namespace {

bool same_spans(const std::vector<Span>& a, const std::vector<Span>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_shape(a[i], b[i])) return false;
  return true;
}

// The largest coordinate still inside an extent, so a clamped point never lands on the
// far edge.
float inside(float v, float extent) {
  return std::clamp(v, 0.0f, std::max(0.0f, std::nextafter(extent, 0.0f)));
}

}  // namespace

std::size_t floor_boundary(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  return offset;
}

TextParams SelectableText::params(Size bounds) const {
  TextParams p;
  p.bounds = bounds;
  p.size = text_size;
  p.line_height = LineHeight::relative(1.3f);
  p.font = font;
  p.align_x = Alignment::Start;
  p.align_y = Alignment::Start;
  p.wrapping = wrap ? Wrapping::Word : Wrapping::None;
  return p;
}

Node SelectableText::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  auto& st = tree.state_as<SelectableTextState>(name());
  const Size bounds = limits.max();
  const TextParams p = params(bounds);
  if (same_spans(st.spans, spans)) {
    switch (st.paragraph.compare(p)) {
      case Paragraph::Difference::None:
        break;
      case Paragraph::Difference::Bounds:
        st.paragraph.resize(bounds);
        break;
      case Paragraph::Difference::Shape:
        st.paragraph = Paragraph::layout(ctx.measurer, spans, p);
        break;
    }
  } else {
    st.paragraph = Paragraph::layout(ctx.measurer, spans, p);
    st.spans = spans;
    st.text = st.paragraph.text();
    st.anchor = floor_boundary(st.text, st.anchor);
    st.head = floor_boundary(st.text, st.head);
  }
  rebuild_highlight(ctx.measurer, st, bounds);
  return Node(limits.clamp(st.paragraph.min_bounds()));
}

void SelectableText::rebuild_highlight(const TextMeasurer& m, SelectableTextState& st,
                                       Size bounds) const {
  const std::size_t start = std::min(st.anchor, st.head), end = std::max(st.anchor, st.head);
  if (start == end) {
    st.highlight.reset();
    return;
  }
  std::vector<Span> pieces;
  pieces.reserve(st.spans.size() + 2);
  std::vector<std::size_t> selected;
  std::size_t s = 0;
  for (const Span& span : st.spans) {
    const std::size_t len = span.text.size();
    const std::size_t a = std::clamp(start, s, s + len) - s;
    const std::size_t b = std::clamp(end, s, s + len) - s;
    auto piece = [&](std::size_t from, std::size_t to, bool chosen) {
      if (from == to) return;
      Span p = span;
      p.text = span.text.substr(from, to - from);
      if (chosen) selected.push_back(pieces.size());
      pieces.push_back(std::move(p));
    };
    piece(0, a, false);
    piece(a, b, true);
    piece(b, len, false);
    s += len;
  }
  st.highlight = SelectableTextState::Highlight{Paragraph::layout(m, pieces, params(bounds)),
                                                std::move(selected)};
}

std::optional<std::size_t> SelectableText::hit(const SelectableTextState& st, const Rect& bounds,
                                               const Cursor& cursor) const {
  if (!cursor.position) return std::nullopt;
  Point p{inside(cursor.position->x - bounds.x, bounds.width),
          inside(cursor.position->y - bounds.y, bounds.height)};
  auto at = st.paragraph.hit_test(p);
  if (!at) return std::nullopt;
  return floor_boundary(st.text, *at);
}

void SelectableText::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  const auto& st = tree.state_as<SelectableTextState>(name());
  const Rect b = layout.bounds();
  if (!b.intersects(ctx.viewport)) return;
  const Vector at{b.x, b.y};
  // Decorations of the spans as last laid out.
  for (std::size_t i = 0; i < st.spans.size(); ++i) {
    const Span& span = st.spans[i];
    if (!span.highlight && !span.underline && !span.strikethrough) continue;
    const std::vector<Rect> rects = st.paragraph.span_rects(i);
    if (span.highlight) {
      const Padding& pad = span.padding;
      for (const Rect& r : rects) {
        Rect grown{r.x - pad.left, r.y - pad.top, r.width + pad.horizontal(),
                   r.height + pad.vertical()};
        draw_box(ctx.painter, grown.translated(at),
                 {span.highlight->background, std::nullopt, span.highlight->border, {}});
      }
    }
    if (span.underline || span.strikethrough) {
      const float s = span.size.value_or(text_size);
      const float lh = span.line_height ? span.line_height->pixels(s) : 1.3f * s;
      const Color c = span.color.value_or(text_color);
      const float baseline = (lh - s) / 2 + s;
      for (const Rect& r : rects) {
        const Rect moved = r.translated(at);
        if (span.underline)
          ctx.painter.fill_rect({moved.x, moved.y + baseline - 0.08f * s, moved.width, 1}, {}, c);
        if (span.strikethrough)
          ctx.painter.fill_rect({moved.x, moved.y + baseline - s / 2, moved.width, 1}, {}, c);
      }
    }
  }
  if (st.highlight) {
    for (std::size_t piece : st.highlight->pieces)
      for (const Rect& r : st.highlight->paragraph.span_rects(piece))
        ctx.painter.fill_rect(r.translated(at), {}, selection_color);
  }
  st.paragraph.draw(ctx.painter, b.position(), text_color, ctx.viewport);
}

EventStatus SelectableText::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                     const Event& event) {
  auto& st = tree.state_as<SelectableTextState>(name());
  const Rect b = layout.bounds();
  if (const auto* p = event_as<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left) {
    if (ctx.cursor.is_over(b)) {
      st.anchor = st.head = hit(st, b, ctx.cursor).value_or(0);
      st.focused = st.dragging = true;
      st.highlight.reset();
      ctx.shell.request_redraw();
    } else if (!st.dragging && (st.focused || st.head != st.anchor || st.highlight)) {
      st.focused = false;
      st.head = st.anchor;
      st.highlight.reset();
      ctx.shell.request_redraw();
    }
    return EventStatus::Ignored;
  }
  if (event_as<mouse::CursorMoved>(event)) {
    if (!st.dragging) return EventStatus::Ignored;
    if (auto at = hit(st, b, ctx.cursor)) {
      st.head = *at;
      rebuild_highlight(ctx.measurer, st, b.size());
      ctx.shell.request_redraw();
    }
    return EventStatus::Ignored;
  }
  if (const auto* r = event_as<mouse::ButtonReleased>(event); r && r->button == MouseButton::Left) {
    st.dragging = false;
    return EventStatus::Ignored;
  }
  const auto* k = event_as<KeyPressed>(event);
  if (!k || !st.focused || !k->modifiers.control) return EventStatus::Ignored;
  const std::string* c = k->key.as_character();
  if (!c || c->size() != 1) return EventStatus::Ignored;
  char ch = (*c)[0];
  ch = platform::ascii_lower(ch);
  if (ch == 'c') {
    const std::size_t lo = std::min(st.anchor, st.head), hi = std::max(st.anchor, st.head);
    if (lo < hi && ctx.shell.clipboard()) ctx.shell.clipboard()->write(st.text.substr(lo, hi - lo));
    ctx.shell.capture_event();
    return EventStatus::Captured;
  }
  if (ch == 'a') {
    st.anchor = 0;
    st.head = st.text.size();
    rebuild_highlight(ctx.measurer, st, b.size());
    ctx.shell.capture_event();
    ctx.shell.request_redraw();
    return EventStatus::Captured;
  }
  return EventStatus::Ignored;
}

Interaction SelectableText::mouse_interaction(const Tree&, Layout layout, const Cursor& cursor,
                                              const Rect&) const {
  return cursor.is_over(layout.bounds()) ? Interaction::Text : Interaction::None;
}

}  // namespace selectable_text
