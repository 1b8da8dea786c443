// How long one probe of tool discovery takes: a program that answers at once, one that writes
// a megabyte on its error stream before its banner, one that leaves a child holding its output
// open, and one that never exits, which the 20-second bound ends.
//
// And `tollix --discover` as users run it, whole process, beside the same look-ups by hand in
// the shell (`command -v` of every file name the catalogue knows, `java -version` and
// `acme --version`), by turns, each run in a home folder of its own: the manifest's host is the
// build's, which this machine cannot reach (the fetch ends at once with curl's error).
//
// Measured on the build machine beside other builds: at once 2.8 ms, a megabyte first 14 ms,
// a child left behind 4.3 ms, never exits 20.0 s (one iteration).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "tollix/src/discovery/catalogue.hpp"

#include "tollix/src/discovery/tools/discovery.hpp"

extern char** environ;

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

// One whole run of `argv` with HOME set to `home`, its output thrown away; its wall time.
double run_ms(const std::vector<std::string>& argv, const std::string& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("HOME=") && !std::string_view(*e).starts_with("XDG_"))
      env.emplace_back(*e);
  env.push_back("HOME=" + home);
  std::vector<char*> args, vars;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), vars.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned) waitpid(pid, &status, 0);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// What a person types to learn the same: where each of the catalogue's file names is on PATH,
// which Java and which ACME they are.
std::string look_ups_by_hand() {
  std::set<std::string> names;
  for (const discovery::KnownTool& tool : discovery::known_tools())
    for (const std::string_view name : tool.file_names) names.emplace(name);
  std::string script = "command -v";
  for (const std::string& name : names) script += " '" + name + "'";
  return script + "; java -version; acme --version";
}

void BM_DiscoverAgainstLookUpsByHand(benchmark::State& state) {
  // TOLLIX_BENCH_PROGRAM names another build to measure instead (an earlier one, to compare).
  const char* other = std::getenv("TOLLIX_BENCH_PROGRAM");
  const std::vector<std::string> ours{other != nullptr && *other != 0 ? other : TOLLIX_EXE,
                                      "--discover"};
  const std::vector<std::string> by_hand{"/bin/sh", "-c", look_ups_by_hand()};
  for (auto _ : state) {
    std::vector<double> mine, theirs;
    for (int pair = 0; pair < 11; ++pair) {
      for (int side = 0; side < 2; ++side) {
        auto home = platform::files::make_private_folder("discover-bench-home");
        if (!home) {
          state.SkipWithError("no temporary folder");
          return;
        }
        const double ms = run_ms(side == 0 ? ours : by_hand, *home);
        static_cast<void>(platform::files::remove_tree(*home));
        if (ms < 0) {
          state.SkipWithError(side == 0 ? "tollix --discover failed" : "the shell failed");
          return;
        }
        (side == 0 ? mine : theirs).push_back(ms);
      }
    }
    state.counters["discover_ms"] = median(mine);
    state.counters["by_hand_ms"] = median(theirs);
    state.counters["ratio"] = median(mine) / median(theirs);
  }
}

BENCHMARK(BM_DiscoverAgainstLookUpsByHand)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProbeAnswersAtOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeAMegabyteBeforeTheBanner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeAChildLeftBehind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeNeverExits)->Unit(benchmark::kMillisecond)->Iterations(1);
