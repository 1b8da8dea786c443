// Visual, Visual Line and Visual Block editing, the column insert, indentation and bracket
// matching.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vessmer-editor/src/vim/block.hpp"
#include "vessmer-editor/src/vim/brackets.hpp"
#include "vessmer-editor/tests/vim/vim_support.hpp"

namespace visual_test {

using vim_test::Pane;

// Both modes are spelled out in every row. A row can start inside a selection by marking it in the
// text and naming the Visual mode.
struct VisualCase {
  const char* before;
  std::uint8_t mode;
  const char* keys;
  const char* after;
  const char* unnamed;
  std::uint8_t mode_after;
};

void PrintTo(const VisualCase& c, std::ostream* out) {
  *out << c.before << " / " << c.keys;
}

class VisualEdits : public testing::TestWithParam<VisualCase> {};

// The bracketed text before the keys becomes the pane's selection, so block rows need no motions
// to build one.
TEST_P(VisualEdits, ChangeTextCaretAndRegister) {
  Pane pane(GetParam().before, GetParam().mode);
  pane.keys(GetParam().keys);
  EXPECT_EQ(pane.marked(), GetParam().after);
  EXPECT_EQ(pane.unnamed(), GetParam().unnamed);
  EXPECT_EQ(pane.pane.mode, GetParam().mode_after);
}

constexpr std::uint8_t kNormal = editor_app::kModeNormal;
constexpr std::uint8_t kInsert = editor_app::kModeInsert;
constexpr std::uint8_t kVisual = vim::kModeVisual;
constexpr std::uint8_t kLine = vim::kModeVisualLine;
constexpr std::uint8_t kBlock = vim::kModeVisualBlock;

// The brackets end before the caret, but the command also takes the character under it: vlly shows
// "[ab]|cd" and yanks "abc". A backward selection includes the anchor's character in the same way,
// so vhhd from "ab|cd" removes "abc".
INSTANTIATE_TEST_SUITE_P(
    Characters, VisualEdits,
    testing::Values(
        // The caret's own character belongs to the selection; a yank leaves both ends.
        VisualCase{"|abcd", kNormal, "vlly", "[ab]|cd", "abc", kNormal},
        VisualCase{"|abcd", kNormal, "vld", "|cd", "ab", kNormal},
        VisualCase{"|abcd", kNormal, "vlx", "|cd", "ab", kNormal},
        VisualCase{"|abcd", kNormal, "vl<Del>", "|cd", "ab", kNormal},
        VisualCase{"ab|cd", kNormal, "vhhd", "|d", "abc", kNormal},
        VisualCase{"|abcd", kNormal, "vlcX<Esc>", "X|cd", "ab", kNormal},
        VisualCase{"|abcd", kNormal, "vlcX", "X|cd", "ab", kInsert},
        VisualCase{"|ab\ncd", kNormal, "vjd", "|d", "ab\nc", kNormal},
        // Keys without a Visual meaning do nothing.
        VisualCase{"|abcd", kNormal, "vlpqz", "[a]|bcd", "<empty>", kVisual}));

// Whole lines are taken whatever the columns are, in either direction. Deleting the last line also
// removes the break before it, which leaves "a" without an empty line below.
INSTANTIATE_TEST_SUITE_P(
    Lines, VisualEdits,
    testing::Values(VisualCase{"a\nb|b\nc\nd", kNormal, "Vjd", "a\n|d", "bb\nc\n<lines>", kNormal},
                    VisualCase{"a\nb|b\nc", kNormal, "Vy", "a\nb|b\nc", "bb\n<lines>", kNormal},
                    VisualCase{"a\nb|b\nc", kNormal, "Vkd", "|c", "a\nbb\n<lines>", kNormal},
                    VisualCase{"a\n|b", kNormal, "Vd", "a|", "b\n<lines>", kNormal},
                    VisualCase{"a\nb|b\nc", kNormal, "VcX<Esc>", "a\nX|\nc", "bb\n<lines>",
                               kNormal}));

// Opposite corners fix the columns: "a[bcd\nefg]|h" covers columns 1 to 3 of both lines. The
// register joins the rows with breaks, and a line too short for the block gives an empty row, as
// in "bcd\n\nghi". A inserts after the right column and skips "ef", which does not reach it, but
// after $ it adds to the end of each line. <BS> while typing is repeated on the other lines as
// well.
INSTANTIATE_TEST_SUITE_P(
    Blocks, VisualEdits,
    testing::Values(
        VisualCase{"a|bcd\nefgh\nij", kNormal, "<C-v>jld", "a|d\neh\nij", "bc\nfg", kNormal},
        VisualCase{"a[bcd\nefg]|h", kBlock, "d", "a|\ne", "bcd\nfgh", kNormal},
        VisualCase{"a[bcd\nefg]|h", kBlock, "x", "a|\ne", "bcd\nfgh", kNormal},
        VisualCase{"a[bcd\nefg]|h", kBlock, "<Del>u", "a|bcd\nefgh", "bcd\nfgh", kNormal},
        // A shorter line loses only what it has of the block.
        VisualCase{"a[bcd\ne\nfgh]|i", kBlock, "d", "a|\ne\nf", "bcd\n\nghi", kNormal},
        // c and y do nothing to a block.
        VisualCase{"a[bcd\nefg]|h", kBlock, "cy", "a[bcd\nefg]|h", "<empty>", kBlock},
        // The column insert: I before the block, A after it, A after $ at every line end.
        VisualCase{"|abc\ndef\nghi", kNormal, "<C-v>jjIX<Esc>", "X|abc\nXdef\nXghi", "<empty>",
                   kNormal},
        VisualCase{"a[bcd\nef\ngh]|ij", kBlock, "AX<Esc>", "abcX|d\nef\nghiXj", "<empty>", kNormal},
        VisualCase{"a|bc\nde\nfghi", kNormal, "<C-v>jj$AX<Esc>", "abcX|\ndeX\nfghiX", "<empty>",
                   kNormal},
        VisualCase{"|ab\ncd", kNormal, "<C-v>jIXY<BS><Esc>", "X|ab\nXcd", "<empty>", kNormal},
        VisualCase{"|ab\ncd", kNormal, "<C-v>jIXY<Esc>u", "ab|\ncd", "<empty>", kNormal},
        VisualCase{"|ab\ncd", kNormal, "<C-v>jI<Esc>", "|ab\ncd", "<empty>", kNormal},
        VisualCase{"|ab\ncd", kNormal, "<C-v>IX<Esc>", "X|ab\ncd", "<empty>", kNormal}));

// Two characters on three lines must go with a single u, so neither the typing nor its copies may
// add steps of their own.
TEST(ColumnInsertUndo, TheWholeInsertIsOneStep) {
  Pane pane("|ab\ncd\nef");
  pane.keys("<C-v>jjIXY<Esc>");
  EXPECT_EQ(pane.text().text().to_string(), "XYab\nXYcd\nXYef");
  pane.keys("u");
  EXPECT_EQ(pane.text().text().to_string(), "ab\ncd\nef");
}

// Refusing the edit still ends Visual Block mode, so the user is not left in a selection that
// cannot be changed.
TEST(ReadOnlyBlock, DropsTheBlockAndKeepsTheText) {
  Pane pane("a[bcd\nefg]|h", kBlock);
  pane.document.read_only = true;
  pane.keys("d");
  EXPECT_EQ(pane.text().text().to_string(), "abcd\nefgh");
  EXPECT_EQ(pane.pane.mode, kNormal);

  Pane typed("a[bcd\nefg]|h", kBlock);
  typed.document.read_only = true;
  // The same rule when a character is typed straight into the block: the selection collapses at
  // the caret, offset 8, and the text stays.
  vim::type_into_block(typed.context(), "x");
  EXPECT_EQ(typed.marked(), "abcd\nefg|h");
  EXPECT_EQ(typed.pane.mode, kNormal);
}

TEST(StandardBlockTyping, InsertsAtTheRightColumnOnLongEnoughLinesAndMovesTheBlock) {
  Pane pane("a[b\nc\ndef]|g", kBlock);
  // The caret's column 3 is the right edge. Only "defg" is long enough, so the letter goes in
  // after "def" there, and "ab" and "c" stay as they are. Both corners then move one column to the
  // right: the anchor from 1 to 2 and the caret from 3 to 4.
  vim::type_into_block(pane.context(), "é");
  EXPECT_EQ(pane.marked(), "ab[\nc\ndefé]|g");
  EXPECT_EQ(pane.pane.mode, kBlock);
}

struct IndentCase {
  const char* before;
  std::uint8_t mode;
  const char* keys;
  const char* after;
};

void PrintTo(const IndentCase& c, std::ostream* out) {
  *out << c.before << " / " << c.keys;
}

class Indentation : public testing::TestWithParam<IndentCase> {};

TEST_P(Indentation, ShiftsLinesByTheIndentWidth) {
  Pane pane(GetParam().before, GetParam().mode);
  pane.keys(GetParam().keys);
  EXPECT_EQ(pane.marked(), GetParam().after);
}

// Columns are kept but clamped to the new line. In "  |x" the caret is in column 2, and once the
// two spaces are gone it stops at 1, behind the "x". In the last row the caret falls from column 5
// to 1 on "b", while the anchor stays in column 1. Undo clamps too: after ">" the caret is at 6,
// and "abc" ends at 3.
INSTANTIATE_TEST_SUITE_P(
    Keys, Indentation,
    testing::Values(
        // No selection: the indent width in spaces at the caret.
        IndentCase{"ab|c", kNormal, ">", "ab    |c"}, IndentCase{"ab|c", kNormal, ">u", "abc|"},
        // Selected lines, empty lines left alone, selection kept at the old columns.
        IndentCase{"a\n|b\n\nc", kNormal, "Vjj>", "a\n[    b\n\n]|    c"},
        IndentCase{"a\n|b\nc", kNormal, "Vj><Esc>u", "a\nb\nc|"},
        // Outdent removes at most the width in spaces, never a tab.
        IndentCase{"  |x", kNormal, "<", "x|"}, IndentCase{"      |x", kNormal, "<", "  x|"},
        IndentCase{"\t|x", kNormal, "<", "\t|x"},
        IndentCase{" [ a\n    b]|", kVisual, "<", "a[\nb]|"}));

// The count constructor of std::string repeats a single char, and the two-byte letters below need
// a longer piece.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Origins and results are byte offsets, but the search window counts characters. Only brackets of
// the same kind change the depth, so the "(" inside "{(})" does not stop the pair 0 and 2. In
// "((a)" the one closing bracket belongs to the inner "(", and the outer finds none. An origin
// past the end finds nothing.
TEST(Brackets, FindThePartnerAtTheSameDepth) {
  struct Case {
    std::string text;
    std::size_t origin;
    std::optional<std::size_t> match;
  };
  const Case cases[] = {
      {"(a[b]c)", 0, 6},
      {"(a[b]c)", 2, 4},
      {"(a[b]c)", 6, 0},
      {"(a[b]c)", 4, 2},
      {"{(})", 0, 2},
      {"((a)", 0, std::nullopt},
      {"(a))", 3, std::nullopt},
      {"abc", 1, std::nullopt},
      {"(", 5, std::nullopt},
      // The window: a partner 20000 characters away is found, 20001 is not.
      {"(" + std::string(19999, ' ') + ")", 0, 20000},
      {"(" + std::string(20000, ' ') + ")", 0, std::nullopt},
      {"(" + std::string(19999, ' ') + ")", 20000, 0},
      {"(" + std::string(20000, ' ') + ")", 20001, std::nullopt},
      // Two-byte characters count once each: the partner lies 39999 bytes away.
      {"(" + repeat("\xC3\xA9", 19999) + ")", 0, 39999},
      {"(" + repeat("\xC3\xA9", 20000) + ")", 0, std::nullopt},
      {"(" + repeat("\xC3\xA9", 19999) + ")", 39999, 0},
      {"(" + repeat("\xC3\xA9", 20000) + ")", 40001, std::nullopt},
  };
  for (const auto& c : cases) {
    // The failure message shows only the start of the text, since some cases are tens of thousands
    // of bytes long.
    EXPECT_EQ(brackets::find_match(c.text.data(), c.text.size(), c.origin, nullptr), c.match)
        << c.text.substr(0, 12) << " at " << c.origin;
  }
}

TEST(Brackets, ThePredicateKeepsStringsFromPairingWithCode) {
  const std::string text = "(\")\")";  // ( " ) " )
  // Offsets 1 to 3 are the string with its quotes, and the brackets at 0 and 4 are code.
  const auto in_string = [](std::size_t at) { return at >= 1 && at <= 3; };
  // A candidate counts only if it lies on the same side of the string boundary as the origin.
  const brackets::Predicate same_context = [&](std::size_t candidate, std::size_t origin) {
    return in_string(candidate) == in_string(origin);
  };
  // From 0 the search passes over the bracket at 2 and finds 4. Without a predicate every bracket
  // counts, and 2 comes first.
  EXPECT_EQ(brackets::find_match(text.data(), text.size(), 0, same_context), 4u);
  EXPECT_EQ(brackets::find_match(text.data(), text.size(), 0, nullptr), 2u);
  // From inside the string the only "(" lies in the code, so there is no partner.
  EXPECT_EQ(brackets::find_match(text.data(), text.size(), 2, same_context), std::nullopt);
}

}  // namespace visual_test
