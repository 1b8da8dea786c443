// The Outline while typing in a 200,000-line assembly file (100,000 labels): what 20 keys
// typed in a burst cost the GUI thread, each followed by the host's ask for the outline as
// every update makes it, and how many outlines are made for the burst; beside it, one
// outline of the whole file, which the worker does once the typing pauses.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/files/host_info.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-text/src/lang/registry.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace {

using editor_app::EditorApp;

constexpr int kLines = 200'000;
constexpr int kBurst = 20;

std::string source() {
  std::string text;
  for (int i = 0; i < kLines / 2; ++i) {
    text += "label" + std::to_string(i) + ":\n";
    text += "        lda #$" + std::to_string(i % 256) + "  ; line " + std::to_string(i) + "\n";
  }
  return text;
}

EditorApp window() {
  auto document = vessmer_text::TextDocument::create(source());
  EditorApp app = editor_app::new_app(std::move(*document), std::filesystem::path("/p/big.s"));
  editor_app::focused_document_mut(app).language = vessmer_text::lang::by_id("6502-assembly");
  return app;
}

// Asks as the host's ticks do until the outline is in.
void settle(const EditorApp& app) {
  static_cast<void>(editor_app::focused_document_info(app));
  while (editor_app::outline_pending(app)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    static_cast<void>(editor_app::focused_document_info(app));
  }
}

void BM_OutlineShownTypingABurst(benchmark::State& state) {
  EditorApp app = window();
  settle(app);
  std::uint64_t in_burst = 0;
  std::uint64_t after_burst = 0;
  std::uint64_t bursts = 0;
  for (auto _ : state) {
    const std::uint64_t before = app.outline_cache->passes;
    for (int key = 0; key < kBurst; ++key) {
      auto* text = editor_app::focused_document_mut(app).text();
      const vessmer_text::CharOffset at{text->len_chars() / 2};
      static_cast<void>(text->replace(at, at, "x"));
      benchmark::DoNotOptimize(editor_app::focused_document_info(app));
    }
    state.PauseTiming();
    in_burst += app.outline_cache->passes - before;
    settle(app);
    after_burst += app.outline_cache->passes - before;
    ++bursts;
    state.ResumeTiming();
  }
  state.counters["outlines_started_while_typing"] =
      static_cast<double>(in_burst) / static_cast<double>(bursts);
  state.counters["outlines_for_the_burst"] =
      static_cast<double>(after_burst) / static_cast<double>(bursts);
}
BENCHMARK(BM_OutlineShownTypingABurst)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OneOutlineOfTheWholeFile(benchmark::State& state) {
  auto document = vessmer_text::TextDocument::create(source());
  const vessmer_text::Language* language = vessmer_text::lang::by_id("6502-assembly");
  for (auto _ : state) {
    benchmark::DoNotOptimize(vessmer_text::outline::outline_for(*language, *document));
  }
}
BENCHMARK(BM_OneOutlineOfTheWholeFile)->Unit(benchmark::kMillisecond);

}  // namespace
