// The Vim key grammar of the focused pane, typed through the editor's update: counts, motions,
// operators and the unnamed register, text objects, Insert sessions, Visual and block modes,
// marks, the search prompt and the command line's text commands.
#include <gtest/gtest.h>

#include <optional>

#include "vessmer-editor/tests/vim_keys/key_editor.hpp"

namespace grammar_test {

using vim_keys_test::KeyEditor;

// Runs the bulk of the grammar as tables: a KeyCase gives the marked text before, the keys and the
// marked text after, and the one body of Keys opens an editor, types and compares text, caret,
// mode and, where asked, the unnamed register. In the notation | is the caret and square brackets
// enclose a selection, with the caret outside whichever end it is on. A register value ending in
// <lines> is linewise, and <empty> means that nothing was stored. The tests after the tables drive
// KeyEditor step by step, because they look at undo steps, the highlight, the command line or the
// status between keys.
constexpr std::uint8_t kNormal = editor_app::kModeNormal;
constexpr std::uint8_t kInsert = editor_app::kModeInsert;
// The Visual modes are compared by raw value: 4 and 5 here, and a plain 6 in the block case that
// stays in its mode.
constexpr std::uint8_t kVisual = 4;
constexpr std::uint8_t kVisualLine = 5;

// The mode defaults to Normal, so a case that ends elsewhere must name it. Since it comes before
// the register, a case that checks the register has to spell out kNormal as well.
struct KeyCase {
  const char* name;
  const char* before;
  const char* keys;
  const char* after;
  std::uint8_t mode = kNormal;
  // The unnamed register afterwards; nullptr when the case does not look at it.
  const char* unnamed = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace; a
// failure then prints the case name instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, TextCaretModeAndRegister) {
  const KeyCase& c = GetParam();
  KeyEditor e(c.before);
  e.type(c.keys);
  EXPECT_EQ(e.shown(), c.after);
  EXPECT_EQ(e.mode(), c.mode);
  // The null test comes first because a null pointer cannot be compared with a string.
  if (c.unnamed != nullptr) {
    EXPECT_EQ(e.unnamed(), c.unnamed);
  }
}

// The first case has 36 characters, so 30x leaves the last six; a 0 read as the line start would
// split the count. In 3jx the j moves one line only and leaves the 3 to x, which takes efg. After
// the overflowing count and after Escape, x deletes a single character, as if no count had been
// typed.
INSTANTIATE_TEST_SUITE_P(
    Counts, Keys,
    testing::Values(
        KeyCase{"a zero after a digit extends the count", "|abcdefghijklmnopqrstuvwxyzABCDEFGHIJ",
                "30x", "|EFGHIJ"},
        KeyCase{"a zero alone is the line start", "abc|d", "0", "|abcd"},
        KeyCase{"an overflowing count is dropped", "|abc", "99999999999999999999x", "|bc"},
        KeyCase{"a count j does not take stays for x", "|abcd\nefgh\nijkl", "3jx",
                "abcd\n|h\nijkl"},
        KeyCase{"G with a count past the end goes to the last line", "a|b\ncd\nef", "10G",
                "ab\ncd\n|ef"},
        KeyCase{"0 then G: 0 never starts a count", "ab\nc|d\nef", "0G", "ab\ncd\n|ef"},
        KeyCase{"gg with a count goes to that line", "ab\ncd\ne|f", "2gg", "ab\n|cd\nef"},
        KeyCase{"Escape drops a count", "|abc", "3<Esc>x", "|bc"}));

// The caret lies between characters, and e puts it before the last character of a word: the first
// e gives a|b, the second c|d. The $ goes past the last character but not past the break, and l
// treats the break as one more step, so two presses lead from a|b to the next line.
INSTANTIATE_TEST_SUITE_P(
    Motions, Keys,
    testing::Values(KeyCase{"w skips a blank line", "a|b\n\ncd", "w", "ab\n\n|cd"},
                    KeyCase{"e then e: the end of the next word", "|ab cd", "ee", "ab c|d"},
                    KeyCase{"l crosses the line break", "a|b\ncd", "ll", "ab\n|cd"},
                    KeyCase{"$ stops before the line break", "|abc\nd", "$", "abc|\nd"},
                    KeyCase{"arrows move in Normal mode", "|ab\ncd", "<Down><Right>", "ab\nc|d"},
                    KeyCase{"an unknown key does nothing", "a|b", "Q~", "a|b"}));

// 2d3w deletes 2 times 3 words, a to f. A linewise register value ends in a break even when dd on
// the last line removed the break before it, so that a later p can still put whole lines. After dy
// both operators are gone and the x acts alone, while dj drops the operator and still moves. r
// changes all the counted characters or none: 3rx with two characters left on the line does
// nothing, and 2rx ends with the caret before the last one replaced.
INSTANTIATE_TEST_SUITE_P(
    Operators, Keys,
    testing::Values(
        KeyCase{"counts before and after an operator multiply", "|a b c d e f g", "2d3w", "|g",
                kNormal, "a b c d e f "},
        KeyCase{"d$ keeps the line break", "a|bc\nd", "d$", "a|\nd", kNormal, "bc"},
        KeyCase{"d0 deletes up to the caret", "ab|cd", "d0", "|cd", kNormal, "ab"},
        KeyCase{"cw changes to the word's end and keeps the space", "|foo bar", "cwX<Esc>",
                "X| bar", kNormal, "foo"},
        KeyCase{"dd on a last line without a break takes the break before it", "ab\n|cd", "dd",
                "ab|", kNormal, "cd\n<lines>"},
        KeyCase{"cc leaves an empty line in Insert mode", "ab\n|cd\nef", "cc", "ab\n|\nef", kInsert,
                "cd\n<lines>"},
        KeyCase{"yy then p puts the line below", "|ab\ncd", "yyp", "ab\n|ab\ncd", kNormal,
                "ab\n<lines>"},
        KeyCase{"yy then P puts the line above", "ab\n|cd", "yyP", "ab\n|cd\ncd"},
        KeyCase{"Y yanks count lines", "|ab\ncd\nef", "2Y", "|ab\ncd\nef", kNormal,
                "ab\ncd\n<lines>"},
        KeyCase{"x never takes the line break", "a|bc\nd", "3x", "a|\nd", kNormal, "bc"},
        KeyCase{"x then p moves a character", "|abc", "xp", "b|ac", kNormal, "a"},
        KeyCase{"r with a count", "a|bcd", "2rx", "ax|xd"},
        KeyCase{"r that would pass the line end does nothing", "a|bc", "3rx", "a|bc"},
        KeyCase{"r then Escape cancels", "a|bc", "r<Esc>x", "a|c"},
        KeyCase{"dj moves and deletes nothing", "|ab\ncd", "dj", "ab\n|cd"},
        KeyCase{"two different operators do nothing", "a|bc", "dyx", "a|c"},
        KeyCase{"an operator then Escape changes nothing", "a|bc", "d<Esc>", "a|bc"},
        KeyCase{"inner word", "foo b|ar baz", "diw", "foo | baz", kNormal, "bar"},
        KeyCase{"a word takes the space after it", "foo b|ar baz", "daw", "foo |baz", kNormal,
                "bar "},
        KeyCase{"change inner word", "foo b|ar baz", "ciwqux<Esc>", "foo qux| baz"},
        KeyCase{"yank a word moves nothing", "foo b|ar baz", "yiw", "foo b|ar baz", kNormal, "bar"},
        KeyCase{"u undoes, Ctrl+R redoes", "a|bc", "xu<C-r>", "a|c"},
        KeyCase{"indent with no selection inserts the width", "|ab", ">", "    |ab"}));

// Escape leaves the caret where typing stopped, without a step back. Enter, Backspace and Delete
// pressed in Normal mode make their edit and end in Insert mode, which is why those cases expect
// kInsert. In the arrow case Right leads to ab|c and Down to xy|z, so the X lands before the z.
// The closer that comes with an opening bracket stays behind the caret, and Backspace between the
// two removes both.
INSTANTIATE_TEST_SUITE_P(
    Insert, Keys,
    testing::Values(
        KeyCase{"i types at the caret; Escape keeps the caret", "a|b", "iXY<Esc>", "aXY|b"},
        KeyCase{"a types after the caret", "a|b", "aX<Esc>", "abX|"},
        KeyCase{"A types at the line end", "|ab\nc", "AX<Esc>", "abX|\nc"},
        KeyCase{"I types at the first non-blank", "  a|b", "IX<Esc>", "  X|ab"},
        KeyCase{"o opens a line below", "a|b\nc", "oX<Esc>", "ab\nX|\nc"},
        KeyCase{"O opens a line above", "ab\n|c", "OX<Esc>", "ab\nX|\nc"},
        KeyCase{"Enter in Normal mode types count new lines", "a|b", "2<CR>", "a\n\n|b", kInsert},
        KeyCase{"Backspace in Normal mode deletes back", "ab|c", "<BS>", "a|c", kInsert},
        KeyCase{"Delete in Normal mode deletes forward count times", "a|bcd", "2<Del>", "a|d",
                kInsert},
        KeyCase{"Delete at the end of the text does nothing", "ab|", "i<Del>", "ab|", kInsert},
        KeyCase{"Backspace at offset 0 does nothing", "|ab", "i<BS>", "|ab", kInsert},
        KeyCase{"arrows move in Insert mode", "a|bc\nxyz", "i<Right><Down>X", "abc\nxyX|z",
                kInsert},
        KeyCase{"an opening bracket brings its closer", "|", "i(<Esc>", "(|)"},
        KeyCase{"Backspace between a pair takes both", "|", "i(<BS>", "|", kInsert},
        KeyCase{"Enter in Insert mode", "ab|", "a<CR>x", "ab\nx|", kInsert}));

// Operators take one character more than the brackets show when the caret is at the end: after vl
// the selection is [a]|bcd, yet y stores ab. In the same way vjd from the first a takes ab, the
// break and the c. The block append puts its text behind column 2, so the line ab, exactly two
// long, still gets it. A y in block mode is ignored, which leaves both the mode and the empty
// register as they were.
INSTANTIATE_TEST_SUITE_P(
    Visual, Keys,
    testing::Values(
        KeyCase{"y takes the caret's character too; caret and anchor stay", "|abcd", "vly",
                "[a]|bcd", kNormal, "ab"},
        KeyCase{"d over two lines", "|ab\ncd", "vjd", "|d", kNormal, "ab\nc"},
        KeyCase{"Visual line d", "a|b\ncd\nef", "Vjd", "|ef", kNormal, "ab\ncd\n<lines>"},
        KeyCase{"V in Visual line returns to Normal", "a|b\ncd", "VjV", "ab\nc|d"},
        KeyCase{"v in Visual line switches to characterwise", "a|b\ncd", "Vjv", "a[b\nc]|d",
                kVisual},
        KeyCase{"Escape collapses onto the caret", "a|bcd", "vll<Esc>", "abc|d"},
        KeyCase{"digits count a Visual motion", "|ab cd ef", "v2w", "[ab cd ]|ef", kVisual},
        KeyCase{"0 in Visual mode is the line start", "ab|c", "v0", "|[ab]c", kVisual},
        KeyCase{"Visual line indents its lines", "|a\nb", "Vj>", "[    a\n]|    b", kVisualLine},
        KeyCase{"c changes the selection", "|abcd", "vlcX<Esc>", "X|cd", kNormal, "ab"},
        KeyCase{"block append on every line at least that long", "|abc\nab\nabc", "<C-v>jjlA!<Esc>",
                "ab!|c\nab!\nab!c"},
        KeyCase{"block insert before the block", "a|bc\nabc", "<C-v>jIX<Esc>", "aX|bc\naXbc"},
        KeyCase{"block delete", "|abc\nabc", "<C-v>jld", "|c\nc", kNormal, "ab\nab"},
        KeyCase{"block y does nothing", "|abc\nabc", "<C-v>jy", "[abc\n]|abc", 6, "<empty>"}));

// The backquote returns to the exact offset, the apostrophe to the start of the line. In m$ the $
// sets no mark but runs as the motion, so the caret goes to the line end. In the last case the
// anchor stays at the d where v was pressed, and the jump puts the caret in front of the
// selection.
INSTANTIATE_TEST_SUITE_P(
    Marks, Keys,
    testing::Values(KeyCase{"set, move away, jump exactly", "ab|c\ndef", "mqG`q", "ab|c\ndef"},
                    KeyCase{"jump to the mark's line", "ab|c\ndef", "mqG'q", "|abc\ndef"},
                    KeyCase{"upper and lower case are different marks", "ab|c\ndef", "mQjmqk`q",
                            "abc\nde|f"},
                    KeyCase{"an unset mark does nothing", "a|bc", "`z", "a|bc"},
                    KeyCase{"a key that is no letter acts on its own", "a|bc", "m$", "abc|"},
                    KeyCase{"a jump in Visual mode extends it", "a|bc\ndef", "mqGv`q",
                            "a|[bc\n]def", kVisual}));

// In the wrap case the search lands on the second foo, n goes round to the first and N back to the
// second. A search left with Escape is not kept, so the n after it has nothing to look for.
// Without the g flag one match per line is replaced: banana becomes bXana. The empty pattern
// reuses na from the search before it, turning anna into anx. From Visual line mode the colon
// fills in the range of the selected lines, so the third line stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Prompts, Keys,
    testing::Values(
        KeyCase{"a search jumps to the next match", "|foo bar foo", "/foo<CR>", "foo bar |foo"},
        KeyCase{"n wraps around, N goes back", "f|oo bar foo", "/foo<CR>nN", "foo bar |foo"},
        KeyCase{"Backspace edits the search text", "|ab ac", "/ab<BS>c<CR>", "ab |ac"},
        KeyCase{"Escape leaves the search prompt", "|ab ab", "/ab<Esc>n", "|ab ab"},
        KeyCase{"Backspace on an empty command line returns to Normal", "a|b", ":<BS>x", "a|"},
        KeyCase{"substitute the first match on the line", "|banana\nbanana", ":s/a/b/<CR>",
                "|bbnana\nbanana"},
        KeyCase{"substitute with the g flag", "|banana", ":s/a/b/g<CR>", "|bbnbnb"},
        KeyCase{"substitute over the whole document", "|banana\nbanana", ":%s/an/X/<CR>",
                "|bXana\nbXana"},
        KeyCase{"substitute an empty pattern with the last search", "|banana\nanna",
                "/na<CR>:%s//x/<CR>", "ba|xna\nanx"},
        KeyCase{"substitute over the Visual lines", "a|aa\naaa\naaa", "Vj:s/a/b/g<CR>",
                "bbb\nb|bb\naaa"},
        KeyCase{"a command the table does not know does nothing", "a|b", ":frobnicate<CR>", "a|b"},
        KeyCase{"white space around a command is trimmed", "|aa", ":  s/a/b/  <CR>", "|ba"}));

TEST(InsertSession, ThreeWordsAreOneUndoStep) {
  KeyEditor e("x|");
  e.type("a one two three<Esc>");
  EXPECT_EQ(e.shown(), "x one two three|");
  e.type("u");
  EXPECT_EQ(e.text().text().to_string(), "x");
  // The first undo already took back the whole session, so a second one finds nothing and must
  // leave the text alone.
  e.type("u");
  EXPECT_EQ(e.text().text().to_string(), "x");
}

TEST(InsertSession, ChangeAndItsTypingAreOneUndoStep) {
  KeyEditor e("foo b|ar baz");
  // If the deletion were a step of its own, this single u would stop at the text without bar
  // instead of bringing it back.
  e.type("ciwqux<Esc>u");
  EXPECT_EQ(e.text().text().to_string(), "foo bar baz");
}

TEST(InsertSession, ReadOnlyDocumentStaysInNormalMode) {
  // On a writable document these keys lead to Insert mode. The shown text also proves that a and A
  // did not move the caret before being refused.
  for (const char* keys : {"i", "a", "A", "o", "<CR>", "<Del>"}) {
    KeyEditor e("a|b");
    e.document().read_only = true;
    e.type(keys);
    EXPECT_EQ(e.mode(), kNormal) << keys;
    EXPECT_EQ(e.shown(), "a|b") << keys;
  }
}

TEST(SearchHighlight, EscapeClearsItOnlyWithNothingPending) {
  KeyEditor e("|ab ab");
  e.type("/ab<CR>");
  const auto document = e.pane().document;
  EXPECT_EQ(e.app.highlight_document, std::optional{document});
  EXPECT_EQ(e.app.last_search, "ab");
  // This Escape only drops the waiting d; the highlight goes with the next one, when nothing is
  // pending.
  e.type("d<Esc>");
  EXPECT_EQ(e.app.highlight_document, std::optional{document});
  e.type("<Esc>");
  EXPECT_FALSE(e.app.highlight_document.has_value());
  e.type("n");  // the term stays
  // The search had moved to the second ab, so n wraps to the first and turns the highlight on
  // again.
  EXPECT_EQ(e.shown(), "|ab ab");
  EXPECT_EQ(e.app.highlight_document, std::optional{document});
  e.type(":noh<CR>");
  EXPECT_FALSE(e.app.highlight_document.has_value());
}

TEST(CommandLine, TypedTextIsSharedAndClearedOnLeaving) {
  KeyEditor e("a|b");
  e.type(":s/x");
  EXPECT_EQ(e.mode(), editor_app::kModeCommand);
  EXPECT_EQ(e.app.command_line, "s/x");
  e.type("<Esc>");
  EXPECT_EQ(e.mode(), kNormal);
  EXPECT_EQ(e.app.command_line, "");
  // A colon typed in Visual mode starts the line with the range of the selection already filled
  // in.
  e.type("vl:");
  EXPECT_EQ(e.app.command_line, "'<,'>");
  e.type("<Esc>");
  EXPECT_EQ(e.shown(), "ab|");  // the Visual selection is dropped
  // The search prompt shares command_line with the colon prompt, so it must start without the
  // range left from before.
  e.type("/q");
  EXPECT_EQ(e.mode(), editor_app::kModeSearch);
  EXPECT_EQ(e.app.command_line, "q");
}

TEST(CommandLine, BadPatternChangesNothing) {
  KeyEditor e("|a(b");
  // The text contains a parenthesis, so a pattern taken literally would have replaced it; an
  // unclosed group has to be rejected before any edit.
  e.type(":s/(/x/<CR>");
  EXPECT_EQ(e.shown(), "|a(b");
  EXPECT_TRUE(e.status().starts_with("Bad pattern: ")) << e.status();
  EXPECT_EQ(e.app.status->tone, editor_app::kToneFailure);
}

// The line looks like numbered BASIC and is still refused, so a leading number alone does not make
// the document a BASIC one.
TEST(CommandLine, RenumberOutsideBasic) {
  KeyEditor e("|10 print");
  e.type(":renumber<CR>");
  EXPECT_EQ(e.status(), "Renumber applies to BASIC files");
}

}  // namespace grammar_test
