// The Explorer's tree over folders made here, the Outline's tree and its rebuilds, the Docs
// tree the search field replaces, and the texts the tabs show while their trees are empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/tests/app/support.hpp"

namespace sidebar_models_test {

namespace fs = std::filesystem;
using tree_list::activation::GoToLine;
using tree_list::activation::OpenFile;

// "-name" an open folder, "+name" a closed one, leaves bare; two spaces per level.
std::vector<std::string> shape(const std::vector<tree_list::TreeRow>& rows) {
  // Each row is told by its indent, its mark and its label, so one comparison checks order, depth
  // and open state together. A closed folder "src" at depth 1 gives "  +src".
  std::vector<std::string> out;
  for (const auto& row : rows) {
    // A file gets no mark whatever its is_expanded says; a root shown as unavailable also comes
    // out bare, so it counts as a leaf here.
    const std::string mark = row.is_folder ? (row.is_expanded ? "-" : "+") : "";
    out.push_back(std::string(row.depth * 2, ' ') + mark + row.label);
  }
  return out;
}

// Two roots under the temporary home: game_ with dot entries, a folder and files whose names
// differ in case, and libs_ with a single file. Each test passes them to files_model itself, so it
// can change the disk first.
class ExplorerModel : public session_test::TempHome {
 protected:
  // The base set-up has to come first, since both roots are built from home_.
  void SetUp() override {
    TempHome::SetUp();
    game_ = home_ / "game";
    libs_ = home_ / "libs";
    fs::create_directories(game_ / ".git" / "objects");
    fs::create_directories(game_ / ".cache");
    fs::create_directories(game_ / "src");
    // std::ofstream creates no folders, so src must exist before "src/main.asm" is written.
    for (const char* name : {".gitignore", "B.txt", "a.txt", "src/main.asm"})
      std::ofstream(game_ / name) << "x";
    fs::create_directories(libs_);
    std::ofstream(libs_ / "x.inc") << "x";
  }
  fs::path game_;
  fs::path libs_;
};

// Folders come before files, and case is ignored within each: by bytes "B.txt" would precede
// "a.txt". Only the first root starts open.
TEST_F(ExplorerModel, DotFilesAreListedButGitIsNot) {
  const tree_list::TreeList tree = sidebar::files_model({game_, libs_});
  EXPECT_EQ(shape(tree.rows),
            (std::vector<std::string>{"-game", "  +.cache", "  +src", "  .gitignore", "  a.txt",
                                      "  B.txt", "+libs"}));
  EXPECT_EQ(tree.selected, 0u);
  // The expanded set holds native path strings, and at the start just the first root's.
  EXPECT_EQ(tree.expanded, tree_list::ExpandedSet{game_.native()});
  // Row 0 is game and row 1 is .cache, so src is row 2; a row's path is the full one, not relative
  // to its root.
  EXPECT_EQ(tree.rows[2].path, (game_ / "src").native());
}

// Two ways for a root to be unavailable: game_ no longer exists, and "plain" exists but is a file.
// Neither stops the listing, and libs_ stays closed although it is the first root that can be
// read.
TEST_F(ExplorerModel, AMissingRootIsListedUnavailableAndTheRootsAfterItAsUsual) {
  fs::remove_all(game_);
  std::ofstream(home_ / "plain") << "not a folder";
  tree_list::TreeList tree = sidebar::files_model({game_, home_ / "plain", libs_});
  EXPECT_EQ(shape(tree.rows),
            (std::vector<std::string>{"game (unavailable)", "plain (unavailable)", "+libs"}));
  EXPECT_EQ(tree.rows[0].path, game_.native());
  // Enter on it asks the provider, which opens nothing there.
  EXPECT_EQ(tree_list::toggle_selected(tree), std::nullopt);
  // Row 2 is libs. Toggling a folder changes the rows in place and gives no activation, so nullopt
  // here means "opened", while for row 0 it meant "nothing to open".
  tree.selected = 2;
  EXPECT_EQ(tree_list::toggle_selected(tree), std::nullopt);
  EXPECT_EQ(shape(tree.rows), (std::vector<std::string>{"game (unavailable)", "plain (unavailable)",
                                                        "-libs", "  x.inc"}));
}

// The last component of "/" is empty, which would leave the row without a label, so the whole path
// stands in for it. With no roots at all the list is simply empty.
TEST_F(ExplorerModel, RootsWithoutALastComponentShowTheirWholePath) {
  EXPECT_EQ(sidebar::expand_paths(std::vector<sidebar::FileTreeRoot>{{"/"}}, {}).front().label,
            "/");
  EXPECT_TRUE(sidebar::files_model({}).rows.empty());
}

TEST_F(ExplorerModel, OnlyFilesInsideARootOpen) {
  tree_list::TreeList tree = sidebar::files_model({game_, libs_});
  const fs::path outside = home_ / "outside.txt";
  std::ofstream(outside) << "x";
  // The cases ask for paths and not for rows: src/main.asm opens although src is closed and the
  // file has no row. The ".." path begins with game_ as text but leads outside it, so comparing
  // prefixes would not be enough to refuse it.
  const struct {
    fs::path path;
    bool opens;
  } cases[] = {
      {game_ / "a.txt", true},
      {game_ / "src" / "main.asm", true},
      {libs_ / "x.inc", true},
      {game_ / "src", false},
      {game_ / "missing.txt", false},
      {outside, false},
      {game_ / ".." / "outside.txt", false},
  };
  for (const auto& c : cases) {
    // The answer comes from the provider alone; neither the selection nor the rows take part.
    const auto opened = tree.provider->activate(c.path.native());
    if (c.opens) {
      EXPECT_EQ(opened, tree_list::TreeActivation{OpenFile{c.path}}) << c.path;
    } else {
      EXPECT_EQ(opened, std::nullopt) << c.path;
    }
  }
  // Listed while its root was there; gone with it since.
  fs::remove_all(libs_);
  // The same provider opened this path in the loop above, so the answer must come from the disk at
  // the time of asking and not from an earlier one.
  EXPECT_EQ(tree.provider->activate((libs_ / "x.inc").native()), std::nullopt);
}

// An outline item is given as label, line and level. Its line becomes the row's path as decimal
// text, and activate parses that text back into the line to go to.
TEST(OutlineModel, RowsAndTheLinesTheyGoTo) {
  tree_list::TreeList tree = sidebar::outline_model({{"start", 0, 0}, {"loop", 12, 1}});
  EXPECT_EQ(shape(tree.rows), (std::vector<std::string>{"start", "  loop"}));
  EXPECT_EQ(tree.rows[0].path, "0");
  EXPECT_EQ(tree.rows[1].path, "12");
  // A path is either a whole unsigned number, with one leading plus allowed, or it is refused;
  // blanks and trailing letters are not skipped. 18446744073709551615 is the largest 64-bit value
  // and still goes through, while one more would overflow and gives nothing.
  const struct {
    const char* path;
    std::optional<std::size_t> line;
  } cases[] = {
      {"0", 0},
      {"12", 12},
      {"+12", 12},
      {"18446744073709551615", ~0ull},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"18446744073709551616", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto went = tree.provider->activate(c.path);
    if (c.line) {
      EXPECT_EQ(went, tree_list::TreeActivation{GoToLine{*c.line}}) << c.path;
    } else {
      EXPECT_EQ(went, std::nullopt) << c.path;
    }
  }
}

TEST(SidebarTexts, WhatAnEmptyTabShows) {
  using sidebar::OutlineKind;
  namespace state = sidebar::outline_state;
  // An empty outline has a different text for each kind of document, and an unsupported one puts
  // the language's name into its sentence.
  const struct {
    sidebar::OutlineState state;
    const char* text;
  } outlines[] = {
      {state::NoneYet{}, ""},
      {state::Unsupported{"plain text"}, "Not supported for plain text."},
      {state::Items{{}, OutlineKind::Markdown}, "No headings yet."},
      {state::Items{{}, OutlineKind::Assembly}, "No labels yet."},
      {state::Items{{}, OutlineKind::Basic}, "No REM lines yet."},
      {state::Items{{}, OutlineKind::C}, "No functions yet."},
  };
  for (const auto& c : outlines) EXPECT_EQ(sidebar::outline_empty_text(c.state), c.text);

  // A blank query blames the target for having no docs, any other blames the search. Blanks around
  // " vic " do not make it blank.
  const struct {
    const char* query;
    const char* text;
  } docs[] = {
      {"", "No reference docs for this target."},
      {"   ", "No reference docs for this target."},
      {"\xe3\x80\x80", "No reference docs for this target."},
      {" vic ", "No documentation matches."},
  };
  for (const auto& c : docs) EXPECT_EQ(sidebar::docs_empty_text(c.query), c.text) << c.query;
}

// A workbench whose project was loaded from a manifest on disk but put in place by hand, without
// the message that opens one. Docs and outline are therefore not built until a test asks for them.
class SidebarTrees : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    const fs::path game = home_ / "game";
    fs::create_directories(game);
    std::ofstream(game / "vessmer-project.json")
        << R"({"version": 1, "name": "Game", "default_target": "one", "targets": [)"
           R"({"name": "one", "machine": "c64", "language": "6502-assembly", )"
           R"("dialect": "kickassembler", "toolchain": "kickassembler", "entry": "main.asm", )"
           R"("run_target": "vice-x64sc"}]})"
        << "\n";
    // The manifest goes through the real loader, so a field it rejects fails every test here with
    // the loader's own text.
    auto loaded = project::load_folder(game);
    ASSERT_TRUE(loaded) << loaded.error().text();
    wb().project = std::move(*loaded);
    // The target's name is read from the project just moved in, so this line has to follow that
    // move.
    wb().active_target = wb().project->manifest.default_target;
  }
  // Reads the tree of the moment and needs docs_tree to be set; the tests assert that before
  // calling it.
  std::vector<std::string> docs_labels() const {
    std::vector<std::string> out;
    for (const auto& row : wb_->docs_tree->rows) out.push_back(row.label);
    return out;
  }
};

TEST_F(SidebarTrees, TheSearchFieldReplacesTheDocsTree) {
  docs::sync_with_active_target(wb());
  ASSERT_TRUE(wb().docs_catalogue);
  ASSERT_TRUE(wb().docs_tree);
  // Goes through wb_ at every call, because a search puts another tree in docs_tree and a
  // reference kept from before would be stale.
  const auto opened_groups = [&] {
    std::vector<std::string> out;
    for (const auto& row : wb_->docs_tree->rows)
      if (row.is_folder && row.is_expanded) out.push_back(row.label);
    return out;
  };
  // Kept as the state to come back to once the search is blank again.
  const std::vector<std::string> all_open = opened_groups();
  EXPECT_EQ(all_open,
            (std::vector<std::string>{"C64", "Assembly", "BASIC", "Kick Assembler", "Tollix"}));

  // The update changes the workbench and returns a task; starting it on the runner lets its work
  // happen, and the empty callback drops what it yields.
  std::move(tollix_app::update(wb(), tollix_app::message::DocsSearchEdited{"HARDWARE REG"}))
      .start(runner_, [](std::any) {});
  // The query is stored as typed, although matching ignores case and accepts part of a word:
  // "HARDWARE REG" finds "Hardware Registers".
  EXPECT_EQ(wb().docs_search, "HARDWARE REG");
  EXPECT_EQ(docs_labels(),
            (std::vector<std::string>{"Sources \u2014 C64 Quick Reference \u00b7 C64",
                                      "Sources \u2014 Screen & Colour Memory \u00b7 C64",
                                      "Hardware Registers \u00b7 C64"}))
      << "the quick references point at the register page in their sources";

  std::move(tollix_app::update(wb(), tollix_app::message::DocsSearchEdited{"   "}))
      .start(runner_, [](std::any) {});
  EXPECT_EQ(opened_groups(), all_open) << "spaces are a blank query";

  // Without a project there is no target, and the next sync must drop both the catalogue and the
  // tree, not leave the old ones showing.
  wb().project.reset();
  docs::sync_with_active_target(wb());
  EXPECT_FALSE(wb().docs_catalogue);
  EXPECT_FALSE(wb().docs_tree);
}

// The NDK's folder is found through the shared setup: one that cannot be read leaves Docs
// empty rather than showing a catalogue without it, and says why.
TEST_F(SidebarTrees, AnUnreadableSharedSetupLeavesDocsEmptyAndSaysWhy) {
  // Docs are built first, so that the second sync has something to clear.
  docs::sync_with_active_target(wb());
  ASSERT_TRUE(wb().docs_catalogue && wb().docs_tree);
  // The helper hands back the message that the status line is later compared with.
  const std::string unreadable = break_shared_setup();
  docs::sync_with_active_target(wb());
  EXPECT_FALSE(wb().docs_catalogue);
  EXPECT_FALSE(wb().docs_tree);
  EXPECT_EQ(wb().status, (tollix_app::StatusLine{unreadable, tollix_app::kError}));
}

// Two conditions are tried one at a time: the Outline must be the panel shown, and the sidebar
// must be visible. The outline is built only when both hold.
TEST_F(SidebarTrees, TheOutlineIsBuiltOnlyWhileShownAndOnlyWhenItChanged) {
  wb().sidebar_panel = tollix_app::SidebarPanel::Explorer;
  tollix_app::sync_open_documents(wb());
  EXPECT_FALSE(wb().outline_tree) << "another tab is on top";
  EXPECT_EQ(wb().outline_state, sidebar::OutlineState{});

  wb().sidebar_panel = tollix_app::SidebarPanel::Outline;
  wb().sidebar_visible = false;
  tollix_app::sync_open_documents(wb());
  EXPECT_FALSE(wb().outline_tree) << "the sidebar is hidden";

  wb().sidebar_visible = true;
  tollix_app::sync_open_documents(wb());
  ASSERT_TRUE(wb().outline_tree);
  // An unsupported document still gets a tree, one without rows, and the state holds the reason
  // that the tab shows.
  EXPECT_TRUE(wb().outline_tree->rows.empty());
  EXPECT_EQ(wb().outline_state,
            sidebar::OutlineState{sidebar::outline_state::Unsupported{"plain text"}});
  EXPECT_EQ(sidebar::outline_empty_text(wb().outline_state), "Not supported for plain text.");

  // The provider's address serves as the tree's identity: it is compared and never followed.
  const tree_list::TreeProvider* built = wb().outline_tree->provider.get();
  tollix_app::sync_open_documents(wb());
  EXPECT_EQ(wb().outline_tree->provider.get(), built) << "an unchanged outline is kept";
}

TEST_F(SidebarTrees, OpeningAProjectMakesItsExplorerDocsAndOutline) {
  const fs::path projects = home_ / "projects";
  wb().projects_dir = projects.native();
  // A leftover query would filter the new project's docs, so opening has to clear it.
  wb().docs_search = "left from before";
  wb().sidebar_panel = tollix_app::SidebarPanel::Outline;
  feed(runner_.run(tollix_app::update(wb(), tollix_app::message::OpenSample{"c64-acme-hello"})));
  ASSERT_TRUE(wb().project);
  const fs::path folder = wb().project->folder;

  ASSERT_TRUE(wb().explorer_tree);
  // A reference into the workbench's tree, good only as long as no update replaces that tree.
  const auto& rows = wb().explorer_tree->rows;
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].path, folder.native());
  EXPECT_TRUE(rows[0].is_expanded) << "the project folder opens";
  EXPECT_TRUE(std::ranges::any_of(rows, [](const auto& row) { return row.label == "main.asm"; }));

  EXPECT_TRUE(wb().docs_search.empty());
  ASSERT_TRUE(wb().docs_catalogue && wb().docs_tree);
  EXPECT_EQ(wb().docs_tree->rows.front().path, "group:C64");

  // The file arrives through a background read, so each round syncs again until the outline holds
  // items; a single sync could run before the text is there.
  ASSERT_TRUE(drive_until([&] {
    tollix_app::sync_open_documents(wb());
    return std::holds_alternative<sidebar::outline_state::Items>(wb().outline_state);
  })) << "the entry file's labels once it is read";
  EXPECT_EQ(std::get<sidebar::outline_state::Items>(wb().outline_state).kind,
            sidebar::OutlineKind::Assembly);
  // Every item has its row from the start, nested ones too, so no outline row begins hidden under
  // a closed parent.
  EXPECT_EQ(wb().outline_tree->rows.size(),
            std::get<sidebar::outline_state::Items>(wb().outline_state).items.size());
}

}  // namespace sidebar_models_test
