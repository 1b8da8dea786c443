#include "platform/src/huge_pages.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

struct PopulatedAhead::Threads {
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::vector<std::thread> running;
};

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::size_t kStep = std::size_t{2} << 20;
constexpr std::size_t kThreads = 4;

}  // namespace

PopulatedAhead::PopulatedAhead(void* data, std::size_t size) {
  advise_huge_pages(data, size, Filling::Gradually);
#if defined(MADV_POPULATE_WRITE)
  if (size < 2 * kStep) {
    advise_huge_pages(data, size, Filling::AtOnce);
    return;
  }
  threads_ = std::make_unique<Threads>();
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  for (std::size_t t = 0; t < kThreads; ++t) {
    try {
      threads_->running.emplace_back([threads = threads_.get(), first, size, t] {
        // Each thread's stack is mapped before any populates: mapping waits while a step
        // holds the process's memory map.
        threads->go.wait(false, std::memory_order_acquire);
        const std::atomic<bool>* stop = &threads->stop;
        for (std::size_t at = t * kStep; at < size && !stop->load(std::memory_order_relaxed);
             at += kThreads * kStep) {
          // Whole pages around the step: the first may start before the buffer, in the
          // buffer's own mapping, and populating it writes nothing.
          const std::uintptr_t from = (first + at) & ~(kPage - 1);
          const std::uintptr_t to = first + std::min(size, at + kStep);
          static_cast<void>(
              ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE));
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  threads_->go.store(true, std::memory_order_release);
  threads_->go.notify_all();
#endif
}

PopulatedAhead::~PopulatedAhead() {
  if (!threads_) return;
  threads_->stop.store(true, std::memory_order_relaxed);
  threads_->go.store(true, std::memory_order_release);
  threads_->go.notify_all();
  for (std::thread& thread : threads_->running) thread.join();
}

}  // namespace platform
