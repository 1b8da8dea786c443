// The benchmarks that time file copies beside a peer name the file system they ran on: a
// copy's cost, and what `cp` does (shared extents on btrfs or XFS), depend on it.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bench/peer_run.hpp"
#include "platform/src/files.hpp"
#include "platform/src/mounts.hpp"

namespace bench_files {

// The type of the file system holding `absolute_path` ("ext4"), or "unknown".
inline std::string file_system_of(const std::string& absolute_path) {
  auto volumes = platform::mounts::mounted_volumes();
  if (!volumes) return "unknown";
  const auto* volume = platform::mounts::volume_of(*volumes, absolute_path);
  return volume != nullptr ? volume->fs_type : "unknown";
}

// Ends a run beside a peer: the label names the file system of the scratch folder `root`,
// which is then removed, and when both sides ran, the counters hold the medians of ours
// (ours_ms) and of the peer (under `peer_counter`) and their ratio; those two medians.
inline std::optional<std::pair<double, double>> finish_beside_peer(
    benchmark::State& state, const std::string& root, const std::vector<double>& ours,
    const std::vector<double>& theirs, const char* peer_counter) {
  state.SetLabel(file_system_of(root));
  (void)platform::files::remove_tree(root);
  if (ours.empty() || theirs.empty()) return std::nullopt;
  const double ours_ms = bench_peer::median(ours);
  const double peer_ms = bench_peer::median(theirs);
  state.counters["ours_ms"] = ours_ms;
  state.counters[peer_counter] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : 0;
  return std::pair{ours_ms, peer_ms};
}

}  // namespace bench_files
