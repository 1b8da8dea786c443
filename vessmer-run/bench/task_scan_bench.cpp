// The check whether an emulator already runs, which a deploy makes on the interface thread:
// one pass over /proc for a name no process has (the whole scan), on this machine as it is and
// with 300 more processes of this user, as on a busy desktop.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/src/process.hpp"
#include "vessmer-run/src/execute/task_scan.hpp"

namespace {

void scan_for_a_missing_emulator(benchmark::State& state) {
  std::vector<platform::process::Child> extra;
  for (int i = 0; i < state.range(0); ++i) {
    platform::process::Command sleeper;
    sleeper.program = "sleep";
    sleeper.arguments = {"600"};
    auto child = platform::process::spawn(sleeper);
    if (!child) {
      state.SkipWithError(child.error().message.c_str());
      return;
    }
    extra.push_back(std::move(*child));
  }
  for (auto _ : state) benchmark::DoNotOptimize(run::image_running("no-such-emulator"));
  state.counters["extra processes"] = static_cast<double>(state.range(0));
}
BENCHMARK(scan_for_a_missing_emulator)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
