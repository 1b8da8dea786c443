// Marks, the search repeat, the command line's commands (substitution with its flags,
// renumbering) and the one-line prompts.
#include <gtest/gtest.h>

#include "vessmer-editor/src/vim/basic_numbers.hpp"
#include "vessmer-editor/src/vim/ex.hpp"
#include "vessmer-editor/src/vim/marks.hpp"
#include "vessmer-editor/tests/vim/vim_support.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace ex_test {

using vessmer_text::CharOffset;
using vim_test::Pane;

// Marked text before, the keys to play, and marked text after. "|" is the caret and brackets
// enclose a selection.
struct MarkCase {
  const char* before;
  const char* keys;
  const char* after;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const MarkCase& c, std::ostream* out) {
  *out << c.before << " / " << c.keys;
}

class Marks : public testing::TestWithParam<MarkCase> {};

// In "mqG`q" the mark is set at column 2, G leaves for the last line, and the backquote returns to
// that exact column. The apostrophe in "mqG'q" returns only to the start of the marked line.
TEST_P(Marks, SetAndJump) {
  Pane pane(GetParam().before);
  pane.keys(GetParam().keys);
  EXPECT_EQ(pane.marked(), GetParam().after);
}

// Upper and lower case are separate marks: with Q on the first line and q on the second, each jump
// finds its own. In the Visual row G lands on offset 4, v anchors there, and the jump moves the
// caret to offset 1, so "bc" and the break are selected.
INSTANTIATE_TEST_SUITE_P(
    Keys, Marks,
    testing::Values(MarkCase{"ab|c\ndef", "mqG`q", "ab|c\ndef"},
                    MarkCase{"ab|c\ndef", "mqG'q", "|abc\ndef"},
                    MarkCase{"ab|c\ndef", "mQjmqk`Q", "ab|c\ndef"},
                    MarkCase{"ab|c\ndef", "mQjmqk`q", "abc\nde|f"},
                    MarkCase{"ab|c\ndef", "`z", "ab|c\ndef"},
                    // A key that is not a letter drops the mark command and acts on its own.
                    MarkCase{"a|bc", "m$", "abc|"},
                    // A letter is the mark's name even when no mark has it: nothing moves.
                    MarkCase{"a|bc", "`l", "a|bc"},
                    // A jump in Visual mode moves the caret and keeps the anchor.
                    MarkCase{"a|bc\ndef", "mqGv`q", "a[|bc\n]def"}));

// The mark is set at offset 5, then "0d$" empties the line. The stored offset stays 5 although the
// text now has length 0, and only the jump brings it into range, ending at offset 0.
TEST(Marks, EditsDoNotMoveThemAndJumpsClamp) {
  Pane pane("abcde|f");
  pane.keys("mq0d$");
  EXPECT_EQ(pane.document.marks.at('q'), CharOffset{5});
  pane.keys("`q");
  EXPECT_EQ(pane.marked(), "|");
}

// Like MarkCase, with the text of the last search added, since n and N repeat a search and do not
// take a term themselves.
struct SearchCase {
  const char* before;
  const char* term;
  const char* keys;
  const char* after;
};

void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.before << " / " << c.keys;
}

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, RepeatsTheLastSearchAroundTheDocument) {
  Pane pane(GetParam().before);
  // An id of its own for the pane, so the highlight check below can tell that this very document
  // was chosen.
  pane.pane.document = 7;
  // Set directly, as if a search had been run earlier; it must be there before the keys are
  // played.
  pane.app.last_search = GetParam().term;
  pane.keys(GetParam().keys);
  EXPECT_EQ(pane.marked(), GetParam().after);
  // Holds for the row whose term "x" is not found as well: repeating a search turns the highlight
  // on even when the caret stays.
  EXPECT_EQ(pane.app.highlight_document, std::optional<editor_app::DocumentId>{7});
}

// "na" stands at offsets 2 and 4 of "banana", so n from 4 wraps to 2 and N from 0 wraps back to 4.
// A single match wraps onto itself. The row with "éé" checks that the caret is placed by
// characters, not bytes, and "vn" extends the selection to the next match.
INSTANTIATE_TEST_SUITE_P(Keys, Search,
                         testing::Values(SearchCase{"ba|nana", "na", "n", "bana|na"},
                                         SearchCase{"bana|na", "na", "n", "ba|nana"},
                                         SearchCase{"|banana", "na", "N", "bana|na"},
                                         SearchCase{"bana|na", "na", "N", "ba|nana"},
                                         SearchCase{"|ab cd", "ab", "n", "|ab cd"},
                                         SearchCase{"|ab cd", "ab", "N", "|ab cd"},
                                         SearchCase{"|éé na", "na", "n", "éé |na"},
                                         SearchCase{"|abc", "x", "n", "|abc"},
                                         SearchCase{"|a\nb\na", "a", "vn", "[a\nb\n]|a"}));

// Escape and :noh clear only highlight_document. The search text stays, which is why a later n can
// switch the highlight on again.
TEST(Search, HighlightOffByEscapeOrNohButTheTextStays) {
  Pane pane("|banana");
  pane.app.last_search = "na";
  pane.keys("n");
  ASSERT_TRUE(pane.app.highlight_document);
  pane.keys("3<Esc>");  // a count is pending: Escape does not clear
  EXPECT_TRUE(pane.app.highlight_document);
  // Drops the pending 3 directly, so the next Escape meets no count and can clear the highlight.
  pane.pane.vim.count.reset();
  pane.keys("<Esc>");
  EXPECT_FALSE(pane.app.highlight_document);
  pane.keys("n");
  EXPECT_TRUE(pane.app.highlight_document);
  // The spaces around the command are ignored. An empty result means run_ex did the work itself
  // and leaves nothing for the editor.
  EXPECT_EQ(vim::run_ex(pane.context(), " noh "), std::nullopt);
  EXPECT_FALSE(pane.app.highlight_document);
  EXPECT_EQ(pane.app.last_search, "na");

  // With no earlier search there is nothing to repeat, so n must not turn the highlight on.
  Pane empty("|banana");
  empty.keys("n");
  EXPECT_FALSE(empty.app.highlight_document);
}

// The prompt stores its text as the last search before n or N can use it, moves to the first match
// after the caret, here offset 1, and returns the pane from search mode to Normal.
TEST(Search, ThePromptSetsTheTextAndSearchesForward) {
  Pane pane("|banana", editor_app::kModeSearch);
  vim::run_search_prompt(pane.context(), "an");
  EXPECT_EQ(pane.app.last_search, "an");
  EXPECT_EQ(pane.marked(), "b|anana");
  EXPECT_EQ(pane.pane.mode, editor_app::kModeNormal);
}

struct SubstituteCase {
  const char* before;
  const char* command;
  const char* after;
  // Matters only to commands with an empty pattern, which fall back on the last search; other rows
  // can leave it out.
  const char* last_search = "";
};

void PrintTo(const SubstituteCase& c, std::ostream* out) {
  *out << c.before << " / " << c.command;
}

class Substitute : public testing::TestWithParam<SubstituteCase> {};

TEST_P(Substitute, ReplacesOnTheScopedLines) {
  Pane pane(GetParam().before);
  pane.app.last_search = GetParam().last_search;
  // Substitution is finished inside run_ex, so nothing is handed back to the editor.
  EXPECT_EQ(vim::run_ex(pane.context(), GetParam().command), std::nullopt);
  EXPECT_EQ(pane.text().text().to_string(), GetParam().after);
  // No message appears on success, nor when the command matched nothing.
  EXPECT_FALSE(pane.app.status);
}

// Without g only the first match on each line changes, and without % only the caret's line. The
// closing slash may be left out, but "s/a" has no replacement part and changes nothing. An empty
// pattern takes the last search: with "na", "banana" becomes "baxna"; with none the text stays.
// Patterns are regular expressions, so "a+" takes the whole run "aaa" and "." matches each of the
// seven characters. Case counts unless i is given.
INSTANTIATE_TEST_SUITE_P(
    Commands, Substitute,
    testing::Values(SubstituteCase{"|banana", "s/a/b/", "bbnana"},
                    SubstituteCase{"|banana", "s/a/b/g", "bbnbnb"},
                    SubstituteCase{"|banana", "s/a/b", "bbnana"},
                    SubstituteCase{"|banana", "s/a", "banana"},
                    SubstituteCase{"banana\nban|ana", "s/a/b/g", "banana\nbbnbnb"},
                    SubstituteCase{"|banana\n\nbanana", "%s/a/b/", "bbnana\n\nbbnana"},
                    SubstituteCase{"|banana\nbanana", "%s/a/b/gi", "bbnbnb\nbbnbnb"},
                    SubstituteCase{"|banana\nbanana", "%s//x/", "banana\nbanana"},
                    SubstituteCase{"|banana\nbanana", "%s//x/", "baxna\nbaxna", "na"},
                    SubstituteCase{"|baaad", "s/a+/X/", "bXd"},
                    SubstituteCase{"|Banana", "s/b/x/", "Banana"},
                    SubstituteCase{"|a.c abc", "s/./-/g", "-------"}));

// The selection starts and ends in the middle of a line, yet whole lines are substituted: both
// letters change on the second, third and fourth lines, while the first and last stay.
TEST(Substitute, VisualLinesRunFromTheAnchorLineToTheCaretLine) {
  Pane pane("a\na[a\naa\na]|a\na");
  vim::run_ex(pane.context(), "'<,'>s/a/x/g");
  EXPECT_EQ(pane.text().text().to_string(), "a\nxx\nxx\nxx\na");
}

// "(" opens a group that is never closed, so the pattern cannot be compiled. The text contains a
// "(" to show that it is not searched for literally instead.
TEST(Substitute, ABadPatternChangesNothingAndSaysWhy) {
  Pane pane("|banana\n(");
  vim::run_ex(pane.context(), "%s/(/x/");
  EXPECT_EQ(pane.text().text().to_string(), "banana\n(");
  // Stops here if there is no status, since the lines below dereference it.
  ASSERT_TRUE(pane.app.status);
  EXPECT_TRUE(pane.app.status->text.starts_with("Bad pattern: ")) << pane.app.status->text;
  EXPECT_EQ(pane.app.status->tone, editor_app::kToneFailure);
}

// One u takes back the changes on both lines.
TEST(Substitute, IsOneUndoStepAndNothingWhenReadOnly) {
  Pane pane("|banana\nbanana");
  vim::run_ex(pane.context(), "%s/a/b/g");
  pane.keys("u");
  EXPECT_EQ(pane.text().text().to_string(), "banana\nbanana");

  Pane locked("|banana");
  locked.document.read_only = true;
  vim::run_ex(locked.context(), "s/a/b/g");
  EXPECT_EQ(locked.text().text().to_string(), "banana");
}

// The kind carries the scope, so "%" and "'<,'>" are cut from the substitute text. Renumber keeps
// its whole text because parse_renumber reads the command word too. File names are trimmed.
// Commands that need a name, "e" and "tabe", give nothing without one, and neither does a known
// command with words it does not take, such as "sp x".
TEST(ExTable, NamesWhatTheEditorMustDo) {
  using vim::ExKind;
  struct Case {
    const char* text;
    std::optional<vim::ExCommand> command;
  };
  const Case cases[] = {
      {"q", vim::ExCommand{ExKind::Quit, ""}},
      {"  q!  ", vim::ExCommand{ExKind::QuitForce, ""}},
      {"sp", vim::ExCommand{ExKind::Split, ""}},
      {"split", vim::ExCommand{ExKind::Split, ""}},
      {"vs", vim::ExCommand{ExKind::VerticalSplit, ""}},
      {"vsp", vim::ExCommand{ExKind::VerticalSplit, ""}},
      {"vsplit", vim::ExCommand{ExKind::VerticalSplit, ""}},
      {"tabc", vim::ExCommand{ExKind::TabClose, ""}},
      {"tabe   notes.txt ", vim::ExCommand{ExKind::TabEdit, "notes.txt"}},
      {"gdiff", vim::ExCommand{ExKind::GitDiff, ""}},
      {"gdiff staged", vim::ExCommand{ExKind::GitDiffStaged, ""}},
      {"gdiff unstaged", vim::ExCommand{ExKind::GitDiffUnstaged, ""}},
      {"preview", vim::ExCommand{ExKind::Preview, ""}},
      {"mdpreview", vim::ExCommand{ExKind::Preview, ""}},
      {"compare", vim::ExCommand{ExKind::Compare, ""}},
      {"renumber 100 5", vim::ExCommand{ExKind::Renumber, "renumber 100 5"}},
      {"e src/main.c", vim::ExCommand{ExKind::Edit, "src/main.c"}},
      {"w", vim::ExCommand{ExKind::Write, ""}},
      {"wq", vim::ExCommand{ExKind::WriteQuit, ""}},
      {"w out.prg", vim::ExCommand{ExKind::WriteAs, "out.prg"}},
      {"'<,'>s/a/b/g", vim::ExCommand{ExKind::SubstituteVisual, "s/a/b/g"}},
      {"%s/a/b/", vim::ExCommand{ExKind::SubstituteAll, "s/a/b/"}},
      {"s/a/b/", vim::ExCommand{ExKind::Substitute, "s/a/b/"}},
      {"noh", vim::ExCommand{ExKind::NoHighlight, ""}},
      {"nohlsearch", vim::ExCommand{ExKind::NoHighlight, ""}},
      {"tabe", std::nullopt},
      {"e", std::nullopt},
      {"qa", std::nullopt},
      {"sp x", std::nullopt},
      {"wqa", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(vim::parse_ex(c.text), c.command) << c.text;
}

// A document holding bytes has no text to edit, so the context is put together by hand here
// instead of coming from a Pane made of marked text.
TEST(ExTable, SavingTheByteViewIsRefused) {
  editor_app::EditorApp app;
  editor_app::EditorDocument bytes(editor_app::ByteContent{"abc"});
  editor_app::EditorPane pane;
  const editor_app::EditContext context{.pane = pane,
                                        .document = bytes,
                                        .registers = app.registers,
                                        .last_search = app.last_search,
                                        .editor = app,
                                        .status = app.status,
                                        .wrap_columns = std::nullopt};
  for (const char* command : {"w", "wq", "w copy.bin"}) {
    // Cleared each time, so the message has to come from this command and not from the one before.
    app.status.reset();
    EXPECT_EQ(vim::run_ex(context, command), std::nullopt) << command;
    EXPECT_EQ(app.status,
              (editor_app::StatusLine{"Byte view is read-only", editor_app::kToneAttention}));
  }
  // These work on text, so for bytes run_ex ends them itself. Even gdiff and preview are not
  // passed on to the editor, while q below still is.
  for (const char* command : {"s/a/b/", "%s/a/b/", "gdiff", "preview", "renumber"})
    EXPECT_EQ(vim::run_ex(context, command), std::nullopt) << command;
  EXPECT_EQ(vim::run_ex(context, "q"), (vim::ExCommand{vim::ExKind::Quit, ""}));
}

// Start and step are both 10 unless given. One leading plus is accepted, two are not, and a minus
// is refused. The largest number is 4294967295, the top of 32 unsigned bits; one more is reported
// as no line number, not wrapped to 0. Another command word gives NotRenumber, which is different
// from a Message about bad arguments.
TEST(Renumber, ParsesStartAndStep) {
  using namespace vim::renumber_command;
  struct Case {
    const char* text;
    vim::RenumberCommand parsed;
  };
  const Case cases[] = {
      {"renumber", Arguments{10, 10}},
      {"renum", Arguments{10, 10}},
      {"renum 100", Arguments{100, 10}},
      {"renumber 100 5", Arguments{100, 5}},
      {"renumber +5 +2", Arguments{5, 2}},
      {"renumber\t7", Arguments{7, 10}},
      {"renumber 10 x", Message{"Renumber: step 'x' is not a line number"}},
      {"renumber 1 2 3", Message{"Renumber: takes a start and a step, not '3'"}},
      {"renum -3", Message{"Renumber: start '-3' is not a line number"}},
      {"renumber 4294967296", Message{"Renumber: start '4294967296' is not a line number"}},
      {"renumber 4294967295", Arguments{4294967295u, 10}},
      {"renumber ++1", Message{"Renumber: start '++1' is not a line number"}},
      {"rename", NotRenumber{}},
  };
  for (const auto& c : cases) EXPECT_EQ(vim::parse_renumber(c.text), c.parsed) << c.text;
}

// One listing with the numbering asked for. Equal before and after texts mean that the listing
// must not be edited at all.
struct RenumberCase {
  const char* language;
  const char* before;
  std::uint32_t start;
  std::uint32_t step;
  const char* after;
  const char* status;
  std::uint8_t tone;
};

void PrintTo(const RenumberCase& c, std::ostream* out) {
  *out << c.before;
}

class Renumbering : public testing::TestWithParam<RenumberCase> {};

TEST_P(Renumbering, RewritesTheListingAndReports) {
  Pane pane(GetParam().before);
  pane.document.language = vessmer_text::lang::by_id(GetParam().language);
  // Taken before the call, to tell an untouched document from one rewritten with the same text.
  const auto revision = pane.text().revision();
  const auto status = vim::renumber(pane.document, GetParam().start, GetParam().step);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, GetParam().status);
  EXPECT_EQ(status->tone, GetParam().tone);
  EXPECT_EQ(pane.text().text().to_string(), GetParam().after);
  // One side is made a string_view so the characters are compared; two plain pointers would be
  // compared by address.
  if (std::string_view(GetParam().after) == GetParam().before) {
    EXPECT_EQ(pane.text().revision(), revision);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, Renumbering,
    testing::Values(
        RenumberCase{"basic", "10 PRINT\n20 GOTO 10\n30 END", 100, 10,
                     "100 PRINT\n110 GOTO 100\n120 END", "Renumbered 3 lines from 100 by 10", 0},
        RenumberCase{"basic-65", "1 PRINT\n2 TRAP 1", 10, 10, "10 PRINT\n20 TRAP 10",
                     "Renumbered 2 lines from 10 by 10", 0},
        RenumberCase{"basic", "10 PRINT\n20 GOTO 10\n30 END", 10, 10,
                     "10 PRINT\n20 GOTO 10\n30 END",
                     "Already numbered from 10 by 10 — nothing to change", 0},
        RenumberCase{"basic", "10 GOTO 99\n20 END", 100, 10, "100 GOTO 99\n110 END",
                     "Renumbered 2 lines; 1 reference(s) point at no line and were left alone: "
                     "99 (line 1)",
                     2},
        RenumberCase{"basic", "10 PRINT\n20 END", 10, 0, "10 PRINT\n20 END",
                     "Renumber: a step of 0 would give every line the same number", 2},
        RenumberCase{"c", "10 PRINT", 10, 10, "10 PRINT", "Renumber applies to BASIC files", 1}));

// A parser message reaches the status line with the failure tone, and the listing is still
// numbered from 10, so the next command starts from the same text.
TEST(Renumbering, TheCommandLineReportsParserMessagesAsFailures) {
  Pane pane("10 PRINT");
  pane.document.language = vessmer_text::lang::by_id("basic");
  vim::run_ex(pane.context(), "renumber 10 x");
  EXPECT_EQ(pane.app.status, (editor_app::StatusLine{"Renumber: step 'x' is not a line number",
                                                     editor_app::kToneFailure}));
  vim::run_ex(pane.context(), "renum 100");
  EXPECT_EQ(pane.text().text().to_string(), "100 PRINT");
  pane.document.read_only = true;
  // A read-only document gives no status at all, unlike the refusals in the table above, which
  // each return a message.
  EXPECT_FALSE(vim::renumber(pane.document, 5, 5));
}

TEST(Prompts, GoToLineAndMarks) {
  std::string text;
  // Each of the 20 lines ends with a break, so there is one more, empty, line with index 20.
  for (int i = 0; i < 20; ++i) text += "l" + std::to_string(i) + "\n";
  struct Case {
    const char* text;
    std::size_t line;
  };
  const Case lines[] = {{"+12", 11}, {" 3 ", 2}, {"-3", 0}, {"12a", 0},
                        {"", 0},     {"+", 0},   {"0", 0},  {"99", 20}};
  for (const auto& c : lines) {
    Pane pane("|" + text);
    vim::run_prompt(pane.context(), vim::PromptKind::GoToLine, c.text);
    EXPECT_EQ(pane.text().offset_to_position(pane.pane.caret())->line, c.line) << c.text;
  }

  Pane pane("ab|c");
  const auto context = pane.context();
  vim::run_prompt(context, vim::PromptKind::SetMark, "ab");
  EXPECT_EQ(pane.app.status, (editor_app::StatusLine{"A mark must be one letter", 1}));
  vim::run_prompt(context, vim::PromptKind::SetMark, "Q");
  EXPECT_EQ(pane.app.status, (editor_app::StatusLine{"Mark Q set", 0}));
  // Q was just set, but q is a different mark, so this jump reports it as missing and the caret
  // stays.
  vim::run_prompt(context, vim::PromptKind::JumpToMark, "q");
  EXPECT_EQ(pane.app.status, (editor_app::StatusLine{"Mark q is not set", 1}));
  // Moves the caret away first, so the position checked after the jump can only come from the
  // mark.
  pane.keys("0");
  vim::run_prompt(context, vim::PromptKind::JumpToMark, "Q");
  EXPECT_EQ(pane.app.status, (editor_app::StatusLine{"Jumped to mark Q", 0}));
  EXPECT_EQ(pane.marked(), "ab|c");
  vim::run_prompt(context, vim::PromptKind::JumpToMark, "1");
  EXPECT_EQ(pane.app.status, (editor_app::StatusLine{"A mark must be one letter", 1}));
}

}  // namespace ex_test
