// Search in Files beside the command-line searchers, side by side in one run on a warm cache:
// `search::run_search` for a literal with a few hundred hits over a tree of 2,000 text files
// (200 MB) and over one of 50,000 small files, beside single-threaded `grep -rF -c` and
// `rg -j1 -F -c` on the same trees, each also case-insensitive and whole-word. Both peers
// count into a pipe (on the null device grep stops at its first match). The walk must take at
// most grep's time on both trees.
//
// Run it pinned to a quiet core, e.g. `taskset -c 9 build/default/tollix/tollix_search_bench
// --benchmark_filter='BM_(RunSearch|Grep|Ripgrep)'`: the peers inherit the pin, and the walk,
// which searches on the cores it may use less one, then searches on the job's thread alone, so
// all three run single-threaded on the same core. The walk on every core beside `rg` at its
// default threads is search_tree_bench.cpp.
//
// Measured on the build machine pinned to one core while other builds ran (real time, the
// median of three alternating runs):
//   2,000 x 100 KB   literal 102 ms, grep 117, rg 49; ignore case 133, grep 172, rg 164;
//                    whole word 89, grep 115, rg 52.
//   50,000 x 200 B   literal 140 ms, grep 189, rg 211; ignore case 142, grep 183, rg 210;
//                    whole word 144, grep 173, rg 207.
// Both trees are within grep's time (0.74x to 0.88x). The small-file tree took 190-220 ms
// (1.1x to 1.2x grep) before the walk matched a folder's small files in one pass, read into
// one reused buffer, made a file's path only at its first hit, and kept the files already
// read as bits in blocks of neighbouring inodes instead of one hash node per file. Most of
// what is left is the kernel's: an open, a status, a read and a close per file, one read
// fewer than grep makes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/search/search.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNeedle = "Frobnicate_Sprite";
constexpr int kNeedles = 300;

struct Shape {
  const char* name;
  int folders;
  int files_per_folder;
  std::size_t file_bytes;
};
constexpr Shape kShapes[] = {{"2000x100KB", 20, 100, 100'000}, {"50000x200B", 250, 200, 200}};

// Plain assembler-like lines; the needle sits on a few hundred of them, spread over the tree.
struct Tree {
  fs::path root;
  std::uint64_t hits = 0;
  explicit Tree(const Shape& shape) {
    char pattern[] = "/tmp/tollix-search-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root = pattern;
    static constexpr const char* kWords[] = {"lda",  "sta",  "ldx",  "jsr", "rts",  "inc",
                                             "bne",  "cmp",  "and",  "ora", "loop", "sprite_x",
                                             "frob", "next", "draw", "init"};
    std::mt19937 random(7);
    const int files = shape.folders * shape.files_per_folder;
    const int every = std::max(1, files / kNeedles);
    int index = 0;
    for (int d = 0; d < shape.folders; ++d) {
      const fs::path folder = root / ("part" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < shape.files_per_folder; ++f, ++index) {
        std::string text;
        text.reserve(shape.file_bytes + 64);
        while (text.size() < shape.file_bytes) {
          text += "  ";
          text += kWords[random() % 16];
          text += " $";
          text += std::to_string(random() % 65536);
          text += " ; ";
          text += kWords[random() % 16];
          text += kWords[random() % 16];
          text += '\n';
        }
        if (index % every == 0 && hits < kNeedles) {
          text.insert(text.find('\n', text.size() / 2), std::string("\n  jsr ") + kNeedle + "\n");
          ++hits;
        }
        std::ofstream(folder / ("src" + std::to_string(f) + ".asm"), std::ios::binary) << text;
      }
    }
  }
  ~Tree() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
};

Tree& tree(int shape) {
  static Tree big(kShapes[0]);
  static Tree many(kShapes[1]);
  return shape == 0 ? big : many;
}

struct Mode {
  const char* name;
  search::SearchOptions options;
  std::vector<std::string> grep;
  std::vector<std::string> rg;
};
const Mode kModes[] = {
    {"literal", {.match_case = true}, {"-rF", "-c"}, {"-j1", "-F", "-c"}},
    {"ignore-case", {}, {"-rFi", "-c"}, {"-j1", "-F", "-i", "-c"}},
    {"whole-word",
     {.match_case = true, .whole_word = true},
     {"-rFw", "-c"},
     {"-j1", "-F", "-w", "-c"}},
};

void BM_RunSearch(benchmark::State& state) {
  Tree& t = tree(static_cast<int>(state.range(0)));
  const Mode& mode = kModes[state.range(1)];
  const std::vector<search::SearchRoot> roots{{t.root, search::RootKind::Project}};
  std::uint64_t hits = 0;
  for (auto _ : state) {
    auto answer = search::run_search(roots, kNeedle, search::pack_options(mode.options));
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    hits = answer->hits.size();
  }
  if (hits != t.hits) state.SkipWithError("the walk did not find every needle");
  state.SetLabel(std::string(kShapes[state.range(0)].name) + " " + mode.name);
  state.counters["hits"] = static_cast<double>(hits);
}

// The sum of the per-file counts the peer printed ("path:count" lines).
void peer(benchmark::State& state, const char* program, bool grep) {
  Tree& t = tree(static_cast<int>(state.range(0)));
  const Mode& mode = kModes[state.range(1)];
  platform::process::Command command;
  command.program = program;
  command.arguments = grep ? mode.grep : mode.rg;
  command.arguments.push_back(kNeedle);
  command.arguments.push_back(t.root.string());
  platform::process::RunOptions options;
  options.time_limit = std::chrono::minutes(2);
  options.output_limit = std::size_t{64} << 20;
  std::uint64_t hits = 0;
  for (auto _ : state) {
    auto ran = platform::process::run(command, options);
    if (!ran) {
      state.SkipWithError("the peer did not run");
      break;
    }
    hits = 0;
    std::size_t at = 0;
    while (at < ran->output.size()) {
      std::size_t end = ran->output.find('\n', at);
      if (end == std::string::npos) end = ran->output.size();
      const std::size_t colon = ran->output.rfind(':', end);
      if (colon != std::string::npos && colon >= at)
        hits += std::stoull(ran->output.substr(colon + 1, end - colon - 1));
      at = end + 1;
    }
  }
  if (hits != t.hits) state.SkipWithError("the peer did not find every needle");
  state.SetLabel(std::string(kShapes[state.range(0)].name) + " " + mode.name);
  state.counters["hits"] = static_cast<double>(hits);
}

void BM_Grep(benchmark::State& state) {
  peer(state, "grep", true);
}
void BM_Ripgrep(benchmark::State& state) {
  peer(state, "rg", false);
}

// Both trees made and read once before the first timing, so every run meets a warm cache.
void warm(const benchmark::State&) {
  for (int shape = 0; shape < 2; ++shape)
    static_cast<void>(
        search::run_search({{tree(shape).root, search::RootKind::Project}}, kNeedle, 1));
}

void shapes(benchmark::internal::Benchmark* b) {
  for (int shape = 0; shape < 2; ++shape)
    for (int mode = 0; mode < 3; ++mode) b->Args({shape, mode});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Setup(warm);
}

BENCHMARK(BM_RunSearch)->Apply(shapes);
BENCHMARK(BM_Grep)->Apply(shapes);
BENCHMARK(BM_Ripgrep)->Apply(shapes);

}  // namespace
