// Rich-text paragraphs measured with the embedded font: laying out a long wrapped help page
// of mixed spans, wrapping it again for a new width (what a window resize costs), and the
// hit test and range rectangles a selection drag asks for on every pointer move.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/qt/src/fonts.hpp"
#include "toolkit/src/paragraph.hpp"

namespace {

using namespace toolkit;

void ensure_app() {
  if (QGuiApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  qt::register_embedded_fonts();
}

// About `chars` characters in spans of four kinds, some of them multi-byte.
std::vector<Span> page(std::size_t chars) {
  Font bold = Font::monospace();
  bold.weight = Weight::Bold;
  const char* words[] = {"assemble ", "the ", "sources ", "für ",
                         "MEGA65 ",   "→ ",   "disk ",    "images "};
  std::vector<Span> spans;
  std::size_t n = 0;
  for (int i = 0; n < chars; ++i) {
    Span s{.text = words[i % 8]};
    if (i % 5 == 0) s.font = bold;
    if (i % 7 == 0) s.color = Color::rgb(1, 0.4f, 0.7f);
    n += count_chars(s.text);
    spans.push_back(std::move(s));
  }
  return spans;
}

TextParams params(float width) {
  TextParams p;
  p.bounds = {width, kInfinity};
  p.size = 12;
  p.font = Font::monospace();
  return p;
}

void BM_Layout(benchmark::State& state) {
  ensure_app();
  const auto spans = page(std::size_t(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(Paragraph::layout(qt::measurer(), spans, params(340)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Layout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Rewrap(benchmark::State& state) {
  ensure_app();
  Paragraph p = Paragraph::layout(qt::measurer(), page(std::size_t(state.range(0))), params(340));
  float w = 300;
  for (auto _ : state) {
    p.resize({w, kInfinity});
    w = w == 300 ? 420 : 300;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Rewrap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_HitAndRange(benchmark::State& state) {
  ensure_app();
  Paragraph p = Paragraph::layout(qt::measurer(), page(std::size_t(state.range(0))), params(340));
  const float h = p.min_bounds().height;
  float y = 0;
  for (auto _ : state) {
    auto at = p.hit_test({170, y});
    benchmark::DoNotOptimize(p.range_rects(0, at.value_or(0)));
    y = y + 7 > h ? 0 : y + 7;
  }
}
BENCHMARK(BM_HitAndRange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
