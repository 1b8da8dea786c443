// The target arms: Switch Target, Use Active File as Entry, and the Settings dialog's target
// list, which applies the rename being typed and the Target page's form before each action.
// Projects live in a folder of the test's home; only Use Active File as Entry writes there.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace target_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::SettingsPage;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

// Stands in for the laid-out widgets: the rename field and another input beside it.
class RenameField final : public toolkit::TaskRunner,
                          public toolkit::Focusable,
                          public toolkit::TextEditable {
 public:
  // Offers both ids to the operation, each as a focusable and as a text field, then goes on with
  // whatever finish() chains, until nothing is left. An operation made of several passes, such as
  // focus and then select, is thus carried through in one call.
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink) override {
    const toolkit::WidgetId ids[] = {"tollix-target-rename", "tollix-search-in-files"};
    while (op) {
      for (const toolkit::WidgetId& id : ids) {
        // Must be set before the two calls below: focus() and select_all() are not told which
        // widget they act for and log this id.
        current = id;
        op->focusable(*this, &id);
        op->text_editable(*this, &id);
      }
      op = op->finish().chain;
    }
  }
  // Runs the job on the calling thread and hands over its result before returning, so no work is
  // pending when the test looks.
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}
  bool is_focused() const override { return false; }
  void focus() override { done.push_back("focus " + current); }
  void unfocus() override {}
  void select_all() override { done.push_back("select all " + current); }

  std::string current;
  // Log in call order. The test compares the whole list, so a call that reached the search field,
  // or select before focus, would show.
  std::vector<std::string> done;
};

// Opens projects in memory: the sources are written to game_, but no project file, so a project
// file found there later was written by the message under test.
class Targets : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    game_ = home_ / "game";
    // The src folder has to exist beforehand, because an ofstream creates a file but not its
    // folder, and several tests write src/new.asm.
    fs::create_directories(game_ / "src");
    wb().window_width = 1000;
    wb().window_height = 800;
  }

  // Targets named as given, each building <name>.asm; the first is the default.
  void open_project(const std::vector<std::string>& names, const std::string& active) {
    // names must not be empty, since front() is taken from it. The active name is not checked
    // against the list, which lets a test open a project whose active target does not exist.
    project::ProjectManifest manifest;
    manifest.name = "Game";
    manifest.default_target = names.front();
    for (const std::string& name : names) {
      project::Target t;
      t.name = name;
      t.machine = "c64";
      t.language = "6502-assembly";
      t.dialect = "kickassembler";
      t.toolchain = "kickassembler";
      t.run_target = "vice-x64sc";
      t.entry = name + ".asm";
      manifest.targets.push_back(t);
      // The temporary stream closes at the end of the statement, so the text is on disk before the
      // editor opens the file. For the name "A" this writes A.asm holding "; A".
      std::ofstream(game_ / t.entry) << "; " << name << "\n";
    }
    wb().project = project::OpenProject{game_, manifest};
    wb().active_target = active;
  }
  // Replaces existing drafts with fresh ones, so no rename or form carries over. Tests that need
  // an open form assign target_form themselves.
  void open_settings() { wb().settings.emplace(); }

  // Runs the message and then the messages that follow from it, oldest first. The loop goes by
  // index because push_back may move the queue's storage, and size() is read again on each pass to
  // take in what was added.
  void run(WorkbenchMessage m) {
    std::vector<WorkbenchMessage> queue{std::move(m)};
    // The limit of 100 ends a chain of messages that keeps producing new ones, which would
    // otherwise hang the test.
    for (std::size_t i = 0; i < queue.size() && i < 100; ++i) {
      for (auto& next : runner_.run(tollix_app::update(wb(), std::move(queue[i]))))
        queue.push_back(std::move(next));
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& t : wb_->project->manifest.targets) out.push_back(t.name);
    return out;
  }
  std::optional<StatusLine> status() const { return wb_->status; }
  const settings::SettingsDrafts& drafts() const { return *wb_->settings; }
  // Waits until the editor reports the file as focused, as the commands under test act on the
  // active tab. A failed ASSERT returns from this helper alone; the calling test continues.
  void focus_file(const fs::path& file) {
    editor_app::open_file(*wb().editor, file);
    ASSERT_TRUE(drive_until([&] {
      return editor_app::focused_document_path(*wb().editor) == file;
    })) << file;
  }
  // Gives an empty string when the project file does not exist.
  std::string project_file() const {
    std::ifstream in(game_ / project::kProjectFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Builds the expected text with the display function for chords, so the tests do not fix how a
  // shortcut is spelled.
  static std::string open_first() {
    return "open a project first (" + shortcuts::display_for_chord("\u21E7\u2318O") + ")";
  }

  fs::path game_;
};

TEST_F(Targets, SwitchTargetMovesToTheNextTargetOrSaysWhyNot) {
  // A case with a status is a refusal, one without is a switch. With A, B and C, the target after
  // C is index (2 + 1) % 3 = 0, so A. The unknown name "gone" ends at B, just as if it had stood
  // at index 0.
  const struct {
    const char* what;
    std::vector<std::string> targets;  // empty: no project
    std::string active;
    bool building;
    std::string becomes;
    std::optional<StatusLine> status;
  } cases[] = {
      {"no project", {}, "", false, "", StatusLine{open_first(), tollix_app::kWarning}},
      {"one target",
       {"A"},
       "A",
       false,
       "A",
       StatusLine{"project defines only one target", tollix_app::kInfo}},
      {"during a build",
       {"A", "B", "C"},
       "B",
       true,
       "B",
       StatusLine{"build in progress \u2014 switch after it finishes", tollix_app::kWarning}},
      {"B to C", {"A", "B", "C"}, "B", false, "C", std::nullopt},
      {"C wraps to A", {"A", "B", "C"}, "C", false, "A", std::nullopt},
      {"a name not in the list gives the second",
       {"A", "B", "C"},
       "gone",
       false,
       "B",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SetUp();
    if (!c.targets.empty()) open_project(c.targets, c.active);
    // Sets the state without starting a build, so nothing can end it in the middle of the case.
    if (c.building) wb().build.status = build::BuildStatus::Running;
    // The old diagnostic, the index 3 and the stale status are planted so that both outcomes show:
    // a refusal has to keep the diagnostic, a switch has to clear it and set the index back to 0.
    wb().build.diagnostics = {{.file = std::nullopt, .message = "old"}};
    wb().next_diagnostic = 3;
    wb().status = StatusLine{"stale", tollix_app::kError};
    run(message::SwitchTarget{});
    if (c.status) {
      EXPECT_EQ(status(), c.status) << c.what;
      EXPECT_EQ(wb().build.diagnostics.size(), 1u) << c.what << ": the panel is kept";
      // Without a project there is no active target to compare.
      if (!c.targets.empty()) {
        EXPECT_EQ(wb().active_target, c.becomes) << c.what;
      }
    } else {
      EXPECT_EQ(wb().active_target, c.becomes) << c.what;
      EXPECT_TRUE(wb().build.diagnostics.empty()) << c.what;
      EXPECT_EQ(wb().next_diagnostic, 0u) << c.what;
      const fs::path entry = game_ / (c.becomes + ".asm");
      // The entry may open some time after the message, so the test drives the workbench until the
      // file has the focus and the caret stands at its start.
      EXPECT_TRUE(drive_until([&] {
        return editor_app::focused_document_path(*wb().editor) == entry &&
               editor_app::focused_leaf(*wb().editor).caret().value == 0;
      })) << c.what;
    }
    TearDown();
  }
}

TEST_F(Targets, TheEditorFollowsTheNewTargetsMachineAndLanguage) {
  open_project({"A", "B"}, "A");
  auto& targets = wb().project->manifest.targets;
  targets[0].machine = "c64";
  targets[1].machine = "mega65";
  targets[1].language = "basic";
  run(message::SwitchTarget{});
  EXPECT_EQ(wb().editor->machine, "mega65");
  // With two targets the second switch wraps round to A, so the machine is seen to change in both
  // directions.
  run(message::SwitchTarget{});
  EXPECT_EQ(wb().editor->machine, "c64");
}

// Each step removes the reason for the refusal before it: no project, then no file in the tab,
// then a file outside, then the entry itself, and last a running build.
TEST_F(Targets, UseActiveFileAsEntryRefusals) {
  run(message::UseActiveFileAsEntry{});
  EXPECT_EQ(status(), (StatusLine{open_first(), tollix_app::kWarning}));

  open_project({"A", "B"}, "B");
  run(message::UseActiveFileAsEntry{});
  EXPECT_EQ(status(), (StatusLine{"the active tab is not a file", tollix_app::kWarning}));

  // Lies beside the game folder, not in it, so it exists and can be focused but has no path within
  // the project.
  const fs::path outside = home_ / "other.asm";
  std::ofstream(outside) << "rts\n";
  focus_file(outside);
  run(message::UseActiveFileAsEntry{});
  EXPECT_EQ(status(),
            (StatusLine{outside.string() + " is outside the project", tollix_app::kWarning}));

  // B is the active target and its entry is stored as "B.asm", while the editor holds the full
  // path. The message has to see both as the same file.
  focus_file(game_ / "B.asm");
  run(message::UseActiveFileAsEntry{});
  EXPECT_EQ(status(), (StatusLine{"B.asm is already the entry", tollix_app::kInfo}));
  EXPECT_FALSE(fs::exists(game_ / project::kProjectFile)) << "nothing is written";

  wb().build.status = build::BuildStatus::Running;
  // This file is inside the project and is not the entry yet, so the running build is the one
  // reason left to refuse it.
  std::ofstream(game_ / "src" / "new.asm") << "nop\n";
  focus_file(game_ / "src" / "new.asm");
  run(message::UseActiveFileAsEntry{});
  EXPECT_EQ(status(), (StatusLine{"build in progress \u2014 change the entry after it finishes",
                                  tollix_app::kWarning}));
  // Index 1 is B, the active target, whose entry would have changed.
  EXPECT_EQ(wb().project->manifest.targets[1].entry, "B.asm");
}

TEST_F(Targets, UseActiveFileAsEntryWritesTheProjectFileAtOnce) {
  open_project({"A", "B"}, "B");
  const fs::path file = game_ / "src" / "new.asm";
  std::ofstream(file) << "nop\n";
  focus_file(file);
  // A value other than 0, so that the reset checked below can be seen.
  wb().next_diagnostic = 2;
  run(message::UseActiveFileAsEntry{});
  EXPECT_EQ(status(), (StatusLine{"entry is now src/new.asm \u2014 " +
                                      shortcuts::display_for_chord("\u2318B") + " builds it",
                                  tollix_app::kInfo}));
  // The full path is stored relative to the project folder, and just in the active target: A, at
  // index 0, keeps its own entry.
  EXPECT_EQ(wb().project->manifest.targets[1].entry, "src/new.asm");
  EXPECT_EQ(wb().project->manifest.targets[0].entry, "A.asm");
  EXPECT_EQ(wb().next_diagnostic, 0u);
  EXPECT_TRUE(wb().project->manifest_on_disk);
  // Reads the written text back and compares the whole manifest, so a field lost or altered in
  // writing fails the test, not just a wrong entry.
  auto on_disk = project::parse_manifest(project_file());
  ASSERT_TRUE(on_disk.has_value()) << on_disk.error();
  EXPECT_EQ(*on_disk, wb().project->manifest);
}

TEST_F(Targets, AFailedWriteOfTheEntryLeavesMemoryAsItWas) {
  open_project({"A", "B"}, "B");
  const fs::path file = game_ / "src" / "new.asm";
  std::ofstream(file) << "nop\n";
  focus_file(file);
  // A copy taken before the failure, so the comparison at the end covers the whole manifest and
  // not just the entry.
  const project::ProjectManifest before = wb().project->manifest;
  // A file where the project folder was: the project file can be neither read nor written.
  fs::remove_all(game_);
  // This works only after remove_all, because a file cannot be created under the name of an
  // existing folder. The editor still has the removed new.asm in its active tab.
  std::ofstream(game_) << "not a folder\n";
  run(message::UseActiveFileAsEntry{});
  ASSERT_TRUE(status().has_value());
  EXPECT_EQ(status()->level, tollix_app::kError);
  // Looks for one word, which leaves the rest of the error text free to vary.
  EXPECT_NE(status()->text.find("manifest"), std::string::npos) << status()->text;
  EXPECT_EQ(wb().project->manifest, before);
  EXPECT_FALSE(wb().project->manifest_on_disk);
}

TEST_F(Targets, AddAndDuplicateNumberTheirNamesAndOpenTheNewTarget) {
  open_project({"c64", "demo"}, "demo");
  open_settings();
  run(message::AddTarget{});
  run(message::AddTarget{});
  run(message::DuplicateTarget{"demo"});
  run(message::DuplicateTarget{"demo"});
  // New targets go to the end. "c64" is taken, so adding gives "c64 2" and then "c64 3"; the
  // copies of "demo" become "demo copy" and then "demo copy 2".
  EXPECT_EQ(names(), (std::vector<std::string>{"c64", "demo", "c64 2", "c64 3", "demo copy",
                                               "demo copy 2"}));
  EXPECT_EQ(wb().settings_page, SettingsPage::Target);
  ASSERT_TRUE(drafts().target_form.has_value());
  EXPECT_EQ(drafts().target_form->name, "demo copy 2");
  EXPECT_TRUE(drafts().project_changed);
  EXPECT_EQ(status(), std::nullopt);
  EXPECT_FALSE(fs::exists(game_ / project::kProjectFile)) << "Save writes it, not the list";

  // With the dialog closed the list still edits the manifest and picks the Target page.
  wb().settings.reset();
  // Set to another page first, so that the move to the Target page is visible.
  wb().settings_page = SettingsPage::General;
  run(message::AddTarget{});
  // The names "c64", "c64 2" and "c64 3" are in use by now, so the next free number is 4.
  EXPECT_EQ(names().back(), "c64 4");
  EXPECT_EQ(wb().settings_page, SettingsPage::Target);

  run(message::DuplicateTarget{"nobody"});
  EXPECT_EQ(status(), (StatusLine{"unknown target \"nobody\"", tollix_app::kError}));
}

TEST_F(Targets, RenamesThroughTheRenameField) {
  open_project({"A", "B", "C"}, "A");
  open_settings();
  wb().settings->target_form = target_page::form_for_named(wb(), "A");

  // Its own name: the field closes, nothing counts as changed.
  run(message::StartRenameTarget{"A"});
  // The pair holds the target's present name and the text in the field, which starts out as that
  // same name.
  EXPECT_EQ(drafts().rename, (project::PendingRename{"A", "A"}));
  run(message::CommitRenameTarget{});
  EXPECT_EQ(drafts().rename, std::nullopt);
  EXPECT_FALSE(drafts().project_changed);

  // Another target's name: the error, and the field stays open with the typed text.
  run(message::StartRenameTarget{"A"});
  run(message::RenameTargetInput{"A", "B"});
  run(message::CommitRenameTarget{});
  EXPECT_EQ(status(), (StatusLine{"duplicate target name \"B\"", tollix_app::kError}));
  EXPECT_EQ(drafts().rename, (project::PendingRename{"A", "B"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));

  // A space and a tab. The refused commit above left the field open, so typing goes on without a
  // new StartRenameTarget.
  run(message::RenameTargetInput{"A", " \t"});
  run(message::CommitRenameTarget{});
  EXPECT_EQ(status(), (StatusLine{"name cannot be empty or whitespace", tollix_app::kError}));

  // The default and active target, with the open form, follow a real rename.
  run(message::RenameTargetInput{"A", "Main"});
  run(message::CommitRenameTarget{});
  EXPECT_EQ(names(), (std::vector<std::string>{"Main", "B", "C"}));
  EXPECT_EQ(wb().project->manifest.default_target, "Main");
  EXPECT_EQ(wb().active_target, "Main");
  // The form was opened for "A". If it kept that name, it would point to a target that no longer
  // exists.
  EXPECT_EQ(drafts().target_form->name, "Main");
  EXPECT_EQ(drafts().rename, std::nullopt);
  EXPECT_TRUE(drafts().project_changed);

  // Typing while the dialog is closed keeps nothing.
  wb().settings.reset();
  // The typed text lives in the drafts, which are gone here, so the commit finds no rename to
  // carry out.
  run(message::RenameTargetInput{"B", "X"});
  run(message::CommitRenameTarget{});
  EXPECT_EQ(names(), (std::vector<std::string>{"Main", "B", "C"}));
}

TEST_F(Targets, ClickingAnotherTargetAppliesTheRenameAndTheFormFirst) {
  open_project({"A", "B"}, "B");
  open_settings();
  wb().settings->target_form = target_page::form_for_named(wb(), "A");
  // The spaces around the path are there to be trimmed: the manifest must end up with "src/a.asm".
  wb().settings->target_form->entry = "  src/a.asm ";
  run(message::StartRenameTarget{"A"});
  run(message::RenameTargetInput{"A", "Alpha"});
  // One click has three effects: A becomes Alpha, the form opened for A is stored in that renamed
  // target, and then B's form opens.
  run(message::OpenTargetSettings{"B"});
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "B"}));
  EXPECT_EQ(wb().project->manifest.targets[0].entry, "src/a.asm") << "the form was applied";
  EXPECT_EQ(drafts().target_form->name, "B");
  EXPECT_EQ(wb().settings_page, SettingsPage::Target);

  // Clicking the target being renamed opens it under its new name.
  wb().settings->target_form = target_page::form_for_named(wb(), "Alpha");
  run(message::StartRenameTarget{"B"});
  run(message::RenameTargetInput{"B", "Beta"});
  // The message carries the old name "B", but the pending rename to "Beta" is applied first, so
  // the target must be found by the name it has just been given.
  run(message::OpenTargetSettings{"B"});
  EXPECT_EQ(drafts().target_form->name, "Beta");

  // A form that does not validate stops the click and stays open.
  wb().settings->target_form->distribution->disk_id = "A";
  run(message::OpenTargetSettings{"Alpha"});
  EXPECT_EQ(status(), (StatusLine{"Distribution disk ID must contain exactly two characters",
                                  tollix_app::kError}));
  EXPECT_EQ(drafts().target_form->name, "Beta");

  wb().settings->target_form->distribution->disk_id = "AB";
  // Setting the default applies the open form as well, so the corrected disk ID reaches Beta, at
  // index 1, without a separate save.
  run(message::SetDefaultTarget{"Beta"});
  EXPECT_EQ(wb().project->manifest.default_target, "Beta");
  EXPECT_EQ(wb().project->manifest.targets[1].distribution->disk_id, "AB");
}

TEST_F(Targets, RemoveAsksFirstAndTheDialogFollowsTheRemoval) {
  open_project({"A", "B", "C"}, "B");
  open_settings();
  wb().settings->target_form = target_page::form_for_named(wb(), "B");
  run(message::RemoveTarget{"B"});
  ASSERT_TRUE(wb().confirm.has_value());
  EXPECT_EQ(wb().confirm->title, "Remove target \u201CB\u201D?");
  EXPECT_EQ(wb().confirm->body,
            "Its toolchain, run adapter and settings are removed from Game's manifest. The "
            "source files it builds are untouched.");
  EXPECT_EQ(wb().confirm->confirm_label, "Remove");
  // std::get throws if the dialog holds a different action, so this checks the kind of action
  // along with its target.
  EXPECT_EQ(std::get<tollix_app::confirm_action::RemoveTarget>(wb().confirm->action).target, "B");

  run(message::CancelConfirm{});
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(drafts().project_changed);

  wb().build.diagnostics = {{.file = std::nullopt, .message = "old"}};
  run(message::RemoveTarget{"B"});
  // Started while the question is open, so that a rename is pending when the removal is accepted.
  // It must be gone afterwards, and C must keep its name.
  run(message::StartRenameTarget{"C"});
  run(message::AcceptConfirm{});
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
  // B was active and its form was open; after its removal both the active target and the form move
  // to A.
  EXPECT_EQ(wb().active_target, "A");
  EXPECT_TRUE(wb().build.diagnostics.empty());
  EXPECT_TRUE(drafts().project_changed);
  EXPECT_EQ(drafts().rename, std::nullopt);
  EXPECT_EQ(wb().settings_page, SettingsPage::Project);
  EXPECT_EQ(drafts().target_form->name, "A");

  // A form of another target stays open.
  wb().settings->target_form = target_page::form_for_named(wb(), "C");
  // A is now the default and active target, yet the open form belongs to C and must not be
  // replaced.
  run(message::RemoveTarget{"A"});
  run(message::AcceptConfirm{});
  EXPECT_EQ(names(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(drafts().target_form->name, "C");
}

TEST_F(Targets, StartRenameFocusesTheFieldAndSelectsItsText) {
  for (const bool dialog : {true, false}) {
    SetUp();
    open_project({"A", "B"}, "A");
    if (dialog) open_settings();
    RenameField field;
    // Started on the fake field instead of the fixture's runner, so the operations reach its
    // widgets. The empty sink drops what the task returns.
    std::move(tollix_app::update(wb(), message::StartRenameTarget{"B"})).start(field, [](std::any) {
    });
    EXPECT_EQ(field.done, (std::vector<std::string>{"focus tollix-target-rename",
                                                    "select all tollix-target-rename"}))
        << dialog;
    // Without the dialog there are no drafts, and drafts() would read an empty optional.
    if (dialog) {
      EXPECT_EQ(drafts().rename, (project::PendingRename{"B", "B"}));
    }
    TearDown();
  }
}

TEST(TargetPage, AFormShowsTheTargetAndItsDefaults) {
  project::Target t;
  t.name = "demo";
  t.machine = "c64";
  t.toolchain = "acme";
  t.run_target = "vice-x64sc";
  t.run_arguments = " -warp ";
  // Has two dots on purpose: the stem drops just the last extension, so "game.main.asm" gives the
  // program name "GAME.MAIN".
  t.entry = "src/game.main.asm";
  t.source_roots = {"lib", "/abs/inc"};
  t.assets = {{"gfx/ship.spr", project::DistributionInputKind::File, std::nullopt},
              {"music", project::DistributionInputKind::FolderContents, std::nullopt},
              {"x.bin", project::DistributionInputKind::File, "X"}};
  const target_page::TargetForm form = target_page::form_from_target(t);
  EXPECT_EQ(form.entry, "src/game.main.asm");
  EXPECT_EQ(form.run_arguments, " -warp ");
  EXPECT_EQ(form.command, settings::default_command_line("acme"))
      << "no command of its own shows the toolchain's default";
  EXPECT_FALSE(form.command.empty());
  ASSERT_EQ(form.assets.size(), 3u);
  // An asset without a name of its own shows the last part of its path, so "gfx/ship.spr" becomes
  // "ship.spr". The third asset has the name "X" and shows that instead of "x.bin".
  EXPECT_EQ(form.assets[0].name, "ship.spr");
  EXPECT_EQ(form.assets[1].name, "music");
  EXPECT_EQ(form.assets[2].name, "X");
  EXPECT_LT(form.assets[0].id, form.assets[1].id);
  EXPECT_LT(form.assets[1].id, form.assets[2].id);
  ASSERT_EQ(form.include_paths.size(), 2u);
  EXPECT_EQ(form.include_paths[1].text, "/abs/inc");
  EXPECT_LT(form.include_paths[0].id, form.include_paths[1].id);
  // The c64 default image, its program name from the entry's stem.
  EXPECT_EQ(form.distribution, (target_page::DistributionForm{"D64", "DEMO", "ZQ", "GAME.MAIN"}));
  const auto saved = project::validate_target(form, t);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->distribution,
            (project::Distribution{project::DistributionFormat::D64, "DEMO", "ZQ", "GAME.MAIN"}))
      << "saving the form stores the default image";

  // A second form gets fresh ids.
  const target_page::TargetForm again = target_page::form_from_target(t);
  // Ids go on rising from one form to the next, so a row of an earlier form cannot be mistaken for
  // a row of this one.
  EXPECT_GT(again.assets[0].id, form.assets[2].id);
  EXPECT_GT(again.include_paths[0].id, form.include_paths[1].id);

  // Without an entry there is no stem to take a program name from, so the form falls back to
  // "PROGRAM".
  t.entry = "";
  t.command = "make";
  t.machine = "mega65";
  const target_page::TargetForm mega = target_page::form_from_target(t);
  EXPECT_EQ(mega.distribution->format, "D81");
  EXPECT_EQ(mega.distribution->program_name, "PROGRAM");
  EXPECT_EQ(mega.command, "make");
  t.toolchain = "cc65";
  // The target's own command has to go first, as "make" would be shown in place of a default.
  t.command.reset();
  EXPECT_EQ(target_page::form_from_target(t).command, "") << "no adapter, no default command";
  t.toolchain = "acme";

  // For this machine the form offers no disk image, so the distribution stays empty.
  t.machine = "amiga";
  EXPECT_EQ(target_page::form_from_target(t).distribution, std::nullopt);

  // The form of an unchanged target validates back to that target.
  t.machine = "c64";
  // The form fills in this name, so it is set here too, or the result would differ from t. The
  // folder "music" stays unnamed and still compares equal, so the name shown for it is not stored.
  t.assets[0].name = "ship.spr";
  t.distribution = project::Distribution{project::DistributionFormat::D81, "D", "ID", "P"};
  const auto back = project::validate_target(target_page::form_from_target(t), t);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, t);
}

}  // namespace target_test
