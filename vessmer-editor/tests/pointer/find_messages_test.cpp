// The find bar's buttons, fold markers and commands, pasting and the syntax choice, sent as
// messages through the editor's update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/pointer/find.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace find_messages_test {

namespace m = editor_app::message;
using editor_test::MarkedEditor;
using vessmer_text::CharOffset;

void send(MarkedEditor& e, editor_app::EditorMessage message) {
  (void)editor_app::update(e.app, std::move(message));
}

void open_with(MarkedEditor& e, std::string query, std::string replacement = {}) {
  editor_app::open_find(e.app, !replacement.empty());
  e.app.find_bar->query = std::move(query);
  e.app.find_bar->replacement = std::move(replacement);
  editor_app::refresh_matches(e.app);
}

constexpr std::uint8_t kRegex = 3;
constexpr std::uint8_t kInSelection = 2;

TEST(FindMessages, ReplaceAllIsOneUndoStepOfItsOwn) {
  struct Case {
    std::string text;
    std::string query;
    std::string replacement;
    bool regex;
    std::string replaced;
  };
  const std::vector<Case> cases = {
      {"aaa", "a", "bb", false, "bbbbbb"},
      {"k=1 v=22", "(\\w)=(\\d+)", "\\2:\\1", true, "1:k 22:v"},
      {"Ab ab", "ab", "X", false, "X X"},
      {"a.c abc", ".", "-", false, "a-c abc"},
      {"one two", "(o)", "[&]", true, "[o]ne tw[o]"},
  };
  for (const auto& c : cases) {
    MarkedEditor e(c.text + "|");
    // An edit still pending when Replace All runs keeps its own undo step.
    auto& text = e.text();
    text.begin_group();
    (void)text.replace(CharOffset{text.len_chars()}, CharOffset{text.len_chars()}, "!");
    open_with(e, c.query, c.replacement);
    if (c.regex) send(e, m::ToggleFindOption{kRegex});
    send(e, m::ReplaceAll{});
    EXPECT_EQ(text.text().to_string(), c.replaced + "!") << c.query;
    (void)text.undo();
    EXPECT_EQ(text.text().to_string(), c.text + "!") << c.query;
    (void)text.undo();
    EXPECT_EQ(text.text().to_string(), c.text) << c.query;
  }
}

TEST(FindMessages, ReplaceOneTakesTheCurrentMatchAndMovesOn) {
  MarkedEditor e("|x1 x2 x3");
  open_with(e, "x(\\d)", "<\\1>");
  send(e, m::ToggleFindOption{kRegex});
  send(e, m::FindStep{true});
  send(e, m::ReplaceOne{});
  EXPECT_EQ(e.shown(), "x1 <2> [x3]|");
  e.document().read_only = true;
  send(e, m::ReplaceOne{});
  send(e, m::ReplaceAll{});
  EXPECT_EQ(e.text().text().to_string(), "x1 <2> x3");
}

TEST(FindMessages, StepsWrapBothWays) {
  MarkedEditor e("ab ab ab|");
  open_with(e, "ab");
  ASSERT_EQ(e.app.find_bar->matches.size(), 3u);
  // The caret is after the last match: the search wraps to the first.
  EXPECT_EQ(e.app.find_bar->current, 0u);
  send(e, m::FindStep{false});
  EXPECT_EQ(e.shown(), "ab ab [ab]|");
  send(e, m::FindStep{true});
  EXPECT_EQ(e.shown(), "[ab]| ab ab");
  EXPECT_EQ(e.app.last_search, "ab");
}

TEST(FindMessages, TheScopeFollowsTheSelectionOfEachOpening) {
  MarkedEditor e("ab\nab\nab\n[ab\nab\nab]|\nab");
  editor_app::open_find(e.app, false);
  e.app.find_bar->query = "ab";
  editor_app::refresh_matches(e.app);
  const auto& bar = *e.app.find_bar;
  EXPECT_EQ(bar.stored_lines, (std::pair<std::size_t, std::size_t>{3, 5}));
  EXPECT_TRUE(bar.in_selection);
  EXPECT_EQ(bar.matches.size(), 3u);
  send(e, m::ToggleFindOption{kInSelection});
  EXPECT_EQ(e.app.find_bar->matches.size(), 7u);

  // Opened again over one word: that word over the whole document.
  send(e, m::ToggleFindOption{kInSelection});
  e.set("x\n[ab]|\nab\nab\nab\nab\nab");
  editor_app::open_find(e.app, false);
  EXPECT_EQ(e.app.find_bar->query, "ab");
  EXPECT_FALSE(e.app.find_bar->in_selection);
  EXPECT_FALSE(e.app.find_bar->stored_lines.has_value());
  EXPECT_EQ(e.app.find_bar->matches.size(), 6u);
}

TEST(FindMessages, PatternsThatFailEndInOneLine) {
  const std::vector<std::string> queries = {"(", "(a+)+b", "[z-a]"};
  for (const auto& query : queries) {
    MarkedEditor e(std::string(40, 'a') + " b|");
    open_with(e, query);
    send(e, m::ToggleFindOption{kRegex});
    EXPECT_TRUE(e.app.find_bar->matches.empty()) << query;
    const std::string said = editor_search::match_status_text(*e.app.find_bar);
    EXPECT_FALSE(said.empty()) << query;
    EXPECT_EQ(said.find('\n'), std::string::npos) << query;
    EXPECT_NE(said, "no matches") << query;
  }
}

TEST(FindMessages, HighlightClosingAndTheHeldGuard) {
  MarkedEditor e("|ab ab");
  open_with(e, "ab");
  send(e, m::FindStep{true});
  const editor_app::DocumentId id = e.pane().document;
  EXPECT_EQ(e.app.highlight_document, id);

  send(e, m::ClearSearchHighlight{});
  EXPECT_FALSE(e.app.highlight_document.has_value());
  ASSERT_TRUE(e.app.find_bar.has_value());
  EXPECT_EQ(e.app.find_bar->query, "ab");
  send(e, m::FindStep{true});
  EXPECT_EQ(e.app.highlight_document, id);
  EXPECT_EQ(e.shown(), "[ab]| ab");

  // With a host tab in front, clearing the highlight still works.
  (void)editor_app::open_host_tab(e.app, "host", "Host");
  send(e, m::ClearSearchHighlight{});
  EXPECT_FALSE(e.app.highlight_document.has_value());

  MarkedEditor f("ab|");
  open_with(f, "ab");
  send(f, m::FindStep{true});
  send(f, m::CloseFind{});
  EXPECT_FALSE(f.app.find_bar.has_value());
  EXPECT_FALSE(f.app.highlight_document.has_value());
  EXPECT_EQ(f.app.last_search, "ab");
}

// Headers 0 (lines 1-2) and 3 (lines 4-5).
constexpr std::string_view kApart = "a\n  b\n  c\nd\n  e\n  f\ng\n";

std::vector<std::uint64_t> collapsed(const editor_app::EditorPane& pane) {
  std::vector<std::uint64_t> out;
  for (const auto& c : pane.folds.collapsed) out.push_back(c.header_line);
  return out;
}

void caret_to_line(MarkedEditor& e, std::size_t line) {
  const CharOffset at = e.text().line_range(line).start;
  e.pane().selection = *e.text().check_range(at, at);
}

TEST(FoldMessages, ClickedMarkersToggleTheirFoldInTheirPane) {
  MarkedEditor e(std::string(kApart) + "|");
  (void)editor_app::run_pane_command(e.app, 2, true);
  const editor_app::PaneId first = e.pane().id;
  const editor_app::PaneId second = e.app.next_pane_id - 1;
  ASSERT_NE(first, second);

  send(e, m::ToggleFoldAt{3, second});
  EXPECT_EQ(e.pane().id, second);
  EXPECT_EQ(collapsed(e.pane()), (std::vector<std::uint64_t>{3}));
  // The fold outlives the bookkeeping after the message, and stays in its own pane.
  send(e, m::PanePointerLeft{});
  EXPECT_EQ(collapsed(e.pane()), (std::vector<std::uint64_t>{3}));
  send(e, m::ToggleFoldAt{0, first});
  EXPECT_EQ(e.pane().id, first);
  EXPECT_EQ(collapsed(e.pane()), (std::vector<std::uint64_t>{0}));
  send(e, m::ToggleFoldAt{1, first});
  EXPECT_EQ(collapsed(e.pane()), (std::vector<std::uint64_t>{0}));
  send(e, m::ToggleFoldAt{0, first});
  EXPECT_TRUE(collapsed(e.pane()).empty());

  // On a byte document the marker only moves the focus.
  const editor_app::DocumentId bytes = e.app.next_document_id++;
  e.app.documents.emplace(bytes, editor_app::EditorDocument(editor_app::ByteContent{"\x01\x02"}));
  const editor_app::DocumentId shown = e.pane().document;
  e.pane().document = bytes;
  send(e, m::ToggleFoldAt{0, second});
  send(e, m::ToggleFoldAt{0, first});
  EXPECT_EQ(e.pane().id, first);
  EXPECT_TRUE(collapsed(e.pane()).empty());
  e.pane().document = shown;

  // A pane that shows another document starts without folds.
  send(e, m::ToggleFoldAt{0, first});
  e.pane().document = editor_app::add_text_document(
      e.app, *vessmer_text::TextDocument::create(kApart), std::nullopt);
  send(e, m::PanePointerLeft{});
  EXPECT_TRUE(collapsed(e.pane()).empty());
  EXPECT_EQ(e.pane().folds.document, e.pane().document);
}

TEST(FoldMessages, CommandsAtTheCaretLine) {
  struct Case {
    std::size_t caret_line;
    std::vector<std::uint8_t> commands;
    std::vector<std::uint64_t> collapsed;
    std::size_t caret_after;
  };
  const std::vector<Case> cases = {
      {0, {0}, {0}, 0},
      {0, {0, 0}, {}, 0},
      {6, {0}, {}, 6},
      // A fold that closes over the caret takes the caret to its header.
      {1, {1}, {0}, 0},
      {4, {3}, {0, 3}, 3},
      {4, {3, 4}, {}, 3},
      {0, {5}, {}, 3},
      {5, {6}, {}, 3},
      {3, {1, 2}, {}, 3},
      {0, {9}, {}, 0},
  };
  for (const auto& c : cases) {
    MarkedEditor e(std::string(kApart) + "|");
    caret_to_line(e, c.caret_line);
    for (const auto command : c.commands) send(e, m::FoldCommand{command});
    EXPECT_EQ(collapsed(e.pane()), c.collapsed) << "caret line " << c.caret_line;
    EXPECT_EQ(e.text().rope().char_to_line(e.pane().caret()), c.caret_after)
        << "caret line " << c.caret_line;
  }
}

TEST(PasteAndSyntax, PastedTextAndTheSyntaxChoice) {
  MarkedEditor e("a[bc]|d");
  send(e, m::PasteText{std::nullopt});
  EXPECT_EQ(e.shown(), "a[bc]|d");
  send(e, m::PasteText{"xy"});
  EXPECT_EQ(e.shown(), "axy|d");

  const editor_app::DocumentId before = e.pane().document;
  editor_app::open_blank_tab(e.app);
  send(e, m::SetSyntax{editor_app::syntax_choice::Plain{}});
  EXPECT_TRUE(std::holds_alternative<editor_app::syntax_choice::Plain>(e.document().syntax_choice));
  EXPECT_TRUE(std::holds_alternative<editor_app::syntax_choice::Auto>(
      e.app.documents.at(before).syntax_choice));
  send(e, m::SetSyntax{editor_app::syntax_choice::Auto{}});
  EXPECT_TRUE(std::holds_alternative<editor_app::syntax_choice::Auto>(e.document().syntax_choice));
}

}  // namespace find_messages_test
