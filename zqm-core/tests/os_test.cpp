/*
 * Exercises the operating-system helpers, mostly against real files in temporary folders: building
 * git commands, finding a repository root, normalizing paths, trashing and deleting, starting a
 * file browser and listing folders as tree rows. For the tree, walk_dir fills a caller's vector
 * with a folder's sorted rows, while tree_rows returns a list headed by the root's own row. Both
 * take a set of expanded path texts that decides which folders are opened up. The trash tests pass
 * a context whose home trash lies inside the temporary folder.
 */
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/git_environment.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/src/files.hpp"
#include "zqm-core/tests/temp_home.hpp"

namespace os_test {

namespace fs = std::filesystem;
using zqm_test::TempFolder;

TEST(GitCommand, QuietAndInTheFolder) {
  const auto command = os::git_command("/some/repo");
  EXPECT_EQ(command.program, "git");
  ASSERT_GE(command.arguments.size(), 2u);
  EXPECT_EQ(command.arguments[0], "-C");
  EXPECT_EQ(command.arguments[1], "/some/repo");
  // Searched for anywhere in the list, since the test fixes the position of the -C pair alone.
  EXPECT_NE(std::find(command.arguments.begin(), command.arguments.end(), "core.fsmonitor=false"),
            command.arguments.end());
  // The C locale keeps git's output untranslated, so that it can be matched as text. Refusing
  // prompts and giving a null input keep git from waiting for an answer.
  EXPECT_EQ(command.environment.get("LC_ALL"), "C");
  EXPECT_EQ(command.environment.get("LANGUAGE"), std::nullopt);
  EXPECT_EQ(command.environment.get("GIT_TERMINAL_PROMPT"), "0");
  EXPECT_EQ(command.input, platform::process::Stream::Null);
}

TEST(GitCommand, AnInheritedRepositoryRedirectionIsDropped) {
  // What a git hook hands to the programs it starts: every one points elsewhere.
  auto environment = platform::Environment::none()
                         .set("GIT_DIR", "/elsewhere/.git")
                         .set("GIT_WORK_TREE", "/elsewhere")
                         .set("GIT_INDEX_FILE", "/elsewhere/index")
                         .set("GIT_OBJECT_DIRECTORY", "/elsewhere/objects")
                         .set("GIT_COMMON_DIR", "/elsewhere/common")
                         .set("HOME", "/home/someone");
  // Edits the environment in place. GIT_DIR would override the repository found from the -C
  // folder, so a leftover value could send git to another one. Comparing the whole entry list also
  // shows that HOME survives.
  os::forget_git_redirections(environment);
  EXPECT_EQ(environment.entries(), std::vector<std::string>{"HOME=/home/someone"});
}

// The nearest entry wins: sub/deep/x.c stops at sub, whose .git is a file, although repo above it
// has a .git folder. The path itself need not exist, as src/missing.c shows, while a relative path
// gives no answer.
TEST(FindGitRoot, NearestFolderWithADotGitEntry) {
  TempFolder t;
  const fs::path repo = t.path() / "repo";
  fs::create_directories(repo / ".git");
  t.write("repo/src/main.c", "");
  t.write("repo/sub/.git", "gitdir: elsewhere\n");  // a .git file counts too
  t.write("repo/sub/deep/x.c", "");
  t.write("plain/file.c", "");
  fs::create_directory_symlink(repo / "src", t.path() / "link");
  const struct {
    fs::path path;
    std::optional<fs::path> root;
  } cases[] = {
      {repo / "src/main.c", repo},
      {repo / "src", repo},
      {repo, repo},
      {repo / "src/missing.c", repo},
      {repo / "sub/deep/x.c", repo / "sub"},
      {"relative.c", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::find_git_root(c.path), c.root) << c.path;
  }
  // Without any .git above it (the temporary folder may itself lie in a repository, so only
  // check that the answer is not below our folder).
  auto none = os::find_git_root(t.path() / "plain/file.c");
  if (none) {
    EXPECT_FALSE(platform::files::is_under(none->string(), t.path().string()));
  }
  // A link to a folder is followed to start there, and the search climbs the link's own
  // parents, not the target's.
  auto through_link = os::find_git_root(t.path() / "link");
  // The link lies directly in the temporary folder and points to repo/src, so climbing from its
  // target would give repo. Nothing more is checked, because a repository around the temporary
  // folder would be a correct answer.
  EXPECT_NE(through_link, std::optional<fs::path>(repo));
}

// Works on the text alone: /work need not exist for /work/../tmp to become /tmp, and x/.. cancels
// without a look at x. After a symbolic link, .. therefore goes to the parent as written, which
// may differ from where the system would lead. At the root it stays put.
TEST(NormalizePath, AbsoluteAndLexical) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  const struct {
    fs::path in;
    fs::path out;
  } cases[] = {
      {"/work/../tmp/x.txt", "/tmp/x.txt"},
      {"/a//b/./c/", "/a/b/c"},
      {"/..", "/"},
      {"x/../y", cwd / "y"},
      {".", cwd},
  };
  for (const auto& c : cases) EXPECT_EQ(os::normalize_path(c.in), c.out) << c.in;
  // An empty path is refused and not taken for the current folder, which has to be written as ".".
  auto empty = os::normalize_path("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind, platform::OsErrorKind::InvalidInput);
  EXPECT_EQ(empty.error().message, "cannot make an empty path absolute");
}

class Trash : public ::testing::Test {
 protected:
  Trash() : context_{(t_.path() / "home-trash").string(), ::getuid()} {}
  // Must stay declared before context_: members are initialized in declaration order, and context_
  // takes its path from t_.
  TempFolder t_;
  platform::trash::TrashContext context_;
};

TEST_F(Trash, MovesToTheTrashAndReportsIt) {
  const fs::path file = t_.write("doomed.txt", "x");
  EXPECT_TRUE(os::trash_available(file, context_));
  ASSERT_TRUE(os::move_to_trash(file, context_).has_value());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(fs::path(context_.home_trash) / "files/doomed.txt"));

  const fs::path folder = t_.path() / "dir";
  t_.write("dir/inner.txt", "y");
  // The flag says whether the deletion was permanent, so false means that the folder went to the
  // trash. The comparison also fails if the result holds an error.
  EXPECT_EQ(os::delete_path(folder, context_), os::DeleteOutcome{false});
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Trash, MissingPathGivesTheSystemsNotFound) {
  auto moved = os::move_to_trash(t_.path() / "missing", context_);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error().kind, platform::OsErrorKind::NotFound);
  EXPECT_EQ(os::delete_path(t_.path() / "missing", context_).error().kind,
            platform::OsErrorKind::NotFound);
}

TEST_F(Trash, WithoutATrashDeletionIsPermanent) {
  // Nothing inside a trash folder can be trashed again: no Trash serves it.
  const fs::path inside = fs::path(context_.home_trash) / "files";
  t_.write("home-trash/files/old/a.txt", "a");
  t_.write("home-trash/files/target.txt", "keep");
  fs::create_symlink(inside / "target.txt", inside / "link");
  EXPECT_FALSE(os::trash_available(inside / "old", context_));

  // The message names the caller's path, relative or not.
  std::error_code ec;
  const fs::path cwd = fs::current_path();
  // The current folder belongs to the whole process. It is changed so that the relative "old"
  // names a real entry, and put back before the ASSERT, which on failure would leave the function
  // and let later tests run in the wrong folder.
  fs::current_path(inside);
  auto moved = os::move_to_trash("old", context_);
  fs::current_path(cwd, ec);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error().kind, platform::OsErrorKind::Unsupported);
  EXPECT_EQ(moved.error().message, "old is on a volume without a Trash");

  // The refused move must have left old in place, because delete_path now has to remove it with
  // its contents and report true.
  EXPECT_EQ(os::delete_path(inside / "old", context_), os::DeleteOutcome{true});
  EXPECT_FALSE(fs::exists(inside / "old"));
  EXPECT_EQ(os::delete_path(inside / "link", context_), os::DeleteOutcome{true});
  // symlink_status looks at the link itself; a plain exists would follow it, and the answer would
  // depend on the target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(inside / "link")));
  EXPECT_TRUE(fs::exists(inside / "target.txt"));  // links are removed, never followed
}

// /bin/true and /bin/false differ in their exit status, so the first two checks show that this
// status decides the result. The missing folder fails even with /bin/true, so it has to be noticed
// apart from the opener's status. An opener that cannot be started gives false too.
TEST(OpenInFileBrowser, StartsTheOpenerOnAnAbsoluteFolder) {
  TempFolder t;
  platform::desktop::OpenOptions ok;
  ok.opener = "/bin/true";
  platform::desktop::OpenOptions failing;
  failing.opener = "/bin/false";
  EXPECT_TRUE(os::open_in_file_browser(t.path(), ok));
  EXPECT_FALSE(os::open_in_file_browser(t.path(), failing));
  EXPECT_FALSE(os::open_in_file_browser(t.path() / "missing", ok));
  platform::desktop::OpenOptions absent;
  absent.opener = "/nonexistent/opener";
  EXPECT_FALSE(os::open_in_file_browser(t.path(), absent));
}

std::vector<std::string> names(const std::vector<os::TreeRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

TEST(TreeRows, WalkOrderAndHiding) {
  TempFolder t;
  for (const char* f : {"b.txt", "A.txt", ".env"}) t.write(f, "");
  fs::create_directories(t.path() / "src");
  fs::create_directories(t.path() / ".git");
  std::vector<os::TreeRow> hidden, shown;
  os::walk_dir(t.path(), 1, {}, true, hidden);
  os::walk_dir(t.path(), 1, {}, false, shown);
  EXPECT_EQ(names(hidden), (std::vector<std::string>{"src", "A.txt", "b.txt"}));
  EXPECT_EQ(names(shown), (std::vector<std::string>{"src", ".env", "A.txt", "b.txt"}));
  EXPECT_EQ(hidden[0], (os::TreeRow{(t.path() / "src").string(), "src", 1, true, false}));
  EXPECT_EQ(hidden[1], (os::TreeRow{(t.path() / "A.txt").string(), "A.txt", 1, false, false}));
}

TEST(TreeRows, FoldersFirstUnicodeLowerCaseAndLinksAsPlainEntries) {
  TempFolder t;
  t.write("Readme", "");
  fs::create_directories(t.path() / "readme");
  t.write("\xc3\x89toile", "");  // É sorts with é, after z only by its bytes
  t.write("zeta", "");
  t.write("emu", "");
  fs::create_directories(t.path() / "real");
  fs::create_directory_symlink(t.path() / "real", t.path() / "alias");
  std::vector<os::TreeRow> rows;
  // alias is in the expanded set on purpose: a link to a folder must stay a plain entry even then.
  // Its target is empty, so a walked link would add no rows, which is why the flags of row 2 are
  // checked as well.
  os::walk_dir(t.path(), 0, {(t.path() / "alias").string()}, false, rows);
  EXPECT_EQ(names(rows), (std::vector<std::string>{"readme", "real", "alias", "emu", "Readme",
                                                   "zeta", "\xc3\x89toile"}));
  EXPECT_FALSE(rows[2].is_folder);
  EXPECT_FALSE(rows[2].expanded);  // never walked
}

// Where the file system's listing leaves an entry's type unknown, the entry itself is asked,
// without following a link; one that went away meanwhile is left out. A known type is taken
// as listed.
TEST(TreeRows, AnEntryOfUnknownTypeIsAskedItself) {
  TempFolder t;
  t.write("file", "");
  fs::create_directories(t.path() / "folder");
  fs::create_directory_symlink(t.path() / "folder", t.path() / "link");
  const int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The last two rows contradict the disk to show that a known type is not looked up: gone still
  // counts as a folder when listed as DT_DIR, and the real folder does not when listed as DT_REG.
  const struct {
    const char* name;
    unsigned char listed;
    std::optional<bool> folder;
  } cases[] = {
      {"folder", DT_UNKNOWN, true},       {"file", DT_UNKNOWN, false}, {"link", DT_UNKNOWN, false},
      {"gone", DT_UNKNOWN, std::nullopt}, {"gone", DT_DIR, true},      {"folder", DT_REG, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::listed_is_folder(fd, c.name, c.listed), c.folder)
        << c.name << " listed as " << int(c.listed);
  }
  ::close(fd);
}

TEST(TreeRows, ExpandedFoldersFollowTheirParents) {
  TempFolder t;
  t.write("a/b/deep.txt", "");
  t.write("a/file.txt", "");
  t.write("z.txt", "");
  const std::string root = t.path().string();
  // Each level needs its own entry: deep.txt appears because the root, a and a/b are all in the
  // set.
  os::ExpandedSet expanded{root, (t.path() / "a").string(), (t.path() / "a/b").string()};
  const auto rows = os::tree_rows(t.path(), false, expanded);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (os::TreeRow{root, t.path().filename().string(), 0, true, true}));
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (const auto& r : rows) shape.emplace_back(r.name, r.depth);
  EXPECT_EQ(shape,
            (std::vector<std::pair<std::string, std::size_t>>{{t.path().filename().string(), 0},
                                                              {"a", 1},
                                                              {"b", 2},
                                                              {"deep.txt", 3},
                                                              {"file.txt", 2},
                                                              {"z.txt", 1}}));

  const auto collapsed = os::tree_rows(t.path(), false, {});
  ASSERT_EQ(collapsed.size(), 1u);
  EXPECT_FALSE(collapsed[0].expanded);

  // The file-system root has no file name, so its row takes the path as its name. A missing folder
  // still gets its root row, but no children, even when it is marked as expanded.
  EXPECT_EQ(os::tree_rows("/", true, {})[0].name, "/");
  EXPECT_EQ(os::tree_rows(t.path() / "missing", true, {(t.path() / "missing").string()}).size(),
            1u);
}

// A row's path is the path text of the entry itself, also under a folder whose name is not
// UTF-8; that folder is still walked by its stored bytes.
TEST(TreeRows, RowPathsAreTheEntriesPathTexts) {
  TempFolder t;
  t.write("caf\xe9/inner.txt", "");
  t.write("Upper.TXT", "");
  const fs::path odd = t.path() / "caf\xe9";
  // The set holds path texts, in which the invalid byte is replaced, whereas opening the folder
  // takes the original byte. Row 2 being inner.txt shows that each form is used in its place.
  const auto rows = os::tree_rows(t.path(), false, {t.path().string(), os::path_text(odd)});
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& [row, path] : {std::pair{rows[1], odd}, std::pair{rows[2], odd / "inner.txt"},
                                  std::pair{rows[3], t.path() / "Upper.TXT"}}) {
    EXPECT_EQ(row.path, os::path_text(path));
  }
  EXPECT_TRUE(rows[1].expanded);
  EXPECT_EQ(rows[2].depth, 2u);
  // rfind with position 0 tests just the start of the string, so npos means that the path does not
  // begin with two slashes, as "/" joined to a name by another slash would.
  EXPECT_EQ(os::tree_rows("/", false, {"/"})[1].path.rfind("//", 0), std::string::npos)
      << "one separator after the file-system root";
}

// A folder's names, their texts and their sort keys share one buffer: each row keeps its own
// name and path whatever was skipped or replaced around it, and names that differ only in case
// list side by side.
TEST(TreeRows, EachRowKeepsItsOwnNameAmongMixedNames) {
  TempFolder t;
  const std::string long_name = "zz-a-name-longer-than-any-short-string-" + std::string(40, 'x');
  for (const std::string& f :
       {std::string("Beta.asm"), std::string(".hidden\xff"), std::string("alpha.asm"),
        std::string("caf\xe9.txt"), long_name, std::string(".git/config"),
        std::string("\xc3\x84rger"), std::string("Mid/inner.txt"), std::string("Same"),
        std::string("same")})
    t.write(f, "");
  const std::string root = os::path_text(t.path());
  // Hiding drops the two dot names, and the invalid byte in the caf name grows to three bytes in
  // its text. Either could shift a neighbour's name if rows relied on stale positions in the
  // buffer.
  const auto rows = os::tree_rows(t.path(), true, {root, root + "/Mid"});
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (const auto& r : rows) shape.emplace_back(r.name, r.depth);
  const std::vector<std::pair<std::string, std::size_t>> order_a{{t.path().filename().string(), 0},
                                                                 {"Mid", 1},
                                                                 {"inner.txt", 2},
                                                                 {"alpha.asm", 1},
                                                                 {"Beta.asm", 1},
                                                                 {"caf\xef\xbf\xbd.txt", 1},
                                                                 {"Same", 1},
                                                                 {"same", 1},
                                                                 {long_name, 1},
                                                                 {"\xc3\x84rger", 1}};
  auto order_b = order_a;
  std::swap(order_b[6], order_b[7]);  // equal keys keep the listing's order, whichever it is
  EXPECT_TRUE(shape == order_a || shape == order_b) << ::testing::PrintToString(shape);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string parent = rows[i].depth == 2 ? root + "/Mid" : root;
    EXPECT_EQ(rows[i].path, parent + "/" + rows[i].name);
  }
}

// Names that share their first bytes, or are the start of one another, order by all of them.
TEST(TreeRows, NamesWithALongCommonStartOrderByTheirWholeKeys) {
  TempFolder t;
  for (const char* f : {"notes-2024-b.txt", "Notes-2024-a.txt.bak", "notes-20", "notes-2024-a.txt",
                        "notes-2", "notes-2024-a.txt.bal"})
    t.write(f, "");
  std::vector<os::TreeRow> rows;
  os::walk_dir(t.path(), 1, {}, false, rows);
  // A name that is the start of another comes first, as notes-2 before notes-20. Case is ignored,
  // so the capitalized .bak name stands right before the .bal one, from which it then differs in
  // the last letter alone.
  EXPECT_EQ(names(rows), (std::vector<std::string>{"notes-2", "notes-20", "notes-2024-a.txt",
                                                   "Notes-2024-a.txt.bak", "notes-2024-a.txt.bal",
                                                   "notes-2024-b.txt"}));
}

TEST(PathText, ReplacesBytesThatAreNotUtf8) {
  // A lone e9 byte opens a sequence that does not continue, so it becomes the replacement
  // character, ef bf bd. The valid pair c3 a9 passes unchanged.
  EXPECT_EQ(os::path_text("/tmp/caf\xe9"), "/tmp/caf\xef\xbf\xbd");
  EXPECT_EQ(os::path_text("/tmp/\xc3\xa9"), "/tmp/\xc3\xa9");
}

TEST(ExistingFileUnder, Table) {
  TempFolder t;
  t.write("proj/docs/a.md", "");
  t.write("projects/a.md", "");
  fs::create_symlink(t.path() / "proj/docs/a.md", t.path() / "proj/link.md");
  const fs::path base = t.path() / "proj";
  // Lying under the base goes by whole components, so projects does not count as proj. The last
  // row begins with the base as written but leaves it through "..".
  const struct {
    std::string text;
    bool found;
  } cases[] = {
      {(t.path() / "proj/docs/a.md").string(), true},
      {(t.path() / "proj//docs/./a.md").string(), true},
      {(t.path() / "proj/link.md").string(), true},  // links followed
      {(t.path() / "projects/a.md").string(), false},
      {(t.path() / "proj/docs").string(), false},  // a folder
      {(t.path() / "proj/docs/none.md").string(), false},
      {(t.path() / "proj/../projects/a.md").string(), false},
  };
  for (const auto& c : cases) {
    auto found = os::existing_file_under(base, c.text);
    EXPECT_EQ(found.has_value(), c.found) << c.text;
    if (found) {
      // The path comes back as the caller wrote it: a "." component or the link's name is still
      // there, not a resolved form.
      EXPECT_EQ(*found, fs::path(c.text));
    }
  }
}

}  // namespace os_test
