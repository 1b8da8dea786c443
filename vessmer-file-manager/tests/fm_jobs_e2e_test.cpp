// The File Manager end to end on the toolkit's loop, its jobs on the runtime's worker threads:
// navigation on a real folder tree, late answers that a newer navigation or a swap made stale,
// the remote mount's time-out, works that throw, a session naming a machine that is not
// connected, the host's requests and approvals from real queue workers, change reports, and
// the close handshake.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/file_operations/finished_jobs.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"

namespace fm_jobs_e2e_test {

using namespace std::chrono_literals;
using app::Side;
namespace message = app::message;
namespace host_request = app::host_request;

// Tests the File Manager by sending messages or running tasks, and then waiting in settle until
// the answers from worker threads have been applied. Jobs covers navigation and listing, with the
// in-memory providers' faults holding or throwing listings to force a chosen order. Host adds
// copies put straight on the queue and reads the requests meant for the host. A worker's approval
// request has to be taken with next and answered, or its transfer cancelled, before
// finish_transfers can succeed. The last tests check which timers each state asks for and how
// runtime events change the state.
class Jobs : public fm_loop::FileManagerLoop {
 protected:
  // Waits until the pane shows the location and its listing is in.
  bool shows(Side side, const std::string& path) {
    // The location alone is not enough, since a pane can already point at the folder while its
    // rows are still loading.
    return settle([&] { return pane(side).location.id == at(path).id && !loading(side); });
  }
};

TEST_F(Jobs, OpenParentBackAndForwardOnARealTree) {
  boot();
  send(message::ActivateRow{Side::Left, entry(root, "docs")});
  ASSERT_TRUE(shows(Side::Left, root + "/docs"));
  EXPECT_EQ(names(Side::Left), (std::vector<std::string>{"readme.txt"}));

  send(message::GoParent{Side::Left});
  ASSERT_TRUE(shows(Side::Left, root));
  EXPECT_EQ(names(Side::Left), (std::vector<std::string>{"docs", "src", "notes.txt"}));
  // Opening docs put the root on the back list, and going to the parent put docs on it, which
  // makes two.
  ASSERT_EQ(pane(Side::Left).back.size(), 2u);

  send(message::GoBack{Side::Left});
  ASSERT_TRUE(shows(Side::Left, root + "/docs"));
  EXPECT_TRUE(settle([&] { return names(Side::Left) == std::vector<std::string>{"readme.txt"}; }));
  send(message::GoForward{Side::Left});
  ASSERT_TRUE(shows(Side::Left, root));
  EXPECT_TRUE(settle([&] { return names(Side::Left).size() == 3; }));

  // Going back with nothing behind changes nothing and starts nothing.
  const auto generation = fm().nav_generation;
  // The GoForward above used up the one forward entry, so this one has nowhere to go. The
  // comparison takes in the generation counters of both sides.
  send(message::GoForward{Side::Left});
  EXPECT_EQ(fm().nav_generation, generation);
  EXPECT_EQ(fm().config.last_left, (config::Place{"local", root}));
  EXPECT_TRUE(notices().empty()) << notices().front();
}

TEST_F(Jobs, TwoFoldersOpenInPlaceAreListedAgainByARefresh) {
  boot();
  send(message::ToggleExpand{Side::Left, entry(root, "docs")});
  send(message::ToggleExpand{Side::Left, entry(root, "src")});
  // An open folder's children follow directly after it in one flat list, so readme.txt stands
  // between docs and src.
  const std::vector<std::string> open = {"docs", "readme.txt", "src",
                                         "lib",  "main.asm",   "notes.txt"};
  ASSERT_TRUE(settle([&] { return names(Side::Left) == open; })) << names(Side::Left).size();

  platform::testing::write_text(root + "/docs/todo.txt", "x");
  platform::testing::write_text(root + "/src/lib/sid.asm", "x");
  run([](app::FileManager& fm) { return app::refresh_side(fm, Side::Left); });
  const std::vector<std::string> refreshed = {"docs", "readme.txt", "todo.txt", "src",
                                              "lib",  "main.asm",   "notes.txt"};
  EXPECT_TRUE(settle([&] { return names(Side::Left) == refreshed; }));
}

TEST_F(Jobs, ASwapDropsTheRefreshStillRunning) {
  boot(on(*device, ""));
  ASSERT_EQ(names(Side::Left), (std::vector<std::string>{"games"}));
  // Holds listings of the provider's root, whose path is empty, until release_lists is set. The
  // refresh is therefore still running when the swap comes.
  device->faults.held_lists = {""};
  run([](app::FileManager& fm) { return app::refresh_side(fm, Side::Left); });
  send(message::SwapSides{});
  // Added before the held listing is let go, so a late answer wrongly applied can betray itself by
  // this name.
  device->add("", "new.prg", "x");
  device->faults.release_lists->store(true);
  // The first listing was the one made by boot, the second is the held refresh.
  ASSERT_TRUE(settle([&] { return *device->faults.lists_ended >= 2; }));
  // The counter rises on the worker before its answer has passed through the loop. The pause gives
  // the worker time to hand the answer over.
  std::this_thread::sleep_for(20ms);
  // A condition that never holds keeps the loop running for the full 50 ms, so a stale answer
  // would be applied before the checks below.
  settle([] { return false; }, 50ms);
  // The device now shows on the right, as it was before the swap.
  EXPECT_EQ(pane(Side::Right).location.id.provider.text, "memory");
  EXPECT_EQ(names(Side::Right), (std::vector<std::string>{"games"}));
  EXPECT_EQ(pane(Side::Left).location.id, at(root + "/src").id);
  EXPECT_FALSE(fm().active_right);
}

TEST_F(Jobs, OfTwoParentsOnlyTheSecondAppliesThoughTheFirstAnswersLast) {
  boot(on(*device, games()));
  device->faults.held_count->store(1);  // the first listing waits
  send(message::GoParent{Side::Left});
  // Waits until the first listing has taken the single hold. Sent earlier, the second GoParent
  // could be the one held, and the order under test would be reversed.
  ASSERT_TRUE(settle([&] { return device->faults.held_count->load() == 0; }));
  // The pane still shows games, because the first answer is held, so both messages ask for the
  // same parent.
  send(message::GoParent{Side::Left});
  ASSERT_TRUE(settle([&] { return pane(Side::Left).location.id.opaque.empty(); }));
  const auto generation = fm().nav_generation[0];
  device->faults.release_lists->store(true);
  // Three listings end: the one from boot, the second parent's, and last the first parent's, just
  // released.
  ASSERT_TRUE(settle([&] { return *device->faults.lists_ended >= 3; }));
  settle([] { return false; }, 50ms);
  // Each applied navigation adds the place it left, so a second entry here would mean that both
  // answers took effect.
  ASSERT_EQ(pane(Side::Left).back.size(), 1u) << "the first answer was applied too";
  EXPECT_EQ(pane(Side::Left).back[0].id.opaque, games());
  EXPECT_EQ(fm().nav_generation[0], generation);
}

TEST_F(Jobs, AHungRemoteMountTimesOutAfterFiveSeconds) {
  remote->faults.held_lists = {""};
  // With its listing held, boot comes back only after the pane has given up, so the failure can be
  // checked at once and this test takes over five seconds.
  boot(on(*remote, ""));
  const auto* failed = std::get_if<pane::Failed>(&pane(Side::Left).listing);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->text, "Remote mount stopped responding after 5 seconds: memory");
  // The listing that ends later is thrown away.
  remote->faults.release_lists->store(true);
  ASSERT_TRUE(settle([&] { return *remote->faults.lists_ended >= 1; }));
  settle([] { return false; }, 50ms);
  EXPECT_TRUE(std::holds_alternative<pane::Failed>(pane(Side::Left).listing));
}

TEST_F(Jobs, WorksThatThrowLeaveThePaneUsableAndAWaitingCloseGoesAhead) {
  boot(on(*device, ""));
  // With 1 the work throws something that carries a text, which the notice quotes. With 2 there is
  // no text to quote, and the notice says only that the job stopped unexpectedly.
  for (int throws : {1, 2}) {
    device->faults.throwing_lists = throws;
    // The pane's location does not change when the work fails, so the arrival of one more notice
    // is what shows that the job has ended.
    const std::size_t before = fm().notices.size();
    send(message::ActivateRow{Side::Left, {on(*device, "").id, games()}});
    ASSERT_TRUE(settle([&] { return fm().notices.size() > before; }));
    const auto& said = fm().notices.back();
    EXPECT_EQ(said.level, 2);
    EXPECT_TRUE(said.text.starts_with("Filesystem worker failed: the job in '")) << said.text;
    EXPECT_TRUE(said.text.ends_with(throws == 1 ? "' stopped: listing exploded."
                                                : "' stopped unexpectedly."))
        << said.text;
    EXPECT_TRUE(pane(Side::Left).location.id.opaque.empty());
  }
  device->faults.throwing_lists = 0;
  // The same activation now succeeds, which shows that the two failures left neither the pane nor
  // the workers blocked.
  send(message::ActivateRow{Side::Left, {on(*device, "").id, games()}});
  ASSERT_TRUE(settle([&] { return pane(Side::Left).location.id.opaque == games(); }));

  // A file operation that throws still answers, so the close waiting for it goes ahead.
  device->faults.throwing_creates = 2;
  // The task below is run directly, without the code that counts operations, so the count is set
  // by hand. Its answer takes it back to 0.
  fm().finishing_operations = 1;
  send(message::Quit{});
  EXPECT_TRUE(fm().wait_dialog);
  EXPECT_TRUE(fm().close_pending);
  // The close is only noted while an operation is outstanding. The host must not get a Close
  // request yet.
  EXPECT_TRUE(drain_requests().empty());
  run([this](app::FileManager& fm) {
    return mutations::mutation_task(
        Side::Left,
        mutations::Create{on(*device, games()).id, "disk", mutations::CreateKind::Folder},
        fm.router, fm.approval_sender);
  });
  ASSERT_TRUE(settle([&] { return fm().finishing_operations == 0; }));
  // One request, the postponed Close, follows once the count has reached 0, although the operation
  // itself failed.
  const auto requests = drain_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<host_request::Close>(requests[0]));
  EXPECT_FALSE(fm().wait_dialog);
  EXPECT_EQ(fm().notices.back().text,
            "Filesystem worker failed: creating 'disk' stopped unexpectedly.");
}

TEST_F(Jobs, ASessionNamingAMachineNotConnectedRestoresTheRest) {
  boot();
  const config::Place gone{"apollo:192.168.0.9", "DH0:"};
  // The missing machine is named twice, as the left place and as a bookmark, so that the two can
  // be seen to be treated differently.
  const config::FileManagerSession stored{
      gone, config::Place{"local", root + "/docs"}, true, {config::Place{"local", root}, gone}};
  run([stored](app::FileManager& fm) { return app::restore_session(fm, stored); });
  ASSERT_TRUE(shows(Side::Right, root + "/docs"));
  // The left pane keeps the folder it had from boot, as its stored place cannot be opened.
  EXPECT_EQ(pane(Side::Left).location.id, at(root).id);
  EXPECT_TRUE(fm().active_right);
  // One notice in all: the left place is reported, the bookmark to the same machine is not.
  EXPECT_EQ(notices(), (std::vector<std::string>{
                           "Could not restore folder: 'apollo:192.168.0.9' is not connected."}));
  const auto saved = app::session(fm());
  // A new session stores what the pane really shows, so the unreachable left place is replaced by
  // the root, while the bookmark to it is kept.
  EXPECT_EQ(saved.left, (config::Place{"local", root}));
  EXPECT_EQ(saved.right, (config::Place{"local", root + "/docs"}));
  EXPECT_TRUE(saved.active_right);
  EXPECT_EQ(saved.bookmarks, stored.bookmarks);
}

// Adds real queue workers to the fixture. Copies skip the dialogs, and the requests a worker sends
// are answered by the test in the host's place.
class Host : public Jobs {
 protected:
  // The listed entry of the host folder.
  provider::ProviderEntry listed(const std::string& folder, const std::string& name) {
    // Asks the provider directly, not the pane, so files made during the test are found without a
    // refresh. A missing name is recorded as a failure and an empty entry is returned, so the test
    // runs on.
    auto entries = router->list(at(folder).id);
    EXPECT_TRUE(entries.has_value());
    for (auto& e : *entries)
      if (e.name == name) return e;
    ADD_FAILURE() << name;
    return {};
  }
  void copy(const std::string& from, const std::string& name, const std::string& to) {
    queue::enqueue(*fm().queue, {listed(from, name)}, at(to), 0, transfer::TransferKind::Copy, 255);
  }
  // The next request once one is there.
  app::HostRequest next() {
    std::optional<app::HostRequest> got;
    // Taking a request removes it, so the condition stores what it got while testing it. On a
    // time-out a default request comes back, and callers check its kind.
    EXPECT_TRUE(settle([&] { return (got = app::next_host_request(fm())).has_value(); }));
    return got ? std::move(*got) : app::HostRequest{};
  }
  // Ticks the queue until it has nothing running or waiting.
  void finish_transfers() {
    // The ticks move the queue on, but no approval is answered here. A transfer still waiting for
    // one would keep this going until settle gives up. The assertion ends only this helper, not
    // the calling test.
    ASSERT_TRUE(settle([&] {
      send(message::QueueTick{});
      return !queue::is_active(*fm().queue) && fm().queue->queued.empty();
    }));
  }
};

// Serves as both the refusal and the expected notice, so the host's wording has to reach the user
// unchanged.
constexpr const char* kEditorSave =
    "An Editor save is still running; retry the file operation after it finishes.";

TEST_F(Host, ChangesAndApprovalsOfRealWorkersComeBeforeTheFileManagersOwnRequests) {
  boot();
  copy(root, "notes.txt", root + "/docs");
  auto first = next();
  const auto* asked = std::get_if<host_request::ApproveFileOperation>(&first);
  ASSERT_NE(asked, nullptr) << first.index();
  // The approval names the file that will be written, not just the folder it goes to.
  EXPECT_EQ(asked->operation.destination, root + "/docs/notes.txt");
  // These two are queued before the copy is allowed to go on, which makes them older than the
  // worker's report.
  fm().host_requests.push_back(host_request::OpenInEditor{root + "/src/main.asm", 0});
  fm().host_requests.push_back(host_request::CloseCancelled{});
  // An empty answer grants the operation. A text refuses it and becomes the error shown.
  app::answer_approval(fm(), asked->id, std::nullopt);
  finish_transfers();
  EXPECT_TRUE(local_fixture::exists(root + "/docs/notes.txt"));

  // The worker's report waits in the channel; it comes before the older own requests.
  auto done = next();
  const auto* reported = std::get_if<host_request::FileOperationDone>(&done);
  ASSERT_NE(reported, nullptr) << done.index();
  EXPECT_EQ(reported->id, asked->id);
  EXPECT_EQ(reported->changes.created, (std::vector<std::string>{root + "/docs/notes.txt"}));

  // A second transfer refused as the workbench refuses while an editor saves.
  copy(root + "/docs", "readme.txt", root + "/src");
  std::vector<std::size_t> own;
  // The second approval request arrives at a moment set by its worker, so the File Manager's own
  // requests may come out first. They are collected until the approval turns up.
  for (;;) {
    auto request = next();
    if (auto* again = std::get_if<host_request::ApproveFileOperation>(&request)) {
      EXPECT_NE(again->id, asked->id);
      app::answer_approval(fm(), again->id, std::string(kEditorSave));
      break;
    }
    own.push_back(request.index());
  }
  finish_transfers();
  EXPECT_FALSE(local_fixture::exists(root + "/src/readme.txt"));
  EXPECT_EQ(fm().notices.back().text, kEditorSave);
  EXPECT_EQ(fm().notices.back().level, 2);
  // Takes whatever is left. Reports of finished operations are passed over, as only the order of
  // the own requests matters here.
  while (auto request = app::next_host_request(fm())) {
    if (!std::holds_alternative<host_request::FileOperationDone>(*request))
      own.push_back(request->index());
  }
  // The numbers are positions in the request variant: 1 is OpenInEditor and 4 is CloseCancelled,
  // in the order they were pushed.
  EXPECT_EQ(own, (std::vector<std::size_t>{1, 4})) << "own requests out of order";
}

TEST_F(Host, ChangeReportsOfFileOperations) {
  boot();
  using mutations::CreateKind;
  // A new file counts as both created and changed, a new folder only as created. A name already
  // taken gives two empty lists.
  const struct {
    const char* name;
    CreateKind kind;
    std::vector<std::string> created, changed;
  } cases[] = {
      {"new.asm", CreateKind::File, {root + "/new.asm"}, {root + "/new.asm"}},
      {"build", CreateKind::Folder, {root + "/build"}, {}},
      {"notes.txt", CreateKind::File, {}, {}},  // taken: the step changes nothing
  };
  for (const auto& c : cases) {
    run([&](app::FileManager& fm) {
      // The caller counts the operation before the task starts, since the answer takes one off
      // again.
      ++fm.finishing_operations;
      return mutations::mutation_task(Side::Left, mutations::Create{at(root).id, c.name, c.kind},
                                      fm.router, fm.approval_sender);
    });
    auto asked = next();
    ASSERT_TRUE(std::holds_alternative<host_request::ApproveFileOperation>(asked)) << c.name;
    app::answer_approval(fm(), std::get<host_request::ApproveFileOperation>(asked).id, {});
    // A report is due even when the step failed. For the taken name it arrives with empty lists.
    auto done = next();
    const auto* reported = std::get_if<host_request::FileOperationDone>(&done);
    ASSERT_NE(reported, nullptr) << c.name;
    EXPECT_EQ(reported->changes.created, c.created) << c.name;
    EXPECT_EQ(reported->changes.changed, c.changed) << c.name;
    EXPECT_TRUE(reported->changes.renames.empty() && reported->changes.removed.empty());
    ASSERT_TRUE(settle([&] { return fm().finishing_operations == 0; })) << c.name;
    EXPECT_FALSE(app::next_host_request(fm()).has_value()) << c.name << ": reported twice";
    // Nothing was made in this case, so there is no new row to look for.
    if (c.created.empty()) continue;
    // What was made is the left pane's only selected row, under the cursor.
    EXPECT_TRUE(settle([&] { return pane(Side::Left).cursor == entry(root, c.name); })) << c.name;
    EXPECT_EQ(pane(Side::Left).selected, pane::EntrySet{entry(root, c.name)}) << c.name;
  }
  // One notice for each case, in order. The failed one carries the system's own text for EEXIST.
  EXPECT_EQ(notices(), (std::vector<std::string>{"Created 'new.asm'.", "Created 'build'.",
                                                 "cannot create " + root + "/notes.txt: " +
                                                     platform::system_text(EEXIST)}));
}

TEST_F(Host, TheCloseHandshakeWhileACopyRuns) {
  boot();
  copy(root, "notes.txt", root + "/docs");  // runs, waiting for an approval never given
  copy(root, "notes.txt", root + "/src");   // waits behind it
  auto asked = next();
  ASSERT_TRUE(std::holds_alternative<host_request::ApproveFileOperation>(asked));

  // With transfers running, Quit only opens the question and the close is not yet pending. With
  // just a file operation finishing, as in the throwing test above, it becomes pending at once.
  send(message::Quit{});
  EXPECT_TRUE(fm().wait_dialog);
  EXPECT_FALSE(fm().close_pending);
  EXPECT_FALSE(app::next_host_request(fm()).has_value());

  send(message::KeepOpen{});
  EXPECT_FALSE(fm().wait_dialog);
  // The host asked for a close and has to be told that it will not happen. The list is then
  // cleared so that the second attempt starts from nothing.
  ASSERT_EQ(fm().host_requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<host_request::CloseCancelled>(fm().host_requests[0]));
  fm().host_requests.clear();

  send(message::Quit{});
  // The waiting copy is dropped at once, but the running one has to end first, so Close is held
  // back until then.
  send(message::CancelTransfersAndClose{});
  EXPECT_TRUE(fm().close_pending);
  EXPECT_TRUE(fm().queue->queued.empty());
  EXPECT_TRUE(fm().host_requests.empty()) << "closed before the running copy ended";
  // The approval was never answered. The cancellation alone has to release the worker that waits
  // for it.
  finish_transfers();
  // More ticks after the end would bring out a second Close if the pending state were not cleared.
  for (int tick = 0; tick < 3; ++tick) send(message::QueueTick{});
  std::size_t closes = 0;
  while (auto request = app::next_host_request(fm()))
    closes += std::holds_alternative<host_request::Close>(*request) ? 1 : 0;
  EXPECT_EQ(closes, 1u);
  EXPECT_FALSE(fm().wait_dialog);
  EXPECT_FALSE(fm().close_pending);
  EXPECT_FALSE(local_fixture::exists(root + "/docs/notes.txt"));
}

// The timers as a list of (period in ms, message tag).
std::vector<std::pair<long, std::uint8_t>> timers(const app::FileManager& fm) {
  std::vector<std::pair<long, std::uint8_t>> out;
  auto sub = app::subscription(fm);
  for (auto& recipe : sub.recipes()) {
    // std::get throws for a recipe that is not a timer, so a subscription of another kind fails
    // the test as well.
    auto& timer = std::get<toolkit::TimerRecipe>(recipe.kind);
    // Builds the message the timer would send, so that timers can be compared by message tag
    // without waiting for them to fire.
    auto made = std::any_cast<app::FileManagerMessage>(timer.make(toolkit::Instant{}));
    out.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(timer.interval).count(),
                     app::tag(made));
  }
  return out;
}

TEST_F(Host, TheTimersOfEachState) {
  boot();
  using Timers = std::vector<std::pair<long, std::uint8_t>>;
  // Taken once, before the cases run, so the real age of a scroll is slightly more than stated.
  // The 1000 ms case still needs its timer then, and the 1300 ms case is already past it.
  const auto now = std::chrono::steady_clock::now();
  const struct {
    const char* state;
    std::function<void(app::FileManager&)> set;
    Timers expected;
  } cases[] = {
      {"idle: nothing wakes the workbench", [](app::FileManager&) {}, {}},
      {"a file operation finishing",
       [](app::FileManager& fm) { fm.finishing_operations = 1; },
       {{50, 0x04}}},
      {"scrolled half a second ago",
       [now](app::FileManager& fm) { fm.scrolled_at[1] = now - 500ms; },
       {{30, 0x3f}}},
      {"scrolled a second ago, fading",
       [now](app::FileManager& fm) { fm.scrolled_at[0] = now - 1000ms; },
       {{30, 0x3f}}},
      {"scrolled 1.3 s ago", [now](app::FileManager& fm) { fm.scrolled_at[0] = now - 1300ms; }, {}},
  };
  // A host keeps the timers running while the reads stay: equal reads must mean equal timers.
  std::map<std::uint8_t, Timers> by_reads;
  const auto reads_stand_for_timers = [&](const char* state) {
    // emplace keeps the first timers stored under a value of the reads and returns that entry. If
    // idle and a later state give the same reads, the later one is compared with idle's empty
    // list.
    const auto [seen, first] = by_reads.emplace(app::subscription_reads(fm()), timers(fm()));
    EXPECT_EQ(seen->second, timers(fm())) << state;
  };
  for (const auto& c : cases) {
    c.set(fm());
    EXPECT_EQ(timers(fm()), c.expected) << c.state;
    reads_stand_for_timers(c.state);
    // Undoes what the case set, so that states do not add up. A finishing operation left over
    // would put its 50 ms timer into the cases after it.
    fm().finishing_operations = 0;
    fm().scrolled_at = {};
  }
  copy(root, "notes.txt", root + "/docs");  // a transfer runs
  // Tag 0x04 watches for approvals and finishing operations, 0x45 belongs to the transfer. Only
  // the first goes away in the own window.
  EXPECT_EQ(timers(fm()), (Timers{{50, 0x04}, {50, 0x45}}));
  reads_stand_for_timers("a transfer runs");
  fm().surface = app::SurfaceKind::OwnWindow;  // no approval channel to wake for
  EXPECT_EQ(timers(fm()), (Timers{{50, 0x45}}));
  reads_stand_for_timers("a transfer in the own window");
  // Back to the pane surface before the approval is taken, since the running copy still waits for
  // its answer.
  fm().surface = app::SurfaceKind::WorkbenchPane;
  auto asked = next();
  app::answer_approval(fm(), std::get<host_request::ApproveFileOperation>(asked).id, {});
  finish_transfers();
  // Once the copy has ended, no timer may remain, or an idle File Manager would go on waking the
  // workbench.
  EXPECT_EQ(timers(fm()), Timers{});
  reads_stand_for_timers("the transfer done");
}

TEST_F(Host, RuntimeEventsBecomeTheirMessages) {
  boot();
  using toolkit::Event;
  // The cases share one File Manager and nothing is reset between them, so their order counts. The
  // released key expects no requests and must come before the close request, which leaves one.
  const struct {
    const char* what;
    Event event;
    std::function<bool(const app::FileManager&)> seen;
  } cases[] = {
      {"modifiers",
       Event{toolkit::KeyboardEvent{toolkit::ModifiersChanged{{.shift = true, .alt = true}}}},
       [](const app::FileManager& fm) { return fm.modifiers == (app::kShift | app::kAlt); }},
      {"pointer", Event{toolkit::MouseEvent{toolkit::mouse::CursorMoved{{12.5f, 40}}}},
       [](const app::FileManager& fm) {
         return fm.cursor_position == std::array<float, 2>{12.5f, 40};
       }},
      {"resize", Event{toolkit::WindowEvent{toolkit::window::Resized{{640, 480}}}},
       [](const app::FileManager& fm) {
         return fm.window_size == std::array<float, 2>{640, 480};
       }},
      {"a released key changes nothing", Event{toolkit::KeyboardEvent{toolkit::KeyReleased{}}},
       [](const app::FileManager& fm) { return fm.host_requests.empty() && fm.notices.empty(); }},
      {"the window's close request is Quit",
       Event{toolkit::WindowEvent{toolkit::window::CloseRequested{}}},
       [](const app::FileManager& fm) {
         // Nothing is running here, so Quit asks the host to close at once, without the wait
         // dialog.
         return fm.host_requests.size() == 1 &&
                std::holds_alternative<host_request::Close>(fm.host_requests[0]);
       }},
  };
  for (const auto& c : cases) {
    // These events change state directly and must start no task.
    EXPECT_TRUE(app::handle_event(fm(), c.event, false).is_none()) << c.what;
    EXPECT_TRUE(c.seen(fm())) << c.what;
  }
}

}  // namespace fm_jobs_e2e_test
