/*
 * Checks how paths are compared, stripped of a base, matched to a root folder and numbered for new
 * copies, and which folders can be trashed or count as recent projects. The comparisons by
 * component work on made-up paths and need no disk; the tests whose result depends on links or
 * existing files build them in a TempFolder of their own. The cases stand mostly in tables that
 * one loop runs through, printing the paths concerned on failure. No test uses what another one
 * left.
 */
#include "tollix/src/project/path_rules.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/src/trash.hpp"
#include "zqm-core/tests/temp_home.hpp"

namespace path_rules_test {

namespace fs = std::filesystem;
using zqm_test::TempFolder;

TEST(PathComponents, ComparedByComponentNotText) {
  const struct {
    fs::path a;
    fs::path b;
    bool same;
  } cases[] = {
      {"/work/game", "/work/./game", true},
      {"/work/game/", "/work/game", true},
      {"/work//game", "/work/game", true},
      {"/work/game", "/work/gamex", false},
      {"/work/game", "/work", false},
      {"/work/game", "work/game", false},
      // Lexical only: ".." is a component like any other.
      {"/work/game", "/work/x/../game", false},
  };
  // Each pair is compared both ways round, so a check that stopped at the end of the shorter path,
  // as with /work/game and /work, would be caught in either order.
  for (const auto& c : cases) {
    EXPECT_EQ(paths::same_components(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(paths::same_components(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

// A path equal to its base gives an empty path, which is a result; nullopt means that the path
// does not lie in the base. Whoever uses the answer has to tell the two apart.
TEST(RelativeTo, StripsTheBaseFromTheFront) {
  const struct {
    fs::path path;
    fs::path base;
    std::optional<fs::path> relative;
  } cases[] = {
      {"/p/src/main.asm", "/p", fs::path("src/main.asm")},
      {"/p/./src/main.asm", "/p/", fs::path("src/main.asm")},
      {"/p", "/p", fs::path()},
      {"/q/main.asm", "/p", std::nullopt},
      {"/pp/main.asm", "/p", std::nullopt},  // a text prefix is no folder prefix
      {"/p", "/p/src", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::relative_to(c.path, c.base), c.relative) << c.path << " " << c.base;
  }
}

// The file read routing's records: a folder and the admission key reads inside it use.
struct ReadRoot {
  fs::path folder;
  std::uint64_t key;
};

// The root directory counts as a component: /p has two and /p/libs three. For /p/libs/x.inc both
// roots match, and 3 beats 2 in either order of the list.
TEST(DeepestRoot, MostComponentsWinsAndTheLaterOnTies) {
  // Comes back with the starting count unchanged when no root qualifies. No listed root has key 0,
  // so that key marks this outcome.
  const ReadRoot fallback{"", 0};
  // The written return type hands out the folder by reference; a deduced one would copy the path
  // at each call.
  const auto folder_of = [](const ReadRoot& r) -> const fs::path& { return r.folder; };
  const struct {
    std::vector<ReadRoot> roots;
    fs::path path;
    // With a start of 3 the root /p, having 2 components, is too shallow, so the fallback is
    // returned with the count 3.
    std::size_t starting_count;
    std::uint64_t key;
    std::size_t components;
  } cases[] = {
      {{{"/p", 1}, {"/p/libs", 2}}, "/p/libs/x.inc", 0, 2, 3},
      {{{"/p/libs", 2}, {"/p", 1}}, "/p/libs/x.inc", 0, 2, 3},
      {{{"/p", 1}, {"/p/libs", 2}}, "/p/src/main.asm", 0, 1, 2},
      {{{"/p", 1}, {"/p/libs", 2}}, "/elsewhere/x.inc", 0, 0, 0},
      {{{"/p", 1}, {"/p/libs", 2}}, "/p/libsx/y.inc", 0, 1, 2},
      {{{"/p", 1}, {"/p/./", 2}}, "/p/x.inc", 0, 2, 2},
      // A root must reach the starting count to count at all.
      {{{"/p", 1}}, "/p/x.inc", 3, 0, 3},
      {{}, "/p/x.inc", 5, 0, 5},
  };
  for (const auto& c : cases) {
    const auto match =
        folders::deepest_root<ReadRoot>(c.roots, c.path, fallback, c.starting_count, folder_of);
    EXPECT_EQ(match.root->key, c.key) << c.path;
    EXPECT_EQ(match.components, c.components) << c.path;
  }
}

// The match points at the caller's own elements, so addresses are compared here and not values.
// The list and the fallback must therefore outlive the match.
TEST(DeepestRoot, PlainFoldersWithTheDefaultOutsideTheList) {
  const std::vector<fs::path> roots{"/p", "/p/libs"};
  const fs::path fallback = "/";
  const auto itself = [](const fs::path& p) -> const fs::path& { return p; };
  const auto inner = folders::deepest_root<fs::path>(roots, "/p/libs/x.inc", fallback, 0, itself);
  EXPECT_EQ(inner.root, &roots[1]);
  const auto outside = folders::deepest_root<fs::path>(roots, "/q", fallback, 0, itself);
  EXPECT_EQ(outside.root, &fallback);
}

// Without a canonical form for the first path only the components are compared; with it the second
// path is resolved and may match through a link. alias / ".." resolves to the folder that holds
// game, so it stays different.
TEST(SamePath, LinkAliasOnlyWithTheCanonicalForm) {
  TempFolder t;
  const fs::path real = t.path() / "game";
  fs::create_directory(real);
  const fs::path alias = t.path() / "alias";
  fs::create_directory_symlink(real, alias);
  // Taken while the folder exists, since fs::canonical throws for a missing path. The table keeps
  // references to this optional and the empty one, so both must be declared before it.
  const std::optional<fs::path> canonical = fs::canonical(real);
  const std::optional<fs::path> none;
  const struct {
    fs::path first;
    const std::optional<fs::path>& first_canonical;
    fs::path second;
    bool same;
  } cases[] = {
      {real, none, real.parent_path() / "." / "game", true},
      {real, none, alias, false},
      {real, canonical, alias, true},
      {real, canonical, alias / "..", false},
      // The second path cannot be resolved.
      {real, canonical, t.path() / "missing", false},
      {t.path() / "missing", none, t.path() / "./missing", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folders::same_path(c.first, c.first_canonical, c.second), c.same)
        << c.first << " " << c.second;
  }
}

// A file takes a name just as a folder does. A missing parent leaves the name free, so a free name
// does not promise that the folder can be created.
TEST(NumberedCandidate, FreeUnlessSomethingIsThere) {
  TempFolder t;
  t.write("c64-asm-hello-2/vessmer-project.json", "{}");
  t.write("c64-asm-hello-3", "a file takes the name too");
  fs::create_symlink(t.path() / "nowhere", t.path() / "c64-asm-hello-4");
  const struct {
    fs::path parent;
    unsigned number;
    bool free;
  } cases[] = {
      {t.path(), 2, false},
      {t.path(), 3, false},
      // The link is followed; what it names cannot be looked at, so the name counts as free.
      {t.path(), 4, true},
      {t.path(), 5, true},
      {t.path() / "no" / "such" / "parent", 2, true},
  };
  for (const auto& c : cases) {
    const fs::path expected = c.parent / ("c64-asm-hello-" + std::to_string(c.number));
    EXPECT_EQ(samples::numbered_candidate(c.parent, "c64-asm-hello", c.number),
              c.free ? std::optional<fs::path>(expected) : std::nullopt)
        << expected;
  }
}

// The reason is the error code's own text, and codes of the generic and the system category must
// come out in the same form.
TEST(CannotCreateMessage, PathAndTheSystemsText) {
  EXPECT_EQ(samples::cannot_create_message("/work/projects/c64-asm-hello-2",
                                           std::make_error_code(std::errc::permission_denied)),
            "cannot create /work/projects/c64-asm-hello-2: Permission denied");
  EXPECT_EQ(
      samples::cannot_create_message("/work/x", std::error_code(ENOSPC, std::system_category())),
      "cannot create /work/x: No space left on device");
}

// A relative entry is looked up under the root, while an absolute one replaces it. So the document
// stays trashable with the trash's files folder as root, and the trashed file stays refused with
// work as root.
TEST(CanTrash, EntryJoinedToTheRootUnlessAbsolute) {
  TempFolder t;
  // The home trash is named inside the temporary folder, so the real one of the user who runs the
  // test is not the one asked about.
  const platform::trash::TrashContext context{(t.path() / "home-trash").string(), ::getuid()};
  const fs::path document = t.write("work/doc.txt", "x");
  // Nothing inside a trash folder can be trashed again.
  const fs::path trashed = t.path() / "home-trash" / "files";
  t.write("home-trash/files/old.txt", "y");
  const struct {
    fs::path entry;
    fs::path root;
    bool trashable;
  } cases[] = {
      {"doc.txt", t.path() / "work", true},
      {"old.txt", trashed, false},
      {document, trashed, true},
      {trashed / "old.txt", t.path() / "work", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(explorer_files::can_trash(c.entry, c.root, context), c.trashable)
        << c.root << " " << c.entry;
  }
}

// Of the six entries deleted, not-a-file and missing fall out, which leaves three; with a project
// open its own entry goes too, which leaves two. That entry is written ./open, so the open folder
// must be recognised by more than its text.
TEST(RecentListedCount, FoldersWithAProjectFileOtherThanTheOpenOne) {
  TempFolder t;
  const fs::path& base = t.path();
  t.write("listed/vessmer-project.json", "{}");
  t.write("also-listed/vessmer-project.json", "{}");
  t.write("open/vessmer-project.json", "{}");
  fs::create_directories(base / "deleted");                          // its project file is gone
  fs::create_directories(base / "not-a-file/vessmer-project.json");  // a folder of that name
  const std::vector<fs::path> entries{base / "listed", base / "deleted", base / "not-a-file",
                                      base / "./open", base / "missing", base / "also-listed"};
  EXPECT_EQ(recent::listed_count({entries, base / "open"}), 2u);
  EXPECT_EQ(recent::listed_count({entries, std::nullopt}), 3u);
  EXPECT_EQ(recent::listed_count({{}, base / "open"}), 0u);

  // The folder at a selection, clamped to the last row, as Enter takes it.
  const struct {
    // The largest 64-bit value would become 0 if one were added to it, so its row also shows that
    // the clamping does not overflow.
    std::uint64_t selection;
    std::optional<fs::path> folder;
  } rows[] = {{0, base / "listed"},
              {1, base / "also-listed"},
              {2, base / "also-listed"},
              {~std::uint64_t{0}, base / "also-listed"}};
  for (const auto& row : rows)
    EXPECT_EQ(project::recent_project_at({entries, base / "open"}, row.selection), row.folder)
        << row.selection;
  // The order is that of the recent list, not of the names.
  EXPECT_EQ(project::recent_project_folders({entries, base / "open"}),
            (std::vector<fs::path>{base / "listed", base / "also-listed"}));
  // Without a listed folder there is no last row to clamp to, so even selection 0 gives nothing.
  EXPECT_EQ(project::recent_project_at({{base / "deleted"}, std::nullopt}, 0), std::nullopt);
}

}  // namespace path_rules_test
