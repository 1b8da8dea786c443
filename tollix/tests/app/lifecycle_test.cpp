// Opening and closing projects with the real file services: what a project left behind comes
// back from the settings file, the recent list, the refusals while work is pending, and the
// once-shown rule of a failing session save.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/file_services.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/app/session/snapshot.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace lifecycle_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::StatusLine;

// Builds a target in which only the name and the machine vary; both targets of a test project
// share the entry main.asm.
project::Target target(std::string name, std::string machine) {
  project::Target t;
  t.name = std::move(name);
  t.machine = std::move(machine);
  t.language = "6502-assembly";
  t.toolchain = "acme";
  t.run_target = "vice-x64sc";
  t.entry = "main.asm";
  return t;
}

class Lifecycle : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    wb().window_width = 1000;
    wb().window_height = 700;
  }

  // A project folder on disk with two targets and two sources.
  fs::path make_project(const std::string& name) {
    const fs::path folder = home_ / name;
    fs::create_directories(folder);
    std::ofstream(folder / "main.asm") << "lda #1\n";
    std::ofstream(folder / "b.asm") << "rts\n";
    // The manifest names c64 as its default, so a project opened without a usable stored choice
    // comes up on that target, and m65 can only come from a stored one.
    project::ProjectManifest manifest{
        1, name, "c64", {target("c64", "c64"), target("m65", "mega65")}, {}};
    std::ofstream(folder / "vessmer-project.json") << *project::serialize(manifest);
    // The tests compare this path with the folder the workbench holds and with the recent list, so
    // links in the temporary home have to be resolved first.
    return fs::canonical(folder);
  }
  // Sends the message that picking a folder sends and feeds the results back in. It does not
  // report a refusal; callers check open_folder or the status afterwards.
  void open(const fs::path& folder) {
    feed(runner_.run(tollix_app::update(wb(), message::ProjectFolderPicked{folder})));
  }
  void close() { feed(runner_.run(tollix_app::update(wb(), message::CloseProject{}))); }
  // False both while the document is still loading and when no document has this path, so it can
  // serve as the condition for drive_until.
  bool loaded(const fs::path& path) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == path)
        return std::holds_alternative<editor_app::load_state::Loaded>(doc.load_state);
    return false;
  }
  // Gives 0 when no document has the path, so callers first wait until the file is loaded.
  editor_app::DocumentId id_of(const fs::path& path) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == path) return id;
    return 0;
  }
  std::vector<std::string> tab_titles() const {
    std::vector<std::string> titles;
    for (const auto& tab : editor_app::session_snapshot(*wb_->editor).tabs)
      titles.push_back(tab.title);
    return titles;
  }
  // An empty path stands for no open project, which keeps the comparisons in the tests free of a
  // separate check.
  fs::path open_folder() const { return wb_->project ? wb_->project->folder : fs::path(); }
};

TEST_F(Lifecycle, AProjectLeftAndOpenedAgainComesBackFromTheSettingsFile) {
  const fs::path a = make_project("a");
  const fs::path b = make_project("b");
  open(a);
  ASSERT_EQ(open_folder(), a) << (wb().status ? wb().status->text : "");
  EXPECT_EQ(wb().active_target, "c64");
  ASSERT_TRUE(drive_until([&] { return loaded(a / "main.asm"); }));
  editor_app::open_file(*wb().editor, a / "b.asm");
  feed({});
  ASSERT_TRUE(drive_until([&] { return loaded(a / "b.asm"); }));
  const std::vector<std::string> tabs = tab_titles();
  ASSERT_EQ(tabs.size(), 2u);
  wb().bookmarks.entries.push_back({3, bookmarks::InRoot{bookmarks::kProjectRoot, "b.asm"},
                                    bookmarks::BookmarkKind::File, std::nullopt});
  // next_id holds the highest number already given out, not the next free one: the pin above has
  // 3, and in the test with two workbenches pins 1 and 2 are stored with next_id 2.
  wb().bookmarks.next_id = 3;
  const bookmarks::StoredList pins = wb().bookmarks;
  editor_app::set_compare_repository(*wb().editor, editor_app::CompareRepository{a, false});
  // Set in memory with no save of its own, so m65 can reach the settings file only if opening the
  // other project stores the state of the one being left.
  wb().active_target = "m65";

  open(b);
  ASSERT_EQ(open_folder(), b);
  // Nothing of the first project may leak into the second: the target falls back to the default,
  // and the pins and the compare repository are gone.
  EXPECT_EQ(wb().active_target, "c64");
  EXPECT_TRUE(wb().bookmarks.entries.empty());
  EXPECT_FALSE(wb().editor->compare_repository);
  const auto saved_now = stored();
  EXPECT_EQ(saved_now.last_project, machine_settings::canonical_path_text(b));
  // Projects are filed under the canonical text of their path, so a lookup has to form its key the
  // same way.
  ASSERT_TRUE(saved_now.projects.contains(machine_settings::canonical_path_text(a)));
  EXPECT_EQ(saved_now.projects.at(machine_settings::canonical_path_text(a)).active_target, "m65");

  open(a);
  ASSERT_EQ(open_folder(), a);
  EXPECT_EQ(wb().active_target, "m65");
  EXPECT_EQ(wb().bookmarks, pins);
  ASSERT_TRUE(wb().editor->compare_repository);
  EXPECT_EQ(wb().editor->compare_repository->path, a);
  EXPECT_EQ(tab_titles(), tabs);
  // The newest comes first, and opening a again moves its entry up instead of adding a second one.
  EXPECT_EQ(wb().recent_projects, (std::vector<fs::path>{a, b}));
  EXPECT_TRUE(wb().reveal_request) << "the next tick brings the caret into view";

  // Closing forgets the last project but keeps the recent list and the layout.
  wb().sidebar_width = 300;
  close();
  EXPECT_FALSE(wb().project);
  EXPECT_FALSE(wb().active_target);
  EXPECT_TRUE(wb().bookmarks.entries.empty());
  EXPECT_EQ(wb().recent_projects, (std::vector<fs::path>{a, b}));
  const auto after = stored();
  EXPECT_FALSE(after.last_project);
  EXPECT_EQ(after.sidebar_width, 300.0f);
  // Closing empties the pins in memory, yet the project's stored entry must still hold them;
  // saving after the state was cleared would wipe them.
  EXPECT_EQ(after.projects.at(machine_settings::canonical_path_text(a)).bookmarks, pins);
}

TEST_F(Lifecycle, TwoWorkbenchesOnOneSettingsFileKeepEachOthersPinsAndTheme) {
  const fs::path a = make_project("a");
  const std::string key = machine_settings::canonical_path_text(a);
  open(a);
  ASSERT_EQ(open_folder(), a);
  // A second workbench on the same home opens the same project, as its start would.
  tollix_app::Workbench other(tollix_app::new_editor(), app::start_file_services());
  // The second workbench starts with its theme equal to the one it regards as saved. It has made
  // no choice of its own, so its saves must leave the theme in the file alone.
  other.theme = other.editor->theme;
  other.theme_as_saved = other.theme.name;
  static_cast<void>(runner_.run(tollix_app::update(other, message::ProjectFolderPicked{a})));
  ASSERT_TRUE(other.project && other.project->folder == a);

  const auto pin = [](tollix_app::Workbench& w, const char* file) {
    return bookmarks::add(w.bookmarks, bookmarks::InRoot{bookmarks::kProjectRoot, file},
                          bookmarks::BookmarkKind::File);
  };
  const auto pins = [&] {
    // Saves go through a writer, so it is flushed before the file is read; otherwise the pins
    // could be those of an earlier save.
    tollix_config::session_writer().flush();
    std::vector<std::pair<std::uint64_t, std::string>> named;
    const tollix_config::TollixConfig now = stored();
    for (const auto& b : now.projects.at(key).bookmarks.entries)
      named.emplace_back(b.id, std::get<bookmarks::InRoot>(b.target).rel.string());
    return named;
  };
  using Pins = std::vector<std::pair<std::uint64_t, std::string>>;
  // Each save lands before the next: two programs have a writer each.
  const auto save = [](tollix_app::Workbench& w) {
    tollix_app::save_session_now(w);
    tollix_config::session_writer().flush();
  };

  // Both number their first pin 1; the second to save takes the file's next number.
  pin(wb(), "f2.asm");
  save(wb());
  // This is the number in the second window's own list, taken before the save. The file stores the
  // same pin as 2, because 1 already belongs to f2.asm. The later removal by this number must
  // therefore take f6.asm out of the file, not the pin stored as 1.
  const std::uint64_t b_pin = pin(other, "f6.asm");
  save(other);
  EXPECT_EQ(pins(), (Pins{{1, "f2.asm"}, {2, "f6.asm"}}));
  EXPECT_EQ(stored().projects.at(key).bookmarks.next_id, 2u);

  // One window's theme choice stays through the other's saves, its quit included.
  std::string chosen;
  // Ends on the last built-in theme with a name other than the current one; the check below stops
  // the test if there is none.
  for (const auto& t : theme::builtin_themes())
    if (t.name != wb().theme.name) chosen = t.name;
  ASSERT_FALSE(chosen.empty());
  tollix_app::apply_theme(wb(), chosen);
  ASSERT_EQ(wb().theme.name, chosen);
  tollix_config::session_writer().flush();
  // The second window still has the old theme in memory, and this save must not write it back.
  save(other);
  EXPECT_EQ(stored().theme, chosen);

  // An unpin goes as a removal: the other window's pin stays, and so does its own later one.
  bookmarks::remove(other.bookmarks, b_pin);
  pin(wb(), "b.asm");
  save(other);
  // This window never saw the removal, and its save must not bring f6.asm back. Its new pin
  // becomes 3 although 2 is free again, since numbers are not reused.
  save(wb());
  EXPECT_EQ(pins(), (Pins{{1, "f2.asm"}, {3, "b.asm"}}));
}

TEST_F(Lifecycle, TheRecentListKeepsTheNewestTenWithoutRepeats) {
  std::vector<fs::path> folders;
  // Eleven folders, p0 to p10, are one more than the list holds, so opening them in turn pushes p0
  // out and leaves p10 at the front. Opening p5 again then moves it ahead of p10, and the length
  // stays at ten.
  for (int i = 0; i < 11; ++i) folders.push_back(make_project("p" + std::to_string(i)));
  for (const fs::path& folder : folders) open(folder);
  open(folders[5]);  // again: to the front, once
  ASSERT_EQ(wb().recent_projects.size(), 10u);
  EXPECT_EQ(wb().recent_projects.front(), folders[5]);
  EXPECT_EQ(wb().recent_projects[1], folders[10]);
  EXPECT_EQ(std::ranges::count(wb().recent_projects, folders[5]), 1);
  EXPECT_EQ(std::ranges::count(wb().recent_projects, folders[0]), 0) << "the oldest went out";
  EXPECT_EQ(stored().recent_projects.size(), 10u);
}

TEST_F(Lifecycle, PendingWorkRefusesOpeningAndClosingAndChangesNothing) {
  const fs::path a = make_project("a");
  const fs::path b = make_project("b");
  open(a);
  ASSERT_TRUE(drive_until([&] { return loaded(a / "main.asm"); }));
  // Makes the editor dirty without saving; the four cases below rest on this one edit.
  app_fixture::edit(*wb().editor, id_of(a / "main.asm"), "x");
  const std::string unsaved = "unsaved changes \u2014 save first (:w / Ctrl+S)";
  struct Case {
    bool build;
    bool closing;
    std::string text;
  } cases[] = {
      {false, false, unsaved},
      {false, true, unsaved},
      {true, false, unsaved},  // unsaved work is named before the build
      {true, true, unsaved},
  };
  // The cases share one workbench, so each also relies on the refusals before it having left the
  // project and the edit in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.closing ? " closing" : " opening"));
    // Only the status is set; no build runs, so the state cannot change in the middle of a case.
    wb().build.status = c.build ? build::BuildStatus::Running : build::BuildStatus::Idle;
    if (c.closing) {
      close();
    } else {
      open(b);
    }
    EXPECT_EQ(wb().status, (StatusLine{c.text, tollix_app::kWarning}));
    EXPECT_EQ(open_folder(), a);
    EXPECT_TRUE(editor_app::has_unsaved_changes(*wb().editor)) << "the same editor";
  }
}

TEST_F(Lifecycle, ARunningBuildRefusesWithItsOwnTextForOpeningAndForClosing) {
  const fs::path a = make_project("a");
  const fs::path b = make_project("b");
  open(a);
  // The editor has no edits here, so the build alone is the reason, and the text differs between
  // switching and closing.
  wb().build.status = build::BuildStatus::Running;
  open(b);
  EXPECT_EQ(wb().status, (StatusLine{"build in progress \u2014 switch after it finishes",
                                     tollix_app::kWarning}));
  close();
  EXPECT_EQ(wb().status,
            (StatusLine{"build in progress \u2014 close after it finishes", tollix_app::kWarning}));
  EXPECT_EQ(open_folder(), a);
}

TEST_F(Lifecycle, AFailingSessionSaveIsShownOnceUntilASaveSucceeds) {
  const fs::path a = make_project("a");
  // Makes saves to the settings file fail and returns the text that the failure is expected to
  // show.
  const std::string failure = break_settings();
  open(a);
  // Saves finish apart from the call that starts them, so their outcome is collected here before
  // it is checked.
  tollix_app::finish_session_saves(wb());
  EXPECT_EQ(open_folder(), a) << "a failed save does not stop the switch";
  EXPECT_TRUE(wb().settings_problem);
  tollix_app::save_session_now(wb());
  tollix_app::finish_session_saves(wb());
  EXPECT_FALSE(wb().status) << "a failure in a row stays quiet";

  // Lets saves work again. The success clears settings_problem, and that is what allows a later
  // failure to be shown once more.
  forget_settings();
  tollix_app::save_session_now(wb());
  tollix_app::finish_session_saves(wb());
  EXPECT_FALSE(wb().status);
  EXPECT_FALSE(wb().settings_problem);
  // The text is the same as the first time, so the message shown below depends on the success in
  // between and not on a new wording.
  EXPECT_EQ(break_settings(), failure);
  tollix_app::save_session_now(wb());
  tollix_app::finish_session_saves(wb());
  EXPECT_EQ(wb().status, (StatusLine{failure, tollix_app::kError})) << "shown again";
  // Cleared by hand, so that a message repeated by the next failing save would be noticed.
  wb().status.reset();
  tollix_app::save_session_now(wb());
  tollix_app::finish_session_saves(wb());
  EXPECT_FALSE(wb().status);
}

TEST_F(Lifecycle, AStoredActiveTargetThatIsGoneOpensOnTheDefault) {
  const fs::path a = make_project("a");
  // Written before the project is opened, so that opening reads it. The name matches neither c64
  // nor m65, and the empty result means that the change was stored.
  ASSERT_EQ(tollix_config::change_file(
                settings_file(),
                [&](tollix_config::TollixConfig& c) {
                  c.projects[machine_settings::canonical_path_text(a)].active_target = "removed";
                }),
            std::nullopt);
  open(a);
  ASSERT_EQ(open_folder(), a);
  EXPECT_EQ(wb().active_target, "c64");
}

TEST_F(Lifecycle, AFolderWithoutAProjectFileIsRefused) {
  const fs::path a = make_project("a");
  open(a);
  // An existing but empty folder, picked while another project is open: the refusal must name it
  // and leave the open project as it was.
  const fs::path bare = home_ / "bare";
  fs::create_directories(bare);
  open(bare);
  EXPECT_EQ(wb().status, (StatusLine{"not a Tollix project \u2014 " + bare.string() +
                                         " has no vessmer-project.json",
                                     tollix_app::kError}));
  EXPECT_EQ(open_folder(), a);
}

}  // namespace lifecycle_test
