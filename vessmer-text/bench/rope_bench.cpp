// Figures for the rope that documents keep their text in: building from a large text,
// single-character edits against std::string, line conversions and copies; and the folds
// found on opening a text and again after a typed character, on every shape of text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vessmer-text/bench/file_shapes.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/fold.hpp"
#include "vessmer-text/src/lines.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text {
namespace {

constexpr std::size_t kTextBytes = 100u << 20;

// About 100 MB of source-like lines, with a few multi-byte characters.
const std::string& big_text() {
  static const std::string text = [] {
    std::string s;
    s.reserve(kTextBytes + 128);
    std::mt19937 rng(1);
    for (std::size_t line = 0; s.size() < kTextBytes; ++line) {
      s += "loop_";
      s += std::to_string(line);
      s += ":  lda #$";
      s += std::to_string(rng() % 256);
      s += line % 7 == 0 ? "  ; z\xC3\xA4hler \xE2\x86\x92 next\n" : "  ; counter\n";
    }
    return s;
  }();
  return text;
}

const Rope& big_rope() {
  static const Rope rope = Rope::from_utf8(big_text());
  return rope;
}

void BM_RopeFromString100MB(benchmark::State& state) {
  const std::string& text = big_text();
  for (auto _ : state) {
    Rope rope = Rope::from_utf8(text);
    benchmark::DoNotOptimize(rope.len_chars());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RopeFromString100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Rope100kRandomInserts(benchmark::State& state) {
  std::mt19937_64 rng(2);
  for (auto _ : state) {
    Rope rope = big_rope();
    for (int i = 0; i < 100000; ++i) rope.insert(CharOffset{rng() % (rope.len_chars() + 1)}, "x");
    benchmark::DoNotOptimize(rope.len_bytes());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Rope100kRandomInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// One random single-character insert per iteration, for the same text in both forms.
void BM_RopeInsertOne(benchmark::State& state) {
  Rope rope = big_rope();
  std::mt19937_64 rng(3);
  for (auto _ : state) rope.insert(CharOffset{rng() % (rope.len_chars() + 1)}, "x");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RopeInsertOne);

void BM_StringInsertOne(benchmark::State& state) {
  // Room reserved up front, so the figure is the move of the tail and not a reallocation.
  std::string text;
  text.reserve(big_text().size() + (1u << 20));
  text = big_text();
  std::mt19937_64 rng(3);
  for (auto _ : state) {
    text.insert(rng() % (text.size() + 1), 1, 'x');
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringInsertOne)->Unit(benchmark::kMicrosecond);

// Typing into a 100 MB document: each character is one replace with its history step.
void BM_DocumentTypeOne(benchmark::State& state) {
  TextDocument doc = TextDocument::from_decoded({big_text(), {}});
  std::mt19937_64 rng(8);
  for (auto _ : state) {
    const CharOffset at{rng() % (doc.len_chars() + 1)};
    benchmark::DoNotOptimize(doc.replace(at, at, "x"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DocumentTypeOne);

void BM_CharToLine(benchmark::State& state) {
  const Rope& rope = big_rope();
  std::mt19937_64 rng(4);
  for (auto _ : state)
    benchmark::DoNotOptimize(rope.char_to_line(CharOffset{rng() % (rope.len_chars() + 1)}));
}
BENCHMARK(BM_CharToLine);

// Offsets within 64 KB of each other, as an editor's caret and visible rows are.
void BM_CharToLineNearby(benchmark::State& state) {
  const Rope& rope = big_rope();
  std::mt19937_64 rng(7);
  const std::size_t base = rope.len_chars() / 2;
  for (auto _ : state)
    benchmark::DoNotOptimize(rope.char_to_line(CharOffset{base + rng() % 65536}));
}
BENCHMARK(BM_CharToLineNearby);

void BM_LineToChar(benchmark::State& state) {
  const Rope& rope = big_rope();
  std::mt19937_64 rng(5);
  for (auto _ : state) benchmark::DoNotOptimize(rope.line_to_char(rng() % rope.len_lines()));
}
BENCHMARK(BM_LineToChar);

// A line's bounds (its start, its content's end, the next line's start), as every shown row
// and every colouring request asks for them.
void BM_LineRange(benchmark::State& state) {
  const Rope& rope = big_rope();
  std::mt19937_64 rng(5);
  for (auto _ : state) benchmark::DoNotOptimize(lines::line_range(rope, rng() % rope.len_lines()));
}
BENCHMARK(BM_LineRange);

void BM_CharToByte(benchmark::State& state) {
  const Rope& rope = big_rope();
  std::mt19937_64 rng(6);
  for (auto _ : state)
    benchmark::DoNotOptimize(rope.char_to_byte(CharOffset{rng() % (rope.len_chars() + 1)}));
}
BENCHMARK(BM_CharToByte);

// A copy shares the tree: the same cost for 1 KB as for 100 MB.
void BM_RopeCopy(benchmark::State& state) {
  const Rope small = Rope::from_utf8(std::string(1024, 'a'));
  const Rope& rope = state.range(0) == 0 ? small : big_rope();
  for (auto _ : state) {
    Rope copy = rope;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_RopeCopy)->Arg(0)->Arg(1);

// A character typed, then taken back, at the top of a text of `blocks` labelled, indented
// blocks: the folds below move by no lines, so finding them again costs the same however many
// the text has.
void BM_RefoldTypedCharacter(benchmark::State& state) {
  std::string source;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    source += "block" + std::to_string(i) + ":\n    lda #1\n    rts\n";
  Rope text = Rope::from_utf8(source);
  std::vector<FoldRange> ranges = fold::fold_ranges(text, 4);
  bool typed = false;
  for (auto _ : state) {
    const Rope before = text;
    if (typed)
      text.replace(CharRange{CharOffset{0}, CharOffset{1}}, "");
    else
      text.replace(CharRange{CharOffset{0}, CharOffset{0}}, "x");
    typed = !typed;
    ranges = fold::refold(std::move(ranges), before, text, 4);
    benchmark::DoNotOptimize(ranges.data());
  }
  state.counters["folds"] = static_cast<double>(ranges.size());
}
BENCHMARK(BM_RefoldTypedCharacter)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The text of one shape, kept while the benchmarks of that shape run.
const Rope& shape_rope(bench_files::Shape shape) {
  static std::optional<bench_files::Shape> held;
  static Rope rope;
  if (held != shape) {
    rope = Rope::adopt_utf8(bench_files::shape_text(shape));
    held = shape;
  }
  return rope;
}

void name_shape(benchmark::State& state) {
  state.SetLabel(std::string(bench_files::kShapes[static_cast<std::size_t>(state.range(0))].name));
}

// The folds of a whole text, as opening it finds them.
void BM_FoldOpen(benchmark::State& state) {
  const Rope& text = shape_rope(static_cast<bench_files::Shape>(state.range(0)));
  name_shape(state);
  std::size_t folds = 0;
  fold::IndentRuns runs;  // found on the way, as the editor has them
  for (auto _ : state) folds = fold::fold_ranges(text, 4, &runs).size();
  state.counters["folds"] = static_cast<double>(folds);
}

// A character typed, then taken back, and the folds found again: in the middle of the middle
// line (`range(1)` 0), or at the start of the first line, which changes its indentation.
void BM_FoldKey(benchmark::State& state) {
  Rope text = shape_rope(static_cast<bench_files::Shape>(state.range(0)));
  name_shape(state);
  const bool at_start = state.range(1) != 0;
  const std::size_t at = at_start ? 0 : text.line_to_char(text.len_breaks() / 2).value + 12;
  // The indent runs kept beside the ranges, as the editor keeps them.
  fold::IndentRuns runs;
  std::vector<FoldRange> ranges = fold::fold_ranges(text, 4, &runs);
  bool typed = false;
  for (auto _ : state) {
    const Rope before = text;
    if (typed)
      text.replace(CharRange{CharOffset{at}, CharOffset{at + 1}}, "");
    else
      text.replace(CharRange{CharOffset{at}, CharOffset{at}}, "x");
    typed = !typed;
    ranges = fold::refold(std::move(ranges), before, text, 4, &runs);
    benchmark::DoNotOptimize(ranges.data());
  }
}

void each_shape(benchmark::internal::Benchmark* b) {
  for (std::size_t shape = 0; shape < bench_files::kShapes.size(); ++shape) b->Arg(shape);
}
void each_shape_and_place(benchmark::internal::Benchmark* b) {
  for (std::size_t shape = 0; shape < bench_files::kShapes.size(); ++shape)
    for (const int place : {0, 1}) b->Args({static_cast<std::int64_t>(shape), place});
}
BENCHMARK(BM_FoldOpen)->Apply(each_shape)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FoldKey)->Apply(each_shape_and_place)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vessmer_text
