// One frame of a text pane scrolled to the middle of a 200,000-line document, built as the
// window builds it every frame: with the find bar closed; with the bar's 1,000,000 matches
// washed; and with the same washes from a search of the shown lines alone. A painted line
// looks its matches up, it does not walk all of them: a million matches cost what the shown
// ones cost, and the frame differs from one with the bar closed only by painting the washes.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/render/text_pane.hpp"
#include "vessmer-editor/src/search/find_bar.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace {

using editor_app::EditorApp;

constexpr std::size_t kLines = 200'000;

// Five matches of "lda" on every line.
EditorApp window_with_matches() {
  std::string text;
  for (std::size_t i = 0; i < kLines; ++i)
    text += "  lda #1 : lda #2 : lda #3 : lda #4 : lda #" + std::to_string(i) + "\n";
  EditorApp app = editor_app::new_app(*vessmer_text::TextDocument::create(text), std::nullopt);
  app.theme = theme::neon_retro();
  editor_app::focused_leaf_mut(app).top_line = kLines / 2;
  return app;
}

void frame(const EditorApp& app) {
  auto pane = editor_render::text_pane_view(app, editor_app::focused_leaf(app), true);
  benchmark::DoNotOptimize(pane);
}

void BM_TextPaneFrameWithoutMatches(benchmark::State& state) {
  EditorApp app = window_with_matches();
  for (auto _ : state) frame(app);
}
BENCHMARK(BM_TextPaneFrameWithoutMatches)->Unit(benchmark::kMicrosecond);

// The bar open on "lda", over the whole document or over the shown lines only.
void frames_with_matches(benchmark::State& state, bool shown_lines_only) {
  EditorApp app = window_with_matches();
  editor_app::open_find_bar(app, false);
  app.find_bar->query = "lda";
  std::size_t expected = 5 * kLines;
  if (shown_lines_only) {
    const auto& pane = editor_app::focused_leaf(app);
    app.find_bar->in_selection = true;
    app.find_bar->stored_lines = std::pair{pane.top_line, pane.top_line + pane.visible_rows};
    expected = 5 * (pane.visible_rows + 1);
  }
  editor_app::refresh_find_matches(app);
  if (app.find_bar->matches.size() != expected) state.SkipWithError("unexpected match count");
  for (auto _ : state) frame(app);
  state.counters["matches"] = static_cast<double>(app.find_bar->matches.size());
}

void BM_TextPaneFrameWithAMillionMatches(benchmark::State& state) {
  frames_with_matches(state, false);
}
BENCHMARK(BM_TextPaneFrameWithAMillionMatches)->Unit(benchmark::kMicrosecond);

void BM_TextPaneFrameWithTheShownMatchesOnly(benchmark::State& state) {
  frames_with_matches(state, true);
}
BENCHMARK(BM_TextPaneFrameWithTheShownMatchesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
