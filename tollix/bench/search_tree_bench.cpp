// Search in Files over a project the size of a large one with its include folders: 50,000 text
// files of 1 to 41 KB in 250 folders (about 1 GB, made in a temporary folder and removed
// after), the whole job (`search::run_search`, as the search job runs it) beside `rg` as a user
// runs it, a whole process printing its matching lines with their numbers into a pipe: at its
// default threads, and on one thread (`-j1`). Three queries: a rare literal (30 hits), the same
// word without match case (45 hits) and a common literal (1,515 hits). The three are run in
// turn, their order changing every round, on a warm cache; the figures are medians, the ratios
// the medians of each round's ratio. The job must take at most `rg`'s time at its default
// threads.
//
// Run it unpinned (it measures threads), e.g.
// `build/default/tollix/tollix_search_bench --benchmark_filter=BesideRipgrep`.
//
// Measured on the build machine (15 cores shared with other builds, the load average in the
// counters), medians of 11 rounds, ours / rg / rg -j1:
//   before the walk searched on several threads (load 31-34): rare 1,394 / 518 / 881 ms,
//   2.61 x rg; caseless 1,795 / 1,167 / 2,207 ms, 1.53 x; common 1,357 / 640 / 852 ms, 2.16 x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/search/search.hpp"

namespace search_tree_bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 250;
constexpr int kFilesPerFolder = 200;
constexpr std::size_t kSmallest = 1'000;
constexpr std::size_t kLargest = 41'000;
constexpr int kRounds = 11;

constexpr const char* kRare = "Frobnicate_Sprite";
constexpr const char* kRareUpper = "FROBNICATE_SPRITE";
constexpr const char* kCommon = "Sprite_Table";
constexpr int kRareHits = 30;
constexpr int kRareUpperHits = 15;
constexpr int kCommonHits = 1'515;

bool write_file(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == bytes.size();
}

// Assembler-like lines; the needles sit on lines of their own in the middle of their files,
// no file holding two.
struct Tree {
  fs::path root;
  bool made = false;
  std::uintmax_t bytes = 0;
  Tree() {
    char pattern[] = "/tmp/tollix-search-tree-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = pattern;
    static constexpr const char* kWords[] = {"lda",  "sta",  "ldx",  "jsr", "rts",  "inc",
                                             "bne",  "cmp",  "and",  "ora", "loop", "sprite_x",
                                             "frob", "next", "draw", "init"};
    std::mt19937 random(11);
    // A pool of lines that each file takes a stretch of, from a place of its own.
    std::vector<std::string> lines;
    for (int i = 0; i < 40'000; ++i)
      lines.push_back("  " + std::string(kWords[random() % 16]) + " $" +
                      std::to_string(random() % 65536) + " ; " + kWords[random() % 16] +
                      kWords[random() % 16] + "\n");
    constexpr int kFiles = kFolders * kFilesPerFolder;
    std::vector<int> order(kFiles);
    for (int i = 0; i < kFiles; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<const char*> needle(kFiles, nullptr);
    std::size_t next = 0;
    for (int i = 0; i < kRareHits; ++i) needle[static_cast<std::size_t>(order[next++])] = kRare;
    for (int i = 0; i < kRareUpperHits; ++i)
      needle[static_cast<std::size_t>(order[next++])] = kRareUpper;
    for (int i = 0; i < kCommonHits; ++i)
      needle[static_cast<std::size_t>(order[next++])] = kCommon;
    std::string text;
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("module" + std::to_string(d));
      std::error_code ec;
      fs::create_directory(folder, ec);
      if (ec) return;
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const std::size_t size = kSmallest + random() % (kLargest - kSmallest + 1);
        text.clear();
        for (std::size_t l = random() % lines.size(); text.size() < size; l = (l + 1) % lines.size())
          text += lines[l];
        text.resize(size);
        text.back() = '\n';
        if (const char* word = needle[static_cast<std::size_t>(d * kFilesPerFolder + f)]) {
          const std::size_t middle = text.find('\n', text.size() / 2);
          text.insert(middle == std::string::npos ? text.size() : middle + 1,
                      std::string("  jsr ") + word + "\n");
        }
        if (!write_file(folder / ("source" + std::to_string(f) + ".asm"), text)) return;
        bytes += text.size();
      }
    }
    made = true;
  }
  ~Tree() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
};

Tree& tree() {
  static Tree made;
  return made;
}

struct Query {
  const char* name;
  const char* pattern;
  search::SearchOptions options;
  std::vector<std::string> rg;  // before the thread option and the pattern
  std::uint64_t hits;
};
const Query kQueries[] = {
    {"rare", kRare, {.match_case = true}, {"-nF"}, kRareHits},
    {"caseless", kRare, {}, {"-nFi"}, kRareHits + kRareUpperHits},
    {"common", kCommon, {.match_case = true}, {"-nF"}, kCommonHits},
};

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The job's time, or a negative one when it did not find every needle.
double ours(const Query& query, const fs::path& root) {
  const auto start = Clock::now();
  auto answer = search::run_search({{root, search::RootKind::Project}}, query.pattern,
                                   search::pack_options(query.options));
  const double took = ms(Clock::now() - start);
  return answer && answer->hits.size() == query.hits ? took : -1;
}

// `rg` as a process, its lines read from its pipe; negative when it did not print every needle.
double ripgrep(const Query& query, const fs::path& root, bool one_thread) {
  platform::process::Command command;
  command.program = "rg";
  command.arguments = query.rg;
  if (one_thread) command.arguments.push_back("-j1");
  command.arguments.push_back(query.pattern);
  command.arguments.push_back(root.string());
  platform::process::RunOptions options;
  options.time_limit = std::chrono::minutes(2);
  const auto start = Clock::now();
  auto ran = platform::process::run(std::move(command), options);
  const double took = ms(Clock::now() - start);
  if (!ran || !ran->status.succeeded()) return -1;
  const auto lines = std::count(ran->output.begin(), ran->output.end(), '\n');
  return static_cast<std::uint64_t>(lines) == query.hits ? took : -1;
}

void BM_SearchTreeBesideRipgrep(benchmark::State& state) {
  const Query& query = kQueries[state.range(0)];
  Tree& t = tree();
  if (!t.made) {
    state.SkipWithError("the tree could not be made");
    return;
  }
  // A warm cache for every run, ours and the peer's.
  if (ours(query, t.root) < 0 || ripgrep(query, t.root, false) < 0) {
    state.SkipWithError("a search did not find every needle");
    return;
  }
  for (auto _ : state) {
    std::vector<double> job;
    std::vector<double> rg;
    std::vector<double> rg_one;
    std::vector<double> ratio;
    std::vector<double> ratio_one;
    for (int round = 0; round < kRounds; ++round) {
      double times[3] = {};
      // Each of the three first in turn.
      for (int k = 0; k < 3; ++k) {
        const int which = (round + k) % 3;
        times[which] =
            which == 0 ? ours(query, t.root) : ripgrep(query, t.root, /*one_thread=*/which == 2);
      }
      if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
        state.SkipWithError("a search did not find every needle");
        return;
      }
      job.push_back(times[0]);
      rg.push_back(times[1]);
      rg_one.push_back(times[2]);
      ratio.push_back(times[0] / times[1]);
      ratio_one.push_back(times[0] / times[2]);
    }
    double load[1] = {};
    ::getloadavg(load, 1);
    auto& c = state.counters;
    c["ours_ms"] = median(job);
    c["rg_ms"] = median(rg);
    c["rg_j1_ms"] = median(rg_one);
    c["ratio"] = median(ratio);
    c["ratio_j1"] = median(ratio_one);
    c["load"] = load[0];
    c["tree_MB"] = static_cast<double>(t.bytes) / 1e6;
  }
  state.SetLabel(query.name);
}
BENCHMARK(BM_SearchTreeBesideRipgrep)
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace search_tree_bench
