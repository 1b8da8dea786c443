// The Explorer lists its whole visible tree again from disk on the user-interface thread after
// every click: a project of 10,000 entries (10 folders of 10 folders of 98 files, and 9 files in
// each of the 10) with every folder expanded, `tree_list::rebuild` beside `find` printing the same
// tree (`-printf '%y %P\n'`), side by side in one run. The rebuild must take at most find's time
// and fit in a 16 ms frame.
//
// Measured on the build machine, shared with other builds (9 repetitions, median): rebuild
// 6.6 ms, find 9.9 ms (0.66x). While the listing asked the file system for each entry's type
// and made every row's text from a whole path, the rebuild took 28 ms (2.9x).
//
// On two cores of the build machine (release build, load average 9.4 to 11.5 from other builds;
// three runs of 9 repetitions each, by turns, medians): while each folder's entries were sorted
// as whole records (row, key and stored path, every move of one moving four strings), the
// rebuild took 11.0, 11.3 and 11.0 ms against find's 11.6, 12.9 and 9.5 ms (0.88 to 1.15x).
// Sorting small records of where each name and key lie in one buffer, most pairs told apart by
// their keys' first eight bytes, and walking into folders by their stored path text: rebuild
// 5.83, 5.82 and 5.80 ms against find's 13.2, 10.2 and 11.9 ms (0.44 to 0.57x).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/src/process.hpp"
#include "tollix/src/sidebar/sidebar_models.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 10;
constexpr int kSubfolders = 10;
constexpr int kFilesPerSubfolder = 98;
constexpr int kFilesPerFolder = 9;

struct Project {
  fs::path root;
  tree_list::TreeList tree;
  Project() {
    char pattern[] = "/tmp/tollix-sidebar-bench-XXXXXX";
    root = ::mkdtemp(pattern) ? fs::path(pattern) / "game" : fs::path();
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("part" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f)
        std::ofstream(folder / ("notes" + std::to_string(f) + ".txt")) << "x";
      for (int s = 0; s < kSubfolders; ++s) {
        const fs::path sub = folder / ("Module" + std::to_string(s));
        fs::create_directories(sub);
        for (int f = 0; f < kFilesPerSubfolder; ++f)
          std::ofstream(sub / ("src" + std::to_string(f) + ".asm")) << "rts\n";
      }
    }
    tree = sidebar::files_model({root});
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_directory()) tree.expanded.insert(entry.path().native());
    tree_list::rebuild(tree);
  }
  ~Project() {
    std::error_code ignored;
    fs::remove_all(root.parent_path(), ignored);
  }
};

Project& project() {
  static Project made;
  return made;
}

void BM_ExplorerRebuild(benchmark::State& state) {
  Project& p = project();
  for (auto _ : state) {
    tree_list::rebuild(p.tree);
    benchmark::DoNotOptimize(p.tree.rows.data());
  }
  // The project folder's own row, then its 10,000 entries.
  if (p.tree.rows.size() != 10'001) state.SkipWithError("the tree is not listed whole");
  state.counters["rows"] = static_cast<double>(p.tree.rows.size());
}

void BM_FindPrintf(benchmark::State& state) {
  Project& p = project();
  platform::process::Command command;
  command.program = "find";
  command.arguments = {p.root.string(), "-printf", "%y %P\n"};
  platform::process::RunOptions options;
  options.time_limit = std::chrono::minutes(1);
  std::size_t lines = 0;
  for (auto _ : state) {
    auto ran = platform::process::run(command, options);
    if (!ran || !ran->status.succeeded()) {
      state.SkipWithError("find did not run");
      break;
    }
    lines = static_cast<std::size_t>(std::count(ran->output.begin(), ran->output.end(), '\n'));
  }
  state.counters["rows"] = static_cast<double>(lines);
}

BENCHMARK(BM_ExplorerRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
