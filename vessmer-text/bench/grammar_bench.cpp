// Colouring a 1 MB document: the first job (a full parse, then the query, context walk and
// flattening over the requested rows) and the job after a one-char edit (incremental parse).
// A whole 1 MB file cannot be one request: each query cursor stops at 65,536 captures.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "vessmer-text/src/context/grammar/highlight.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text {
namespace {

constexpr std::size_t kSize = 1 << 20;

std::string repeat_to_size(std::string_view unit) {
  std::string text;
  text.reserve(kSize + unit.size());
  while (text.size() < kSize) text += unit;
  return text;
}

const std::string& c_source() {
  static const std::string text = repeat_to_size(
      "/* Copies a block of words. */\n"
      "static ULONG copy_words(UWORD *dst, const UWORD *src, int n) {\n"
      "  int i;\n"
      "  for (i = 0; i < n; ++i) {\n"
      "    dst[i] = src[i] + MAX_VALUE;\n"
      "  }\n"
      "  if (dst == NULL) return 0;\n"
      "  printf(\"copied %d\\n\", n);\n"
      "  return (ULONG)n;\n"
      "}\n\n");
  return text;
}

const std::string& js_source() {
  static const std::string text = repeat_to_size(
      "// Sums the sizes of the items.\n"
      "function total(items) {\n"
      "  let sum = 0;\n"
      "  for (const item of items) {\n"
      "    sum += item.size * 2;\n"
      "  }\n"
      "  console.log(`total ${sum}\\n`, null, true);\n"
      "  return sum;\n"
      "}\n\n");
  return text;
}

grammar::Deadline far() {
  return std::chrono::steady_clock::now() + std::chrono::minutes(1);
}

// `ranges` views of 4,000 chars (about a screenful of rows) spread over the file.
void first_job(benchmark::State& bench, std::string_view key, const std::string& source) {
  const Rope text = Rope::from_utf8(source);
  const std::size_t views = static_cast<std::size_t>(bench.range(0));
  // The query compiles once per process; keep it out of the figure.
  (void)grammar::highlight(text, key, {}, nullptr, far());
  std::vector<CharRange> ranges;
  for (std::size_t i = 0; i < views; ++i) {
    const std::size_t start = text.len_chars() / views * i;
    ranges.push_back({CharOffset{start}, CharOffset{start + 4000}});
  }
  for (auto _ : bench) {
    auto state = grammar::highlight(text, key, ranges, nullptr, far());
    if (!state) {
      bench.SkipWithError(state.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(state->paint.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * source.size()));
}

// The visible rows of a pane after an edit: an incremental parse and a small query.
void recolour_view_after_edit(benchmark::State& bench, std::string_view key,
                              const std::string& source) {
  Rope text = Rope::from_utf8(source);
  const CharOffset at{text.len_chars() / 2};
  const CharRange view[] = {{at - 2000, at + 2000}};
  auto first = grammar::highlight(text, key, view, nullptr, far());
  if (!first) {
    bench.SkipWithError(first.error().c_str());
    return;
  }
  for (auto _ : bench) {
    bench.PauseTiming();
    grammar::TreeSitterState kept = *first;
    Rope edited = text;
    grammar::apply_edit(kept, grammar::describe_edit(edited, at, at, " "));
    edited.insert(at, " ");
    bench.ResumeTiming();
    auto state = grammar::highlight(edited, key, view, &kept, far());
    if (!state) {
      bench.SkipWithError(state.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(state->paint.data());
  }
}

void BM_ColourC1MB(benchmark::State& bench) {
  first_job(bench, "c", c_source());
}
void BM_ColourJavaScript1MB(benchmark::State& bench) {
  first_job(bench, "javascript", js_source());
}
void BM_RecolourCViewAfterEdit(benchmark::State& bench) {
  recolour_view_after_edit(bench, "c", c_source());
}
void BM_RecolourJavaScriptViewAfterEdit(benchmark::State& bench) {
  recolour_view_after_edit(bench, "javascript", js_source());
}

BENCHMARK(BM_ColourC1MB)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourJavaScript1MB)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolourCViewAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolourJavaScriptViewAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vessmer_text
