// A pane works its visible rows out once for each change of its rows, opened folders or hidden
// switch, so a listing's arrival costs what the folder holds and a cursor step what one row
// costs. Both on a folder of 100,000 entries as a host folder lists them (names of the usual
// length, one in 50 a folder, one in 100 hidden) with one folder opened in place holding 1,000
// more: the listing replacing the rows of a pane whose cursor and selection survive it, a
// cursor step near the end of the rows, and the first click in rows just drawn (which makes
// the index of where each row stands). A step and that click must each fit in one 16 ms frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/pane/pane.hpp"

namespace pane_bench {

using provider::EntryKind;
using provider::ProviderEntry;

constexpr int kEntries = 100'000;
constexpr int kChildren = 1'000;

std::vector<ProviderEntry> listing(const std::string& folder, int count) {
  std::vector<ProviderEntry> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%sdemo-part-%06d.prg", i % 100 == 7 ? "." : "", i);
    ProviderEntry e;
    e.id = {{{"local"}, folder}, folder + "/" + name};
    e.name = e.display_name = name;
    e.kind = i % 50 == 3 ? EntryKind::Directory : EntryKind::File;
    e.hidden = name[0] == '.';
    e.size = 4096;
    e.permissions = 0644;
    entries.push_back(std::move(e));
  }
  return entries;
}

pane::Pane big_pane() {
  pane::Pane p = pane::make({.id = {{"local"}, "/data"},
                             .name = "data",
                             .display = "/data",
                             .capabilities = {},
                             .kind = provider::LocationKind::Local});
  pane::apply_listing(p, listing("/data", kEntries));
  const provider::EntryId folder = p.entries[3].id;
  pane::expand(p, folder);
  pane::set_children(p, folder, listing("/data/sub", kChildren));
  return p;
}

void BM_ApplyListing(benchmark::State& state) {
  pane::Pane p = big_pane();
  const std::vector<ProviderEntry> fresh = listing("/data", kEntries);
  pane::select_only(p, p.entries[kEntries / 2].id);
  pane::toggle_selected(p, p.entries[kEntries / 2 + 10].id);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ProviderEntry> answer = fresh;
    state.ResumeTiming();
    pane::apply_listing(p, std::move(answer));
    benchmark::DoNotOptimize(p.cursor);
  }
  if (!p.cursor) state.SkipWithError("the cursor row did not survive the listing");
}
BENCHMARK(BM_ApplyListing)->Unit(benchmark::kMillisecond);

void BM_CursorStep(benchmark::State& state) {
  pane::Pane p = big_pane();
  const std::vector<pane::VisibleRow> rows = pane::visible_rows(p);
  const provider::EntryId near_end = rows[rows.size() - 3].entry->id;
  const provider::EntryId before_end = rows[rows.size() - 2].entry->id;
  bool down = true;
  pane::select_only(p, near_end);
  for (auto _ : state) {
    // Down, then up again: the cursor stays between the last rows.
    pane::move_cursor(p, down ? 1 : -1);
    down = !down;
    benchmark::DoNotOptimize(p.cursor);
  }
  if (p.cursor != near_end && p.cursor != before_end) state.SkipWithError("the cursor wandered");
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMillisecond);

void BM_FirstClick(benchmark::State& state) {
  pane::Pane p = big_pane();
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Rows worked out afresh and drawn, as after a listing arrives; nothing looked up in them.
    p.cursor.reset();
    p.anchor.reset();
    p.selected.clear();
    pane::rebuild(p);
    const std::shared_ptr<const pane::Rows> shown = pane::shown_rows(p);
    rows = shown->rows.size();
    const provider::EntryId near_end = shown->rows[rows - 3].entry->id;
    state.ResumeTiming();
    pane::select_only(p, near_end);
    benchmark::DoNotOptimize(p.cursor);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FirstClick)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace pane_bench
