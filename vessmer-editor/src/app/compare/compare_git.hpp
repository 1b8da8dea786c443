// The git reads of a one-file diff. They run on the window's own thread, so every read is
// bounded by a short deadline shared by all reads of one command: a slow or hung repository
// costs the user at most that long, then the command fails with a message.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "vessmer-editor/src/comparison/hunk_revert.hpp"

namespace editor_app {

inline constexpr std::chrono::milliseconds kSnapshotTimeLimit{2000};
// A snapshot larger than this is refused rather than read into the window's thread.
inline constexpr std::size_t kSnapshotSizeLimit = std::size_t{8} << 20;

using SnapshotDeadline = std::chrono::steady_clock::time_point;

// The file's bytes at HEAD (side 0) or in the index (side 1), as git stores them.
std::expected<std::string, comparison::GdiffError> read_snapshot(const std::string& path,
                                                                 std::uint8_t side,
                                                                 SnapshotDeadline deadline);

}  // namespace editor_app
