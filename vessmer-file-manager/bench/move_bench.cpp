// Moving a tree of 10,000 small files, and one 256 MiB file, from the test folder into the
// shared-memory folder (another file system) and back through the transfer engine, beside
// Debian's `mv` of the same tree each way followed by `sync -f` of its destination. Both
// start from the same tree; each direction is timed on its own and the pair summed. The
// counters are the medians of ours and of the peer (its processes started and waited for)
// and their ratio.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/transfer/transfer.hpp"

namespace {

namespace fs = std::filesystem;
const provider::ProviderId kLocal{"local"};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The fixed seed gives the same names, sizes and bytes on every run: 100 folders of 100 files
// each, 10,000 in all. Each file is a prefix of one shared random buffer, so only the lengths
// differ.
void make_small_tree(const std::string& folder) {
  std::mt19937 random(10);
  std::string bytes(4096, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  for (int group = 0; group < 100; ++group) {
    const std::string sub = folder + "/g" + std::to_string(group);
    fs::create_directories(sub);
    for (int i = 0; i < 100; ++i) {
      const std::size_t size = 100 + random() % 4000;
      std::ofstream(sub + "/f" + std::to_string(i), std::ios::binary)
          .write(bytes.data(), std::streamsize(size));
    }
  }
}

// `folder` becomes a directory holding the one file, so the large case moves a named tree just as
// the small one does. 256 writes of the same 1 MiB chunk give 256 MiB.
void make_large_file(const std::string& folder) {
  fs::create_directories(folder);
  std::ofstream out(folder + "/large.bin", std::ios::binary);
  std::mt19937 random(11);
  std::string chunk(1 << 20, '\0');
  for (char& byte : chunk) byte = static_cast<char>(random());
  for (int i = 0; i < 256; ++i) out.write(chunk.data(), std::streamsize(chunk.size()));
}

// The two ends of the move, held for the life of the object; the destructor removes whichever
// folders were made, with anything a failed run left in them.
struct Places {
  std::string disk, memory;
  bool ok = false;
  Places() {
    disk = platform::files::make_private_folder("fm-move-bench").value_or("");
    memory = platform::files::make_private_folder("fm-move-bench", "/dev/shm").value_or("");
    struct stat a {
    }, b{};
    // Differing device numbers are what make this a move between file systems: on a single one a
    // rename would do, and no file data would be copied.
    ok = !disk.empty() && !memory.empty() && ::stat(disk.c_str(), &a) == 0 &&
         ::stat(memory.c_str(), &b) == 0 && a.st_dev != b.st_dev;
  }
  ~Places() {
    if (!disk.empty()) (void)platform::files::remove_tree(disk);
    if (!memory.empty()) (void)platform::files::remove_tree(memory);
  }
};

// The planner takes a listed entry rather than a path, so the parent is listed and searched for
// `name`. A failed listing, a missing name or any end state other than Completed gives false.
bool engine_move(const std::shared_ptr<router::ProviderRouter>& router, const std::string& from,
                 const std::string& name, const std::string& to) {
  auto entries = router->list({kLocal, from});
  if (!entries) return false;
  for (const auto& entry : *entries) {
    if (entry.name != name) continue;
    auto destination = router->location({kLocal, to});
    if (!destination) return false;
    auto state = transfer::plan(router, transfer::TransferKind::Move, entry, *destination, {},
                                nullptr, nullptr);
    return std::holds_alternative<queue::Completed>(state);
  }
  return false;
}

std::optional<double> peer_move(const std::string& from, const std::string& to) {
  // The trailing slash makes `mv` put the tree inside `to` under its own name, which is where the
  // way back looks for it.
  auto moved = bench_peer::run("mv", {from, to + "/"});
  auto synced = bench_peer::run("sync", {"-f", to});
  if (!moved || moved->exit_code != 0 || !synced || synced->exit_code != 0) return std::nullopt;
  // Only the two processes' own times are added, not the gap between them.
  return moved->ms + synced->ms;
}

void move_there_and_back(benchmark::State& state, void (*make)(const std::string&),
                         const std::string& name) {
  static Places places;
  if (!places.ok) {
    state.SkipWithError("the test folder and /dev/shm are not two file systems");
    return;
  }
  const std::string disk_tree = places.disk + "/" + name;
  // Made once, outside the timing. Each successful round trip ends with the tree back at this
  // path, so the engine and the peer can take it in turn without making it again.
  make(disk_tree);
  local::LocalServices services;
  services.no_trash = true;
  auto router = std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!engine_move(router, places.disk, name, places.memory) ||
        !engine_move(router, places.memory, name, places.disk)) {
      state.SkipWithError("the engine's move failed");
      return;
    }
    ours.push_back(ms_since(start));
    auto there = peer_move(disk_tree, places.memory);
    // The way back runs only after the way there succeeded, so a set `back` means `there` is set
    // too, and the sum below may dereference both.
    auto back = there ? peer_move(places.memory + "/" + name, places.disk) : std::nullopt;
    if (!back) {
      state.SkipWithError("mv or sync failed");
      return;
    }
    theirs.push_back(*there + *back);
  }
  (void)platform::files::remove_tree(disk_tree);
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["mv_sync_ms"] = peer_ms;
  // Below 1 the engine is the faster: 300 ms against 400 ms gives 0.75. A peer median of zero
  // gives 0 instead of a division by zero.
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
}

void move_small_files(benchmark::State& state) {
  move_there_and_back(state, make_small_tree, "small");
}
void move_large_file(benchmark::State& state) {
  move_there_and_back(state, make_large_file, "large");
}
// Real time, because the peer's work happens in child processes whose CPU time isn't this
// thread's. The benchmark's own time spans both movers; the counters tell them apart.
BENCHMARK(move_small_files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(move_large_file)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
