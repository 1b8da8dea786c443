// libFuzzer calls this with each input; the target's fuzz_one does the work.
#include <cstddef>
#include <cstdint>

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_one(data, size);
  return 0;
}

// A quarantine of freed blocks must not count against the memory limit as a blow-up would
// (the default keeps 256 MB of them resident); allocation stacks stay deep enough to tell who
// asked.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:malloc_context_size=20";
}
// An undefined behaviour report says where it came from.
extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}
