// One keystroke of the Docs search field: `docs::search` over a large Amiga catalogue (5 MB of
// autodoc-shaped text in 60 documents of some 3,000 function sections) beside
// `grep -c -i -F` over the same text in one file, in one run. grep is a whole process (its
// start is part of it); the search is the work one keystroke does in the update. Each query
// runs against both: a single letter found in every section but no title (the list fills at
// 500 at once), a prefix of a function name, the whole name, and a word found nowhere. The
// search must stay within grep's time and inside a 16 ms frame.
//
// Measured on the build machine (load average 7 to 10 from other builds, medians of three
// runs, grep in the C.UTF-8 locale): "e" 0.16 ms against grep's 9.1 ms, "AllocMem" 1.52 ms
// against 10.7 ms, "AllocMem1" 1.06 ms against 7.1 ms, "quartzite" 1.25 ms against 14.1 ms:
// at most 0.15 of grep's time, a tenth of a frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/catalog/docs_search.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTextSize = std::size_t{5} << 20;
constexpr int kDocuments = 60;

constexpr const char* kWords[] = {
    "memory", "task",  "signal", "message", "port",    "library", "device",  "request",
    "buffer", "list",  "node",   "vector",  "pointer", "flags",   "size",    "returns",
    "caller", "freed", "system", "opened",  "window",  "screen",  "region",  "layer",
    "bitmap", "rast",  "font",   "timer",   "quantum", "public",  "private", "exclusive",
};
constexpr const char* kVerbs[] = {"Alloc", "Free", "Open", "Close", "Add",  "Remove",
                                  "Find",  "Get",  "Set",  "Wait",  "Lock", "Obtain"};
constexpr const char* kNouns[] = {"Mem", "Signal", "Port",   "Device", "Library",   "Task",
                                  "Vec", "Window", "Screen", "Region", "Semaphore", "Entry"};

// The catalogue and the same text as one file, made once for the whole run.
struct Catalogue {
  docs::Catalogue documents;
  fs::path file;
  Catalogue() {
    std::mt19937 random(42);
    auto pick = [&](const auto& list) { return list[random() % (sizeof(list) / sizeof(list[0]))]; };
    std::vector<docs::DocEntry> entries;
    std::string all;
    const std::size_t per_document = kTextSize / kDocuments;
    for (int d = 0; d < kDocuments; ++d) {
      std::string body = "# lib" + std::to_string(d) + ".doc\n\n";
      for (int f = 0; body.size() < per_document; ++f) {
        const std::string name = std::string(pick(kVerbs)) + pick(kNouns) + std::to_string(f);
        body += "## " + name + "\n\n   NAME\n\t" + name + " -- " + pick(kWords) + " " +
                pick(kWords) + "\n\n   SYNOPSIS\n\tresult = " + name +
                "(arg1, arg2)\n\tD0              A0    D1\n\n   FUNCTION\n";
        for (int line = 0; line < 12; ++line) {
          body += "\t";
          for (int w = 0; w < 9; ++w) body += std::string(pick(kWords)) + " ";
          body += "\n";
        }
        body += "\n   RESULT\n\tresult - the " + std::string(pick(kWords)) + "\n\n";
      }
      all += body;
      entries.push_back(
          docs::DocEntry::make("NDK Autodocs", "lib" + std::to_string(d) + ".doc", body));
    }
    documents = docs::share(std::move(entries));
    std::string name = (fs::temp_directory_path() / "tollix-docs-bench-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    ::close(fd);
    file = name;
    std::ofstream(file, std::ios::binary) << all;
  }
  ~Catalogue() {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
};

const Catalogue& catalogue() {
  static const Catalogue shared;
  return shared;
}

constexpr const char* kQueries[] = {"e", "AllocMem", "AllocMem1", "quartzite"};

void docs_search(benchmark::State& state) {
  const Catalogue& c = catalogue();
  const std::string query = kQueries[state.range(0)];
  state.SetLabel(query);
  std::size_t rows = 0;
  for (auto _ : state) {
    tree_list::TreeList list = docs::search(c.documents, query);
    rows = list.rows.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}
BENCHMARK(docs_search)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void grep_count(benchmark::State& state) {
  const Catalogue& c = catalogue();
  const std::string query = kQueries[state.range(0)];
  state.SetLabel(query);
  for (auto _ : state) {
    auto ran =
        platform::process::run({.program = "grep",
                                .arguments = {"-c", "-i", "-F", "--", query, c.file.string()},
                                .working_folder = {}},
                               {});
    // grep exits 1 when no line matches.
    if (!ran) state.SkipWithError("grep did not run");
    benchmark::DoNotOptimize(ran);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextSize));
}
BENCHMARK(grep_count)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
