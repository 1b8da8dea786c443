// A row menu is built on the screen thread whenever it opens or its row's first bytes come
// back: one build for a classified C64 program (the shared setup read, the emulator's program
// searched along a PATH of twelve folders, the machine note, the open refusal's metadata
// query), for an Amiga executable (its emulator chosen from the setup too) and for a folder
// (no setup at all), beside one read and parse of the same setup file alone.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/app/context/row_menu.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace {

struct Folder {
  std::string path = platform::files::make_private_folder("fm-row-menu-bench").value_or("");
  std::optional<std::string> saved_path;
  app::FileManager fm;

  Folder() {
    if (const char* old = std::getenv("PATH")) saved_path = old;
    // The emulator is in the last of twelve folders, as on a desktop with many tools.
    std::string search;
    for (int i = 0; i < 12; ++i) {
      const std::string bin = path + "/bin" + std::to_string(i);
      ::mkdir(bin.c_str(), 0700);
      search += (i ? ":" : "") + bin;
    }
    std::ofstream(path + "/bin11/x64sc") << "#!/bin/sh\n";
    ::chmod((path + "/bin11/x64sc").c_str(), 0700);
    ::setenv("PATH", search.c_str(), 1);
    ::mkdir((path + "/work").c_str(), 0700);
    ::mkdir((path + "/work/src").c_str(), 0700);
    std::ofstream(path + "/work/game.prg") << std::string("\x01\x08\x0b\x08", 4);
    std::ofstream(path + "/work/hunk") << std::string("\x00\x00\x03\xf3", 4);
    // A setup of the size people keep: a few machines and tools.
    std::ofstream(path + "/setup.json")
        << R"({"machines": [{"id": "u", "name": "Desk", "kind": "c64u", "address": "192.168.1.64"},)"
           R"( {"id": "m", "name": "Mega", "kind": "mega65", "address": "192.168.1.65"},)"
           R"( {"id": "a", "name": "Vampire", "kind": "apollo", "address": "192.168.1.66",)"
           R"( "drawer": "Work:dev"}], "defaults": {"c64u": "u", "apollo": "a"},)"
           R"( "tools": {"amiberry": {"config": "/opt/amiga/a1200.uae"},)"
           R"( "kickassembler": {"program": "/opt/kick/KickAss.jar"},)"
           R"( "acme": {"program": "/usr/bin/acme"}, "vasm": {"program": "/opt/vasm/vasmm68k_mot"}}})";

    auto local = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
    fm.local_provider = local;
    fm.router = std::make_shared<router::ProviderRouter>(local);
    fm.keychain = keychain::unsupported();
    fm.setup_path = path + "/setup.json";
    const auto here = *local::location_for_path({"local"}, path + "/work");
    fm.left = pane::make(here);
    pane::apply_listing(fm.left, *local->list(here.id));
    fm.right = pane::make(*local::location_for_path({"local"}, path + "/work/src"));
  }
  ~Folder() {
    if (saved_path) {
      ::setenv("PATH", saved_path->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    static_cast<void>(platform::files::remove_tree(path));
  }

  const provider::ProviderEntry* row(const std::string& name) {
    const provider::ProviderEntry* entry =
        pane::entry_by_id(fm.left, {fm.left.location.id, path + "/work/" + name});
    if (entry) fm.left.cursor = entry->id;
    return entry;
  }
};

void build(benchmark::State& state, const char* name, run::FileProbe probe) {
  Folder folder;
  const provider::ProviderEntry* row = folder.row(name);
  if (folder.path.empty() || !row) return state.SkipWithError("no folder");
  for (auto _ : state) {
    auto items = run::row_menu_items(folder.fm, app::Side::Left, *row, probe);
    benchmark::DoNotOptimize(items.data());
  }
}

void BM_RowMenuC64Program(benchmark::State& state) {
  build(state, "game.prg", run::probe::Known{0, 0x0801, false});
}
void BM_RowMenuAmigaExecutable(benchmark::State& state) {
  build(state, "hunk", run::probe::Known{3, 0, false});
}
void BM_RowMenuFolder(benchmark::State& state) {
  build(state, "src", run::probe::Known{});
}

void BM_SetupLoadAlone(benchmark::State& state) {
  Folder folder;
  if (folder.path.empty()) return state.SkipWithError("no folder");
  for (auto _ : state) {
    auto document = setup_store::load(folder.fm.setup_path);
    benchmark::DoNotOptimize(document.has_value());
  }
}

BENCHMARK(BM_RowMenuC64Program)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowMenuAmigaExecutable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowMenuFolder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupLoadAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
