// Work over a large text split into parts that need nothing from each other, run on a few
// threads: a loaded file of a hundred megabytes is read once per scan, and each scan is
// bound by one core's speed through memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace vessmer_text::parts {

// How many parts `bytes` are worth: one per 8 MiB, at most eight and at most one per core.
inline std::size_t count_for(std::size_t bytes) {
  constexpr std::size_t kBytesPerPart = std::size_t{8} << 20;
  if (bytes < 2 * kBytesPerPart) return 1;
  // Asked once: the C library reads a system file for it on every call, which a walk over
  // thousands of small files would pay for each of them.
  static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / kBytesPerPart, 1, std::min<std::size_t>(cores, 8));
}

// Runs `work(part)` for every part below `count`, each but the first on a thread of its own;
// a part that gets no thread runs here. Returns when all have run.
template <class Work>
void run(std::size_t count, const Work& work) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> here{0};
  for (std::size_t part = 1; part < count; ++part) {
    try {
      threads.emplace_back([&work, part] { work(part); });
    } catch (const std::system_error&) {
      here.push_back(part);
    }
  }
  for (const std::size_t part : here) work(part);
  for (auto& thread : threads) thread.join();
}

}  // namespace vessmer_text::parts
