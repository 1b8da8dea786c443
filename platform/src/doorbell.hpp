// A count that any thread raises and one waiter watches: the waiter learns that something
// happened since the count it last saw, not what. Channels ring one on every send, so a loop
// that polls several of them can sleep until one has something instead of a fixed time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class Doorbell {
 public:
  void ring() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    rung_.notify_all();
  }
  [[nodiscard]] std::uint64_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Waits until the count has passed `seen`, or at most `limit`; answers the count then.
  std::uint64_t wait_past(std::uint64_t seen, std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(mutex_);
    rung_.wait_for(lock, limit, [&] { return count_ > seen; });
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable rung_;
  std::uint64_t count_ = 0;
};

}  // namespace platform
