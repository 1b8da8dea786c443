// Copying every file out of a full disk image into a host folder through the transfer queue, from
// the enqueue to the Finished the queue takes as soon as the worker rings (not on the 50 ms
// tick), beside the peer's whole run extracting the same image: cbmconvert for the D64 (41
// files) and the D81 (79), `unadf -d` for the OFS floppy (61). Each copy goes into a fresh
// folder of its own, kept until the end; the two take turns at going first. The counters are
// the medians of ours and of the peer and their ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/bench/file_system.hpp"
#include "vessmer-file-manager/bench/image_copy.hpp"

namespace {

void copy_image_beside_peer(benchmark::State& state, image_copy::Image kind) {
  const std::string root = platform::files::make_private_folder("fm-image-copy").value_or("");
  const auto image = root.empty() ? std::nullopt : image_copy::make_image(root, kind);
  if (!image) {
    state.SkipWithError("cannot make the image");
    return;
  }
  queue::TransferQueue jobs;
  jobs.router = image_copy::make_router();
  jobs.bell = std::make_shared<platform::Doorbell>();
  std::vector<double> ours, theirs;
  int round = 0;
  const auto fresh = [&](const char* whose) {
    const std::string folder = root + "/" + whose + std::to_string(round);
    std::filesystem::create_directories(folder);
    return folder;
  };
  const auto copy_ours = [&] {
    auto job = image_copy::prepare(*jobs.router, *image, fresh("ours"));
    if (!job) {
      state.SkipWithError("cannot list the image");
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!image_copy::run_job(jobs, std::move(*job))) {
      state.SkipWithError("the queue's copy failed");
      return false;
    }
    ours.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    return true;
  };
  const auto copy_theirs = [&] {
    auto ms = image_copy::peer_extract(kind, *image, fresh("peer"));
    if (!ms) {
      state.SkipWithError("the peer failed");
      return false;
    }
    theirs.push_back(*ms);
    return true;
  };
  for (auto _ : state) {
    const bool ours_first = round % 2 == 0;
    if (ours_first ? !copy_ours() || !copy_theirs() : !copy_theirs() || !copy_ours()) break;
    ++round;
  }
  (void)bench_files::finish_beside_peer(state, root, ours, theirs, "peer_ms");
}

void copy_out_of_d64(benchmark::State& state) {
  copy_image_beside_peer(state, image_copy::Image::D64);
}
void copy_out_of_d81(benchmark::State& state) {
  copy_image_beside_peer(state, image_copy::Image::D81);
}
void copy_out_of_adf(benchmark::State& state) {
  copy_image_beside_peer(state, image_copy::Image::Adf);
}
BENCHMARK(copy_out_of_d64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(41);
BENCHMARK(copy_out_of_d81)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(41);
BENCHMARK(copy_out_of_adf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(41);

}  // namespace
