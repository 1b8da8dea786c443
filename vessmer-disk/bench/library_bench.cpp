// The library's work beside the peers doing the same work: a D64 with 61 programs of 1 to
// 4 KiB and a D81 with 144, written here and by `cc1541 -q -m`; every file of those images
// extracted to a folder here and by `cbmconvert -N -d`; the images listed here and by
// `cc1541 IMAGE`; one more file imported into the full image here (a staged edit) and by
// cc1541. Our side runs in this process and keeps its synced write; the peer runs as its own
// process, started directly, and its start (the same program run with nothing to do: it prints
// its usage) is taken off its time, so work is compared with work. Each iteration runs ours,
// the peer and the peer's start in turn; the counters are the medians of those runs (at least
// five alternating pairs) and `ratio`, ours over the peer's work.
//
// The peer's work is measured twice. `peer_work_ms` is wall time less the start's wall time;
// on a loaded machine both carry the scheduler's delays, so it swings between runs.
// `peer_cpu_work_ms` is the CPU time the kernel charged the peer (user and system, as
// `perf stat` counts its task clock) less that of its start: the peer only reads and writes
// the page cache and never waits on the disk, so its CPU time is its work, without the
// delays. `ratio_cpu` is ours over that, and `ratio_cpu_both` our own CPU time (this
// thread's, which leaves out the time our syncs wait for the disk) over that: CPU work against
// CPU work.
//
// The peers do not sync what they write; the write cases also time the two syncs of our safe
// write alone, in the same iterations (a file of the image's size written and renamed with
// and without them), and give the ratios without them.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairs = 21;

struct Folder {
  Folder() : path(*platform::files::make_private_folder("vessmer-disk-bench")) {}
  ~Folder() { (void)platform::files::remove_tree(path); }
  std::string path;
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double thread_cpu_ms() {
  timespec t{};
  (void)::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The program's absolute path from PATH, resolved once in this process.
std::string resolve(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    const std::string candidate = folders.substr(at, end - at) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

struct PeerRun {
  bool succeeded = false;
  double ms = 0;
  double cpu_ms = 0;  // user and system time of the peer's process
};

double ms_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
}

// One run of the peer, started directly in `folder` with its output thrown away.
PeerRun run_peer(const std::string& program, const std::vector<std::string>& args,
                 const std::string& folder) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = Clock::now();
  pid_t pid = -1;
  const bool spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (spawned) {
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
  }
  const double elapsed = ms_since(start);
  return {spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0, elapsed,
          ms_of(usage.ru_utime) + ms_of(usage.ru_stime)};
}

struct Workload {
  Folder folder;
  disk::DiskFormat format;
  disk::DiskImageRequest request;
  std::vector<std::string> cc1541_args;
  std::string image;  // the workload's image, as this library writes it
};

std::string extension(disk::DiskFormat format) {
  return format == disk::DiskFormat::D64 ? ".d64" : ".d81";
}

std::unique_ptr<Workload> workload(disk::DiskFormat format) {
  const std::size_t count = format == disk::DiskFormat::D64 ? 61 : 144;
  auto w = std::make_unique<Workload>();
  w->format = format;
  w->request = {"BENCH", "ZQ", {}, format};
  w->cc1541_args = {"-q", "-m", "-n", "BENCH"};
  std::mt19937 random(44);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string path = w->folder.path + "/p" + std::to_string(i) + ".prg";
    std::string bytes(1024 + random() % 3073, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string name = "p" + std::to_string(i);
    w->request.files.push_back({path, name, disk::DiskFileType::Prg});
    w->cc1541_args.insert(w->cc1541_args.end(), {"-f", name, "-w", path});
  }
  w->image = w->folder.path + "/image" + extension(format);
  (void)disk::create_image(w->request, w->image, false);
  return w;
}

// What the safe write's two syncs cost: a file of the image's size written new and renamed into
// place, with and without the sync of the file before the rename and of the folder after it.
// Its files go with the workload's folder.
class SyncProbe {
 public:
  SyncProbe(std::string folder, std::size_t size)
      : folder_(std::move(folder)),
        temp_(folder_ + "/.sync-probe"),
        target_(folder_ + "/sync-probe"),
        bytes_(size, 0x5A) {}
  double once(bool synced) const {
    (void)::unlink(target_.c_str());
    const auto start = Clock::now();
    const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return 0.0;
    const bool written =
        ::pwrite(fd, bytes_.data(), bytes_.size(), 0) == static_cast<ssize_t>(bytes_.size());
    if (synced) (void)::fsync(fd);
    ::close(fd);
    (void)::rename(temp_.c_str(), target_.c_str());
    if (synced) {
      const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      (void)::fsync(dir);
      ::close(dir);
    }
    return written ? ms_since(start) : 0.0;
  }

 private:
  std::string folder_;
  std::string temp_;
  std::string target_;
  std::vector<std::uint8_t> bytes_;
};

// The two sides of a case. `prepare` runs untimed before each side's run (both sides then write
// into the same state: a new image where none is, an empty folder, a fresh copy). With a
// `probe`, each iteration also times the syncs of a write of that size.
struct Side {
  std::function<void()> prepare;
  std::function<bool()> ours;
  std::string peer;
  std::function<std::vector<std::string>()> peer_args;
  std::string peer_folder;
  std::optional<SyncProbe> probe;
};

void compare(benchmark::State& state, const Side& side) {
  const std::string peer = resolve(side.peer);
  if (peer.empty()) {
    state.SkipWithError((side.peer + " is not installed").c_str());
    return;
  }
  std::vector<double> ours;
  std::vector<double> ours_cpu;
  std::vector<double> theirs;
  std::vector<double> starts;
  std::vector<double> their_cpu;
  std::vector<double> start_cpu;
  std::vector<double> synced;
  std::vector<double> unsynced;
  for (auto _ : state) {
    if (side.prepare) side.prepare();
    const double cpu_start = thread_cpu_ms();
    auto start = Clock::now();
    if (!side.ours()) {
      state.SkipWithError("our side failed");
      return;
    }
    ours.push_back(ms_since(start));
    ours_cpu.push_back(thread_cpu_ms() - cpu_start);
    state.SetIterationTime(ours.back() / 1000);
    if (side.prepare) side.prepare();
    const PeerRun run = run_peer(peer, side.peer_args(), side.peer_folder);
    if (!run.succeeded) {
      state.SkipWithError((side.peer + " failed").c_str());
      return;
    }
    theirs.push_back(run.ms);
    their_cpu.push_back(run.cpu_ms);
    const PeerRun bare = run_peer(peer, {}, side.peer_folder);
    starts.push_back(bare.ms);
    start_cpu.push_back(bare.cpu_ms);
    if (side.probe) {
      synced.push_back(side.probe->once(true));
      unsynced.push_back(side.probe->once(false));
    }
  }
  const double mine = median(ours);
  const double work = median(theirs) - median(starts);
  const double cpu_work = median(their_cpu) - median(start_cpu);
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters["ours_ms"] = mine;
  state.counters["peer_ms"] = median(theirs);
  state.counters["peer_start_ms"] = median(starts);
  state.counters["peer_work_ms"] = work;
  state.counters["peer_cpu_work_ms"] = cpu_work;
  state.counters["ratio"] = ratio(mine, work);
  state.counters["ratio_cpu"] = ratio(mine, cpu_work);
  state.counters["ours_cpu_ms"] = median(ours_cpu);
  state.counters["ratio_cpu_both"] = ratio(median(ours_cpu), cpu_work);
  if (side.probe) {
    const double syncs = median(synced) - median(unsynced);
    state.counters["syncs_ms"] = syncs;
    state.counters["ratio_without_syncs"] = ratio(mine - syncs, work);
    state.counters["ratio_cpu_without_syncs"] = ratio(mine - syncs, cpu_work);
  }
}

void BM_Write(benchmark::State& state, disk::DiskFormat format) {
  const auto w = workload(format);
  const std::string ours = w->folder.path + "/ours" + extension(format);
  const std::string theirs = w->folder.path + "/peer" + extension(format);
  compare(state,
          {[&] {
             (void)::unlink(ours.c_str());
             (void)::unlink(theirs.c_str());
           },
           [&] { return disk::create_distribution_image(w->request, ours).has_value(); }, "cc1541",
           [&] {
             auto args = w->cc1541_args;
             args.push_back(theirs);
             return args;
           },
           w->folder.path,
           SyncProbe(w->folder.path, format == disk::DiskFormat::D64 ? 174848 : 819200)});
}

// Every linear file of the listing streamed into a new host file of its host name.
bool extract_all(const std::string& image, const std::string& folder) {
  auto listing = disk::read_image(image);
  if (!listing) return false;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (const auto& entry : listing->entries) {
    if (!entry.linear) continue;
    auto stream = disk::read_file(*listing, entry.name);
    if (!stream) return false;
    const std::string path = folder + "/" + entry.host_name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (;;) {
      auto n = stream->read(buffer);
      if (!n) ok = false;
      if (!n || *n == 0) break;
      if (::write(fd, buffer.data(), *n) != static_cast<ssize_t>(*n)) {
        ok = false;
        break;
      }
    }
    ::close(fd);
    if (!ok) return false;
  }
  return true;
}

void BM_Extract(benchmark::State& state, disk::DiskFormat format) {
  const auto w = workload(format);
  const std::string out = w->folder.path + "/out";
  compare(state, {[&] {
                    (void)platform::files::remove_tree(out);
                    (void)::mkdir(out.c_str(), 0700);
                  },
                  [&] { return extract_all(w->image, out); }, "cbmconvert",
                  [&] {
                    return std::vector<std::string>{"-N", "-d", w->image};
                  },
                  out, std::nullopt});
}

void BM_List(benchmark::State& state, disk::DiskFormat format) {
  const auto w = workload(format);
  compare(state,
          {nullptr, [&] { return disk::read_image(w->image).has_value(); }, "cc1541",
           [&] { return std::vector<std::string>{w->image}; }, w->folder.path, std::nullopt});
}

// The image of the workload, copied afresh (untimed) before each import into it.
void BM_Import(benchmark::State& state, disk::DiskFormat format) {
  const auto w = workload(format);
  const std::string staged = w->folder.path + "/staged" + extension(format);
  const std::string host = w->folder.path + "/new.prg";
  std::ofstream(host, std::ios::binary) << std::string(1000, 'x');
  auto listing = disk::read_image(w->image);
  if (!listing) {
    state.SkipWithError(disk::fmt_image_error(listing.error()).c_str());
    return;
  }
  compare(state, {[&] {
                    std::filesystem::copy_file(w->image, staged,
                                               std::filesystem::copy_options::overwrite_existing);
                  },
                  [&] {
                    return mutate::apply(staged, *listing, mutate::Import{host, "new"}).has_value();
                  },
                  "cc1541",
                  [&] { return std::vector<std::string>{"-q", "-f", "new", "-w", host, staged}; },
                  w->folder.path, std::nullopt});
}

void pairs(benchmark::internal::Benchmark* b) {
  b->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Write, d64_61_vs_cc1541, disk::DiskFormat::D64)->Apply(pairs);
BENCHMARK_CAPTURE(BM_Write, d81_144_vs_cc1541, disk::DiskFormat::D81)->Apply(pairs);
BENCHMARK_CAPTURE(BM_Extract, d64_61_vs_cbmconvert, disk::DiskFormat::D64)->Apply(pairs);
BENCHMARK_CAPTURE(BM_Extract, d81_144_vs_cbmconvert, disk::DiskFormat::D81)->Apply(pairs);
BENCHMARK_CAPTURE(BM_List, d64_61_vs_cc1541, disk::DiskFormat::D64)->Apply(pairs);
BENCHMARK_CAPTURE(BM_List, d81_144_vs_cc1541, disk::DiskFormat::D81)->Apply(pairs);
BENCHMARK_CAPTURE(BM_Import, d64_61_vs_cc1541, disk::DiskFormat::D64)->Apply(pairs);
BENCHMARK_CAPTURE(BM_Import, d81_144_vs_cc1541, disk::DiskFormat::D81)->Apply(pairs);

}  // namespace
