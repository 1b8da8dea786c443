// The sidebar trees' gestures, the Explorer's name prompt, the delete confirmation and the
// shared confirmation dialog, the drop targets of an Explorer drag, and the PINNED list, over
// a project folder with one attached folder on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/tests/app/file_manager_standin.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace explorer_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::WorkbenchMessage;

// Every row of the two roots, whatever is expanded; a folder shows as expanded when its path
// is in the set.
class TwoRoots final : public tree_list::TreeProvider {
 public:
  explicit TwoRoots(std::vector<tree_list::TreeRow> rows) : rows_(std::move(rows)) {}
  // Lists the rows with their expanded marks set afresh. Collapsing a folder hides none of its
  // rows, so a row's index stays the same for a whole test and the Row values can be used as
  // indexes.
  std::vector<tree_list::TreeRow> list_rows(const tree_list::ExpandedSet& expanded) override {
    // Marks a copy, so that rows_ keeps the list as SetUp gave it and a folder collapsed later
    // does not stay marked.
    auto rows = rows_;
    for (auto& row : rows) row.is_expanded = row.is_folder && expanded.contains(row.path);
    return rows;
  }
  // Answers with an open for whatever path it is given, folders too; it does not look the path up
  // in rows_.
  std::optional<tree_list::TreeActivation> activate(const std::string& path) override {
    return tree_list::activation::OpenFile{path};
  }

 private:
  std::vector<tree_list::TreeRow> rows_;
};

// Stands in for the laid-out tree: the name field and the sidebar's tab strip.
class Widgets final : public toolkit::TaskRunner,
                      public toolkit::Focusable,
                      public toolkit::TextEditable,
                      public toolkit::ScrollTarget {
 public:
  // Shows the operation the two widgets the tests need, both played by this one object under
  // different ids: the name field can be focused and edited, the tab strip can be scrolled. An
  // operation aimed at another id finds nothing here.
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink) override {
    const toolkit::WidgetId edit = "tollix-tree-edit";
    const toolkit::WidgetId tabs = "tollix-sidebar-tabs";
    // Finishing an operation may yield a further one, which has to be run over the same widgets;
    // the loop ends when the chain is empty. Without it a task made of several passes would stop
    // after its first.
    while (op) {
      op->focusable(*this, &edit);
      op->text_editable(*this, &edit);
      op->scrollable(*this, &tabs, {}, {});
      op = op->finish().chain;
    }
  }
  // Runs the job at once on the calling thread and hands over its result before returning, so
  // Explorer::run already has the message in its queue when start comes back.
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}

  bool is_focused() const override { return focused; }
  void focus() override { focused = true; }
  void unfocus() override { focused = false; }
  void select_all() override { selected_all = true; }
  // The two kinds of scrolling differ here as in a real widget: this one replaces the offset,
  // scroll_by adds to it.
  void scroll_to(toolkit::Vector to) override { scrolled = to; }
  void scroll_by(toolkit::Vector by) override { scrolled = scrolled + by; }
  toolkit::Vector offset() const override { return scrolled; }

  bool focused = false;
  bool selected_all = false;
  toolkit::Vector scrolled;
};

// Rows of the tree, in order.
enum Row : std::uint64_t {
  // The values are indexes into the list of rows SetUp builds, 0 to 7, so both must keep the same
  // order. kRowCount, 8, is the first index without a row and serves as the press that hits
  // nothing.
  kGame,     // the project folder
  kSrc,      // game/src
  kInner,    // game/src/inner
  kMain,     // game/src/main.asm
  kSrc2,     // game/src2
  kAssets,   // the attached folder
  kSprites,  // assets/sprites
  kShip,     // assets/sprites/ship.spr
  kRowCount
};

// Fixture with a project folder and an attached folder, both really on disk, and an Explorer tree
// whose rows are fixed by TwoRoots. Tests send messages through run, or set workbench state
// directly with select and plain assignments, and then look at the state, the status line and the
// disk. The tree does not read the disk, so entries a test creates, renames or moves do not appear
// among its rows.
class Explorer : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    // Has to come first, as home_ and the workbench are used from the next line on.
    WorkbenchTest::SetUp();
    game_ = home_ / "game";
    assets_ = home_ / "assets";
    for (const fs::path& folder : {game_ / "src" / "inner", game_ / "src2", assets_ / "sprites"})
      fs::create_directories(folder);
    std::ofstream(game_ / "src" / "main.asm") << "rts\n";
    std::ofstream(assets_ / "sprites" / "ship.spr") << "x";

    project::ProjectManifest manifest;
    manifest.name = "Game";
    manifest.default_target = "one";
    // Two targets, so that one can be removed; the removal of the only one left is refused.
    manifest.targets.resize(2);
    manifest.targets[0].name = "one";
    manifest.targets[1].name = "two";
    manifest.folders = {assets_};
    wb().project = project::OpenProject{game_, manifest};
    wb().active_target = "one";
    // The Explorer's file operations check paths against these roots, so they must name the same
    // two folders as the project and its manifest.
    tollix_app::set_explorer_roots(wb().files, {game_, assets_});
    wb().window_width = 1000;
    wb().window_height = 800;

    // Makes a row labelled with the last part of its path. The closing false is the expanded mark,
    // which TwoRoots::list_rows overwrites.
    const auto row = [](const fs::path& path, std::size_t depth, bool folder) {
      return tree_list::TreeRow{path.string(), path.filename().string(), depth, folder, false};
    };
    wb().explorer_tree.emplace();
    wb().explorer_tree->provider = std::make_unique<TwoRoots>(std::vector<tree_list::TreeRow>{
        row(game_, 0, true), row(game_ / "src", 1, true), row(game_ / "src" / "inner", 2, true),
        row(game_ / "src" / "main.asm", 2, false), row(game_ / "src2", 1, true),
        row(assets_, 0, true), row(assets_ / "sprites", 1, true),
        row(assets_ / "sprites" / "ship.spr", 2, false)});
    // Fills the tree's rows from the new provider; select and path_of rely on them being there.
    tree_list::rebuild(*wb().explorer_tree);
  }

  // One message through the update and every message its task yields.
  void run(WorkbenchMessage m) {
    // The callback appends to this vector while a task runs, which may move its elements. The loop
    // therefore goes by index and keeps no reference into it. The limit of 100 ends a chain of
    // messages that keep yielding new ones.
    std::vector<WorkbenchMessage> queue{std::move(m)};
    for (std::size_t i = 0; i < queue.size() && i < 100; ++i) {
      std::move(tollix_app::update(wb(), std::move(queue[i]))).start(widgets_, [&](std::any v) {
        queue.push_back(std::any_cast<WorkbenchMessage>(v));
      });
    }
  }
  // Gives an empty string when there is no status line, so a test comparing with "" checks that
  // nothing was reported.
  std::string status() const { return wb_->status ? wb_->status->text : ""; }
  // A fresh status line, and a session save that reports again.
  void clear_status() {
    wb().status.reset();
    forget_settings();
  }
  // Sets the selection without a message, so it expands nothing, starts no drag and leaves the
  // keyboard where it is.
  void select(Row row) { wb().explorer_tree->selected = row; }
  // The index is not checked: pass a row that exists, never kRowCount.
  fs::path path_of(Row row) const { return wb_->explorer_tree->rows[row].path; }

  fs::path game_;
  fs::path assets_;
  Widgets widgets_;
};

TEST_F(Explorer, APressSelectsTogglesAndStartsADragOnlyBelowARoot) {
  const struct {
    std::uint64_t row;
    bool drags;
    std::size_t selected;
  } cases[] = {
      {kGame, false, kGame},     // a root selects and expands, never drags
      {kSrc, true, kSrc},        // a folder expands and is dragged
      {kRowCount, false, kSrc},  // no such row: nothing changes
  };
  // The cases build on one another. The drag and the keyboard are reset each time but the
  // selection is not, which is why the press on the missing row still expects kSrc from the case
  // before.
  for (const auto& c : cases) {
    wb().explorer_drag.reset();
    wb().sidebar_has_keyboard = false;
    run(message::SidebarRowPressed{c.row});
    // Holds for the missing row too: a press in the sidebar takes the keyboard whether or not it
    // hits an entry.
    EXPECT_TRUE(wb().sidebar_has_keyboard) << c.row;
    EXPECT_EQ(wb().explorer_tree->selected, c.selected) << c.row;
    ASSERT_EQ(wb().explorer_drag.has_value(), c.drags) << c.row;
    if (c.drags) {
      EXPECT_EQ(wb().explorer_drag->source, path_of(static_cast<Row>(c.row)));
    }
  }
  // Each of the two folders was pressed once, which leaves both open; the press on the missing row
  // closed neither.
  EXPECT_TRUE(wb().explorer_tree->expanded.contains(game_.string()));
  EXPECT_TRUE(wb().explorer_tree->expanded.contains((game_ / "src").string()));

  // A file opens in the editor, which takes the keyboard back.
  run(message::SidebarRowPressed{kMain});
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  // The file is read after the message has been handled, so the test has to keep the program going
  // until the editor shows it.
  EXPECT_TRUE(drive_until([&] {
    return editor_app::focused_document_path(*wb().editor) == game_ / "src" / "main.asm";
  }));
}

TEST_F(Explorer, DoubleAndMiddleClicksOpenWithoutDragging) {
  run(message::SidebarRowDoubleClicked{kMain});
  EXPECT_EQ(wb().explorer_tree->selected, kMain);
  EXPECT_FALSE(wb().sidebar_has_keyboard) << "the opened file has the keyboard";
  EXPECT_FALSE(wb().explorer_drag) << "a double click starts no drag";
  EXPECT_TRUE(drive_until([&] {
    return editor_app::focused_document_path(*wb().editor) == game_ / "src" / "main.asm";
  }));

  run(message::SidebarRowMiddleClicked{kSrc});
  EXPECT_EQ(wb().explorer_tree->selected, kSrc);
  EXPECT_FALSE(wb().explorer_drag) << "a middle click starts no drag";

  // The Outline takes no middle clicks.
  wb().sidebar_panel = tollix_app::SidebarPanel::Outline;
  // Cleared by hand, because the middle click on kSrc before may have set it and the check below
  // would then say nothing about the Outline.
  wb().sidebar_has_keyboard = false;
  run(message::SidebarRowMiddleClicked{0});
  EXPECT_FALSE(wb().sidebar_has_keyboard);

  // Gestures on a tree that is not there do nothing.
  wb().explorer_tree.reset();
  // Back to the Explorer panel, so that it is the missing tree and not the panel shown that makes
  // the clicks do nothing.
  wb().sidebar_panel = tollix_app::SidebarPanel::Explorer;
  run(message::SidebarRowDoubleClicked{kMain});
  run(message::SidebarRowMiddleClicked{kMain});
  EXPECT_FALSE(wb().explorer_drag);
}

TEST_F(Explorer, TheSidebarTabStripScrollsSideways) {
  // The offset starts at zero, so the step of -240 is also the resulting position. It goes
  // sideways into x and leaves y alone.
  run(message::ScrollSidebarTabs{-240});
  EXPECT_EQ(widgets_.scrolled.x, -240.0f);
  EXPECT_EQ(widgets_.scrolled.y, 0.0f);
}

TEST_F(Explorer, RenameOpensThePromptWithTheNameSelected) {
  // Roots are refused at the command, before a prompt exists; the later refusals in this test come
  // from committing a prompt.
  select(kGame);
  run(message::RenameExplorerEntry{});
  EXPECT_FALSE(wb().explorer_edit) << "a root is not renamed";

  select(kMain);
  run(message::RenameExplorerEntry{});
  ASSERT_TRUE(wb().explorer_edit);
  EXPECT_EQ(wb().explorer_edit->kind, tollix_app::NamePromptKind::Rename);
  EXPECT_EQ(wb().explorer_edit->path, game_ / "src" / "main.asm");
  EXPECT_EQ(wb().explorer_edit->name, "main.asm");
  EXPECT_FALSE(wb().explorer_edit->error);
  // Focus and selection arrive through the tasks the update returned, which run applied to Widgets
  // under the name field's id.
  EXPECT_TRUE(widgets_.focused);
  EXPECT_TRUE(widgets_.selected_all);
  EXPECT_FALSE(wb().editor->owns_keyboard) << "the prompt has the keys";

  // Typing stores the name unchecked, even one that can never be accepted; the rules are applied
  // when the prompt is committed.
  run(message::NamePromptEdited{".."});
  EXPECT_EQ(wb().explorer_edit->name, "..");

  // Committing, by Enter or by a press elsewhere in the tree, leaves a refused prompt open with
  // its error, and the pressed row is not selected.
  run(message::SubmitNamePrompt{});
  ASSERT_TRUE(wb().explorer_edit);
  EXPECT_EQ(wb().explorer_edit->error, "That is not a name");
  // This name is broken as well, by its slash, yet the error goes away: an edit clears the old
  // answer and does not look for a new one.
  run(message::NamePromptEdited{"tune/.asm"});
  EXPECT_FALSE(wb().explorer_edit->error) << "typing clears the error";
  // The press first tries to commit the prompt. "tune/.asm" is refused, so the press goes no
  // further: the selection stays on kMain and no drag begins, though kSrc2 could be dragged.
  run(message::SidebarRowPressed{kSrc2});
  EXPECT_EQ(wb().explorer_tree->selected, kMain);
  EXPECT_FALSE(wb().explorer_drag);
  EXPECT_TRUE(wb().explorer_edit->error);

  run(message::CancelNamePrompt{});
  EXPECT_FALSE(wb().explorer_edit);
  run(message::NamePromptEdited{"late"});
  EXPECT_FALSE(wb().explorer_edit) << "an edit without a prompt is dropped";
}

TEST(ExplorerNames, TheFirstBrokenRuleIsTheAnswer) {
  // Blank means more than the space character: a tab, a no-break space and an ideographic space
  // count as well, alone or at either end. A name of blanks only is answered as empty and not as
  // starting with a space. The name with a null byte is built with its length, 3, as it would
  // otherwise end after the "a".
  const struct {
    std::string name;
    std::optional<std::string> broken;
  } cases[] = {
      {"", "Name cannot be empty"},
      {"   ", "Name cannot be empty"},
      {"\u00a0\t", "Name cannot be empty"},
      {" main.asm", "Name cannot start or end with a space"},
      {"main.asm\t", "Name cannot start or end with a space"},
      {"main.asm\u3000", "Name cannot start or end with a space"},
      {"src/main.asm", "Name cannot contain a path separator"},
      {"src\\main.asm", "Name cannot contain a path separator"},
      {" a/b", "Name cannot start or end with a space"},  // the earlier rule wins
      {".", "That is not a name"},
      {"..", "That is not a name"},
      {std::string("a\0b", 3), "Name cannot contain a null byte"},
      {".hidden", std::nullopt},
      {"..x", std::nullopt},
      {"two words.asm", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(explorer_files::check_name(c.name), c.broken) << c.name;
}

TEST(ExplorerNames, RefusalTexts) {
  namespace r = explorer_files::move_refusal;
  // A taken name is reported by its last part only: "/game/src/Main.asm" gives "Main.asm". The
  // path "/" has no last part, so its text does without a name. Name and Io pass their own text
  // through unchanged.
  const struct {
    explorer_files::MoveRefusal refusal;
    std::string text;
  } cases[] = {
      {r::Name{"Name cannot be empty"}, "Name cannot be empty"},
      {r::LeavesRoot{}, "That would leave the project folder"},
      {r::AlreadyExists{"/game/src/Main.asm"}, "\"Main.asm\" already exists"},
      {r::AlreadyExists{"/"}, "That already exists"},
      {r::IntoItself{}, "A folder cannot be moved into itself"},
      {r::RootItself{}, "That is the project folder itself"},
      {r::Io{"cannot rename: Permission denied"}, "cannot rename: Permission denied"},
  };
  for (const auto& c : cases) EXPECT_EQ(project_tree::fmt_move_refusal(c.refusal), c.text);
  // Names the last part of the path alone, like the text for a taken name.
  EXPECT_EQ(explorer_files::guard_message("/elsewhere/tune.sid"),
            "\"tune.sid\" is not inside the project or an attached folder");
}

TEST_F(Explorer, RenamesStayInTheFolderAndNeverReplace) {
  const fs::path main = game_ / "src" / "main.asm";
  std::ofstream(game_ / "src" / "other.asm") << "other\n";
  // Tells files apart by inode number, which a rename keeps and a copy would not. The link itself
  // is asked, not what it points to, and a missing path gives 0.
  const auto inode = [](const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto before = inode(main);

  // The same name: the prompt closes and nothing happens on disk.
  select(kMain);
  run(message::RenameExplorerEntry{});
  run(message::SubmitNamePrompt{});
  EXPECT_FALSE(wb().explorer_edit);
  EXPECT_EQ(inode(main), before);
  // Giving an entry its own name succeeds with the unchanged path. It must not be answered as a
  // taken name, although a file of that name does exist.
  EXPECT_EQ(explorer_files::rename_in_place(main, "main.asm", game_), explorer_files::Moved(main));

  // A taken name stays in the prompt with its error.
  run(message::RenameExplorerEntry{});
  // The earlier prompt closed with the unchanged name, so this edit belongs to the prompt just
  // opened, which stays open through the refusal and is used again for the next name.
  run(message::NamePromptEdited{"other.asm"});
  run(message::SubmitNamePrompt{});
  ASSERT_TRUE(wb().explorer_edit);
  EXPECT_EQ(wb().explorer_edit->error, "\"other.asm\" already exists");

  // Letter case alone is a different name on this file system.
  run(message::NamePromptEdited{"Main.asm"});
  run(message::SubmitNamePrompt{});
  EXPECT_FALSE(wb().explorer_edit);
  // The number taken before the rename shows that the very same file now has the new name.
  EXPECT_EQ(inode(game_ / "src" / "Main.asm"), before);
  EXPECT_EQ(wb().explorer_tree->selected, kMain)
      << "the test's tree does not list the new name, so the selection stays";
  EXPECT_TRUE(wb().explorer_tree->expanded.contains((game_ / "src").string()))
      << "its folder was opened to look for it";
  EXPECT_EQ(status(), "");

  // A name that appears between the check and the rename is refused, and left as it was.
  const auto target = explorer_files::target_for_name(game_ / "src", "late.asm", game_);
  ASSERT_TRUE(target);
  // The target was free when it was checked and is taken from here on. Both calls below get the
  // already checked path, so they have to notice the file themselves at the moment of writing.
  std::ofstream(*target) << "written meanwhile\n";
  EXPECT_EQ(
      explorer_files::rename_to(game_ / "src" / "Main.asm", *target),
      explorer_files::Moved(std::unexpected(explorer_files::move_refusal::AlreadyExists{*target})));
  EXPECT_EQ(
      explorer_files::create_at(tollix_app::NamePromptKind::NewFile, *target),
      explorer_files::Moved(std::unexpected(explorer_files::move_refusal::AlreadyExists{*target})));
  // Reads the file back to show that neither the refused rename nor the refused creation replaced
  // or emptied it.
  std::ifstream kept(*target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "written meanwhile\n");
  EXPECT_TRUE(fs::exists(game_ / "src" / "Main.asm"));

  // The root itself, and a name that would climb out, are refused before the disk is touched.
  EXPECT_EQ(explorer_files::rename_in_place(game_, "other", game_),
            explorer_files::Moved(std::unexpected(explorer_files::move_refusal::RootItself{})));
  // The new name is harmless here; the folder is what leaves the root, since game_ / ".." is the
  // folder above it.
  EXPECT_EQ(explorer_files::target_for_name(game_ / "..", "x", game_),
            explorer_files::Moved(std::unexpected(explorer_files::move_refusal::LeavesRoot{})));
}

TEST_F(Explorer, NewEntriesGoBesideTheSelectedFileOrIntoTheSelectedRoot) {
  // Where the new entry goes depends on the selection: beside a selected file, inside a selected
  // folder or root, and into the project folder when the Explorer is not the panel shown.
  const struct {
    std::optional<Row> selected;  // none: another panel is shown
    WorkbenchMessage command;
    std::string name;
    fs::path made;
    bool folder;
  } cases[] = {
      {kMain, message::NewExplorerFile{}, "new.asm", game_ / "src" / "new.asm", false},
      {kAssets, message::NewExplorerFile{}, "ship2.spr", assets_ / "ship2.spr", false},
      {kInner, message::NewExplorerFolder{}, "deeper", game_ / "src" / "inner" / "deeper", true},
      {std::nullopt, message::NewExplorerFolder{}, "docs", game_ / "docs", true},
  };
  for (const auto& c : cases) {
    wb().sidebar_panel =
        c.selected ? tollix_app::SidebarPanel::Explorer : tollix_app::SidebarPanel::Docs;
    // In the last case the tree keeps whatever selection the case before left, and the entry must
    // still go into the project folder: a selection in a hidden panel does not count.
    if (c.selected) select(*c.selected);
    // Reset for each case, so that the check below sees the focus given by this prompt and not by
    // an earlier one.
    widgets_.focused = false;
    run(c.command);
    ASSERT_TRUE(wb().explorer_edit) << c.made;
    // For a new entry the prompt's path is the folder it will be made in; for a rename it is the
    // entry itself.
    EXPECT_EQ(wb().explorer_edit->path, c.made.parent_path());
    EXPECT_EQ(wb().explorer_edit->name, "");
    EXPECT_TRUE(widgets_.focused);
    // The folder is opened along with the prompt, even if it was collapsed before.
    EXPECT_TRUE(wb().explorer_tree->expanded.contains(c.made.parent_path().string()));

    run(message::NamePromptEdited{c.name});
    run(message::SubmitNamePrompt{});
    EXPECT_FALSE(wb().explorer_edit) << c.made;
    // A path that does not exist is no directory either, so for a file this check alone would pass
    // with nothing made; the next one closes that gap.
    EXPECT_EQ(fs::is_directory(c.made), c.folder) << c.made;
    EXPECT_TRUE(fs::exists(c.made)) << c.made;
    if (c.folder) continue;
    // A new file opens; it has loaded before the next case opens another.
    EXPECT_TRUE(drive_until([&] {
      return editor_app::focused_document_path(*wb().editor) == c.made &&
             std::holds_alternative<editor_app::load_state::Loaded>(
                 editor_app::focused_document(*wb().editor).load_state);
    })) << c.made;
    EXPECT_FALSE(wb().sidebar_has_keyboard);
  }

  // The same name again is taken; the prompt keeps it for correcting.
  wb().sidebar_panel = tollix_app::SidebarPanel::Explorer;
  select(kMain);
  run(message::NewExplorerFile{});
  run(message::NamePromptEdited{"new.asm"});
  run(message::SubmitNamePrompt{});
  ASSERT_TRUE(wb().explorer_edit);
  EXPECT_EQ(wb().explorer_edit->error, "\"new.asm\" already exists");

  // While the File Manager writes, nothing is created and the prompt stays.
  run(message::NamePromptEdited{"later.asm"});
  {
    // Counts as a running File Manager write until the end of this block. The checks after it look
    // at what the refused attempt left behind.
    const tollix_test::FileManagerOperation copying(wb(), assets_ / "old.bin");
    run(message::SubmitNamePrompt{});
  }
  EXPECT_EQ(status(),
            "A File Manager write is in progress; retry this filesystem change when it finishes.");
  ASSERT_TRUE(wb().explorer_edit);
  EXPECT_FALSE(fs::exists(game_ / "src" / "later.asm"));
}

TEST_F(Explorer, AFolderLinkLeadingOutsideIsRemovedItselfAndNeverEntered) {
  const fs::path outside = home_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  fs::create_directory_symlink(outside, game_ / "link");

  // Creating inside it would write outside the roots.
  wb().explorer_edit = tollix_app::NamePrompt{tollix_app::NamePromptKind::NewFile, game_ / "link",
                                              "x.asm", std::nullopt};
  // The prompt was put in place by hand, since the fixture's tree has no row for the link. The
  // link's own path lies inside the project, so the refusal must come from where it leads.
  run(message::SubmitNamePrompt{});
  ASSERT_TRUE(wb().explorer_edit);
  // The message names the folder that leads outside, not the file that was to be made.
  EXPECT_EQ(wb().explorer_edit->error, "\"link\" is not inside the project or an attached folder");
  EXPECT_FALSE(fs::exists(outside / "x.asm"));
  wb().explorer_edit.reset();

  // Without a Trash the link goes for good; what it names stays.
  wb().trash = platform::trash::TrashContext{home_.string(), ::getuid()};
  run(message::AcceptConfirm{});  // nothing pending
  // The dialog is also set directly, so accepting it deletes the link without the question having
  // been asked from a tree row.
  wb().confirm = tollix_app::ConfirmDialog{"Delete file?", "", "Delete",
                                           tollix_app::confirm_action::DeletePath{game_ / "link"}};
  run(message::AcceptConfirm{});
  EXPECT_EQ(status(), "Deleted \"link\"");
  // Asks about the link itself. A plain fs::exists(path) follows a link and would answer for the
  // folder behind it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(game_ / "link")));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(Explorer, DeleteRefusesRootsAndOutsidersAndWaitsForTheFileManager) {
  // Waiting for the File Manager and a path outside the roots are warnings; an attempt on a root
  // is an error. The attached folder is written with a trailing "." to show that another spelling
  // of a root is still recognised as one.
  const struct {
    fs::path path;
    bool busy;
    std::string status;
    std::uint8_t level;
  } cases[] = {
      {game_ / "src2", true,
       "A File Manager write is in progress; retry this filesystem change when it finishes.",
       tollix_app::kWarning},
      {home_ / "elsewhere", false, "\"elsewhere\" is not inside the project or an attached folder",
       tollix_app::kWarning},
      {game_, false, "That is the project folder itself", tollix_app::kError},
      {assets_ / ".", false, "That is the project folder itself", tollix_app::kError},
  };
  // The outside folder really exists, so its refusal is due to where it is and not to a missing
  // path.
  fs::create_directories(home_ / "elsewhere");
  for (const auto& c : cases) {
    clear_status();
    {
      // Holds a File Manager write only for the case that wants one, and ends it with the block,
      // before the next case starts.
      std::optional<tollix_test::FileManagerOperation> writing;
      if (c.busy) writing.emplace(wb(), assets_ / "old.bin");
      // The return value is dropped: the refusal is read from the status line, and the path must
      // still be on disk.
      static_cast<void>(explorer_files::delete_entry(wb(), c.path));
    }
    EXPECT_EQ(status(), c.status) << c.path;
    EXPECT_EQ(wb().status->level, c.level) << c.path;
    EXPECT_TRUE(fs::exists(c.path)) << c.path;
  }
}

TEST_F(Explorer, DeletingAFolderClosesItsCleanTabsAndKeepsAnEditedOne) {
  const fs::path inner_file = game_ / "src" / "inner" / "a.asm";
  const fs::path edited = game_ / "src" / "main.asm";
  const fs::path kept = assets_ / "sprites" / "ship.spr";
  std::ofstream(inner_file) << "lda #1\n";
  // Opens the files one at a time and waits for each to be in front before the next. Two of them
  // lie in the folder to be deleted, the third in the attached folder.
  for (const fs::path& file : {inner_file, edited, kept}) {
    editor_app::open_file_at(*wb().editor, file);
    ASSERT_TRUE(drive_until([&] {
      return editor_app::focused_document_path(*wb().editor) == file;
    })) << file;
  }
  // Looks for the file in the panes of every tab, passing over tabs that have no pane tree. It
  // goes through the tabs and not the document list alone, because what counts is whether a pane
  // still shows the file.
  const auto shown = [&](const fs::path& file) {
    for (const auto& tab : wb().editor->tabs.tabs) {
      const auto* tree = tab.content.tree();
      bool found = false;
      if (tree == nullptr) continue;
      editor_app::for_each_leaf(*tree, [&](const editor_app::EditorPane& pane) {
        const auto& doc = wb().editor->documents.at(pane.document);
        found = found || (doc.path && *doc.path == file);
      });
      if (found) return true;
    }
    return false;
  };
  for (auto& [id, doc] : wb().editor->documents) {
    // Unsaved work in it: the text is at another revision than the one on disk.
    if (doc.path && *doc.path == edited) doc.saved_revision.value += 1000;
  }

  // This Trash lies beside the project, not around it, so the folder can be moved there. Its
  // content must come along whole, which the check on files/src/inner/a.asm shows.
  wb().trash = platform::trash::TrashContext{(home_ / "data" / "Trash").string(), ::getuid()};
  wb().confirm = tollix_app::ConfirmDialog{"Delete folder?", "", "Move to Trash",
                                           tollix_app::confirm_action::DeletePath{game_ / "src"}};
  run(message::AcceptConfirm{});
  EXPECT_EQ(status(), "Moved \"src\" to the Trash");
  EXPECT_EQ(wb().status->level, tollix_app::kInfo);
  EXPECT_FALSE(fs::exists(game_ / "src"));
  EXPECT_TRUE(fs::exists(home_ / "data" / "Trash" / "files" / "src" / "inner" / "a.asm"));
  EXPECT_FALSE(shown(inner_file));
  EXPECT_TRUE(shown(edited)) << "unsaved work is never closed";
  EXPECT_TRUE(shown(kept)) << "outside the deleted folder";
  // A path left in the set would make a later folder of the same name appear already open.
  EXPECT_FALSE(wb().explorer_tree->expanded.contains((game_ / "src").string()));
}

// What a preview tab shows when a file and a Docs page are opened into it one after the other,
// the file's read answered only after the last of them: the one opened last. A page asked for
// again while a file's read into its pane is still pending keeps the pane.
TEST_F(Explorer, TheLastOpenIntoAPreviewTabWinsOverAFileReadStillPending) {
  const fs::path file = game_ / "src" / "main.asm";
  const tree_list::activation::OpenDoc page{"Sprites", "# Sprites\n\nEight of them.\n", 0};
  // Each case opens its targets in order into the same preview tab. In the first a file must
  // replace the page; in the other two a file's answer that arrives late must not replace the page
  // asked for after it.
  const struct Case {
    const char* what;
    std::vector<tollix_app::OpenTarget> opened;
    bool page_shown;  // else the file
  } cases[] = {
      {"a page, then a file", {page, tree_list::activation::OpenFile{file}}, false},
      {"a file, then a page", {tree_list::activation::OpenFile{file}, page}, true},
      {"a page, a file, the same page again",
       {page, tree_list::activation::OpenFile{file}, page},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *wb().editor = tollix_app::new_editor();
    // The helper answers once every open has been made, as a slow one would.
    for (const auto& target : c.opened)
      feed(runner_.run(explorer_files::open_target(wb(), target, tollix_app::OpenIntent::Preview)));
    // Waits until both the editor and the file services have nothing left to do. A check made
    // earlier could pass while a late read was still on its way to overwrite the tab.
    ASSERT_TRUE(drive_until([&] {
      return !editor_app::has_pending_reads(*wb().editor) &&
             tollix_app::file_services_idle(wb().files);
    }));
    // However many targets were opened, they must share the one tab; a second tab would hide which
    // of them won.
    ASSERT_EQ(wb().editor->tabs.tabs.size(), 1u) << "one preview tab";
    const editor_app::EditorDocument& shown = editor_app::focused_document(*wb().editor);
    // A page is recognised by its name and a file by its path.
    if (c.page_shown) {
      EXPECT_EQ(shown.page_name, std::optional<std::string>("Sprites"));
    } else {
      EXPECT_EQ(shown.path, std::optional<fs::path>(file));
    }
  }
}

TEST_F(Explorer, DropsMoveInsideOneRootOnly) {
  // The order matters: only the last case moves anything, and the ones before it need main.asm
  // still in src. A drop onto the entry's own folder does nothing and says nothing.
  const struct {
    fs::path source;
    fs::path target;
    std::string status;
    fs::path lands;  // empty: nothing moves
  } cases[] = {
      {game_ / "src", game_ / "src" / "inner", "A folder cannot be moved into itself", {}},
      {game_ / "src" / "main.asm",
       assets_ / "sprites",
       "\"main.asm\" stays put: Tollix does not move files between Explorer folders",
       {}},
      {game_ / "src" / "main.asm", game_ / "src", "", {}},  // its own folder
      {game_ / "src" / "main.asm", game_ / "src2", "", game_ / "src2" / "main.asm"},
  };
  for (const auto& c : cases) {
    clear_status();
    // Sets the drag up directly. Hovering never offers a folder inside the source or one under the
    // other root as a target, so this is how move_dropped's own refusals are reached.
    wb().explorer_drag = tollix_app::ExplorerDrag{c.source, c.target};
    explorer_files::move_dropped(wb());
    EXPECT_FALSE(wb().explorer_drag);
    EXPECT_EQ(status(), c.status) << c.source << " onto " << c.target;
    if (c.lands.empty()) {
      EXPECT_TRUE(fs::exists(c.source)) << c.source;
    } else {
      EXPECT_TRUE(fs::exists(c.lands));
      EXPECT_FALSE(fs::exists(c.source));
      // The receiving folder is opened after the move.
      EXPECT_TRUE(wb().explorer_tree->expanded.contains(c.target.string()));
    }
  }
  // A name taken in the drop target is refused and replaces nothing.
  std::ofstream(game_ / "src" / "main.asm") << "second\n";
  // The last case left the first main.asm in src2, so this new file of the same name meets it
  // there.
  wb().explorer_drag = tollix_app::ExplorerDrag{game_ / "src" / "main.asm", game_ / "src2"};
  explorer_files::move_dropped(wb());
  EXPECT_EQ(status(), "\"main.asm\" already exists");
  EXPECT_EQ(wb().status->level, tollix_app::kError);
}

TEST_F(Explorer, DeleteAsksWithTheTrashOrPermanently) {
  const fs::path trash_home = home_ / "data" / "Trash";
  // A project inside the trash folder can put nothing into it.
  const fs::path no_trash = home_;
  // The wording varies in two ways: a folder's text also mentions its content, and without a
  // usable Trash the text and the button speak of a permanent deletion.
  const struct {
    Row row;
    fs::path trash;
    std::string title;
    std::string body;
    std::string label;
  } cases[] = {
      {kMain, trash_home, "Delete file?", "\"main.asm\" will be moved to the Trash.",
       "Move to Trash"},
      {kSprites, trash_home, "Delete folder?",
       "\"sprites\" will be moved to the Trash, with everything in it.", "Move to Trash"},
      {kMain, no_trash, "Delete file?",
       "\"main.asm\" will be deleted permanently. This cannot be undone.", "Delete"},
      {kSprites, no_trash, "Delete folder?",
       "\"sprites\" and everything in it will be deleted permanently. This cannot be undone.",
       "Delete"},
  };
  for (const auto& c : cases) {
    wb().trash = platform::trash::TrashContext{c.trash.string(), ::getuid()};
    select(c.row);
    run(message::DeleteExplorerEntry{});
    ASSERT_TRUE(wb().confirm) << c.body;
    EXPECT_EQ(wb().confirm->title, c.title);
    EXPECT_EQ(wb().confirm->body, c.body);
    EXPECT_EQ(wb().confirm->confirm_label, c.label);
    const auto* action = std::get_if<tollix_app::confirm_action::DeletePath>(&wb().confirm->action);
    ASSERT_NE(action, nullptr);
    // The dialog carries the path itself, not the row index, so what gets deleted does not depend
    // on the selection at the time of accepting.
    EXPECT_EQ(action->path, path_of(c.row));
  }

  // Removes the dialog the last case left open; otherwise the check below would find that one.
  wb().confirm.reset();
  select(kAssets);
  run(message::DeleteExplorerEntry{});
  EXPECT_FALSE(wb().confirm) << "a root is never deleted from here";
}

TEST_F(Explorer, AcceptingOrCancellingAlwaysClosesTheConfirmation) {
  using namespace tollix_app::confirm_action;
  // One case for each of four actions, with the status text expected after accepting. The shortcut
  // in the last text is rendered by the program's own function, so the expectation follows the way
  // chords are displayed.
  const struct {
    tollix_app::ConfirmAction action;
    std::string accepted;
  } cases[] = {
      {DeletePath{game_ / "src2"}, "Moved \"src2\" to the Trash"},
      {GitDiscard{"src/main.asm"}, ""},  // no repository: the discard starts nothing
      {RemoveTarget{"one"}, ""},
      // The fixture's targets name no run target: no C64 Ultimate to power off.
      {PowerOff{},
       "Machine \u25B8 Power Off needs a C64 Ultimate target \u2014 switch to one "
       "with Switch Target (" +
           shortcuts::display_for_chord("\u21E7\u2318T") + ")"},
  };
  for (const auto& c : cases) {
    // Cancels first and accepts second. The cancelled round has to leave everything in place, or
    // the accepted one would find nothing to act on: src2 must still be there to be moved to the
    // Trash.
    for (bool accept : {false, true}) {
      clear_status();
      wb().confirm = tollix_app::ConfirmDialog{"Sure?", "Really.", "Do it", c.action};
      run(accept ? WorkbenchMessage{message::AcceptConfirm{}}
                 : WorkbenchMessage{message::CancelConfirm{}});
      EXPECT_FALSE(wb().confirm) << c.accepted;
      EXPECT_EQ(status(), accept ? c.accepted : "") << c.accepted;
    }
  }
  EXPECT_FALSE(fs::exists(game_ / "src2")) << "deleted once, when accepted";
  // The removed target was active and the default: the one left takes both places.
  ASSERT_EQ(wb().project->manifest.targets.size(), 1u);
  EXPECT_EQ(wb().project->manifest.targets[0].name, "two");
  EXPECT_EQ(wb().active_target, "two");

  // The dialog closed with the last accept, so a second accept must not repeat its action or
  // report anything.
  clear_status();
  run(message::AcceptConfirm{});
  EXPECT_EQ(status(), "") << "nothing to accept";
}

TEST_F(Explorer, ATargetIsNotRemovedDuringABuildNorTheLastOne) {
  // With two targets present, the running build is the only reason for the refusal.
  wb().build.status = build::BuildStatus::Running;
  wb().confirm =
      tollix_app::ConfirmDialog{"", "", "", tollix_app::confirm_action::RemoveTarget{"one"}};
  run(message::AcceptConfirm{});
  EXPECT_EQ(status(), "build in progress \u2014 remove the target after it finishes");
  EXPECT_EQ(wb().project->manifest.targets.size(), 2u);

  wb().build.status = build::BuildStatus::Idle;
  // Takes "two" away, so that "one" is now the last target and the refusal can no longer be due to
  // a build.
  wb().project->manifest.targets.pop_back();
  wb().confirm =
      tollix_app::ConfirmDialog{"", "", "", tollix_app::confirm_action::RemoveTarget{"one"}};
  run(message::AcceptConfirm{});
  EXPECT_EQ(status(), "cannot remove the last target");
  EXPECT_EQ(wb().project->manifest.targets.size(), 1u);
  EXPECT_EQ(wb().active_target, "one");
}

TEST_F(Explorer, EscapeClosesTheConfirmationBeforeAnyOtherLayer) {
  wb().about_open = true;
  wb().confirm = tollix_app::ConfirmDialog{"", "", "", tollix_app::confirm_action::PowerOff{}};
  // Both key fields name Escape, as for a press without modifiers, and the event goes in through
  // the general event message like any key from the window.
  toolkit::KeyPressed escape;
  escape.key = toolkit::Key::named(toolkit::NamedKey::Escape);
  escape.modified_key = escape.key;
  run(message::Event{toolkit::Event{toolkit::KeyboardEvent{escape}}});
  EXPECT_FALSE(wb().confirm);
  EXPECT_TRUE(wb().about_open) << "one Escape closes one layer";
  EXPECT_EQ(status(), "") << "nothing was powered off";
}

TEST_F(Explorer, ADragDropsOnlyIntoAnotherFolderOfItsOwnRoot) {
  // The press starts the drag with game/src as its source; the rows entered below only change
  // where it would land.
  run(message::SidebarRowPressed{kSrc});
  ASSERT_TRUE(wb().explorer_drag);
  const struct {
    Row over;
    bool drops;
  } cases[] = {
      {kSrc2, true},      // beside the source, though its name begins with the source's
      {kGame, true},      // the root itself
      {kSrc, false},      // the source itself
      {kInner, false},    // inside the source
      {kMain, false},     // a file
      {kSprites, false},  // a folder of the other root
  };
  for (const auto& c : cases) {
    // The marker follows the pointer to every row, but the drop target is set only where a drop is
    // allowed and is cleared elsewhere: entering kSrc after kGame takes the target set by kGame
    // away again.
    run(message::SidebarRowEntered{c.over});
    EXPECT_EQ(wb().explorer_drop_marker, std::optional<std::uint64_t>(c.over));
    EXPECT_EQ(wb().explorer_drag->drop_target,
              c.drops ? std::optional<fs::path>(path_of(c.over)) : std::nullopt)
        << path_of(c.over);
  }

  run(message::SidebarRowEntered{kSrc2});
  // A leave message can concern a row the pointer is no longer marked on. Only the one for the
  // marked row may clear the marker.
  run(message::SidebarRowLeft{kGame});
  EXPECT_EQ(wb().explorer_drop_marker, std::optional<std::uint64_t>(kSrc2))
      << "leaving another row changes nothing";
  run(message::SidebarRowLeft{kSrc2});
  EXPECT_FALSE(wb().explorer_drop_marker);
  EXPECT_EQ(wb().explorer_drag->drop_target, std::optional<fs::path>(game_ / "src2"))
      << "leaving keeps the drop target";

  // The release ends the drag and moves the source into the drop target.
  run(message::Event{toolkit::Event{
      toolkit::MouseEvent{toolkit::mouse::ButtonReleased{toolkit::MouseButton::Left}}}});
  // The drop target outlived leaving the row, so the release still moves the folder: game/src ends
  // up as game/src2/src with its file inside.
  EXPECT_FALSE(wb().explorer_drag);
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(fs::exists(game_ / "src2" / "src" / "main.asm"));
  EXPECT_FALSE(fs::exists(game_ / "src"));
}

TEST_F(Explorer, PinsAreRelativeInsideTheProjectAndAbsoluteOutside) {
  select(kMain);
  run(message::TogglePin{});
  EXPECT_TRUE(saved());
  select(kSprites);
  run(message::TogglePin{});
  ASSERT_EQ(wb().bookmarks.entries.size(), 2u);
  // Copies, not references: the list loses an entry further down, and the kept values are still
  // compared after that.
  const bookmarks::Bookmark inside = wb().bookmarks.entries[0];
  const bookmarks::Bookmark outside = wb().bookmarks.entries[1];
  // A pin inside the project is stored as the project root plus a relative path. The attached
  // folder is an Explorer root too, but it lies outside the project folder, so its pin holds the
  // full path.
  EXPECT_EQ(inside.target, bookmarks::BookmarkTarget(bookmarks::InRoot{
                               bookmarks::kProjectRoot, fs::path("src") / "main.asm"}));
  EXPECT_EQ(inside.kind, bookmarks::BookmarkKind::File);
  EXPECT_EQ(outside.target, bookmarks::BookmarkTarget(bookmarks::External{assets_ / "sprites"}));
  EXPECT_EQ(outside.kind, bookmarks::BookmarkKind::Folder);
  // The cursor moves to the entry just pinned, the second of the list.
  EXPECT_EQ(wb().selected_bookmark, 1u);

  // Pinning the same entry again unpins it; the cursor goes to the last entry.
  select(kMain);
  run(message::TogglePin{});
  // Toggling removed the first entry, so the attached folder's pin moves from index 1 to 0 and the
  // cursor with it.
  ASSERT_EQ(wb().bookmarks.entries.size(), 1u);
  EXPECT_EQ(wb().bookmarks.entries[0].target, outside.target);
  EXPECT_EQ(wb().selected_bookmark, 0u);

  // Without the Explorer panel nothing is pinned.
  clear_status();
  wb().sidebar_panel = tollix_app::SidebarPanel::Docs;
  run(message::TogglePin{});
  EXPECT_EQ(wb().bookmarks.entries.size(), 1u);
  EXPECT_FALSE(saved());
}

TEST_F(Explorer, PinnedEntriesMoveInsideTheListOnly) {
  for (Row row : {kMain, kSrc2, kShip}) {
    select(row);
    run(message::TogglePin{});
  }
  // Lists the ids in their present order. Ids are given out from 1 in the order of pinning and
  // stay with their entries, so the list shows who moved where.
  const auto order = [&] {
    std::vector<std::uint64_t> ids;
    for (const auto& b : wb().bookmarks.entries) ids.push_back(b.id);
    return ids;
  };
  ASSERT_EQ(order(), (std::vector<std::uint64_t>{1, 2, 3}));
  // The cases run on from one another. Refused moves leave the cursor at 2, where the last pin put
  // it. Moving id 1 down gives 2, 1, 3, and moving id 3 up from there gives 2, 3, 1; both times
  // the cursor follows the moved entry to index 1.
  const struct {
    std::uint64_t id;
    std::int64_t step;
    std::vector<std::uint64_t> after;
    bool moves;
    std::uint64_t selected;
  } cases[] = {
      {1, -1, {1, 2, 3}, false, 2},  // the first does not move up
      {3, +1, {1, 2, 3}, false, 2},  // the last does not move down
      {9, +1, {1, 2, 3}, false, 2},  // no such entry
      {1, +1, {2, 1, 3}, true, 1},  {3, -1, {2, 3, 1}, true, 1},
  };
  for (const auto& c : cases) {
    // Makes saved() answer for this case alone: a refused move must not write the session.
    clear_status();
    run(message::MovePinned{c.id, c.step});
    EXPECT_EQ(order(), c.after) << c.id << " " << c.step;
    EXPECT_EQ(saved(), c.moves) << c.id << " " << c.step;
    EXPECT_EQ(wb().selected_bookmark, c.selected) << c.id << " " << c.step;
  }
}

TEST_F(Explorer, UnpinningKeepsTheFileAndTheCursorInTheList) {
  for (Row row : {kMain, kShip}) {
    select(row);
    run(message::TogglePin{});
  }
  clear_status();
  // Unpinning goes by id, and the two pins have ids 1 and 2, so 7 matches none and nothing is
  // saved.
  run(message::Unpin{7});
  EXPECT_FALSE(saved()) << "no such entry";
  run(message::Unpin{2});
  EXPECT_TRUE(saved());
  // The cursor stood at 1, on the entry just removed; with one entry left it has to drop to 0.
  // After the last entry goes it stays at 0, though nothing is there.
  EXPECT_EQ(wb().selected_bookmark, 0u) << "clamped to the shortened list";
  run(message::Unpin{1});
  EXPECT_TRUE(wb().bookmarks.entries.empty());
  EXPECT_EQ(wb().selected_bookmark, 0u);
  EXPECT_TRUE(fs::exists(game_ / "src" / "main.asm"));
  EXPECT_TRUE(fs::exists(assets_ / "sprites" / "ship.spr"));
}

TEST_F(Explorer, OpeningAPinRevealsAFolderOrOpensAFile) {
  // The list is written directly, with entries no pin command would make here: two name a root, 7,
  // that the project does not have, and one a folder outside every root. The fourth has a label of
  // its own, which its message shows in place of the file name.
  wb().bookmarks.entries = {
      {1, bookmarks::InRoot{bookmarks::kProjectRoot, "src/inner"}, bookmarks::BookmarkKind::Folder,
       std::nullopt},
      {2, bookmarks::External{assets_ / "sprites" / "ship.spr"}, bookmarks::BookmarkKind::File,
       std::nullopt},
      {3, bookmarks::InRoot{7, "gone.asm"}, bookmarks::BookmarkKind::File, std::nullopt},
      {4, bookmarks::InRoot{7, "gone.asm"}, bookmarks::BookmarkKind::File, "Old tune"},
      {5, bookmarks::External{home_ / "elsewhere"}, bookmarks::BookmarkKind::Folder, std::nullopt},
  };
  wb().bookmarks.next_id = 5;

  wb().sidebar_panel = tollix_app::SidebarPanel::Docs;
  // Opening takes the position in the list, not the id: 0 is the entry with id 1. The Explorer
  // comes to the front, every folder down to the pinned one is opened, and its row is selected.
  run(message::OpenPinnedNailed{0});
  EXPECT_EQ(wb().sidebar_panel, tollix_app::SidebarPanel::Explorer);
  EXPECT_EQ(path_of(static_cast<Row>(wb().explorer_tree->selected)), game_ / "src" / "inner");
  for (const fs::path& open : {game_, game_ / "src", game_ / "src" / "inner"})
    EXPECT_TRUE(wb().explorer_tree->expanded.contains(open.string())) << open;
  EXPECT_FALSE(wb().sidebar_has_keyboard) << "only a press gives the sidebar the keys";

  const struct {
    std::uint64_t index;
    std::string status;
  } failures[] = {
      {2, "gone.asm is not reachable right now."},
      {3, "Old tune is not reachable right now."},
      {4, (home_ / "elsewhere").string() + " is not in the Explorer's roots."},
  };
  // An entry that cannot be opened still gets the cursor, and the status line says why. A folder
  // outside the roots is named by its full path, an unreachable file by its label or its file
  // name.
  for (const auto& f : failures) {
    run(message::OpenPinned{f.index});
    EXPECT_EQ(status(), f.status);
    EXPECT_EQ(wb().selected_bookmark, f.index);
  }

  run(message::OpenPinned{1});
  EXPECT_EQ(wb().selected_bookmark, 1u);
  EXPECT_TRUE(drive_until([&] {
    return editor_app::focused_document_path(*wb().editor) == assets_ / "sprites" / "ship.spr";
  }));
  EXPECT_FALSE(wb().sidebar_has_keyboard) << "the opened file has the keyboard";

  // An index past the end is ignored, and the cursor stays on the entry opened before.
  run(message::OpenPinned{9});
  EXPECT_EQ(wb().selected_bookmark, 1u) << "no such entry";
}

}  // namespace explorer_test
