// The projects folder, the Explorer's roots with their keys and host folders, and attaching
// and detaching folders beside a project: the path rules as tables, the rest driven through
// the update over real folders and links in a private home.
#include "tollix/src/project/folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/src/open.hpp"
#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace folders_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace request = tollix_app::folder_request;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

// The expected paths are compared as fs::path, name by name and without resolving links, so the
// spelling of a result counts as well as its meaning. The last row is where this differs from
// std::filesystem's lexically_relative: from /work/game/.. to /work/libs the shared part is /work,
// leaving "game" and ".." in the base, and both are climbed to give ../../libs. The standard
// function would cancel the two and answer libs.
TEST(FolderPaths, RelativeTo) {
  const struct {
    fs::path path;
    fs::path base;
    fs::path relative;
  } cases[] = {
      {"/work/libs", "/work/game", "../libs"},
      {"/work/game/src/main.asm", "/work/game", "src/main.asm"},
      {"/work", "/work/game/src", "../.."},
      {"/work/./libs/", "/work/game/", "../libs"},
      {"/work/game", "/work/game", "."},
      // One absolute and one relative path begin differently: the path comes back as given.
      {"/libs", "work/game", "/libs"},
      {"work/libs", "/work/game", "work/libs"},
      {"a/b", "c/d", "a/b"},
      {"a/b", "a/c", "../b"},
      // Exactly one empty path: unchanged; both empty: ".".
      {"a", "", "a"},
      {"", "a", ""},
      {"", "", "."},
      // Lexical: ".." in the base is one more component to climb.
      {"/work/libs", "/work/game/..", "../../libs"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(folders::relative_to(c.path, c.base), c.relative) << c.path << " from " << c.base;
}

// The rules differ from lexically_normal in two rows: a/.. becomes the empty path instead of ".",
// and ./a/b/ loses its trailing slash. A ".." takes away the name before it, stays when a relative
// path has none left, as in ../x, and vanishes at the root, so /a/b/../../.. ends at / however far
// it climbs.
TEST(FolderPaths, Normalize) {
  const struct {
    fs::path path;
    fs::path normal;
  } cases[] = {
      {"a/./b/../c", "a/c"},           {"../x", "x"}, {"/..", "/"},
      {"/a/b/../../..", "/"},          {"a/..", ""},  {"./a/b/", "a/b"},
      {"/work//game/.", "/work/game"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(folders::normalize(c.path), c.normal) << c.path;
}

// A label is the last name of the path, with a trailing slash ignored. Where there is no usable
// last name, as for / and work/.., the whole path stands in, so a label is not blank there. The
// byte ff cannot occur in UTF-8 and comes back as the replacement character, ef bf bd.
TEST(FolderPaths, LabelsAndRootContaining) {
  const struct {
    fs::path path;
    std::string label;
  } labels[] = {
      {"/work/libs", "libs"}, {"/work/libs/", "libs"},        {"/", "/"},
      {"work/..", "work/.."}, {"/work/\xff", "\xef\xbf\xbd"},
  };
  for (const auto& c : labels) EXPECT_EQ(folders::folder_label(c.path), c.label) << c.path;

  // The second root lies inside the first, so the order of the list decides for /p/libs/x.inc. The
  // third keeps its trailing slash to show that a root is returned as it was given, even though
  // the lookup has to see past the slash and the "." in /q/./a.
  const std::vector<fs::path> roots = {"/p", "/p/libs", "/q/"};
  const struct {
    fs::path path;
    std::optional<fs::path> root;
  } contained[] = {
      {"/p/libs/x.inc", fs::path("/p")},  // the first root in list order
      {"/p", fs::path("/p")},
      {"/q/./a", fs::path("/q/")},
      {"/pp/a", std::nullopt},
      {"p/a", std::nullopt},
  };
  // The row /pp/a guards against matching by text: it begins with the characters of /p but is no
  // folder below it. A relative path matches no absolute root.
  for (const auto& c : contained)
    EXPECT_EQ(folders::root_containing(roots, c.path), c.root) << c.path;
}

// Game and libs are siblings under work, which is why libs is written as ../libs throughout. Tests
// act by sending messages through the update, then compare three places that must agree: the
// status line, the project file read afresh, and the Explorer's rows.
class Folders : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    work_ = home_ / "work";
    game_ = work_ / "game";
    libs_ = work_ / "libs";
    fs::create_directories(game_ / "src");
    fs::create_directories(libs_ / "sprites");
    // The manifest has no list of folders, so tests start with nothing attached. The stream is a
    // temporary and closes at the end of this statement, which puts the whole text on disk before
    // open() loads it.
    std::ofstream(game_ / "vessmer-project.json")
        << R"({"version": 1, "name": "Game", "default_target": "one", "targets": [)"
           R"({"name": "one", "machine": "c64", "language": "6502-assembly", )"
           R"("dialect": "kickassembler", "toolchain": "kickassembler", "entry": "main.asm", )"
           R"("run_target": "vice-x64sc"}]})"
        << "\n";
    open(game_);
    wb().explorer_tree.emplace();
    explorer_folders::swap_explorer_roots(wb());
  }

  void open(const fs::path& folder) {
    auto loaded = project::load_folder(folder);
    ASSERT_TRUE(loaded) << loaded.error().text();
    wb().project = std::move(*loaded);
    // Read from the stored project, because loaded has been moved from by now.
    wb().active_target = wb().project->manifest.default_target;
  }
  // Loads the project from disk again instead of looking at wb().project, so a change that was
  // made in memory but not written shows up. A failed load is recorded with EXPECT, since ASSERT
  // cannot be used in a function that returns a value, and gives an empty list.
  std::vector<fs::path> read_folders() const {
    auto loaded = project::load_folder(game_);
    EXPECT_TRUE(loaded);
    return loaded ? loaded->manifest.folders : std::vector<fs::path>{};
  }

  // One message through the update, the picker's answer through it too.
  void send(WorkbenchMessage m) {
    std::vector<WorkbenchMessage> queue{std::move(m)};
    // The queue grows while it is walked, so it is indexed: push_back may move its elements and
    // would invalidate an iterator. For an Add, entry 0 opens the picker, the answer is appended
    // as entry 1, and the next pass handles it. The bound of 20 ends a chain of messages that keep
    // producing more.
    for (std::size_t i = 0; i < queue.size() && i < 20; ++i) {
      std::move(tollix_app::update(wb(), std::move(queue[i]))).start(picker_, [&](std::any v) {
        queue.push_back(std::any_cast<WorkbenchMessage>(v));
      });
    }
  }
  // The answer is set first because send() runs the whole exchange, picker included, before it
  // returns.
  void attach(const fs::path& folder) {
    picker_.answer = folder;
    send(message::ExplorerFolders{request::Add{}});
  }
  std::optional<StatusLine> status() const { return wb_->status; }
  std::vector<std::string> row_paths() const {
    std::vector<std::string> paths;
    for (const auto& row : wb_->explorer_tree->rows) paths.push_back(row.path);
    return paths;
  }

  fs::path work_;
  fs::path game_;
  fs::path libs_;
  tollix_test::Picker picker_;
};

TEST_F(Folders, AttachingASiblingWritesItRelativeAndSelectsIt) {
  attach(libs_);
  ASSERT_EQ(picker_.shown.size(), 1u);
  EXPECT_EQ(picker_.shown[0].title, "Add folder to Explorer");
  EXPECT_EQ(picker_.shown[0].start_folder, work_) << "the picker opens beside the project";
  EXPECT_EQ(picker_.shown[0].kind, toolkit::PickKind::Folder);

  EXPECT_EQ(status(), (StatusLine{"added libs to the Explorer", tollix_app::kInfo}));
  EXPECT_EQ(read_folders(), std::vector<fs::path>{"../libs"});
  EXPECT_TRUE(wb().project->manifest_on_disk);
  // The new root is expanded, so its sprites folder has a row, while the project folder stays
  // collapsed and src does not appear. Rows carry absolute paths although the file holds ../libs.
  EXPECT_EQ(row_paths(), (std::vector<std::string>{game_.native(), libs_.native(),
                                                   (libs_ / "sprites").native()}));
  EXPECT_EQ(wb().explorer_tree->selected, 1u);
  EXPECT_TRUE(wb().explorer_tree->rows[1].is_expanded);
  EXPECT_TRUE(wb().sidebar_has_keyboard);
  EXPECT_EQ(wb().sidebar_panel, tollix_app::SidebarPanel::Explorer);
  // The editor's host folders follow the roots in number and order: the project folder first, then
  // libs with its label.
  ASSERT_EQ(wb().editor->host_folders.size(), 2u);
  EXPECT_EQ(wb().editor->host_folders[1].path, libs_.native());
  EXPECT_EQ(wb().editor->host_folders[1].second, "libs");
}

TEST_F(Folders, AttachRefusals) {
  // One folder has to be attached already, or the overlap, duplicate and link cases would have
  // nothing to collide with.
  attach(libs_);
  fs::create_directories(work_ / "elsewhere");
  fs::create_directory_symlink(libs_, work_ / "libs-link");
  std::ofstream(work_ / "notes.txt") << "x";
  wb().status.reset();
  // Folders are compared by where they really lead, but the message quotes the path as picked, so
  // game/. and libs-link keep their spelling. The parent folder overlaps both the project folder
  // and libs; the message names the project folder.
  const struct {
    const char* what;
    fs::path picked;
    std::string text;
  } cases[] = {
      {"the project folder", game_ / ".", (game_ / ".").string() + " is the project folder"},
      {"the parent overlaps the project folder", work_,
       work_.string() + " overlaps " + game_.string()},
      {"inside an attached folder", libs_ / "sprites",
       (libs_ / "sprites").string() + " overlaps " + libs_.string()},
      {"the same folder again", libs_, libs_.string() + " is already attached"},
      {"through a link", work_ / "libs-link",
       (work_ / "libs-link").string() + " is already attached"},
      {"by another spelling", game_ / ".." / "libs",
       (game_ / ".." / "libs").string() + " is already attached"},
      {"a file", work_ / "notes.txt", (work_ / "notes.txt").string() + " is not a folder"},
      {"nothing there", work_ / "gone", (work_ / "gone").string() + " is not a folder"},
  };
  // The status is not cleared between cases. That is enough because no two texts are equal, so a
  // line left by the case before cannot pass for the next one.
  for (const auto& c : cases) {
    attach(c.picked);
    EXPECT_EQ(status(), (StatusLine{c.text, tollix_app::kError})) << c.what;
    EXPECT_EQ(read_folders(), std::vector<fs::path>{"../libs"}) << c.what;
  }
}

TEST_F(Folders, APickerAnswerIsCheckedAgainstTheProjectOpenWhenItArrives) {
  const std::string text =
      "the folder picker belonged to a project that is no longer open; "
      "nothing was added";
  // The full text is kept, so that any rewrite of the first project's file is noticed, even one
  // that leaves its list of folders alone.
  const std::string before = *file_text(game_ / "vessmer-project.json");
  // Closed while the picker was open, and another project opened meanwhile.
  const fs::path other = work_ / "other";
  fs::create_directories(other);
  for (const bool reopened : {false, true}) {
    wb().project.reset();
    if (reopened) wb().project.emplace(other, project::ProjectManifest{});
    // The message carries the folder of the project the picker was opened for. Sending it directly
    // plays an answer that arrives late: first with no project open, then with one in a different
    // folder.
    send(dialogs::explorer_folder_picked_message(game_, libs_));
    EXPECT_EQ(status(), (StatusLine{text, tollix_app::kWarning}));
    EXPECT_EQ(file_text(game_ / "vessmer-project.json"), before) << "nothing written";
  }
  // With no project the Add command opens nothing.
  wb().project.reset();
  send(message::ExplorerFolders{request::Add{}});
  // This proves something only because the test has not called attach(), which would have left an
  // entry in shown.
  EXPECT_TRUE(picker_.shown.empty());
}

TEST_F(Folders, SettingsOpenRefusesEveryActionButACancelledPick) {
  wb().settings.emplace();
  send(dialogs::explorer_folder_picked_message(game_, std::nullopt));
  EXPECT_FALSE(status()) << "a cancelled picker says nothing";
  const StatusLine refused{"close Settings before changing the Explorer's folders",
                           tollix_app::kWarning};
  // The third message matters as much as the first two: Settings may be opened while the picker is
  // up, so the answer is checked again on arrival. The loop variable is a copy because the
  // elements of an initializer list are const and could not be moved into send().
  for (WorkbenchMessage m : {WorkbenchMessage(message::ExplorerFolders{request::Add{}}),
                             WorkbenchMessage(message::ExplorerFolders{request::Remove{}}),
                             dialogs::explorer_folder_picked_message(game_, libs_)}) {
    wb().status.reset();
    send(std::move(m));
    EXPECT_EQ(status(), refused);
  }
  EXPECT_TRUE(picker_.shown.empty());
  EXPECT_TRUE(read_folders().empty());
}

TEST_F(Folders, AFailedWriteLeavesTheListAsItWas) {
  // Two folders are attached so that the place of a restored entry can be seen. With a single one,
  // putting it back at the end would look the same as putting it back where it was.
  const fs::path extra = work_ / "extra";
  fs::create_directories(extra);
  attach(libs_);
  attach(extra);
  const std::vector<fs::path> listed = {"../libs", "../extra"};
  ASSERT_EQ(read_folders(), listed);
  // Another program rewrites the project file: this process may not write over it.
  const std::string changed = *file_text(game_ / "vessmer-project.json") + " ";
  std::ofstream(game_ / "vessmer-project.json") << changed;
  const fs::path third = work_ / "third";
  fs::create_directories(third);

  attach(third);
  ASSERT_TRUE(status());
  EXPECT_EQ(status()->level, tollix_app::kError);
  EXPECT_TRUE(status()->text.find("changed on disk") != std::string::npos) << status()->text;
  EXPECT_EQ(wb().project->manifest.folders, listed);

  // Libs is the first of the two entries, so a failed removal must bring it back in front of
  // extra.
  EXPECT_FALSE(folders::remove_attached_folder(*wb().project, libs_));
  EXPECT_EQ(wb().project->manifest.folders, listed) << "put back at its place";
  EXPECT_EQ(file_text(game_ / "vessmer-project.json"), changed);
}

TEST_F(Folders, DetachingAFolderWhoseDirectoryHasGone) {
  attach(libs_);
  fs::remove_all(libs_);
  explorer_folders::refresh_explorer(wb());
  ASSERT_EQ(row_paths(), (std::vector<std::string>{game_.native(), libs_.native()}))
      << "a folder that has gone stays a root";

  // The project folder's row is no attached root: Remove does nothing there.
  wb().explorer_tree->selected = 0;
  // Clears the line left by attaching, so that a status after this can only come from the Remove.
  wb().status.reset();
  send(message::ExplorerFolders{request::Remove{}});
  EXPECT_FALSE(status());

  wb().explorer_tree->selected = 1;
  // Marks a folder below the root as expanded by hand, since its directory has gone. Detaching
  // must drop such entries along with the root, or they would linger in the set with no root above
  // them.
  wb().explorer_tree->expanded.insert((libs_ / "sprites").native());
  send(message::ExplorerFolders{request::Remove{}});
  EXPECT_EQ(status(), (StatusLine{"removed libs from the Explorer; no files were deleted",
                                  tollix_app::kInfo}));
  EXPECT_TRUE(read_folders().empty());
  EXPECT_EQ(row_paths(), std::vector<std::string>{game_.native()});
  EXPECT_FALSE(wb().explorer_tree->expanded.contains((libs_ / "sprites").native()));
  EXPECT_TRUE(wb().sidebar_has_keyboard);
  EXPECT_EQ(wb().editor->host_folders.size(), 1u);
}

TEST_F(Folders, RemovingNamesTheFolderByAnySpelling) {
  const fs::path shared = home_ / "shared";
  fs::create_directories(shared);
  fs::create_directory_symlink(shared, work_ / "shared-link");
  attach(libs_);
  attach(shared);
  // Shared lies directly in the home folder, two levels above game, hence two climbs.
  ASSERT_EQ(read_folders(), (std::vector<fs::path>{"../libs", "../../shared"}));
  // The order matters: the refused cases run while both folders are attached, then the last two
  // take away one each and leave the list empty. A relative path is read from the project folder,
  // so ../libs/ finds libs.
  const struct {
    fs::path path;
    std::optional<std::string> error;
  } cases[] = {
      {game_ / "src" / "..", "the project folder cannot be detached"},
      {".", "the project folder cannot be detached"},  // relative to the project folder
      {work_ / "elsewhere", (work_ / "elsewhere").string() + " is not attached"},
      {work_ / "shared-link", std::nullopt},  // the link's folder is the attached one
      {"../libs/", std::nullopt},
  };
  for (const auto& c : cases) {
    auto removed = folders::remove_attached_folder(*wb().project, c.path);
    // Success becomes nullopt, so one comparison covers both whether the removal worked and the
    // exact error text.
    EXPECT_EQ(removed ? std::nullopt : std::optional(removed.error()), c.error) << c.path;
  }
  EXPECT_TRUE(read_folders().empty());
}

TEST_F(Folders, RootsListTheFileAsItIs) {
  const fs::path outside = home_ / "outside";
  fs::create_directories(outside);
  // Appending an empty name adds a trailing slash. It must come back unchanged, both as the first
  // root and from the lookup below.
  wb().project->folder = game_ / "";
  // Set in memory, past the checks attaching makes, to stand for a file edited by hand. The
  // missing folder and the duplicate both stay in the list; relative entries are joined to the
  // project folder and normalised, so outside/. appears as outside a second time.
  wb().project->manifest.folders = {outside, "../libs", "../missing", outside / "."};
  EXPECT_EQ(folders::explorer_roots(*wb().project),
            (std::vector<fs::path>{game_ / "", outside, libs_, work_ / "missing", outside}));

  // Canonical lookups: the project folder as stored, else the first attached folder that holds
  // the path, given as the normalised join.
  fs::create_directory_symlink(libs_, home_ / "libs-link");
  // The missing folder is listed as a root above, yet a lookup finds none for it, as a path that
  // does not exist has no canonical form. The parent folder holds roots but lies in none.
  const struct {
    fs::path path;
    std::optional<fs::path> root;
  } cases[] = {
      {game_ / "src", game_ / ""}, {home_ / "libs-link" / "sprites", libs_},
      {outside, outside},          {work_ / "missing", std::nullopt},
      {work_, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(folders::root_of_path(*wb().project, c.path), c.root) << c.path;
}

TEST_F(Folders, RootKeysSurviveRefreshesAndAreNeverReused) {
  // Takes a copy of folder and number pairs, so that earlier states can be compared after the
  // roots have been replaced.
  const auto keys = [&] {
    std::vector<std::pair<fs::path, std::uint64_t>> out;
    for (const auto& root : *wb().files.roots) out.emplace_back(root.folder, root.number);
    return out;
  };
  const fs::path extra = work_ / "extra";
  fs::create_directories(extra);
  explorer_folders::refresh_roots(wb());
  const auto first = keys();
  ASSERT_EQ(first.size(), 1u);
  attach(libs_);
  attach(extra);
  const auto grown = keys();
  ASSERT_EQ(grown.size(), 3u);
  EXPECT_EQ(grown[0], first[0]) << "the project folder keeps its key";
  EXPECT_NE(grown[1].second, grown[2].second);

  // Row 1 is libs, because the collapsed project folder takes up a single row. Attaching it again
  // puts it last, so extra moves from index 2 to index 1 and must bring its number along.
  wb().explorer_tree->selected = 1;
  send(message::ExplorerFolders{request::Remove{}});
  attach(libs_);
  const auto again = keys();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1], grown[2]) << "extra kept its key";
  EXPECT_EQ(again[2].first, libs_);
  // The comparison includes the number libs had before: the same folder attached again counts as a
  // new root.
  for (const auto& earlier : grown) EXPECT_NE(again[2].second, earlier.second) << "a fresh key";

  wb().project.reset();
  explorer_folders::refresh_roots(wb());
  EXPECT_TRUE(wb().files.roots->empty());
  EXPECT_TRUE(wb().editor->host_folders.empty());
}

// ---- The projects folder.

class ProjectsFolder : public Folders {
 protected:
  // PATH is copied into a string before any test changes it, since the pointer from getenv may not
  // survive a later setenv.
  void SetUp() override {
    Folders::SetUp();
    if (const char* old = std::getenv("PATH")) old_path_ = old;
  }
  // The environment belongs to the whole process, so PATH is put back for the tests that run
  // afterwards.
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    Folders::TearDown();
  }
  // An opener on PATH that notes its argument and ends with the code.
  void fake_opener(int code) {
    const fs::path bin = home_ / "bin";
    fs::create_directories(bin);
    // The script writes its first argument without a newline, so the file can be compared exactly.
    // Its folder goes in front of the saved PATH and is therefore found before an installed
    // xdg-open; starting from the saved value keeps repeated calls from stacking up.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '"
                                    << (home_ / "opened").string() << "'\nexit " << code << "\n";
    // A file made by a stream is not executable, and without this the shell's search of PATH would
    // pass over it.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
  }
  void choose(const fs::path& folder) {
    picker_.answer = folder;
    send(message::ChooseProjectsFolder{});
  }
  std::string old_path_;
};

TEST_F(ProjectsFolder, ConfiguredTextIsTrimmedAndBlankMeansTheDefault) {
  const fs::path fallback = home_ / "Documents" / "Tollix";
  const struct {
    std::optional<std::string> configured;
    fs::path folder;
  } cases[] = {
      {std::nullopt, fallback},         {"", fallback},     {" \t\u3000 ", fallback},
      {"  /srv/games  ", "/srv/games"}, {"games", "games"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(folders::projects_dir(c.configured), c.folder) << c.configured.value_or("(none)");
}

TEST_F(ProjectsFolder, APickIsStoredAtOnceOnlyWhileSettingsIsClosed) {
  // The "." in the middle makes the difference visible between storing the text as picked and
  // storing a canonical path.
  const fs::path picked = home_ / "." / "games";
  fs::create_directories(picked);
  choose(picked);
  EXPECT_EQ(picker_.shown.back().title, "Choose the folder new projects are created in");
  EXPECT_FALSE(picker_.shown.back().start_folder);
  EXPECT_EQ(wb().projects_dir, picked.string()) << "as picked, not canonical";
  EXPECT_EQ(stored().projects_dir, picked.string());

  // Settings open: its draft changes, the file and the folder in use do not.
  wb().settings.emplace();
  // This folder is not created, so the draft also takes a path that does not exist yet.
  choose(home_ / "drafted");
  EXPECT_EQ(wb().settings->projects_dir, (home_ / "drafted").string());
  EXPECT_TRUE(wb().settings->general_changed);
  EXPECT_EQ(wb().projects_dir, picked.string());
  EXPECT_EQ(stored().projects_dir, picked.string());
  wb().settings.reset();

  // A cancelled picker changes nothing; a name that is no text is refused with one line.
  picker_.answer.reset();
  send(message::ChooseProjectsFolder{});
  // A lone e9 byte is legal in a Linux file name but is not valid UTF-8, so the path could not be
  // stored as text.
  choose(home_ / "caf\xe9");
  EXPECT_EQ(status(), (StatusLine{"the picked path is not valid UTF-8 text; rename it or "
                                  "choose another one",
                                  tollix_app::kError}));
  EXPECT_EQ(wb().projects_dir, picked.string());
  EXPECT_EQ(stored().projects_dir, picked.string());

  // A settings file that cannot be read is not written over; the choice is not taken.
  const std::string refusal = break_settings();
  choose(home_ / "later");
  EXPECT_EQ(status(), (StatusLine{refusal, tollix_app::kError}));
  EXPECT_EQ(wb().projects_dir, picked.string());
}

TEST_F(ProjectsFolder, OpenCreatesTheFolderAndHandsItToTheDesktop) {
  const fs::path folder = home_ / "games" / "c64";
  wb().settings.emplace();
  // With Settings open, the draft decides which folder is revealed, and the blanks around it are
  // trimmed. Neither games nor c64 exists yet, so both levels have to be created.
  wb().settings->projects_dir = " " + folder.string() + " ";
  for (const int code : {0, 3}) {
    fake_opener(code);
    send(message::RevealProjectsFolder{});
    EXPECT_TRUE(fs::is_directory(folder));
    // The opener is given a file URL, not the plain path.
    EXPECT_EQ(file_text(home_ / "opened"), platform::desktop::file_url(folder.string()));
    // The text depends on the opener's exit code, 0 or 3. Both lines are at the info level: when
    // the opener fails the folder still exists, and the message tells the user where it is.
    EXPECT_EQ(status(), (StatusLine{code == 0 ? "projects folder: " + folder.string()
                                              : "could not open a file manager \u2014 projects "
                                                "live in " +
                                                    folder.string(),
                                    tollix_app::kInfo}))
        << code;
  }
}

}  // namespace folders_test
