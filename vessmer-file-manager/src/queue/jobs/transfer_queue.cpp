/*
 * Runs transfer jobs one at a time: enqueue appends a job, spawn_worker starts the front one on
 * its own thread, and poll_workers takes the worker's messages, files the ended job as a row and
 * starts the next. The worker and the queue share two channels, one for messages and one for
 * conflict answers, and two atomics for progress and cancelling. No function here takes a lock, so
 * calls on one queue must not overlap.
 */
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "vessmer-file-manager/src/queue/jobs/workers.hpp"

namespace queue {
namespace {

// Newest first; past kFinishedRows the oldest rows drop off the back.
void add_row(TransferQueue& queue, QueueRow row) {
  queue.finished.push_front(std::move(row));
  while (queue.finished.size() > kFinishedRows) queue.finished.pop_back();
}

// Starts the body; when the system refuses a thread the job ends at once with its reason.
void start_or_fail(TransferQueue& queue, platform::Sender<WorkerMessage> messages,
                   std::function<void(platform::Sender<WorkerMessage>)> body) {
  try {
    // The thread gets a copy of the sender, because the catch below still needs one. The original
    // goes when this function returns, so a worker that ends without reporting leaves its channel
    // closed.
    queue.start_thread(
        [body = std::move(body), sender = messages]() mutable { body(std::move(sender)); });
  } catch (const std::system_error& error) {
    // The failure travels as an ordinary Finished, so poll_workers ends the job on the same path
    // as any other.
    messages.send(Finished{
        {},
        std::nullopt,
        provider::refuse(provider::ProviderErrorKind::Other,
                         "Could not start the transfer: " + std::string(error.code().message())),
        std::nullopt});
  }
}

// Extends whichever text the outcome holds, the result or the error message; success stays success
// and failure stays failure.
void append(Outcome& outcome, std::string_view text) {
  if (outcome)
    *outcome += text;
  else
    outcome.error().message += text;
}

}  // namespace

// Nobody joins the thread, so the body must own or share everything it touches. std::thread throws
// std::system_error when it cannot start, the type start_or_fail catches.
void start_detached(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

// A single item is named, any other number is counted: three items bound for "Music" end in "3
// items → 'Music'".
std::string job_title(const TransferJob& job) {
  const std::string word(transfer::display_name(job.kind));
  if (job.items.size() == 1)
    return word + " '" + job.items.front().display_name + "' → '" + job.destination.name + "'";
  return word + " " + std::to_string(job.items.size()) + " items → '" + job.destination.name + "'";
}

void enqueue(TransferQueue& queue, std::vector<provider::ProviderEntry> items,
             provider::ProviderLocation destination, std::uint8_t side, transfer::TransferKind kind,
             std::uint8_t cbm_file_type) {
  queue.queued.push_back(TransferJob{std::move(items), std::move(destination), queue.next_id++,
                                     side, kind, cbm_file_type});
  // Starts the job within this call when the queue is idle; otherwise it waits its turn at the
  // back.
  spawn_worker(queue);
}

void spawn_worker(TransferQueue& queue) {
  // One active job at a time, and none started once closing is set; this makes the call harmless
  // whenever it comes.
  if (queue.active || queue.queued.empty() || queue.closing) return;
  TransferJob job = std::move(queue.queued.front());
  queue.queued.pop_front();
  auto progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto cancel_flag = std::make_shared<std::atomic<bool>>(false);
  auto [to_queue, messages] = platform::Channel<WorkerMessage>::make();
  messages.ring_on_send(queue.bell);
  auto [choices, from_queue] = platform::Channel<ConflictChoice>::make();
  // Built while `job` is still whole, since the next statement moves it into the active record. It
  // sits behind a shared_ptr because std::function needs a copyable callable, whatever the input
  // holds.
  auto input = std::make_shared<WorkerInput>(WorkerInput{{},
                                                         std::move(from_queue),
                                                         job.items,
                                                         job.destination,
                                                         progress,
                                                         cancel_flag,
                                                         queue.router,
                                                         queue.host,
                                                         job.kind,
                                                         job.cbm_file_type});
  // Set before the thread starts, so that even a failed start has an active job for its Finished
  // to end.
  queue.active = ActiveJob{std::move(messages), std::move(choices), std::move(job),
                           std::nullopt,        progress,           cancel_flag};
  start_or_fail(queue, std::move(to_queue),
                [input](platform::Sender<WorkerMessage> sender) mutable {
                  // Fills the slot left empty above: the sender exists for the worker only once
                  // start_or_fail hands it over.
                  input->messages = std::move(sender);
                  transfer_worker(std::move(*input));
                });
}

// Takes at most one message per call and answers only when a job has fully ended. A question, an
// empty channel or a started clean-up all give nullopt.
std::optional<JobFinished> poll_workers(TransferQueue& queue) {
  if (!queue.active) return std::nullopt;
  ActiveJob& active = *queue.active;
  auto received = active.messages.try_recv();
  Finished finished;
  if (!received) {
    if (received.error() != platform::RecvError::Closed) return std::nullopt;
    // Every sender is gone and no Finished came: the worker ended abnormally.
    finished.outcome = provider::refuse(provider::ProviderErrorKind::Other, std::string(kNoResult));
  } else if (auto* question = std::get_if<ConflictQuestion>(&*received)) {
    // A question can already be under way when the job is cancelled; it is answered with Cancel
    // here instead of being shown, so the worker gets its reply.
    if (active.cancelling) {
      active.choices.send(Cancel{});
      active.question.reset();
    } else {
      active.question = std::move(*question);
    }
    return std::nullopt;
  } else {
    finished = std::move(std::get<Finished>(*received));
  }

  // The job stays active while a second worker deals with the partial file, so no other job starts
  // meanwhile. The new receiver replaces the old one, and a later poll reads the final Finished
  // from it; changes, outcome and note are carried across.
  if (active.discard_partial && finished.partial) {
    auto [sender, receiver] = platform::Channel<WorkerMessage>::make();
    receiver.ring_on_send(queue.bell);
    active.messages = std::move(receiver);
    auto partial = std::move(*finished.partial);
    auto carried = std::make_shared<Finished>(std::move(finished));
    start_or_fail(queue, std::move(sender),
                  [router = queue.router, host = queue.host, partial = std::move(partial),
                   carried](platform::Sender<WorkerMessage> sender) mutable {
                    remove_partial_worker(std::move(sender), std::move(router), std::move(host),
                                          std::move(partial), std::move(carried->changes),
                                          std::move(carried->outcome), std::move(carried->note));
                  });
    return std::nullopt;
  }
  if (finished.partial) append(finished.outcome, kPartialRemains);

  ActiveJob job = std::move(*queue.active);
  // Must come before spawn_worker, which returns at once while a job is active.
  queue.active.reset();
  std::uint8_t state = state_code(Completed{});
  // The user's cancel outranks the outcome, so a cancelled job is filed as Cancelled even if its
  // worker succeeded or failed. Without it, an error gives Failed, and a success text beginning
  // with "Cancelled" still gives Cancelled.
  if (job.cancelling) {
    state = state_code(Cancelled{});
  } else if (!finished.outcome) {
    state = state_code(Failed{});
  } else if (finished.outcome->size() >= 9 && finished.outcome->starts_with("Cancelled")) {
    state = state_code(Cancelled{});
  }
  add_row(queue, {job_title(job.job), job.job.id, job.progress->load(), state});
  spawn_worker(queue);
  return JobFinished{std::move(finished.changes), std::move(finished.outcome),
                     std::move(finished.note), job.job.side};
}

// An active job is only asked to stop: it stays active until poll_workers receives its end. A
// waiting job is dropped at once, and an unknown id changes nothing.
void cancel(TransferQueue& queue, std::uint64_t job) {
  if (queue.active && queue.active->job.id == job) {
    queue.active->cancelling = true;
    queue.active->cancel_flag->store(true);
    if (queue.active->question) {
      // Answers the open question too, so that a worker waiting for a choice receives one.
      queue.active->choices.send(Cancel{});
      queue.active->question.reset();
    }
    return;
  }
  auto found = std::ranges::find(queue.queued, job, &TransferJob::id);
  if (found == queue.queued.end()) return;
  // The row is made before the erase, which ends the life of the job `found` points to.
  add_row(queue, {job_title(*found), job, 0, state_code(Cancelled{})});
  queue.queued.erase(found);
}

void answer_conflict(TransferQueue& queue, ConflictChoice choice) {
  if (auto* rename = std::get_if<Rename>(&choice)) {
    // A new name of nothing but white space, such as "  ", is ignored and the question stays open
    // for another answer.
    if (rename->name.find_first_not_of(" \t\n\v\f\r") == std::string::npos) return;
  }
  if (!queue.active) return;
  // Taking the question out lets it be answered once; a second answer finds none and is dropped.
  auto question = std::exchange(queue.active->question, std::nullopt);
  if (question) queue.active->choices.send(std::move(choice));
}

// Touches the finished rows alone; active and waiting jobs keep going.
void clear_finished(TransferQueue& queue) {
  queue.finished.clear();
}

// The active job comes first, then the waiting ones in starting order, then the finished ones,
// newest first.
std::vector<QueueRow> snapshot(const TransferQueue& queue) {
  std::vector<QueueRow> rows;
  if (queue.active) {
    const ActiveJob& active = *queue.active;
    std::uint8_t state = state_code(Running{});
    if (active.cancelling)
      state = state_code(Cancelling{});
    else if (active.question)
      state = state_code(WaitingForConflict{});
    rows.push_back({job_title(active.job), active.job.id, active.progress->load(), state});
  }
  // The last 0 is the code of Queued, the first alternative of JobState; the one before it is the
  // bytes done.
  for (const TransferJob& job : queue.queued) rows.push_back({job_title(job), job.id, 0, 0});
  rows.insert(rows.end(), queue.finished.begin(), queue.finished.end());
  return rows;
}

}  // namespace queue
