// Figures for the rope that documents keep their text in: building from a large text,
// single-character edits against std::string, line conversions and copies; and the folds
// found again after a typed character.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vessmer_text
