// What a text pane paints and what lies under the pointer: the display rows from the scroll
// position, folds and wrapping; the character a point hits; where a selection drag ends; the
// comparison of a diff pane with its partner; and the syntax test of the bracket matcher.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/jumps.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/src/app/rows.hpp"
#include "vessmer-editor/src/render/document_pane.hpp"
#include "vessmer-editor/tests/editor/support.hpp"
#include "vessmer-editor/tests/support/coloured.hpp"
#include "vessmer-text/src/context/service.hpp"

namespace pane_hits_test {

using editor_app::DisplayRow;
using editor_app::EditorApp;
using editor_app::EditorPane;
using editor_app::PaneTree;
using vessmer_text::CharOffset;

// Cells of 10 by 20 pixels; documents here have fewer than ten lines, so the gutter is 7
// cells and the text starts 78 pixels from the pane's left edge.
constexpr float kCell = 10;
constexpr float kRow = 20;
// The gutter's 7 cells take 70 of these pixels, and 8 more come before the text.
constexpr float kTextLeft = 78;

std::string numbered_lines(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "line " + std::to_string(i) + "\n";
  return out;
}

EditorApp window_with(std::string_view text) {
  EditorApp app = app_fixture::window(text);
  app.cell_width = kCell;
  app.line_height = kRow;
  return app;
}

TEST(PaneRowsLayout, RowsFromTheScrollPositionFoldsAndWrapping) {
  using Hidden = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  struct Case {
    const char* what;
    std::string text;
    std::size_t top = 0;
    // Wrapped piece of the top line at which the rows start. It counts only with wrapping on:
    // without it a value of 1 still gives {0, 0} as the first row.
    std::size_t segment = 0;
    std::size_t visible = 30;
    // Part of a row scrolled past the top edge. At 0.5 thirty rows no longer cover the pane, since
    // a partial row shows at both ends, so 31 are laid out.
    float offset = 0;
    bool wrap = false;
    Hidden hidden = {};
    std::vector<DisplayRow> rows = {};  // empty: only the count below is checked
    // Zero selects the comparison of the full row list, so an empty list with a zero count demands
    // that no row is laid out, as in the last case.
    std::size_t count = 0;
  };
  const std::string wide = std::string(80, 'w') + "\n" + std::string(81, 'w') + "\n\n";
  const std::vector<Case> cases = {
      {.what = "30 rows on a row boundary", .text = numbered_lines(100), .count = 30},
      {.what = "one more while resting between rows",
       .text = numbered_lines(100),
       .offset = 0.5f,
       .count = 31},
      {.what = "no more rows than lines", .text = "a\nb", .rows = {{0, 0}, {1, 0}}},
      {.what = "an empty document has one row", .text = "", .rows = {{0, 0}}},
      {.what = "80 cells take a row, 81 two, an empty line one",
       .text = wide,
       .wrap = true,
       .rows = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
      {.what = "the first line starts at its first shown segment",
       .text = wide,
       .top = 1,
       .segment = 1,
       .wrap = true,
       .rows = {{1, 1}, {2, 0}, {3, 0}}},
      {.what = "without wrapping a long line is one row",
       .text = wide,
       .segment = 1,
       .rows = {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {.what = "a folded block is stepped over",
       .text = numbered_lines(6),
       .hidden = {{1, 3}},
       .rows = {{0, 0}, {4, 0}, {5, 0}, {6, 0}}},
      {.what = "a first line inside a fold starts after it",
       .text = numbered_lines(6),
       .top = 2,
       .segment = 1,
       .wrap = true,
       .hidden = {{1, 3}},
       .rows = {{4, 0}, {5, 0}, {6, 0}}},
      {.what = "a fold that runs to the end ends the rows",
       .text = numbered_lines(6),
       .hidden = {{2, 6}},
       .rows = {{0, 0}, {1, 0}}},
      {.what = "several folds",
       .text = numbered_lines(14),
       .visible = 7,
       .hidden = {{2, 3}, {5, 7}, {9, 10}},
       .rows = {{0, 0}, {1, 0}, {4, 0}, {8, 0}, {11, 0}, {12, 0}, {13, 0}}},
      {.what = "starting inside the second of several folds",
       .text = numbered_lines(14),
       .top = 6,
       .visible = 3,
       .hidden = {{2, 3}, {5, 7}, {9, 10}},
       .rows = {{8, 0}, {11, 0}, {12, 0}}},
      {.what = "a fold of every line after the top",
       .text = numbered_lines(14),
       .top = 9,
       .hidden = {{2, 3}, {5, 7}, {9, 14}},
       .rows = {}},
  };
  for (const Case& c : cases) {
    EditorApp app = window_with(c.text);
    app.wrap = c.wrap;
    // The scroll state is written straight into the pane, so combinations such as a top line
    // inside a fold reach the layout unadjusted.
    EditorPane& pane = editor_app::focused_leaf_mut(app);
    pane.top_line = c.top;
    pane.top_segment = c.segment;
    pane.visible_rows = c.visible;
    pane.row_offset = c.offset;
    pane.folds.hidden = c.hidden;
    const auto rows = editor_app::pane_rows_layout(app, pane);
    if (c.count != 0) {
      EXPECT_EQ(rows.size(), c.count) << c.what;
    } else {
      EXPECT_EQ(rows, c.rows) << c.what;
    }
  }
}

TEST(PaneRowsLayout, AByteDocumentHasNoTextRows) {
  EditorApp app = window_with("");
  editor_app::focused_leaf_mut(app).document = editor_test::add_byte_document(app, "abc");
  // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
  // so the other tests can go on.
  EXPECT_DEATH(static_cast<void>(editor_app::pane_rows_layout(app, editor_app::focused_leaf(app))),
               "text-only path reached for a byte document");
}

TEST(TextPositionAtPoint, TheCharacterOrBoundaryUnderAPoint) {
  struct Case {
    const char* what;
    std::string text;
    float x;
    float y;
    // With nearest the boundary closer to the point wins: column 1.3 gives 1 and 1.7 gives 2.
    // Without it the character under the point counts, so 1.7 gives 1.
    bool nearest;
    std::optional<std::size_t> offset;
    bool wrap = false;
    // Columns scrolled off to the left. A point over the gutter takes the first column still
    // shown, so 3 yields offset 3.
    std::size_t hscroll = 0;
  };
  const auto cell = [](float column) { return kTextLeft + kCell * column; };
  // Rows start 8 pixels from the top, and 10 more reach the middle of a row: row(1) is 8 + 20 + 10
  // = 38. The case at y 7 lies just above the first row and hits nothing.
  const auto row = [](std::size_t r) { return 8 + kRow * static_cast<float>(r) + 10; };
  // The tab begins in cell 6 and ends before cell 8, so both of its cells give offset 6 and "X"
  // gives 7. A point below the text falls to the last line: column 1 of "def" is 4 + 1 = 5. With
  // wrapping, 100 letters break after 80, so cell 5 of the second row is 80 + 5 = 85.
  const std::vector<Case> cases = {
      {"a tab's first cell", "abcdef\tX", cell(6.5f), row(0), false, 6},
      {"a tab's second cell", "abcdef\tX", cell(7.5f), row(0), false, 6},
      {"the cell after the tab", "abcdef\tX", cell(8.5f), row(0), false, 7},
      {"the left half of a cell", "abc", cell(1.3f), row(0), true, 1},
      {"the right half of a cell", "abc", cell(1.7f), row(0), true, 2},
      {"the right half, without nearest", "abc", cell(1.7f), row(0), false, 1},
      {"over the gutter", "abc\ndef", 20, row(1), false, 4},
      {"over the gutter, scrolled sideways", "abcdef", 20, row(0), false, 3, false, 3},
      {"right of the line's end", "abc\ndef", cell(40), row(0), false, 3},
      {"below the last row", "abc\ndef", cell(1.5f), row(9), false, 5},
      {"above the text area", "abc", cell(1), 7, false, std::nullopt},
      {"a wrapped row starts at its segment", std::string(100, 'x'), 20, row(1), false, 80, true},
      {"the second segment's cells", std::string(100, 'x'), cell(5.5f), row(1), false, 85, true},
  };
  for (const Case& c : cases) {
    EditorApp app = window_with(c.text);
    app.wrap = c.wrap;
    EditorPane& pane = editor_app::focused_leaf_mut(app);
    pane.hscroll = c.hscroll;
    const auto got = render::text_position_at_point(app, pane, c.x, c.y, c.nearest);
    EXPECT_EQ(got, c.offset ? std::optional<CharOffset>(CharOffset{*c.offset}) : std::nullopt)
        << c.what;
  }
}

TEST(SelectionOffsetAtPoint, AForwardDragCoversTheCharacterUnderThePointer) {
  struct Case {
    const char* what;
    std::size_t anchor;
    float column;
    // One past the character hit if that lies at or after the anchor, otherwise the character
    // itself: column 2.5 from anchor 0 hits 2 and gives 3, column 0.5 from anchor 3 gives 0. Past
    // the end the offset stays at 4, the length of the text.
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"forward over 'c'", 0, 2.5f, 3},
      {"forward onto the last character", 1, 3.5f, 4},
      {"forward past the end stays at the end", 1, 30, 4},
      {"backward over 'a'", 3, 0.5f, 0},
      {"over the anchor itself", 2, 2.5f, 3},
  };
  for (const Case& c : cases) {
    EditorApp app = window_with("abcd");
    EditorPane& pane = editor_app::focused_leaf_mut(app);
    const auto& text = *editor_app::focused_document(app).text();
    // An empty selection with both ends on the anchor, as at the start of a drag. The result is
    // dereferenced unchecked, so an anchor must lie within the text.
    pane.selection = *text.check_range(CharOffset{c.anchor}, CharOffset{c.anchor});
    EXPECT_EQ(editor_render::selection_offset_at_point(app, pane, kTextLeft + kCell * c.column, 18),
              CharOffset{c.expected})
        << c.what;
  }
  EditorApp app = window_with("abcd");
  EXPECT_EQ(editor_render::selection_offset_at_point(app, editor_app::focused_leaf(app), 100, 3),
            std::nullopt)
      << "above the text";
}

// Two panes of a comparison in one tab: the baseline's text on the left, the current on the
// right, each naming the other as its partner.
struct Comparison {
  // Both panes are made before either link, because each link needs the other pane's id. The ids
  // are copied to the members before the panes are moved into the tree; this-> is needed since the
  // local panes hide the members of the same names.
  Comparison() {
    const auto baseline = app_fixture::add_document(app, std::nullopt, "a\nb\nc\n");
    const auto current = app_fixture::add_document(app, std::nullopt, "a\nB\nc\nd\n");
    EditorPane left = editor_app::new_pane_leaf(app, baseline, 0, 0, 40, std::nullopt);
    EditorPane right = editor_app::new_pane_leaf(app, current, 0, 0, 40, std::nullopt);
    left.diff = editor_app::DiffLink{right.id, 0, editor_app::DiffSide::Baseline};
    right.diff = editor_app::DiffLink{left.id, 0, editor_app::DiffSide::Current};
    this->left = left.id;
    this->right = right.id;
    app.tabs.active_tab_mut().content.root = PaneTree::split(
        panel::Axis::LeftRight, PaneTree::leaf(std::move(left)), PaneTree::leaf(std::move(right)));
    // The new root replaces the window's first pane, so the focus has to name a pane of the new
    // tree.
    app.tabs.active_tab_mut().content.focused = this->right;
  }
  EditorPane& pane(editor_app::PaneId id) { return app_fixture::pane(app, id); }

  EditorApp app = window_with("");
  editor_app::PaneId left = 0;
  editor_app::PaneId right = 0;
};

TEST(DiffPaneChanges, BothSidesCompareTheBaselineWithTheCurrentText) {
  Comparison c;
  using diff::DiffOp;
  using diff::DiffTag;
  const auto current = editor_app::diff_pane_changes(c.app, c.pane(c.right));
  ASSERT_TRUE(current);
  EXPECT_TRUE(current->current);
  const auto baseline = editor_app::diff_pane_changes(c.app, c.pane(c.left));
  ASSERT_TRUE(baseline);
  EXPECT_FALSE(baseline->current);
  EXPECT_EQ(*current->ops, *baseline->ops) << "the same operations from either side";
  std::size_t deleted = 0;
  std::size_t inserted = 0;
  // Other operations add nothing. A changed line counts on both sides: "b" becomes "B" as one
  // deletion and one insertion, and "d" adds the second insertion.
  for (const DiffOp& op : *current->ops) {
    if (op.tag == DiffTag::Delete) deleted += op.old_len;
    if (op.tag == DiffTag::Insert) inserted += op.new_len;
  }
  EXPECT_EQ(deleted, 1u) << "\"b\" of the baseline";
  EXPECT_EQ(inserted, 2u) << "\"B\" and \"d\" of the current text";
}

TEST(DiffPaneChanges, NothingWithoutAComparisonOrItsPartner) {
  {
    Comparison c;
    c.pane(c.right).diff.reset();
    EXPECT_FALSE(editor_app::diff_pane_changes(c.app, c.pane(c.right))) << "not a diff pane";
  }
  {
    Comparison c;
    c.pane(c.right).diff->partner = 999;
    EXPECT_FALSE(editor_app::diff_pane_changes(c.app, c.pane(c.right))) << "partner closed";
  }
  {
    Comparison c;
    // Only the partner's document goes; its pane and the link to it stay.
    c.app.documents.erase(c.pane(c.left).document);
    EXPECT_FALSE(editor_app::diff_pane_changes(c.app, c.pane(c.right))) << "document gone";
  }
  {
    // The partner may sit in another tab.
    Comparison c;
    const auto other = app_fixture::add_document(c.app, std::nullopt, "x\n");
    EditorPane moved = editor_app::new_pane_leaf(c.app, other, 0, 0, 40, std::nullopt);
    // The link goes one way: it names the left pane, while that pane still names its first partner
    // on the right.
    moved.diff = editor_app::DiffLink{c.left, 0, editor_app::DiffSide::Current};
    // Read first, because the pane is moved from in the tab's first argument below, before the id
    // is passed.
    const auto id = moved.id;
    c.app.tabs.push(editor_app::EditorTab{PaneTree::leaf(std::move(moved)), "", id, true});
    EXPECT_TRUE(editor_app::diff_pane_changes(c.app, c.pane(id)));
  }
}

// A document coloured by the 6502 line scanner, waiting for the worker's answer.
vessmer_text::TextDocument coloured(std::string_view text) {
  auto document = app_fixture::text_of(text);
  document.set_language(vessmer_text::lang::by_id("6502-acme-assembly"));
  app_fixture::colour(document);
  return document;
}

TEST(SyntaxRegionProbe, BracketsPairOnlyWithinOneSyntaxRegion) {
  using vessmer_text::SyntaxContext;
  // Bytes and characters part after the four two-byte letters of the comment: "(" is byte 11
  // but character 7, and character 11 lies in the trailing comment.
  const std::string text = "; \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n(x) ; z";
  const auto document = coloured(text);
  ASSERT_EQ(document.syntax_at(CharOffset{7}).context, SyntaxContext::Code);
  ASSERT_EQ(document.syntax_at(CharOffset{11}).context, SyntaxContext::Comment);
  const vessmer_text::SyntaxAt code = document.syntax_at(CharOffset{7});

  // The probe takes bytes of the given text but must look up characters of the document, counted
  // from the offset passed in. The order 11, 0, 13 checks that an answer does not depend on the
  // place asked before.
  auto probe = editor_render::syntax_region_probe(document, CharOffset{0}, text, code);
  EXPECT_TRUE(probe(11)) << "the \"(\" is code";
  EXPECT_FALSE(probe(0)) << "asked backwards: the first comment";
  EXPECT_TRUE(probe(13)) << "forwards again: the \")\"";
  EXPECT_FALSE(probe(17)) << "the trailing comment";

  // A line given on its own counts from its start.
  auto line = editor_render::syntax_region_probe(document, CharOffset{7}, "(x) ; z", code);
  // Byte 2 is the ")", character 7 + 2 = 9 of the document; byte 6 below is the "z", character 13,
  // in the trailing comment.
  EXPECT_TRUE(line(2));
  EXPECT_FALSE(line(6));

  // A reference without highlight information accepts everything; so does a place without it.
  auto any = editor_render::syntax_region_probe(document, CharOffset{0}, text, {});
  EXPECT_TRUE(any(0));
  auto waiting = app_fixture::text_of(text);
  waiting.set_language(vessmer_text::lang::by_id("6502-acme-assembly"));
  auto unknown = editor_render::syntax_region_probe(waiting, CharOffset{0}, text, code);
  EXPECT_TRUE(unknown(0)) << "no colours yet";

  // The same kind in another region does not pair.
  vessmer_text::SyntaxAt nested = code;
  // The context is still Code and only the depth differs, so a probe that compared contexts alone
  // would accept the "(" here.
  nested.depth = 1;
  auto other = editor_render::syntax_region_probe(document, CharOffset{0}, text, nested);
  EXPECT_FALSE(other(11));
}

}  // namespace pane_hits_test
