// The copy a user starts: one 1 GiB host file copied to the other pane through the File
// Manager's own messages (Copy to the Other Pane, then the dialog confirmed), the host
// granting each approval when it drains its requests, and the queue collected when the job
// bell rings (else on the 50 ms tick) until the job's row reads Completed; beside `cp` of the same
// file into a folder on the same file system (named in the label; ext4 has no shared extents, so
// `cp` copies the bytes). Each copy is removed before the next. The counters are the medians of
// ours and of the peer (its process started and waited for) and their ratio; the goal is one tick
// over `cp`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/bench/file_system.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/jobs/job_bell.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/local/records.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"

namespace {

namespace fs = std::filesystem;
namespace message = app::message;
const provider::ProviderId kLocal{"local"};
constexpr auto kTick = std::chrono::milliseconds(50);

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void make_gibibyte(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 random(12);
  std::string chunk(1 << 20, '\0');
  for (char& byte : chunk) byte = static_cast<char>(random());
  for (int i = 0; i < 1024; ++i) out.write(chunk.data(), std::streamsize(chunk.size()));
}

// What the workbench does at each pass: every approval granted.
void grant_all(app::FileManager& fm) {
  while (auto request = app::next_host_request(fm)) {
    if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
      app::answer_approval(fm, asked->id, std::nullopt);
  }
}

// Selects the file in the left pane, confirms its copy and ticks until the row is finished.
bool copy_to_other_pane(app::FileManager& fm, const std::string& name) {
  auto entries = fm.router->list(fm.left.location.id);
  if (!entries) return false;
  pane::apply_listing(fm.left, *entries);
  for (const auto& entry : *entries)
    if (entry.name == name) pane::select_only(fm.left, entry.id);
  (void)app::file_manager_update(fm, message::TransferToOtherPane{app::Side::Left, 0});
  (void)app::file_manager_update(fm, message::ConfirmMutation{});
  // As the loop runs it: woken by the job bell, or else by the queue's tick.
  for (;;) {
    const std::uint64_t seen = fm.job_bell->bell.count();
    grant_all(fm);
    (void)app::file_manager_update(fm, message::QueueTick{});
    if (!queue::is_active(*fm.queue) && fm.queue->queued.empty()) break;
    fm.job_bell->bell.wait_past(seen, kTick);
  }
  return !fm.queue->finished.empty() &&
         fm.queue->finished.front().state == queue::state_code(queue::Completed{});
}

void copy_through_messages(benchmark::State& state) {
  const std::string root = platform::files::make_private_folder("fm-ops-bench").value_or("");
  if (root.empty()) {
    state.SkipWithError("no folder for the file");
    return;
  }
  const std::string source = root + "/src", ours_dir = root + "/ours", cp_dir = root + "/cp";
  for (const auto& folder : {source, ours_dir, cp_dir}) fs::create_directories(folder);
  make_gibibyte(source + "/large.bin");
  local::LocalServices services;
  services.no_trash = true;
  auto local = std::make_shared<local::LocalProvider>(kLocal, std::move(services));
  app::BootInputs inputs;
  inputs.router = std::make_shared<router::ProviderRouter>(local);
  inputs.local_provider = local;
  inputs.left = *local::location_for_path(kLocal, source);
  inputs.right = *local::location_for_path(kLocal, ours_dir);
  inputs.config_path = root + "/config.json";
  inputs.setup_path = root + "/setup.json";
  // The boot's listing jobs are not run: the pane is listed where the copy starts.
  auto booted = app::file_manager_boot(std::move(inputs));
  app::FileManager& fm = booted.first;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!copy_to_other_pane(fm, "large.bin")) {
      state.SkipWithError("the confirmed copy did not complete");
      break;
    }
    ours.push_back(ms_since(start));
    (void)platform::files::remove_tree(ours_dir + "/large.bin");
    auto copied = bench_peer::run("cp", {source + "/large.bin", cp_dir + "/"});
    if (!copied || copied->exit_code != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    theirs.push_back(copied->ms);
    (void)platform::files::remove_tree(cp_dir + "/large.bin");
  }
  const auto medians = bench_files::finish_beside_peer(state, root, ours, theirs, "cp_ms");
  if (!medians) return;
  state.counters["goal_ms"] = medians->second + static_cast<double>(kTick.count());
}
BENCHMARK(copy_through_messages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
