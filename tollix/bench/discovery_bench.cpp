// How long one probe of tool discovery takes: a program that answers at once, one that writes
// a megabyte on its error stream before its banner, one that leaves a child holding its output
// open, and one that never exits, which the 20-second bound ends.
//
// Measured on the build machine beside other builds: at once 2.8 ms, a megabyte first 14 ms,
// a child left behind 4.3 ms, never exits 20.0 s (one iteration).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tollix/src/discovery/tools/discovery.hpp"

namespace {

namespace fs = std::filesystem;

// A shell script in a folder of its own, removed with it.
class Program {
 public:
  explicit Program(const std::string& body) {
    std::string folder = (fs::temp_directory_path() / "discovery-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return;
    folder_ = folder;
    path_ = folder_ / "acme";
    std::ofstream(path_) << "#!/bin/sh\n" << body;
    ::chmod(path_.c_str(), 0700);
  }
  ~Program() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path folder_;
  fs::path path_;
};

void probe(benchmark::State& state, const char* body) {
  const Program program(body);
  const discovery::tool_probe::Run run{{"--version"}, "This is ACME", std::nullopt, false};
  for (auto _ : state) {
    discovery::ToolState found = discovery::probe_tool(program.path(), run, {});
    if (std::holds_alternative<discovery::tool_state::Missing>(found)) state.SkipWithError("?");
    benchmark::DoNotOptimize(found);
  }
}

void BM_ProbeAnswersAtOnce(benchmark::State& state) {
  probe(state, "echo 'This is ACME, release 0.97'\n");
}
void BM_ProbeAMegabyteBeforeTheBanner(benchmark::State& state) {
  probe(state, "head -c 1048576 /dev/zero | tr '\\0' x >&2; echo 'This is ACME' >&2\n");
}
void BM_ProbeAChildLeftBehind(benchmark::State& state) {
  probe(state, "sleep 60 & echo 'This is ACME'\n");
}
void BM_ProbeNeverExits(benchmark::State& state) {
  probe(state, "exec sleep 60\n");
}

}  // namespace

BENCHMARK(BM_ProbeAnswersAtOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeAMegabyteBeforeTheBanner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeAChildLeftBehind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeNeverExits)->Unit(benchmark::kMillisecond)->Iterations(1);
