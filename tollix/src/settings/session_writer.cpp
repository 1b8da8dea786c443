#include "tollix/src/settings/session_writer.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace tollix_config {

struct SessionWriter::Queue {
  struct Save {
    std::filesystem::path path;
    std::string scope;
    Change change;
    jobs::Sender<SaveOutcome> reply;
  };

  explicit Queue(WriteFn w) : write(std::move(w)) {}

  // Writes until the queue is empty, then lets the next save start a writer again.
  static void drain(const std::shared_ptr<Queue>& q) {
    std::unique_lock lock(q->mutex);
    while (!q->waiting.empty()) {
      Save next = std::move(q->waiting.front());
      q->waiting.pop_front();
      lock.unlock();
      SaveOutcome outcome;
      try {
        outcome = q->write(next.path, next.change);
      } catch (const std::exception& e) {
        outcome = "could not save settings to " + next.path.string() + ": " + e.what();
      } catch (...) {
        // Whatever ends one save, the writer goes on with the next and a flush still returns.
        outcome = "could not save settings to " + next.path.string();
      }
      next.reply.send(std::move(outcome));
      lock.lock();
    }
    q->writing = false;
    q->idle.notify_all();
  }

  WriteFn write;
  std::mutex mutex;
  std::condition_variable idle;
  std::deque<Save> waiting;
  // A writer runs (on its thread, or on the caller's when none could start).
  bool writing = false;
};

SessionWriter::SessionWriter(WriteFn write) : queue_(std::make_shared<Queue>(std::move(write))) {}

SessionWriter::~SessionWriter() {
  flush();
}

void SessionWriter::save(std::filesystem::path path, std::string scope, Change change,
                         jobs::Sender<SaveOutcome> reply) {
  {
    const std::scoped_lock lock(queue_->mutex);
    auto& waiting = queue_->waiting;
    if (!waiting.empty() && waiting.back().path == path && waiting.back().scope == scope) {
      waiting.back().change = std::move(change);
      waiting.back().reply = std::move(reply);
    } else {
      waiting.push_back({std::move(path), std::move(scope), std::move(change), std::move(reply)});
    }
    if (queue_->writing) return;
    queue_->writing = true;
  }
  std::optional<std::string> refused = jobs::spawn([q = queue_] { Queue::drain(q); });
  // Without a thread the save is not lost: it is written at once, as it was before writers.
  if (refused) Queue::drain(queue_);
}

void SessionWriter::flush() {
  std::unique_lock lock(queue_->mutex);
  queue_->idle.wait(lock, [&] { return !queue_->writing && queue_->waiting.empty(); });
}

}  // namespace tollix_config
