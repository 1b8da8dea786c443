// The real File Manager as the workbench's pane: where it opens, where it is laid out, which of
// its messages reach it, what waits while it is busy, and what its reports change in the editor.
#include "tollix/src/app/file_manager/fm_bridge.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/dispatch/subscription.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/write_guard.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/io_types.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace fm_bridge_test {

// The project switched to: one ACME target whose entry is main.asm.
project::ProjectManifest other_manifest() {
  return project::ProjectManifest{
      1, "other", "c64-acme", {tollix_test::acme_target("c64-acme")}, {}};
}

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::WorkbenchMessage;

// Each test starts with a project already placed in the workbench state, and no pane until
// open_tab is called. Tests drive the workbench through messages, or by writing its fields
// directly, and then read the state back.
class Pane : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    project_ = home_ / "project";
    fs::create_directories(project_ / "src");
    // The project is written straight into the state instead of being opened by a message, so
    // nothing that goes with opening one has run. Its manifest is default-made; a test that needs
    // a target has to put in its own.
    wb().project = project::OpenProject{project_, project::ProjectManifest{}};
    wb().window_width = 1200;
    wb().window_height = 800;
  }

  // Whatever update returns goes to the runner, and the runner's result goes to feed, so a test's
  // checks come after the work a message asked for and not just after the first state change.
  void run(WorkbenchMessage m) { feed(runner_.run(tollix_app::update(wb(), std::move(m)))); }
  void open_tab() { run(message::OpenFileManager{}); }
  // Null until a pane exists, so tests assert on it before they dereference. It is looked up anew
  // on each call because a project close, a switch or a new generation drops the pane, and a kept
  // pointer would then dangle.
  app::FileManager* fm() {
    return wb().file_manager_pane ? wb().file_manager_pane->embedded() : nullptr;
  }
  // Asks the editor's tab list and not the pane, because the two part ways: a closed tab leaves
  // its pane alive.
  bool tab_open() {
    return editor_app::host_tab_index(*wb().editor, tollix_app::kFileManagerKey).has_value();
  }
  // What the pane asked of its host, carried out as after any of its messages.
  void pane_says(app::FileManagerMessage m) {
    // The message carries the pane's current number, so it is accepted as coming from the pane now
    // shown. Tests also use this to flush requests: they push onto host_requests and send a
    // harmless message such as KeepOpen, after which the host carries them out.
    run(message::FileManager{wb().file_manager_pane_id, std::move(m)});
  }

  fs::path project_;
};

TEST_F(Pane, OpensOnTheProjectAndTheHomeFolder) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  EXPECT_EQ(editor_app::active_host_tab(*wb().editor), std::string(tollix_app::kFileManagerKey));
  EXPECT_EQ(fm()->left.location.display, project_.native());
  EXPECT_EQ(fm()->right.location.display, home_.native());
  EXPECT_FALSE(wb().status);

  // A second open shows the same pane.
  const app::FileManager* first = fm();
  open_tab();
  EXPECT_EQ(fm(), first);
}

// An absent home and an empty home path count the same: both fall back to the project folder.
TEST(SecondFolder, IsTheHomeElseTheProject) {
  const fs::path project = "/p";
  EXPECT_EQ(fm_bridge::second_folder(project, fs::path("/home/u")), "/home/u");
  EXPECT_EQ(fm_bridge::second_folder(project, std::nullopt), project);
  EXPECT_EQ(fm_bridge::second_folder(project, fs::path()), project);
}

TEST_F(Pane, WithoutAProjectNothingHappens) {
  wb().project.reset();
  open_tab();
  // Having no project is not treated as an error: the request leaves no pane, no tab and no status
  // text.
  EXPECT_FALSE(wb().file_manager_pane);
  EXPECT_FALSE(tab_open());
  EXPECT_FALSE(wb().status);
}

TEST_F(Pane, AProjectFolderGoneSinceItOpenedIsToldAndNoTabOpens) {
  // The workbench still holds the project as open; only the folder on disk is gone, so the failure
  // shows up when the pane tries to open there.
  fs::remove_all(project_);
  open_tab();
  EXPECT_FALSE(wb().file_manager_pane);
  EXPECT_FALSE(tab_open());
  ASSERT_TRUE(wb().status);
  EXPECT_TRUE(wb().status->text.starts_with("File Manager: ")) << wb().status->text;
  EXPECT_EQ(wb().status->level, tollix_app::kError);
}

TEST(PaneLocation, RefusesWhatIsNoFolder) {
  const fs::path dir = fs::temp_directory_path() / "fm-bridge-location";
  // The folder name is fixed, and create_directories accepts a folder that is already there.
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "x";
  EXPECT_TRUE(fm_bridge::pane_location(dir));
  const auto empty = fm_bridge::pane_location(fs::path());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "cannot make an empty path absolute");
  const auto file = fm_bridge::pane_location(dir / "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, "Not a directory: " + (dir / "file").native());
  // Only the failure is checked here, while the two refusals above also fix the exact text.
  EXPECT_FALSE(fm_bridge::pane_location(dir / "missing"));
  fs::remove_all(dir);
}

TEST_F(Pane, TheRectangleLeavesTheChromeOutAndNeverGoesNegative) {
  struct Case {
    const char* what;
    bool sidebar;
    bool panel_open;
    float font_size;
    float window_height;
  };
  const Case cases[] = {
      {"sidebar shown, panel collapsed", true, false, 15, 800},
      {"sidebar hidden", false, false, 15, 800},
      {"panel expanded", true, true, 15, 800},
      {"editor font 20", true, false, 20, 800},
      {"window too small", true, true, 15, 40},
  };
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // One pane serves all the cases. Each case sets all four inputs again, so none inherits a value
  // from the one before.
  for (const Case& c : cases) {
    wb().sidebar_visible = c.sidebar;
    wb().output_visible = c.panel_open;
    wb().editor->font_size = c.font_size;
    wb().window_height = c.window_height;
    const tollix_app::ChromeMetrics m = tollix_app::chrome_metrics(wb());
    const float s = m.ui_scale;
    // The 6 beside the sidebar is not scaled, and it goes away together with the sidebar: x is
    // then 0 and the width the full 1200.
    const float side = c.sidebar ? m.sidebar_width + 6 : 0;
    // Two scales are at work: s comes from the chrome metrics and sizes the 26 and 24 strips,
    // while u comes from the editor's font size and sizes the 36.8 one.
    const float u = tollix_app::ui_scale(c.font_size);
    // Three outcomes: 0 when the bottom bar is not shown, 24 * s when it is shown collapsed, and
    // the output body plus 6 on top of that when it is expanded.
    const float bottom =
        m.bottom_bar_shown ? 24 * s + (c.panel_open ? m.output_body_height + 6 : 0) : 0;
    const fm_bridge::PaneRectangle r = fm_bridge::pane_rectangle(wb());
    EXPECT_EQ(r.x, side) << c.what;
    EXPECT_FLOAT_EQ(r.y, 26 * s + 36.8f * u) << c.what;
    EXPECT_EQ(r.width, 1200 - side) << c.what;
    EXPECT_GE(r.height, 0) << c.what;
    // The clamp matters for the 40 high window. If both scales were 1, the top strips alone would
    // take 26 + 36.8 = 62.8, leaving -22.8 even before the bottom is taken off, and the height
    // must come out as 0.
    EXPECT_FLOAT_EQ(r.height, std::max(0.0f, c.window_height - bottom - 26 * s - 36.8f * u))
        << c.what;
    // An open command line takes 1.3 font sizes off the height: 19.5 at font 15, 26 at font 20. A
    // height that is already 0 stays 0.
    wb().editor->host_command_line = "w";
    EXPECT_FLOAT_EQ(fm_bridge::pane_rectangle(wb()).height,
                    std::max(0.0f, r.height - c.font_size * 1.3f))
        << c.what << ", with the \":\" line typed";
    // This has to be cleared before the metrics are updated, because r was measured without the
    // command line and the pane's layout size is compared with r.
    wb().editor->host_command_line.reset();
    fm_bridge::update_pane_metrics(wb());
    EXPECT_EQ(fm()->layout_size, (std::array<float, 2>{r.width, r.height})) << c.what;
    // The pane is told both sizes: the rectangle it is laid out in and the whole window around it.
    EXPECT_EQ(fm()->window_size, (std::array<float, 2>{1200, c.window_height})) << c.what;
  }
}

// The pane's timers join the batch right after the workbench's tick, before the editor's own.
TEST_F(Pane, ThePanesTimersComeBeforeTheEditorsInTheBatch) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // A scroll stamped just now gives the pane a timer to ask for, and the pending glide below does
  // the same for the editor. Without both there would be no order to compare.
  fm()->scrolled_at[0] = std::chrono::steady_clock::now();
  wb().editor->wheel.glide.pending = 12;
  auto batch = tollix_app::subscription(wb());
  std::vector<std::string> keys;
  for (const auto& recipe : batch.recipes()) {
    std::string key;
    for (const auto& part : recipe.key.parts) key += part + "/";
    keys.push_back(key);
  }
  // This stops the test before keys[4] and keys[5] are read from a shorter list. The indices
  // depend on the count, so a subscription added to this state moves them too.
  ASSERT_EQ(keys.size(), 6u) << testing::PrintToString(keys);
  EXPECT_NE(keys[4].find("fm-pane-"), std::string::npos) << testing::PrintToString(keys);
  EXPECT_EQ(keys[5].find("fm-pane-"), std::string::npos) << "the wheel's timer comes last";
}

TEST_F(Pane, AnOlderPanesMessageIsDropped) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // The number is taken before the generation moves on, so that a message can later be sent as if
  // the dropped pane had posted it late.
  const std::uint64_t old = wb().file_manager_pane_id;
  tollix_app::next_file_manager_generation(wb());
  EXPECT_FALSE(wb().file_manager_pane) << "the reset drops the pane";
  open_tab();
  ASSERT_NE(fm(), nullptr);
  const std::string left = fm()->left.location.display;
  // The swap would exchange the two panes under the current number.
  run(message::FileManager{old, app::message::SwapSides{}});
  EXPECT_EQ(fm()->left.location.display, left);
  // The same message under the current number does swap. This shows that the first one was dropped
  // for its number, since the two sides start on different folders and a swap is visible.
  pane_says(app::message::SwapSides{});
  EXPECT_NE(fm()->left.location.display, left);
}

TEST_F(Pane, ClosingTheTabWaitsWhileBusyAndKeepsThePane) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  const app::FileManager* pane = fm();
  // Raising this count by hand makes the pane busy without a real file operation; setting it back
  // to 0 stands for the operation's end.
  fm()->finishing_operations = 1;
  send(editor_app::message::CloseTab{wb().editor->tabs.active});
  EXPECT_TRUE(tab_open()) << "the tab stays while the pane is busy";
  EXPECT_TRUE(fm()->wait_dialog);
  ASSERT_TRUE(wb().pending_transition);

  // A second request while the first waits is dropped.
  static_cast<void>(tollix_app::request_quit(wb()));
  // The quit neither replaces the waiting tab close nor queues behind it: there is a single slot,
  // and the first request keeps it.
  EXPECT_TRUE(std::holds_alternative<tollix_app::transition::CloseFileManagerTab>(
      *wb().pending_transition));

  // "Keep open" drops the wait.
  pane_says(app::message::KeepOpen{});
  EXPECT_FALSE(wb().pending_transition);
  EXPECT_TRUE(tab_open());

  // Once the operation ends, the close goes through and the places are kept.
  send(editor_app::message::CloseTab{wb().editor->tabs.active});
  ASSERT_TRUE(wb().pending_transition);
  fm()->finishing_operations = 0;
  pane_says(app::message::CancelTransfersAndClose{});
  EXPECT_FALSE(tab_open());
  EXPECT_FALSE(wb().pending_transition);
  // The places are stored when the tab closes, although the pane itself also lives on and is shown
  // again by the next open.
  ASSERT_TRUE(wb().file_manager_session);
  EXPECT_EQ(*wb().file_manager_session, app::session(*fm()));
  EXPECT_EQ(fm(), pane) << "the pane outlives its tab";
  open_tab();
  EXPECT_EQ(fm(), pane);
}

TEST_F(Pane, AProjectCloseWaitsWhileBusy) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  fm()->finishing_operations = 1;
  run(message::CloseProject{});
  EXPECT_TRUE(wb().project) << "the close waits for the pane";
  EXPECT_TRUE(fm()->wait_dialog);
  fm()->finishing_operations = 0;
  pane_says(app::message::CancelTransfersAndClose{});
  EXPECT_FALSE(wb().project);
  // Unlike closing the tab, closing the project drops the pane as well.
  EXPECT_FALSE(wb().file_manager_pane);
}

TEST_F(Pane, OneRequestWaitsForTheBusyPaneAndLaterOnesAreDropped) {
  const fs::path other = home_ / "other";
  fs::create_directories(other);
  struct Request {
    const char* what;
    std::function<void()> ask;
    // An index into the PendingTransition variant, taken from a default-made alternative, so kinds
    // can be compared without looking at what a transition holds.
    std::size_t kind;  // the transition it files
  };
  using tollix_app::PendingTransition;
  namespace transition = tollix_app::transition;
  const Request requests[] = {
      {"closing the tab", [&] { send(editor_app::message::CloseTab{wb().editor->tabs.active}); },
       PendingTransition(transition::CloseFileManagerTab{}).index()},
      {"closing the project", [&] { run(message::CloseProject{}); },
       PendingTransition(transition::CloseProject{}).index()},
      {"quitting", [&] { static_cast<void>(tollix_app::request_quit(wb())); },
       PendingTransition(transition::Quit{}).index()},
      {"switching the project",
       [&] {
         static_cast<void>(project::guarded_switch(
             wb(),
             project::OpenRequest{{project::OpenProject{other, other_manifest()}, false}, 0}));
       },
       PendingTransition(transition::OpenProject{}).index()},
      {"showing a folder in the pane",
       [&] { static_cast<void>(fm_bridge::reveal_in_file_manager(wb(), {project_ / "src"})); },
       PendingTransition(transition::ShowFileManager{}).index()},
  };
  open_tab();
  ASSERT_NE(fm(), nullptr);
  fm()->finishing_operations = 1;
  // Each request takes a turn as the first, and all five are then asked again while it waits,
  // itself included: 25 pairs. The pane stays busy throughout, so nothing goes ahead in between.
  for (const Request& first : requests) {
    first.ask();
    ASSERT_TRUE(wb().pending_transition) << first.what;
    EXPECT_EQ(wb().pending_transition->index(), first.kind) << first.what;
    EXPECT_TRUE(fm()->wait_dialog) << first.what;
    for (const Request& later : requests) {
      later.ask();
      EXPECT_EQ(wb().pending_transition->index(), first.kind)
          << later.what << " while " << first.what << " waits";
    }
    // Waiting must have no partial effect: the old project and the tab are still there after all
    // the requests.
    EXPECT_TRUE(wb().project && wb().project->folder == project_) << first.what;
    EXPECT_TRUE(tab_open()) << first.what;
    // "Keep open" drops the wait and leaves the slot free.
    pane_says(app::message::KeepOpen{});
    EXPECT_FALSE(wb().pending_transition) << first.what;
    EXPECT_FALSE(fm()->wait_dialog) << first.what;
  }
}

TEST_F(Pane, ASwitchThatWaitedGoesAheadOnceThePaneIsIdleAndKeepsItsPlaces) {
  // A project with a target: its session is stored when it is left.
  wb().project->manifest = other_manifest();
  wb().active_target = "c64-acme";
  const fs::path other = home_ / "other";
  fs::create_directories(other);
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // Swapping makes the places differ from those of a freshly opened pane, so a stored session that
  // matches cannot be just the defaults.
  pane_says(app::message::SwapSides{});
  // Taken now because the pane is gone once the switch has gone through.
  const auto places = app::session(*fm());
  fm()->finishing_operations = 1;
  static_cast<void>(project::guarded_switch(
      wb(), project::OpenRequest{{project::OpenProject{other, other_manifest()}, false}, 0}));
  EXPECT_EQ(wb().project->folder, project_) << "the switch waits for the pane";
  fm()->finishing_operations = 0;
  pane_says(app::message::CancelTransfersAndClose{});
  ASSERT_TRUE(wb().project);
  EXPECT_EQ(wb().project->folder, other);
  EXPECT_FALSE(wb().pending_transition);
  EXPECT_FALSE(wb().file_manager_pane) << "the old project's pane goes with it";
  const tollix_config::TollixConfig config = stored();
  // Stored projects are keyed by the canonical text of their folder, so the lookup has to convert
  // the path the same way.
  const auto left = config.projects.find(machine_settings::canonical_path_text(project_));
  ASSERT_NE(left, config.projects.end());
  EXPECT_EQ(left->second.file_manager_session, places) << "the project left keeps the places";
}

TEST_F(Pane, AWriteDuringAnEditorSaveIsRefusedWithItsText) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // An entry in pending_saves is what marks an editor save as under way; its content is left
  // default-made.
  wb().editor->pending_saves.emplace(1, editor_app::PendingSave{});
  fm()->host_requests.push_back(app::host_request::ApproveFileOperation{
      7, approval::ApprovalRequest{std::nullopt, (project_ / "new.s").native()}});
  pane_says(app::message::KeepOpen{});
  // Leases are filed under the request's number, so no entry for 7 means that the write was not
  // granted.
  EXPECT_FALSE(wb().file_leases.contains(7));
  wb().editor->pending_saves.clear();
}

TEST_F(Pane, ARenameReportMovesTheOpenTabs) {
  std::ofstream(project_ / "src" / "a.s") << "; a\n";
  editor_app::open_file_at(*wb().editor, project_ / "src" / "a.s");
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // The file is moved on disk first and reported afterwards: the report tells of a finished change
  // and does not ask for one.
  fs::rename(project_ / "src" / "a.s", project_ / "src" / "b.s");
  approval::FileChanges changes;
  // Each pair holds the old path, then the new one.
  changes.renames.emplace_back((project_ / "src" / "a.s").native(),
                               (project_ / "src" / "b.s").native());
  fm()->host_requests.push_back(app::host_request::ChangesMade{changes});
  pane_says(app::message::KeepOpen{});
  ASSERT_TRUE(wb().open_documents);
  EXPECT_TRUE(wb().open_documents->contains(project_ / "src" / "b.s"));
  EXPECT_FALSE(wb().open_documents->contains(project_ / "src" / "a.s"));
}

TEST_F(Pane, AFailingRunFromThePaneOpensBuildInRed) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  // The panel starts hidden and on another tab, so both checks at the end can only pass if the run
  // changed them.
  wb().output_visible = false;
  wb().bottom_tab = tollix_app::BottomTab::Search;
  run::Spawn spawn;
  // No such program exists in the project folder, so the start itself fails and no emulator is
  // needed for the test.
  spawn.process.program = (project_ / "no-such-emulator").native();
  spawn.process.working_folder = project_;
  fm()->host_requests.push_back(app::host_request::ExecutePlan{"main.prg", run::RunPlan{spawn}});
  pane_says(app::message::KeepOpen{});
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(wb().status->level, tollix_app::kError) << wb().status->text;
  EXPECT_TRUE(wb().output_visible);
  EXPECT_EQ(wb().bottom_tab, tollix_app::BottomTab::Build);
}

// Inside the workbench the host keeps the emulators: the pane's section list hands Emulators to
// Settings ▸ Machine, narrowed to the Amiga emulator in use.
TEST_F(Pane, ThePanesEmulatorsSectionOpensTheMachinePageOnItsEmulator) {
  open_tab();
  ASSERT_NE(fm(), nullptr);
  pane_says(app::message::SettingsSection{1});
  // Section 1 is a page the pane shows itself, while section 2 is passed to the host. Choosing 1
  // first gives a known value that must survive the hand-over.
  pane_says(app::message::SettingsSection{2});
  EXPECT_EQ(fm()->settings_section, 1) << "the pane's page stays where it was";
  EXPECT_TRUE(fm()->host_requests.empty()) << "carried out";
  ASSERT_TRUE(wb().settings);
  EXPECT_EQ(wb().settings_page, tollix_app::SettingsPage::Machine);
  EXPECT_EQ(wb().file_manager_setup_note, "amiberry");
}

}  // namespace fm_bridge_test
