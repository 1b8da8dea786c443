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

// Asks the host for the step and blocks the calling worker until the host answers, the job is
// cancelled or the host goes away. With no host, or no host path in the request, the answer is
// at once a guard that reports nothing.
[[nodiscard]] provider::ProviderResult<approval::ApprovalGuard> wait_for_approval(
    const std::shared_ptr<approval::HostChannel>& host, approval::ApprovalRequest request,
    const std::shared_ptr<const std::atomic<bool>>& cancel);

}  // namespace queue
