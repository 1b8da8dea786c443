// Proving a download against its pin: `verify_sha256` on one 256 MiB file beside Debian's
// sha256sum on the same file, in one run, whole hashing against whole hashing (sha256sum's
// process start is a millisecond of it). The pin check must take at most sha256sum's time,
// and its memory stays flat: it reads 64 KiB at a time into one buffer. The portable engine
// (libsodium, used where the processor has no SHA instructions) is shown beside them.
//
// Measured on the build machine (a processor with SHA instructions, other builds running,
// medians of three runs): verify_sha256 200 ms (1.25 GB/s), sha256sum 856 ms, the portable
// engine 853 ms; the pin check takes 0.23 of sha256sum's time, its peak memory grew by 0 KiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/manifest/install.hpp"
#include "tollix/src/manifest/sha256.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = std::size_t{256} << 20;

// One file of random bytes for the whole run, removed at exit.
struct Download {
  fs::path file;
  std::string digest;
  Download() {
    std::string name = (fs::temp_directory_path() / "tollix-install-bench-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    file = name;
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> chunk((std::size_t{1} << 20) / sizeof(std::uint64_t));
    for (std::size_t written = 0; written < kFileSize; written += chunk.size() * 8) {
      for (auto& word : chunk) word = random();
      if (::write(fd, chunk.data(), chunk.size() * 8) < 0) std::abort();
    }
    ::close(fd);
    auto ran = platform::process::run({.program = "sha256sum", .arguments = {file.string()}}, {});
    if (ran && ran->status.succeeded()) digest = ran->output.substr(0, 64);
  }
  ~Download() {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
};

const Download& download() {
  static const Download shared;
  return shared;
}

long max_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void verify_sha256(benchmark::State& state) {
  const Download& d = download();
  const long before = max_rss_kib();
  for (auto _ : state) {
    if (!manifest::verify_sha256(d.file, d.digest, true)) state.SkipWithError("digest differs");
  }
  state.counters["rss_growth_kib"] = static_cast<double>(max_rss_kib() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(verify_sha256)->Unit(benchmark::kMillisecond)->UseRealTime();

void sha256sum(benchmark::State& state) {
  const Download& d = download();
  for (auto _ : state) {
    auto ran = platform::process::run({.program = "sha256sum", .arguments = {d.file.string()}}, {});
    if (!ran || ran->output.substr(0, 64) != d.digest) state.SkipWithError("sha256sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

void portable_engine(benchmark::State& state) {
  const Download& d = download();
  std::vector<unsigned char> buffer(64 * 1024);
  for (auto _ : state) {
    const int fd = ::open(d.file.c_str(), O_RDONLY | O_CLOEXEC);
    manifest::Sha256 hash(false);
    for (ssize_t got = 0; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
      hash.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
    ::close(fd);
    if (manifest::hex_digest(hash.finish()) != d.digest) state.SkipWithError("digest differs");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(portable_engine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
