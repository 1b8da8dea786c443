// The real File Manager pane in the workbench with its jobs on threads of their own, as the
// window's loop runs them: file operations made in the pane pass the write guard, and what they
// changed reaches the Explorer, Source Control (the real git) and the open documents; a copy
// onto a document with unsaved work is refused with the guard's line; and a throttled upload to
// a C64 Ultimate stood in for by pyftpdlib on 127.0.0.1 keeps the pane busy while a project
// switch and a tab close wait for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/host_keys.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/metrics.hpp"
#include "tollix/src/app/project_lifecycle.hpp"
#include "tollix/src/app/project_session.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace fm_pane_peer_test {

// The project switched to: one ACME target whose entry is main.asm.
project::ProjectManifest other_manifest() {
  return project::ProjectManifest{
      1, "other", "c64-acme", {tollix_test::acme_target("c64-acme")}, {}};
}

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace fm_message = app::message;
using app::Side;
using tollix_app::WorkbenchMessage;

// Runs the workbench's tasks as the window's loop does: each job on a thread of its own, its
// answer taken on the test's thread.
class ThreadedRunner final : public toolkit::TaskRunner {
 public:
  ~ThreadedRunner() override { join(); }
  void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override {}
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, job = std::move(job), done = std::move(done)] {
      std::any value = job();
      std::lock_guard lock(mutex_);
      answers_.push_back([done, value = std::move(value)] { done(value); });
    });
  }
  void exit() override {}

  void start(tollix_app::Task task) {
    std::move(task).start(*this, [this](std::any v) {
      messages_.push_back(std::any_cast<WorkbenchMessage>(std::move(v)));
    });
  }
  // The messages of the answers that arrived, and of the tasks started since the last take.
  std::vector<WorkbenchMessage> take() {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      due.swap(answers_);
    }
    for (auto& answer : due) answer();
    return std::exchange(messages_, {});
  }
  void join() {
    std::vector<std::thread> all;
    {
      std::lock_guard lock(mutex_);
      all.swap(threads_);
    }
    for (std::thread& t : all) t.join();
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<std::function<void()>> answers_;
  std::vector<WorkbenchMessage> messages_;
};

void git(const fs::path& folder, const std::string& arguments) {
  const std::string line = "git -C '" + folder.native() + "' " + arguments + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class PaneLoop : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    project_ = fs::canonical(home_) / "project";
    fs::create_directories(project_ / "src");
    std::ofstream(project_ / "src" / "main.s") << "rts\n";
    // The right pane opens at the home folder: a file there of the same name as the project's.
    std::ofstream(fs::canonical(home_) / "main.s") << "; theirs\n";
    wb().project = project::OpenProject{project_, project::ProjectManifest{}};
    wb().window_width = 1200;
    wb().window_height = 800;
    explorer_folders::refresh_roots(wb());
    wb().explorer_tree = sidebar::files_model(folders::explorer_roots(*wb().project));
    post(message::OpenFileManager{});
    ASSERT_NE(fm(), nullptr);
    ASSERT_TRUE(until([&] { return listed(Side::Left) && listed(Side::Right); }));
  }
  void TearDown() override {
    // A job still waiting for its approval ends once the pane, its host, is gone.
    wb().file_manager_pane.reset();
    threads_.join();
    WorkbenchTest::TearDown();
  }

  app::FileManager* fm() {
    return wb().file_manager_pane ? wb().file_manager_pane->embedded() : nullptr;
  }
  bool listed(Side side) {
    return std::holds_alternative<pane::Ready>(app::pane_of(*fm(), side).listing);
  }
  void post(WorkbenchMessage m) { threads_.start(tollix_app::update(wb(), std::move(m))); }
  void pane_says(app::FileManagerMessage m) {
    post(message::FileManager{wb().file_manager_pane_id, std::move(m)});
  }
  void pane_runs(app::Task task) {
    threads_.start(std::move(task).map([id = wb().file_manager_pane_id](app::FileManagerMessage m) {
      return tollix_app::wrap_file_manager_message(id, std::move(m));
    }));
  }
  // The loop until `done` holds: answers go back into the update, the pane's queue tick (which
  // also drains its requests to the host) and the Source Control poll run as their timers would.
  bool until(const std::function<bool()>& done,
             std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      for (WorkbenchMessage& m : threads_.take()) {
        if (auto* e = std::get_if<message::Editor>(&m)) {
          send(std::move(e->message));
        } else {
          post(std::move(m));
        }
      }
      feed({});
      for (auto& arrived : tollix_app::collect_editor_io_answers(wb().files))
        send(std::move(arrived));
      if (fm()) pane_says(fm_message::QueueTick{});
      static_cast<void>(source_control::poll_job(wb(), std::chrono::steady_clock::now()));
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  provider::EntryId entry(Side side, const std::string& name) {
    const provider::ProviderLocation& at = app::pane_of(*fm(), side).location;
    return {at.id, at.display + "/" + name};
  }
  // Clicks the row, then asks for the operation and confirms its dialog.
  void confirmed(Side side, const std::string& row, app::FileManagerMessage start,
                 std::optional<std::string> name = std::nullopt) {
    if (!row.empty()) pane_says(fm_message::RowClicked{side, entry(side, row)});
    pane_says(std::move(start));
    ASSERT_TRUE(fm()->mutation_dialog) << row;
    if (name) pane_says(fm_message::MutationNameChanged{*name});
    pane_says(fm_message::ConfirmMutation{});
  }
  bool jobs_done() {
    return until([&] {
      return fm()->finishing_operations == 0 && !queue::is_active(*fm()->queue) &&
             fm()->queue->queued.empty() && wb().file_leases.empty();
    });
  }
  bool in_explorer(const fs::path& path) const {
    for (const tree_list::TreeRow& row : wb_->explorer_tree->rows)
      if (row.path == path.native()) return true;
    return false;
  }
  bool git_lists(const std::string& path) const {
    for (const auto& e : wb_->source_control.status.entries)
      if (e.path == path) return true;
    return false;
  }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& n : fm()->notices) out.push_back(n.text);
    return out;
  }
  const editor_app::EditorDocument* document(const fs::path& file) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == file) return &doc;
    return nullptr;
  }
  void open(const fs::path& file) {
    editor_app::open_file_at(*wb().editor, file);
    ASSERT_TRUE(drive_until([&] {
      const auto* doc = document(file);
      return doc && std::holds_alternative<editor_app::load_state::Loaded>(doc->load_state);
    })) << file;
  }

  fs::path project_;
  ThreadedRunner threads_;
};

TEST_F(PaneLoop, ANewFileReachesTheExplorerAndGitAndItsLeaseEnds) {
  git(project_, "init -q");
  source_control::refresh_for_project(wb());
  ASSERT_TRUE(until([&] { return wb().source_control.last_refresh.has_value(); }));
  ASSERT_FALSE(git_lists("notes.txt"));

  confirmed(Side::Left, "", fm_message::StartNew{Side::Left, 0}, "notes.txt");
  ASSERT_TRUE(jobs_done()) << ::testing::PrintToString(notices());
  EXPECT_TRUE(fs::is_regular_file(project_ / "notes.txt"));
  ASSERT_TRUE(until([&] { return in_explorer(project_ / "notes.txt"); }))
      << "the Explorer lists the new file";
  ASSERT_TRUE(until([&] { return git_lists("notes.txt"); })) << "Source Control lists it";
  EXPECT_TRUE(wb().file_leases.empty());
  EXPECT_FALSE(wb().status) << wb().status->text;
}

TEST_F(PaneLoop, ARenamedFolderTakesItsOpenTabAndItsExpansionAlong) {
  open(project_ / "src" / "main.s");
  tree_list::TreeList& tree = *wb().explorer_tree;
  tree.expanded.insert((project_ / "src").native());
  tree_list::rebuild(tree);
  ASSERT_TRUE(in_explorer(project_ / "src" / "main.s"));

  confirmed(Side::Left, "src", fm_message::StartRename{Side::Left}, "code");
  ASSERT_TRUE(jobs_done()) << ::testing::PrintToString(notices());
  ASSERT_TRUE(fs::is_regular_file(project_ / "code" / "main.s"));
  ASSERT_TRUE(until([&] { return document(project_ / "code" / "main.s") != nullptr; }))
      << "the tab follows the rename";
  EXPECT_EQ(document(project_ / "src" / "main.s"), nullptr);
  EXPECT_TRUE(tree.expanded.contains((project_ / "code").native()));
  EXPECT_FALSE(tree.expanded.contains((project_ / "src").native()));
  EXPECT_TRUE(in_explorer(project_ / "code" / "main.s")) << "shown expanded under its new name";
  ASSERT_TRUE(wb().open_documents);
  EXPECT_TRUE(wb().open_documents->contains(project_ / "code" / "main.s"));
}

TEST_F(PaneLoop, ACopyOntoADocumentWithUnsavedWorkIsRefusedWithTheGuardsLine) {
  const fs::path mine = project_ / "src" / "main.s";
  open(mine);
  const auto id = [&] {
    for (const auto& [id, doc] : wb().editor->documents)
      if (doc.path == mine) return id;
    return editor_app::DocumentId{};
  }();
  app_fixture::edit(*wb().editor, id, "; mine\n");
  // The left pane shows src, where the copy lands.
  pane_says(fm_message::ActivateRow{Side::Left, entry(Side::Left, "src")});
  ASSERT_TRUE(until([&] {
    return listed(Side::Left) &&
           app::pane_of(*fm(), Side::Left).location.display == (project_ / "src").native();
  }));

  confirmed(Side::Right, "main.s", fm_message::TransferToOtherPane{Side::Right, 0});
  // The name is taken: the question comes first, and Replace asks the guard.
  ASSERT_TRUE(until([&] {
    const auto* question = queue::pending_question(*fm()->queue);
    return (question && question->has_value()) || !queue::is_active(*fm()->queue);
  }));
  if (const auto* question = queue::pending_question(*fm()->queue); question && *question)
    pane_says(fm_message::AnswerConflict{queue::Replace{}});
  ASSERT_TRUE(jobs_done());
  const std::string refusal = "Cannot replace " + mine.native() +
                              ": it has unsaved changes in Tollix. Save or close its tab first.";
  const std::vector<std::string> said = notices();
  EXPECT_NE(
      std::find_if(said.begin(), said.end(),
                   [&](const std::string& n) { return n.find(refusal) != std::string::npos; }),
      said.end())
      << ::testing::PrintToString(said);
  EXPECT_EQ(slurp(mine), "rts\n") << "the file on disk is untouched";
}

// An upload to the device read at 256 KiB a second: a mebibyte keeps the queue busy for about
// four seconds.
class BusyPane : public PaneLoop {
 protected:
  void SetUp() override {
    PaneLoop::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(standin_.server.failure(), "");
    auto opened = ultimate_fixture::connect(standin_);
    ASSERT_TRUE(opened) << opened.error().message;
    device_ = (*opened)->id();
    fm()->router->register_provider(*opened);
    pane_runs(app::open_location(*fm(), Side::Right, provider::LocationId{device_, "/"}));
    ASSERT_TRUE(until([&] { return listed(Side::Right) && on_device(); }));
    // The left pane lists the project again, the new file in it.
    std::ofstream(project_ / "big.prg", std::ios::binary) << ultimate_fixture::bytes_of(kBig, 64);
    pane_runs(app::open_location(*fm(), Side::Left, fm()->left.location.id));
    ASSERT_TRUE(until([&] { return listed(Side::Left) && fm()->left.entries.size() == 2; }));
  }
  bool on_device() { return app::pane_of(*fm(), Side::Right).location.id.provider == device_; }
  void start_upload() {
    standin_.misbehave("STOR pace 262144");
    confirmed(Side::Left, "big.prg", fm_message::TransferToOtherPane{Side::Left, 0});
    ASSERT_TRUE(until([&] { return queue::is_active(*fm()->queue); }));
  }
  bool tab_open() {
    return editor_app::host_tab_index(*wb().editor, tollix_app::kFileManagerKey).has_value();
  }
  bool uploaded() {
    std::error_code error;
    return fs::file_size(standin_.host_path("/big.prg"), error) == kBig;
  }

  static constexpr std::size_t kBig = 1 << 20;
  ultimate_fixture::FtpStandin standin_;
  provider::ProviderId device_;
};

TEST_F(BusyPane, ASwitchWaitsForTheUploadAndLaterRequestsAreDropped) {
  // A project with a target: its session is stored when it is left.
  wb().project->manifest = other_manifest();
  wb().active_target = "c64-acme";
  const fs::path other = home_ / "other";
  fs::create_directories(other);
  const auto switch_project = [&] {
    threads_.start(project::guarded_switch(
        wb(), project::OpenRequest{{project::OpenProject{other, other_manifest()}, false}, 0}));
  };
  start_upload();
  switch_project();
  ASSERT_TRUE(wb().pending_transition);
  EXPECT_TRUE(
      std::holds_alternative<tollix_app::transition::OpenProject>(*wb().pending_transition));
  EXPECT_TRUE(fm()->wait_dialog) << "the pane asks while its transfer runs";
  threads_.start(tollix_app::request_quit(wb()));
  EXPECT_TRUE(std::holds_alternative<tollix_app::transition::OpenProject>(*wb().pending_transition))
      << "a quit asked while the switch waits is dropped";

  // "Keep open" drops the wait: the project stays while the upload goes on.
  pane_says(fm_message::KeepOpen{});
  EXPECT_FALSE(wb().pending_transition);
  EXPECT_EQ(wb().project->folder, project_);
  EXPECT_TRUE(queue::is_active(*fm()->queue));

  // Asked again, "Cancel transfers and close" stops the upload, and the switch goes ahead once
  // its worker has ended.
  switch_project();
  ASSERT_TRUE(wb().pending_transition);
  const auto places = app::session(*fm());
  pane_says(fm_message::CancelTransfersAndClose{});
  ASSERT_TRUE(until([&] { return wb().project && wb().project->folder == other; }));
  EXPECT_FALSE(uploaded()) << "the upload was stopped";
  EXPECT_FALSE(wb().pending_transition);
  const tollix_config::TollixConfig config = stored();
  const auto left = config.projects.find(machine_settings::canonical_path_text(project_));
  ASSERT_NE(left, config.projects.end());
  EXPECT_EQ(left->second.file_manager_session, places) << "the project left keeps the places";
}

TEST_F(BusyPane, ATabCloseWaitsForTheUploadAndKeepsThePane) {
  start_upload();
  const app::FileManager* pane = fm();
  send(editor_app::message::CloseTab{wb().editor->tabs.active});
  ASSERT_TRUE(wb().pending_transition);
  // The pane asks; the tab stays while the upload runs, whatever else is asked meanwhile.
  ASSERT_TRUE(until([&] { return fm()->wait_dialog && fm()->queue->active; }));
  EXPECT_TRUE(tab_open());
  threads_.start(tollix_app::request_quit(wb()));
  EXPECT_TRUE(std::holds_alternative<tollix_app::transition::CloseFileManagerTab>(
      *wb().pending_transition));
  pane_says(fm_message::CancelTransfersAndClose{});
  ASSERT_TRUE(until([&] { return !tab_open(); })) << ::testing::PrintToString(notices());
  EXPECT_FALSE(queue::is_active(*fm()->queue));
  EXPECT_FALSE(wb().pending_transition);
  ASSERT_TRUE(wb().file_manager_session);
  EXPECT_EQ(*wb().file_manager_session, app::session(*fm())) << "the pane's last places are kept";
  EXPECT_TRUE(on_device()) << "the device stays shown";
  EXPECT_EQ(fm(), pane) << "the pane outlives its tab";
}

// Run on Machine of an Amiga program in the pane: the workbench carries out the plan the pane
// queued, so the Apollo stand-in on loopback receives the program and its start line in the
// deploy drawer, and the status line says it is on its way, then what the machine answered; a
// drawer on a volume the machine lacks and a machine where nothing listens give their texts.
TEST_F(PaneLoop, AnAmigaProgramRunOnTheApolloLandsInItsDrawer) {
  transfer_test::ApolloServer server(1);
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(server.root() / "Work" / "dev");
  const std::string bytes("\x00\x00\x03\xF3hunks", 9);
  std::ofstream(project_ / "hunk", std::ios::binary) << bytes;
  pane_runs(app::refresh_side(*fm(), Side::Left));
  ASSERT_TRUE(until([&] {
    return pane::entry_by_id(app::pane_of(*fm(), Side::Left), entry(Side::Left, "hunk"));
  }));
  fs::create_directories(setup_store::default_path().parent_path());
  const struct {
    const char* what;
    std::string address;
    const char* drawer;
    std::string report;
    std::uint8_t level;
  } cases[] = {
      {"the drawer's volume is there", server.address(), "Work:dev",
       "9 bytes on Apollo (" + server.address() + ") at Work:dev/hunk \u2014 varadad notified",
       tollix_app::kInfo},
      {"the volume is missing", server.address(), "Games:dev",
       "Apollo: no volume named Games: on the machine \u2014 it has Work (a wrong volume would "
       "freeze the server behind a system requester)",
       tollix_app::kError},
      {"nothing listens", "127.0.0.249", "Work:dev",
       std::string("Apollo: cannot reach 127.0.0.249:30302: Connection refused") +
           transfer_test::kUnreachableTail,
       tollix_app::kError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(setup_store::default_path())
        << R"({"machines": [{"id": "a", "name": "Vampire", "kind": "apollo", "address": ")"
        << c.address << R"(", "drawer": ")" << c.drawer << R"("}], "defaults": {"apollo": "a"}})";
    wb().status.reset();
    app::pane_of(*fm(), Side::Left).cursor = entry(Side::Left, "hunk");
    pane_says(fm_message::Run{run::action::RunOnMachine{}});
    ASSERT_TRUE(until([&] { return wb().status.has_value(); }))
        << ::testing::PrintToString(notices()) << (fm()->run.run_choice ? ", a run dialog" : "");
    EXPECT_EQ(*wb().status,
              (tollix_app::StatusLine{"Sending Apollo \u2014 hunk\u2026", tollix_app::kInfo}));
    ASSERT_TRUE(until([&] {
      post(message::Tick{});
      return wb().status->text != "Sending Apollo \u2014 hunk\u2026";
    }));
    EXPECT_EQ(wb().status->text, c.report);
    EXPECT_EQ(wb().status->level, c.level);
  }
  EXPECT_EQ(slurp(server.root() / "Work" / "dev" / "hunk"), bytes);
  EXPECT_EQ(slurp(server.root() / "Work" / "dev" / "deploy.txt"), "hunk\n");
  EXPECT_FALSE(fs::exists(server.root() / "Games"));
  EXPECT_TRUE(fm()->notices.empty()) << "the host reports the runs it carries out";
}

}  // namespace fm_pane_peer_test
