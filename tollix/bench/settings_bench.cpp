// A session save on a settings file that has grown with use: 1,000 projects, each with a
// 20-tab editor session. Every save reads the whole file, changes the open project's record
// and replaces the file; it runs after every split drag and bookmark, so it has to stay well
// inside one frame. Measured in a folder on the disk and in one in memory (/dev/shm), to tell
// the file work from the syncs to the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tollix/src/settings/tollix_config.hpp"

namespace {

namespace fs = std::filesystem;

session::EditorSession twenty_tabs(const std::string& folder, std::uint64_t caret) {
  session::EditorSession s;
  for (int i = 0; i < 20; ++i) {
    session::EditorLeaf leaf;
    leaf.path = folder + "/src/module_" + std::to_string(i) + ".asm";
    leaf.caret = caret + static_cast<std::uint64_t>(i);
    leaf.scroll = 40;
    leaf.focused = i == 0;
    leaf.folds = {12, 80};
    s.tabs.push_back({"module_" + std::to_string(i) + ".asm", std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, session::PaneConfig::leaf(std::move(leaf))});
  }
  return s;
}

tollix_config::TollixConfig grown() {
  tollix_config::TollixConfig config;
  for (int p = 0; p < 1000; ++p) {
    const std::string folder = "/home/user/Tollix/project-" + std::to_string(p);
    tollix_config::ProjectConfig& record = config.projects[folder];
    record.active_target = "c64";
    record.editor_session = twenty_tabs(folder, 100);
    record.bookmarks.entries.push_back(
        {1, bookmarks::InRoot{bookmarks::kProjectRoot, "src/main.asm"}, bookmarks::BookmarkKind::File,
         std::nullopt});
    record.bookmarks.next_id = 1;
  }
  for (int r = 0; r < 10; ++r)
    config.recent_projects.push_back("/home/user/Tollix/project-" + std::to_string(r));
  return config;
}

void save_session(benchmark::State& state, const char* base) {
  std::string folder = std::string(base) + "/tollix-settings-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path file = fs::path(folder) / "config.json";
  const tollix_config::TollixConfig config = grown();
  if (auto failed = tollix_config::write_config_file(file, config)) {
    state.SkipWithError(failed->c_str());
    return;
  }
  const std::string open = "/home/user/Tollix/project-500";
  std::uint64_t caret = 0;
  auto save = [&] {
    ++caret;
    return tollix_config::change_file(file, [&](tollix_config::TollixConfig& c) {
      c.sidebar_width = 240.0f + static_cast<float>(caret % 100);
      c.last_project = open;
      c.projects[open].editor_session = twenty_tabs(open, caret);
    });
  };
  // The first save of a run reads and writes every record; the ones after it are measured.
  if (auto failed = save()) state.SkipWithError(failed->c_str());
  for (auto _ : state) {
    if (auto failed = save()) state.SkipWithError(failed->c_str());
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
  fs::remove_all(folder);
}

void BM_SaveProjectSessionOnDisk(benchmark::State& state) {
  save_session(state, fs::temp_directory_path().c_str());
}
void BM_SaveProjectSessionInMemory(benchmark::State& state) {
  save_session(state, "/dev/shm");
}
BENCHMARK(BM_SaveProjectSessionOnDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProjectSessionInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
