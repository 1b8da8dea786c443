// The Source Control panel reads the status after every git job: `read_status` on a
// repository of 50,000 committed files (50 folders of 1,000), 2,000 of them changed and 500
// untracked files beside them, against git's own status command run alone with the same
// arguments and the same process handling, side by side in one run. Reading the output may add
// at most 5 % to git's time. A repository the user has not trusted costs one run more, the
// listing of its settings, and its status is read with what they name switched off; a trusted
// one is read as git reads it. The parse on its own is measured too, on the output git printed.
//
// Measured on the build machine while other builds ran (load 10 to 22 on 15 cores): six runs
// of 5 repetitions, alternating with the program as it was before repositories were trusted,
// medians of the ratios to git status alone: a trusted repository 0.99, an untrusted one 1.045
// (git status took 55 to 72 ms; the listing of the settings alone takes 2.3 ms); before, 1.00.
// The parse of its 61 kB (2,500 entries) 0.16 ms, 0.2 % of git's time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 1'000;
constexpr int kChanged = 2'000;
constexpr int kUntracked = 500;

const std::vector<std::string> kStatusArguments = {"status", "--porcelain=v1", "-z", "--branch",
                                                   "--untracked-files=all"};

bool git(const fs::path& root, std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = "git";
  command.arguments = {
      "-C", root.string(), "-c", "user.name=Bench", "-c", "user.email=bench@example.invalid"};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.environment.set("GIT_CONFIG_GLOBAL", "/dev/null").set("GIT_CONFIG_NOSYSTEM", "1");
  platform::process::RunOptions options;
  options.time_limit = std::chrono::minutes(5);
  auto ran = platform::process::run(std::move(command), options);
  return ran && ran->status.succeeded();
}

struct Repository {
  fs::path root;
  bool made = false;
  Repository() {
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    char pattern[] = "/tmp/tollix-git-status-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = fs::path(pattern) / "game";
    fs::create_directories(root);
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("module" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f)
        std::ofstream(folder / ("source" + std::to_string(f) + ".asm")) << "rts\n";
    }
    if (!git(root, {"init", "-q", "-b", "main"}) || !git(root, {"add", "-A"}) ||
        !git(root, {"commit", "-q", "-m", "all"}))
      return;
    // Every 25th file changed, spread over all folders; the untracked ones in a new folder.
    for (int i = 0; i < kChanged; ++i) {
      const int n = i * 25;
      std::ofstream(root / ("module" + std::to_string(n / kFilesPerFolder)) /
                    ("source" + std::to_string(n % kFilesPerFolder) + ".asm"))
          << "nop\nrts\n";
    }
    fs::create_directories(root / "new");
    for (int i = 0; i < kUntracked; ++i)
      std::ofstream(root / "new" / ("draft" + std::to_string(i) + ".asm")) << "brk\n";
    // The index's file times brought up to date once, as any earlier status would have.
    made = git(root, kStatusArguments);
  }
  ~Repository() {
    std::error_code ignored;
    fs::remove_all(root.parent_path(), ignored);
  }
};

Repository& repository() {
  static Repository made;
  return made;
}

void check_entries(benchmark::State& state, std::size_t entries) {
  state.counters["entries"] = static_cast<double>(entries);
  if (entries != kChanged + kUntracked) state.SkipWithError("the status is not read whole");
}

// What a job's status read does: the trust file looked up, for an untrusted repository the
// listing of its settings, then the status with its programs switched off.
void read_status_with(benchmark::State& state, const source_control::JobSettings& settings) {
  Repository& r = repository();
  if (!r.made) return state.SkipWithError("the repository could not be made");
  std::size_t entries = 0;
  for (auto _ : state) {
    auto access = source_control::repository_access(r.root, settings);
    if (!access) return state.SkipWithError(access.error().c_str());
    auto status = source_control::read_status(r.root, *access);
    if (!status) return state.SkipWithError(status.error().c_str());
    entries = status->entries.size();
  }
  check_entries(state, entries);
}

void BM_ReadStatus(benchmark::State& state) {
  source_control::JobSettings untrusted;
  untrusted.trust_file = repository().root.parent_path() / "no-trust-file.json";
  read_status_with(state, untrusted);
}

void BM_ReadStatusTrusted(benchmark::State& state) {
  source_control::JobSettings trusted;
  trusted.trust_file = repository().root.parent_path() / "trusted-repositories.json";
  if (git_trust::trust(repository().root, trusted.trust_file))
    return state.SkipWithError("the repository could not be trusted");
  read_status_with(state, trusted);
}

void BM_GitStatusAlone(benchmark::State& state) {
  Repository& r = repository();
  if (!r.made) return state.SkipWithError("the repository could not be made");
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto output = source_control::run_git(r.root, kStatusArguments);
    if (!output) return state.SkipWithError(output.error().c_str());
    bytes = output->size();
    benchmark::DoNotOptimize(output->data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ParseStatusOutput(benchmark::State& state) {
  Repository& r = repository();
  if (!r.made) return state.SkipWithError("the repository could not be made");
  const auto output = source_control::run_git(r.root, kStatusArguments);
  if (!output) return state.SkipWithError(output.error().c_str());
  std::size_t entries = 0;
  for (auto _ : state) {
    const auto status = source_control::parse_status(*output);
    entries = status.entries.size();
    benchmark::DoNotOptimize(status.entries.data());
  }
  check_entries(state, entries);
}

BENCHMARK(BM_GitStatusAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ReadStatusTrusted)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ParseStatusOutput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
