// Display rows under wrap with hidden lines, and the walks over a tab's panes.
#include <gtest/gtest.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "vessmer-editor/src/fold/display_rows.hpp"
#include "vessmer-editor/src/fold/fold_map.hpp"
#include "vessmer-editor/src/fold/panes.hpp"

namespace panes_test {

using editor_app::EditorDocument;
using editor_app::EditorPane;
using editor_app::PaneTree;
using vessmer_text::CharOffset;
using vessmer_text::TextDocument;
using Hidden = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TextDocument doc(std::string_view text) {
  auto d = TextDocument::create(text);
  // The ASSERT_ macros return without a value, so they cannot stand in a function that returns
  // one.
  EXPECT_TRUE(d.has_value());
  return std::move(*d);
}

// Results hold line, segment and unused rows. From 0.1 down 5 passes 0.2, 1.0, 2.0 and 2.1 and
// ends on 3.0. From 0.2 up 5 finds just 0.1 and 0.0, so 3 rows are left over. Going up enters a
// line at its last segment: 3.0 up 1 gives 2.1.
TEST(DisplayRows, StepAcrossSegmentsAndHiddenLines) {
  // Four columns per row: line 0 has 3 segments, 1 one (empty), 2 two (a tab is four
  // cells), 3 one; lines 4-5 are hidden; 6 is the last line.
  const TextDocument d = doc("abcdefghij\n\n\tx\nabcd\nh1\nh2\nend");
  const Hidden hidden = {{4, 5}};
  const Hidden hidden_top = {{0, 1}};
  const struct {
    const Hidden* hidden;
    std::uint64_t line, segment;
    std::int64_t delta;
    fold::DisplayStep expected;
  } cases[] = {
      {&hidden, 0, 0, 1, {0, 1, 0}},      {&hidden, 0, 0, 3, {1, 0, 0}},
      {&hidden, 0, 1, 5, {3, 0, 0}},      {&hidden, 3, 0, 1, {6, 0, 0}},
      {&hidden, 6, 0, 2, {6, 0, 2}},      {&hidden, 6, 0, -1, {3, 0, 0}},
      {&hidden, 3, 0, -1, {2, 1, 0}},     {&hidden, 2, 1, -3, {0, 2, 0}},
      {&hidden, 0, 2, -5, {0, 0, 3}},     {&hidden, 2, 1, 0, {2, 1, 0}},
      {&hidden_top, 2, 0, -1, {0, 2, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fold::step_display_rows(d, *c.hidden, 4, c.line, c.segment, c.delta), c.expected)
        << c.line << "." << c.segment << " by " << c.delta;
  }
}

// The caret is an empty selection at column 0 of caret_line, which has to exist in d because the
// results are dereferenced unchecked. Its offset fits the text as it is now. The document id is
// stored as given and need not belong to d.
EditorPane pane_on(editor_app::PaneId id, editor_app::DocumentId document, const TextDocument& d,
                   std::size_t caret_line) {
  EditorPane pane;
  pane.id = id;
  pane.document = document;
  const CharOffset caret = *d.position_to_offset({caret_line, 0});
  pane.selection = *d.check_range(caret, caret);
  return pane;
}

// Refers to the pane inside the tree, so a test can change it in place before a sync.
EditorPane& leaf(PaneTree& tree, editor_app::PaneId id) {
  EditorPane* p = panel::find_leaf(tree, id);
  EXPECT_NE(p, nullptr);
  return *p;
}

TEST(SyncPanes, KeepsCaretAndTopLineOutOfHiddenText) {
  // Header 0 over lines 1-2; line 3 "d".
  constexpr std::string_view kText = "a\n  b\n  c\nd\n";
  std::unordered_map<editor_app::DocumentId, EditorDocument> documents;
  documents.emplace(1, EditorDocument(doc(kText)));
  documents.emplace(2, EditorDocument(editor_app::ByteContent{"\x01\x02"}));
  documents.emplace(3, EditorDocument(doc(kText)));
  // Document 3 has the same text as 1, so its load state alone is what keeps sync_panes from
  // folding it.
  documents.at(3).load_state = editor_app::load_state::Loading{};
  const TextDocument& text = *documents.at(1).text();

  // The refresh comes first because closing looks in the ranges it computes; the fold of header 0
  // then hides 1-2.
  auto collapsed = [&](EditorPane pane) {
    editor_fold::refresh_folds(pane.folds, text, 4);
    editor_fold::close_fold(pane.folds, text, 1);
    return pane;
  };
  EditorPane caret_inside = collapsed(pane_on(10, 1, text, 2));
  EditorPane top_inside = collapsed(pane_on(11, 1, text, 3));
  top_inside.top_line = 2;
  top_inside.top_segment = 1;
  top_inside.row_offset = 3.5f;
  EditorPane bytes;
  bytes.id = 12;
  bytes.document = 2;
  EditorPane loading = pane_on(13, 3, *documents.at(3).text(), 0);
  // No document has the id 99, so the walk must pass over this pane.
  EditorPane orphan = pane_on(14, 99, text, 0);

  // The leaves sit at depths 1 to 4, so the walk has to descend through nested splits to reach
  // them.
  PaneTree tree = PaneTree::split(
      panel::Axis::LeftRight, PaneTree::leaf(caret_inside),
      PaneTree::split(
          panel::Axis::TopBottom, PaneTree::leaf(top_inside),
          PaneTree::split(panel::Axis::LeftRight, PaneTree::leaf(bytes),
                          PaneTree::split(panel::Axis::LeftRight, PaneTree::leaf(loading),
                                          PaneTree::leaf(orphan)))));
  editor_fold::sync_panes(tree, documents, 4);

  EXPECT_TRUE(leaf(tree, 10).folds.collapsed.empty()) << "the fold around the caret opened";
  EXPECT_TRUE(leaf(tree, 10).folds.hidden.empty());
  const EditorPane& top = leaf(tree, 11);
  EXPECT_EQ(top.folds.hidden, (Hidden{{1, 2}})) << "the caret was visible: the fold stays";
  EXPECT_EQ(top.top_line, 0u);
  EXPECT_EQ(top.top_segment, 0u);
  EXPECT_EQ(top.row_offset, 0);
  // A refresh would have stored a revision here; the empty value shows that the pane was passed
  // over.
  EXPECT_EQ(leaf(tree, 12).folds.computed_for, std::nullopt) << "byte documents have no folds";
  EXPECT_EQ(leaf(tree, 13).folds.computed_for, std::nullopt) << "nor documents still loading";
  EXPECT_EQ(leaf(tree, 14).folds.computed_for, std::nullopt);
}

TEST(SyncPanes, CarriesFoldsOfEachPaneAcrossAnEdit) {
  std::unordered_map<editor_app::DocumentId, EditorDocument> documents;
  documents.emplace(1, EditorDocument(doc("x\ndef f:\n  a\n  b\ny\n")));
  TextDocument& text = *documents.at(1).text();
  // Two panes on one document fold independently.
  EditorPane folded = pane_on(1, 1, text, 4);
  editor_fold::refresh_folds(folded.folds, text, 4);
  editor_fold::close_fold(folded.folds, text, 2);
  EditorPane open = pane_on(2, 1, text, 0);
  PaneTree tree =
      PaneTree::split(panel::Axis::LeftRight, PaneTree::leaf(folded), PaneTree::leaf(open));

  // Eight characters go in at the front, so the caret's old offset 17 now points at the start of "
  // a", inside the hidden body. The selection is therefore set anew below; otherwise sync_panes
  // would open the fold under test.
  ASSERT_TRUE(text.replace(CharOffset{0}, CharOffset{0}, "new\nnew\n").has_value());
  // The folded pane's caret on the last line, which the fold does not hide.
  leaf(tree, 1).selection =
      *text.check_range(CharOffset{text.len_chars()}, CharOffset{text.len_chars()});
  editor_fold::sync_panes(tree, documents, 4);
  EXPECT_EQ(leaf(tree, 1).folds.hidden, (Hidden{{4, 5}}));
  EXPECT_EQ(leaf(tree, 1).folds.collapsed.front().header_line, 3u);
  EXPECT_TRUE(leaf(tree, 2).folds.hidden.empty());
  // This pane was not refreshed before, so sync_panes itself must have computed its folds, for the
  // revision after the edit.
  EXPECT_EQ(leaf(tree, 2).folds.computed_for, text.revision().value);
}

TEST(PaneWalks, RowsAndHorizontalScrollReachEveryLeaf) {
  EditorPane a, b;
  a.id = 1;
  b.id = 2;
  a.hscroll = 5;
  a.top_segment = 2;
  b.hscroll = 7;
  PaneTree tree = PaneTree::split(panel::Axis::TopBottom, PaneTree::leaf(a), PaneTree::leaf(b));
  panel::set_leaf_rows(tree, 33);
  // Clears top_segment as well as hscroll, which is why pane a starts with a segment of 2.
  panel::reset_leaf_hscroll(tree);
  for (const editor_app::PaneId id : {1u, 2u}) {
    EXPECT_EQ(leaf(tree, id).visible_rows, 33u);
    EXPECT_EQ(leaf(tree, id).hscroll, 0u);
    EXPECT_EQ(leaf(tree, id).top_segment, 0u);
  }
}

}  // namespace panes_test
