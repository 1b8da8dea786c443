// A target that does, on purpose, each thing the driver must report: its input names the fault.
// check.sh runs the driver on each and reads what it says.
#include <sys/mman.h>

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {
// Kept out of the optimiser's sight, so each fault happens as written.
volatile int g_sink = 0;
}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view what(reinterpret_cast<const char*>(data), size);
  if (what == "read past the input") {
    g_sink = data[size];
  } else if (what == "signed overflow") {
    int big = INT_MAX - static_cast<int>(size) + 10;
    g_sink = big + static_cast<int>(size);
  } else if (what == "null write") {
    int* volatile nowhere = nullptr;
    *nowhere = 1;
  } else if (what == "abort") {
    std::abort();
  } else if (what == "spin") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < until) g_sink = g_sink + 1;
  } else if (what == "one large allocation") {
    auto block = std::make_unique<char[]>(600'000'000);
    g_sink = block[g_sink];
  } else if (what == "resident memory") {
    // Memory the allocator never sees, filled at once: the resident size is what tells.
    void* pages = ::mmap(nullptr, 600'000'000, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages != MAP_FAILED) ::munmap(pages, 600'000'000);
  }
  return 0;
}
