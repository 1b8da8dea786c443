// Opening a 100 MB text file from a click until its first screen can be drawn: the read
// through the real helper process, decoding, the document, and the visible lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "platform/src/files.hpp"
#include "vessmer-editor/bench/big_file.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/tests/io/real_host.hpp"

namespace {

using namespace editor_app;

void BM_OpenLargeFileToFirstScreen(benchmark::State& state) {
  auto made = platform::files::make_private_folder("docio-bench");
  if (!made) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = *made;
  const std::string path = bench_files::make_big_assembly_file(folder);
  io_test::RealHost host(TOLLIX_EXE);
  std::size_t screen_bytes = 0;
  for (auto _ : state) {
    // A fresh editor each time: one that has the file open already would only focus it.
    state.PauseTiming();
    auto empty = vessmer_text::TextDocument::create("");
    EditorApp app = new_app(std::move(*empty), std::nullopt);
    set_window_size(app, 1280, 800);
    state.ResumeTiming();
    open_file(app, path);
    if (!host.settle(app, std::chrono::milliseconds(60000))) {
      state.SkipWithError("the open did not finish");
      break;
    }
    // The first screen: the lines the focused pane shows.
    const EditorPane& pane = focused_leaf(app);
    const auto* text = focused_document(app).text();
    for (std::size_t row = 0; row < pane.visible_rows; ++row) {
      screen_bytes += text->line_string(pane.top_line + row).size();
    }
    if (!std::holds_alternative<load_state::Loaded>(focused_document(app).load_state)) {
      state.SkipWithError("the file did not load");
      break;
    }
    state.PauseTiming();
    app = EditorApp{};
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(screen_bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bench_files::kBigFileBytes));
  (void)platform::files::remove_tree(folder);
}
BENCHMARK(BM_OpenLargeFileToFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes of a read 100 MB file made into a document: the binary and UTF-8 checks, the
// rope over the bytes and its counts, without the read.
void BM_DecodeLargeFile(benchmark::State& state) {
  std::string bytes;
  bytes.reserve(bench_files::kBigFileBytes + 128);
  for (std::size_t n = 0; bytes.size() < bench_files::kBigFileBytes; ++n)
    bytes += bench_files::big_file_line(n);
  for (auto _ : state) {
    state.PauseTiming();
    fs_agent::HelperPayload::Read payload;
    payload.content = bytes;
    state.ResumeTiming();
    std::optional<editor_io::LoadedFile> loaded =
        editor_io::decode_loaded_file("big.asm", std::move(payload));
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
