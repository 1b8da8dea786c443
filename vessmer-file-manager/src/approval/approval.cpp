#include "vessmer-file-manager/src/approval/approval.hpp"

#include <chrono>
#include <utility>

namespace approval {

std::pair<std::shared_ptr<HostChannel>, ApprovalInbox> make_host() {
  auto [sender, receiver] = platform::Channel<HostMessage>::make();
  return {std::make_shared<HostChannel>(std::move(sender)),
          ApprovalInbox{std::move(receiver), {}, {}, 0}};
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

std::optional<Changes> ApprovalGuard::take_report() && {
  if (reported_) return std::nullopt;
  reported_ = true;
  FileChanges taken = std::exchange(changes, {});
  if (!host) return std::nullopt;
  return Changes{std::move(taken), id};
}

void report_changes_on_drop(ApprovalGuard& guard) {
  if (guard.reported_) return;
  guard.reported_ = true;
  FileChanges taken = std::exchange(guard.changes, {});
  if (!guard.host) return;
  (void)guard.host->sender.send(Changes{std::move(taken), guard.id});
}

std::optional<HostRequest> next_request(ApprovalInbox& inbox) {
  if (inbox.next_taken == inbox.taken.size()) {
    inbox.taken.clear();
    inbox.next_taken = 0;
    if (!inbox.receiver.try_recv_all(inbox.taken)) return std::nullopt;
  }
  HostMessage message = std::move(inbox.taken[inbox.next_taken++]);
  if (auto* asked = std::get_if<Approval>(&message)) {
    // A sender left under the same id is replaced, and so dropped.
    inbox.pending.insert_or_assign(asked->id, std::move(asked->reply));
    return AskedApproval{std::move(asked->request), asked->id};
  }
  auto& reported = std::get<Changes>(message);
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

void HostOutbox::hold(approval::HostMessage message) {
  // The clock is read once a batch; how long the first has waited is looked at between steps.
  if (held_.empty()) held_since_ = std::chrono::steady_clock::now();
  held_.push_back(std::move(message));
  if (held_.size() >= kBatch) flush();
}

void HostOutbox::hold_report(ApprovalGuard guard) {
  if (auto report = std::move(guard).take_report()) hold(std::move(*report));
}

std::pair<platform::Sender<approval::Verdict>, platform::Receiver<approval::Verdict>>
HostOutbox::reply_channel() {
  if (oldest_spare_ < spare_replies_.size()) {
    // Only the oldest is looked at: while the host still holds its sender, it most likely
    // holds the younger ones' too.
    if (auto reply = spare_replies_[oldest_spare_].reopen()) {
      auto replies = std::move(spare_replies_[oldest_spare_]);
      if (++oldest_spare_ == spare_replies_.size()) {
        spare_replies_.clear();
        oldest_spare_ = 0;
      }
      return {std::move(*reply), std::move(replies)};
    }
  }
  return platform::Channel<approval::Verdict>::make();
}

void HostOutbox::give_back(platform::Receiver<approval::Verdict> replies) {
  if (spare_replies_.size() - oldest_spare_ >= kSpareReplies) return;
  if (oldest_spare_ >= kSpareReplies) {
    spare_replies_.erase(spare_replies_.begin(),
                         spare_replies_.begin() + static_cast<std::ptrdiff_t>(oldest_spare_));
    oldest_spare_ = 0;
  }
  spare_replies_.push_back(std::move(replies));
}

void HostOutbox::flush_if_due() {
  if (!held_.empty() && std::chrono::steady_clock::now() - held_since_ >= kHoldAtMost) flush();
}

void HostOutbox::flush() {
  // A request that cannot be sent drops its reply channel, so its wait ends with "host closed".
  if (!held_.empty()) (void)host_->sender.send_all(held_);
}

ApprovalTicket::ApprovalTicket(ApprovalTicket&& other) noexcept
    : host_(std::move(other.host_)),
      id_(std::exchange(other.id_, 0)),
      verdicts_(std::move(other.verdicts_)),
      outbox_(std::exchange(other.outbox_, nullptr)) {}

ApprovalTicket& ApprovalTicket::operator=(ApprovalTicket&& other) noexcept {
  if (this == &other) return *this;
  withdraw();
  host_ = std::move(other.host_);
  id_ = std::exchange(other.id_, 0);
  verdicts_ = std::move(other.verdicts_);
  outbox_ = std::exchange(other.outbox_, nullptr);
  return *this;
}

ApprovalTicket::~ApprovalTicket() {
  withdraw();
}

void ApprovalTicket::withdraw() {
  if (!host_) return;
  // Through the outbox that may still hold the request, so the host never hears of the end of
  // a request before the request itself.
  if (outbox_ != nullptr) {
    outbox_->hold(approval::Changes{{}, id_});
  } else {
    (void)host_->sender.send(approval::Changes{{}, id_});
  }
  host_.reset();
  verdicts_.reset();
}

provider::ProviderResult<ApprovalTicket> ask_approval(
    const std::shared_ptr<approval::HostChannel>& host, approval::ApprovalRequest request) {
  if (!host || (!request.source && !request.destination)) return ApprovalTicket{};
  const std::uint64_t id = host->next_request_id.fetch_add(1, std::memory_order_relaxed);
  auto [reply, verdicts] = platform::Channel<approval::Verdict>::make();
  if (host->sender.send(approval::Approval{std::move(request), id, std::move(reply)})) {
    return provider::refuse(ProviderErrorKind::Interrupted, std::string(approval::kHostClosed));
  }
  return ApprovalTicket{host, id, std::move(verdicts)};
}

ApprovalTicket ask_approval(HostOutbox& outbox, approval::ApprovalRequest request) {
  const auto& host = outbox.host();
  if (!host || (!request.source && !request.destination)) return ApprovalTicket{};
  const std::uint64_t id = host->next_request_id.fetch_add(1, std::memory_order_relaxed);
  auto [reply, verdicts] = outbox.reply_channel();
  outbox.hold(approval::Approval{std::move(request), id, std::move(reply)});
  return ApprovalTicket{host, id, std::move(verdicts), &outbox};
}

provider::ProviderResult<ApprovalGuard> await_approval(
    ApprovalTicket ticket, const std::shared_ptr<const std::atomic<bool>>& cancel) {
  if (!ticket.host_) return ApprovalGuard{};
  // Every failure from here on tells the host, with empty changes, that it may forget the id:
  // the ticket does so as it goes.
  for (;;) {
    if (cancel && cancel->load()) {
      return provider::refuse(ProviderErrorKind::Interrupted,
                              std::string(approval::kCancelledWaiting));
    }
    // A verdict already there is taken at once; else nothing may stay held while the job
    // waits, its own request least of all.
    auto verdict = ticket.verdicts_.try_recv();
    if (!verdict && verdict.error() == platform::RecvError::Empty) {
      if (ticket.outbox_ != nullptr) ticket.outbox_->flush();
      verdict = ticket.verdicts_.recv_for(kApprovalPoll);
    }
    if (!verdict) {
      if (verdict.error() == platform::RecvError::TimedOut) continue;
      return provider::refuse(ProviderErrorKind::Interrupted, std::string(approval::kHostClosed));
    }
    // The verdict is read: the channel may serve a later request of the job.
    if (ticket.outbox_ != nullptr) ticket.outbox_->give_back(std::move(ticket.verdicts_));
    if (*verdict) return provider::refuse(ProviderErrorKind::Unsupported, **verdict);
    ApprovalGuard granted{std::move(ticket.host_), ticket.id_};
    ticket.verdicts_.reset();
    return granted;
  }
}

provider::ProviderResult<ApprovalGuard> wait_for_approval(
    const std::shared_ptr<approval::HostChannel>& host, approval::ApprovalRequest request,
    const std::shared_ptr<const std::atomic<bool>>& cancel) {
  auto ticket = ask_approval(host, std::move(request));
  if (!ticket) return std::unexpected(std::move(ticket.error()));
  return await_approval(std::move(*ticket), cancel);
}

}  // namespace queue
