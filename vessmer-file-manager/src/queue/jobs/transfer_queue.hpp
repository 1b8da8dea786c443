// The File Manager's copy and move jobs: they wait in arrival order and run one at a time, each
// on a worker thread of its own; the queue keeps the running job's progress, its pending name
// question and its cancellation, turns every finished job into a row of the transfers panel and
// hands the job's result back to its owner. Driven only from the File Manager's update loop,
// which polls it every 50 ms while a job runs; it never calls back into the owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/src/channel.hpp"
#include "vessmer-file-manager/src/approval/approval.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/queue/job_state.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/transfer/transfer.hpp"

namespace queue {

// A summary text, or the error that ended the job.
using Outcome = provider::ProviderResult<std::string>;

// The last message of a worker.
struct Finished {
  approval::FileChanges changes;
  std::optional<provider::EntryId> partial;  // a half-written destination entry left behind
  Outcome outcome;
  std::optional<std::string> note;  // set only by the partial-file removal
};
using WorkerMessage = std::variant<ConflictQuestion, Finished>;

struct TransferJob {
  std::vector<provider::ProviderEntry> items;  // never empty
  provider::ProviderLocation destination;
  std::uint64_t id = 0;
  std::uint8_t side = 0;  // 0 left pane, 1 right pane
  transfer::TransferKind kind = transfer::TransferKind::Copy;
  // 0 PRG, 1 SEQ, 2 USR for names without a type copied into a disk image; 255 none.
  std::uint8_t cbm_file_type = 255;
};

struct QueueRow {
  std::string title;
  std::uint64_t job = 0;
  std::uint64_t bytes = 0;
  std::uint8_t state = 0;  // the code of a JobState
  friend bool operator==(const QueueRow&, const QueueRow&) = default;
};

struct ActiveJob {
  platform::Receiver<WorkerMessage> messages;
  platform::Sender<ConflictChoice> choices;
  TransferJob job;
  std::optional<ConflictQuestion> question;
  std::shared_ptr<std::atomic<std::uint64_t>> progress;
  std::shared_ptr<std::atomic<bool>> cancel_flag;
  bool cancelling = false;
  bool discard_partial = false;  // delete a partial file instead of reporting it
};

// Starts a worker body on a thread of its own that nobody joins; throws std::system_error
// when the system cannot start one.
using ThreadStarter = std::function<void(std::function<void()>)>;
void start_detached(std::function<void()> body);

inline constexpr std::size_t kFinishedRows = 50;

struct TransferQueue {
  std::optional<ActiveJob> active;
  std::deque<TransferJob> queued;
  std::deque<QueueRow> finished;  // newest first
  std::shared_ptr<router::ProviderRouter> router;
  std::uint64_t next_id = 1;
  std::shared_ptr<approval::HostChannel> host;  // absent outside the workbench
  std::shared_ptr<platform::Doorbell> bell;     // rung by the running worker's messages
  ThreadStarter start_thread = start_detached;
  // Set by a close that cancelled every job: no waiting job starts any more.
  bool closing = false;
};

struct JobFinished {
  approval::FileChanges changes;
  Outcome outcome;
  std::optional<std::string> note;
  std::uint8_t side = 0;
};

// "Copy 'a.prg' → 'work'", "Move 3 items → 'work'".
[[nodiscard]] std::string job_title(const TransferJob& job);

void enqueue(TransferQueue& queue, std::vector<provider::ProviderEntry> items,
             provider::ProviderLocation destination, std::uint8_t side, transfer::TransferKind kind,
             std::uint8_t cbm_file_type);
// Starts the front waiting job when none is active.
void spawn_worker(TransferQueue& queue);
// Takes at most one message of the active job's worker, never waiting.
[[nodiscard]] std::optional<JobFinished> poll_workers(TransferQueue& queue);
// Cancels the active job or removes a waiting one; another id changes nothing.
void cancel(TransferQueue& queue, std::uint64_t job);
void answer_conflict(TransferQueue& queue, ConflictChoice choice);
void clear_finished(TransferQueue& queue);
[[nodiscard]] std::vector<QueueRow> snapshot(const TransferQueue& queue);

[[nodiscard]] inline bool is_active(const TransferQueue& queue) {
  return queue.active.has_value();
}
[[nodiscard]] inline std::size_t queued_count(const TransferQueue& queue) {
  return queue.queued.size();
}
[[nodiscard]] inline const std::optional<ConflictQuestion>* pending_question(
    const TransferQueue& queue) {
  return queue.active ? &queue.active->question : nullptr;
}

inline constexpr std::string_view kPartialRemains = " The partial file remains at the destination.";
inline constexpr std::string_view kNoResult = "The transfer stopped without reporting its result.";

}  // namespace queue
