// Background jobs: a body runs once on a detached thread of its own and hands its answer back
// through a channel made for it alone. The UI thread keeps the receiving end in a slot and
// polls it without blocking; nothing ever waits for a job's thread.
//
// A body that ends without sending (it threw) closes the channel empty, and the collector
// sees `Closed`; a send after the receiving end was dropped (the job was replaced, its dialog
// closed) goes nowhere.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace jobs {

namespace detail {

// Answers sent and not yet taken (nor dropped with their receiving end), over every channel.
void answers_sent(std::ptrdiff_t count);

template <class T>
struct Shared {
  std::mutex mutex;
  std::deque<T> queue;
  int senders = 1;
  bool receiver = true;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Sender(const Sender& other) : shared_(other.shared_) {
    if (shared_) {
      const std::scoped_lock lock(shared_->mutex);
      ++shared_->senders;
    }
  }
  Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() {
    if (!shared_) return;
    const std::scoped_lock lock(shared_->mutex);
    --shared_->senders;
  }

  // Whether the receiving end is still there: a long job stops early once it is not.
  [[nodiscard]] bool wanted() const {
    const std::scoped_lock lock(shared_->mutex);
    return shared_->receiver;
  }

  // Never blocks; false when nobody will receive it any more.
  bool send(T value) const {
    const std::scoped_lock lock(shared_->mutex);
    if (!shared_->receiver) return false;
    shared_->queue.push_back(std::move(value));
    detail::answers_sent(1);
    return true;
  }

 private:
  std::shared_ptr<detail::Shared<T>> shared_;
};

enum class Poll : std::uint8_t { Answer, Empty, Closed };

template <class T>
struct Received {
  Poll poll = Poll::Empty;
  std::optional<T> value;  // set exactly when poll is Answer
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    Receiver dropped(std::move(*this));
    shared_ = std::move(other.shared_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!shared_) return;
    const std::scoped_lock lock(shared_->mutex);
    shared_->receiver = false;
    detail::answers_sent(-static_cast<std::ptrdiff_t>(shared_->queue.size()));
    shared_->queue.clear();
  }

  // One value when there is one; otherwise whether a sender may still send.
  Received<T> try_receive() {
    const std::scoped_lock lock(shared_->mutex);
    if (!shared_->queue.empty()) {
      Received<T> got{Poll::Answer, std::move(shared_->queue.front())};
      shared_->queue.pop_front();
      detail::answers_sent(-1);
      return got;
    }
    return {shared_->senders > 0 ? Poll::Empty : Poll::Closed, std::nullopt};
  }

 private:
  std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto shared = std::make_shared<detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

// A job's receiving end, present from its start until its answer is taken.
template <class T>
using Slot = std::optional<Receiver<T>>;

// One poll of a slot: an answer empties it, and so does a channel that closed without one;
// an empty channel keeps it for the next tick.
template <class T>
Received<T> collect(Slot<T>& slot) {
  if (!slot) return {};
  Received<T> got = slot->try_receive();
  if (got.poll != Poll::Empty) slot.reset();
  return got;
}

// Runs the closure on a new detached thread; anything it throws ends it quietly. The text of
// why the system refused to start the thread, or nothing.
[[nodiscard]] std::optional<std::string> spawn(std::move_only_function<void()> body);

// Starts `body(sender)` as a job and gives back its receiving end; the text of why no thread
// could be started otherwise (the body never ran, and no answer will come).
template <class T, class Body>
[[nodiscard]] std::pair<Slot<T>, std::optional<std::string>> start(Body body) {
  auto [sender, receiver] = channel<T>();
  std::optional<std::string> refused =
      spawn([body = std::move(body), sender = std::move(sender)]() mutable {
        Sender<T> owned = std::move(sender);
        body(owned);
      });
  if (refused) return {std::nullopt, std::move(refused)};
  return {std::move(receiver), std::nullopt};
}

// Waits up to `limit` for the jobs still running to end; whether none is left. A program calls
// it before it ends: a job still running while the process tears down its statics would use
// what is gone, so a program left with one ends at once (`std::_Exit`) instead.
[[nodiscard]] bool settle(std::chrono::milliseconds limit);

// Whether no job runs and no answer waits in any channel: a poll of every slot would find
// nothing now.
[[nodiscard]] bool quiet();

// For tests: the next `spawn` fails with this text instead of starting a thread.
void refuse_next_spawn_for_tests(std::string reason);

}  // namespace jobs
