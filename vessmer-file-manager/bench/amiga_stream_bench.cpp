// Streaming a 700 KiB file out of an 880 KiB floppy image (OFS and FFS) through the Amiga image
// provider: finding the file by its folder's listing, the worker thread decoding the blocks
// into the pipe and the caller reading them to the end. Beside it `unadf -p` of the same file,
// which also writes the bytes into a pipe; its figure includes starting its process. The two
// take turns in every iteration (the one that goes first alternates); the counters are the
// medians of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/amiga_image/amiga_image.hpp"
#include "vessmer-file-manager/tests/amiga_fixture.hpp"

namespace {

constexpr std::size_t file_size = 700 * 1024;

std::string contents() {
  std::string s(file_size, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 29 + i / 997) & 0xFF);
  return s;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void stream_beside_unadf(benchmark::State& state) {
  const auto flags = static_cast<std::uint8_t>(state.range(0));
  auto folder = platform::files::make_private_folder("fm-amiga-bench");
  if (!folder) {
    state.SkipWithError("cannot make the folder");
    return;
  }
  const std::string image = *folder + "/disk.adf";
  const std::string expected = contents();
  {
    amiga_fixture::Volume volume(flags, 1760, "Bench");
    const std::uint32_t games = volume.folder(volume.root(), "Games");
    volume.file(games, "intro.bin", expected);
    amiga_fixture::save(image, volume.reseal());
  }
  amiga_image::AmigaImageProvider images;
  const provider::EntryId entry{{{"amiga-image"}, image + "\x1f" + "D\x1fGames"}, "intro.bin"};
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        const auto start = std::chrono::steady_clock::now();
        auto reader = images.open_read(entry);
        std::string out;
        if (!reader || !(*reader)->read_to_end(out) || out != expected) {
          state.SkipWithError(reader ? "wrong bytes" : reader.error().message.c_str());
          break;
        }
        ours.push_back(ms_since(start));
      } else {
        auto ran = bench_peer::run("unadf", {"-p", image, "Games/intro.bin"});
        if (!ran || ran->exit_code != 0 || ran->output.size() != file_size) {
          state.SkipWithError("unadf -p failed (is unadf installed?)");
          break;
        }
        theirs.push_back(ran->ms);
      }
    }
    ours_first = !ours_first;
  }
  (void)platform::files::remove_tree(*folder);
  if (ours.empty() || theirs.empty()) return;
  const double ours_ms = bench_peer::median(ours);
  const double unadf_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["unadf_ms"] = unadf_ms;
  state.counters["ratio"] = unadf_ms > 0 ? ours_ms / unadf_ms : 0;
}
// 0: OFS, 1: FFS.
BENCHMARK(stream_beside_unadf)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
