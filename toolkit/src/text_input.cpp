/*
 * Runs a one-line text field whose text belongs to its owner: a keystroke does not change value,
 * it publishes an edited copy through on_input and the owner hands that back. What lasts between
 * events lives in the tree's State: focus, a composition in progress, and the caret and anchor,
 * byte offsets whose span is the selection. layout fits these offsets to the current value,
 * on_event moves them or replaces the span, and draw derives scroll and highlight from them.
 * Offsets must sit on UTF-8 character boundaries.
 */
#include "toolkit/src/text_input.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "platform/src/ascii_case.hpp"

namespace toolkit {

namespace {

constexpr auto kDoubleClick = std::chrono::milliseconds(400);

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
std::size_t prev_char(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && continuation(s[i])) --i;
  return i;
}
std::size_t next_char(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && continuation(s[i])) ++i;
  return i;
}
// Bytes from 0x80 up count as word parts, so "né" is one word; the cast keeps negative chars out
// of std::isalnum.
bool word_byte(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '_';
}
// Unlike prev_char, leaves an offset on a character boundary alone: in "aé" (3 bytes), 2 becomes
// 1, 1 stays, and 9 is cut to 3.
std::size_t floor_char(std::string_view s, std::size_t i) {
  i = std::min(i, s.size());
  while (i > 0 && i < s.size() && continuation(s[i])) --i;
  return i;
}

}  // namespace

// Finds the word around a byte offset: in "ab cd", offset 2 is the space just after "ab" and gives
// {0, 2}. Where neither that character nor the one before belongs to a word, a single character is
// the answer.
std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t offset) {
  offset = floor_char(text, offset);
  if (text.empty()) return {0, 0};
  // At a word's end (the pointer just past its last character) the word counts.
  if (offset == text.size() ||
      (!word_byte(text[offset]) && offset > 0 && word_byte(text[prev_char(text, offset)])))
    offset = prev_char(text, offset);
  if (!word_byte(text[offset])) return {offset, next_char(text, offset)};
  std::size_t b = offset, e = offset;
  while (b > 0 && word_byte(text[prev_char(text, b)])) b = prev_char(text, b);
  while (e < text.size() && word_byte(text[e])) e = next_char(text, e);
  return {b, e};
}

// State cannot see the widget's value, so it relies on the length that layout and edit store.
void TextInputWidget::State::select_all() {
  anchor = 0;
  caret = length;
}

// Gives one bullet for each character, not each byte, so offsets into a masked value must be
// converted before they index this string.
std::string TextInputWidget::shown() const {
  if (!secure) return value;
  std::string out;
  for (std::size_t i = 0; i < count_chars(value); ++i) out += "\u2022";
  return out;
}

float TextInputWidget::x_of(const TextMeasurer& m, std::size_t offset) const {
  std::string_view v = value;
  offset = std::min(offset, v.size());
  if (secure) return float(count_chars(v.substr(0, offset))) * m.advance(font, text_size, "\u2022");
  return m.advance(font, text_size, v.substr(0, offset));
}

// Measures the prefix up to each character boundary and keeps the nearest: with 10-pixel
// characters, x = 14 is 14, 4 and 6 away from the first three boundaries and gives the second. A
// tie keeps the earlier offset.
std::size_t TextInputWidget::offset_at(const TextMeasurer& m, float x) const {
  std::size_t best = 0;
  float best_d = std::abs(x);
  for (std::size_t i = next_char(value, 0); i <= value.size(); i = next_char(value, i)) {
    float d = std::abs(x_of(m, i) - x);
    if (d < best_d) best = i, best_d = d;
    // next_char stays at the size once there, so without this break the loop would never end.
    if (i == value.size()) break;
  }
  return best;
}

Node TextInputWidget::layout(Tree& tree, LayoutContext& ctx, const Limits& limits) {
  auto& st = tree.state_as<State>(name());
  st.length = value.size();
  // The owner may hand in a shorter or different text, so the offsets are brought back onto
  // character boundaries before draw uses them.
  st.caret = floor_char(value, st.caret);
  st.anchor = floor_char(value, st.anchor);
  FontMetrics fm = ctx.measurer.metrics(font, text_size);
  float h = std::ceil(fm.ascent + fm.descent) + padding.vertical();
  // The extra pixel is room for the caret after the last character; without it draw would scroll a
  // field of exactly this width by one.
  float w = ctx.measurer.advance(font, text_size, shown().empty() ? placeholder : shown()) +
            padding.horizontal() + 1;
  return sized(limits, width, Length::shrink(), {w, h});
}

void TextInputWidget::draw(const Tree& tree, DrawContext& ctx, Layout layout) const {
  const auto& st = tree.state_as<State>(name());
  const Rect b = layout.bounds();
  Border border = style.border;
  if (st.focused) border.color = style.focused_border;
  draw_box(ctx.painter, b, {style.background, std::nullopt, border, {}});
  const Rect inner{b.x + padding.left, b.y + padding.top, b.width - padding.horizontal(),
                   b.height - padding.vertical()};
  FontMetrics fm = ctx.measurer.metrics(font, text_size);
  const float baseline = inner.y + fm.ascent;
  const float caret_x = x_of(ctx.measurer, st.caret);
  // Keep the caret in view when the text is wider than the field.
  const float scroll = std::max(0.0f, caret_x - inner.width + 1);
  ctx.painter.push_clip(inner);
  // With the caret at 250 in a field 200 wide, scroll is 51 and the caret fills the last visible
  // pixel, 199. Nothing stores the scroll; each draw works it out from the caret.
  const float x0 = inner.x - scroll;
  if (st.focused && st.anchor != st.caret) {
    float a = x_of(ctx.measurer, std::min(st.anchor, st.caret));
    float e = x_of(ctx.measurer, std::max(st.anchor, st.caret));
    ctx.painter.fill_rect({x0 + a, inner.y, e - a, inner.height}, {}, style.selection);
  }
  if (value.empty() && !st.preedit) {
    ctx.painter.draw_text({inner.x, baseline}, placeholder, font, text_size, style.placeholder);
  } else {
    std::string s = shown();
    if (st.preedit && st.focused) {
      // The composition sits at the caret, underlined, until it is committed.
      std::size_t at =
          secure ? count_chars(std::string_view(value).substr(0, st.caret)) * 3 : st.caret;
      // The cut is a byte offset into the shown string: a bullet takes 3 bytes, so a masked caret
      // after two characters cuts at 6, whatever those characters take in value.
      std::string before = s.substr(0, at), after = s.substr(at);
      float pw = ctx.measurer.advance(font, text_size, st.preedit->text);
      ctx.painter.draw_text({x0, baseline}, before, font, text_size, style.text);
      ctx.painter.draw_text({x0 + caret_x, baseline}, st.preedit->text, font, text_size,
                            style.text);
      ctx.painter.fill_rect({x0 + caret_x, baseline + 2, pw, 1}, {}, style.text);
      ctx.painter.draw_text({x0 + caret_x + pw, baseline}, after, font, text_size, style.text);
    } else {
      ctx.painter.draw_text({x0, baseline}, s, font, text_size, style.text);
    }
  }
  if (st.focused) {
    float px = caret_x;
    if (st.preedit && st.preedit->selection)
      px += ctx.measurer.advance(
          font, text_size,
          std::string_view(st.preedit->text).substr(0, st.preedit->selection->first));
    ctx.painter.fill_rect({x0 + px, inner.y, 1, inner.height}, {}, style.caret);
  }
  ctx.painter.pop_clip();
}

void TextInputWidget::operate(Tree& tree, Layout layout, Operation& op) {
  auto& st = tree.state_as<State>(name());
  const WidgetId* i = id ? &*id : nullptr;
  op.container(i, layout.bounds(), false, [&](Operation& o) {
    o.focusable(st, i);
    o.text_editable(st, i);
  });
}

// Caret and length describe next, not value, until the owner hands the text back. Since next is
// moved into on_input, its size must be read first.
void TextInputWidget::edit(State& st, EventContext& ctx, std::string next, std::size_t caret) {
  st.anchor = st.caret = caret;
  st.length = next.size();
  if (on_input) ctx.shell.publish(on_input(std::move(next)));
  ctx.shell.request_redraw();
}

bool TextInputWidget::holds_keyboard(const Tree& tree) const {
  return tree.state_as<State>(name()).focused;
}

// Pointer events come first because a press must be able to give or take focus; past the focus
// check come redraw, input method and then keys, in that order.
EventStatus TextInputWidget::on_event(Tree& tree, EventContext& ctx, Layout layout,
                                      const Event& event) {
  auto& st = tree.state_as<State>(name());
  // Several keys can arrive before the owner hands back the edited value: offsets kept from an
  // edit must fit the value this widget holds before they cut it. Other events leave them be,
  // so a key's release does not move the caret of the edit its press made.
  auto fit = [&] {
    const std::size_t caret = st.caret, anchor = st.anchor;
    st.caret = floor_char(value, st.caret);
    st.anchor = floor_char(value, st.anchor);
    if (st.caret != caret || st.anchor != anchor) ctx.shell.request_redraw();
  };
  const Rect b = layout.bounds();
  const float text_x = b.x + padding.left;
  if (const auto* p = event_as<mouse::ButtonPressed>(event); p && p->button == MouseButton::Left) {
    if (!ctx.cursor.is_over(b)) {
      if (st.focused) st.unfocus(), ctx.shell.request_redraw();
      return EventStatus::Ignored;
    }
    std::size_t at = offset_at(ctx.measurer, ctx.cursor.position->x - text_x);
    const bool twice = st.last_click && ctx.now - *st.last_click <= kDoubleClick;
    st.focused = true;
    // word_at sees the real text, so on a masked field its result would show where words end;
    // there a second click just sets the caret.
    if (twice && !secure) {
      auto [s, e] = word_at(value, at);
      st.anchor = s, st.caret = e;
      // Forgetting the click makes a third one plain: it sets the caret instead of selecting the
      // word again.
      st.last_click.reset();
    } else {
      st.anchor = st.caret = at;
      st.dragging = true;
      st.last_click = ctx.now;
    }
    ctx.shell.request_redraw();
    return EventStatus::Captured;
  }
  // The anchor stays where the press put it, and the pointer may leave the field while dragging.
  if (event_as<mouse::CursorMoved>(event) && st.dragging && ctx.cursor.position) {
    st.caret = offset_at(ctx.measurer, ctx.cursor.position->x - text_x);
    ctx.shell.request_redraw();
    return EventStatus::Captured;
  }
  if (event_as<mouse::ButtonReleased>(event)) st.dragging = false;
  if (!st.focused) return EventStatus::Ignored;

  if (event_as<window::RedrawRequested>(event)) {
    FontMetrics fm = ctx.measurer.metrics(font, text_size);
    Rect caret{text_x + x_of(ctx.measurer, st.caret), b.y + padding.top, 1, fm.ascent + fm.descent};
    ctx.shell.request_input_method(
        {caret, secure ? InputPurpose::Secure : InputPurpose::Normal, st.preedit});
    return EventStatus::Ignored;
  }
  if (const auto* im = as_input_method(event)) {
    if (const auto* pre = std::get_if<input_method::Preedit>(im)) {
      if (pre->text.empty())
        st.preedit.reset();
      else
        st.preedit = Preedit{pre->text, pre->selection, text_size};
    } else if (const auto* c = std::get_if<input_method::Commit>(im)) {
      st.preedit.reset();
      fit();
      const std::size_t lo = std::min(st.anchor, st.caret), hi = std::max(st.anchor, st.caret);
      // Replaces the selection: "abcd" with 1 to 3 selected and "X" committed becomes "aXd", with
      // the caret at 2.
      edit(st, ctx, value.substr(0, lo) + c->text + value.substr(hi), lo + c->text.size());
    } else {
      st.preedit.reset();
    }
    ctx.shell.request_redraw();
    return EventStatus::Captured;
  }
  const auto* k = event_as<KeyPressed>(event);
  if (k == nullptr) return EventStatus::Ignored;
  // Must precede the cuts below: substr throws std::out_of_range when it starts past the end, as
  // it could with a caret kept from an edit not yet handed back.
  fit();

  const std::size_t lo = std::min(st.anchor, st.caret), hi = std::max(st.anchor, st.caret);
  const bool shift = k->modifiers.shift;
  auto move = [&](std::size_t to) {
    st.caret = to;
    if (!shift) st.anchor = to;
    ctx.shell.request_redraw();
    return EventStatus::Captured;
  };
  if (const NamedKey* n = k->key.as_named()) {
    switch (*n) {
      case NamedKey::ArrowLeft:
        // With 2 to 5 selected, a plain Left goes to 2 and a plain Right to 5, without stepping
        // further.
        return move(!shift && lo != hi ? lo : prev_char(value, st.caret));
      case NamedKey::ArrowRight:
        return move(!shift && lo != hi ? hi : next_char(value, st.caret));
      case NamedKey::Home:
        return move(0);
      case NamedKey::End:
        return move(value.size());
      case NamedKey::Backspace:
        if (lo != hi)
          edit(st, ctx, value.substr(0, lo) + value.substr(hi), lo);
        else if (lo > 0)
          edit(st, ctx, value.substr(0, prev_char(value, lo)) + value.substr(lo),
               prev_char(value, lo));
        // Captured even when there was nothing to delete, so the key does not act elsewhere.
        return EventStatus::Captured;
      case NamedKey::Delete:
        if (lo != hi)
          edit(st, ctx, value.substr(0, lo) + value.substr(hi), lo);
        else if (lo < value.size())
          edit(st, ctx, value.substr(0, lo) + value.substr(next_char(value, lo)), lo);
        return EventStatus::Captured;
      case NamedKey::Enter:
        if (on_submit) ctx.shell.publish(*on_submit);
        return EventStatus::Captured;
      // Returning here keeps any text these keys carry from being inserted below.
      case NamedKey::Escape:
      case NamedKey::Tab:
        return EventStatus::Ignored;
      default:
        break;
    }
  }
  const std::string* ch = k->key.as_character();
  // Ctrl+Alt typing a character is AltGr on the layouts that have it: text, not a shortcut.
  const bool alt_gr = k->modifiers.control && k->modifiers.alt;
  if (k->modifiers.control && !alt_gr && ch != nullptr && ch->size() == 1) {
    const char c = platform::ascii_lower((*ch)[0]);
    Clipboard* clip = ctx.shell.clipboard();
    switch (c) {
      case 'a':
        st.anchor = 0, st.caret = value.size();
        ctx.shell.request_redraw();
        return EventStatus::Captured;
      case 'c':
      case 'x':
        // A masked field gives nothing away.
        if (clip && lo != hi && !secure) {
          clip->write(value.substr(lo, hi - lo));
          if (c == 'x') edit(st, ctx, value.substr(0, lo) + value.substr(hi), lo);
        }
        return EventStatus::Captured;
      case 'v':
        if (clip)
          if (auto t = clip->read()) {
            std::string line = *t;
            // The field has one line, so line breaks are dropped, not turned into spaces: "a\r\nb"
            // pastes as "ab" and the caret lands 2 past lo, by the size after the removal.
            std::erase_if(line, [](char x) { return x == '\n' || x == '\r'; });
            edit(st, ctx, value.substr(0, lo) + line + value.substr(hi), lo + line.size());
          }
        return EventStatus::Captured;
      default:
        return EventStatus::Ignored;
    }
  }
  // Logo chords are not text. Control without Alt is refused here too, which covers keys that the
  // shortcut branch passed over.
  if (k->text && (!k->modifiers.control || alt_gr) && !k->modifiers.logo) {
    const std::string& t = *k->text;
    edit(st, ctx, value.substr(0, lo) + t + value.substr(hi), lo + t.size());
    return EventStatus::Captured;
  }
  return EventStatus::Ignored;
}

Interaction TextInputWidget::mouse_interaction(const Tree&, Layout layout, const Cursor& cursor,
                                               const Rect&) const {
  return cursor.is_over(layout.bounds()) ? Interaction::Text : Interaction::None;
}

}  // namespace toolkit
