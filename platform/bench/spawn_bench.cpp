// Starting a program from a process that holds much memory, as the workbench does when it
// builds or asks git while a large file is open: the start itself, and what the parent's next
// writes to its own memory cost afterwards (a start that copied the parent leaves every page
// of it to be copied again on its first write).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "platform/src/process.hpp"

namespace {

void BM_SpawnFromLargeParent(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  std::vector<unsigned char> held(bytes, 1);  // written, so resident
  constexpr std::size_t kPage = 4096;
  double touched_us = 0;
  for (auto _ : state) {
    platform::process::Command command;
    command.program = "/bin/true";
    auto child = platform::process::spawn(command);
    if (!child) {
      state.SkipWithError(child.error().message.c_str());
      return;
    }
    state.PauseTiming();
    (void)child->wait();
    const auto from = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < held.size(); at += kPage) ++held[at];
    touched_us +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(held.data());
  state.counters["parent_writes_after_us"] =
      benchmark::Counter(touched_us / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SpawnFromLargeParent)->Arg(0)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
