// Listing a host folder of 10,000 and of 100,000 entries through the local provider, beside
// `LC_ALL=C ls -lan` of the same folder, which also reads every entry's metadata and sorts
// the names. The two take turns in every iteration (the one that goes first alternates), so a
// machine busy with other work slows both alike; the counters are the medians of each and
// their ratio. ls's figure includes starting its process and writing its lines into a pipe.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"

namespace {

// A folder of `count` entries: files of a few bytes, one in ten a folder, one in a hundred a
// link, named as a project's files are.
class Folder {
 public:
  explicit Folder(int count) {
    auto made = platform::files::make_private_folder("fm-listing-bench");
    path_ = made.value_or("");
    if (path_.empty()) return;
    for (int i = 0; i < count; ++i) {
      const std::string name = path_ + "/part-" + std::to_string(i * 7919 % count) +
                               (i % 10 == 0  ? ""
                                : i % 3 == 0 ? ".prg"
                                             : ".asm");
      if (i % 10 == 0) {
        ::mkdir(name.c_str(), 0700);
      } else if (i % 100 == 1) {
        ::symlink("part-1.asm", name.c_str());
      } else {
        platform::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        (void)::write(fd.get(), "lda #$00\n", 9);
      }
    }
  }
  ~Folder() {
    if (!path_.empty()) (void)platform::files::remove_tree(path_);
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const Folder& folder_of(int count) {
  static std::map<int, std::unique_ptr<Folder>> folders;
  auto& folder = folders[count];
  if (!folder) folder = std::make_unique<Folder>(count);
  return *folder;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void list_beside_ls(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Folder& folder = folder_of(count);
  if (folder.path().empty()) {
    state.SkipWithError("cannot make the folder");
    return;
  }
  ::setenv("LC_ALL", "C", 1);
  local::LocalProvider provider({"local"});
  const provider::LocationId location{{"local"}, folder.path()};
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        const auto start = std::chrono::steady_clock::now();
        auto listed = provider.list(location);
        ours.push_back(ms_since(start));
        if (!listed || listed->size() != static_cast<std::size_t>(count)) {
          state.SkipWithError(listed ? "wrong count" : listed.error().message.c_str());
          return;
        }
        benchmark::DoNotOptimize(listed->data());
      } else {
        auto ran = bench_peer::run("ls", {"-lan", folder.path()});
        if (!ran || ran->exit_code != 0) {
          state.SkipWithError("ls failed");
          return;
        }
        theirs.push_back(ran->ms);
      }
    }
    ours_first = !ours_first;
  }
  const double ours_ms = bench_peer::median(ours);
  const double ls_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["ls_ms"] = ls_ms;
  state.counters["ratio"] = ls_ms > 0 ? ours_ms / ls_ms : 0;
}
BENCHMARK(list_beside_ls)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

}  // namespace
