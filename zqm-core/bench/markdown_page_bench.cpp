// A rendered Markdown page of the hostile shapes a project can hold, built, laid out and drawn
// as a preview first shows it: a 4.76 MB line of inline markup, a million links, 2 MB of "*_"
// and 50 MB of plain words. The page's bounds keep each within a fixed cost, however large the
// file.
//
// Measured on the build machine shared with other builds (load 38, the fixed-cell measurer):
// the 4.76 MB line 161 ms, a million links 44 ms, 2 MB of "*_" 142 ms, 50 MB of words 108 ms,
// a paragraph for each of 8 MB of links (10,000 blocks shown) 153 ms. The real window, with the
// program's own font, is measured by tollix/bench/docs_window.py.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"

namespace {

std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

void page(benchmark::State& state, std::string (*make)()) {
  const std::string text = make();
  const theme::ResolvedTheme theme = theme::neon_retro();
  for (auto _ : state) {
    toolkit::Simulator sim(
        markdown::view_widget(text, theme, toolkit::Font::monospace(), 16, nullptr), {1024, 768});
    toolkit::RecordingPainter painter;
    sim.ui().draw(painter, sim.cursor());
    benchmark::DoNotOptimize(painter.texts.size());
  }
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}

BENCHMARK_CAPTURE(page, inline_markup_line_4_76MB, [] {
  return repeated("**bold** *em* `code` [link](u) and _more_ ", 4'760'000);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, million_links_24MB, [] {
  return repeated("[link](https://x.invalid)\n", 24'000'000);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, star_underscore_2MB, [] {
  return repeated("*_", 2'000'000);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, plain_words_50MB, [] {
  return repeated("plain words of an ordinary line of text\n", 50'000'000);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(page, paragraph_each_link_8MB, [] {
  return repeated("[link](u)\n\n", 8'000'000);
})->Unit(benchmark::kMillisecond);

}  // namespace
