// A queue between threads with many senders and one receiver, bounded or not. A receiver
// learns when every sender is gone; a sender learns when the receiver is gone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/src/doorbell.hpp"

namespace platform {

enum class SendResult : unsigned char { Sent, Full, Disconnected };

// Why a receive that does not wait for ever brought no value: nothing was there yet (Empty,
// from try_recv), the time ran out (TimedOut, from recv_for), or every sender is gone and
// nothing is left (Closed, from either).
enum class RecvError : unsigned char { Empty, TimedOut, Closed };

template <class T>
class Channel {
  struct State {
    std::mutex mutex;
    std::condition_variable readable, writable;
    // The queue is items[head...]: a taken value only moves the head, and the slots before it
    // are reused once they are half the vector. An empty queue holds no memory, and a batch
    // receive trades the whole vector with the caller's.
    std::vector<T> items;
    std::size_t head = 0;
    std::size_t capacity = 0;  // 0: no bound
    std::size_t senders = 0;
    bool receiver = true;
    std::shared_ptr<Doorbell> bell;  // rung after every send and when the last sender goes

    [[nodiscard]] bool empty() const { return head == items.size(); }
    [[nodiscard]] std::size_t size() const { return items.size() - head; }
    T pop_front() {
      T value = std::move(items[head]);
      if (++head == items.size()) {
        items.clear();
        head = 0;
      } else if (head >= 32 && head * 2 >= items.size()) {
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
      }
      return value;
    }
  };

  // Wakes the receiver and rings the bell (copied under the lock) once the lock is released:
  // woken under it, a receiver on another core would find it still held and sleep again, and
  // a send would cost the sender two switches to the receiver's thread instead of one.
  static void wake_receiver(State& state, const std::shared_ptr<Doorbell>& bell) {
    state.readable.notify_one();
    if (bell) bell->ring();
  }

 public:
  class Receiver;

  class Sender {
   public:
    Sender() = default;
    Sender(const Sender& other) : state_(other.state_) { attach(); }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
      std::swap(state_, other.state_);
      return *this;
    }
    ~Sender() { reset(); }

    void reset() {
      if (!state_) return;
      bool last = false;
      std::shared_ptr<Doorbell> bell;
      {
        std::lock_guard lock(state_->mutex);
        last = --state_->senders == 0;
        if (last) bell = state_->bell;
      }
      if (last) {
        state_->readable.notify_all();
        if (bell) bell->ring();
      }
      state_.reset();
    }
    [[nodiscard]] bool valid() const { return state_ != nullptr; }

    // Waits for room. Gives the value back when the receiver is gone.
    std::optional<T> send(T value) {
      if (!state_) return value;
      std::shared_ptr<Doorbell> bell;
      {
        std::unique_lock lock(state_->mutex);
        state_->writable.wait(lock, [&] { return !state_->receiver || has_room(); });
        if (!state_->receiver) return value;
        state_->items.push_back(std::move(value));
        bell = state_->bell;
      }
      wake_receiver(*state_, bell);
      return std::nullopt;
    }
    // Sends the values in their order, waking the receiver once for all of them rather than
    // once for each (waiting for room as send does). Answers how many were sent: fewer when the
    // receiver went away, and the rest are dropped.
    std::size_t send_all(std::vector<T>& values) {
      std::size_t sent = 0;
      if (state_) {
        std::shared_ptr<Doorbell> bell;
        {
          std::unique_lock lock(state_->mutex);
          for (T& value : values) {
            if (state_->receiver && !has_room()) {
              state_->readable.notify_one();  // what is queued so far, so that room is made
              state_->writable.wait(lock, [&] { return !state_->receiver || has_room(); });
            }
            if (!state_->receiver) break;
            state_->items.push_back(std::move(value));
            ++sent;
          }
          if (sent > 0) bell = state_->bell;
        }
        if (sent > 0) wake_receiver(*state_, bell);
      }
      values.clear();
      return sent;
    }
    // Never waits; `value` is moved from only when it was sent.
    SendResult try_send(T& value) {
      if (!state_) return SendResult::Disconnected;
      std::shared_ptr<Doorbell> bell;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver) return SendResult::Disconnected;
        if (!has_room()) return SendResult::Full;
        state_->items.push_back(std::move(value));
        bell = state_->bell;
      }
      wake_receiver(*state_, bell);
      return SendResult::Sent;
    }

   private:
    friend class Channel;
    friend class Receiver;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { attach(); }
    // Counted among the senders already.
    enum Attached { kAttached };
    Sender(std::shared_ptr<State> state, Attached) : state_(std::move(state)) {}
    void attach() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    bool has_room() const { return state_->capacity == 0 || state_->size() < state_->capacity; }
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver() = default;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
      reset();
      state_ = std::move(other.state_);
      return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { reset(); }

    void reset() {
      if (!state_) return;
      std::vector<T> dropped;  // destroyed once the lock is released
      {
        std::lock_guard lock(state_->mutex);
        state_->receiver = false;
        dropped.swap(state_->items);
        state_->head = 0;
      }
      state_->writable.notify_all();
      state_.reset();
    }
    [[nodiscard]] bool valid() const { return state_ != nullptr; }

    // From now on every send, and the last sender going, rings `bell` (which may be shared by
    // several channels); rung at once when something is already waiting or every sender is gone.
    void ring_on_send(std::shared_ptr<Doorbell> bell) {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->bell = std::move(bell);
      if (state_->bell && (!state_->empty() || state_->senders == 0)) state_->bell->ring();
    }

    // A sender for the next use of a channel that carries one answer at a time, made only
    // once every earlier sender is gone; what they sent and was not taken is dropped, so
    // whatever this receiver takes from now on came through the new sender. None while an
    // earlier sender lives.
    std::optional<Sender> reopen() {
      if (!state_) return std::nullopt;
      std::vector<T> dropped;  // destroyed once the lock is released
      {
        std::lock_guard lock(state_->mutex);
        if (state_->senders != 0) return std::nullopt;
        if (!state_->empty()) {
          dropped.swap(state_->items);
          state_->head = 0;
        }
        state_->senders = 1;
      }
      return Sender(state_, Sender::kAttached);
    }

    // Waits for the next value; nothing once every sender is gone and the queue is empty.
    std::optional<T> recv() {
      if (!state_) return std::nullopt;
      std::unique_lock lock(state_->mutex);
      state_->readable.wait(lock, [&] { return !state_->empty() || state_->senders == 0; });
      return take(lock);
    }
    // Never waits.
    std::expected<T, RecvError> try_recv() {
      if (!state_) return std::unexpected(RecvError::Closed);
      std::unique_lock lock(state_->mutex);
      if (state_->empty())
        return std::unexpected(state_->senders == 0 ? RecvError::Closed : RecvError::Empty);
      return *take(lock);
    }
    // Waits at most `limit` for the next value. Values still queued are delivered after the
    // last sender has gone; Closed comes only once they are all taken.
    std::expected<T, RecvError> recv_for(std::chrono::steady_clock::duration limit) {
      if (!state_) return std::unexpected(RecvError::Closed);
      std::unique_lock lock(state_->mutex);
      const bool ready = state_->readable.wait_for(
          lock, limit, [&] { return !state_->empty() || state_->senders == 0; });
      if (!state_->empty()) return *take(lock);
      return std::unexpected(ready ? RecvError::Closed : RecvError::TimedOut);
    }

    // Takes everything queued, in its order, onto the back of `into` under one hold of the lock
    // (an empty `into` trades places with the queue, which keeps the vector `into` had for
    // what comes next, so nothing is moved one by one and nothing allocated); never waits.
    // Answers how many were taken; Empty or Closed, as try_recv, when none was there.
    std::expected<std::size_t, RecvError> try_recv_all(std::vector<T>& into) {
      if (!state_) return std::unexpected(RecvError::Closed);
      std::unique_lock lock(state_->mutex);
      if (state_->empty())
        return std::unexpected(state_->senders == 0 ? RecvError::Closed : RecvError::Empty);
      return take_all(lock, into);
    }
    // Waits for a value as recv does, then takes everything queued as try_recv_all does. Closed
    // once every sender is gone and the queue is empty.
    std::expected<std::size_t, RecvError> recv_all(std::vector<T>& into) {
      if (!state_) return std::unexpected(RecvError::Closed);
      std::unique_lock lock(state_->mutex);
      state_->readable.wait(lock, [&] { return !state_->empty() || state_->senders == 0; });
      if (state_->empty()) return std::unexpected(RecvError::Closed);
      return take_all(lock, into);
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // With the lock held and something queued; releases the lock.
    std::size_t take_all(std::unique_lock<std::mutex>& lock, std::vector<T>& into) {
      State& state = *state_;
      const std::size_t taken = state.size();
      if (state.head > 0) {
        state.items.erase(state.items.begin(),
                          state.items.begin() + static_cast<std::ptrdiff_t>(state.head));
        state.head = 0;
      }
      if (into.empty()) {
        into.swap(state.items);
      } else {
        into.insert(into.end(), std::make_move_iterator(state.items.begin()),
                    std::make_move_iterator(state.items.end()));
        state.items.clear();
      }
      const bool bounded = state.capacity != 0;
      lock.unlock();
      if (bounded) state.writable.notify_all();  // room for every sender waiting on the bound
      return taken;
    }
    std::optional<T> take(std::unique_lock<std::mutex>& lock) {
      if (state_->empty()) return std::nullopt;
      T value = state_->pop_front();
      const bool bounded = state_->capacity != 0;
      lock.unlock();
      if (bounded) state_->writable.notify_one();
      return value;
    }
    std::shared_ptr<State> state_;
  };

  // capacity 0: unbounded.
  static std::pair<Sender, Receiver> make(std::size_t capacity = 0) {
    auto state = std::make_shared<State>();
    state->capacity = capacity;
    return {Sender(state), Receiver(state)};
  }
};

template <class T>
using Sender = typename Channel<T>::Sender;
template <class T>
using Receiver = typename Channel<T>::Receiver;

}  // namespace platform
