// The hand-shake through which every File Manager job asks the workbench before it touches
// host files and reports afterwards what it changed. A job sends its request with a reply
// channel of its own and waits, looking at its cancel flag between short waits; the workbench
// side takes requests without ever blocking and answers them by id. Without a host nothing is
// asked and nothing reported.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/channel.hpp"
#include "vessmer-file-manager/src/approval/records.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace approval {

// The host's answer: nothing to go ahead, a text to refuse with that reason.
using Verdict = std::optional<std::string>;

// A job asks before a step.
struct Approval {
  ApprovalRequest request;
  std::uint64_t id = 0;
  platform::Sender<Verdict> reply;
};
// A job's step is over: what it changed (possibly nothing), under the id it was approved with.
struct Changes {
  FileChanges changes;
  std::uint64_t id = 0;
};
using HostMessage = std::variant<Approval, Changes>;

// Shared by the File Manager and every job it starts.
struct HostChannel {
  explicit HostChannel(platform::Sender<HostMessage> to_host) : sender(std::move(to_host)) {}
  platform::Sender<HostMessage> sender;
  std::atomic<std::uint64_t> next_request_id{1};
};

// The host's side, kept in the File Manager state: the requests not answered yet by id.
struct ApprovalInbox {
  platform::Receiver<HostMessage> receiver;
  std::map<std::uint64_t, platform::Sender<Verdict>> pending;
  // Messages taken off the channel together, handed out from `next_taken` on: one hold of the
  // channel's lock serves a whole batch a job sent, instead of one for each message while the
  // job sends, and the vector goes back to the channel for the next batch.
  std::vector<HostMessage> taken;
  std::size_t next_taken = 0;
};

// The host channel and its inbox, made together when the File Manager starts inside the
// workbench.
[[nodiscard]] std::pair<std::shared_ptr<HostChannel>, ApprovalInbox> make_host();

// What a granted approval gives the job. The job adds to `changes` as it works; when the guard
// ends it reports them once under its id (when it holds a host channel), and a guard that
// recorded nothing still reports four empty lists, which tells the host the step is over.
class ApprovalGuard {
 public:
  ApprovalGuard() = default;
  ApprovalGuard(std::shared_ptr<HostChannel> host, std::uint64_t id)
      : host(std::move(host)), id(id) {}
  ApprovalGuard(ApprovalGuard&& other) noexcept;
  ApprovalGuard& operator=(ApprovalGuard&& other) noexcept;
  ApprovalGuard(const ApprovalGuard&) = delete;
  ApprovalGuard& operator=(const ApprovalGuard&) = delete;
  ~ApprovalGuard();

  // Ends the guard with the report in place of what it held.
  void finish(FileChanges report) &&;
  // Ends the guard without sending: the report it would send, for a caller that sends it
  // together with other messages; nothing when the guard has no host.
  [[nodiscard]] std::optional<Changes> take_report() &&;

  FileChanges changes;
  std::shared_ptr<HostChannel> host;
  std::uint64_t id = 0;

 private:
  friend void report_changes_on_drop(ApprovalGuard& guard);
  bool reported_ = false;
};

// The end of a guard: its lists (left empty) go to the host once as Changes with its id; a
// failed send is ignored, and a guard without a host sends nothing.
void report_changes_on_drop(ApprovalGuard& guard);

// One request the host has to deal with.
struct AskedApproval {
  ApprovalRequest request;
  std::uint64_t id = 0;
};
struct ReportedChanges {
  FileChanges changes;
  std::uint64_t id = 0;
};
using HostRequest = std::variant<AskedApproval, ReportedChanges>;

// The next message from the jobs, without waiting; nothing when none is there.
[[nodiscard]] std::optional<HostRequest> next_request(ApprovalInbox& inbox);
// Answers the request `id`; a request already answered or forgotten drops the verdict.
void answer(ApprovalInbox& inbox, std::uint64_t id, Verdict verdict);

inline constexpr std::string_view kHostClosed = "Filesystem approval host closed.";
inline constexpr std::string_view kCancelledWaiting =
    "Transfer cancelled while waiting for filesystem approval.";

}  // namespace approval

namespace queue {

// How long one wait for the host's verdict lasts before the cancel flag is looked at again.
inline constexpr std::chrono::milliseconds kApprovalPoll{50};

// Messages to the host held for a moment so that several go in one send, which wakes the host
// once for all of them: the requests a job asks ahead and the reports of the steps it has
// finished. They go when a batch is held, when the job looks between its steps and the first
// has waited a little (so a report is never held much longer than that while the job works
// on), before the job waits for anything, and when the outbox ends. A job that asks ahead
// holds a request and a report for each step, so a batch is sixteen steps: the host wakes
// once for those, and a job that asks more steps ahead than that still finds its verdicts
// waiting.
class HostOutbox {
 public:
  static constexpr std::size_t kBatch = 32;
  static constexpr std::chrono::milliseconds kHoldAtMost{2};

  explicit HostOutbox(std::shared_ptr<approval::HostChannel> host) : host_(std::move(host)) {}
  HostOutbox(const HostOutbox&) = delete;
  HostOutbox& operator=(const HostOutbox&) = delete;
  ~HostOutbox() { flush(); }

  [[nodiscard]] const std::shared_ptr<approval::HostChannel>& host() const { return host_; }
  void hold(approval::HostMessage message);
  // A reply channel for the next request: one whose verdict was read and whose sender the host
  // has let go, else a new one. Reused, a file's request costs no channel of its own.
  std::pair<platform::Sender<approval::Verdict>, platform::Receiver<approval::Verdict>>
  reply_channel();
  // Keeps a reply channel whose verdict has been read for a later request.
  void give_back(platform::Receiver<approval::Verdict> replies);
  // Holds the guard's report in place of the guard sending it.
  void hold_report(approval::ApprovalGuard guard);
  // Sends what is held when the first held message has waited long enough.
  void flush_if_due();
  void flush();

 private:
  std::shared_ptr<approval::HostChannel> host_;
  // Up to this many reply channels wait for reuse: more than a job asks ahead.
  static constexpr std::size_t kSpareReplies = 128;

  std::vector<approval::HostMessage> held_;
  std::chrono::steady_clock::time_point held_since_;
  // Oldest first from `oldest_spare_` on: the longest given back is the likeliest to have
  // been let go by the host.
  std::vector<platform::Receiver<approval::Verdict>> spare_replies_;
  std::size_t oldest_spare_ = 0;
};

// A request sent to the host whose verdict has not been taken yet. A job may ask for the next
// few steps before the one at hand, so that the host answers them while it works; each step
// still waits for its own verdict before it touches anything. A ticket dropped unanswered tells
// the host, with empty changes under its id, that the step will not be taken.
class ApprovalTicket {
 public:
  ApprovalTicket() = default;  // nothing asked: granted at once, nothing reported
  ApprovalTicket(std::shared_ptr<approval::HostChannel> host, std::uint64_t id,
                 platform::Receiver<approval::Verdict> verdicts, HostOutbox* outbox = nullptr)
      : host_(std::move(host)), id_(id), verdicts_(std::move(verdicts)), outbox_(outbox) {}
  ApprovalTicket(ApprovalTicket&& other) noexcept;
  ApprovalTicket& operator=(ApprovalTicket&& other) noexcept;
  ApprovalTicket(const ApprovalTicket&) = delete;
  ApprovalTicket& operator=(const ApprovalTicket&) = delete;
  ~ApprovalTicket();

  [[nodiscard]] std::uint64_t id() const { return id_; }

 private:
  friend provider::ProviderResult<approval::ApprovalGuard> await_approval(
      ApprovalTicket ticket, const std::shared_ptr<const std::atomic<bool>>& cancel);
  void withdraw();

  std::shared_ptr<approval::HostChannel> host_;
  std::uint64_t id_ = 0;
  platform::Receiver<approval::Verdict> verdicts_;
  HostOutbox* outbox_ = nullptr;  // where the request waits to be sent, and a withdrawal goes
};

// Sends the request to the host without waiting. With no host, or no host path in the request,
// nothing is sent and the ticket is granted at once.
[[nodiscard]] provider::ProviderResult<ApprovalTicket> ask_approval(
    const std::shared_ptr<approval::HostChannel>& host, approval::ApprovalRequest request);

// The same, the request held in the outbox (which must outlive the ticket).
[[nodiscard]] ApprovalTicket ask_approval(HostOutbox& outbox, approval::ApprovalRequest request);

// Blocks until the host answers the ticket's request, the job is cancelled or the host goes
// away.
[[nodiscard]] provider::ProviderResult<approval::ApprovalGuard> await_approval(
    ApprovalTicket ticket, const std::shared_ptr<const std::atomic<bool>>& cancel);

// Asks the host for the step and blocks the calling worker until the host answers, the job is
// cancelled or the host goes away. With no host, or no host path in the request, the answer is
// at once a guard that reports nothing.
[[nodiscard]] provider::ProviderResult<approval::ApprovalGuard> wait_for_approval(
    const std::shared_ptr<approval::HostChannel>& host, approval::ApprovalRequest request,
    const std::shared_ptr<const std::atomic<bool>>& cancel);

}  // namespace queue
