/*
 * Checks line arithmetic, caret motions, text objects and the two document edits built on ranges,
 * rewriting and putting. Most cases are written as marked text, where a bar stands for the caret
 * and brackets for a range. The marks are parsed away before the call and printed back into the
 * result, so that expected and actual values compare as readable strings. Offsets count chars, and
 * positions outside the text are expected to come back as errors, not to be clamped.
 */
#include "vessmer-text/src/lines.hpp"

#include <gtest/gtest.h>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/tests/caret_notation.hpp"

namespace vessmer_text {
namespace lines_test {

using testing::parse_marked;
using testing::print_marked;

TEST(Lines, LineRangesAndPositions) {
  struct Case {
    std::string text;
    std::size_t lines;
    std::size_t line;
    LineRange range;
  };
  const auto r = [](std::size_t a, std::size_t b, std::size_t c) {
    return LineRange{CharOffset{a}, CharOffset{b}, CharOffset{c}};
  };
  const Case cases[] = {
      {"", 1, 0, r(0, 0, 0)},
      {"a\nb\n", 3, 0, r(0, 1, 2)},
      {"a\nb\n", 3, 2, r(4, 4, 4)},
      {"ab\ncd", 2, 1, r(3, 5, 5)},
      // A form feed or a line separator ends the line but stays in its content.
      {"a\fb", 2, 0, r(0, 2, 2)},
      {"a\xE2\x80\xA8"
       "b",
       2, 0, r(0, 2, 2)},
      {"a\xE2\x80\xA8"
       "b",
       2, 1, r(2, 3, 3)},
      {"\n\n", 3, 1, r(1, 1, 2)},
  };
  for (const Case& c : cases) {
    const Rope rope = Rope::from_utf8(c.text);
    EXPECT_EQ(lines::len_lines(rope), c.lines) << c.text;
    EXPECT_EQ(lines::line_range(rope, c.line), c.range) << c.text << " line " << c.line;
  }
  // The literal is split after the separator because a hex escape takes in all hex digits that
  // follow, and the "b" is one.
  const Rope rope = Rope::from_utf8(
      "a\xE2\x80\xA8"
      "b\fc");
  EXPECT_EQ(lines::line_string(rope, 0), "a\xE2\x80\xA8");
  EXPECT_EQ(lines::line_string(rope, 2), "c");
}

TEST(Lines, OffsetsAndPositionsConvertBothWays) {
  const Rope rope = Rope::from_utf8("a\nb\n");
  // Offset 4 equals the length and is still valid, as the start of the empty last line. Offset 5
  // is the first one refused, and the error carries both the offset and the length.
  EXPECT_EQ(lines::offset_to_position(rope, CharOffset{4}), (TextPosition{2, 0}));
  EXPECT_EQ(lines::offset_to_position(rope, CharOffset{3}), (TextPosition{1, 1}));
  EXPECT_EQ(lines::offset_to_position(rope, CharOffset{5}).error(),
            (PositionError{PositionError::OffsetOutOfBounds{CharOffset{5}, CharOffset{4}}}));
  EXPECT_EQ(lines::position_to_offset(rope, {0, 1}), CharOffset{1});
  EXPECT_EQ(lines::position_to_offset(rope, {2, 0}), CharOffset{4});
  EXPECT_EQ(lines::position_to_offset(rope, {0, 2}).error(),
            (PositionError{PositionError::ColumnOutOfBounds{{0, 2}, 1}}));
  // With three lines the last valid index is 2, and the error reports the requested line and the
  // line count.
  EXPECT_EQ(lines::position_to_offset(rope, {3, 0}).error(),
            (PositionError{PositionError::LineOutOfBounds{3, 3}}));
  // A form feed starts a new line for positions.
  const Rope ff = Rope::from_utf8("ab\fcd");
  EXPECT_EQ(lines::offset_to_position(ff, CharOffset{4}), (TextPosition{1, 1}));
}

TEST(Lines, Motions) {
  struct Case {
    std::string from;
    Motion motion;
    std::size_t count;
    std::string to;
    // Stuck doesn't simply mean that the caret stayed put. Left by 5 from "ab|c" reaches the start
    // and is still stuck, because the count could not be used up. LineEnd by 9 is clamped to the
    // last line and isn't stuck, while LineEnd on a caret already at its line's end is.
    bool stuck;
  };
  const Case cases[] = {
      {"|abc", Motion::Left, 1, "|abc", true},
      {"ab|c", Motion::Left, 5, "|abc", true},
      {"abc|", Motion::Right, 1, "abc|", true},
      {"a|bc", Motion::Right, 2, "abc|", false},
      {"ab\ncd|", Motion::LineStart, 1, "ab\n|cd", false},
      {"ab\n|cd", Motion::LineStart, 1, "ab\n|cd", true},
      {"a|b\ncd\nef", Motion::LineEnd, 1, "ab|\ncd\nef", false},
      {"|ab\ncd\nef", Motion::LineEnd, 2, "ab\ncd|\nef", false},
      {"|ab\ncd\nef", Motion::LineEnd, 9, "ab\ncd\nef|", false},
      {"ab|\ncd", Motion::LineEnd, 1, "ab|\ncd", true},
      {"a|bc  def", Motion::WordForward, 1, "abc  |def", false},
      {"|ab cd", Motion::WordForward, 5, "ab cd|", true},
      {"|foo.bar", Motion::WordForward, 1, "foo|.bar", false},
      {"foo|.bar", Motion::WordForward, 1, "foo.|bar", false},
      {"ab|\n  cd", Motion::WordForward, 1, "ab\n  |cd", false},
      {"|h\xC3\xA9llo w\xC3\xB6rld", Motion::WordForward, 1, "h\xC3\xA9llo |w\xC3\xB6rld", false},
      {"|abc123 x", Motion::WordForward, 1, "abc123 |x", false},
      {"|x\xC2\xA0y", Motion::WordForward, 1, "x\xC2\xA0|y", false},  // NBSP is whitespace
      {"|snake_case x", Motion::WordForward, 1, "snake_case |x", false},
      {"abc|", Motion::WordForward, 1, "abc|", true},
      {"abc  |def", Motion::WordBackward, 1, "|abc  def", false},
      {"abc  de|f", Motion::WordBackward, 1, "abc  |def", false},
      {"foo.|bar", Motion::WordBackward, 1, "foo|.bar", false},
      {"  |ab", Motion::WordBackward, 1, "  |ab", true},
      {"ab\n|cd", Motion::WordBackward, 1, "|ab\ncd", false},
      {"ab|c  def", Motion::WordEnd, 1, "abc  de|f", false},
      {"|abc  def", Motion::WordEnd, 1, "ab|c  def", false},
      {"|abc  def", Motion::WordEnd, 2, "abc  de|f", false},
      {"ab|c  ", Motion::WordEnd, 1, "ab|c  ", true},
      {"a|.b", Motion::WordEnd, 1, "a.|b", false},
  };
  for (const Case& c : cases) {
    const auto marked = parse_marked(c.from);
    const Rope rope = Rope::from_utf8(marked.text);
    // The caret mark has been removed from the text, so the motion sees only the document itself
    // and the offset needs no correction.
    const auto got = lines::motion_target(rope, *marked.caret, c.motion, c.count);
    ASSERT_TRUE(got.has_value()) << c.from;
    EXPECT_EQ(print_marked(marked.text, got->offset), c.to)
        << c.from << " motion " << int(c.motion) << " x" << c.count;
    EXPECT_EQ(got->stuck, c.stuck) << c.from << " motion " << int(c.motion);
  }
  const Rope rope = Rope::from_utf8("ab");
  // The length 2 would be a valid caret, and 3 is one past it. Even a motion to the right reports
  // the bad start instead of treating it as the end.
  EXPECT_EQ(lines::motion_target(rope, CharOffset{3}, Motion::Right, 1).error(),
            (PositionError{PositionError::OffsetOutOfBounds{CharOffset{3}, CharOffset{2}}}));
}

TEST(Lines, TextObjects) {
  struct Case {
    std::string from;
    // InnerWord takes the run under the caret, be it a word or whitespace. AroundWord adds the
    // whitespace after a word or, when none follows on the line, the whitespace before it: "abc
    // d|ef" gives "abc[  def]". At a line's end in front of a break both yield an empty range.
    TextObject object;
    // For InnerWord each run counts, whitespace included: on "abc def" 1 takes "abc", 2 adds the
    // space and 3 adds "def". For AroundWord a unit is a word with its space, so 2 on "ab cd ef"
    // takes "ab cd ". A count beyond the text stops at its end.
    std::size_t count;
    std::string range;
    // True in the Lines cases only. LineContent leaves the final break out of its range and counts
    // as characterwise even when it spans two lines.
    bool linewise;
  };
  const Case cases[] = {
      {"a|bc def", TextObject::InnerWord, 1, "[abc] def", false},
      {"a|bc def", TextObject::InnerWord, 2, "[abc ]def", false},
      {"a|bc def", TextObject::InnerWord, 3, "[abc def]", false},
      {"a|bc def", TextObject::InnerWord, 9, "[abc def]", false},
      {"ab |  cd", TextObject::InnerWord, 1, "ab[   ]cd", false},
      {"ab|\ncd", TextObject::InnerWord, 1, "ab[]\ncd", false},
      {"a|b\ncd", TextObject::InnerWord, 3, "[ab]\ncd", false},
      {"ab|c", TextObject::InnerWord, 1, "[abc]", false},
      {"abc|", TextObject::InnerWord, 1, "abc[]", false},
      {"a|bc def", TextObject::AroundWord, 1, "[abc ]def", false},
      {"abc  d|ef", TextObject::AroundWord, 1, "abc[  def]", false},
      {"abc  d|ef\nx", TextObject::AroundWord, 1, "abc[  def]\nx", false},
      {"abc |  def", TextObject::AroundWord, 1, "abc[   def]", false},
      {"abc  | \nx", TextObject::AroundWord, 1, "[abc   ]\nx", false},
      {"x\n | ", TextObject::AroundWord, 1, "x\n[  ]", false},
      {"|ab cd ef", TextObject::AroundWord, 2, "[ab cd ]ef", false},
      {"|ab cd", TextObject::AroundWord, 5, "[ab cd]", false},
      {"ab|\ncd", TextObject::AroundWord, 1, "ab[]\ncd", false},
      {"ab\nc|d\nef", TextObject::LineContent, 1, "ab\n[cd]\nef", false},
      {"ab\nc|d\nef", TextObject::LineContent, 2, "ab\n[cd\nef]", false},
      {"ab\nc|d\nef", TextObject::Lines, 1, "ab\n[cd\n]ef", true},
      {"ab\nc|d\nef", TextObject::Lines, 2, "ab[\ncd\nef]", true},
      {"ab\nc|d\nef", TextObject::Lines, 7, "ab[\ncd\nef]", true},
      {"a|b", TextObject::Lines, 1, "[ab]", true},
      {"a|b\n", TextObject::Lines, 1, "[ab\n]", true},
      {"ab\n|", TextObject::Lines, 1, "ab[\n]", true},
  };
  for (const Case& c : cases) {
    const auto marked = parse_marked(c.from);
    const Rope rope = Rope::from_utf8(marked.text);
    const auto got = lines::text_object_range(rope, *marked.caret, c.object, c.count);
    ASSERT_TRUE(got.has_value()) << c.from;
    // No caret is passed, so the printed text holds only the brackets. For Lines on the last line
    // they start at the break before it, as in "ab[\ncd\nef]", since no break follows that could
    // be taken instead.
    EXPECT_EQ(print_marked(marked.text, std::nullopt, got->range), c.range)
        << c.from << " object " << int(c.object) << " x" << c.count;
    EXPECT_EQ(got->linewise, c.linewise) << c.from;
  }
}

TEST(Lines, RewriteRange) {
  struct Case {
    std::string before;  // the range in brackets
    Shape shape;
    // On whole lines Delete and Change differ in what stays behind: removing "cd\n" from the
    // middle leaves "ab\nef" after Delete, while Change keeps an empty line for the caret to type
    // into. On characterwise ranges the two give the same text.
    RangeOperation operation;
    std::string after;  // with the caret
    std::string removed;
    // NoEdit belongs to Yank, which leaves the text alone by design. Unchanged is a Delete that
    // had nothing to remove. Both leave the document as it was, so the kind is the only way to
    // tell them apart.
    EditOutcome::Kind outcome;
  };
  using K = EditOutcome::Kind;
  const Case cases[] = {
      {"[ab]c", Shape::Characterwise, RangeOperation::Delete, "|c", "ab", K::Changed},
      {"[ab]c", Shape::Characterwise, RangeOperation::Change, "|c", "ab", K::Changed},
      {"[ab]c", Shape::Characterwise, RangeOperation::Yank, "|abc", "ab", K::NoEdit},
      {"a[]bc", Shape::Characterwise, RangeOperation::Delete, "a|bc", "", K::Unchanged},
      {"ab\n[cd\n]ef", Shape::Linewise, RangeOperation::Delete, "ab\n|ef", "cd\n", K::Changed},
      {"ab\n[cd\n]ef", Shape::Linewise, RangeOperation::Change, "ab\n|\nef", "cd\n", K::Changed},
      // On the last line the range starts at the break before it; an empty last line stays.
      {"a[\nb]", Shape::Linewise, RangeOperation::Change, "a\n|", "\nb", K::Changed},
      {"a[\nb]", Shape::Linewise, RangeOperation::Delete, "a|", "\nb", K::Changed},
  };
  for (const Case& c : cases) {
    const auto marked = parse_marked(c.before);
    // Every case gets its own document, because the call edits it in place.
    auto doc = TextDocument::create(marked.text);
    ASSERT_TRUE(doc.has_value());
    const auto got =
        doc->rewrite_range(marked.range->start, marked.range->end, c.shape, c.operation);
    ASSERT_TRUE(got.has_value()) << c.before;
    EXPECT_EQ(print_marked(doc->text().to_string(), got->caret), c.after) << c.before;
    // The covered text is returned for Yank as well, and for whole lines it includes the break,
    // which on the last line is the one in front.
    EXPECT_EQ(got->removed, c.removed) << c.before;
    EXPECT_EQ(got->outcome.kind, c.outcome) << c.before;
    EXPECT_EQ(got->linewise, c.shape == Shape::Linewise);
  }
  auto doc = TextDocument::create("abc");
  EXPECT_EQ(
      doc->rewrite_range(CharOffset{1}, CharOffset{9}, Shape::Characterwise, RangeOperation::Delete)
          .error(),
      (TextError{RangeError{RangeError::OutOfBounds{CharOffset{9}, CharOffset{3}}}}));
  // A reversed range is refused even for Yank, which would not edit anything.
  EXPECT_EQ(
      doc->rewrite_range(CharOffset{2}, CharOffset{1}, Shape::Characterwise, RangeOperation::Yank)
          .error(),
      (TextError{RangeError{RangeError::Reversed{CharOffset{2}, CharOffset{1}}}}));
}

TEST(Lines, Put) {
  struct Case {
    std::string before;  // with the caret
    // The flag says whether the text is whole lines. Such text is placed at a line boundary
    // wherever the caret stands in its line, while other text goes right beside the caret.
    RegisterText value;
    // For plain text After skips the char under the caret, so "a|bc" becomes "ab[|X]c". At the end
    // of a line or in an empty text there is no char to skip, and the text goes in at the caret
    // without crossing the break.
    PutSide side;
    std::size_t count;
    // The caret ends on the first char of the put text, also when the count repeats it. In
    // "ab\ncd[\n|xy]" the inserted range is 5..8 and includes the opened break, so the caret at 6
    // is not the start of the range.
    std::string after;  // the inserted range in brackets and the caret
  };
  const Case cases[] = {
      // No break after the last line: one is opened and the register's last one dropped.
      {"ab\nc|d", {"xy\n", true}, PutSide::After, 1, "ab\ncd[\n|xy]"},
      {"ab\nc|d", {"xy\nz\n", true}, PutSide::After, 1, "ab\ncd[\n|xy\nz]"},
      {"a|b\ncd", {"xy\n", true}, PutSide::After, 1, "ab\n[|xy\n]cd"},
      {"ab\nc|d", {"xy\n", true}, PutSide::Before, 1, "ab\n[|xy\n]cd"},
      {"a|b\ncd", {"xy\n", true}, PutSide::After, 2, "ab\n[|xy\nxy\n]cd"},
      {"a|bc", {"X", false}, PutSide::After, 1, "ab[|X]c"},
      {"a|bc", {"X", false}, PutSide::After, 3, "ab[|XXX]c"},
      {"a|bc", {"X", false}, PutSide::Before, 1, "a[|X]bc"},
      {"ab|\ncd", {"X", false}, PutSide::After, 1, "ab[|X]\ncd"},
      {"|", {"X", false}, PutSide::After, 1, "[|X]"},
  };
  for (const Case& c : cases) {
    const auto marked = parse_marked(c.before);
    auto doc = TextDocument::create(marked.text);
    const auto got = doc->put(*marked.caret, c.value, c.side, c.count);
    ASSERT_TRUE(got.has_value()) << c.before;
    // Caret and inserted range refer to the text after the edit, so they are printed into the
    // document's new content and not into the marked input.
    EXPECT_EQ(print_marked(doc->text().to_string(), got->caret, got->inserted), c.after)
        << c.before << " put " << c.value.text;
    EXPECT_EQ(got->outcome.kind, EditOutcome::Kind::Changed);
  }
  auto doc = TextDocument::create("ab");
  EXPECT_EQ(
      doc->put(CharOffset{5}, {"x", false}, PutSide::After, 1).error(),
      (TextError{PositionError{PositionError::OffsetOutOfBounds{CharOffset{5}, CharOffset{2}}}}));
}

}  // namespace lines_test
}  // namespace vessmer_text
