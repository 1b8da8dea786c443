// Operators, registers, the single-key edits and the ways into Insert mode, as key tables:
// text and caret before, keys, text and caret after, and what the unnamed register holds.
#include <gtest/gtest.h>

#include "vessmer-editor/src/vim/operators.hpp"
#include "vessmer-editor/tests/vim/vim_support.hpp"

namespace operators_test {

using vessmer_text::CharOffset;
using vim_test::Pane;

// The register is compared in every row, so "<empty>" is a real expectation: these keys must not
// have stored anything. As in the motion tables, mode is the mode after the keys.
struct EditCase {
  const char* before;
  const char* keys;
  const char* after;
  const char* unnamed;  // "<empty>", or the text with "<lines>" when line-wise
  std::uint8_t mode = editor_app::kModeNormal;
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.before << " / " << c.keys;
}

class Edits : public testing::TestWithParam<EditCase> {};

TEST_P(Edits, ChangeTextCaretAndRegister) {
  Pane pane(GetParam().before);
  pane.keys(GetParam().keys);
  EXPECT_EQ(pane.marked(), GetParam().after);
  // A line-wise value carries its own break before the marker, which is why whole lines are
  // expected as "bb\n<lines>", even when the line was the last and had no break in the text.
  EXPECT_EQ(pane.unnamed(), GetParam().unnamed);
  EXPECT_EQ(pane.pane.mode, GetParam().mode);
}

constexpr std::uint8_t kInsert = editor_app::kModeInsert;

// In 2d3w the counts give 6 words, so "a" to "f" go and "g h" stays. A count past the end takes
// what there is: d5d on three lines removes three. Deleting the last line also removes the break
// before it. cw stops at the end of the word, while dw takes the space too. daw takes the space
// after the word, or the one before it when none follows.
INSTANTIATE_TEST_SUITE_P(
    Operators, Edits,
    testing::Values(
        // Words: counts before and after the operator multiply.
        EditCase{"|a b c d e f g h", "2d3w", "|g h", "a b c d e f "},
        EditCase{"|foo bar", "dw", "|bar", "foo "},
        EditCase{"foo b|ar baz", "db", "foo |ar baz", "b"},
        EditCase{"f|oo bar", "de", "f| bar", "oo"}, EditCase{"|foo bar", "yw", "|foo bar", "foo "},
        EditCase{"|foo bar", "cwx<Esc>", "x| bar", "foo"},
        EditCase{"|foo bar", "cw", "| bar", "foo", kInsert},
        // Line ends and starts: d$ keeps the break; d0 keeps the caret's character.
        EditCase{"a|bc\nd", "d$", "a|\nd", "bc"}, EditCase{"a|bc\nde\nf", "2d$", "a|\nf", "bc\nde"},
        EditCase{"a|bc\nd", "d<S-4>", "a|\nd", "bc"}, EditCase{"ab|c", "d0", "|c", "ab"},
        EditCase{"ab|c", "c0", "|c", "ab", kInsert},
        // Whole lines.
        EditCase{"a\nb|b\nc", "dd", "a\n|c", "bb\n<lines>"},
        EditCase{"a\nb\n|c", "dd", "a\nb|", "c\n<lines>"},
        EditCase{"|a\nb\nc\nd", "2dd", "|c\nd", "a\nb\n<lines>"},
        EditCase{"|a\nb\nc", "d5d", "|", "a\nb\nc\n<lines>"},
        EditCase{"a\nb|b\nc", "cc", "a\n|\nc", "bb\n<lines>", kInsert},
        EditCase{"a\nb|b\nc", "yy", "a\nb|b\nc", "bb\n<lines>"},
        EditCase{"a\nb|b\nc", "Y", "a\nb|b\nc", "bb\n<lines>"},
        EditCase{"a|a\nb\nc", "2Y", "a|a\nb\nc", "aa\nb\n<lines>"},
        // Word objects.
        EditCase{"foo b|ar baz", "diw", "foo | baz", "bar"},
        EditCase{"foo b|ar baz", "daw", "foo |baz", "bar "},
        EditCase{"foo b|ar", "daw", "foo|", " bar"},
        EditCase{"foo b|ar baz", "ciwX<Esc>", "foo X| baz", "bar"},
        EditCase{"foo b|ar baz", "yaw", "foo b|ar baz", "bar "},
        EditCase{"|a b c d", "d2aw", "|c d", "a b "},
        EditCase{"foo b|ar", "dix", "foo b|ar", "<empty>"},
        // Mixed operators and unknown completions do nothing; dj moves and deletes nothing.
        EditCase{"|foo bar", "dc", "|foo bar", "<empty>"},
        EditCase{"|foo bar", "yd", "|foo bar", "<empty>"},
        EditCase{"|ab\ncd", "dj", "ab\n|cd", "<empty>"}));

// A count that is too large is treated in two ways: 3x with two characters left deletes both, but
// 3r with two left replaces nothing. A character put leaves the caret before the first inserted
// character. Undo does not bring the old caret back: typing XY at 4 leaves it at 6, and after u it
// is still at 6, inside the restored "bar".
INSTANTIATE_TEST_SUITE_P(
    SingleKeys, Edits,
    testing::Values(
        // x never takes the line break.
        EditCase{"ab|cd\ne", "3x", "ab|\ne", "cd"}, EditCase{"a|bcd", "2x", "a|d", "bc"},
        EditCase{"ab|\ncd", "x", "ab|\ncd", "<empty>"},
        // r replaces count characters and lands on the last.
        EditCase{"a|bcd", "3rx", "axx|x", "<empty>"}, EditCase{"ab|cd", "3rx", "ab|cd", "<empty>"},
        EditCase{"a|bc", "r<Esc>", "a|bc", "<empty>"}, EditCase{"a|bc", "ré", "a|éc", "<empty>"},
        // Put after and before, character and line values.
        EditCase{"a\nb|b\nc", "yyp", "a\nbb\n|bb\nc", "bb\n<lines>"},
        EditCase{"a\nb|b\nc", "yyP", "a\n|bb\nbb\nc", "bb\n<lines>"},
        EditCase{"a\nb|b", "yyp", "a\nbb\n|bb", "bb\n<lines>"}, EditCase{"|ab", "xp", "b|a", "a"},
        EditCase{"|ab", "xP", "|ab", "a"}, EditCase{"|ab", "x3p", "b|aaa", "a"},
        EditCase{"|ab", "p", "|ab", "<empty>"},
        // Undo and redo: one command is one step, typing included.
        EditCase{"foo b|ar baz", "ciwXY<Esc>u", "foo ba|r baz", "bar"},
        EditCase{"foo b|ar baz", "ciwXY<Esc>u<C-r>", "foo XY| baz", "bar"},
        EditCase{"|abc", "xxuu", "|abc", "b"}));

INSTANTIATE_TEST_SUITE_P(
    InsertEntries, Edits,
    testing::Values(EditCase{"a|bc", "a", "ab|c", "<empty>", kInsert},
                    EditCase{"ab|c\nd", "a", "abc|\nd", "<empty>", kInsert},
                    EditCase{"  a|bc", "A", "  abc|", "<empty>", kInsert},
                    EditCase{"  a|bc", "I", "  |abc", "<empty>", kInsert},
                    EditCase{" \t |", "I", " \t |", "<empty>", kInsert},
                    EditCase{"a|b\nc", "o", "ab\n|\nc", "<empty>", kInsert},
                    EditCase{"a|b\nc", "O", "|\nab\nc", "<empty>", kInsert},
                    EditCase{"  a|b\nc", "o", "  ab\n  |\nc", "<empty>", kInsert},
                    EditCase{"  a|b", "O", "  |\n  ab", "<empty>", kInsert},
                    EditCase{"  x\nab|", "O", "  x\n  |\nab", "<empty>", kInsert},
                    EditCase{"a|b", "oxy<Esc>u", "ab|", "<empty>"}));

TEST(ReadOnly, EditsDoNothingYankAndMotionsWork) {
  const char* keys[] = {"dd", "x", "3rx", "cwq", "p", "P", "o", "O", "a", "A", "I", "i", ">"};
  for (const char* typed : keys) {
    Pane pane("a\nb|b\nc");
    // The register is filled first so that p and P have something to put. With an empty register
    // they would change nothing even in a writable document.
    pane.app.registers.record(
        std::nullopt, vessmer_text::Append::No,
        vessmer_text::RegisterText::make("z", vessmer_text::Shape::Characterwise));
    pane.document.read_only = true;
    pane.keys(typed);
    // The whole text is compared without the caret, since the rule under test concerns the text
    // and the mode. The q in "cwq" would show up in it if cw had entered Insert mode.
    EXPECT_EQ(pane.text().text().to_string(), "a\nbb\nc") << typed;
    EXPECT_EQ(pane.pane.mode, editor_app::kModeNormal) << typed;
  }
  Pane pane("a\nb|b\nc");
  pane.document.read_only = true;
  // Yanking only reads the text, so it works here. The j then keeps column 1, which on "c" is the
  // end of the line.
  pane.keys("yyj");
  EXPECT_EQ(pane.unnamed(), "bb\n<lines>");
  EXPECT_EQ(pane.marked(), "a\nbb\nc|");
}

TEST(OperatorCounts, AProductPastSixtyFourBitsDoesNothing) {
  Pane pane("|a b c");
  auto context = pane.context();
  // The product would be 2 to the power 80. Cut to 64 bits it would be 0, so the overflow must be
  // caught, not computed.
  pane.pane.vim.count = 1ull << 40;
  vim::operator_motion(context, vim::Operator::Delete, 1ull << 40, "w");
  EXPECT_EQ(pane.marked(), "|a b c");
  // The count is used up even though nothing was deleted, so it cannot leak into the next command.
  EXPECT_FALSE(pane.pane.vim.count);
}

TEST(VisualRange, CoversTheCaretCharacterOrWholeLines) {
  Pane chars("a[bc]|d");
  chars.pane.mode = vim::kModeVisual;
  // The caret is at 3, in front of "d", and that character belongs to the selection, so the range
  // ends at 4.
  EXPECT_EQ(vim::visual_range(chars.pane, chars.text()),
            (vim::OperatorRange{CharOffset{1}, CharOffset{4}, false}));
  Pane at_end("ab|");
  at_end.pane.mode = vim::kModeVisual;
  // At the end of the text the caret has no character under it and there is no selection either,
  // so no range results.
  EXPECT_FALSE(vim::visual_range(at_end.pane, at_end.text()));
  Pane lines("a\nb|[c\nd]e\nf");
  lines.pane.mode = vim::kModeVisualLine;
  // The selection runs from 3 to 6, inside "bc" and "de". It grows to both whole lines, from 2 up
  // to 8, including the break at 7.
  EXPECT_EQ(vim::visual_range(lines.pane, lines.text()),
            (vim::OperatorRange{CharOffset{2}, CharOffset{8}, true}));
}

TEST(OpenLine, BasicNumbersComeFromTheNeighbours) {
  struct Case {
    const char* before;
    const char* language;
    bool always;
    bool below;
    const char* after;
  };
  // Between 10 and 20 the new line gets 15, and below the last line, 20, it gets 30. After an
  // unnumbered REM line nothing is added unless numbering is forced, and forcing it has no effect
  // in a language other than BASIC.
  const Case cases[] = {
      {"10 PRINT|\n20 END", "basic", true, true, "10 PRINT\n15 |\n20 END"},
      {"10 PRINT|\n20 END", "basic", false, true, "10 PRINT\n15 |\n20 END"},
      {"10 PRINT\n20 E|ND", "basic-65", false, true, "10 PRINT\n20 END\n30 |"},
      {"REM|\n20 END", "basic", false, true, "REM\n|\n20 END"},
      {"10 PRINT|\n20 END", "c", true, true, "10 PRINT\n|\n20 END"},
      {"10 PRINT\n20 E|ND", "basic", false, false, "10 PRINT\n15 |\n20 END"},
  };
  for (const auto& c : cases) {
    Pane pane(c.before);
    const auto* language = vessmer_text::lang::by_id(c.language);
    // An unknown id would give null, so the test stops here before the language is used.
    ASSERT_NE(language, nullptr) << c.language;
    pane.document.language = language;
    vim::open_line(pane.context(), c.below, c.always);
    EXPECT_EQ(pane.marked(), c.after) << c.before;
  }
}

TEST(OpenLine, CtrlEnterAlwaysNumbersInNormalAndInsertMode) {
  struct Case {
    const char* before;
    std::uint8_t mode;
    const char* keys;
    const char* after;
  };
  // With Ctrl the line is numbered even next to an unnumbered one: REM has no number, and 10 fits
  // below 20. Adding Shift opens the line above, between 10 and 20. Plain <CR> in Normal mode
  // changes nothing.
  const Case cases[] = {
      {"REM|\n20 END", editor_app::kModeNormal, "<C-CR>", "REM\n10 |\n20 END"},
      {"10 A\n20 E|ND", editor_app::kModeInsert, "<C-S-CR>", "10 A\n15 |\n20 END"},
      {"10 A|\n20 END", editor_app::kModeNormal, "<CR>", "10 A|\n20 END"},
  };
  for (const auto& c : cases) {
    Pane pane(c.before, c.mode);
    pane.document.language = vessmer_text::lang::by_id("basic");
    pane.keys(c.keys);
    EXPECT_EQ(pane.marked(), c.after) << c.keys;
  }
}

TEST(OpenLine, NoFreeNumberIsReportedAndTheLineOpensUnnumbered) {
  // No whole number lies between 10 and 11. The line must open all the same, so the shortage costs
  // the number and not the command.
  Pane pane("10 A|\n11 B");
  pane.document.language = vessmer_text::lang::by_id("basic");
  vim::open_line(pane.context(), true, false);
  EXPECT_EQ(pane.marked(), "10 A\n|\n11 B");
  // The status is checked first because the next lines read through it.
  ASSERT_TRUE(pane.app.status);
  EXPECT_EQ(pane.app.status->text,
            "No free line number between 10 and 11 — Edit ▸ Renumber BASIC Lines makes room");
  EXPECT_EQ(pane.app.status->tone, editor_app::kToneNeutral);
}

}  // namespace operators_test
