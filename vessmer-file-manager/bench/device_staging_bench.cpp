// Copying a 50 MiB host file to an Apollo drawer through the transfer queue, polled every 50 ms
// as the File Manager polls it (the worker reads the host file in chunks into the Apollo upload,
// which stages the bytes in a host temporary file and sends them at finish), beside the transfer
// client's own upload of the same file straight from the host file to the same stand-in; and the
// MEGA65 card upload's host staging of the same file (moved by the kernel from the host file into
// its temporary file, as the engine hands it over) beside `cp` of the file into the same
// temporary folder, the file system named. Ours and the peer take turns, the one that goes first
// alternating; the counters are the medians and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/bench/file_system.hpp"
#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/mega65_card/card_staging.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/staging/staged_file.hpp"
#include "vessmer-file-manager/src/transfer/transfer.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 50u << 20;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct HostFile {
  std::string folder, path;
  HostFile() {
    folder = platform::files::make_private_folder("fm-device-bench").value_or("");
    if (folder.empty()) return;
    path = folder + "/payload.bin";
    std::mt19937 random(50);
    std::string bytes(kFileSize, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  ~HostFile() {
    if (!folder.empty()) static_cast<void>(platform::files::remove_tree(folder));
  }
};

// Hands the host file, read through the host-folder provider, to the upload as the transfer
// engine does.
bool pour(local::LocalProvider& local, const std::string& folder, provider::Upload& upload) {
  provider::ProviderEntry entry;
  entry.id = {{local.id(), folder}, folder + "/payload.bin"};
  entry.name = entry.display_name = "payload.bin";
  auto reader = local.open_read(entry.id);
  if (!reader) return false;
  transfer::TransferContext context;
  return transfer::pour(context, entry, **reader, upload).has_value();
}

class FileSource final : public apollo::ApolloReader {
 public:
  explicit FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  std::expected<void, apollo::Cause> read(std::span<char> into) override {
    while (!into.empty()) {
      const ssize_t n = ::read(fd_, into.data(), into.size());
      if (n <= 0) return std::unexpected(apollo::Cause{errno, "cannot read the host file"});
      into = into.subspan(static_cast<std::size_t>(n));
    }
    return {};
  }

 private:
  int fd_;
};

std::shared_ptr<local::LocalProvider> host_provider() {
  local::LocalServices services;
  services.no_trash = true;
  return std::make_shared<local::LocalProvider>(provider::ProviderId{"local"}, std::move(services));
}

// Queues a copy of the host file into the drawer and polls the queue until it finishes;
// whether it succeeded.
bool copy_through_queue(queue::TransferQueue& jobs, const provider::ProviderEntry& source,
                        const provider::ProviderLocation& drawer) {
  queue::enqueue(jobs, {source}, drawer, 0, transfer::TransferKind::Copy, 255);
  for (;;) {
    if (auto done = queue::poll_workers(jobs)) return done->outcome.has_value();
    if (!queue::is_active(jobs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void apollo_50_mib_beside_apollo_upload(benchmark::State& state) {
  static HostFile file;
  if (file.path.empty()) return state.SkipWithError("no host file");
  transfer_test::ApolloServer server(138);
  if (!server.failure().empty()) return state.SkipWithError(server.failure().c_str());
  fs::create_directories(server.root() / "Work");
  auto apollo = apollo_volume::open_provider(server.address());
  if (!apollo) return state.SkipWithError(apollo.error().message.c_str());
  queue::TransferQueue jobs;
  jobs.router = std::make_shared<router::ProviderRouter>(host_provider());
  jobs.router->register_provider(*apollo);
  auto listed = jobs.router->list({{"local"}, file.folder});
  auto drawer = jobs.router->location({(*apollo)->id(), "Work:"});
  if (!listed || listed->size() != 1 || !drawer) return state.SkipWithError("no source or drawer");
  const provider::ProviderEntry source = listed->front();
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        const auto start = std::chrono::steady_clock::now();
        if (!copy_through_queue(jobs, source, *drawer))
          return state.SkipWithError("the copy through the queue failed");
        ours.push_back(ms_since(start));
        fs::remove(server.root() / "Work" / "payload.bin");
      } else {
        const auto start = std::chrono::steady_clock::now();
        auto session = apollo::connect(server.address(), apollo::kBrowseTimeouts);
        if (!session) return state.SkipWithError("cannot connect");
        FileSource source(file.path);
        if (!apollo::upload(*session, "Work:theirs.bin", kFileSize, source))
          return state.SkipWithError("the client's upload failed");
        theirs.push_back(ms_since(start));
        fs::remove(server.root() / "Work" / "theirs.bin");
      }
    }
    ours_first = !ours_first;
  }
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["apollo_upload_ms"] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
}
BENCHMARK(apollo_50_mib_beside_apollo_upload)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void card_staging_50_mib_beside_cp(benchmark::State& state) {
  static HostFile file;
  if (file.path.empty()) return state.SkipWithError("no host file");
  auto local = host_provider();
  const std::string copy = staging::temporary_folder() + "/fm-device-bench-cp.bin";
  std::vector<double> ours, theirs;
  bool ours_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == ours_first) {
        const auto start = std::chrono::steady_clock::now();
        auto staged = staging::StagedFile::create("vessmer-mega65");
        if (!staged) return state.SkipWithError("cannot stage");
        mega65_card::Mega65CardUpload upload({}, "/", "PAYLOAD.BIN", {}, std::move(*staged));
        if (!pour(*local, file.folder, upload)) return state.SkipWithError("staging failed");
        ours.push_back(ms_since(start));
      } else {
        auto ran = bench_peer::run("cp", {file.path, copy});
        if (!ran || ran->exit_code != 0) return state.SkipWithError("cp failed");
        theirs.push_back(ran->ms);
        fs::remove(copy);
      }
    }
    ours_first = !ours_first;
  }
  state.SetLabel(bench_files::file_system_of(staging::temporary_folder()));
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["cp_ms"] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
}
BENCHMARK(card_staging_50_mib_beside_cp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);

}  // namespace
