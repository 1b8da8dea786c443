// Dropping pending reads and pending pane states whose target went away.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vessmer-editor/src/app/files/prune.hpp"
#include "vessmer-editor/tests/app_files/fixture.hpp"

namespace prune_test {

using namespace files_test;
namespace rp = read_purpose;

// Fills the pending reads and positions by hand, prunes them, and checks which entries are left.
// The prune_pending tests run it twice, before and after a tab or pane goes away, so they show
// both what must stay and what must go. Ids are sorted here so that comparisons do not depend on
// the container's order.
std::vector<std::uint64_t> read_ids(const editor_io::PendingReads& reads) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : reads) ids.push_back(entry.first);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reads 1, 3, 4, 5 and 6 belong to document 7 and go. Read 2 targets a pane, read 8 another
// document, and reads 7 and 9 mention document 7 but have purposes that are kept.
TEST(ForgetPendingReads, OnlyTheDocumentsOwnReadsOfItsFile) {
  editor_io::PendingReads reads = {
      {1, {rp::ReloadDocument{7}}},
      {2, {rp::IntoPane{false, "/p/x.c", 3}}},
      {3, {rp::OpenDocument{"/p/y.c", 7, false}}},
      {4, {rp::RefreshDocument{7}}},
      {5, {rp::CheckDocument{7}}},
      {6, {rp::StampDocument{7}}},
      {7, {rp::CanonicalizeDocument{7}}},
      {8, {rp::ReloadDocument{8}}},
      {9, {rp::Comparison{0, 7}}},
  };
  editor_io::forget_pending_reads(reads, 7);
  EXPECT_EQ(read_ids(reads), (std::vector<std::uint64_t>{2, 7, 8, 9}));
}

TEST(PrunePending, ClosingTheOnlyTabOfALoadingDocumentDropsItsWork) {
  EditorApp app = window("", Path("/p/kept.c"));
  const DocumentId loading = add_document(app, Path("/p/loading.c"));
  app.documents.at(loading).load_state = load_state::Loading{};
  const TabId tab = open_tab(app, loading);
  // The tab was just added at the end, so the last tab's focused pane is the one showing the
  // loading document.
  const PaneId loading_pane = app.tabs.tabs.back().content.focused;
  app.pending_reads = {{1, {rp::OpenDocument{"/p/loading.c", loading, false}}},
                       {2, {rp::ReloadDocument{1}}},
                       {3, {rp::IntoPane{false, "/p/z.c", loading_pane}}}};
  app.pending_positions = {{loading, {{5, loading_pane, 2}}}, {1, {{0, 1, 0}}}};

  // While the tab is open each target still exists, so this first pass must drop nothing.
  prune_pending(app);
  EXPECT_EQ(read_ids(app.pending_reads), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(app.pending_positions.size(), 2u);

  // Closing the tab takes away both the loading document's only view and the pane that read 3 was
  // meant for. Read 2 and the position of document 1 have targets in the remaining tab and stay.
  ASSERT_TRUE(app.tabs.remove(*app.tabs.index_of(tab)).has_value());
  prune_pending(app);
  EXPECT_EQ(read_ids(app.pending_reads), (std::vector<std::uint64_t>{2}));
  EXPECT_FALSE(app.pending_positions.contains(loading));
  EXPECT_TRUE(app.pending_positions.contains(1));
}

TEST(PrunePending, ClosingOneOfTwoPanesDropsOnlyItsState) {
  EditorApp app = window();
  const DocumentId restored = add_document(app, Path("/p/r.c"));
  // Both panes show the same document, so positions have to be told apart by pane id; the document
  // id alone would keep or drop them together.
  PaneTree tree = PaneTree::split(
      panel::Axis::TopBottom, PaneTree::leaf(new_pane_leaf(app, restored, 0, 0, 40, std::nullopt)),
      PaneTree::leaf(new_pane_leaf(app, restored, 0, 0, 40, std::nullopt)));
  // The ids are taken before the tree is moved into the tab.
  const auto panes = panel::leaf_ids(tree);
  app.tabs.push(EditorTab{std::move(tree), "", panes[0], true});
  app.pending_positions = {{restored, {{10, panes[0], 1}, {20, panes[1], 3}, {30, 999, 0}}}};

  prune_pending(app);
  ASSERT_EQ(app.pending_positions.at(restored).size(), 2u) << "a pane no tab holds is dropped";

  // A reference, so that the pane is removed from the tab's own tree and not from a copy.
  auto& root = *app.tabs.tabs.back().content.tree();
  ASSERT_FALSE(
      std::holds_alternative<panel::outcome::NotFound>(panel::remove_leaf(root, panes[0])));
  prune_pending(app);
  const auto& left = app.pending_positions.at(restored);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].pane, panes[1]);
  EXPECT_EQ(left[0].offset, 20u);
}

}  // namespace prune_test
