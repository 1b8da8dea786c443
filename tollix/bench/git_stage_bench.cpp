// Stage of every file the Source Control panel lists, all marked, in a repository of 100,000
// new files (100 folders of 1,000) beside one commit: the Stage job as the panel runs it,
// against `git add -A` of the same repository run alone with the same process handling, side
// by side in one run. The job may take at most twice git's time. Before each run the index goes
// back to the commit's, outside the time measured.
//
// Measured on the build machine while other builds ran (load 10 on 15 cores), five runs each,
// medians: git add -A 1,569 ms, the Stage job 1,715 ms (1.09 times). Before, when the paths went
// on git's command line, the job failed at once: "Argument list too long".
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tollix/src/source_control/git_status.hpp"
#include "tollix/src/source_control/source_control.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1'000;
constexpr std::size_t kFiles = std::size_t{kFolders} * kFilesPerFolder;

struct Repository {
  fs::path root;
  std::vector<std::string> listed;
  bool made = false;
  Repository() {
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    char pattern[] = "/tmp/tollix-git-stage-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = fs::path(pattern) / "game";
    fs::create_directories(root);
    std::ofstream(root / "main.asm") << "rts\n";
    if (!source_control::run_git(root, {"init", "-q", "-b", "main"}) ||
        !source_control::run_git(root, {"add", "main.asm"}) ||
        !source_control::run_git(
            root, {"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid", "commit",
                   "-q", "-m", "first"}))
      return;
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("module" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f)
        std::ofstream(folder / ("source" + std::to_string(f) + ".asm")) << "nop\n";
    }
    auto status = source_control::read_status(root);
    if (!status) return;
    listed = source_control::unstaged_entries(status->entries);
    made = listed.size() == kFiles;
  }
  // The index as the commit left it.
  bool reset() const { return source_control::run_git(root, {"read-tree", "HEAD"}).has_value(); }
  [[nodiscard]] std::size_t staged() const {
    auto status = source_control::read_status(root);
    return status ? source_control::staged_entries(status->entries).size() : 0;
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

template <class Stage>
void staging(benchmark::State& state, Stage stage) {
  Repository& r = repository();
  if (!r.made) return state.SkipWithError("the repository could not be made");
  for (auto _ : state) {
    state.PauseTiming();
    if (!r.reset()) return state.SkipWithError("the index could not be reset");
    state.ResumeTiming();
    if (auto failed = stage(r)) return state.SkipWithError(failed->c_str());
  }
  const std::size_t staged = r.staged();
  state.counters["staged"] = static_cast<double>(staged);
  if (staged != kFiles) state.SkipWithError("not every file was staged");
}

void BM_GitAddAll(benchmark::State& state) {
  staging(state, [](const Repository& r) -> std::optional<std::string> {
    auto added = source_control::run_git(r.root, {"add", "-A"});
    if (!added) return added.error();
    return std::nullopt;
  });
}

void BM_StageAllMarked(benchmark::State& state) {
  staging(state, [](const Repository& r) {
    source_control::JobSettings settings;
    settings.trust_file = r.root.parent_path() / "no-trust-file.json";
    return source_control::run_job(r.root, source_control::git_job::Stage{}, r.listed, settings)
        .error;
  });
}

BENCHMARK(BM_GitAddAll)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_StageAllMarked)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace
