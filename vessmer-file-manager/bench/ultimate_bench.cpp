// Uploading and downloading 50 MiB through the C64 Ultimate provider, beside curl uploading
// (`curl -T`) and downloading the same file with the same pyftpdlib stand-in on 127.0.0.1 in
// the same run. curl's figures include starting its process; the provider's include its
// listing checks, the staging name and the publishing rename. Last, how long Cancel of an upload
// to a device that has stopped reading takes, up to the upload's abort having removed its part.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/src/process.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kSize = std::size_t{50} << 20;
constexpr std::size_t kChunk = std::size_t{1} << 20;

struct Bench {
  Bench() : bytes(kSize, '\0') {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    platform::testing::write_text(standin.host_path("/source.bin"), bytes);
    platform::testing::write_text(standin.folder.path() + "/local.bin", bytes);
    auto opened = ultimate_fixture::connect(standin);
    if (opened)
      provider = *opened;
    else
      failure = opened.error().message;
  }
  [[nodiscard]] std::string url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(standin.server.port()) + path;
  }
  ultimate_fixture::FtpStandin standin;
  std::string bytes;
  std::shared_ptr<ultimate::UltimateProvider> provider;
  std::string failure;
  int uploads = 0;
};

Bench& bench() {
  static Bench b;
  return b;
}

bool run_curl(benchmark::State& state, std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = "curl";
  command.arguments = {"--silent", "--show-error", "--fail"};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  platform::process::RunOptions options;
  options.time_limit = 60s;
  auto run = platform::process::run(command, options);
  if (!run || !run->status.succeeded()) {
    state.SkipWithError(run ? run->error.c_str() : run.error().message.c_str());
    return false;
  }
  return true;
}

void count(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kSize));
}

void provider_uploads_50_mib(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  const provider::LocationId root{b.provider->id(), "/"};
  for (auto _ : state) {
    const std::string name = "up" + std::to_string(b.uploads++) + ".bin";
    auto opened = b.provider->open_write(root, name);
    if (!opened) return state.SkipWithError(opened.error().message.c_str());
    for (std::size_t at = 0; at < kSize; at += kChunk) {
      if (!opened->upload->write_all(std::string_view(b.bytes).substr(at, kChunk)))
        return state.SkipWithError("write failed");
    }
    if (auto done = opened->upload->finish(); !done)
      return state.SkipWithError(done.error().message.c_str());
    state.PauseTiming();
    ::unlink(b.standin.host_path("/" + name).c_str());
    state.ResumeTiming();
  }
  count(state);
}
BENCHMARK(provider_uploads_50_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

void curl_uploads_50_mib(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    const std::string name = "/curl" + std::to_string(b.uploads++) + ".bin";
    if (!run_curl(state, {"-T", b.standin.folder.path() + "/local.bin", b.url(name)})) return;
    state.PauseTiming();
    ::unlink(b.standin.host_path(name).c_str());
    state.ResumeTiming();
  }
  count(state);
}
BENCHMARK(curl_uploads_50_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

void provider_downloads_50_mib(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  const provider::EntryId source{{b.provider->id(), "/"}, "/source.bin"};
  std::string buffer(kChunk, '\0');
  for (auto _ : state) {
    auto reader = b.provider->open_read(source);
    if (!reader) return state.SkipWithError(reader.error().message.c_str());
    std::size_t total = 0;
    for (;;) {
      auto got = (*reader)->read(buffer);
      if (!got) return state.SkipWithError(got.error().message.c_str());
      if (*got == 0) break;
      total += *got;
    }
    if (total != kSize) return state.SkipWithError("short download");
  }
  count(state);
}
BENCHMARK(provider_downloads_50_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

void curl_downloads_50_mib(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    if (!run_curl(state, {"--output", "/dev/null", b.url("/source.bin")})) return;
  }
  count(state);
}
BENCHMARK(curl_downloads_50_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the cancel flag's setting, while a write waits for a device that reads nothing more,
// to abort's answer: the write gives up, the transfer is broken off and the part deleted.
void provider_cancels_a_stalled_upload(benchmark::State& state) {
  Bench& b = bench();
  if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
  const provider::LocationId root{b.provider->id(), "/"};
  for (auto _ : state) {
    b.standin.misbehave("STOR pace 1");
    auto opened = b.provider->open_write(root, "stalled" + std::to_string(b.uploads++) + ".bin");
    if (!opened) return state.SkipWithError(opened.error().message.c_str());
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    opened->upload->watch_cancel(cancel);
    std::thread writer([&] {
      while (opened->upload->write_all(std::string_view(b.bytes).substr(0, kChunk))) {
      }
    });
    // Long enough for the socket buffers to fill and the write to wait.
    std::this_thread::sleep_for(1s);
    const auto pressed = std::chrono::steady_clock::now();
    cancel->store(true);
    writer.join();
    auto left = opened->upload->abort();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
    if (!left) return state.SkipWithError(left.error().message.c_str());
    if (*left) return state.SkipWithError("the staged part was left on the device");
  }
}
BENCHMARK(provider_cancels_a_stalled_upload)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

}  // namespace
