/*
 * Sends key presses to an editor built from marked text and compares what the text, caret and
 * selection become. In the marks "|" is the caret and "[" and "]" enclose the selection, so one
 * string states both content and position. Most tests are tables that go through run_cases, which
 * builds an editor for each row, plays the keys with send and compares the marked result. Tests
 * that also care about a shortcut's outcome, the pane's mode or undo call send themselves and look
 * at the editor between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/typing/edit_keys.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace edit_keys_test {

using edit_keys::CommandOutcome;
using editor_test::MarkedEditor;
using toolkit::Key;
using toolkit::Modifiers;
using toolkit::NamedKey;
namespace out = edit_keys::outcome;

// One key press as the handlers receive it. The text is kept apart from the key because handle_key
// takes both, and a press may have a key but no text.
struct Press {
  Key key;
  std::optional<std::string> text;
  Modifiers modifiers;
};

// A plain typed character: the key and the text it produces are the same string.
Press ch(std::string c) {
  return {Key::character(c), c, {}};
}
// Space is the one named key here that carries text; the others pass none, so they can act only
// through their name.
Press key(NamedKey k, Modifiers m = {}) {
  return {Key::named(k), k == NamedKey::Space ? std::optional<std::string>(" ") : std::nullopt, m};
}
// Control is added to whatever modifiers are passed, so ctrl("k", kShift) is Ctrl+Shift+K. The
// letter is not changed to match Shift: a test that wants "D" has to write it so.
Press ctrl(std::string c, Modifiers m = {}) {
  m.control = true;
  return {Key::character(c), std::nullopt, m};
}
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrl{.control = true};

// Ctrl keys go to the shortcut handler, every other key to the typing handler, as the
// dispatcher routes them; the last shortcut's outcome is kept.
CommandOutcome send(MarkedEditor& e, const std::vector<Press>& presses) {
  // A list without a Ctrl key therefore returns NotHandled, whatever the typing handler did.
  CommandOutcome last = out::NotHandled{};
  for (const auto& p : presses) {
    auto context = e.context();
    // Control alone decides the route. Ctrl+Alt+Right goes to the shortcuts, while Alt+Right goes
    // to the typing handler.
    if (p.modifiers.control) {
      last = edit_keys::command_key(context, p.key, p.modifiers);
    } else {
      edit_keys::handle_key(context, p.key, p.text, p.modifiers);
    }
  }
  return last;
}

// A row of a table: the marked text before, the presses in order, and the marked text expected
// after the last one. The name appears only when the row fails.
struct Case {
  const char* name;
  std::string before;
  std::vector<Press> keys;
  std::string after;
};

void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // A new editor for each row keeps mode, undo steps and selection from reaching the next one.
    MarkedEditor e(c.before);
    send(e, c.keys);
    // An expectation, not an assertion, so the rows after a failing one still run.
    EXPECT_EQ(e.shown(), c.after) << c.name;
  }
}

// What follows the caret decides whether a bracket gets its partner. Before "word" a "(" stays
// single; before a space, at the end or before a closer it is paired, so "[" then "{" gives
// "[{|}]". A quote also looks back: after a letter or after one backslash it stays single, while
// two backslashes cancel out and leave pairing on.
TEST(EditKeys, BracketAndQuotePairs) {
  run_cases({
      {"( before a word", "|word", {ch("(")}, "(|word"},
      {"( before a space", "| x", {ch("(")}, "(|) x"},
      {"[ and { at the end", "|", {ch("["), ch("{")}, "[{|}]"},
      {") before ) moves over it", "(|)", {ch(")")}, "()|"},
      {"a closer alone is not paired", "a | b", {ch(")")}, "a )| b"},
      {"quote after a letter", "a|", {ch("\"")}, "a\"|"},
      {"quote after a space", " |", {ch("\"")}, " \"|\""},
      {"quote before a letter", "|a", {ch("\"")}, "\"|a"},
      {"quote over its partner", "\"|\"", {ch("\"")}, "\"\"|"},
      {"escaped quote", "\\|", {ch("\"")}, "\\\"|"},
      {"two backslashes escape nothing", " \\\\|", {ch("(")}, " \\\\(|)"},
      {"no language: only the double quote pairs", " |", {ch("'")}, " '|"},
      {"Backspace inside ()", "(|)", {key(NamedKey::Backspace)}, "|"},
      {"Backspace inside \"\"", "\"|\"", {key(NamedKey::Backspace)}, "|"},
      // "[" and "]" are the notation's selection marks, so the mismatched closer is a brace.
      {"Backspace between ( and }", "(|}", {key(NamedKey::Backspace)}, "|}"},
      {"typed pair then Backspace", "x |", {ch("{"), key(NamedKey::Backspace)}, "x |"},
  });
}

// Enter copies the indentation of the line it leaves, except that a line of blanks gives its
// blanks to the new line and stays empty. Between braces it makes two breaks: the caret's line is
// indented by four spaces and "}" goes to a line of its own.
TEST(EditKeys, EnterIndentsAndSplitsBraces) {
  run_cases({
      {"split a line", "ab|cd", {key(NamedKey::Enter)}, "ab\n|cd"},
      {"keep the indentation", "  ab|", {key(NamedKey::Enter)}, "  ab\n  |"},
      {"a line of blanks is left empty", "    |", {key(NamedKey::Enter)}, "\n    |"},
      {"between braces", "f {|}", {key(NamedKey::Enter)}, "f {\n    |\n}"},
      {"typed braces then Enter", "f |", {ch("{"), key(NamedKey::Enter)}, "f {\n    |\n}"},
      {"over a selection", "a[bc]|d", {key(NamedKey::Enter)}, "a\n|d"},
  });
}

TEST(EditKeys, EnterNumbersBasicLines) {
  struct BasicCase {
    const char* name;
    std::string before;
    std::string after;
    bool automatic;
  };
  const std::vector<BasicCase> cases = {
      {"the midpoint when the step collides", "10 PRINT|\n20 END", "10 PRINT\n15 |\n20 END", true},
      {"the step", "10 PRINT|", "10 PRINT\n20 |", true},
      {"a line above from the leading space", "|10 PRINT", "5 |\n10 PRINT", true},
      {"setting off", "10 PRINT|", "10 PRINT\n|", false},
  };
  for (const auto& c : cases) {
    MarkedEditor e(c.before);
    // Both the language and the setting must be in place before Enter is sent, because the
    // numbering depends on them.
    e.document().language = vessmer_text::lang::by_id("basic");
    e.app.basic_auto_line_numbers = c.automatic;
    send(e, {key(NamedKey::Enter)});
    EXPECT_EQ(e.shown(), c.after) << c.name;
  }
}

// The caret's side of the brackets tells the direction: "a[b]|c" was extended to the right,
// "a|[b]c" to the left. A plain Right after Shift+Right goes one further than the selection's end,
// from offset 2 to 3, and does not just drop the selection. Up and Down keep the column.
TEST(EditKeys, MovementAndSelection) {
  run_cases({
      {"Shift+Right extends", "a|bc", {key(NamedKey::ArrowRight, kShift)}, "a[b]|c"},
      {"then Right collapses one to the right",
       "a|bc",
       {key(NamedKey::ArrowRight, kShift), key(NamedKey::ArrowRight)},
       "abc|"},
      {"Shift+Left", "ab|c", {key(NamedKey::ArrowLeft, kShift)}, "a|[b]c"},
      {"Left at the start", "|ab", {key(NamedKey::ArrowLeft)}, "|ab"},
      {"Right at the end", "ab|", {key(NamedKey::ArrowRight)}, "ab|"},
      {"Shift+End", "a|bc\nd", {key(NamedKey::End, kShift)}, "a[bc]|\nd"},
      {"Home", "x\nab|c", {key(NamedKey::Home)}, "x\n|abc"},
      {"Alt+Left a word back", "foo bar|", {key(NamedKey::ArrowLeft, kAlt)}, "foo |bar"},
      {"Alt+Right a word on", "|foo bar", {key(NamedKey::ArrowRight, kAlt)}, "foo |bar"},
      {"Escape collapses", "a[bc]|", {key(NamedKey::Escape)}, "abc|"},
      {"Up", "ab\ncd|", {key(NamedKey::ArrowUp)}, "ab|\ncd"},
      {"Down", "a|b\ncd", {key(NamedKey::ArrowDown)}, "ab\nc|d"},
  });
}

// With a selection, Backspace and Delete remove just that and no neighbouring character.
// Alt+Backspace at the start of "baz" takes "bar" and the space after it, while Alt+Delete before
// " bar" takes only the space. Shift+Tab removes one indent of four, so six leading spaces become
// two.
TEST(EditKeys, DeletingAndTyping) {
  run_cases({
      {"Backspace", "ab|c", {key(NamedKey::Backspace)}, "a|c"},
      {"Backspace at the start", "|abc", {key(NamedKey::Backspace)}, "|abc"},
      {"Delete", "ab|c", {key(NamedKey::Delete)}, "ab|"},
      {"Delete at the end", "abc|", {key(NamedKey::Delete)}, "abc|"},
      {"Alt+Backspace at a word start",
       "foo bar |baz",
       {key(NamedKey::Backspace, kAlt)},
       "foo |baz"},
      {"Alt+Delete to the next word", "foo| bar", {key(NamedKey::Delete, kAlt)}, "foo|bar"},
      {"typing replaces the selection, unpaired", "a[bc]|d", {ch("(")}, "a(|d"},
      {"Backspace deletes the selection only", "a[bc]|d", {key(NamedKey::Backspace)}, "a|d"},
      {"Delete deletes the selection only", "a|[bc]d", {key(NamedKey::Delete)}, "a|d"},
      {"Space types", "a|", {key(NamedKey::Space)}, "a |"},
      {"multi-byte text", "|x", {ch("é")}, "é|x"},
      {"Tab without a selection inserts the indent at the caret",
       "ab|",
       {key(NamedKey::Tab)},
       "ab    |"},
      {"Shift+Tab outdents", "      ab|", {key(NamedKey::Tab, kShift)}, "  ab|"},
  });
}

TEST(EditKeys, ReadOnlyDocumentsMoveButDoNotChange) {
  MarkedEditor e("ab|c");
  // Set on the document after the editor is built, so the marked text can still be loaded as
  // usual.
  e.document().read_only = true;
  // Typing keys and shortcuts that would each edit a writable document. The check below covers the
  // caret too, so none of them may move it either.
  send(e, {ch("x"), key(NamedKey::Enter), key(NamedKey::Backspace), key(NamedKey::Delete),
           key(NamedKey::Tab), ctrl("k", kShift), ctrl("z"), key(NamedKey::Enter, kCtrl)});
  EXPECT_EQ(e.shown(), "ab|c");
  // Paste is answered without asking the host for the clipboard, and cut without giving it any
  // text; in a writable document these give ReadClipboard and WriteClipboard.
  EXPECT_EQ(send(e, {ctrl("v")}), CommandOutcome{out::Handled{}});
  EXPECT_EQ(send(e, {ctrl("x")}), CommandOutcome{out::Handled{}});
  EXPECT_EQ(e.shown(), "ab|c");
  // Copy still works. With no selection it takes the whole line, here without a break because the
  // line has none.
  EXPECT_EQ(send(e, {ctrl("c")}), CommandOutcome{out::WriteClipboard{"abc"}});
  send(e, {key(NamedKey::ArrowLeft, kShift)});
  EXPECT_EQ(e.shown(), "a|[b]c");
}

// Home ends the run of typed letters, so "abc" and "x" are two undo steps. The first undo leaves
// "abc", the second removes all three letters together, and one redo brings all three back.
TEST(EditKeys, TypedRunIsOneUndoStepEndingAtANamedKey) {
  MarkedEditor e("|");
  send(e, {ch("a"), ch("b"), ch("c"), key(NamedKey::Home), ch("x")});
  EXPECT_EQ(e.shown(), "x|abc");
  send(e, {ctrl("z")});
  // Compares the text alone, so these checks do not fix where undo and redo put the caret.
  EXPECT_EQ(e.text().text().to_string(), "abc");
  send(e, {ctrl("z")});
  EXPECT_EQ(e.text().text().to_string(), "");
  send(e, {ctrl("z", kShift)});
  EXPECT_EQ(e.text().text().to_string(), "abc");
}

// Without a selection, copy and cut take the caret's line with its break, "cd\n". On an empty last
// line there is nothing to take, so copy is Handled and the clipboard is not written.
TEST(EditKeys, ClipboardShortcuts) {
  struct ClipCase {
    const char* name;
    std::string before;
    Press press;
    CommandOutcome outcome;
    std::string after;
  };
  const std::vector<ClipCase> cases = {
      {"copy the selection", "a[bc]|d", ctrl("c"), out::WriteClipboard{"bc"}, "a[bc]|d"},
      {"copy the line with its break", "ab\nc|d\ne", ctrl("c"), out::WriteClipboard{"cd\n"},
       "ab\nc|d\ne"},
      {"copy on an empty last line", "ab\n|", ctrl("c"), out::Handled{}, "ab\n|"},
      {"cut the whole line without a selection", "ab\nc|d\nef", ctrl("x"),
       out::WriteClipboard{"cd\n"}, "ab\n|ef"},
      {"cut the selection", "a[bc]|d", ctrl("x"), out::WriteClipboard{"bc"}, "a|d"},
      {"paste asks the host", "a|", ctrl("v"), out::ReadClipboard{}, "a|"},
      {"select all", "a|b\nc", ctrl("a"), out::Handled{}, "[ab\nc]|"},
      {"select the line", "x\na|b\nc", ctrl("l", kShift), out::Handled{}, "x\n[ab]|\nc"},
      {"delete the line", "x\na|b\nc", ctrl("k", kShift), out::Handled{}, "x\n|c"},
  };
  for (const auto& c : cases) {
    MarkedEditor e(c.before);
    // The outcome and the text are checked separately: copy must report the text and change
    // nothing, and cut must do both.
    EXPECT_EQ(send(e, {c.press}), c.outcome) << c.name;
    EXPECT_EQ(e.shown(), c.after) << c.name;
  }
  // The second half of a paste. Ctrl+V only returns ReadClipboard; the text comes in later through
  // paste_text, which replaces the selection "bc".
  MarkedEditor e("a[bc]|d");
  auto context = e.context();
  edit_keys::paste_text(context, "XY");
  EXPECT_EQ(e.shown(), "aXY|d");
}

// Ctrl+Up and Ctrl+Down go to the ends of the document and do not keep the column: from "a|b" the
// caret lands after "cd". Ctrl+Enter in the middle of a line does not split it; the new line opens
// below with the same indentation.
TEST(EditKeys, CtrlMovesAndOpensLines) {
  run_cases({
      {"Ctrl+Down to the end", "a|b\ncd", {key(NamedKey::ArrowDown, kCtrl)}, "ab\ncd|"},
      {"Ctrl+Up to the start", "ab\nc|d", {key(NamedKey::ArrowUp, kCtrl)}, "|ab\ncd"},
      {"Ctrl+Shift+Up extends",
       "ab\nc|d",
       {key(NamedKey::ArrowUp, {.shift = true, .control = true})},
       "|[ab\nc]d"},
      {"Ctrl+Left to the line start", "ab\nc|d", {key(NamedKey::ArrowLeft, kCtrl)}, "ab\n|cd"},
      {"Ctrl+Right to the line end", "a|b\ncd", {key(NamedKey::ArrowRight, kCtrl)}, "ab|\ncd"},
      {"Ctrl+Enter opens below", "  a|b\nc", {key(NamedKey::Enter, kCtrl)}, "  ab\n  |\nc"},
      // Above takes the indentation a new line after the line above gets, so "x" gives none.
      {"Ctrl+Shift+Enter opens above",
       "x\n  a|b",
       {key(NamedKey::Enter, {.shift = true, .control = true})},
       "x\n|\n  ab"},
      {"Ctrl+Shift+Enter on the first line keeps its leading spaces",
       "  a|b",
       {key(NamedKey::Enter, {.shift = true, .control = true})},
       "  |\n  ab"},
  });
}

// These shortcuts leave the work to the window and only return what was asked for. A modifier can
// flip the command's flag, as with "\" and "g", or decide whether there is a command at all:
// Ctrl+M is not handled, Ctrl+Alt+M opens a prompt. With Shift, some letters arrive as capitals.
TEST(EditKeys, CtrlShortcutOutcomes) {
  struct OutcomeCase {
    Press press;
    CommandOutcome expected;
  };
  const std::vector<OutcomeCase> cases = {
      {ctrl("\\"), out::WindowCommand{2, true}},
      {ctrl("\\", kShift), out::WindowCommand{2, false}},
      {key(NamedKey::ArrowRight, {.control = true, .alt = true}), out::WindowCommand{3, true}},
      {key(NamedKey::ArrowLeft, {.control = true, .alt = true}), out::WindowCommand{3, false}},
      {ctrl("D", kShift), out::WindowCommand{4, false}},
      {ctrl("d"), out::NotHandled{}},
      {ctrl("f"), out::WindowCommand{7, false}},
      {ctrl("f", kAlt), out::WindowCommand{7, true}},
      {ctrl("g"), out::WindowCommand{8, true}},
      {ctrl("G", kShift), out::WindowCommand{8, false}},
      {ctrl("S", kShift), out::WindowCommand{1, false}},
      {ctrl("s"), out::NotHandled{}},
      {ctrl("l"), out::OpenPrompt{edit_keys::PromptKind::GoToLine}},
      {ctrl("m", kAlt), out::OpenPrompt{edit_keys::PromptKind::SetMark}},
      {ctrl("j", kAlt), out::OpenPrompt{edit_keys::PromptKind::JumpToMark}},
      {ctrl("m"), out::NotHandled{}},
      {ctrl("k"), out::NotHandled{}},
      {ctrl("q"), out::NotHandled{}},
      {key(NamedKey::Tab, kCtrl), out::NotHandled{}},
  };
  for (const auto& c : cases) {
    MarkedEditor e("ab|c");
    EXPECT_EQ(send(e, {c.press}), c.expected);
    // Returning a command or a prompt must not touch the text or the caret.
    EXPECT_EQ(e.shown(), "ab|c");
  }
}

// The block starts at column 2 and is stretched down over two more lines. Typing inserts at that
// column on the lines long enough to have it and keeps block mode on, so further letters would go
// in the same way.
TEST(EditKeys, BlockSelectionTypesOnEveryLine) {
  MarkedEditor e("ab|c\nabc\na");
  send(e, {key(NamedKey::ArrowDown, {.shift = true, .alt = true}),
           key(NamedKey::ArrowDown, {.shift = true, .alt = true})});
  EXPECT_EQ(e.pane().mode, vim::kModeVisualBlock);
  send(e, {ch("x")});
  // The short last line is left alone; anchor and caret move along.
  EXPECT_EQ(e.text().text().to_string(), "abxc\nabxc\na");
  EXPECT_EQ(e.pane().mode, vim::kModeVisualBlock);
  send(e, {key(NamedKey::Escape)});
  EXPECT_EQ(e.pane().mode, editor_app::kModeNormal);
  EXPECT_EQ(e.shown(), "abxc\nabxc\na|");

  // Backspace removes the block itself, not the character before it: the block is one column wide
  // at column 1, so "b" goes from both lines. Unlike typing, it ends block mode.
  MarkedEditor d("a|bc\nabc");
  send(d, {key(NamedKey::ArrowDown, {.shift = true, .alt = true}), key(NamedKey::Backspace)});
  EXPECT_EQ(d.text().text().to_string(), "ac\nac");
  EXPECT_EQ(d.pane().mode, editor_app::kModeNormal);
}

// The text sent with a character key wins over the key's own character, so "a" with "A" gives "A".
// A named key such as Enter gives none even when text comes with it, and text holding a control
// character is refused whole: "a\tb" does not become "ab". The last row is a control character
// beyond ASCII, two bytes in UTF-8.
TEST(EditKeys, KeyText) {
  EXPECT_EQ(edit_keys::key_text(Key::character("a"), std::nullopt), "a");
  EXPECT_EQ(edit_keys::key_text(Key::character("a"), "A"), "A");
  EXPECT_EQ(edit_keys::key_text(Key::named(NamedKey::Enter), std::nullopt), std::nullopt);
  EXPECT_EQ(edit_keys::key_text(Key::named(NamedKey::Enter), "\r"), std::nullopt);
  EXPECT_EQ(edit_keys::key_text(Key::character("a"), "a\tb"), std::nullopt);
  EXPECT_EQ(edit_keys::key_text(Key::character("x"), "\xc2\x9f"), std::nullopt);
}

}  // namespace edit_keys_test
