// Uploading 8 MiB to the Apollo stand-in through the one reused chunk buffer, a chunk
// confirmed before the next is read; and a drawer delete whose every report is a failure of
// its own path, which must cost the same per report however many came before.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <string>
#include <thread>

#include "platform/src/net.hpp"
#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace {

using namespace apollo;

constexpr std::size_t kUploadSize = 8 << 20;

// Yields the same bytes again and again, as a file on disk would, without holding 8 MiB.
class Repeating final : public ApolloReader {
 public:
  std::expected<void, Cause> read(std::span<char> into) override {
    for (char& c : into) c = static_cast<char>(next_++);
    return {};
  }

 private:
  unsigned char next_ = 0;
};

void upload_8_mib(benchmark::State& state) {
  transfer_test::ApolloServer server(61);
  if (!server.failure().empty()) return state.SkipWithError(server.failure().c_str());
  std::filesystem::create_directory(server.root() / "Work");
  auto session = connect(server.address(), kDeployTimeouts);
  if (!session) return state.SkipWithError(fmt_error(session.error()).c_str());
  for (auto _ : state) {
    Repeating reader;
    auto sent = upload(*session, "Work:big", kUploadSize, reader);
    if (!sent) return state.SkipWithError(fmt_error(sent.error()).c_str());
    state.PauseTiming();
    if (auto gone = delete_file(*session, "Work:big"); !gone)
      return state.SkipWithError(fmt_error(gone.error()).c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUploadSize));
}
BENCHMARK(upload_8_mib)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string failure_report(std::size_t i) {
  const std::string path = "Work:d/file-" + std::to_string(i);
  return transfer_test::apollo_frame(30, std::string("\0\0\0\0\0\1\0", 7) + path + '\0');
}

void delete_drawer_with_failing_files(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string reports;
  for (std::size_t i = 0; i < count; ++i) reports += failure_report(i);
  reports += transfer_test::apollo_frame(30, std::string("\1\1\0\0\0\0\0\0", 8));
  for (auto _ : state) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      return state.SkipWithError("no socket pair");
    platform::UniqueFd server(fds[1]);
    ApolloSession session{platform::UniqueFd(fds[0]), kDeployTimeouts};
    std::thread writer([&] { (void)platform::net::send_all(server.get(), reports); });
    auto deleted = delete_drawer(session, "Work:d");
    writer.join();
    if (deleted || !std::holds_alternative<DeleteFailed>(deleted.error()))
      return state.SkipWithError("the oldest failure should stand");
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(delete_drawer_with_failing_files)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
