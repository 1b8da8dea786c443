// A session save on a settings file that has grown with use: 1,000 projects, each with a
// 20-tab editor session. Every save reads the whole file, changes the open project's record
// and replaces the file; it runs after every split drag and bookmark. The file work itself is
// measured, and what the UI thread pays for a save handed to the session writer: alone (the
// writer idle) and in a burst (saves arriving while one is written). Each in a folder on the
// disk and in one in memory (/dev/shm), to tell the file work from the syncs to the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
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
    record.bookmarks.entries.push_back({1,
                                        bookmarks::InRoot{bookmarks::kProjectRoot, "src/main.asm"},
                                        bookmarks::BookmarkKind::File, std::nullopt});
    record.bookmarks.next_id = 1;
  }
  for (int r = 0; r < 10; ++r)
    config.recent_projects.push_back("/home/user/Tollix/project-" + std::to_string(r));
  return config;
}

// A grown settings file in a fresh folder under `base`, removed when it goes.
class GrownFile {
 public:
  explicit GrownFile(const char* base)
      : folder_(std::string(base) + "/tollix-settings-bench-XXXXXX") {
    if (::mkdtemp(folder_.data()) == nullptr) {
      failure_ = "no temporary folder";
      return;
    }
    if (auto failed = tollix_config::write_config_file(file(), grown())) failure_ = *failed;
  }
  ~GrownFile() { fs::remove_all(folder_); }
  GrownFile(const GrownFile&) = delete;
  GrownFile& operator=(const GrownFile&) = delete;

  [[nodiscard]] fs::path file() const { return fs::path(folder_) / "config.json"; }
  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::string folder_;
  std::optional<std::string> failure_;
};

constexpr const char* kOpen = "/home/user/Tollix/project-500";

// The open project's session with a caret that moved, as a save stores it.
tollix_config::Change session_change(std::uint64_t caret) {
  return [session = twenty_tabs(kOpen, caret), caret](tollix_config::TollixConfig& c) {
    c.sidebar_width = 240.0f + static_cast<float>(caret % 100);
    c.last_project = kOpen;
    c.projects[kOpen].editor_session = session;
  };
}

void file_work(benchmark::State& state, const char* base) {
  const GrownFile grown_file(base);
  if (grown_file.failure()) {
    state.SkipWithError(grown_file.failure()->c_str());
    return;
  }
  std::uint64_t caret = 0;
  auto save = [&] {
    return tollix_config::change_file(grown_file.file(), session_change(++caret));
  };
  // The first save of a run reads and writes every record; the ones after it are measured.
  if (auto failed = save()) state.SkipWithError(failed->c_str());
  for (auto _ : state) {
    if (auto failed = save()) state.SkipWithError(failed->c_str());
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(grown_file.file()));
}

// The UI thread's part of a save: the session copied and handed to the writer. With `burst`
// the saves come one after another while the writer works; else each finds it idle.
void ui_thread_share(benchmark::State& state, const char* base, bool burst) {
  const GrownFile grown_file(base);
  if (grown_file.failure()) {
    state.SkipWithError(grown_file.failure()->c_str());
    return;
  }
  tollix_config::SessionWriter& writer = tollix_config::session_writer();
  tollix_config::SaveOutcomes replies;
  std::uint64_t caret = 0;
  writer.save(grown_file.file(), kOpen, session_change(++caret), replies.reply);
  writer.flush();
  for (auto _ : state) {
    writer.save(grown_file.file(), kOpen, session_change(++caret), replies.reply);
    if (!burst) {
      state.PauseTiming();
      writer.flush();
      state.ResumeTiming();
    }
  }
  writer.flush();
  for (auto got = replies.inbox.try_receive(); got.poll == jobs::Poll::Answer;
       got = replies.inbox.try_receive()) {
    if (*got.value) state.SkipWithError((*got.value)->c_str());
  }
}

const char* on_disk() {
  static const std::string folder = fs::temp_directory_path().string();
  return folder.c_str();
}
constexpr const char* kInMemory = "/dev/shm";

void BM_SaveProjectSessionOnDisk(benchmark::State& state) {
  file_work(state, on_disk());
}
void BM_SaveProjectSessionInMemory(benchmark::State& state) {
  file_work(state, kInMemory);
}
void BM_SessionSaveUiThreadOnDisk(benchmark::State& state) {
  ui_thread_share(state, on_disk(), false);
}
void BM_SessionSaveUiThreadInMemory(benchmark::State& state) {
  ui_thread_share(state, kInMemory, false);
}
void BM_SessionSaveUiThreadBurstOnDisk(benchmark::State& state) {
  ui_thread_share(state, on_disk(), true);
}
void BM_SessionSaveUiThreadBurstInMemory(benchmark::State& state) {
  ui_thread_share(state, kInMemory, true);
}
BENCHMARK(BM_SaveProjectSessionOnDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProjectSessionInMemory)->Unit(benchmark::kMillisecond);
// Each of these waits a whole file write between its timed parts: a fixed count keeps the run
// short.
BENCHMARK(BM_SessionSaveUiThreadOnDisk)->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_SessionSaveUiThreadInMemory)->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_SessionSaveUiThreadBurstOnDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionSaveUiThreadBurstInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
