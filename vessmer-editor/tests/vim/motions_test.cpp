// Counts, motions and mode changes of the Vim profile, as key tables over the caret notation.
#include <gtest/gtest.h>

#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/motions.hpp"
#include "vessmer-editor/tests/vim/vim_support.hpp"

namespace motions_test {

using vessmer_text::CharOffset;
using vim_test::Pane;

// The mode field is the mode expected after the keys; each case starts in Normal mode, because the
// test builds its pane without naming one. Rows that stay in Normal leave the field out.
struct KeyCase {
  const char* before;
  const char* keys;
  const char* after;
  std::uint8_t mode = editor_app::kModeNormal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.before << " / " << c.keys;
}

class NormalMotions : public testing::TestWithParam<KeyCase> {};

TEST_P(NormalMotions, MoveTheCaret) {
  Pane pane(GetParam().before);
  pane.keys(GetParam().keys);
  // The whole text is compared along with the caret, so a motion that altered a character would
  // fail here, and so would an anchor left behind, which prints as brackets.
  EXPECT_EQ(pane.marked(), GetParam().after);
  EXPECT_EQ(pane.pane.mode, GetParam().mode);
}

// Several rows rest on a traced position. The column is not remembered across a short line: jj
// from column 3 is clamped to 1 on "x" and stays at 1 on the line after it. G lands in column 0,
// in front of any indent, and 10G in five lines stops at the last. In 3lx the l moves one
// character and leaves the 3 to x, which removes "bcd" from "abcdef" and leaves "aef".
INSTANTIATE_TEST_SUITE_P(
    Keys, NormalMotions,
    testing::Values(
        // Characters cross line breaks in both directions and stop at the ends.
        KeyCase{"a|b\ncd", "l", "ab|\ncd"}, KeyCase{"a|b\ncd", "ll", "ab\n|cd"},
        KeyCase{"ab\n|cd", "h", "ab|\ncd"}, KeyCase{"|ab", "h", "|ab"}, KeyCase{"ab|", "l", "ab|"},
        KeyCase{"a|b", "<Right><Left>", "a|b"},
        // Lines keep the column, clamped to the new line; nothing past the first or last.
        KeyCase{"abc|d\nx\nabcdef", "j", "abcd\nx|\nabcdef"},
        KeyCase{"abc|d\nx\nabcdef", "jj", "abcd\nx\na|bcdef"}, KeyCase{"a|b\ncd", "k", "a|b\ncd"},
        KeyCase{"ab\nc|d", "<Up>", "a|b\ncd"},
        // 0 is the line start unless a count is being typed; $ and End the line end.
        KeyCase{"ab\ncd|e", "0", "ab\n|cde"}, KeyCase{"ab\nc|de", "$", "ab\ncde|"},
        KeyCase{"a|b\nc", "<End>", "ab|\nc"}, KeyCase{"ab|c", "<Home>", "|abc"},
        // Word motions with counts.
        KeyCase{"|foo bar baz", "w", "foo |bar baz"}, KeyCase{"|foo bar baz", "2w", "foo bar |baz"},
        KeyCase{"|foo.bar", "w", "foo|.bar"},
        KeyCase{"foo |bar\n\n  baz", "w", "foo bar\n\n  |baz"},
        KeyCase{"foo bar |baz", "b", "foo |bar baz"}, KeyCase{"foo bar b|az", "2b", "foo |bar baz"},
        KeyCase{"|foo bar", "e", "fo|o bar"}, KeyCase{"fo|o bar", "e", "foo ba|r"},
        KeyCase{"|a b c d", "99w", "a b c d|"},
        // G and gg, with and without a count; 0 then G is a motion, never a count.
        KeyCase{"a\nb\n|c\nd\ne", "G", "a\nb\nc\nd\n|e"},
        KeyCase{"a\nb\nc\nd\ne|", "gg", "|a\nb\nc\nd\ne"},
        KeyCase{"|a\nb\nc\nd\ne", "10G", "a\nb\nc\nd\n|e"},
        KeyCase{"a\nb\n|c\nd\ne", "1G", "|a\nb\nc\nd\ne"},
        KeyCase{"a\nb\n|c\nd\ne", "2gg", "a\n|b\nc\nd\ne"},
        KeyCase{"a\nb|c\nd\n  e", "0G", "a\nbc\nd\n|  e"},
        // A count a motion does not take stays for the next command that takes one.
        KeyCase{"|abcdef\nabcdef", "3jx", "abcdef\n|def"},
        KeyCase{"|abcdef\nabcdef", "3lx", "a|ef\nabcdef"}));

TEST(Counts, OverflowDropsTheCountAndZeroNeverStartsOne) {
  vim::KeyState keys;
  // The digits spell the largest value that 64 bits hold, so the count is full but still exact.
  for (char c : std::string("18446744073709551615")) vim::push_count_digit(keys, c - '0');
  EXPECT_EQ(keys.count, std::optional<std::uint64_t>{18446744073709551615ull});
  // One more digit, even a 0, needs ten times that value. The count becomes empty instead of
  // wrapping round or sticking at the maximum.
  vim::push_count_digit(keys, 0);
  EXPECT_FALSE(keys.count);

  Pane pane("|abcdef");
  pane.keys("99999999999999999999x");  // the count overflows; x deletes one
  EXPECT_EQ(pane.marked(), "|bcdef");
}

// All calls share one context and one pane, so each step starts from the selection the step before
// it left.
TEST(CaretRule, ClampsAndFollowsTheModeAndExtendingFlag) {
  Pane pane("ab|cd");
  auto context = pane.context();
  // The text has four characters, so 99 is clamped to 4. That is the place after the last
  // character, which the caret may take in Normal mode too.
  vim::set_caret(context, CharOffset{99});
  EXPECT_EQ(pane.marked(), "abcd|");
  vim::set_caret(context, CharOffset{1});
  EXPECT_EQ(pane.marked(), "a|bcd");

  // The call before this collapsed the selection at 1. With the flag set, the anchor stays there
  // while the caret goes to 3.
  context.extending = true;
  vim::set_caret(context, CharOffset{3});
  EXPECT_EQ(pane.marked(), "a[bc]|d");
  context.extending = false;
  // Visual mode extends just as the flag does, so the flag is cleared first to show that the mode
  // alone is enough. The caret moves to 0, in front of the anchor at 1, and the selection runs
  // backwards.
  pane.pane.mode = vim::kModeVisual;
  vim::set_caret(context, CharOffset{0});
  EXPECT_EQ(pane.marked(), "[|a]bcd");
  // A selection carries the revision of the text it was checked against, and setting the caret has
  // to stamp the current one.
  EXPECT_EQ(pane.pane.selection.revision, pane.text().revision());
}

TEST(CaretRule, ClampAfterUndoRestampsOnlyWhenChanged) {
  Pane pane("abc|d");
  // The edit goes straight to the text and bypasses the pane, so the selection keeps offset 3 and
  // the old revision although only one character is left.
  ASSERT_TRUE(pane.text().replace(CharOffset{0}, CharOffset{4}, "x"));
  const auto stale = pane.pane.selection;
  // With false the call must leave the selection exactly as it was, out of range and with its old
  // revision; with true it clamps 3 to 1 and stamps the new revision.
  vim::clamp_caret(pane.context(), false);
  EXPECT_EQ(pane.pane.selection, stale);
  vim::clamp_caret(pane.context(), true);
  EXPECT_EQ(pane.marked(), "x|");
  EXPECT_EQ(pane.pane.selection.revision, pane.text().revision());
}

TEST(LineMotions, SkipCollapsedFolds) {
  Pane pane("h|ead\n a\n b\nafter\nlast");
  pane.pane.folds.hidden = {{1, 2}};
  pane.keys("j");
  EXPECT_EQ(pane.marked(), "head\n a\n b\na|fter\nlast");
  pane.keys("k");
  EXPECT_EQ(pane.marked(), "h|ead\n a\n b\nafter\nlast");

  // A fold reaching the end of the document leaves nowhere to go.
  Pane end("h|ead\n a\n b");
  end.pane.folds.hidden = {{1, 2}};
  end.keys("j");
  EXPECT_EQ(end.marked(), "h|ead\n a\n b");
}

TEST(DisplayRows, CellsCountTabsToTheNextMultipleOfFour) {
  // The cells run a at 0, b at 1, a tab from 2 up to 4, c at 4 and a tab from 5 up to 8. There is
  // one start for each character, and the width is the cell after the last one.
  const auto cells = vim::line_cells("ab\tc\t");
  EXPECT_EQ(cells.starts, (std::vector<std::uint64_t>{0, 1, 2, 4, 5}));
  EXPECT_EQ(cells.width, 8u);
  // The accented letter takes one cell, and the tab fills the rest up to 4.
  EXPECT_EQ(vim::line_cells("é\t").width, 4u);
}

// At 80 columns the 200 characters wrap into rows starting at 0, 80 and 160. From column 10, gj
// goes to 90. Column 170 is cell 10 of the last row, so gj goes to column 10 of the next line, or
// to 5 when that line is "short". On the first row gk has nowhere to go.
TEST(DisplayRows, GjAndGkMoveByWrappedRows) {
  const std::string long_line(200, 'x');
  struct Case {
    std::size_t from_column;
    std::string next_line;
    const char* keys;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {10, "short", "gj", 0, 90}, {170, std::string(50, 'y'), "gj", 1, 10},
      {170, "short", "gj", 1, 5}, {90, "short", "gk", 0, 10},
      {5, "short", "gk", 0, 5},
  };
  for (const auto& c : cases) {
    Pane pane(long_line + "\n" + c.next_line);
    // This takes effect although the pane already exists, because a new context is built for every
    // key.
    pane.wrap_columns = 80;
    // The start is on the first line, where the column equals the offset in the document, so it
    // can be used directly.
    pane.pane.selection =
        *pane.text().check_range(CharOffset{c.from_column}, CharOffset{c.from_column});
    pane.keys(c.keys);
    const auto position = pane.text().offset_to_position(pane.pane.caret());
    EXPECT_EQ(position->line, c.line) << c.from_column << " " << c.keys;
    EXPECT_EQ(position->column, c.column) << c.from_column << " " << c.keys;
  }
}

// Without a wrap width every line is a single row, so moving by rows and moving by lines give the
// same result.
TEST(DisplayRows, WithoutWrappingGjIsJ) {
  Pane pane("a|bc\nxyz");
  pane.keys("gj");
  EXPECT_EQ(pane.marked(), "abc\nx|yz");
}

TEST(Scrolling, PagesMoveCaretAndTopByTheVisibleRows) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line" + std::to_string(i) + "\n";
  struct Case {
    std::size_t rows;
    const char* keys;
    std::size_t caret_line;
    std::size_t top_line;
  };
  const Case cases[] = {
      {3, "<C-d>", 1, 1},     {20, "<C-d>", 10, 10},    {20, "<C-f>", 20, 20},
      {20, "<PgDn>", 20, 20}, {20, "<C-f><C-b>", 0, 0}, {20, "<C-f><C-f>", 30, 30},
      {20, "<C-u>", 0, 0},
  };
  for (const auto& c : cases) {
    Pane pane("|" + text);
    pane.pane.visible_rows = c.rows;
    // The offset starts away from zero so that the last check means something: every paging key
    // resets it, even <C-u> at the top, where no line changes.
    pane.pane.row_offset = 3.5f;
    pane.keys(c.keys);
    EXPECT_EQ(pane.text().offset_to_position(pane.pane.caret())->line, c.caret_line) << c.keys;
    EXPECT_EQ(pane.pane.top_line, c.top_line) << c.keys;
    EXPECT_EQ(pane.pane.row_offset, 0.0f);
  }
}

// The 35 characters wrap at 10 into segments starting at 0, 10, 20 and 30. A page of two rows
// moves the caret to offset 20 and the top to segment 2, while the top line is still 0.
TEST(Scrolling, WrappedPagesStepTopSegments) {
  Pane pane("|" + std::string(35, 'x') + "\nabc");
  pane.wrap_columns = 10;
  pane.pane.visible_rows = 2;
  pane.keys("<C-f>");
  EXPECT_EQ(pane.pane.caret(), CharOffset{20});
  EXPECT_EQ(pane.pane.top_line, 0u);
  EXPECT_EQ(pane.pane.top_segment, 2u);
}

// Here the starting mode is part of the row, next to the expected one.
struct ModeCase {
  const char* before;
  std::uint8_t mode;
  const char* keys;
  const char* after;
  std::uint8_t mode_after;
};

class ModeChanges : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeChanges, FollowTheTransitionTable) {
  Pane pane(GetParam().before, GetParam().mode);
  pane.keys(GetParam().keys);
  EXPECT_EQ(pane.marked(), GetParam().after);
  EXPECT_EQ(pane.pane.mode, GetParam().mode_after);
}

// Leaving a Visual mode drops the anchor and keeps the caret: vlv from "a|bc" ends as "ab|c".
// Pressing the key of another Visual mode switches to that mode. <Esc> after typing leaves the
// caret behind the typed character and does not step back. With a count, <S-4> includes the
// current line, so 2 ends at the end of the next one.
INSTANTIATE_TEST_SUITE_P(
    Keys, ModeChanges,
    testing::Values(ModeCase{"a|bc", 0, "v", "a|bc", vim::kModeVisual},
                    ModeCase{"a|bc", 0, "vl", "a[b]|c", vim::kModeVisual},
                    ModeCase{"a|bc", 0, "vlv", "ab|c", 0},
                    ModeCase{"a|bc", 0, "vl<Esc>", "ab|c", 0},
                    ModeCase{"a|bc", 0, "vV", "a|bc", vim::kModeVisualLine},
                    ModeCase{"a|bc", 0, "VV", "a|bc", 0},
                    ModeCase{"a|bc", 0, "v<C-v>", "a|bc", vim::kModeVisualBlock},
                    ModeCase{"a|bc", 0, "<C-v>l<C-v>", "ab|c", 0},
                    ModeCase{"a|bc", 0, "<C-v>v", "a|bc", vim::kModeVisual},
                    ModeCase{"a|bc", 0, "i", "a|bc", editor_app::kModeInsert},
                    ModeCase{"a|bc", 0, "ix<Esc>", "ax|bc", 0},
                    ModeCase{"a|bc", 0, "i<Right><Right><Left>", "ab|c", editor_app::kModeInsert},
                    ModeCase{"ab|c\nx", 0, "i<Down>", "abc\nx|", editor_app::kModeInsert},
                    ModeCase{"a|bc", 0, ":", "a|bc", editor_app::kModeCommand},
                    ModeCase{"a|bc", 0, "/", "a|bc", editor_app::kModeSearch},
                    // A Visual motion extends; a count taken in Visual mode too.
                    ModeCase{"|abc def ghi", 0, "v2w", "[abc def ]|ghi", vim::kModeVisual},
                    ModeCase{"a|b\ncd\nef", 0, "v2<S-4>", "a[b\ncd]|\nef", vim::kModeVisual}));

TEST(ModeChanges, VisualCommandLineStartsWithTheVisualRange) {
  Pane pane("a|bc");
  // An empty prompt is not the same as no prompt: the key opened the command line, and there was
  // no range to put in it.
  EXPECT_EQ(pane.keys(":"), std::optional<std::string>{""});
  Pane visual("a|bc");
  EXPECT_EQ(visual.keys("vl:"), std::optional<std::string>{"'<,'>"});
  EXPECT_EQ(visual.marked(), "a[b]|c");
}

// The flag lives in the pane, so it lasts from one key to the next until a sideways motion clears
// it. In "$k" the caret is already on the first line, and the flag must survive a move that goes
// nowhere.
TEST(BlockLineEnd, DollarSetsItVerticalMovesKeepItSidewaysClearIt) {
  struct Case {
    const char* keys;
    bool flag;
  };
  const Case cases[] = {{"$", true},     {"$j", true},    {"$k", true},  {"$h", false},
                        {"<End>", true}, {"<S-4>", true}, {"$w", false}, {"$0", false}};
  for (const auto& c : cases) {
    Pane pane("a|bc\ndef\nghi");
    pane.keys("<C-v>");
    pane.keys(c.keys);
    EXPECT_EQ(pane.pane.vim.block_to_line_end, c.flag) << c.keys;
  }
}

TEST(KeysNotHandled, GPrefixesAndControlKeysAreLeftToTheEditor) {
  Pane pane("a|bc");
  auto context = pane.context();
  // The presses go to vim_key one at a time because Pane::keys drops the handled flag. The g is
  // taken as a prefix, and the t after it is handed back.
  const auto presses = vim_test::parse_keys("gt");
  EXPECT_TRUE(vim::vim_key(context, presses[0]).handled);
  EXPECT_FALSE(vim::vim_key(context, presses[1]).handled);
  EXPECT_FALSE(vim::vim_key(context, vim_test::parse_keys("<C-w>")[0]).handled);
  // Keys without a meaning do nothing to the text or the caret.
  pane.keys("JXsS~.");
  EXPECT_EQ(pane.marked(), "a|bc");
}

}  // namespace motions_test
