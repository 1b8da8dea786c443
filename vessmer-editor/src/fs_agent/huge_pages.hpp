// Large buffers that are filled at once ask for huge pages: the first touch of every small
// page is a fault of its own, and on a virtualised host the 25,000 faults of 100 MB take most
// of a second, while the 50 faults of its huge pages take a few milliseconds.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace fs_agent {

inline void advise_huge_pages(void* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (size < 2 * kHuge) return;
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (first + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (first + size) & ~(kHuge - 1);
  // Only advice: where the system has no huge pages the buffer simply keeps small ones.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace fs_agent
