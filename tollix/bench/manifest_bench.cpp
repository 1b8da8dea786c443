// Accepting the hosted tool manifest: every start verifies this computer's saved copy before
// the command line is dispatched, and every fetch verifies the network copy. Measured on a
// manifest as the maker publishes it (thirty entries and a release feed) and on the largest
// document the fetch takes (1 MiB, about 3,800 entries), each with its signature checked and
// every entry judged. Then the whole fetch from a loopback download server: the largest
// document fetched, verified and saved, and a server that never answers, which the fetch
// gives up on within its 5 seconds.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/hosted_verify.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace {

struct Signed {
  std::string document;
  std::vector<unsigned char> signature;
  manifest::PublicKey key{};
};

std::string entry(std::size_t i) {
  return R"({"adapter_id":"tool-)" + std::to_string(i) +
         R"(","field_key":"program","version":"3.)" + std::to_string(i % 97) +
         R"(","url":"https://downloads.example.org/tools/tool-)" + std::to_string(i) +
         R"(.tar.gz","sha256":")" + std::string(64, 'a' + static_cast<char>(i % 6)) +
         R"(","bytes":)" + std::to_string(1000 + i) +
         R"(,"member":"tool/bin/program","archive":"tar.gz","os":"linux"})";
}

// A document of entries up to `limit` bytes, signed with a key made for the run.
Signed make(std::size_t limit) {
  const std::string feed =
      R"(,"tollix":{"stable":{"version":"0.5.0","url":"https://e/t","sha256":")" +
      std::string(64, 'c') + R"(","notes":"https://e/n"}}})";
  std::string document = R"({"schema":1,"sequence":12,"published":"2026-12-01","pins":[)";
  for (std::size_t i = 0;; ++i) {
    const std::string next = (i ? "," : "") + entry(i);
    if (document.size() + next.size() + 1 + feed.size() > limit) break;
    document += next;
  }
  document += "]" + feed;
  Signed out{std::move(document), std::vector<unsigned char>(crypto_sign_BYTES), {}};
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  if (sodium_init() < 0) std::abort();
  crypto_sign_keypair(out.key.data(), secret);
  crypto_sign_detached(out.signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(out.document.data()),
                       out.document.size(), secret);
  sodium_memzero(secret, sizeof secret);
  return out;
}

void verify(benchmark::State& state, std::size_t limit) {
  const Signed s = make(limit);
  std::size_t entries = 0;
  for (auto _ : state) {
    auto verified = manifest::verify_hosted_manifest(s.document, s.signature, s.key);
    if (!verified) {
      state.SkipWithError("the document did not verify");
      return;
    }
    entries = verified->pins.size();
    benchmark::DoNotOptimize(verified);
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.document.size()));
}

void BM_VerifyPublishedManifest(benchmark::State& state) {
  verify(state, 10'000);
}
void BM_VerifyLargestManifest(benchmark::State& state) {
  verify(state, 1'048'576);
}

namespace fs = std::filesystem;

// A fresh run's fetch from a loopback server offering the largest document; `stall` seconds
// before each answer.
void fetch(benchmark::State& state, const std::string& stall) {
  auto made = platform::files::make_private_folder("tollix-fetch-bench-",
                                                   fs::temp_directory_path().string());
  if (!made) {
    state.SkipWithError(made.error().message.c_str());
    return;
  }
  const fs::path root = *made;
  fs::create_directories(root / "served");
  const Signed s = make(1'048'576);
  std::ofstream(root / "served" / manifest::hosted::kManifestFile, std::ios::binary) << s.document;
  std::ofstream(root / "served" / manifest::hosted::kSignatureFile, std::ios::binary)
      << std::string(s.signature.begin(), s.signature.end());
  std::vector<std::string> args = {(root / "served").string(), (root / "requests.log").string()};
  if (!stall.empty()) args.push_back(stall);
  const transfer_test::Standin server("../../tollix/tests/manifest/manifest_server.py", args);
  if (!server.failure().empty()) {
    state.SkipWithError(server.failure().c_str());
    return;
  }
  const std::string host = "http://127.0.0.1:" + std::to_string(server.port());
  bool fetched = false;
  for (auto _ : state) {
    std::error_code ignored;
    fs::remove_all(root / "data", ignored);
    manifest::hosted::HostedManifests run({host, s.key, root / "data", manifest::linux_pins()});
    fetched = !run.fetch_outcome().note;
  }
  state.counters["fetched"] = fetched ? 1 : 0;
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void BM_FetchLargestManifest(benchmark::State& state) {
  fetch(state, "");
}
void BM_FetchFromAStallingServer(benchmark::State& state) {
  fetch(state, "30");
}

}  // namespace

BENCHMARK(BM_VerifyPublishedManifest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyLargestManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchLargestManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchFromAStallingServer)->Unit(benchmark::kMillisecond)->Iterations(3);
