// Markdown parsing over texts of 64 KB, 256 KB and 1 MB: shapes whose openers never close (each
// once read on to the end of the text) beside an ordinary manual page, so the time per byte
// shows whether the parse stays linear.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zqm-core/src/ui/markdown.hpp"

namespace {

std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  return text;
}

std::string ordinary(std::size_t bytes) {
  return repeated(
      "# Section\n\nSome **bold** and *emphasis* with `code` and a "
      "[link](https://example.invalid/page).\nA second line of the same paragraph.\n\n"
      "- item one\n  continued\n- item two\n  - nested\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "> quoted `text`\n\n```\ncode line\n```\n---\n",
      bytes);
}

void parse(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(markdown::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#define MARKDOWN_SHAPE(name, make)     \
  BENCHMARK_CAPTURE(parse, name, make) \
      ->RangeMultiplier(2)             \
      ->Range(64 << 10, 4 << 20)       \
      ->Unit(benchmark::kMillisecond)

MARKDOWN_SHAPE(ordinary_document, ordinary);
MARKDOWN_SHAPE(open_brackets, [](std::size_t n) { return repeated("[", n); });
MARKDOWN_SHAPE(links_without_close, [](std::size_t n) { return repeated("[a](", n); });
MARKDOWN_SHAPE(nested_brackets,
               [](std::size_t n) { return repeated("[", n / 2) + repeated("]", n / 2); });
MARKDOWN_SHAPE(bracket_lines, [](std::size_t n) { return repeated("[\n", n); });
MARKDOWN_SHAPE(strong_without_close, [](std::size_t n) { return "**" + repeated("*a", n - 2); });
MARKDOWN_SHAPE(stars, [](std::size_t n) { return repeated("*", n); });
MARKDOWN_SHAPE(underscores, [](std::size_t n) { return repeated("_", n); });
MARKDOWN_SHAPE(backtick_without_close, [](std::size_t n) { return "`" + repeated("a", n - 1); });
MARKDOWN_SHAPE(angle_brackets, [](std::size_t n) { return repeated("<", n); });

}  // namespace
