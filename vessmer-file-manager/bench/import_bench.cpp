// Importing a 20 KiB file into a D81 image of 144 files through the Commodore image provider
// (a staged, checked copy that replaces the image, synced), beside `cc1541 -f NAME -w FILE`
// writing the same file into a copy of the same image followed by `sync` of that image. The
// two take turns in every iteration, the one that goes first alternating; each starts from a
// fresh copy of the image made outside the timing. The counters are the medians and their
// ratio; the peer's figure is its two processes, started and waited for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"

namespace {

namespace fs = std::filesystem;

void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The base image and the file to import, in a private folder.
struct Setup {
  std::string folder, base, file, payload;
  bool ok = false;

  Setup() {
    folder = platform::files::make_private_folder("fm-import-bench").value_or("");
    if (folder.empty()) return;
    std::mt19937 random(20);
    payload.resize(20 * 1024);
    for (char& byte : payload) byte = static_cast<char>(random());
    file = folder + "/payload.prg";
    write_bytes(file, payload);
    std::vector<std::string> arguments{"-q", "-n", "BENCH"};
    for (int i = 0; i < 144; ++i) {
      const std::string host = folder + "/h" + std::to_string(i);
      write_bytes(host, payload.substr(0, 300 + static_cast<std::size_t>(i) * 7));
      arguments.insert(arguments.end(), {"-f", "f" + std::to_string(i), "-w", host});
    }
    base = folder + "/base.d81";
    arguments.push_back(base);
    auto made = bench_peer::run("cc1541", arguments);
    ok = made && made->exit_code == 0;
  }
  ~Setup() {
    if (!folder.empty()) (void)platform::files::remove_tree(folder);
  }
};

void import_beside_cc1541(benchmark::State& state) {
  static Setup setup;
  if (!setup.ok) {
    state.SkipWithError("cannot make the image with cc1541");
    return;
  }
  cbm_image::CbmImageProvider images;
  const std::string ours_image = setup.folder + "/ours.d81";
  const std::string theirs_image = setup.folder + "/theirs.d81";
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        fs::copy_file(setup.base, ours_image, fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        auto opened = images.open_write({images.id(), ours_image}, "PAYLOAD.PRG");
        if (!opened || !opened->upload->write_all(setup.payload) || !opened->upload->finish()) {
          state.SkipWithError("the import failed");
          return;
        }
        opened->upload.reset();
        ours.push_back(ms_since(start));
      } else {
        fs::copy_file(setup.base, theirs_image, fs::copy_options::overwrite_existing);
        auto wrote =
            bench_peer::run("cc1541", {"-q", "-f", "payload", "-w", setup.file, theirs_image});
        auto synced = bench_peer::run("sync", {theirs_image});
        if (!wrote || wrote->exit_code != 0 || !synced || synced->exit_code != 0) {
          state.SkipWithError("cc1541 or sync failed");
          return;
        }
        theirs.push_back(wrote->ms + synced->ms);
      }
    }
    ours_first = !ours_first;
  }
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["cc1541_sync_ms"] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
}
BENCHMARK(import_beside_cc1541)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
