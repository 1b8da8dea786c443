// A workbench pane saves the File Manager's settings after every navigation. Each save reads
// the file again and merges the pane's settings into it; mostly nothing changed, and then the
// file is left alone instead of being replaced and synced. The two cases on a settings file
// with 20 recents, 20 bookmarks and 20 remote mounts: a save whose bytes equal the file's, and
// one that changes a column (written through a temporary file, synced, renamed, the folder
// synced).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"

namespace {

struct Folder {
  std::string path = platform::files::make_private_folder("fm-settings-bench").value_or("");
  ~Folder() { static_cast<void>(platform::files::remove_tree(path)); }
};

config::Config busy_settings() {
  config::Config c;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    c.recents.push_back({"local", "/home/ann/projects/demo-" + n});
    c.bookmarks.push_back({"ultimate:c64u.lan", "/Usb0/games/" + n});
    c.sshfs_connections.push_back({"ann@host" + n + ":/srv", "/mnt/srv" + n});
  }
  c.theme = "amber";
  c.font_size = 16;
  c.file.exact_size = true;
  return c;
}

void run(benchmark::State& state, bool changed) {
  Folder folder;
  const std::filesystem::path path = std::filesystem::path(folder.path) / "config.json";
  const config::Config on_disk = busy_settings();
  if (folder.path.empty() || !config::write_config_json(path, on_disk)) {
    state.SkipWithError("cannot write the settings file");
    return;
  }
  config::Config pane;
  config::merge_settings(pane, on_disk);
  bool flip = false;
  for (auto _ : state) {
    if (changed) {
      flip = !flip;
      pane.file.widths.name = flip ? 310 : 300;
    }
    if (!config::save_hosted(path, pane)) state.SkipWithError("save failed");
  }
}

void BM_HostedSaveUnchanged(benchmark::State& state) {
  run(state, false);
}
void BM_HostedSaveChanged(benchmark::State& state) {
  run(state, true);
}

BENCHMARK(BM_HostedSaveUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostedSaveChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
