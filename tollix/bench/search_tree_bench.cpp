// Search in Files over a project the size of a large one with its include folders: 50,000 text
// files of 1 to 41 KB in 250 folders (about 1 GB, search_tree.hpp), the whole job
// (`search::run_search`, as the search job runs it) beside `rg` as a user runs it, a whole process
// printing its matching lines with their numbers into a pipe: at its default threads, and on one
// thread (`-j1`). Three queries: a rare literal (30 hits), the same word without match case (45
// hits) and a common literal (1,515 hits). The three are run in turn, their order changing every
// round, on a warm cache; the figures are medians, the ratios the medians of each round's ratio.
// The job must take at most `rg`'s time at its default threads.
//
// It measures threads: run it unpinned and on two cores (`taskset -c 0,1`), e.g.
// `build/default/tollix/tollix_search_bench --benchmark_filter=BesideRipgrep`.
//
// Measured on the build machine (15 cores shared with other builds, the load average in the
// counters), medians of 11 rounds, ours / rg / rg -j1:
//   before the walk searched on several threads (load 31-34): rare 1,394 / 518 / 881 ms,
//   2.61 x rg; caseless 1,795 / 1,167 / 2,207 ms, 1.53 x; common 1,357 / 640 / 852 ms, 2.16 x.
//   on the cores less one, each file read once into the text it is matched in (load 22-23):
//   rare 199 / 273 / 631 ms, 0.76 x rg (0.33 x rg -j1); caseless 271 / 562 / 1,655 ms, 0.50 x
//   (0.17 x); common 177 / 296 / 600 ms, 0.61 x (0.30 x). One sitting before (load 18) gave
//   0.78, 0.48 and 0.76 x; four with runs of 8 files instead of 32 (loads 13 to 27) gave 0.82 to
//   0.94 x rg for the rare literal, 0.53 to 0.59 x caseless and 0.68 to 0.87 x common.
// On two cores (`taskset -c 10,11`, load 3-4, two runs of each by turns in one sitting) the
// cores less one left the job one thread against rg's two: rare 615-626 / 427-444 ms, 1.46-1.47 x
// rg; caseless 776-888 / 769-799 ms, 1.05-1.12 x; common 595-628 / 414-444 ms, 1.44-1.47 x. On
// every core, the pool's threads a little below the window's priority: rare 399-400 /
// 400-439 ms, 0.89-0.97 x; caseless 510-546 / 795-876 ms, 0.58-0.59 x; common 347-416 /
// 381-467 ms, 0.88-0.91 x.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "tollix/bench/search_tree.hpp"
#include "tollix/src/search/search.hpp"

namespace search_tree_bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 11;

using search_tree::kQueries;
using search_tree::Query;
using search_tree::Tree;
using search_tree::tree;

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

void BM_SearchTreeBesideRipgrep(benchmark::State& state) {
  const Query& query = kQueries[state.range(0)];
  Tree& t = tree();
  if (!t.made) {
    state.SkipWithError("the tree could not be made");
    return;
  }
  // A warm cache for every run, ours and the peer's.
  if (ours(query, t.root) < 0 || search_tree::ripgrep_ms(query, t.root, false) < 0) {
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
        times[which] = which == 0
                           ? ours(query, t.root)
                           : search_tree::ripgrep_ms(query, t.root, /*one_thread=*/which == 2);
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
