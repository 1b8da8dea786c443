// Large buffers ask for huge pages. The first touch of every small page is a fault of its own,
// and on a virtualised host those faults are slow: filling a fresh 100 MB buffer page by page
// took most of a second here, while with huge pages that are populated at once before they are
// filled the same read took a tenth of that.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

enum class Filling : std::uint8_t {
  AtOnce,    // the whole buffer is written right away: populate it in one call
  Gradually  // it may never be filled: only ask for huge pages
};

inline void advise_huge_pages(void* data, std::size_t size, Filling filling) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (size < 2 * kHuge) return;
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (first + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (first + size) & ~(kHuge - 1);
  if (end <= begin) return;
  // Only advice: where the system has no huge pages, or cannot populate ahead (kernels before
  // 5.14), the buffer keeps small pages and is faulted in as it is written.
  auto* start = reinterpret_cast<void*>(begin);
  static_cast<void>(::madvise(start, end - begin, MADV_HUGEPAGE));
#if defined(MADV_POPULATE_WRITE)
  if (filling == Filling::AtOnce)
    static_cast<void>(::madvise(start, end - begin, MADV_POPULATE_WRITE));
#else
  static_cast<void>(filling);
#endif
}

// A buffer that is written from its start while its pages are populated on four threads of
// their own, taking its steps in turn: the system's zeroing of fresh memory (which on a
// virtualised host runs at about the speed of a pipe) then overlaps the writing instead of
// coming before it. Populating never changes a byte already written. Leaving the scope stops
// the threads after their current step; where no thread can be started the buffer is faulted
// in as it is written.
class PopulatedAhead {
 public:
  PopulatedAhead(void* data, std::size_t size);
  ~PopulatedAhead();
  PopulatedAhead(const PopulatedAhead&) = delete;
  PopulatedAhead& operator=(const PopulatedAhead&) = delete;

 private:
  struct Threads;
  std::unique_ptr<Threads> threads_;
};

}  // namespace platform
