// Figures for the retro colouring engine: a full pass over a 70,000-line assembly file
// (in passes of at most 50,000 lines, as the engine works), the same pass beside acme
// assembling the same file, a viewport request after an edit in the middle, and the 65xx
// scanner on its own; full passes of the 68000 and BASIC scanners over files of their own,
// and the C content test over the lines a detection reads and over a very long line. The
// full passes and the content test run again over the same texts with one line in five
// carrying characters beyond ASCII (German and Swedish comments, a box-drawing character,
// PETSCII stand-ins in strings), as many of our users' sources do.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"

#include "vessmer-text/src/context/retro.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/c/syntax.hpp"

namespace vessmer_text {
namespace {

// Which lines of a text carry characters beyond ASCII.
enum class Letters : bool { Ascii, Accented };

// The comment that every fifth line of an accented text carries.
constexpr std::string_view kAccentedComment = "; Gr\u00fc\u00dfe \u2014 Zo\u00eb \u2592";

// Whether line `i` of a text carries characters beyond ASCII: one line in five.
bool accented(Letters letters, int i) {
  return letters == Letters::Accented && i % 5 == 3;
}

// A file acme assembles without an error: the table's address set first, and the program
// counter set back every 10,000 lines, as the code of all the lines is more than 64 KiB.
// acme takes any bytes in a comment, so the accented file assembles as well.
std::string make_source(Letters letters) {
  std::string s = "table = $c000\n";
  for (int i = 0; i < 70000; ++i) {
    const std::string comment(accented(letters, i) ? kAccentedComment : "; load");
    if (i % 10000 == 0) s += "*= $1000\n";
    if (i % 50 == 0)
      s += "; ---- block " + std::to_string(i / 50) + " ----\n";
    else if (i % 7 == 0)
      s += "loop" + std::to_string(i) + "  ldx #$" + std::to_string(i % 90 + 10) +
           (accented(letters, i) ? " " + comment : "") + "\n";
    else if (i % 5 == 0)
      s += "  !byte $01, %0101, &17 : !text \"text\" ; data\n";
    else
      s += "  lda table+" + std::to_string(i % 200) + ",x  " + comment + "\n";
  }
  return s;
}

const std::string& source(Letters letters = Letters::Ascii) {
  static const std::string ascii = make_source(Letters::Ascii);
  static const std::string accented = make_source(Letters::Accented);
  return letters == Letters::Ascii ? ascii : accented;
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

void full_pass_acme(benchmark::State& state, Letters letters) {
  const Rope rope = Rope::from_utf8(source(letters));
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

void BM_FullPass70kLines(benchmark::State& state) {
  full_pass_acme(state, Letters::Ascii);
}
BENCHMARK(BM_FullPass70kLines)->Unit(benchmark::kMillisecond);

void BM_FullPass70kLinesAccented(benchmark::State& state) {
  full_pass_acme(state, Letters::Accented);
}
BENCHMARK(BM_FullPass70kLinesAccented)->Unit(benchmark::kMillisecond);

// The full pass and `acme` assembling the same file, the one after the other in each
// iteration; the counters are the medians of both (acme's whole process, its start
// included) and their ratio, ours divided by acme's.
void beside_acme(benchmark::State& state, Letters letters) {
  const std::string& text = source(letters);
  const Rope rope = Rope::from_utf8(text);
  const std::string folder = platform::files::make_private_folder("retro-bench").value();
  const std::string path = platform::files::join(folder, "source.a");
  const std::string object = platform::files::join(folder, "source.prg");
  if (!platform::files::replace_file(path, text)) std::abort();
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

void BM_FullPassBesideAcme(benchmark::State& state) {
  beside_acme(state, Letters::Ascii);
}
BENCHMARK(BM_FullPassBesideAcme)->Iterations(9)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FullPassBesideAcmeAccented(benchmark::State& state) {
  beside_acme(state, Letters::Accented);
}
BENCHMARK(BM_FullPassBesideAcmeAccented)
    ->Iterations(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

// 70,000 lines of 68000 source as vasm reads it: labels at column 0, indented instructions
// with size suffixes, directives, local labels and comments; in the accented text, every
// fifth line's comment is the accented one.
std::string make_source_68000(Letters letters) {
  std::string s;
  for (int i = 0; i < 70000; ++i) {
    const bool odd = accented(letters, i);
    const std::string comment(odd ? kAccentedComment : "; load");
    if (i % 50 == 0)
      s += "; ---- block " + std::to_string(i / 50) + " ----\n";
    else if (i % 7 == 0)
      s += "loop" + std::to_string(i) + ":\tmove.l\t#$" + std::to_string(i % 90 + 10) + ",d0" +
           (odd ? "\t" + comment : "") + "\n";
    else if (i % 5 == 0)
      s += "\tdc.b\t\"text\",0,%0101,@17\t; data\n";
    else if (i % 3 == 0)
      s += "1$\tdbra\td0,1$" + (odd ? "\t" + comment : "") + "\n";
    else
      s += "\tlea\ttable+" + std::to_string(i % 200) + "(pc),a0\t" + comment + "\n";
  }
  return s;
}

const std::string& source_68000(Letters letters = Letters::Ascii) {
  static const std::string ascii = make_source_68000(Letters::Ascii);
  static const std::string accented = make_source_68000(Letters::Accented);
  return letters == Letters::Ascii ? ascii : accented;
}

// 70,000 numbered BASIC lines of the kinds a listing holds; in the accented text, every fifth
// line prints PETSCII stand-ins and ends in an accented remark.
std::string make_source_basic(Letters letters) {
  std::string s;
  for (int i = 0; i < 70000; ++i) {
    s += std::to_string(i % 6400 * 10) + " ";
    if (accented(letters, i))
      s += "PRINT \"\u2592\u2590 SCORE \u2580\";SC:REM GR\u00dc\u00dfE \u2014 ZO\u00cb\n";
    else if (i % 11 == 0)
      s += "REM ---- block " + std::to_string(i / 11) + " ----\n";
    else if (i % 7 == 0)
      s += "DATA 1,2,3,\"A:B\",255,0\n";
    else if (i % 5 == 0)
      s += "IF X>" + std::to_string(i % 40) + " THEN GOSUB 1000:GOTO 20\n";
    else
      s += "PRINT \"SCORE\";SC:POKE 53280,PEEK(" + std::to_string(i % 255) + "):X=X+1.5\n";
  }
  return s;
}

const std::string& source_basic(Letters letters = Letters::Ascii) {
  static const std::string ascii = make_source_basic(Letters::Ascii);
  static const std::string accented = make_source_basic(Letters::Accented);
  return letters == Letters::Ascii ? ascii : accented;
}

// Both passes over the whole text, as a document opened at its end needs them.
void full_pass_of(benchmark::State& state, RetroKind kind, const std::string& text) {
  const Rope rope = Rope::from_utf8(text);
  for (auto _ : state) {
    auto first = retro::prepare(kind, rope, nullptr, whole(rope),
                                retro::Clock::now() + std::chrono::seconds(60));
    auto second = retro::prepare(kind, rope, &*first, whole(rope),
                                 retro::Clock::now() + std::chrono::seconds(60));
    benchmark::DoNotOptimize(second);
  }
  state.SetItemsProcessed(state.iterations() * 70000);
}

void BM_FullPass70kLines68000(benchmark::State& state) {
  full_pass_of(state, RetroKind::Asm68000, source_68000());
}
BENCHMARK(BM_FullPass70kLines68000)->Unit(benchmark::kMillisecond);

void BM_FullPass70kLines68000Accented(benchmark::State& state) {
  full_pass_of(state, RetroKind::Asm68000, source_68000(Letters::Accented));
}
BENCHMARK(BM_FullPass70kLines68000Accented)->Unit(benchmark::kMillisecond);

void BM_FullPass70kLinesBasicV2(benchmark::State& state) {
  full_pass_of(state, RetroKind::BasicV2, source_basic());
}
BENCHMARK(BM_FullPass70kLinesBasicV2)->Unit(benchmark::kMillisecond);

void BM_FullPass70kLinesBasicV2Accented(benchmark::State& state) {
  full_pass_of(state, RetroKind::BasicV2, source_basic(Letters::Accented));
}
BENCHMARK(BM_FullPass70kLinesBasicV2Accented)->Unit(benchmark::kMillisecond);

void BM_FullPass70kLinesBasic65(benchmark::State& state) {
  full_pass_of(state, RetroKind::Basic65, source_basic());
}
BENCHMARK(BM_FullPass70kLinesBasic65)->Unit(benchmark::kMillisecond);

// The C content test over the 200 lines a detection reads of a file with no known name.
void content_test_c(benchmark::State& state, Letters letters) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    if (accented(letters, i))
      lines.push_back("    if (x > " + std::to_string(i) +
                      ") { y = \"\u2592\"; } // Gr\u00fc\u00dfe \u2014 Zo\u00eb");
    else if (i % 20 == 0)
      lines.push_back("/* ---- part " + std::to_string(i / 20) + " ---- */");
    else if (i % 9 == 0)
      lines.push_back("#include <exec/types.h>");
    else if (i % 4 == 0)
      lines.push_back("static ULONG count" + std::to_string(i) + " = 0x" + std::to_string(i) + ";");
    else
      lines.push_back("    if (x > " + std::to_string(i) + ") { y = \"text\"; } // note");
  }
  for (auto _ : state) benchmark::DoNotOptimize(c::looks_like_source(lines));
}

void BM_CContentTest200Lines(benchmark::State& state) {
  content_test_c(state, Letters::Ascii);
}
BENCHMARK(BM_CContentTest200Lines)->Unit(benchmark::kMicrosecond);

void BM_CContentTest200LinesAccented(benchmark::State& state) {
  content_test_c(state, Letters::Accented);
}
BENCHMARK(BM_CContentTest200LinesAccented)->Unit(benchmark::kMicrosecond);

// The same test where one of the lines is 64 KiB of short comments, as minified or generated
// code has: every position from its end is asked whether a comment holds it.
void BM_CContentTestLongCommentedLine(benchmark::State& state) {
  std::vector<std::string> lines(6, "int a;");
  std::string line = "x = 1;";
  while (line.size() < 65536) line += " /**/";
  lines.push_back(line);
  for (auto _ : state) benchmark::DoNotOptimize(c::looks_like_source(lines));
}
BENCHMARK(BM_CContentTestLongCommentedLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vessmer_text
