// The bell every job channel of one File Manager rings: the approval inbox and the running
// transfer's worker. While jobs run, one waiting task at a time sleeps on it and answers a
// queue tick as soon as something arrives, so that an approval or a finished job is dealt with
// at once instead of at the next 50 ms timer.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/src/doorbell.hpp"

namespace app {

struct JobBell {
  platform::Doorbell bell;
  std::atomic<std::uint64_t> watcher{0};  // the waiting task that is out, 0 for none
  std::uint64_t last_watcher = 0;         // the update's own count

  // The waiter `id` is over: it answered, or its task was dropped unrun.
  void release(std::uint64_t id) { watcher.compare_exchange_strong(id, 0); }
};

}  // namespace app
