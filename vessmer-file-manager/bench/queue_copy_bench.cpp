// Copying a tree of 10,000 small files, and one 1 GiB file, from one host folder into another
// on the same file system through the transfer queue (enqueued, then polled every 50 ms as the
// File Manager polls it), once without a host and once with a host thread that grants every
// request at once, beside `cp -r` of the same tree into the same folder. Each copy is removed
// before the next; the trees are removed at the end. The counters are the medians of ours and
// of the peer (its process started and waited for) and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

namespace {

namespace fs = std::filesystem;
const provider::ProviderId kLocal{"local"};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void make_small_tree(const std::string& folder) {
  std::mt19937 random(10);
  std::string bytes(4096, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  for (int group = 0; group < 100; ++group) {
    const std::string sub = folder + "/g" + std::to_string(group);
    fs::create_directories(sub);
    for (int i = 0; i < 100; ++i) {
      const std::size_t size = 100 + random() % 4000;
      std::ofstream(sub + "/f" + std::to_string(i), std::ios::binary)
          .write(bytes.data(), std::streamsize(size));
    }
  }
}

void make_large_file(const std::string& folder) {
  fs::create_directories(folder);
  std::ofstream out(folder + "/large.bin", std::ios::binary);
  std::mt19937 random(11);
  std::string chunk(1 << 20, '\0');
  for (char& byte : chunk) byte = static_cast<char>(random());
  for (int i = 0; i < 1024; ++i) out.write(chunk.data(), std::streamsize(chunk.size()));
}

// Answers every approval the moment it arrives, blocked on the channel in between.
class GrantingHost {
 public:
  GrantingHost() {
    auto [host, inbox] = approval::make_host();
    host_ = std::move(host);
    thread_ = std::thread([inbox = std::move(inbox)]() mutable {
      while (auto message = inbox.receiver.recv()) {
        if (auto* asked = std::get_if<approval::Approval>(&*message))
          asked->reply.send(std::nullopt);
      }
    });
  }
  ~GrantingHost() {
    host_.reset();  // the last sender: the thread's receive ends
    thread_.join();
  }
  [[nodiscard]] const std::shared_ptr<approval::HostChannel>& host() const { return host_; }

 private:
  std::shared_ptr<approval::HostChannel> host_;
  std::thread thread_;
};

bool queue_copy(queue::TransferQueue& jobs, const std::string& from, const std::string& name,
                const std::string& to) {
  auto entries = jobs.router->list({kLocal, from});
  auto destination = jobs.router->location({kLocal, to});
  if (!entries || !destination) return false;
  for (const auto& entry : *entries) {
    if (entry.name != name) continue;
    queue::enqueue(jobs, {entry}, *destination, 0, transfer::TransferKind::Copy, 255);
    for (;;) {
      if (auto done = queue::poll_workers(jobs)) return done->outcome.has_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return false;
}

void copy_beside_cp(benchmark::State& state, void (*make)(const std::string&),
                    const std::string& name, bool with_host) {
  const std::string root = platform::files::make_private_folder("fm-copy-bench").value_or("");
  if (root.empty()) {
    state.SkipWithError("no folder for the trees");
    return;
  }
  const std::string source = root + "/src", ours_dir = root + "/ours", cp_dir = root + "/cp";
  make(source + "/" + name);
  fs::create_directories(ours_dir);
  fs::create_directories(cp_dir);
  local::LocalServices services;
  services.no_trash = true;
  std::optional<GrantingHost> granting;
  if (with_host) granting.emplace();
  queue::TransferQueue jobs;
  jobs.router = std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
  if (granting) jobs.host = granting->host();
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!queue_copy(jobs, source, name, ours_dir)) {
      state.SkipWithError("the queue's copy failed");
      break;
    }
    ours.push_back(ms_since(start));
    (void)platform::files::remove_tree(ours_dir + "/" + name);
    auto copied = bench_peer::run("cp", {"-r", source + "/" + name, cp_dir + "/"});
    if (!copied || copied->exit_code != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    theirs.push_back(copied->ms);
    (void)platform::files::remove_tree(cp_dir + "/" + name);
  }
  (void)platform::files::remove_tree(root);
  if (ours.empty() || theirs.empty()) return;
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters["cp_ms"] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
}

void copy_small_files(benchmark::State& state) {
  copy_beside_cp(state, make_small_tree, "small", false);
}
void copy_small_files_with_host(benchmark::State& state) {
  copy_beside_cp(state, make_small_tree, "small", true);
}
void copy_large_file(benchmark::State& state) {
  copy_beside_cp(state, make_large_file, "large", false);
}
void copy_large_file_with_host(benchmark::State& state) {
  copy_beside_cp(state, make_large_file, "large", true);
}
BENCHMARK(copy_small_files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(copy_small_files_with_host)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(copy_large_file)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(copy_large_file_with_host)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
