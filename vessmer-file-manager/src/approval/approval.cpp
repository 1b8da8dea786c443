#include "vessmer-file-manager/src/approval/approval.hpp"

#include <chrono>

namespace approval {

std::pair<std::shared_ptr<HostChannel>, ApprovalInbox> make_host() {
  auto [sender, receiver] = platform::Channel<HostMessage>::make();
  return {std::make_shared<HostChannel>(std::move(sender)), ApprovalInbox{std::move(receiver), {}}};
}

ApprovalGuard::ApprovalGuard(ApprovalGuard&& other) noexcept
    : changes(std::move(other.changes)),
      host(std::move(other.host)),
      id(other.id),
      reported_(std::exchange(other.reported_, true)) {
  other.changes = {};
}

ApprovalGuard& ApprovalGuard::operator=(ApprovalGuard&& other) noexcept {
  if (this == &other) return *this;
  report_changes_on_drop(*this);
  changes = std::exchange(other.changes, {});
  host = std::move(other.host);
  id = other.id;
  reported_ = std::exchange(other.reported_, true);
  return *this;
}

ApprovalGuard::~ApprovalGuard() {
  report_changes_on_drop(*this);
}

void ApprovalGuard::finish(FileChanges report) && {
  changes = std::move(report);
  report_changes_on_drop(*this);
}

void report_changes_on_drop(ApprovalGuard& guard) {
  if (guard.reported_) return;
  guard.reported_ = true;
  FileChanges taken = std::exchange(guard.changes, {});
  if (!guard.host) return;
  (void)guard.host->sender.send(Changes{std::move(taken), guard.id});
}

std::optional<HostRequest> next_request(ApprovalInbox& inbox) {
  auto message = inbox.receiver.try_recv();
  if (!message) return std::nullopt;
  if (auto* asked = std::get_if<Approval>(&*message)) {
    // A sender left under the same id is replaced, and so dropped.
    inbox.pending.insert_or_assign(asked->id, std::move(asked->reply));
    return AskedApproval{std::move(asked->request), asked->id};
  }
  auto& reported = std::get<Changes>(*message);
  inbox.pending.erase(reported.id);
  return ReportedChanges{std::move(reported.changes), reported.id};
}

void answer(ApprovalInbox& inbox, std::uint64_t id, Verdict verdict) {
  auto found = inbox.pending.find(id);
  if (found == inbox.pending.end()) return;
  platform::Sender<Verdict> reply = std::move(found->second);
  inbox.pending.erase(found);
  (void)reply.send(std::move(verdict));
}

}  // namespace approval

namespace queue {

using approval::ApprovalGuard;
using provider::ProviderErrorKind;

provider::ProviderResult<ApprovalGuard> wait_for_approval(
    const std::shared_ptr<approval::HostChannel>& host, approval::ApprovalRequest request,
    const std::shared_ptr<const std::atomic<bool>>& cancel) {
  if (!host || (!request.source && !request.destination)) return ApprovalGuard{};
  const std::uint64_t id = host->next_request_id.fetch_add(1, std::memory_order_relaxed);
  auto [reply, verdicts] = platform::Channel<approval::Verdict>::make();
  if (host->sender.send(approval::Approval{std::move(request), id, std::move(reply)})) {
    return provider::refuse(ProviderErrorKind::Interrupted, std::string(approval::kHostClosed));
  }
  // Every failure from here on tells the host, with empty changes, that it may forget the id.
  auto failed = [&](ProviderErrorKind kind, std::string_view message) {
    (void)host->sender.send(approval::Changes{{}, id});
    return provider::refuse(kind, std::string(message));
  };
  for (;;) {
    if (cancel && cancel->load()) {
      return failed(ProviderErrorKind::Interrupted, approval::kCancelledWaiting);
    }
    auto verdict = verdicts.recv_for(kApprovalPoll);
    if (!verdict) {
      if (verdict.error() == platform::RecvError::TimedOut) continue;
      return failed(ProviderErrorKind::Interrupted, approval::kHostClosed);
    }
    if (*verdict) return failed(ProviderErrorKind::Unsupported, **verdict);
    return ApprovalGuard{host, id};
  }
}

}  // namespace queue
