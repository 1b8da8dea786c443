// The workspace Explorer: roots and keys, listings and their states, slow folders and the
// window of rows.
#include <gtest/gtest.h>

#include <limits>

#include "vessmer-editor/tests/explorer/explorer_support.hpp"

namespace explorer_test {

using namespace explorer_test;
using explorer::StatusKind;
using Labels = std::vector<std::string>;

// Opening a folder queues a ListingRequest in the workspace; the tests play the other side and
// answer with listing_arrived, listing_failed or stop_listing, then read the rows of ws.tree. Each
// folder's state lives in ws.shared, and tick turns the time spent waiting into a status row. Time
// comes from the clock inside Bound and stands still unless a test moves it. Bound::requested
// empties the queue as it reads, so a check sees only what was asked since the previous call, and
// several tests call it just for that.
TEST(ExplorerRoots, DeepestRootHoldsThePath) {
  // Both 1 and 2 hold /work/sub/a.asm, and the longer root, 2, wins. Whole folder names must
  // match: /workshop/c starts with the letters of /work but lies in no root.
  const std::vector<explorer::WorkspaceRoot> roots = {
      {1, "/work"}, {2, "/work/sub"}, {3, "/x"}, {4, "/x"}};
  const struct {
    Path path;
    std::optional<std::uint64_t> root;
  } cases[] = {
      {"/work/sub/a.asm", 2},
      {"/work/b.asm", 1},
      {"/work/sub", 2},
      {"/work", 1},
      {"/workshop/c", std::nullopt},
      {"/other/a.asm", std::nullopt},
      {"/x/y", 4},  // equally long roots: the later one
  };
  for (const auto& c : cases) EXPECT_EQ(explorer::root_for_path(roots, c.path), c.root) << c.path;
}

TEST(ExplorerKeys, SameTextGetsNumberedKeys) {
  explorer::ExplorerShared shared;
  // Three different paths whose last byte isn't valid UTF-8. Each is shown with the same
  // replacement character, so the text alone can't tell them apart.
  const Path first("/w/T\xff"), second("/w/T\xfe"), third("/w/T\xfd");
  const std::string text = "/w/T\xEF\xBF\xBD";
  EXPECT_EQ(explorer::tree_key(shared, first), text);
  // The second path with the same text gets a zero byte and "1" after it, the third a zero byte
  // and "2". The length 2 is passed because a plain literal would end at the zero byte, and the
  // literal is split because "\01" would be read as one octal escape.
  EXPECT_EQ(explorer::tree_key(shared, second), text + std::string("\0"
                                                                   "1",
                                                                   2));
  EXPECT_EQ(explorer::tree_key(shared, third), text + std::string("\0"
                                                                  "2",
                                                                  2));
  EXPECT_EQ(explorer::tree_key(shared, first), text) << "kept for the path";

  const tree_list::TreeRow row{text + std::string("\0"
                                                  "1",
                                                  2),
                               "x", 1, false, false};
  // The numbered key leads back to the exact path, bytes included. A key that was never handed out
  // gives nothing.
  EXPECT_EQ(explorer::item_path(shared, row), second);
  EXPECT_EQ(explorer::item_path(shared, {"/nowhere", "x", 0, false, false}), std::nullopt);
  // This key also holds a zero byte, but after the path text, whereas the status keys read below
  // begin with one.
  EXPECT_EQ(explorer::status_row_kind(row), std::nullopt);
}

TEST(ExplorerKeys, StatusRowsReadBack) {
  explorer::ExplorerShared shared;
  const std::string folder = explorer::tree_key(shared, "/w/slow");
  // Each kind must survive the trip into a key and back. Only kind 1, the slow row, gives its
  // folder back, and none of them counts as an item with a path.
  for (int kind = 0; kind <= 5; ++kind) {
    const tree_list::TreeRow row{explorer::status_row_key(static_cast<StatusKind>(kind), folder),
                                 "", 1, false, false};
    EXPECT_EQ(explorer::status_row_kind(row), static_cast<StatusKind>(kind));
    EXPECT_EQ(explorer::item_path(shared, row), std::nullopt);
    EXPECT_EQ(explorer::slow_row_folder(shared, row),
              kind == 1 ? std::optional<Path>("/w/slow") : std::nullopt);
  }
  // Explicit lengths keep the zero bytes in the strings. An unknown word gives no kind, while
  // "slow" without a folder part still reads as Slow but has no folder to name.
  EXPECT_EQ(explorer::status_row_kind({std::string("\0bogus\0k", 8), "", 0, false, false}),
            std::nullopt);
  EXPECT_EQ(explorer::status_row_kind({std::string("\0slow", 5), "", 0, false, false}),
            StatusKind::Slow);
  EXPECT_EQ(explorer::slow_row_folder(shared, {std::string("\0slow", 5), "", 0, false, false}),
            std::nullopt);
}

TEST(ExplorerListing, FoldersFirstAndGitHidden) {
  Bound b({{1, "/w"}});
  b.open("/w");
  EXPECT_EQ(b.requested(), std::vector<Path>{"/w"});
  explorer::listing_arrived(b.ws, "/w",
                            listing_of("/w", {{"b.asm"},
                                              {"A"},
                                              {"a"},
                                              {"Src", 'd'},
                                              {".git", 'd'},
                                              {".GIT", 'f'},
                                              {"zlink", 'l'},
                                              {"broken", 'b'},
                                              {"\xc3\x89t\xc3\xa9"}}));
  // Nine entries give eight rows under the root: the folder .git is left out, while the file .GIT
  // stays. Each level of depth adds two spaces to a label.
  EXPECT_EQ(b.labels(), (Labels{"w", "  Src", "  zlink", "  .GIT", "  A", "  a", "  b.asm",
                                "  broken", "  \xc3\x89t\xc3\xa9"}));
  EXPECT_TRUE(b.ws.tree.rows[2].is_folder) << "a link to a folder lists as a folder";
  EXPECT_FALSE(b.ws.tree.rows[7].is_folder) << "a broken link is no folder";
  // A folder has an entry here only while its listing is awaited, so the arrival must remove it.
  EXPECT_TRUE(b.ws.loading_levels.empty());
}

TEST(ExplorerListing, EmptyFolderShowsStatusRow) {
  Bound b({{1, "/w"}});
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {}));
  // The root and one status row, which stands in for the missing children.
  ASSERT_EQ(b.ws.tree.rows.size(), 2u);
  EXPECT_EQ(explorer::status_row_kind(b.ws.tree.rows[1]), StatusKind::Empty);
  // A status row opens nothing.
  b.ws.tree.selected = 1;
  EXPECT_EQ(explorer::activate_selected(b.ws), std::nullopt);
  EXPECT_EQ(b.ws.tree.rows.size(), 2u);
}

TEST(ExplorerListing, AskingFollowsTheFolderState) {
  // NotListed, Loading, Listed, Failed, Stopped, Refused.
  const struct {
    // Loading is never asked for again, forced or not, as a request is already under way. Listed
    // and Failed are asked for only when forced; NotListed, Stopped and Refused are asked for
    // either way.
    explorer::ListingState state;
    bool asked;
    bool asked_forced;
  } cases[] = {
      {explorer::listing::NotListed{}, true, true}, {explorer::listing::Loading{}, false, false},
      {explorer::listing::Listed{}, false, true},   {explorer::listing::Failed{"x"}, false, true},
      {explorer::listing::Stopped{}, true, true},   {explorer::listing::Refused{"x"}, true, true},
  };
  for (const auto& c : cases) {
    for (const bool force : {false, true}) {
      Bound b({{1, "/w"}}, 9);
      // The state is planted directly in the shared map; the folder needs no row in the tree for
      // this.
      b.ws.shared->listings.insert_or_assign("/w/f", c.state);
      explorer::request_listing(b.ws, "/w/f", force);
      const bool expected = force ? c.asked_forced : c.asked;
      ASSERT_EQ(b.ws.requests.size(), expected ? 1u : 0u)
          << "state " << c.state.index() << " force " << force;
      if (!expected) continue;
      // The 9 is the workspace id given to Bound above, carried along in the request.
      EXPECT_EQ(b.ws.requests[0], (explorer::ListingRequest{"/w/f", 9, 1}));
      // Index 1 is Loading. state_of gives 0 for a folder without an entry, the same as for
      // NotListed, so 0 alone would not show that an entry exists.
      EXPECT_EQ(b.state_of("/w/f"), 1u);
      EXPECT_EQ(b.ws.loading_levels.at("/w/f"), 0);
    }
  }
}

TEST(ExplorerListing, OpenSubfoldersAreAskedForWithTheirParent) {
  Bound b({{1, "/w"}});
  // The folders count as open before any listing has made rows for them. Each arriving listing
  // then asks for the open folders it contains, one level at a time: /w leads to src, and src
  // leads to lib.
  b.ws.tree.expanded = {b.key("/w"), b.key("/w/src"), b.key("/w/src/lib")};
  explorer::request_listing(b.ws, "/w", false);
  b.requested();
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {{"src", 'd'}, {"doc", 'd'}}));
  EXPECT_EQ(b.requested(), std::vector<Path>{"/w/src"}) << "doc was never opened";
  explorer::listing_arrived(b.ws, "/w/src", listing_of("/w/src", {{"lib", 'd'}, {"m.s"}}));
  EXPECT_EQ(b.requested(), std::vector<Path>{"/w/src/lib"});
  // Listings that arrive in any order land under their own folders.
  explorer::listing_arrived(b.ws, "/w/src/lib", listing_of("/w/src/lib", {{"deep.s"}}));
  EXPECT_EQ(b.labels(), (Labels{"w", "  doc", "  src", "    lib", "      deep.s", "    m.s"}));
}

TEST(ExplorerListing, FailureSentences) {
  // Several kinds share a sentence: 4, 9 and 10 report a lost connection, 15 and 16 unavailable
  // browsing, while 3 and 11 give the name and the raw message. The message "M" shows up only in
  // those last two groups. "/" has no last component, so the path itself serves as the name.
  const struct {
    Path folder;
    std::uint8_t kind;
    const char* sentence;
  } cases[] = {
      {"/work/gone", 0, "gone no longer exists"},
      {"/work/gone", 1, "No permission to read gone"},
      {"/work/gone", 2, "gone is not a folder any more"},
      {"/work/gone", 4, "The connection to gone was lost"},
      {"/work/gone", 9, "The connection to gone was lost"},
      {"/work/gone", 10, "The connection to gone was lost"},
      {"/work/gone", 14, "Stopped waiting for gone. Refresh to try again."},
      {"/work/gone", 15, "File browsing is unavailable (M)"},
      {"/work/gone", 16, "File browsing is unavailable (M)"},
      {"/work/gone", 3, "gone: M"},
      {"/work/gone", 11, "gone: M"},
      {"/", 0, "/ no longer exists"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(explorer::failure_sentence(c.folder, c.kind, "M"), c.sentence) << int(c.kind);
  }
}

TEST(ExplorerListing, FailedFolderReopensWithoutAskingUntilRefresh) {
  Bound b({{1, "/w"}});
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {{"sub", 'd'}}));
  b.requested();
  b.open("/w/sub");
  explorer::listing_failed(b.ws, "/w/sub", 1, "denied");
  EXPECT_EQ(b.labels(), (Labels{"w", "  sub", "    No permission to read sub"}));
  EXPECT_EQ(explorer::status_row_kind(b.ws.tree.rows[2]), StatusKind::Error);
  // Drops the request that opening the folder made, so that the next check covers only closing and
  // reopening.
  b.requested();
  b.open("/w/sub");  // closes
  b.open("/w/sub");  // opens again: the error shows, nothing is asked
  EXPECT_TRUE(b.requested().empty());
  EXPECT_EQ(b.labels().back(), "    No permission to read sub");
  explorer::refresh(b.ws);
  // One folder is Listed and the other Failed, and neither would be asked for without force, so
  // refresh must force both.
  EXPECT_EQ(b.requested(), (std::vector<Path>{"/w", "/w/sub"}));
  EXPECT_EQ(b.state_of("/w/sub"), 1u);
}

TEST(ExplorerSlowFolders, ThresholdsOnTheInjectedClock) {
  Bound b({{1, "/w"}});
  b.open("/w");
  // With nothing listed yet, a second row can only be the status row of /w.
  const auto status = [&]() -> std::optional<StatusKind> {
    if (b.ws.tree.rows.size() < 2) return std::nullopt;
    return explorer::status_row_kind(b.ws.tree.rows[1]);
  };
  // The times count from the opening of the folder. Nothing shows before 250 ms, Loading shows
  // from there and Slow from 1500 ms. tick returns true just at the two steps where the row
  // changes, and false while the same row stays.
  const struct {
    std::chrono::milliseconds at;
    bool changed;
    std::optional<StatusKind> shown;
  } steps[] = {
      {100ms, false, std::nullopt},         {249ms, false, std::nullopt},
      {250ms, true, StatusKind::Loading},   {1000ms, false, StatusKind::Loading},
      {1499ms, false, StatusKind::Loading}, {1500ms, true, StatusKind::Slow},
      {2000ms, false, StatusKind::Slow},
  };
  auto elapsed = 0ms;
  for (const auto& step : steps) {
    // The clock takes differences: going from 249 ms to 250 ms moves it by 1 ms.
    b.advance(step.at - elapsed);
    elapsed = step.at;
    EXPECT_EQ(explorer::tick(b.ws), step.changed) << step.at.count();
    EXPECT_EQ(status(), step.shown) << step.at.count();
  }
  EXPECT_EQ(explorer::slow_row_folder(*b.ws.shared, b.ws.tree.rows[1]), Path("/w"));
  explorer::stop_listing(b.ws, "/w");
  EXPECT_EQ(status(), StatusKind::Stopped);
  EXPECT_TRUE(b.ws.loading_levels.empty());
  // The request from opening the folder is still queued and would otherwise be counted along with
  // the one refresh makes.
  b.requested();
  explorer::refresh(b.ws);
  EXPECT_EQ(b.requested(), std::vector<Path>{"/w"});
}

TEST(ExplorerSlowFolders, QuickListingNeverShowsStatus) {
  Bound b({{1, "/w"}});
  b.open("/w");
  // Below the 250 ms limit, so the listing arrives before a status row is due. The later 2000 ms
  // no longer matter because the folder isn't waiting any more.
  b.advance(100ms);
  EXPECT_FALSE(explorer::tick(b.ws));
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {{"a.s"}}));
  b.advance(2000ms);
  EXPECT_FALSE(explorer::tick(b.ws));
  EXPECT_EQ(b.labels(), (Labels{"w", "  a.s"}));
}

TEST(ExplorerSlowFolders, ClockGoingBackwardsCountsAsNoTime) {
  Bound b({{1, "/w"}});
  b.advance(10s);
  b.open("/w");
  *b.now -= 5s;
  // The folder was opened 5 s later than the clock now says. Those -5 s must count as zero and
  // must not pass for a long wait.
  EXPECT_FALSE(explorer::tick(b.ws));
  EXPECT_EQ(b.ws.tree.rows.size(), 1u);
}

// A root with nine files under it: ten rows, seven of them in the window.
Bound ten_rows() {
  Bound b({{1, "/w"}});
  // With ten rows and seven visible, the top row can be at most 10 - 7 = 3, the limit the tests
  // below rely on.
  b.ws.explorer_visible_rows = 7;
  b.open("/w");
  std::vector<Entry> files;
  for (int i = 0; i < 9; ++i) files.push_back({"f" + std::to_string(i)});
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", files));
  b.ws.tree.selected = 0;
  // Returning by value keeps the clock working, because the closure and the Bound share the
  // instant through a shared_ptr and not through the address of the Bound.
  return b;
}

TEST(ExplorerWindow, KeyboardMovesKeepTheSelectionInTheWindow) {
  using Op = void (*)(explorer::Workspace&);
  // A page is the seven visible rows. From 0, page down selects 7, and the top becomes 1 so that
  // rows 1 to 7 show. From 8 it would reach 15, stops at the last row, 9, and the top becomes 3.
  // Page up from 9 selects 2, and the top moves up to 2 with it.
  const struct {
    const char* what;
    std::size_t from_selected, from_top;
    Op op;
    std::size_t selected, top;
  } cases[] = {
      {"page down", 0, 0, explorer::page_down, 7, 1},
      {"page down at the end", 8, 2, explorer::page_down, 9, 3},
      {"end", 0, 0, explorer::select_last, 9, 3},
      {"home", 8, 3, explorer::select_first, 0, 0},
      {"page up", 9, 3, explorer::page_up, 2, 2},
      {"page up near the top", 3, 0, explorer::page_up, 0, 0},
      {"next at the window's bottom", 6, 0, explorer::select_next, 7, 1},
      {"next at the end", 9, 3, explorer::select_next, 9, 3},
      {"previous above the window", 3, 3, explorer::select_previous, 2, 2},
      {"previous at the top", 0, 0, explorer::select_previous, 0, 0},
  };
  for (const auto& c : cases) {
    Bound b = ten_rows();
    b.ws.tree.selected = c.from_selected;
    b.ws.explorer_first_row = c.from_top;
    // Cleared so that the key itself must set it, which also holds for keys that can't move, such
    // as next at the end.
    b.ws.touched = false;
    c.op(b.ws);
    EXPECT_EQ(b.ws.tree.selected, c.selected) << c.what;
    EXPECT_EQ(b.ws.explorer_first_row, c.top) << c.what;
    EXPECT_TRUE(b.ws.touched) << c.what;
  }
}

TEST(ExplorerWindow, ScrollingStopsAtTheEnds) {
  constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
  constexpr auto kLeast = std::numeric_limits<std::int64_t>::min();
  Bound b = ten_rows();
  // The steps run one after another on the same tree, each starting from the top the last one
  // left. The two extreme values check the arithmetic: from top 2, adding the largest 64-bit value
  // would overflow, and the smallest has no positive counterpart. The selection stays put, as
  // scrolling moves only the window.
  const struct {
    std::int64_t by;
    std::size_t top;
  } steps[] = {{+100, 3}, {-1, 2}, {-100, 0}, {+2, 2}, {kMost, 3}, {kLeast, 0}};
  for (const auto& step : steps) {
    explorer::scroll_by(b.ws, step.by);
    EXPECT_EQ(b.ws.explorer_first_row, step.top) << step.by;
    EXPECT_EQ(b.ws.tree.selected, 0u);
  }
}

TEST(ExplorerWindow, CollapsingClampsTheTopRow) {
  Bound b = ten_rows();
  explorer::select_last(b.ws);
  ASSERT_EQ(b.ws.explorer_first_row, 3u);
  // Set directly, so the top stays at 3. Collapsing the root then leaves a single row, and a top
  // of 3 would point past the end.
  b.ws.tree.selected = 0;
  explorer::collapse_or_parent(b.ws);
  EXPECT_EQ(b.ws.tree.rows.size(), 1u);
  EXPECT_EQ(b.ws.explorer_first_row, 0u);
}

TEST(ExplorerWindow, EmptyTreeMovesNothing) {
  // Without roots, the selected index 0 names no row, so each operation has to cope with an empty
  // list before it looks one up.
  Bound b({});
  for (auto op : {explorer::select_next, explorer::select_previous, explorer::select_first,
                  explorer::select_last, explorer::page_up, explorer::page_down,
                  explorer::expand_selected, explorer::collapse_or_parent}) {
    op(b.ws);
    EXPECT_EQ(b.ws.tree.selected, 0u);
    EXPECT_EQ(b.ws.explorer_first_row, 0u);
  }
  EXPECT_EQ(explorer::activate_selected(b.ws), std::nullopt);
  EXPECT_EQ(explorer::selected_is_root(b.ws), std::nullopt);
}

TEST(ExplorerActivation, FoldersToggleFilesGiveTheirPath) {
  Bound b({{1, "/w"}, {2, "/v"}});
  EXPECT_EQ(explorer::selected_is_root(b.ws), 1u);
  b.open("/w");
  explorer::listing_arrived(b.ws, "/w", listing_of("/w", {{"sub", 'd'}, {"a.s"}}));
  b.requested();
  // Choosing a file hands back its path, while a folder gives nothing and only toggles. The rows
  // are now w, sub, a.s and v, which makes a.s number 2.
  EXPECT_EQ(explorer::select_key(b.ws, b.key("/w/a.s")), Path("/w/a.s"));
  EXPECT_EQ(explorer::selected_is_root(b.ws), std::nullopt);
  EXPECT_EQ(explorer::select_key(b.ws, "no such key"), std::nullopt);
  EXPECT_EQ(b.ws.tree.selected, 2u) << "an unknown key leaves the selection";

  // Right expands a collapsed folder and asks for it; on an open one it does nothing.
  b.ws.tree.selected = 1;
  explorer::expand_selected(b.ws);
  EXPECT_EQ(b.requested(), std::vector<Path>{"/w/sub"});
  EXPECT_TRUE(b.ws.tree.rows[1].is_expanded);
  explorer::expand_selected(b.ws);
  EXPECT_TRUE(b.requested().empty());
  // Left collapses it, then selects the parent.
  explorer::collapse_or_parent(b.ws);
  // sub is closed now, so the next press of the same key has nothing to collapse and goes up to
  // the root.
  EXPECT_FALSE(b.ws.tree.rows[1].is_expanded);
  explorer::collapse_or_parent(b.ws);
  EXPECT_EQ(b.ws.tree.selected, 0u);
  EXPECT_EQ(explorer::selected_is_root(b.ws), 1u);
}

TEST(ExplorerNotice, ReplacesTheEarlierOne) {
  Bound b({{1, "/w"}});
  explorer::set_notice(b.ws, "first", 1);
  explorer::set_notice(b.ws, "second", 2);
  EXPECT_EQ(b.ws.notice, (explorer::Notice{"second", 2}));
}

}  // namespace explorer_test
