// The approval hand-shake between jobs and a host thread that grants, refuses, goes away or
// never answers: what the job gets, what the host is told afterwards, and a cancel that ends
// a wait nobody answers; messages a job sends together, handed to the host one at a time, and
// the reply channels a job uses again.
#include "vessmer-file-manager/src/approval/approval.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "vessmer-file-manager/src/queue/worker_guard.hpp"

namespace approval_test {

using namespace std::chrono_literals;
using approval::ApprovalRequest;
using approval::FileChanges;
using provider::ProviderErrorKind;

const ApprovalRequest kCopy{"/src/a", "/dst/a", 0, approval::kCopy};

// Takes the inbox's requests until told to stop, answering each approval as `respond` says
// (nothing: never answered).
class HostThread {
 public:
  using Respond = std::function<std::optional<approval::Verdict>(const ApprovalRequest&)>;
  HostThread(approval::ApprovalInbox inbox, Respond respond)
      : inbox_(std::move(inbox)), respond_(std::move(respond)), thread_([this] { run(); }) {}
  ~HostThread() { stop(); }

  // Stops the host and gives back what it saw.
  std::vector<approval::HostRequest> stop() {
    if (thread_.joinable()) {
      stopping_ = true;
      thread_.join();
    }
    return seen_;
  }

 private:
  void run() {
    // Drains once more after the stop so that every report sent before it is seen.
    for (bool last = false; !last;) {
      last = stopping_.load();
      while (auto request = approval::next_request(inbox_)) {
        if (auto* asked = std::get_if<approval::AskedApproval>(&*request)) {
          if (auto verdict = respond_(asked->request))
            approval::answer(inbox_, asked->id, std::move(*verdict));
        }
        seen_.push_back(std::move(*request));
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  approval::ApprovalInbox inbox_;
  Respond respond_;
  std::vector<approval::HostRequest> seen_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

std::uint64_t id_of(const approval::HostRequest& request) {
  return std::visit([](const auto& r) { return r.id; }, request);
}

TEST(Approval, VerdictsOfTheHostAndWhatItIsToldAfterwards) {
  const struct {
    const char* name;
    HostThread::Respond respond;
    std::optional<provider::ProviderError> error;
  } cases[] = {
      {"granted", [](const ApprovalRequest&) { return approval::Verdict{}; }, std::nullopt},
      {"refused with a reason",
       [](const ApprovalRequest&) { return approval::Verdict{"An Editor save is still running."}; },
       provider::ProviderError{ProviderErrorKind::Unsupported, "An Editor save is still running."}},
  };
  for (const auto& c : cases) {
    auto [host, inbox] = approval::make_host();
    HostThread thread(std::move(inbox), c.respond);
    auto guard = queue::wait_for_approval(host, kCopy, nullptr);
    if (c.error) {
      ASSERT_FALSE(guard) << c.name;
      EXPECT_EQ(guard.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(guard) << c.name;
      guard->changes.created.push_back("/dst/a");
      guard->changes.changed.push_back("/dst/a");
      *guard = approval::ApprovalGuard{};  // ends the granted guard
    }
    const auto seen = thread.stop();
    ASSERT_EQ(seen.size(), 2u) << c.name;
    const auto* asked = std::get_if<approval::AskedApproval>(&seen[0]);
    ASSERT_NE(asked, nullptr) << c.name;
    EXPECT_EQ(asked->request, kCopy) << c.name;
    const auto* reported = std::get_if<approval::ReportedChanges>(&seen[1]);
    ASSERT_NE(reported, nullptr) << c.name;
    EXPECT_EQ(reported->id, asked->id) << c.name;
    // A refused request is forgotten with empty changes; a granted one reports its own.
    const FileChanges own{{"/dst/a"}, {}, {}, {"/dst/a"}};
    EXPECT_EQ(reported->changes, c.error ? FileChanges{} : own) << c.name;
  }
}

TEST(Approval, NoHostOrNoHostPathIsGrantedAtOnceAndNeverReports) {
  auto [host, inbox] = approval::make_host();
  {
    auto without_host = queue::wait_for_approval(nullptr, kCopy, nullptr);
    ASSERT_TRUE(without_host);
    EXPECT_EQ(without_host->id, 0u);
    without_host->changes.removed.push_back("/src/a");
    auto without_paths =
        queue::wait_for_approval(host, ApprovalRequest{{}, {}, 0, approval::kDelete}, nullptr);
    ASSERT_TRUE(without_paths);
    EXPECT_EQ(without_paths->host, nullptr);
  }
  EXPECT_FALSE(approval::next_request(inbox).has_value());
}

TEST(Approval, ACancelEndsAWaitNobodyAnswersAndTheHostIsToldToForgetIt) {
  auto [host, inbox] = approval::make_host();
  HostThread thread(std::move(inbox), [](const ApprovalRequest&) { return std::nullopt; });
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::chrono::steady_clock::time_point cancelled;
  std::thread canceller([&] {
    std::this_thread::sleep_for(120ms);
    cancelled = std::chrono::steady_clock::now();
    cancel->store(true);
  });
  const auto waited = queue::wait_for_approval(host, kCopy, cancel);
  const auto ended = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error(), (provider::ProviderError{ProviderErrorKind::Interrupted,
                                                     std::string(approval::kCancelledWaiting)}));
  // One poll of the cancel flag, with room for a loaded machine's scheduling.
  EXPECT_LT(ended - cancelled, queue::kApprovalPoll + 250ms);
  const auto seen = thread.stop();
  ASSERT_EQ(seen.size(), 2u);
  const auto* reported = std::get_if<approval::ReportedChanges>(&seen[1]);
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->id, id_of(seen[0]));
  EXPECT_EQ(reported->changes, FileChanges{});
}

TEST(Approval, TheHostForgetsACancelledRequestAndDropsItsLateAnswer) {
  auto [host, inbox] = approval::make_host();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::optional<provider::ProviderResult<approval::ApprovalGuard>> waited;
  std::thread job([&] { waited = queue::wait_for_approval(host, kCopy, cancel); });
  std::optional<approval::HostRequest> asked;
  while (!(asked = approval::next_request(inbox))) std::this_thread::sleep_for(1ms);
  const std::uint64_t id = id_of(*asked);
  EXPECT_EQ(inbox.pending.count(id), 1u);
  cancel->store(true);
  job.join();
  ASSERT_TRUE(waited && !*waited);
  const auto forgotten = approval::next_request(inbox);
  ASSERT_TRUE(forgotten.has_value());
  EXPECT_EQ(id_of(*forgotten), id);
  EXPECT_TRUE(inbox.pending.empty());
  approval::answer(inbox, id, std::nullopt);  // nobody waits for it any more
  EXPECT_FALSE(approval::next_request(inbox).has_value());
}

TEST(Approval, AHostThatGoesAwayEndsTheWaitInWords) {
  // Gone before the request: it cannot be sent. Gone while the job waits: the reply closes.
  {
    auto [host, inbox] = approval::make_host();
    inbox.receiver.reset();
    const auto waited = queue::wait_for_approval(host, kCopy, nullptr);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), (provider::ProviderError{ProviderErrorKind::Interrupted,
                                                       std::string(approval::kHostClosed)}));
  }
  {
    auto [host, inbox] = approval::make_host();
    std::thread closer([&inbox] {
      // Takes the request (keeping its reply sender), then lets the inbox go unanswered.
      while (!approval::next_request(inbox)) std::this_thread::sleep_for(1ms);
      inbox.pending.clear();
    });
    const auto waited = queue::wait_for_approval(host, kCopy, nullptr);
    closer.join();
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().message, approval::kHostClosed);
    // The host is still told to forget the id.
    const auto forgotten = approval::next_request(inbox);
    ASSERT_TRUE(forgotten.has_value());
    EXPECT_TRUE(std::holds_alternative<approval::ReportedChanges>(*forgotten));
  }
}

TEST(Approval, TwoJobsWaitingAtOnceGetTheirOwnIdsAndAnswers) {
  auto [host, inbox] = approval::make_host();
  std::optional<provider::ProviderResult<approval::ApprovalGuard>> first, second;
  std::thread a([&] { first = queue::wait_for_approval(host, kCopy, nullptr); });
  std::thread b([&] {
    second =
        queue::wait_for_approval(host, ApprovalRequest{"/x", {}, 0, approval::kDelete}, nullptr);
  });
  std::vector<approval::AskedApproval> asked;
  while (asked.size() < 2) {
    if (auto request = approval::next_request(inbox))
      asked.push_back(std::get<approval::AskedApproval>(*request));
    else
      std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(asked[0].id, asked[1].id);
  const auto& refused = asked[0].request == kCopy ? asked[0] : asked[1];
  const auto& granted = asked[0].request == kCopy ? asked[1] : asked[0];
  approval::answer(inbox, refused.id, "no");
  a.join();
  // The other job still waits: its answer has not come.
  EXPECT_FALSE(second.has_value());
  approval::answer(inbox, granted.id, std::nullopt);
  approval::answer(inbox, granted.id, "too late");  // already answered: dropped
  b.join();
  ASSERT_TRUE(first && !*first);
  EXPECT_EQ(first->error().message, "no");
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->id, granted.id);
}

TEST(Approval, AGuardReportsOnceWhetherFinishedEndedOrDroppedByItsWorker) {
  const struct {
    const char* name;
    void (*end)(std::optional<approval::ApprovalGuard>&);
    FileChanges expected;
  } cases[] = {
      {"dropped with what it recorded", [](auto& guard) { guard.reset(); },
       FileChanges{{"/dst/a"}, {}, {}, {}}},
      {"finished with a report",
       [](auto& guard) {
         std::move(*guard).finish(FileChanges{{}, {{"/src/a", "/dst/a"}}, {}, {}});
         guard.reset();
       },
       FileChanges{{}, {{"/src/a", "/dst/a"}}, {}, {}}},
      {"ended by the queue's worker", [](auto& guard) { queue::drop_worker_guard(guard); },
       FileChanges{{"/dst/a"}, {}, {}, {}}},
  };
  for (const auto& c : cases) {
    auto [host, inbox] = approval::make_host();
    std::optional<approval::ApprovalGuard> guard(std::in_place, host, 41);
    guard->changes.created.push_back("/dst/a");
    c.end(guard);
    EXPECT_FALSE(guard.has_value()) << c.name;
    const auto reported = approval::next_request(inbox);
    ASSERT_TRUE(reported.has_value()) << c.name;
    const auto& changes = std::get<approval::ReportedChanges>(*reported);
    EXPECT_EQ(changes.id, 41u) << c.name;
    EXPECT_EQ(changes.changes, c.expected) << c.name;
    EXPECT_FALSE(approval::next_request(inbox).has_value()) << c.name << ": reported twice";
  }
}

}  // namespace approval_test

namespace approval_test {

TEST(Approval, MessagesSentTogetherReachTheHostOneAtATimeInTheirOrder) {
  auto [host, inbox] = approval::make_host();
  queue::HostOutbox outbox(host);  // outlives the tickets that hold into it
  std::optional<queue::ApprovalTicket> first(queue::ask_approval(outbox, kCopy));
  std::optional<queue::ApprovalTicket> withdrawn(
      queue::ask_approval(outbox, ApprovalRequest{"/src/b", "/dst/b", 0, approval::kCopy}));
  std::optional<queue::ApprovalTicket> kept(
      queue::ask_approval(outbox, ApprovalRequest{"/src/c", "/dst/c", 0, approval::kCopy}));
  const std::vector<std::uint64_t> ids{first->id(), withdrawn->id(), kept->id()};
  withdrawn.reset();  // these two steps will not be taken
  first.reset();
  outbox.flush();  // all five messages in one send
  auto late = queue::ask_approval(host, ApprovalRequest{"/src/d", "/dst/d", 0, approval::kCopy});
  ASSERT_TRUE(late);

  std::vector<std::pair<bool, std::uint64_t>> seen;  // (a request, id)
  while (auto request = approval::next_request(inbox))
    seen.emplace_back(std::holds_alternative<approval::AskedApproval>(*request), id_of(*request));
  const std::vector<std::pair<bool, std::uint64_t>> expected{{true, ids[0]},  {true, ids[1]},
                                                             {true, ids[2]},  {false, ids[1]},
                                                             {false, ids[0]}, {true, late->id()}};
  EXPECT_EQ(seen, expected);
  // Only the requests still waiting are kept, and an answer reaches its own.
  EXPECT_EQ(inbox.pending.size(), 2u);
  EXPECT_EQ(inbox.pending.count(ids[2]), 1u);
  approval::answer(inbox, ids[2], approval::Verdict{"In use by the Editor."});
  const auto answered = queue::await_approval(std::move(*kept), nullptr);
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.error().message, "In use by the Editor.");
}

TEST(Approval, AReportAfterTheHostIsGoneIsDroppedQuietly) {
  auto [host, inbox] = approval::make_host();
  std::optional<approval::ApprovalGuard> guard(std::in_place, host, 7);
  guard->changes.created.push_back("/dst/new.prg");
  { approval::ApprovalInbox closed = std::move(inbox); }  // the File Manager was dropped
  guard.reset();
  EXPECT_FALSE(guard.has_value());
}

TEST(Approval, AReplyChannelUsedAgainNeverBringsAVerdictMeantForAnEarlierStep) {
  // A host that keeps a step's reply sender after answering and answers on it once more: the
  // steps asked after it get their own verdicts, while that sender lives and after it is gone.
  auto [host, inbox] = approval::make_host();
  queue::HostOutbox outbox(host);
  const auto asked = [&outbox, &inbox](const ApprovalRequest& request) {
    auto ticket = queue::ask_approval(outbox, request);
    outbox.flush();
    for (;;) {
      auto message = inbox.receiver.try_recv();
      if (!message) ADD_FAILURE() << "the request never came";
      if (!message) return std::pair{std::move(ticket), approval::Approval{}};
      if (auto* approval = std::get_if<approval::Approval>(&*message))
        return std::pair{std::move(ticket), std::move(*approval)};
    }
  };
  auto [first, first_asked] = asked(kCopy);
  ASSERT_FALSE(first_asked.reply.send(std::nullopt).has_value());
  ASSERT_TRUE(queue::await_approval(std::move(first), nullptr));

  const ApprovalRequest second_copy{"/src/b", "/dst/b", 0, approval::kCopy};
  auto [second, second_asked] = asked(second_copy);
  EXPECT_EQ(second_asked.request, second_copy);
  (void)first_asked.reply.send(std::nullopt);  // a stray grant for the first step
  ASSERT_FALSE(second_asked.reply.send("In use by the Editor.").has_value());
  auto refused = queue::await_approval(std::move(second), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "In use by the Editor.");

  // The first sender goes, its stray grant still untaken.
  first_asked.reply.reset();
  for (const char* verdict : {"Saving in the Editor.", "Changing the git worktree."}) {
    auto [next, next_asked] = asked(ApprovalRequest{"/src/c", "/dst/c", 0, approval::kCopy});
    ASSERT_FALSE(next_asked.reply.send(verdict).has_value());
    next_asked.reply.reset();
    auto answered = queue::await_approval(std::move(next), nullptr);
    ASSERT_FALSE(answered) << verdict;
    EXPECT_EQ(answered.error().message, verdict);
  }
}

}  // namespace approval_test
