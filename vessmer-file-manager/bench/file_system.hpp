// The benchmarks that time file copies beside a peer name the file system they ran on: a
// copy's cost, and what `cp` does (shared extents on btrfs or XFS), depend on it.
#pragma once

#include <string>

#include "platform/src/mounts.hpp"

namespace bench_files {

// The type of the file system holding `absolute_path` ("ext4"), or "unknown".
inline std::string file_system_of(const std::string& absolute_path) {
  auto volumes = platform::mounts::mounted_volumes();
  if (!volumes) return "unknown";
  const auto* volume = platform::mounts::volume_of(*volumes, absolute_path);
  return volume != nullptr ? volume->fs_type : "unknown";
}

}  // namespace bench_files
