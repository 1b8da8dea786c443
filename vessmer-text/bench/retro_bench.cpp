// Figures for the retro colouring engine: a full pass over a 70,000-line assembly file
// (in passes of at most 50,000 lines, as the engine works), the same pass beside acme
// assembling the same file, a viewport request after an edit in the middle, and the 65xx
// scanner on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"

#include "vessmer-text/src/context/retro.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"

namespace vessmer_text {
namespace {

// A file acme assembles without an error: the table's address set first, and the program
// counter set back every 10,000 lines, as the code of all the lines is more than 64 KiB.
const std::string& source() {
  static const std::string text = [] {
    std::string s = "table = $c000\n";
    for (int i = 0; i < 70000; ++i) {
      if (i % 10000 == 0) s += "*= $1000\n";
      if (i % 50 == 0)
        s += "; ---- block " + std::to_string(i / 50) + " ----\n";
      else if (i % 7 == 0)
        s += "loop" + std::to_string(i) + "  ldx #$" + std::to_string(i % 90 + 10) + "\n";
      else if (i % 5 == 0)
        s += "  !byte $01, %0101, &17 : !text \"text\" ; data\n";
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

// The first pass stops at 50,000 lines; the second resumes from its checkpoint.
RetroState full_pass(const Rope& rope) {
  auto first = retro::prepare(RetroKind::Asm6502Acme, rope, nullptr, whole(rope),
                              retro::Clock::now() + std::chrono::seconds(60));
  auto second = retro::prepare(RetroKind::Asm6502Acme, rope, &*first, whole(rope),
                               retro::Clock::now() + std::chrono::seconds(60));
  return std::move(*second);
}

void BM_FullPass70kLines(benchmark::State& state) {
  const Rope rope = Rope::from_utf8(source());
  std::size_t spans = 0;
  for (auto _ : state) {
    const RetroState done = full_pass(rope);
    spans = done.spans.size();
    benchmark::DoNotOptimize(done);
  }
  state.counters["lines"] = 70000;
  state.counters["spans_kept"] = static_cast<double>(spans);
  state.SetItemsProcessed(state.iterations() * 70000);
}
BENCHMARK(BM_FullPass70kLines)->Unit(benchmark::kMillisecond);

// The full pass and `acme` assembling the same file, the one after the other in each
// iteration; the counters are the medians of both (acme's whole process, its start
// included) and their ratio, ours divided by acme's.
void BM_FullPassBesideAcme(benchmark::State& state) {
  const Rope rope = Rope::from_utf8(source());
  const std::string folder = platform::files::make_private_folder("retro-bench").value();
  const std::string path = platform::files::join(folder, "source.a");
  const std::string object = platform::files::join(folder, "source.prg");
  if (!platform::files::replace_file(path, source())) std::abort();
  std::vector<double> ours, acme;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(full_pass(rope));
    ours.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
    const auto ran = bench_peer::run("acme", {"-o", object, path});
    if (!ran || ran->exit_code != 0) {
      state.SkipWithError("acme did not assemble the file");
      break;
    }
    acme.push_back(ran->ms);
  }
  (void)platform::files::remove_tree(folder);
  state.counters["ours_ms"] = bench_peer::median(ours);
  state.counters["acme_ms"] = bench_peer::median(acme);
  state.counters["ratio"] = bench_peer::median(ours) / bench_peer::median(acme);
}
BENCHMARK(BM_FullPassBesideAcme)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);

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
