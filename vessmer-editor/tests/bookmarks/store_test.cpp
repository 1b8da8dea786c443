// The bookmark list: relative-path rules, ids that are never reused, moves, retargets after a
// rename, resolving against the workspace's roots and the shortest telling display texts.
#include <gtest/gtest.h>

#include <map>

#include "vessmer-editor/src/bookmarks/store.hpp"

namespace store_test {

using namespace bookmarks;

// Turns both outcomes into one string, so a table can state a path or an error in the same column.
std::string rel_text(const std::expected<Path, RelPathError>& r) {
  return r ? r->string() : "error: " + std::string(text(r.error()));
}

// Single dots, doubled slashes and a trailing slash are dropped, but two dots are refused rather
// than worked out: src/../main.asm fails although it would end up inside the root. A path with
// nothing left after the dots are dropped counts as empty.
TEST(BookmarkPaths, CheckRelativeNormalisesOrRefuses) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"src/main.asm", "src/main.asm"},
      {"./src//main.asm", "src/main.asm"},
      {"src/./main.asm/", "src/main.asm"},
      {"src/../main.asm", "error: path escapes its root"},
      {"..", "error: path escapes its root"},
      {"/src", "error: path is absolute"},
      {"//src", "error: path is absolute"},
      {".", "error: path is empty"},
      {"", "error: path is empty"},
      {"./.", "error: path is empty"},
      // No volume prefixes on this system: a drive-like first component is a plain name.
      {"C:src", "C:src"},
  };
  for (const Case& c : cases) EXPECT_EQ(rel_text(check_relative(c.path)), c.expected) << c.path;
}

// The root is matched by whole components, so /workshop is not inside /work although the text
// begins the same. What remains then has to pass the relative-path rules, which is why
// /work/../etc/passwd is refused even though it starts with the root.
TEST(BookmarkPaths, RelativeToRootStripsTheRootByComponents) {
  struct Case {
    const char* root;
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"/work", "/work/demo/a.asm", "demo/a.asm"},
      {"/work/", "/work//demo/./a.asm", "demo/a.asm"},
      {"/work", "/other/a.asm", "error: path escapes its root"},
      {"/work", "/workshop/a.asm", "error: path escapes its root"},
      {"/work", "/work/../etc/passwd", "error: path escapes its root"},
      {"/work", "/work", "error: path is empty"},
      {"/work", "/work/", "error: path is empty"},
      {"/work/demo", "/work", "error: path escapes its root"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rel_text(relative_to_root(c.root, c.file)), c.expected) << c.root << " " << c.file;
  }
  // target_for_path falls back to an External target whenever no relative path can be made. That
  // includes the root folder itself, whose relative path would be empty.
  EXPECT_EQ(target_for_path(4, "/work", "/work/a.s"), BookmarkTarget(InRoot{4, "a.s"}));
  EXPECT_EQ(target_for_path(4, "/work", "/work"), BookmarkTarget(External{"/work"}));
  EXPECT_EQ(target_for_path(4, "/work", "/tmp/b.s"), BookmarkTarget(External{"/tmp/b.s"}));
}

// Doubled and trailing slashes make no difference, while letter case, the root id and the variant
// do. No disk access or root lookup takes part in the comparison.
TEST(BookmarkPaths, TargetsCompareByVariantRootAndComponents) {
  EXPECT_EQ(BookmarkTarget(External{"/a//b/"}), BookmarkTarget(External{"/a/b"}));
  EXPECT_NE(BookmarkTarget(External{"/a/B"}), BookmarkTarget(External{"/a/b"}));
  EXPECT_EQ(BookmarkTarget(InRoot{1, "x/y"}), BookmarkTarget(InRoot{1, "x//y"}));
  EXPECT_NE(BookmarkTarget(InRoot{1, "x/y"}), BookmarkTarget(InRoot{2, "x/y"}));
  // Same file on disk, different targets.
  EXPECT_NE(BookmarkTarget(InRoot{1, "y"}), BookmarkTarget(External{"/x/y"}));
}

// The bookmarks get ids 1, 2 and 3 at positions 0, 1 and 2, and the tables below rely on that
// order.
StoredList three() {
  StoredList s;
  add(s, External{"/a"}, BookmarkKind::File);
  add(s, External{"/b"}, BookmarkKind::File);
  add(s, External{"/c"}, BookmarkKind::Folder);
  return s;
}

// The ids in list order, which is enough to check a move without comparing whole bookmarks.
std::vector<std::uint64_t> ids(const StoredList& s) {
  std::vector<std::uint64_t> out;
  for (const Bookmark& b : s.entries) out.push_back(b.id);
  return out;
}

// Adding a target that is already listed returns the existing id and ignores the new kind and
// label, so the list and the counter stay as they were. Removing id 1 does not set the counter
// back: the next bookmark gets 2.
TEST(BookmarkList, AddKeepsOneBookmarkPerTargetAndNeverReusesIds) {
  StoredList s;
  EXPECT_EQ(add(s, External{"/w/a.s"}, BookmarkKind::File, "first"), 1u);
  EXPECT_EQ(add(s, External{"/w//a.s"}, BookmarkKind::Folder, "second"), 1u);
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].label, "first");
  EXPECT_EQ(s.entries[0].kind, BookmarkKind::File);
  EXPECT_EQ(s.next_id, 1u);

  EXPECT_TRUE(remove(s, 1));
  EXPECT_FALSE(remove(s, 1));
  EXPECT_EQ(add(s, External{"/w/b.s"}, BookmarkKind::File), 2u);

  // A list whose counter is behind its ids: 3 is raised to the highest id, 7, and the next
  // addition gives 8. Without this step the new bookmark would get 4, and a later one would reach
  // 7 again.
  StoredList edited{{Bookmark{7, External{"/x"}, BookmarkKind::File, {}}}, 3};
  normalize_next_id(edited);
  EXPECT_EQ(edited.next_id, 7u);
  EXPECT_EQ(add(edited, External{"/y"}, BookmarkKind::File), 8u);
  // A counter ahead of the ids is left alone, because the ids between 2 and 9 may have belonged to
  // bookmarks since removed.
  StoredList ahead{{Bookmark{2, External{"/x"}, BookmarkKind::File, {}}}, 9};
  normalize_next_id(ahead);
  EXPECT_EQ(ahead.next_id, 9u);
}

TEST(BookmarkList, LookupsAnswerNothingForUnknownIdsAndTargets) {
  StoredList s = three();
  // Ends the test if the bookmark is missing, because the next line dereferences the pointer.
  ASSERT_NE(find_by_id(s, 2), nullptr);
  EXPECT_EQ(find_by_id(s, 2)->target, BookmarkTarget(External{"/b"}));
  EXPECT_EQ(find_by_id(s, 9), nullptr);
  EXPECT_EQ(find_by_target(s, External{"/c/"}), 3u);
  EXPECT_EQ(find_by_target(s, InRoot{0, "c"}), std::nullopt);
  // Positions count from 0 while ids count from 1, so id 3 is at position 2.
  EXPECT_EQ(position_of(s, 3), 2u);
  EXPECT_EQ(position_of(s, 9), std::nullopt);
}

// move_to takes the final position and reduces one past the end to the last: index 10 in a list of
// three means 2. Both functions return false when the order stays as it was, also for an unknown
// id, so a caller can tell whether there is anything to save.
TEST(BookmarkList, MovesClampToTheListAndReportWhetherAnythingMoved) {
  struct Case {
    const char* name;
    std::uint64_t id;
    std::size_t index;
    bool moved;
    std::vector<std::uint64_t> order;
  };
  const Case cases[] = {
      {"past the end goes last", 1, 10, true, {2, 3, 1}},
      {"to its own place", 2, 1, false, {1, 2, 3}},
      {"last to first", 3, 0, true, {3, 1, 2}},
      {"unknown id", 9, 0, false, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    StoredList s = three();
    EXPECT_EQ(move_to(s, c.id, c.index), c.moved) << c.name;
    EXPECT_EQ(ids(s), c.order) << c.name;
  }
  struct Step {
    std::uint64_t id;
    std::int64_t step;
    bool moved;
    std::vector<std::uint64_t> order;
  };
  // A step that would leave the list is not shortened to fit, unlike an index in move_to: id 2 is
  // at position 1, and 5 further would be 6, so it stays where it is although there is a place
  // below it.
  const Step steps[] = {
      {1, -1, false, {1, 2, 3}}, {3, +1, false, {1, 2, 3}}, {1, +1, true, {2, 1, 3}},
      {3, -1, true, {1, 3, 2}},  {2, +5, false, {1, 2, 3}},
  };
  for (const Step& c : steps) {
    // Each case starts from a fresh list, so the expected orders do not build on one another.
    StoredList s = three();
    EXPECT_EQ(move_by(s, c.id, c.step), c.moved) << c.id << " by " << c.step;
    EXPECT_EQ(ids(s), c.order) << c.id << " by " << c.step;
  }
}

// After a rename onto a path that is bookmarked too, the two would share one target. The moved
// bookmark keeps its id, label and place, and the one already at the new path, id 3, is dropped.
TEST(BookmarkList, RetargetKeepsTheMovedBookmarkAndDropsTheOneItReplaces) {
  StoredList s;
  add(s, InRoot{1, "old.s"}, BookmarkKind::File, "mine");
  add(s, External{"/elsewhere"}, BookmarkKind::Folder);
  add(s, InRoot{1, "new.s"}, BookmarkKind::File);
  EXPECT_TRUE(retarget(s, InRoot{1, "old.s"}, InRoot{1, "new.s"}));
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0], (Bookmark{1, InRoot{1, "new.s"}, BookmarkKind::File, "mine"}));
  EXPECT_EQ(s.entries[1].id, 2u);

  // Neither a retarget onto itself nor one from an unknown target may change anything. In the
  // second case the bookmark at the destination must survive, so it can only be dropped once the
  // source has been found.
  const StoredList before = s;
  EXPECT_FALSE(retarget(s, InRoot{1, "new.s"}, InRoot{1, "new.s"}));
  EXPECT_FALSE(retarget(s, InRoot{1, "gone.s"}, External{"/elsewhere"}));
  EXPECT_EQ(s, before);

  EXPECT_TRUE(remove_target(s, External{"/elsewhere/"}));
  EXPECT_FALSE(remove_target(s, External{"/elsewhere"}));
  EXPECT_EQ(ids(s), (std::vector<std::uint64_t>{1}));
}

// The returned function owns the map, so it stays valid after the argument is gone. A root that is
// not in the map gives no path, as a folder closed in the workspace would.
RootLookup roots(std::map<std::uint64_t, Path> folders) {
  return [folders = std::move(folders)](std::uint64_t id) -> std::optional<Path> {
    auto it = folders.find(id);
    if (it == folders.end()) return std::nullopt;
    return it->second;
  };
}

TEST(BookmarkList, ResolvesAgainstTheRootsThatAreStillThere) {
  StoredList s;
  add(s, InRoot{5, "src/a.s"}, BookmarkKind::File);
  add(s, InRoot{6, "b.s"}, BookmarkKind::File);
  add(s, External{"/notes.txt"}, BookmarkKind::File);
  const RootLookup lookup = roots({{5, "/work"}});

  EXPECT_EQ(resolve(s.entries[0], lookup), Path("/work/src/a.s"));
  // The error carries the relative path and the root id, so a caller can still show which bookmark
  // is out of reach.
  EXPECT_EQ(resolve(s.entries[1], lookup),
            (std::expected<Path, RootUnavailable>(std::unexpect, RootUnavailable{"b.s", 6})));
  EXPECT_EQ(resolve(s.entries[2], lookup), Path("/notes.txt"));
  // An external path needs no root, so it must resolve without calling the lookup, which is empty
  // here.
  EXPECT_EQ(resolve(s.entries[2], RootLookup{}), Path("/notes.txt"));

  // path_by_id gives the same empty answer for a root that is gone and for an unknown id; only
  // resolve tells the reason.
  EXPECT_EQ(path_by_id(s, 1, lookup), Path("/work/src/a.s"));
  EXPECT_EQ(path_by_id(s, 2, lookup), std::nullopt);
  EXPECT_EQ(path_by_id(s, 9, lookup), std::nullopt);
}

// Each row starts with the last part of its path, and rows that still read alike take one more
// part from the left. For /p/q/r/s.asm and /p/z/r/s.asm both s.asm and r/s.asm clash, so they end
// at q/r/s.asm and z/r/s.asm, while s.inc keeps one part. Two bookmarks with the same full path
// can never differ, so growth has to stop once there are no parts left to add.
TEST(BookmarkRows, ShowTheFewestTrailingPartsThatTellBookmarksApart) {
  struct Case {
    const char* name;
    std::vector<Bookmark> entries;
    std::vector<std::string> rows;
  };
  // Leaving out the label means the bookmark has none, which is not the same as an empty label:
  // that one is shown as an empty row.
  auto file = [](std::uint64_t id, BookmarkTarget t, std::optional<std::string> label = {}) {
    return Bookmark{id, std::move(t), BookmarkKind::File, std::move(label)};
  };
  const Case cases[] = {
      {"clashing names grow a folder",
       {file(1, External{"/a/x/main.asm"}), file(2, External{"/b/y/main.asm"}),
        file(3, External{"/d/notes.txt"})},
       {"x/main.asm", "y/main.asm", "notes.txt"}},
      {"only the clashing ones grow",
       {file(1, External{"/p/q/r/s.asm"}), file(2, External{"/p/z/r/s.asm"}),
        file(3, External{"/k/s.inc"})},
       {"q/r/s.asm", "z/r/s.asm", "s.inc"}},
      {"growth stops at the longest path",
       {file(1, External{"/a/b.s"}), file(2, External{"/a/b.s/"}), file(3, External{"/x/y/z"})},
       {"a/b.s", "a/b.s", "z"}},
      {"a shorter path shows all it has",
       {file(1, External{"/m.s"}), file(2, External{"/deep/m.s"})},
       {"m.s", "deep/m.s"}},
      {"labels take no part, even an empty one",
       {file(1, External{"/a/main.s"}, ""), file(2, External{"/b/main.s"}),
        file(3, External{"/c/main.s"}, "game")},
       {"", "main.s", "game"}},
      {"an unavailable root shows its relative path",
       {file(1, InRoot{9, "src/main.s"}), file(2, InRoot{5, "lib/main.s"})},
       {"src/main.s", "lib/main.s"}},
      {"the root folder alone", {file(1, External{"/"})}, {"/"}},
  };
  const RootLookup lookup = roots({{5, "/work"}});
  for (const Case& c : cases) {
    StoredList s{c.entries, 3};
    EXPECT_EQ(list_rows(s, lookup), c.rows) << c.name;
  }
}

// Dot parts are left out without being worked out, so /a/./b/../c/ still lists b. A path
// consisting of nothing but two dots keeps them, since the row would otherwise be empty. The byte
// FF becomes U+FFFD, written here as EF BF BD, so that the text shown is valid UTF-8.
TEST(BookmarkRows, PartsSkipRootsAndDotsAndReplaceInvalidBytes) {
  EXPECT_EQ(path_parts("/a/./b/../c/"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(path_parts(Path(std::string("/x/b\xFFz"))),
            (std::vector<std::string>{"x", "b\xEF\xBF\xBDz"}));
  EXPECT_EQ(path_parts(".."), (std::vector<std::string>{".."}));
  // An InRoot bookmark and an External one for the same file read alike.
  StoredList s{{Bookmark{1, InRoot{5, "a/b.s"}, BookmarkKind::File, {}},
                Bookmark{2, External{"/work/a/b.s"}, BookmarkKind::File, {}}},
               2};
  // Both resolve to /work/a/b.s and clash at every length, so they grow to the full path. The
  // InRoot row includes the root's folder name because its resolved path is used, not its relative
  // one.
  EXPECT_EQ(list_rows(s, roots({{5, "/work"}})),
            (std::vector<std::string>{"work/a/b.s", "work/a/b.s"}));
}

}  // namespace store_test
