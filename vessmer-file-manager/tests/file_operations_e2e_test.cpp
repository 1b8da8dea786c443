// The file-operation dialogs end to end on the toolkit's loop with the real host-folder provider
// and transfer queue: New, Rename and Delete through their dialogs and mutation jobs, copies
// confirmed into the queue, and the refusals that open nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/file_operations/file_operations.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"

namespace file_operations_e2e_test {

using app::Side;
namespace message = app::message;
namespace mutation = app::mutation;

class FileOperations : public fm_loop::FileManagerLoop {
 protected:
  // The host-folder provider deletes into a Trash of the temporary folder.
  FileOperations() : data_home(local_fixture::real(folder.path()) + "/data") {
    ::mkdir(data_home.c_str(), 0700);
    local::LocalServices services;
    services.trash = platform::trash::TrashContext{data_home + "/Trash", ::getuid()};
    local = std::make_shared<local::LocalProvider>(local_fixture::kLocal, services);
    router = std::make_shared<router::ProviderRouter>(local);
    router->register_provider(device);
    router->register_provider(remote);
  }

  // A held read ends before the loop joins its workers.
  ~FileOperations() override { device->faults.release->store(true); }

  // Runs the loop as the workbench does: every approval is granted, the queue is ticked.
  bool until(const std::function<bool()>& done) {
    return settle([&] {
      while (auto request = app::next_host_request(fm())) {
        if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
          app::answer_approval(fm(), asked->id, std::nullopt);
      }
      if (fm().queue && (queue::is_active(*fm().queue) || !fm().queue->queued.empty()))
        send(message::QueueTick{});
      return done();
    });
  }
  bool jobs_done() {
    return until([&] { return fm().finishing_operations == 0 && !loading(Side::Left); });
  }
  // Opens the New dialog on the left, types the name and confirms.
  void create(std::uint8_t kind, const std::string& name) {
    send(message::StartNew{Side::Left, kind});
    ASSERT_TRUE(fm().mutation_dialog.has_value()) << name;
    send(message::MutationNameChanged{name});
    send(message::ConfirmMutation{});
    EXPECT_FALSE(fm().mutation_dialog.has_value());
  }
  std::string last_notice() { return fm().notices.empty() ? "" : fm().notices.back().text; }
  // Boots with the device's games on the right, holding "long.prg" (three reads long) after its
  // first read until released; answers that file's row.
  std::optional<provider::EntryId> boot_with_held_file() {
    device->add(games(), "long.prg", "abcdefghijkl");
    device->faults.held_reads = {"long.prg"};
    boot(std::nullopt, on(*device, games()));
    for (const auto& row : pane::visible_rows(pane(Side::Right)))
      if (row.entry->name == "long.prg") return row.entry->id;
    return std::nullopt;
  }
  std::optional<std::string> cursor_name() {
    const auto& p = pane(Side::Left);
    if (!p.cursor) return std::nullopt;
    const auto* e = pane::entry_by_id(p, *p.cursor);
    return e ? std::optional<std::string>(e->name) : std::nullopt;
  }

  std::string data_home;
};

TEST_F(FileOperations, NewEntriesBecomeTheSelectedCursorRow) {
  boot();
  const struct {
    std::uint8_t kind;
    const char* name;
    bool folder;
    bool hidden_shown;
  } cases[] = {
      {1, "build", true, false},
      {0, "main.prg", false, false},
      {0, "-rf", false, false},  // a name like an option is made as typed
      {0, ".config", false, true},
  };
  for (const auto& c : cases) {
    create(c.kind, c.name);
    ASSERT_TRUE(until([&] { return cursor_name() == c.name; })) << c.name << " " << last_notice();
    struct stat st {};
    ASSERT_EQ(::lstat((root + "/" + c.name).c_str(), &st), 0) << c.name;
    EXPECT_EQ(S_ISDIR(st.st_mode), c.folder) << c.name;
    EXPECT_EQ(pane(Side::Left).selected.size(), 1u) << c.name;
    EXPECT_EQ(pane(Side::Left).show_hidden, c.hidden_shown) << c.name;
    EXPECT_EQ(fm().notices.back().level, 0) << c.name << " " << last_notice();
  }
  EXPECT_EQ(fm().finishing_operations, 0u);
}

TEST_F(FileOperations, TypedNamesThatAreNotOneComponentAreRefused) {
  boot();
  for (const std::string& name :
       std::vector<std::string>{"../x", "a/b", std::string("a\0b", 3), ""}) {
    const auto before = fm().notices.size();
    create(0, name);
    ASSERT_TRUE(until([&] {
      return fm().notices.size() > before && fm().finishing_operations == 0;
    })) << name;
    EXPECT_EQ(fm().notices.back().level, 2) << name << ": " << last_notice();
  }
  EXPECT_FALSE(local_fixture::exists(local_fixture::real(folder.path()) + "/x"));
  EXPECT_FALSE(local_fixture::exists(root + "/a"));
  EXPECT_EQ(names(Side::Left), (std::vector<std::string>{"docs", "src", "notes.txt"}));
}

// Host paths are bytes: a folder whose name is not UTF-8 takes new entries, copies and moves
// like any other.
TEST_F(FileOperations, AFolderWhoseNameIsNotUtf8TakesNewEntriesCopiesAndMoves) {
  const std::string cafe = root + "/caf\xe9";
  ASSERT_EQ(::mkdir(cafe.c_str(), 0700), 0);
  platform::testing::write_text(root + "/moved.txt", "moved\n");
  boot(at(cafe), at(root));
  const struct {
    std::uint8_t kind;
    const char* name;
  } creations[] = {{0, "new.txt"}, {1, "sub"}, {2, "disk.d64"}};
  for (const auto& c : creations) {
    const auto before = fm().notices.size();
    send(message::StartNew{Side::Left, c.kind});
    ASSERT_TRUE(fm().mutation_dialog.has_value()) << c.name;
    send(message::MutationNameChanged{c.name});
    if (c.kind == 2) send(message::DiskNameChanged{"DISK"});
    send(message::ConfirmMutation{});
    ASSERT_TRUE(until([&] {
      return fm().notices.size() > before && fm().finishing_operations == 0;
    })) << c.name;
    EXPECT_EQ(fm().notices.back().level, 0) << c.name << ": " << last_notice();
    EXPECT_TRUE(local_fixture::exists(cafe + "/" + c.name)) << c.name;
  }

  // From the right pane (the tree) into the left one: a copy, then a move.
  const struct {
    const char* name;
    std::uint8_t kind;
    bool source_stays;
  } transfers[] = {{"notes.txt", 0, true}, {"moved.txt", 1, false}};
  for (const auto& t : transfers) {
    send(message::RowClicked{Side::Right, entry(root, t.name)});
    send(message::TransferToOtherPane{Side::Right, t.kind});
    ASSERT_TRUE(fm().mutation_dialog.has_value()) << t.name << ": " << last_notice();
    send(message::ConfirmMutation{});
    ASSERT_TRUE(until([&] { return !queue::is_active(*fm().queue) && fm().queue->queued.empty(); }))
        << t.name;
    ASSERT_FALSE(fm().queue->finished.empty());
    EXPECT_EQ(fm().queue->finished.front().state, queue::state_code(queue::Completed{}))
        << t.name << ": " << last_notice();
    EXPECT_EQ(platform::testing::read_text(cafe + "/" + t.name),
              t.source_stays ? "notes\n" : "moved\n")
        << t.name;
    EXPECT_EQ(local_fixture::exists(root + "/" + t.name), t.source_stays) << t.name;
  }
}

TEST_F(FileOperations, RenameKeepsTheEntrysContent) {
  boot();
  send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
  send(message::StartRename{Side::Left});
  ASSERT_TRUE(fm().mutation_dialog.has_value());
  EXPECT_EQ(std::get<mutation::Rename>(*fm().mutation_dialog).name, "notes.txt");
  send(message::DiskIdChanged{"XY"});  // another variant's field: dropped
  send(message::MutationNameChanged{"todo.txt"});
  send(message::ConfirmMutation{});
  ASSERT_TRUE(until([&] { return local_fixture::exists(root + "/todo.txt"); })) << last_notice();
  ASSERT_TRUE(jobs_done());
  EXPECT_FALSE(local_fixture::exists(root + "/notes.txt"));
  EXPECT_TRUE(until([&] {
    return names(Side::Left) == std::vector<std::string>{"docs", "src", "todo.txt"};
  }));
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(FileOperations, DeleteGoesToTheTrashOrForGood) {
  boot();
  send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
  send(message::StartDelete{Side::Left});
  ASSERT_TRUE(fm().mutation_dialog.has_value());
  const auto& dialog = std::get<mutation::Delete>(*fm().mutation_dialog);
  ASSERT_EQ(dialog.targets.size(), 1u);
  EXPECT_EQ(dialog.mode, mutation::DeleteMode::RecycleBin);
  send(message::ConfirmMutation{});
  ASSERT_TRUE(until([&] { return !local_fixture::exists(root + "/notes.txt"); })) << last_notice();
  ASSERT_TRUE(jobs_done());
  const std::string info = read_text(data_home + "/Trash/info/notes.txt.trashinfo");
  EXPECT_NE(info.find("\nPath=" + root + "/notes.txt\n"), std::string::npos) << info;
  EXPECT_EQ(read_text(data_home + "/Trash/files/notes.txt"), "notes\n");
  // The Trash as another program reads it.
  if (::access("/usr/bin/trash-list", X_OK) == 0) {
    const std::string command = "XDG_DATA_HOME='" + data_home + "' trash-list 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listed += buffer;
    ::pclose(pipe);
    EXPECT_NE(listed.find(root + "/notes.txt"), std::string::npos) << listed;
  }

  // A location without a Trash deletes for good.
  pane(Side::Left).location.capabilities.erase(provider::LocationCapability::Trash);
  send(message::RowClicked{Side::Left, entry(root, "docs")});
  send(message::StartDelete{Side::Left});
  ASSERT_TRUE(fm().mutation_dialog.has_value());
  EXPECT_EQ(std::get<mutation::Delete>(*fm().mutation_dialog).mode,
            mutation::DeleteMode::Permanent);
  send(message::ConfirmMutation{});
  ASSERT_TRUE(until([&] { return !local_fixture::exists(root + "/docs"); })) << last_notice();
  ASSERT_TRUE(jobs_done());
  EXPECT_FALSE(local_fixture::exists(data_home + "/Trash/files/docs"));
}

TEST_F(FileOperations, RefusalsLeaveANoticeAndOpenNoDialog) {
  boot();
  using provider::LocationCapability;
  const struct {
    const char* what;
    std::function<void(app::FileManager&)> set;
    app::FileManagerMessage message;
    std::string notice;
  } cases[] = {
      {"rename without a cursor", [](app::FileManager& fm) { fm.left.cursor.reset(); },
       message::StartRename{Side::Left}, "Select an entry to rename."},
      {"rename where renaming is not allowed",
       [](app::FileManager& fm) {
         fm.left.location.capabilities.erase(LocationCapability::Rename);
       },
       message::StartRename{Side::Left}, "'tree' cannot rename."},
      {"delete where nothing can be deleted",
       [](app::FileManager& fm) {
         fm.left.location.capabilities.erase(LocationCapability::Trash);
         fm.left.location.capabilities.erase(LocationCapability::DeletePermanently);
       },
       message::StartDelete{Side::Left}, "'tree' does not support deleting."},
      {"delete with nothing to delete",
       [](app::FileManager& fm) {
         fm.left.cursor.reset();
         fm.left.selected.clear();
       },
       message::StartDelete{Side::Left}, "Select an entry to delete."},
      {"new file where no file can be made",
       [](app::FileManager& fm) {
         fm.left.location.capabilities.erase(LocationCapability::NewEmptyFile);
       },
       message::StartNew{Side::Left, 0}, "'tree' cannot create an empty file."},
      {"new folder where no folder can be made",
       [](app::FileManager& fm) {
         fm.left.location.capabilities.erase(LocationCapability::NewFolder);
       },
       message::StartNew{Side::Left, 1}, "'tree' cannot create a folder."},
      {"new disk image inside a disk image",
       [](app::FileManager& fm) { fm.left.location.kind = provider::LocationKind::Image; },
       message::StartNew{Side::Left, 2},
       "'tree' cannot hold a new disk image; make it in a host folder and copy it there."},
      {"copy with nothing to copy",
       [](app::FileManager& fm) {
         fm.left.cursor.reset();
         fm.left.selected.clear();
       },
       message::TransferToOtherPane{Side::Left, 0}, "Select an entry to copy."},
      {"move where only copies are taken",
       [](app::FileManager& fm) {
         fm.right.location.capabilities.erase(LocationCapability::MoveInto);
       },
       message::TransferToOtherPane{Side::Left, 1}, "'src' does not support move."},
  };
  for (const auto& c : cases) {
    const auto saved_left = pane(Side::Left);
    const auto saved_right = pane(Side::Right);
    send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
    fm().active_right = true;
    c.set(fm());
    send(c.message);
    EXPECT_FALSE(fm().mutation_dialog.has_value()) << c.what;
    EXPECT_EQ(last_notice(), c.notice) << c.what;
    EXPECT_EQ(fm().notices.back().level, 1) << c.what;
    EXPECT_FALSE(fm().active_right) << c.what;  // the message's side became active
    pane(Side::Left) = saved_left;
    pane(Side::Right) = saved_right;
  }
}

TEST_F(FileOperations, TwoConfirmedCopiesQueueWithConsecutiveIds) {
  boot();
  const auto first_id = fm().queue->next_id;
  for (const char* name : {"notes.txt", "docs"}) {
    send(message::RowClicked{Side::Left, entry(root, name)});
    send(message::TransferToOtherPane{Side::Left, 0});
    ASSERT_TRUE(fm().mutation_dialog.has_value()) << name;
    EXPECT_FALSE(std::get<mutation::Transfer>(*fm().mutation_dialog).import_type.has_value());
    send(message::ConfirmMutation{});
  }
  EXPECT_EQ(fm().notices_tab, 1);
  EXPECT_FALSE(fm().notices_hidden);
  ASSERT_TRUE(fm().queue->active.has_value());
  EXPECT_EQ(fm().queue->active->job.id, first_id);
  ASSERT_EQ(fm().queue->queued.size(), 1u);
  EXPECT_EQ(fm().queue->queued.front().id, first_id + 1);
  ASSERT_TRUE(until([&] { return !queue::is_active(*fm().queue) && fm().queue->queued.empty(); }));
  EXPECT_TRUE(local_fixture::exists(root + "/src/notes.txt"));
  EXPECT_TRUE(local_fixture::exists(root + "/src/docs/readme.txt"));
}

// The job wakes the loop itself: with no timer ever firing and no tick sent, approvals answered
// as the workbench answers them after each of the pane's updates carry a copy to its end.
TEST_F(FileOperations, ACopyRunsToItsEndWokenOnlyByItsJob) {
  boot();
  send(message::RowClicked{Side::Left, entry(root, "docs")});
  send(message::TransferToOtherPane{Side::Left, 0});
  send(message::ConfirmMutation{});
  ASSERT_TRUE(settle([&] {
    while (auto request = app::next_host_request(fm())) {
      if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
        app::answer_approval(fm(), asked->id, std::nullopt);
    }
    return !queue::is_active(*fm().queue) && fm().queue->queued.empty();
  }));
  ASSERT_FALSE(fm().queue->finished.empty());
  EXPECT_EQ(fm().queue->finished.front().state, queue::state_code(queue::Completed{}));
  EXPECT_TRUE(local_fixture::exists(root + "/src/docs/readme.txt"));
}

// In the workbench's pane a finished copy tells its host what changed only through the
// approvals of its steps, never as a change report of its own.
TEST_F(FileOperations, InTheWorkbenchPaneACopyReportsItsChangesOnlyThroughItsApprovals) {
  boot();
  ASSERT_EQ(fm().surface, app::SurfaceKind::WorkbenchPane);
  send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
  send(message::TransferToOtherPane{Side::Left, 0});
  send(message::ConfirmMutation{});
  std::vector<std::string> created;
  bool reported = false;
  const auto take_requests = [&] {
    while (auto request = app::next_host_request(fm())) {
      if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
        app::answer_approval(fm(), asked->id, std::nullopt);
      if (auto* done = std::get_if<app::host_request::FileOperationDone>(&*request))
        created.insert(created.end(), done->changes.created.begin(), done->changes.created.end());
      reported = reported || std::holds_alternative<app::host_request::ChangesMade>(*request);
    }
  };
  ASSERT_TRUE(settle([&] {
    take_requests();
    send(message::QueueTick{});
    return !queue::is_active(*fm().queue) && fm().queue->queued.empty() && !fm().notices.empty();
  }));
  // What the worker sent before it ended.
  take_requests();
  EXPECT_FALSE(reported) << "no change report of the copy's own";
  EXPECT_EQ(created, std::vector<std::string>{root + "/src/notes.txt"});
}

// A worker that stops without reporting (its thread gone with its channel) ends its job as
// Failed at the next tick, and a close waiting for the queue goes ahead.
TEST_F(FileOperations, AWorkerThatDiesEndsItsJobAndLetsAWaitingCloseGoAhead) {
  boot();
  fm().queue->start_thread = [](std::function<void()>) {};
  const auto copy_notes = [&] {
    send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
    send(message::TransferToOtherPane{Side::Left, 0});
    send(message::ConfirmMutation{});
    ASSERT_TRUE(fm().queue->active.has_value());
  };
  copy_notes();
  ASSERT_TRUE(until([&] { return !queue::is_active(*fm().queue); }));
  ASSERT_FALSE(fm().queue->finished.empty());
  EXPECT_EQ(fm().queue->finished.front().state, queue::state_code(queue::Failed{}));
  EXPECT_EQ(last_notice(), queue::kNoResult);
  EXPECT_EQ(fm().notices.back().level, 2);

  copy_notes();
  send(message::Quit{});
  ASSERT_TRUE(fm().wait_dialog);
  send(message::CancelTransfersAndClose{});
  bool closed = false;
  ASSERT_TRUE(settle([&] {
    send(message::QueueTick{});
    while (auto request = app::next_host_request(fm()))
      closed = closed || std::holds_alternative<app::host_request::Close>(*request);
    return closed;
  }));
  EXPECT_FALSE(queue::is_active(*fm().queue));
  EXPECT_FALSE(fm().wait_dialog);
}

// A copy is cancelled from its row: it reads Cancelling until the worker stops, then Cancelled.
// Cancelled while it waits for the host's approval it writes nothing; cancelled in the middle
// of the file (its reads held after the first chunk) it leaves the partial file and says so.
TEST_F(FileOperations, ACopyIsCancelledFromItsRow) {
  const struct {
    bool approved;  // the host answers the approval before the cancel
    bool partial_left;
  } cases[] = {{false, false}, {true, true}};
  const auto chosen = boot_with_held_file();
  ASSERT_TRUE(chosen.has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.approved ? "cancelled in the middle of the file" : "cancelled unapproved");
    device->faults.release->store(false);
    send(message::RowClicked{Side::Right, *chosen});
    send(message::TransferToOtherPane{Side::Right, 0});
    send(message::ConfirmMutation{});
    ASSERT_TRUE(fm().queue->active.has_value());
    const auto id = fm().queue->active->job.id;
    // The approval is taken from the host and answered or left waiting.
    std::optional<std::uint64_t> waiting;
    ASSERT_TRUE(settle([&] {
      while (auto request = app::next_host_request(fm())) {
        if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request)) {
          if (c.approved)
            app::answer_approval(fm(), asked->id, std::nullopt);
          else
            waiting = asked->id;
        }
      }
      send(message::QueueTick{});
      return c.approved ? queue::snapshot(*fm().queue).front().bytes > 0 : waiting.has_value();
    }));
    send(message::CancelJob{id});
    EXPECT_EQ(queue::snapshot(*fm().queue).front().state, queue::state_code(queue::Cancelling{}));
    device->faults.release->store(true);
    ASSERT_TRUE(until([&] { return !queue::is_active(*fm().queue); }));
    EXPECT_EQ(fm().queue->finished.front().state, queue::state_code(queue::Cancelled{}));
    EXPECT_EQ(local_fixture::exists(root + "/long.prg"), c.partial_left);
    EXPECT_EQ(last_notice().ends_with(queue::kPartialRemains), c.partial_left) << last_notice();
    send(message::ClearFinishedJobs{});
    EXPECT_TRUE(fm().queue->finished.empty());
  }
}

// A close asked for while a copy runs: when the copy ends on its own before the user chooses,
// the close goes ahead; when the user cancels it, the file it half-wrote is removed first.
TEST_F(FileOperations, ACloseWaitsForTheRunningCopyThenGoes) {
  const struct {
    const char* name;
    bool cancelled;
  } cases[] = {{"the copy ends on its own", false}, {"the copy is cancelled", true}};
  const auto chosen = boot_with_held_file();
  ASSERT_TRUE(chosen.has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    (void)std::remove((root + "/long.prg").c_str());
    device->faults.release->store(false);
    send(message::RowClicked{Side::Right, *chosen});
    send(message::TransferToOtherPane{Side::Right, 0});
    send(message::ConfirmMutation{});
    std::size_t closes = 0;
    // Approvals are granted; the closes the pane asks for are counted.
    const auto serve = [&] {
      while (auto request = app::next_host_request(fm())) {
        if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
          app::answer_approval(fm(), asked->id, std::nullopt);
        closes += std::holds_alternative<app::host_request::Close>(*request) ? 1 : 0;
      }
      if (fm().queue && queue::is_active(*fm().queue)) send(message::QueueTick{});
    };
    ASSERT_TRUE(settle([&] {
      serve();
      return queue::snapshot(*fm().queue).front().bytes > 0;
    }));
    send(message::Quit{});
    ASSERT_TRUE(fm().wait_dialog);
    if (c.cancelled) send(message::CancelTransfersAndClose{});
    serve();
    EXPECT_EQ(closes, 0u) << "closed before the copy ended";
    device->faults.release->store(true);
    ASSERT_TRUE(settle([&] {
      serve();
      return closes > 0;
    }));
    serve();
    EXPECT_EQ(closes, 1u);
    EXPECT_FALSE(fm().wait_dialog);
    EXPECT_FALSE(fm().close_pending);
    EXPECT_EQ(local_fixture::exists(root + "/long.prg"), !c.cancelled);
    EXPECT_EQ(last_notice().find("partial file remains"), std::string::npos) << last_notice();
    send(message::ClearFinishedJobs{});
  }
}

TEST_F(FileOperations, ConfirmWithoutADialogChangesNothing) {
  boot();
  send(message::ConfirmMutation{});
  EXPECT_EQ(fm().finishing_operations, 0u);
  EXPECT_TRUE(fm().notices.empty());
}

}  // namespace file_operations_e2e_test
