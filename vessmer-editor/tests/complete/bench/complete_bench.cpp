// The cost of a completion press that builds its candidate list: it reads at most the
// window on each side of the caret, so it stops growing with the document's length.
#include <benchmark/benchmark.h>

#include <string>

#include "vessmer-editor/src/complete/complete.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace complete_bench {

std::string words(std::size_t chars) {
  std::string out;
  for (std::size_t i = 0; out.size() < chars; ++i) out += "word" + std::to_string(i % 5000) + ' ';
  out.resize(chars);
  return out;
}

void BM_CompletionPress(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string half = words(length / 2);
  // "wordz" continues no word: every press scans the whole window and edits nothing.
  editor_test::MarkedEditor e(half + " wordz|" + half);
  for (auto _ : state) {
    e.pane().completion.reset();
    auto context = e.context();
    complete::complete_word(context, complete::CompletionDirection::Previous);
    benchmark::DoNotOptimize(e.app.status);
  }
  state.SetLabel(std::to_string(length) + " chars");
}

BENCHMARK(BM_CompletionPress)
    ->Arg(100'000)
    ->Arg(400'000)
    ->Arg(1'600'000)
    ->Arg(6'400'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace complete_bench
