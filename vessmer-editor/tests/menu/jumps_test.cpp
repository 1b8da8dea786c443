// Landing the caret on a line: Go to Line, the fold commands and the steps between the changes
// of a comparison pair, with the selection rule of each keymap and the folds they leave.
#include <gtest/gtest.h>

#include <string>

#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/menu/revert.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace menu_test {
namespace jumps_test {

using namespace editor_app;
using editor_test::MarkedEditor;
using vessmer_text::CharOffset;
using vessmer_text::TextDocument;

// The last newline is dropped so the text has exactly twelve lines; with it there would be an
// empty thirteenth, and the clamp cases would land at offset 87 instead of 79.
std::string twelve_lines() {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "line " + std::to_string(i) + "\n";
  text.pop_back();
  return text;
}

TEST(GotoLine, LineNumbersClampToTheDocument) {
  struct Case {
    std::uint64_t line;
    std::size_t offset;
  };
  // "line 1\n" is 7 characters; lines 10 to 12 are 8.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 7}, {12, 63 + 8 + 8}, {10'000, 63 + 8 + 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The caret starts at the very end, offset 86, which no case expects, so every expected offset
    // proves that the caret moved.
    MarkedEditor e(twelve_lines() + "|");
    e.app.keymap_profile = 0;
    EXPECT_TRUE(goto_line(e.app, c.line).is_none());
    EXPECT_EQ(e.pane().caret().value, c.offset);
    EXPECT_EQ(e.pane().anchor().value, c.offset);
  }
}

TEST(GotoLine, SelectionRuleOfEachKeymap) {
  struct Case {
    const char* name;
    std::uint8_t profile;
    std::uint8_t mode;
    const char* shown;
  };
  const Case cases[] = {
      {"standard profile drops the selection", 0, kModeNormal, "a\n|b\nc"},
      {"Visual mode in the standard profile keeps the anchor", 0, 4, "a\n|[b\nc]"},
      {"Vim profile keeps the anchor", 1, kModeNormal, "a\n|[b\nc]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedEditor e("a\nb\nc|");
    e.app.keymap_profile = c.profile;
    e.pane().mode = c.mode;
    (void)goto_line(e.app, 2);
    EXPECT_EQ(e.shown(), c.shown);
  }
}

// The returned value is not none here, unlike a plain caret jump, and the marked text shows the
// caret still at the end of b.
TEST(GotoLine, RenderedPageScrollsInsteadOfMovingTheCaret) {
  MarkedEditor e("# a\n\nb|");
  e.app.rendered_panes.insert(e.pane().id);
  EXPECT_FALSE(goto_line(e.app, 1).is_none());
  EXPECT_EQ(e.shown(), "# a\n\nb|");
}

TEST(GotoLine, HostTabDoesNothing) {
  MarkedEditor e("a\nb|");
  (void)open_host_tab(e.app, "files", "Files");
  EXPECT_TRUE(goto_line(e.app, 1).is_none());
  // The first tab is made active again before its text and caret are compared with the start.
  e.app.tabs.activate(0);
  EXPECT_EQ(e.shown(), "a\nb|");
}

// A nested outline: line 0 heads lines 1-4, line 1 heads 2, line 3 heads 4; line 5 heads 6.
constexpr const char* kOutline = "a\n  b\n    c\n  d\n    e\nf\n  g";

// Line numbers in this table count from 0, whereas goto_line counts from 1, so the loop adds 1 to
// caret_line.
struct FoldCase {
  const char* name;
  std::vector<std::uint8_t> commands;
  std::size_t caret_line;  // before the commands
  std::vector<std::uint64_t> collapsed;
  std::size_t caret_after;  // line
};

std::size_t caret_line_of(MarkedEditor& e) {
  return e.text().offset_to_position(e.pane().caret())->line;
}

TEST(FoldCommand, CommandsOnTheCaretLine) {
  const FoldCase cases[] = {
      {"close folds the innermost open fold", {kFoldClose}, 2, {1}, 1},
      {"close twice folds the enclosing one too", {kFoldClose, kFoldClose}, 2, {0, 1}, 0},
      {"toggle on a collapsed header opens it", {kFoldClose, kFoldToggle}, 2, {}, 1},
      {"open inside a hidden range opens its fold", {kFoldAll, kFoldOpen}, 0, {1, 3, 5}, 0},
      {"fold all puts the caret on the outer header", {kFoldAll}, 4, {0, 1, 3, 5}, 0},
      {"unfold all leaves nothing collapsed", {kFoldAll, kUnfoldAll}, 4, {}, 0},
      {"next fold from the top", {kFoldNext}, 0, {}, 1},
      {"next fold skips folds hidden inside a collapsed one", {kFoldClose, kFoldNext}, 0, {0}, 5},
      {"next fold past the last does nothing", {kFoldNext}, 6, {}, 6},
      {"previous fold", {kFoldPrevious}, 4, {}, 3},
      {"previous fold skips hidden headers", {kFoldAll, kFoldPrevious}, 6, {0, 1, 3, 5}, 0},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The outline carries no caret mark; the jump below sets the starting line for the commands.
    MarkedEditor e(kOutline);
    e.app.keymap_profile = 0;
    (void)goto_line(e.app, c.caret_line + 1);
    for (const std::uint8_t command : c.commands) fold_command(e.app, command);
    std::vector<std::uint64_t> collapsed;
    for (const auto& fold : e.pane().folds.collapsed) collapsed.push_back(fold.header_line);
    EXPECT_EQ(collapsed, c.collapsed);
    EXPECT_EQ(caret_line_of(e), c.caret_after);
  }
}

// The steps stop on 1, 3 and 5: a collapsed header is itself still visible and counts as a stop,
// and passing over it must not open it.
TEST(FoldCommand, FoldsSurviveCaretJumps) {
  MarkedEditor e(kOutline);
  e.app.keymap_profile = 0;
  (void)goto_line(e.app, 7);
  fold_command(e.app, kFoldClose);  // folds line 6 under 5
  (void)goto_line(e.app, 3);
  fold_command(e.app, kFoldClose);  // and line 2 under 1
  (void)goto_line(e.app, 1);
  ASSERT_EQ(e.pane().folds.collapsed.size(), 2u);
  fold_command(e.app, kFoldNext);
  EXPECT_EQ(caret_line_of(e), 1u);
  fold_command(e.app, kFoldNext);
  EXPECT_EQ(caret_line_of(e), 3u);
  fold_command(e.app, kFoldNext);
  EXPECT_EQ(caret_line_of(e), 5u);
  EXPECT_EQ(e.pane().folds.collapsed.size(), 2u);
}

// The pane is pointed at a byte document, while the text it showed before has an indented line
// that could fold, so an empty list comes from the kind of document.
TEST(FoldCommand, ByteDocumentIsLeftAlone) {
  MarkedEditor e("a\n  b|");
  const DocumentId id = e.app.next_document_id++;
  e.app.documents.emplace(id, EditorDocument(ByteContent{"\x01\x02"}));
  e.pane().document = id;
  fold_command(e.app, kFoldAll);
  EXPECT_TRUE(e.pane().folds.collapsed.empty());
}

// A comparison pair in one tab: the baseline on the left, the document on the right.
struct Pair {
  MarkedEditor e;
  PaneId baseline = 0;
  PaneId current = 0;

  // The two panes name each other as partner, so the current pane's id is read first, the baseline
  // leaf is built with it, and the link back is set once the new leaf's id is known. Tests that
  // don't call focus work from the document side.
  Pair(std::string_view old_text, std::string_view marked_current) : e(marked_current) {
    current = e.pane().id;
    const DocumentId old_id =
        add_text_document(e.app, *vessmer_text::TextDocument::create(old_text), std::nullopt);
    // With a read-only baseline, a revert can write only to the document side, whichever pane it
    // starts from.
    e.app.documents.at(old_id).read_only = true;
    std::optional<EditorPane> left =
        new_pane_leaf(e.app, old_id, 0, 0, 40, DiffLink{current, 0, DiffSide::Baseline});
    baseline = left->id;
    e.pane().diff = DiffLink{baseline, 0, DiffSide::Current};
    auto& tab = e.app.tabs.active_tab_mut();
    split_leaf(*tab.content.tree(), current, panel::Axis::LeftRight, left);
  }

  void focus(PaneId pane) { e.app.tabs.active_tab_mut().content.focused = pane; }
  // The id must belong to a leaf of the active tab, because the result of the search is
  // dereferenced unchecked.
  EditorPane& pane(PaneId id) {
    return *panel::find_leaf(*e.app.tabs.active_tab_mut().content.tree(), id);
  }
  TextDocument& text_of(PaneId id) { return *e.app.documents.at(pane(id).document).text(); }
  PaneId focused() { return e.app.tabs.active_tab().content.focused; }
  // Follows the focused pane, so after focus(baseline) it reports the baseline's caret.
  std::size_t line() { return caret_line_of(e); }
};

TEST(JumpToChange, StepsBetweenChangesOnEitherSide) {
  // Line 1 changed, line 3 removed and line 5 added on the current side.
  Pair p("a\nb\nc\nd\ne\n", "|a\nB\nc\ne\nf\n");
  // Counting from 0, the stops are B at 1, e at 3 where the removed d would stand, and the added f
  // at 4.
  std::vector<std::size_t> forward;
  for (int i = 0; i < 3; ++i) {
    jump_to_change(p.e.app, true);
    forward.push_back(p.line());
  }
  EXPECT_EQ(forward, (std::vector<std::size_t>{1, 3, 4}));
  jump_to_change(p.e.app, true);
  EXPECT_EQ(p.line(), 4u);  // no change after the last
  jump_to_change(p.e.app, false);
  EXPECT_EQ(p.line(), 3u);

  p.focus(p.baseline);
  jump_to_change(p.e.app, true);
  EXPECT_EQ(p.line(), 1u);
  // On the baseline side an insert stands where it would go: B after b's line, at 2.
  jump_to_change(p.e.app, true);
  EXPECT_EQ(p.line(), 2u);
  jump_to_change(p.e.app, true);
  EXPECT_EQ(p.line(), 3u);
}

TEST(JumpToChange, NotADiffPaneOrMissingPartner) {
  MarkedEditor plain("a\n|b");
  jump_to_change(plain.app, true);
  EXPECT_EQ(plain.shown(), "a\n|b");

  Pair p("a\nb\n", "|a\nc\n");
  p.e.pane().diff->partner = 999;
  jump_to_change(p.e.app, true);
  EXPECT_EQ(p.line(), 0u);
}

TEST(RevertChange, RestoresTheBaselineLinesAsOneUndoStep) {
  Pair p("a\nb\nc\n", "a\nB|\nc\n");
  hunk::revert_change(p.e.app);
  EXPECT_EQ(p.e.text().text().to_string(), "a\nb\nc\n");
  ASSERT_TRUE(p.e.app.status.has_value());
  EXPECT_EQ(p.e.app.status->tone, kToneNeutral);
  // Pending edits are committed before the undo, and that one undo must bring back B in full; a
  // revert recorded as several steps would stop partway.
  p.e.text().commit_pending();
  ASSERT_TRUE(p.e.text().undo().has_value());
  EXPECT_EQ(p.e.text().text().to_string(), "a\nB\nc\n");
}

TEST(RevertChange, CaretOffAChangeIsRefused) {
  Pair p("a\nb\nc\n", "|a\nB\nc\n");
  hunk::revert_change(p.e.app);
  EXPECT_EQ(p.e.text().text().to_string(), "a\nB\nc\n");
  ASSERT_TRUE(p.e.app.status.has_value());
  EXPECT_EQ(p.e.app.status->tone, kToneAttention);
}

TEST(RevertChange, FromTheBaselineSideEditsTheDocumentAndFocusesIt) {
  Pair p("a\nb\nc\n", "a\nB\nc|\n");
  p.focus(p.baseline);
  TextDocument& old_text = p.text_of(p.baseline);
  // Offset 3 is the end of the baseline's line b. The document's caret is on the unchanged line c,
  // so the revert succeeds only if it picks the change by the baseline's caret.
  p.pane(p.baseline).selection = *old_text.check_range(CharOffset{3}, CharOffset{3});
  hunk::revert_change(p.e.app);
  EXPECT_EQ(p.text_of(p.current).text().to_string(), "a\nb\nc\n");
  EXPECT_EQ(p.focused(), p.current);
  EXPECT_EQ(p.pane(p.current).caret().value, 2u);  // the start of the restored line
}

TEST(RevertChange, EachRefusalSaysWhy) {
  struct Case {
    const char* name;
    // A plain function pointer suffices because the setup lambdas capture nothing and get the pair
    // as an argument.
    void (*setup)(Pair&);
    bool from_baseline;
    const char* status;
    std::uint8_t tone;
    // Shows how far the command got: the read-only refusal leaves the focus on the baseline, while
    // a failed edit has already moved it to the document.
    bool ends_on_current;
  };
  const Case cases[] = {
      {"the focused pane is no diff pane", [](Pair& p) { p.pane(p.current).diff.reset(); }, false,
       "revert: not a diff pane", kToneAttention, true},
      {"the document side is read-only",
       [](Pair& p) { p.e.app.documents.at(p.pane(p.current).document).read_only = true; }, true,
       "revert: the side this would change is read-only", kToneAttention, false},
      {"the document refuses the replacement",
       [](Pair& p) {
         // A record of one break kind for a text of three breaks refuses every edit.
         TextDocument& text = p.text_of(p.current);
         vessmer_text::TextMetadata broken;
         broken.line_endings.value =
             vessmer_text::LineEndings::PerBreak{{vessmer_text::LineEnding::Lf}};
         // Assigning through the reference replaces the text in place, so the document keeps its
         // id and the pane and its diff link still lead to it.
         text = TextDocument::from_decoded({text.text().to_string(), broken});
       },
       true, "revert: edit did not apply", kToneFailure, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p("a\nb\nc\n", "a\nB|\nc\n");
    // Runs before the focus changes; the setups name their pane by id and don't depend on which
    // one is focused.
    c.setup(p);
    if (c.from_baseline) {
      p.focus(p.baseline);
      TextDocument& old_text = p.text_of(p.baseline);
      p.pane(p.baseline).selection = *old_text.check_range(CharOffset{3}, CharOffset{3});
    }
    hunk::revert_change(p.e.app);
    // Read through the current pane's id, since the focus may have ended on either side.
    EXPECT_EQ(p.text_of(p.current).text().to_string(), "a\nB\nc\n");
    ASSERT_TRUE(p.e.app.status.has_value());
    EXPECT_EQ(p.e.app.status->text, c.status);
    EXPECT_EQ(p.e.app.status->tone, c.tone);
    EXPECT_EQ(p.focused() == p.current, c.ends_on_current);
  }
}

}  // namespace jumps_test
}  // namespace menu_test
