// Figures for the retro colouring engine: a full pass over a 70,000-line assembly file
// (in passes of at most 50,000 lines, as the engine works), a viewport request after an
// edit in the middle, and the 65xx scanner on its own.
#include <benchmark/benchmark.h>

#include <string>

#include "vessmer-text/src/context/retro.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"

namespace vessmer_text {
namespace {

const std::string& source() {
  static const std::string text = [] {
    std::string s;
    for (int i = 0; i < 70000; ++i) {
      if (i % 50 == 0)
        s += "; ---- block " + std::to_string(i / 50) + " ----\n";
      else if (i % 7 == 0)
        s += "loop" + std::to_string(i) + "  ldx #$" + std::to_string(i % 90 + 10) + "\n";
      else if (i % 5 == 0)
        s += "  !byte $01, %0101, &17, \"text\" ; data\n";
      else
        s += "  lda table+" + std::to_string(i % 200) + ",x  ; load\n";
    }
    return s;
  }();
  return text;
}

std::vector<CharRange> whole(const Rope& rope) {
  return {{CharOffset{0}, rope.end()}};
}

void BM_FullPass70kLines(benchmark::State& state) {
  const Rope rope = Rope::from_utf8(source());
  std::size_t spans = 0;
  for (auto _ : state) {
    // The first pass stops at 50,000 lines; the second resumes from its checkpoint.
    auto first = retro::prepare(RetroKind::Asm6502Acme, rope, nullptr, whole(rope),
                                retro::Clock::now() + std::chrono::seconds(60));
    auto second = retro::prepare(RetroKind::Asm6502Acme, rope, &*first, whole(rope),
                                 retro::Clock::now() + std::chrono::seconds(60));
    spans = second->spans.size();
    benchmark::DoNotOptimize(second);
  }
  state.counters["lines"] = 70000;
  state.counters["spans_kept"] = static_cast<double>(spans);
  state.SetItemsProcessed(state.iterations() * 70000);
}
BENCHMARK(BM_FullPass70kLines)->Unit(benchmark::kMillisecond);

// The editor's case: a fresh 70,000-line document opened at its end. Two passes scan every
// line to carry the state forward; only the viewport's spans are kept.
void BM_ScanThrough70kLinesToLastViewport(benchmark::State& state) {
  const Rope rope = Rope::from_utf8(source());
  const CharRange view{rope.line_to_char(69940), rope.end()};
  for (auto _ : state) {
    auto first = retro::prepare(RetroKind::Asm6502Acme, rope, nullptr, std::vector{view},
                                retro::Clock::now() + std::chrono::seconds(60));
    auto second = retro::prepare(RetroKind::Asm6502Acme, rope, &*first, std::vector{view},
                                 retro::Clock::now() + std::chrono::seconds(60));
    benchmark::DoNotOptimize(second);
  }
  state.SetItemsProcessed(state.iterations() * 70000);
}
BENCHMARK(BM_ScanThrough70kLinesToLastViewport)->Unit(benchmark::kMillisecond);

void BM_ViewportAfterMiddleEdit(benchmark::State& state) {
  Rope rope = Rope::from_utf8(source());
  const CharRange view{rope.line_to_char(35000), rope.line_to_char(35060)};
  auto kept = retro::prepare(RetroKind::Asm6502Acme, rope, nullptr, std::vector{view},
                             retro::Clock::now() + std::chrono::seconds(60));
  for (auto _ : state) {
    RetroState edited = *kept;
    const CharOffset at = rope.line_to_char(35030);
    retro::invalidate(edited, 35030, at.value, at.value, at.value + 1);
    Rope text = rope;
    text.insert(at, " ");
    auto again = retro::prepare(RetroKind::Asm6502Acme, text, &edited,
                                std::vector{CharRange{view.start, view.end + 1}},
                                retro::Clock::now() + std::chrono::seconds(60));
    benchmark::DoNotOptimize(again);
  }
}
BENCHMARK(BM_ViewportAfterMiddleEdit)->Unit(benchmark::kMicrosecond);

void BM_ScanLine(benchmark::State& state) {
  const std::string line = "loop12  lda table+17,x  ; load the next byte\n";
  for (auto _ : state) benchmark::DoNotOptimize(asm65xx::scan_acme(line, 0));
}
BENCHMARK(BM_ScanLine);

}  // namespace
}  // namespace vessmer_text
