// Revert Change on texts alone: which bytes a hunk replaces and with what, on both sides of a
// pair, without git.
#include "vessmer-editor/src/comparison/hunk_revert.hpp"

#include <gtest/gtest.h>

#include "vessmer-text/src/document.hpp"

namespace hunk {
namespace hunk_revert_test {

using comparison::DiffSide;
using comparison::StatusText;
using comparison::StatusTone;
using vessmer_text::Rope;
using vessmer_text::TextEncoding;

// Zero context keeps each hunk down to its changed lines. With "1 2 3 4 5" against "1 X 3 4 Y",
// the two changes stay two hunks, so an index can pick one; context lines around them could join
// the two.
std::vector<diff::Hunk> hunks_of(std::string_view old_side, std::string_view new_side) {
  return diff::hunks(diff::diff_lines(old_side, new_side).ops, 0);
}

TEST(HunkSplice, RevertingAHunkGivesBackTheOldSidesBytes) {
  struct Case {
    const char* name;
    std::string old_side;
    std::string new_side;
    std::size_t which;     // the hunk to revert
    std::string expected;  // the new side afterwards
  };
  // Several cases turn on the last line's break. Restoring "c" after "a\nb" must also put a break
  // after "b", since plain appending would give "a\nbc". Removing "c\n" from "a\nb\nc\n" must take
  // the break before it too, because the old side ended at "b". In the lone CR case the text has
  // no line feed, so the diff sees one unterminated line and replaces it whole.
  const Case cases[] = {
      {"a changed line in CR LF", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", 0, "a\r\nb\r\nc\r\n"},
      {"a changed line in lone CR", "a\rb\rc\r", "a\rB\rc\r", 0, "a\rb\rc\r"},
      {"lines only the old side has", "a\nx\ny\nb\n", "a\nb\n", 0, "a\nx\ny\nb\n"},
      {"lines only the new side has", "a\nb\n", "a\nn\nm\nb\n", 0, "a\nb\n"},
      {"the old side ends without a break", "a\nX", "a\nY\n", 0, "a\nX"},
      {"restored after an unterminated last line", "a\nb\nc", "a\nb", 0, "a\nb\nc"},
      {"restored after it, with the old side's break", "a\r\nb\r\nc\r\n", "a\r\nb", 0,
       "a\r\nb\r\nc\r\n"},
      {"removed at the end of a file that had no last break", "a\nb", "a\nb\nc\n", 0, "a\nb"},
      {"Latin-1 bytes are copied, not decoded", "caf\xE9\nna\xEFve\n\xA4\n",
       "caf\xE9\nnaive\n\xA4\n", 0, "caf\xE9\nna\xEFve\n\xA4\n"},
      {"only the chosen hunk of two", "1\n2\n3\n4\n5\n", "1\nX\n3\n4\nY\n", 1, "1\nX\n3\n4\n5\n"},
      {"the new side is empty", "a\n", "", 0, "a\n"},
      {"the old side is empty", "", "a\nb\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = hunks_of(c.old_side, c.new_side);
    // Checked before the index is used: a diff that gave fewer hunks than the case expects would
    // otherwise read past the end of the vector.
    ASSERT_GT(found.size(), c.which);
    EXPECT_EQ(spliced(found[c.which], c.old_side, c.new_side), c.expected);
  }
}

TEST(HunkSplice, DocumentTextsAreSplicedInCharacters) {
  const Rope old_text = Rope::from_utf8("\xC3\xA9t\xC3\xA9\nold\n");
  const Rope new_text = Rope::from_utf8("\xC3\xA9t\xC3\xA9\nnew\n\xE2\x82\xAC\n");
  const auto found = hunks_of(old_text.to_string(), new_text.to_string());
  ASSERT_EQ(found.size(), 1u);
  const Replacement r = replacement(found[0], old_text, new_text);
  // The first line is three characters and a break, so the hunk starts at character 4, though that
  // is byte 6. "new\n" takes 4 to 8 and the euro sign with its break 8 to 10. Counted in bytes the
  // span would be 6 to 14.
  EXPECT_EQ(r.span, (CharRange{CharOffset{4}, CharOffset{10}}));
  EXPECT_EQ(r.text, "old\n");
  EXPECT_EQ(replaced_text(found[0], old_text, new_text), old_text.to_string());
}

TEST(HunkSplice, LineSpansCoverWholeLinesAndStopAtTheEnd) {
  // Ten characters in three lines: "a" starts at 0, the line with U+0085 at 2 and "last" at 6.
  const Rope text = Rope::from_utf8("a\n\xC3\xA9\xC2\x85x\nlast");
  struct Case {
    std::uint64_t first, count;
    std::size_t start, end;
  };
  // U+0085 ends no line here: the diff counts line feeds only.
  for (const Case& c : {Case{0, 1, 0, 2}, Case{1, 1, 2, 6}, Case{1, 0, 2, 2}, Case{2, 5, 6, 10},
                        Case{3, 1, 10, 10}, Case{9, 0, 10, 10}}) {
    SCOPED_TRACE(testing::Message() << c.first << "+" << c.count);
    EXPECT_EQ(line_span(text, c.first, c.count),
              (CharRange{CharOffset{c.start}, CharOffset{c.end}}));
  }
}

// Holds both texts as members, so they are still there when a test looks at the plan. Another call
// to plan() overwrites them.
class RevertPlanTest : public ::testing::Test {
 protected:
  // The encoding applies to the new side alone, because that is the side being edited and the one
  // that must be able to hold the restored lines. The old side is labelled UTF-8 throughout.
  std::expected<RevertPlan, StatusText> plan(std::string_view old_side, std::string_view new_side,
                                             DiffSide focused, std::size_t caret,
                                             TextEncoding encoding = TextEncoding::Utf8) {
    old_ = Rope::from_utf8(old_side);
    new_ = Rope::from_utf8(new_side);
    const auto diffed = diff::diff_lines(old_side, new_side);
    return plan_revert(diffed.ops, focused, {old_, TextEncoding::Utf8}, {new_, encoding},
                       CharOffset{caret});
  }
  Rope old_, new_;
};

TEST_F(RevertPlanTest, TheHunkUnderTheCaretIsFoundFromEitherSide) {
  struct Case {
    const char* name;
    std::string old_side, new_side;
    DiffSide focused;
    std::size_t caret;
    std::size_t span_start, span_end;
    std::string text;
    std::string status;
  };
  const Case cases[] = {
      {"one changed line", "a\nb\nc\n", "a\nB\nc\n", DiffSide::New, 2, 2, 4, "b\n",
       "reverted 1 line at 2 (undo to keep them)"},
      {"the caret in the old pane still edits the new side", "a\nb\nc\n", "a\nB\nc\n",
       DiffSide::Old, 3, 2, 4, "b\n", "reverted 1 line at 2 (undo to keep them)"},
      {"deleted lines come back before the caret's line", "a\nx\ny\nb\n", "a\nb\n", DiffSide::New,
       2, 2, 2, "x\ny\n", "reverted 2 lines at 2 (undo to keep them)"},
      {"one deleted and three inserted count three", "a\nb\nc\n", "a\n1\n2\n3\nc\n", DiffSide::New,
       6, 2, 8, "b\n", "reverted 3 lines at 4 (undo to keep them)"},
      {"a next-line character is no line break", "\xC2\x85z\nb\n", "\xC2\x85z\nB\n", DiffSide::New,
       3, 3, 5, "b\n", "reverted 1 line at 2 (undo to keep them)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto planned = plan(c.old_side, c.new_side, c.focused, c.caret);
    ASSERT_TRUE(planned.has_value()) << planned.error().text;
    EXPECT_EQ(planned->replacement.span,
              (CharRange{CharOffset{c.span_start}, CharOffset{c.span_end}}));
    EXPECT_EQ(planned->replacement.text, c.text);
    EXPECT_EQ(planned->status, (StatusText{c.status, StatusTone::Plain}));
  }
}

TEST_F(RevertPlanTest, RefusalsSayWhy) {
  struct Case {
    const char* name;
    std::string old_side, new_side;
    DiffSide focused;
    std::size_t caret;
    TextEncoding encoding;
    std::string status;
  };
  // The Latin-1 case is turned down while planning, before there is a replacement to apply. The
  // euro sign is U+20AC, beyond the U+00FF limit, and the message names that character.
  const Case cases[] = {
      {"not a diff pane", "a\n", "b\n", DiffSide::None, 0, TextEncoding::Utf8,
       "revert: not a diff pane"},
      {"the caret on an unchanged line", "a\nb\n", "a\nB\n", DiffSide::New, 0, TextEncoding::Utf8,
       "revert: the caret is not on a change (]c / [c to reach one)"},
      {"a pure insertion seen from the old side's next line", "a\nb\nc\n", "a\nn\nb\nc\n",
       DiffSide::Old, 4, TextEncoding::Utf8,
       "revert: the caret is not on a change (]c / [c to reach one)"},
      {"restored lines a Latin-1 file cannot hold", "\xE2\x82\xAC\n", "e\n", DiffSide::New, 0,
       TextEncoding::Latin1,
       "revert: the restored lines hold U+20AC, which this Latin-1 file cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto planned = plan(c.old_side, c.new_side, c.focused, c.caret, c.encoding);
    ASSERT_FALSE(planned.has_value());
    EXPECT_EQ(planned.error(), (StatusText{c.status, StatusTone::Attention}));
  }
  // Latin-1 holds every character up to U+00FF.
  EXPECT_TRUE(plan("\xC3\xA9\n", "e\n", DiffSide::New, 0, TextEncoding::Latin1).has_value());
}

// The document is Latin-1 with CR LF and the old text is UTF-8 with LF, yet the diff must find
// just the middle line changed. Caret 6 is the second character of "NEW", after the five
// characters of the first line. In the encoded result the restored line takes on the document's
// form: U+00FF becomes the single byte \xFF and the break becomes CR LF.
TEST_F(RevertPlanTest, AppliedToADocumentTheRevertIsOneUndoStep) {
  auto document = vessmer_text::TextDocument::from_decoded(
      vessmer_text::codec::decode_text("caf\xE9\r\nNEW\r\nend\r\n"));
  const Rope head = Rope::from_utf8("caf\xC3\xA9\nold \xC3\xBF\nend\n");
  const auto diffed = diff::diff_lines(head.to_string(), document.rope().to_string());
  const auto planned = plan_revert(diffed.ops, DiffSide::New, {head, TextEncoding::Utf8},
                                   {document.rope(), document.metadata().encoding}, CharOffset{6});
  ASSERT_TRUE(planned.has_value());
  // The group is opened before the replacement and closed after it, so one undo() takes back the
  // whole revert. Checking the encoded bytes after that undo shows that the line ends come back as
  // well.
  document.begin_group();
  ASSERT_TRUE(document
                  .replace(planned->replacement.span.start, planned->replacement.span.end,
                           planned->replacement.text)
                  .has_value());
  document.commit_pending();
  EXPECT_EQ(document.encode(), "caf\xE9\r\nold \xFF\r\nend\r\n");
  ASSERT_TRUE(document.undo().has_value());
  EXPECT_EQ(document.encode(), "caf\xE9\r\nNEW\r\nend\r\n");
}

}  // namespace hunk_revert_test
}  // namespace hunk
