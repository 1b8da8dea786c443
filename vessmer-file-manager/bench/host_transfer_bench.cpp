// Copies and moves between host folders as a user starts them, beside the programs a user
// would run instead, the file system named in each label:
// - a tree of 10,000 small files, and one 1 GiB file, copied into another folder on the same
//   file system through the transfer queue (enqueued, then polled as the File Manager polls it:
//   when the job's channel rings its bell, else on the 50 ms tick; or every millisecond to show
//   the job's own time), without a host and with a host
//   thread that grants every request at once, beside `cp -r` of the same tree, the two taking
//   turns at going first; each small tree is copied into a folder of its own and kept until
//   the end, each large file removed before the next copy;
// - the same small tree, and one 256 MiB file, moved through the transfer engine from the test
//   folder into the shared-memory folder (another file system) and back, beside `mv` of the
//   same tree each way followed by `sync -f` of its destination; each direction is timed on its
//   own and the pair summed.
// The trees are removed at the end. The counters are the medians of ours and of the peer (its
// processes started and waited for) and their ratio; the copies also give the medians of the
// processor time each side spent in user space and in the kernel (ours: every thread of the
// process, the host's and the poller's with the job's).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/doorbell.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/bench/file_system.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/transfer/transfer.hpp"

namespace {

namespace fs = std::filesystem;
const provider::ProviderId kLocal{"local"};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Processor time in user space and in the kernel, in milliseconds, of this process's threads
// (RUSAGE_SELF) or of its children waited for (RUSAGE_CHILDREN).
struct CpuTime {
  double user = 0, system = 0;
};
CpuTime cpu_time(int who) {
  struct rusage used {};
  ::getrusage(who, &used);
  const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return {ms(used.ru_utime), ms(used.ru_stime)};
}

// The processor times of a set of runs, one run each.
struct CpuTimes {
  std::vector<double> user, system;
  void add(const CpuTime& before, const CpuTime& after) {
    user.push_back(after.user - before.user);
    system.push_back(after.system - before.system);
  }
};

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

void make_large_file(const std::string& folder, int mebibytes) {
  fs::create_directories(folder);
  std::ofstream out(folder + "/large.bin", std::ios::binary);
  std::mt19937 random(11);
  std::string chunk(1 << 20, '\0');
  for (char& byte : chunk) byte = static_cast<char>(random());
  for (int i = 0; i < mebibytes; ++i) out.write(chunk.data(), std::streamsize(chunk.size()));
}

void make_gibibyte(const std::string& folder) {
  make_large_file(folder, 1024);
}
void make_256_mib(const std::string& folder) {
  make_large_file(folder, 256);
}

std::shared_ptr<router::ProviderRouter> host_router() {
  local::LocalServices services;
  services.no_trash = true;
  return std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
}

// Answers every approval the moment it arrives, blocked on the channel in between; what a job
// sent together is taken together.
class GrantingHost {
 public:
  GrantingHost() {
    auto [host, inbox] = approval::make_host();
    host_ = std::move(host);
    thread_ = std::thread([inbox = std::move(inbox)]() mutable {
      std::vector<approval::HostMessage> taken;
      while (inbox.receiver.recv_all(taken)) {
        for (auto& message : taken) {
          if (auto* asked = std::get_if<approval::Approval>(&message))
            asked->reply.send(std::nullopt);
        }
        taken.clear();
      }
    });
  }
  ~GrantingHost() {
    host_.reset();  // the last sender: the thread's receive ends
    thread_.join();
  }
  [[nodiscard]] const std::shared_ptr<approval::HostChannel>& host() const { return host_; }

 private:
  std::shared_ptr<approval::HostChannel> host_;
  std::thread thread_;
};

bool queue_copy(queue::TransferQueue& jobs, const std::string& from, const std::string& name,
                const std::string& to, std::chrono::milliseconds tick) {
  auto entries = jobs.router->list({kLocal, from});
  auto destination = jobs.router->location({kLocal, to});
  if (!entries || !destination) return false;
  for (const auto& entry : *entries) {
    if (entry.name != name) continue;
    queue::enqueue(jobs, {entry}, *destination, 0, transfer::TransferKind::Copy, 255);
    for (;;) {
      const std::uint64_t seen = jobs.bell->count();
      if (auto done = queue::poll_workers(jobs)) return done->outcome.has_value();
      jobs.bell->wait_past(seen, tick);
    }
  }
  return false;
}

// range(0): the polling tick in milliseconds (50 as the File Manager polls).
// The small tree's copies stay until the end, each in a folder of its own: ext4 without a
// journal passes over inodes freed in the last minutes when it makes new ones, so a copy made
// after another's removal would pay for that removal, and by how much depends on where the
// folder's inodes lie. The large file's copies are removed as they go (there is no room for all
// of them); one inode each, they meet nothing of the kind. The two copies take turns at going
// first either way.
void copy_beside_cp(benchmark::State& state, void (*make)(const std::string&),
                    const std::string& name, bool with_host, bool keep_copies) {
  const std::chrono::milliseconds tick(state.range(0));
  const std::string root = platform::files::make_private_folder("fm-copy-bench").value_or("");
  if (root.empty()) {
    state.SkipWithError("no folder for the trees");
    return;
  }
  const std::string source = root + "/src";
  make(source + "/" + name);
  std::optional<GrantingHost> granting;
  if (with_host) granting.emplace();
  queue::TransferQueue jobs;
  jobs.router = host_router();
  jobs.bell = std::make_shared<platform::Doorbell>();
  if (granting) jobs.host = granting->host();
  std::vector<double> ours, theirs;
  CpuTimes ours_cpu, theirs_cpu;
  int round = 0;
  const auto folder_for = [&](const char* whose) {
    const std::string folder = root + "/" + whose + std::to_string(keep_copies ? round : 0);
    fs::create_directories(folder);
    return folder;
  };
  const auto copy_ours = [&] {
    const std::string into = folder_for("ours");
    const CpuTime cpu_before = cpu_time(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    if (!queue_copy(jobs, source, name, into, tick)) {
      state.SkipWithError("the queue's copy failed");
      return false;
    }
    ours.push_back(ms_since(start));
    ours_cpu.add(cpu_before, cpu_time(RUSAGE_SELF));
    if (!keep_copies) (void)platform::files::remove_tree(into + "/" + name);
    return true;
  };
  const auto copy_theirs = [&] {
    const std::string into = folder_for("cp");
    const CpuTime cpu_before = cpu_time(RUSAGE_CHILDREN);
    auto copied = bench_peer::run("cp", {"-r", source + "/" + name, into + "/"});
    if (!copied || copied->exit_code != 0) {
      state.SkipWithError("cp failed");
      return false;
    }
    theirs.push_back(copied->ms);
    theirs_cpu.add(cpu_before, cpu_time(RUSAGE_CHILDREN));
    if (!keep_copies) (void)platform::files::remove_tree(into + "/" + name);
    return true;
  };
  for (auto _ : state) {
    const bool ours_first = round % 2 == 0;
    if (ours_first ? !copy_ours() || !copy_theirs() : !copy_theirs() || !copy_ours()) break;
    ++round;
  }
  if (!bench_files::finish_beside_peer(state, root, ours, theirs, "cp_ms")) return;
  state.counters["ours_user_ms"] = bench_peer::median(ours_cpu.user);
  state.counters["ours_sys_ms"] = bench_peer::median(ours_cpu.system);
  state.counters["cp_user_ms"] = bench_peer::median(theirs_cpu.user);
  state.counters["cp_sys_ms"] = bench_peer::median(theirs_cpu.system);
}

void copy_small_files(benchmark::State& state) {
  copy_beside_cp(state, make_small_tree, "small", false, true);
}
void copy_small_files_with_host(benchmark::State& state) {
  copy_beside_cp(state, make_small_tree, "small", true, true);
}
void copy_large_file(benchmark::State& state) {
  copy_beside_cp(state, make_gibibyte, "large", false, false);
}
void copy_large_file_with_host(benchmark::State& state) {
  copy_beside_cp(state, make_gibibyte, "large", true, false);
}
BENCHMARK(copy_small_files)
    ->Arg(50)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(copy_small_files_with_host)
    ->Arg(50)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(copy_large_file)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(copy_large_file_with_host)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

struct Places {
  std::string disk, memory;
  bool ok = false;
  Places() {
    disk = platform::files::make_private_folder("fm-move-bench").value_or("");
    memory = platform::files::make_private_folder("fm-move-bench", "/dev/shm").value_or("");
    struct stat a {
    }, b{};
    ok = !disk.empty() && !memory.empty() && ::stat(disk.c_str(), &a) == 0 &&
         ::stat(memory.c_str(), &b) == 0 && a.st_dev != b.st_dev;
  }
  ~Places() {
    if (!disk.empty()) (void)platform::files::remove_tree(disk);
    if (!memory.empty()) (void)platform::files::remove_tree(memory);
  }
};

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
  auto moved = bench_peer::run("mv", {from, to + "/"});
  auto synced = bench_peer::run("sync", {"-f", to});
  if (!moved || moved->exit_code != 0 || !synced || synced->exit_code != 0) return std::nullopt;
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
  make(disk_tree);
  auto router = host_router();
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
    auto back = there ? peer_move(places.memory + "/" + name, places.disk) : std::nullopt;
    if (!back) {
      state.SkipWithError("mv or sync failed");
      return;
    }
    theirs.push_back(*there + *back);
  }
  state.SetLabel(bench_files::file_system_of(places.disk) + " and " +
                 bench_files::file_system_of(places.memory));
  (void)platform::files::remove_tree(disk_tree);
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["mv_sync_ms"] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
}

void move_small_files(benchmark::State& state) {
  move_there_and_back(state, make_small_tree, "small");
}
void move_large_file(benchmark::State& state) {
  move_there_and_back(state, make_256_mib, "large");
}
BENCHMARK(move_small_files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(move_large_file)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
