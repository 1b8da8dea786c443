/*
 * Answers where a line, a motion or a text object lies by classifying characters of the rope and
 * returning offsets. The motion helpers and the word objects rest on two scans that run over
 * characters of one class, each fed its own class scope, so a motion and an object may split the
 * same text differently. The public functions first turn the offset into a position, which rejects
 * one past the end, and then work without further checks. Position, line and motion code share the
 * rope's Unicode line count.
 */
#include "vessmer-text/src/lines.hpp"

#include <algorithm>

#include "vessmer-text/src/char_class.hpp"

namespace vessmer_text::lines {
namespace {

// Whitespace and None fall outside, so callers can use this to ask whether there is something
// word-like to take.
bool is_run(CharClass c) {
  return c == CharClass::Word || c == CharClass::Punctuation;
}

// None stands for the end of the text here, and for its start in class_before, so callers need no
// bounds test of their own before they look at a neighbour.
CharClass class_at(const Rope& text, CharOffset p, ClassScope scope) {
  return p.value < text.len_chars() ? classify(text.char_at(p), scope) : CharClass::None;
}

CharClass class_before(const Rope& text, CharOffset p, ClassScope scope) {
  return p.value > 0 ? classify(text.char_at(p - 1), scope) : CharClass::None;
}

// From p, past every following character of class c.
CharOffset skip_forward(const Rope& text, CharOffset p, CharClass c, ClassScope scope) {
  CharCursor cursor = text.cursor_at(p);
  while (auto ch = cursor.next()) {
    if (classify(*ch, scope) != c) {
      // next() has already passed the character that failed the test, so one step back leaves the
      // offset on it. At the end of the text no such step is due.
      cursor.prev();
      break;
    }
  }
  return cursor.offset();
}

// From p, back over every preceding character of class c.
CharOffset skip_backward(const Rope& text, CharOffset p, CharClass c, ClassScope scope) {
  CharCursor cursor = text.cursor_at(p);
  while (auto ch = cursor.prev()) {
    if (classify(*ch, scope) != c) {
      cursor.next();
      break;
    }
  }
  return cursor.offset();
}

constexpr ClassScope kMotion = ClassScope::Motion;
constexpr ClassScope kObject = ClassScope::TextObject;

// In "foo  bar" from 0 this passes "foo" to 3 and then the blanks to 5. Starting on a blank skips
// only the blanks.
CharOffset word_forward(const Rope& text, CharOffset p) {
  const CharClass c = class_at(text, p, kMotion);
  if (c == CharClass::None) return p;
  if (is_run(c)) p = skip_forward(text, p, c, kMotion);
  return skip_forward(text, p, CharClass::Whitespace, kMotion);
}

CharOffset word_backward(const Rope& text, CharOffset p) {
  const CharOffset q = skip_backward(text, p, CharClass::Whitespace, kMotion);
  // Only whitespace lies before p, so p itself is returned and motion_target reports the motion as
  // stuck.
  if (q.value == 0) return p;
  return skip_backward(text, q, class_before(text, q, kMotion), kMotion);
}

CharOffset word_end(const Rope& text, CharOffset p) {
  const CharClass c = class_at(text, p, kMotion);
  // In "foo bar", 0 is inside a run that goes on, so the answer is its last character, 2. From 2
  // the run is finished: the search restarts at 3, skips to 4 and ends at 6.
  if (is_run(c) && class_at(text, p + 1, kMotion) == c)
    return skip_forward(text, p, c, kMotion) - 1;
  const CharOffset q = is_run(c) ? p + 1 : p;
  const CharOffset r = skip_forward(text, q, CharClass::Whitespace, kMotion);
  const CharClass found = class_at(text, r, kMotion);
  // Nothing but whitespace is left, so the position stays put instead of moving to the end of the
  // text.
  if (found == CharClass::None) return p;
  return skip_forward(text, r, found, kMotion) - 1;
}

CharOffset step(const Rope& text, CharOffset p, Motion motion) {
  switch (motion) {
    case Motion::Left:
      return p.value > 0 ? p - 1 : p;
    case Motion::Right:
      return p.value < text.len_chars() ? p + 1 : p;
    case Motion::LineStart:
      return text.line_to_char(text.char_to_line(p));
    case Motion::WordForward:
      return word_forward(text, p);
    case Motion::WordBackward:
      return word_backward(text, p);
    case Motion::WordEnd:
      return word_end(text, p);
    // motion_target resolves LineEnd before it ever calls step; the case is here to complete the
    // switch.
    case Motion::LineEnd:
      break;
  }
  return p;
}

CharRange inner_word(const Rope& text, CharOffset p, std::size_t count) {
  const CharClass c = class_at(text, p, kObject);
  if (c == CharClass::None) return {p, p};
  const CharOffset start = skip_backward(text, p, c, kObject);
  CharOffset end = skip_forward(text, p, c, kObject);
  // Each further count takes one more stretch of a single class, blanks included: "a b c" from 0
  // with count 3 gives 0 to 3, which is "a b".
  for (std::size_t i = 1; i < count; ++i) {
    const CharClass next = class_at(text, end, kObject);
    if (next == CharClass::None) break;
    end = skip_forward(text, end, next, kObject);
  }
  return {start, end};
}

CharRange around_word(const Rope& text, CharOffset p, std::size_t count) {
  constexpr CharClass ws = CharClass::Whitespace;
  const CharClass c = class_at(text, p, kObject);
  if (c == CharClass::None) return {p, p};
  CharOffset start = skip_backward(text, p, c, kObject);
  CharOffset end = skip_forward(text, p, c, kObject);
  // A word takes the blanks after it, or those before it when none follow. In "foo bar", "foo"
  // gives 0 to 4 and "bar" gives 3 to 7.
  if (is_run(c)) {
    if (class_at(text, end, kObject) == ws)
      end = skip_forward(text, end, ws, kObject);
    else
      start = skip_backward(text, start, ws, kObject);
  } else {
    const CharClass after = class_at(text, end, kObject);
    const CharClass before = class_before(text, start, kObject);
    if (is_run(after))
      end = skip_forward(text, end, after, kObject);
    else if (is_run(before))
      start = skip_backward(text, start, before, kObject);
  }
  for (std::size_t i = 1; i < count; ++i) {
    const CharOffset was = end;
    end = skip_forward(text, end, ws, kObject);
    const CharClass next = class_at(text, end, kObject);
    if (is_run(next)) end = skip_forward(text, end, next, kObject);
    end = skip_forward(text, end, ws, kObject);
    // A round that consumed nothing can never make progress later, so a huge count ends here.
    if (end == was) break;
  }
  return {start, end};
}

}  // namespace

std::size_t len_lines(const Rope& text) {
  return text.len_lines(LineBreaks::Unicode);
}

LineRange line_range(const Rope& text, std::size_t line) {
  const Rope::LineSpan span = text.line_span(line);
  return {span.start, span.next - span.newline, span.next};
}

std::string line_string(const Rope& text, std::size_t line) {
  const LineRange r = line_range(text, line);
  return text.slice({r.start, r.content_end}).to_string();
}

std::expected<TextPosition, PositionError> offset_to_position(const Rope& text, CharOffset offset) {
  // An offset equal to the length is accepted, since a cursor may stand after the last character.
  if (offset.value > text.len_chars())
    return std::unexpected(PositionError{PositionError::OffsetOutOfBounds{offset, text.end()}});
  const std::size_t line = text.char_to_line(offset);
  return TextPosition{line, offset - text.line_to_char(line)};
}

std::expected<CharOffset, PositionError> position_to_offset(const Rope& text,
                                                            TextPosition position) {
  const std::size_t count = len_lines(text);
  if (position.line >= count)
    return std::unexpected(PositionError{PositionError::LineOutOfBounds{position.line, count}});
  const LineRange r = line_range(text, position.line);
  const std::size_t length = r.content_end - r.start;
  if (position.column > length)
    return std::unexpected(PositionError{PositionError::ColumnOutOfBounds{position, length}});
  return r.start + position.column;
}

std::expected<MotionTarget, PositionError> motion_target(const Rope& text, CharOffset offset,
                                                         Motion motion, std::size_t count) {
  const auto position = offset_to_position(text, offset);
  if (!position) return std::unexpected(position.error());
  count = std::max<std::size_t>(count, 1);
  if (motion == Motion::LineEnd) {
    const std::size_t last = len_lines(text) - 1;
    const std::size_t line =
        std::min(position->line + std::min(count - 1, last - position->line), last);
    const CharOffset end = line_range(text, line).content_end;
    return MotionTarget{end, end == offset};
  }
  CharOffset p = offset;
  for (std::size_t i = 0; i < count; ++i) {
    const CharOffset next = step(text, p, motion);
    // Earlier steps are kept when a later one fails: the result is the furthest point reached,
    // flagged as stuck.
    if (next == p) return MotionTarget{p, true};
    p = next;
  }
  return MotionTarget{p, false};
}

std::expected<TextObjectRange, PositionError> text_object_range(const Rope& text, CharOffset offset,
                                                                TextObject object,
                                                                std::size_t count) {
  const auto position = offset_to_position(text, offset);
  if (!position) return std::unexpected(position.error());
  count = std::max<std::size_t>(count, 1);
  switch (object) {
    case TextObject::InnerWord:
      return TextObjectRange{inner_word(text, offset, count), false};
    case TextObject::AroundWord:
      return TextObjectRange{around_word(text, offset, count), false};
    case TextObject::LineContent:
    case TextObject::Lines:
      break;
  }
  const std::size_t last_line = len_lines(text) - 1;
  const std::size_t first = position->line;
  const std::size_t last = first + std::min(count - 1, last_line - first);
  const LineRange head = line_range(text, first);
  const LineRange tail = line_range(text, last);
  if (object == TextObject::LineContent)
    return TextObjectRange{{head.start, tail.content_end}, false};
  if (last < last_line) return TextObjectRange{{head.start, tail.next_start}, true};
  // The last line has no break of its own: take the break before the first line instead.
  const CharOffset start = first == 0 ? CharOffset{0} : head.start - 1;
  return TextObjectRange{{start, text.end()}, true};
}

}  // namespace vessmer_text::lines
