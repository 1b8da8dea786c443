// Revealing paths, following renamed files, and the workspace's bookmarks.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/files/rename_file.hpp"
#include "vessmer-editor/src/explorer/reveal.hpp"
#include "vessmer-editor/tests/explorer/explorer_support.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace reveal_test {

using namespace explorer_test;
using bookmarks::BookmarkKind;
using bookmarks::External;
using bookmarks::InRoot;
using Labels = std::vector<std::string>;

// The innermost root wins: "/work/sub/a.asm" lies under both roots and becomes "a.asm" in root 2,
// not "sub/a.asm" in root 1. A root's own path becomes External, even "/work/sub", which lies
// inside root 1.
TEST(ExplorerBookmarkTargets, RootOrExternal) {
  const std::vector<explorer::WorkspaceRoot> roots = {{1, "/work"}, {2, "/work/sub"}};
  const struct {
    Path path;
    bookmarks::BookmarkTarget target;
  } cases[] = {
      {"/work/sub/a.asm", InRoot{2, "a.asm"}},
      {"/work/b/c.asm", InRoot{1, "b/c.asm"}},
      {"/work/sub", External{"/work/sub"}},  // a root itself
      {"/work", External{"/work"}},
      {"/other/a.asm", External{"/other/a.asm"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(explorer::target_for_path(roots, c.path), c.target) << c.path;
  }
}

TEST(ExplorerReveal, ExpandsAncestorsFromTheRootDown) {
  Bound b({{1, "/work"}});
  // The false result means that the row could not be selected, not that nothing happened: the
  // ancestors are expanded and their listings requested, outermost first.
  EXPECT_TRUE(explorer::reveal_path(b.ws, "/work/src/lib/a.asm") == false)
      << "nothing is listed yet";
  EXPECT_EQ(b.requested(), (std::vector<Path>{"/work", "/work/src", "/work/src/lib"}));
  EXPECT_EQ(b.ws.tree.expanded,
            (tree_list::ExpandedSet{b.key("/work"), b.key("/work/src"), b.key("/work/src/lib")}));
  EXPECT_TRUE(b.ws.touched);

  // Listings are fed in by hand, parent before child, in place of the helper's answers.
  explorer::listing_arrived(b.ws, "/work", listing_of("/work", {{"src", 'd'}, {"z.s"}}));
  explorer::listing_arrived(b.ws, "/work/src", listing_of("/work/src", {{"lib", 'd'}}));
  explorer::listing_arrived(b.ws, "/work/src/lib",
                            listing_of("/work/src/lib", {{"a.asm"}, {"b.asm"}}));
  // No reveal is remembered, so the selection stays on the root row and the caller has to reveal
  // the path again once the listings are in.
  EXPECT_EQ(b.ws.tree.selected, 0u) << "a later listing does not complete the reveal";

  // Two visible rows are too few for the target. The rows run work, src, lib, a.asm, so a.asm has
  // index 3, and a window of two rows ending there starts at 3 - 2 + 1 = 2.
  b.ws.explorer_visible_rows = 2;
  EXPECT_TRUE(explorer::reveal_path(b.ws, "/work/src/lib/a.asm"));
  EXPECT_TRUE(b.requested().empty()) << "every folder is known now";
  EXPECT_EQ(b.ws.tree.rows[b.ws.tree.selected].label, "a.asm");
  EXPECT_EQ(b.ws.tree.selected, 3u);
  EXPECT_EQ(b.ws.explorer_first_row, 2u) << "the window follows the selection";
}

TEST(ExplorerReveal, OutsideEveryRootOrUnlisted) {
  Bound b({{1, "/work"}});
  // Cleared first, so that the check below shows the failed reveal itself left the flag alone.
  b.ws.touched = false;
  EXPECT_FALSE(explorer::reveal_path(b.ws, "/elsewhere/a.asm"));
  EXPECT_FALSE(b.ws.touched);
  EXPECT_TRUE(b.requested().empty());
  // A root itself is its own row.
  EXPECT_TRUE(explorer::reveal_path(b.ws, "/work"));
  EXPECT_EQ(b.ws.tree.selected, 0u);
  // Revealing a root selects its row without asking for its listing, unlike revealing something
  // below it.
  EXPECT_TRUE(b.requested().empty());
}

TEST(ExplorerRename, RowKeepsSelectionAndBookmark) {
  Bound b({{1, "/w"}});
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w",
                            listing_of("/w", {{"a.s"}, {"m.s"}, {"z.s"}, {"dir", 'd'}}));
  // The outside bookmark goes in first, so that "/w/a.s" sits at position 1 and a rename that
  // moved it to the front or the end would be noticed.
  explorer::add_bookmark(b.ws, "/x/outside.s", BookmarkKind::File);
  explorer::add_bookmark(b.ws, "/w/a.s", BookmarkKind::File);
  explorer::add_bookmark(b.ws, "/w/z.s", BookmarkKind::File);
  const auto id = *explorer::bookmark_for_path(b.ws, "/w/a.s");
  ASSERT_TRUE(explorer::reveal_path(b.ws, "/w/a.s"));
  // The row's path field is a key and not necessarily the current file path. After the rename it
  // is unchanged, and item_path is what yields "/w/q.s".
  const std::string key = b.ws.tree.rows[b.ws.tree.selected].path;
  b.ws.touched = false;

  explorer::rename_path(b.ws, "/w/a.s", "/w/q.s");
  // The renamed row is sorted anew: it goes from index 2, before "m.s", to index 3, after it, and
  // the selection goes along.
  EXPECT_EQ(b.labels(), (Labels{"w", "  dir", "  m.s", "  q.s", "  z.s"}));
  EXPECT_EQ(b.ws.tree.rows[b.ws.tree.selected].label, "q.s");
  EXPECT_EQ(b.ws.tree.rows[b.ws.tree.selected].path, key) << "the row keeps its key";
  EXPECT_EQ(explorer::item_path(*b.ws.shared, b.ws.tree.rows[b.ws.tree.selected]), Path("/w/q.s"));
  // The bookmark is retargeted in place, so its id and its position survive and the old path no
  // longer finds it.
  EXPECT_EQ(explorer::bookmark_for_path(b.ws, "/w/q.s"), id);
  EXPECT_EQ(explorer::bookmark_for_path(b.ws, "/w/a.s"), std::nullopt);
  EXPECT_EQ(bookmarks::position_of(b.ws.bookmarks, id), 1u);
  EXPECT_TRUE(b.ws.touched);

  // A path the Explorer never showed and no bookmark names changes nothing.
  b.ws.touched = false;
  explorer::rename_path(b.ws, "/w/none.s", "/w/other.s");
  EXPECT_FALSE(b.ws.touched);
}

TEST(ExplorerRename, RenamedFolderKeepsItsOpenState) {
  Bound b({{1, "/w"}});
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {{"src", 'd'}}));
  b.open("/w/src");
  explorer::listing_arrived(b.ws, "/w/src", listing_of("/w/src", {{"x.s"}}));
  explorer::rename_path(b.ws, "/w/src", "/w/code");
  // Before the rename there were three rows. "x.s" was listed under "/w/src", so the folder now
  // shows as expanded with no rows below it.
  ASSERT_EQ(b.ws.tree.rows.size(), 2u) << "its listing stays filed under the old path";
  EXPECT_EQ(b.ws.tree.rows[1].label, "code");
  EXPECT_TRUE(b.ws.tree.rows[1].is_expanded);
}

TEST(ExplorerBookmarks, AddRemoveAndMove) {
  Bound b({{1, "/w"}});
  explorer::add_bookmark(b.ws, "/w/a.s", BookmarkKind::File);
  explorer::add_bookmark(b.ws, "/w/a.s", BookmarkKind::File);
  ASSERT_EQ(b.ws.bookmarks.entries.size(), 1u) << "one bookmark per path";
  const auto a = *explorer::bookmark_for_path(b.ws, "/w/a.s");
  explorer::add_bookmark(b.ws, "/w/src", BookmarkKind::Folder);
  explorer::add_bookmark(b.ws, "/x/c.s", BookmarkKind::File);
  // Labels are the last part of the path, also for "/x/c.s", which lies outside the root.
  EXPECT_EQ(explorer::bookmark_rows(b.ws), (Labels{"a.s", "src", "c.s"}));
  EXPECT_EQ(explorer::resolve_bookmark(b.ws, a), Path("/w/a.s"));
  EXPECT_EQ(explorer::resolve_bookmark(b.ws, 999), std::nullopt);

  b.ws.selected_bookmark = 0;
  EXPECT_FALSE(explorer::move_selected_bookmark(b.ws, -1)) << "the first cannot go up";
  // The selection moves with the bookmark, from 0 to 1, so repeated moves keep acting on the same
  // one.
  EXPECT_TRUE(explorer::move_selected_bookmark(b.ws, +1));
  EXPECT_EQ(b.ws.selected_bookmark, 1u);
  EXPECT_EQ(bookmarks::position_of(b.ws.bookmarks, a), 1u);
  // From index 1 a step of +2 would give 3, past the last index 2. The move is refused, not
  // shortened.
  EXPECT_FALSE(explorer::move_selected_bookmark(b.ws, +2)) << "not past the end";
  b.ws.selected_bookmark = 7;
  EXPECT_FALSE(explorer::move_selected_bookmark(b.ws, -1)) << "no bookmark selected";

  // This move goes by id and works although the selected index is out of range. It also selects
  // the moved bookmark, taking the index from 7 to 2.
  EXPECT_TRUE(explorer::move_bookmark_to(b.ws, a, 2));
  EXPECT_EQ(b.ws.selected_bookmark, 2u);
  EXPECT_FALSE(explorer::move_bookmark_to(b.ws, 999, 0));

  EXPECT_TRUE(explorer::remove_bookmark(b.ws, a));
  // Index 2 was the last of three; with two left the selection falls back to 1.
  EXPECT_EQ(b.ws.selected_bookmark, 1u) << "kept on the last bookmark";
  EXPECT_FALSE(explorer::remove_bookmark(b.ws, a));
  // Loops over a copy, because removing a bookmark changes the entries and would invalidate the
  // iterators of a loop over them.
  for (const auto& bookmark : std::vector(b.ws.bookmarks.entries)) {
    EXPECT_TRUE(explorer::remove_bookmark(b.ws, bookmark.id));
  }
  EXPECT_EQ(b.ws.selected_bookmark, 0u);
}

TEST(ExplorerBookmarks, DetachedRootIsUnavailable) {
  Bound b({{1, "/w"}, {2, "/v"}});
  explorer::add_bookmark(b.ws, "/v/x.s", BookmarkKind::File);
  const auto id = b.ws.bookmarks.entries.at(0).id;
  // The bookmark names its root by id 2. With that root gone there is no folder to join "x.s" to,
  // so it has no path, yet it stays in the list with its label.
  b.ws.roots.pop_back();
  EXPECT_EQ(explorer::resolve_bookmark(b.ws, id), std::nullopt);
  EXPECT_EQ(explorer::bookmark_rows(b.ws), Labels{"x.s"});
}

// The editor's own rename of a tab's file moves the Explorer's row with it.
TEST(ExplorerRename, EditorRenameFollowsIntoTheTree) {
  // The editor's rename works on a real file, so the test needs a folder on disk.
  app_fixture::TempFolder folder{"tollix-explorer-rename"};
  folder.write("a.txt", "text\n");
  auto app = app_fixture::window("text\n", folder / "a.txt");
  app.workspace = editor_app::Workspace{};
  app.workspace->roots = {{1, folder.path()}};
  // A reference into app.workspace, so the checks at the end see what the editor's rename changed.
  explorer::Workspace& ws = *app.workspace;
  explorer::rebuild(ws);
  // The root must be opened first for its child to get a row; the listing is then supplied by
  // hand.
  explorer::select_key(ws, explorer::tree_key(*ws.shared, folder.path()));
  explorer::listing_arrived(ws, folder.path(), listing_of(folder.path(), {{"a.txt"}}));
  explorer::add_bookmark(ws, folder / "a.txt", BookmarkKind::File);

  // Nothing here calls rename_path directly: the row and the bookmark must follow from the
  // editor's rename alone.
  ASSERT_TRUE(editor_io::rename_document_file(app, 1, "b.txt").has_value());
  EXPECT_EQ(ws.tree.rows.at(1).label, "b.txt");
  EXPECT_TRUE(explorer::bookmark_for_path(ws, folder / "b.txt").has_value());
}

}  // namespace reveal_test
