// Costs of the per-frame and per-call work: hex rows formatted one by one, Markdown parsed on
// every view pass, cell metrics parsed from the font on every call, the tab strip rebuilt on
// every query, and the Explorer's listing of a project folder that itself holds many files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "zqm-core/src/hex.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/tabs.hpp"
#include "zqm-core/src/theme/font.hpp"
#include "zqm-core/src/ui/markdown.hpp"

namespace {

void BM_HexFormatRow(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(1 << 20);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::size_t row = 0;
  for (auto _ : state) {
    auto text = hex::format_row(bytes, row, 16);
    benchmark::DoNotOptimize(text);
    row = (row + 1) % (bytes.size() / 16);
  }
}
BENCHMARK(BM_HexFormatRow);

std::string manual_text(int sections) {
  std::string text;
  for (int i = 0; i < sections; ++i) {
    text += "# Section " + std::to_string(i) +
            "\n\nSome **bold** and *emphasis* with `code` and a "
            "[link](https://example.invalid/page).\nA second line of the same paragraph.\n\n"
            "- item one\n  continued\n- item two\n  - nested\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
            "> quoted `text`\n\n```\ncode line\n```\n---\n";
  }
  return text;
}

void BM_MarkdownParse(benchmark::State& state) {
  const std::string text = manual_text(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(markdown::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkdownParse)->Arg(10)->Arg(200);

void BM_CellMetrics(benchmark::State& state) {
  float size = 8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(theme::cell_metrics(theme::hack_regular(), size));
    size = size < 40 ? size + 1 : 8;
  }
}
BENCHMARK(BM_CellMetrics);

void BM_TabsStripAndDrop(benchmark::State& state) {
  tabs::Tabs<int> t;
  for (int i = 0; i < 60; ++i) t.push(i);
  for (std::size_t i = 0; i + 1 < 60; i += 6) {
    t.update(tabs::message::GroupTabs{t.tabs[i].id, t.tabs[i + 1].id});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.strip_order());
    benchmark::DoNotOptimize(t.drop_action(tabs::drag::Tab{3}, tabs::drop::Slot{40}));
  }
}
BENCHMARK(BM_TabsStripAndDrop);

// The rows of an expanded folder of N empty files whose names share their first nine bytes, as
// a folder of numbered builds has them: listed, sorted folders first, and made into rows.
void BM_TreeRowsOfALargeFolder(benchmark::State& state) {
  const auto root = platform::files::make_private_folder("zqm-tree-rows");
  if (!root) {
    state.SkipWithError("cannot make a folder");
    return;
  }
  const std::string folder = *root + "/game";
  ::mkdir(folder.c_str(), 0700);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string name = folder + "/game-" + std::to_string(1000000 + i) + ".prg";
    ::close(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  const os::ExpandedSet expanded{folder};
  for (auto _ : state) benchmark::DoNotOptimize(os::tree_rows(folder, false, expanded));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  (void)platform::files::remove_tree(*root);
}
BENCHMARK(BM_TreeRowsOfALargeFolder)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
