// Pairs the deletions and additions a scan found by content: both sides are written into a
// private scratch folder as two trees, "old" and "new", and git's own rename detection
// compares them.
#pragma once

#include "vessmer-editor/src/comparison/sides.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/comparison/text.hpp"

namespace renames {

using comparison::Outcome;

inline constexpr std::size_t kPathLimit = 400;
inline constexpr std::uint64_t kByteLimit = 33554432;

struct RenamePair {
  std::size_t old_index = 0;
  std::size_t new_index = 0;
  std::optional<std::uint16_t> similarity;
  friend bool operator==(const RenamePair&, const RenamePair&) = default;
};

// Relative path to entry index, for the files written on one side.
using SideMap = std::map<std::string, std::size_t, comparison::text::ComponentLess>;

// Takes the detection bytes out of every Added and Deleted entry and pairs what git finds.
// Limits and a missing scratch folder only add a note; git failing or printing what cannot
// be read is an error.
[[nodiscard]] Outcome<void> detect_renames(std::vector<comparison::ScanEntry>& entries,
                                           std::vector<comparison::ComparisonNote>& notes);

// The renames in git's raw output between the two trees, in git's order.
[[nodiscard]] Outcome<std::vector<RenamePair>> parse_pairs(std::string_view bytes,
                                                           const SideMap& deletions,
                                                           const SideMap& additions);

}  // namespace renames
