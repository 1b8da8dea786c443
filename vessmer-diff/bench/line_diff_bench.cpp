// The line diff on two 1,000,000-line files that differ in 1% of their lines. Set
// VESSMER_DIFF_BENCH_DIR to also write the pair there (old.txt, new.txt) for comparisons.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include "vessmer-diff/src/histogram.hpp"
#include "vessmer-diff/src/lib.hpp"

namespace {

constexpr int kLines = 1'000'000;

// Source-like lines; every hundredth line on average is replaced, deleted, or gets a new
// line inserted before it.
std::pair<std::string, std::string> make_pair() {
  std::mt19937_64 rng(20261215);
  auto line = [&](std::uint64_t n) {
    return "    lda #$" + std::to_string(n % 256) + " ; step " + std::to_string(n) +
           " of the loop\n";
  };
  std::string old_text;
  std::string new_text;
  for (int i = 0; i < kLines; ++i) {
    const std::string l = line(static_cast<std::uint64_t>(i));
    old_text += l;
    if (rng() % 100 != 0) {
      new_text += l;
      continue;
    }
    switch (rng() % 3) {
      case 0:
        new_text += "    ; changed " + std::to_string(rng()) + "\n";
        break;
      case 1:
        break;
      default:
        new_text += "    ; inserted " + std::to_string(rng()) + "\n";
        new_text += l;
    }
  }
  if (const char* dir = std::getenv("VESSMER_DIFF_BENCH_DIR")) {
    std::ofstream(std::string(dir) + "/old.txt", std::ios::binary) << old_text;
    std::ofstream(std::string(dir) + "/new.txt", std::ios::binary) << new_text;
  }
  return {std::move(old_text), std::move(new_text)};
}

const std::pair<std::string, std::string>& inputs() {
  static const auto pair = make_pair();
  return pair;
}

// Everything a diff pane redraw costs: splitting, hashing and the diff.
void BM_DiffLinesMillion(benchmark::State& state) {
  const auto& [old_text, new_text] = inputs();
  std::size_t ops = 0;
  for (auto _ : state) {
    const diff::LineDiff result = diff::diff_lines(old_text, new_text);
    ops = result.ops.size();
    benchmark::DoNotOptimize(result.ops.data());
  }
  state.counters["ops"] = static_cast<double>(ops);
}
BENCHMARK(BM_DiffLinesMillion)->Unit(benchmark::kMillisecond);

// The histogram step alone, on lines already collected and hashed.
void BM_HistogramMillion(benchmark::State& state) {
  const auto& [old_text, new_text] = inputs();
  const auto old_lines = diff::collect_lines(old_text, 0, UINT64_MAX);
  const auto new_lines = diff::collect_lines(new_text, 0, UINT64_MAX);
  for (auto _ : state) {
    auto ops = histogram::diff(old_lines, new_lines);
    benchmark::DoNotOptimize(ops.data());
  }
}
BENCHMARK(BM_HistogramMillion)->Unit(benchmark::kMillisecond);

}  // namespace
