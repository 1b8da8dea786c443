// One frame of a comparison: both panes of two 100,000-line documents built as the window
// builds them every frame, with the texts unchanged since the last frame and right after an
// edit (which costs a new line diff).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/render/text_pane.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace {

using editor_app::DiffLink;
using editor_app::DiffSide;
using editor_app::EditorApp;
using editor_app::EditorPane;
using editor_app::PaneId;

std::string lines(std::size_t count, std::size_t changed_every) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "        lda #$" + std::to_string(i % 256) + "  ; line " + std::to_string(i);
    if (changed_every && i % changed_every == 0) text += " changed";
    text += '\n';
  }
  return text;
}

struct Pair {
  EditorApp app;
  PaneId baseline = 0;
  PaneId current = 0;
};

// The two panes name each other in their links, so the order matters: the current pane's id goes
// into the baseline's link, and only then is there a baseline id to link back to.
Pair comparison() {
  auto current_text = vessmer_text::TextDocument::create(lines(100'000, 97));
  Pair p{editor_app::new_app(std::move(*current_text), std::nullopt)};
  p.app.theme = theme::neon_retro();
  p.current = editor_app::focused_leaf(p.app).id;
  auto old_text = vessmer_text::TextDocument::create(lines(100'000, 0));
  const auto old_id = editor_app::add_text_document(p.app, std::move(*old_text), std::nullopt);
  std::optional<EditorPane> left = editor_app::new_pane_leaf(
      p.app, old_id, 0, 0, 40, DiffLink{p.current, 0, DiffSide::Baseline});
  p.baseline = left->id;
  editor_app::focused_leaf_mut(p.app).diff = DiffLink{p.baseline, 0, DiffSide::Current};
  auto& tab = p.app.tabs.active_tab_mut().content;
  editor_app::split_leaf(*tab.tree(), p.current, panel::Axis::LeftRight, left);
  // Focus is set on the current pane to match `frame`, which draws that one with true and the
  // baseline with false.
  tab.focused = p.current;
  return p;
}

// The id must belong to a pane of the active tab, since the lookup's result is dereferenced
// unchecked.
const EditorPane& find(const EditorApp& app, PaneId id) {
  return *panel::find_leaf(*app.tabs.active_tab().content.tree(), id);
}

void frame(const Pair& p) {
  auto current = editor_render::text_pane_view(p.app, find(p.app, p.current), true);
  auto baseline = editor_render::text_pane_view(p.app, find(p.app, p.baseline), false);
  benchmark::DoNotOptimize(current);
  benchmark::DoNotOptimize(baseline);
}

void BM_DiffPaneFrameUnchanged(benchmark::State& state) {
  Pair p = comparison();
  // One untimed frame first, so the loop doesn't count the first diff.
  frame(p);
  for (auto _ : state) frame(p);
}
BENCHMARK(BM_DiffPaneFrameUnchanged)->Unit(benchmark::kMillisecond);

void BM_DiffPaneFrameAfterEdit(benchmark::State& state) {
  Pair p = comparison();
  auto* text = p.app.documents.at(find(p.app, p.current).document).text();
  for (auto _ : state) {
    state.PauseTiming();
    (void)text->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "x");
    state.ResumeTiming();
    frame(p);
  }
}
BENCHMARK(BM_DiffPaneFrameAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace
