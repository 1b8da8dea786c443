// The hex viewer's read of a 64 MiB host file through the router: at most its first 16 MiB
// and one byte more, beside `head -c 16777217` of the same file, which reads as many bytes and
// writes them into a pipe. The two take turns in every iteration (the one that goes first
// alternates); the counters are the medians of each and their ratio. head's figure includes
// starting its process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/hex/hex_load.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"

namespace {

constexpr std::size_t kFileSize = 64u << 20;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void hex_head_beside_head(benchmark::State& state) {
  auto folder = platform::files::make_private_folder("fm-hex-bench");
  if (!folder) {
    state.SkipWithError("cannot make the folder");
    return;
  }
  const std::string path = *folder + "/big.d81";
  {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::string chunk(1 << 20, '\x5a');
    for (std::size_t written = 0; written < kFileSize; written += chunk.size())
      (void)::write(fd.get(), chunk.data(), chunk.size());
  }
  auto local = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  auto router = std::make_shared<router::ProviderRouter>(local);
  const provider::EntryId entry{{{"local"}, *folder}, path};
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        const auto start = std::chrono::steady_clock::now();
        auto head = hex::load_work(entry, router);
        ours.push_back(ms_since(start));
        if (!head || head->bytes.size() != hex::kHexLimit || head->complete) {
          state.SkipWithError(head ? "wrong head" : head.error().message.c_str());
          return;
        }
        benchmark::DoNotOptimize(head->bytes.data());
      } else {
        auto ran = bench_peer::run("head", {"-c", std::to_string(hex::kHexLimit + 1), path});
        if (!ran || ran->exit_code != 0) {
          state.SkipWithError("head failed");
          return;
        }
        theirs.push_back(ran->ms);
      }
    }
    ours_first = !ours_first;
  }
  (void)platform::files::remove_tree(*folder);
  const double ours_ms = bench_peer::median(ours);
  const double head_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["head_ms"] = head_ms;
  state.counters["ratio"] = head_ms > 0 ? ours_ms / head_ms : 0;
}
BENCHMARK(hex_head_beside_head)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
