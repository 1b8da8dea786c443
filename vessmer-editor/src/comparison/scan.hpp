// The comparison scan: everything that differs between a baseline commit and what the user
// has now (working tree and unsaved documents), each changed path with both sides read.
#pragma once

#include "vessmer-editor/src/comparison/baseline.hpp"
#include "vessmer-editor/src/comparison/sides.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/comparison/text.hpp"

namespace comparison {

struct ScanResult {
  Baseline baseline;
  std::vector<ChangedFile> changes;  // sorted by path, component by component
  std::vector<ComparedDocument> documents;
  std::vector<ComparisonNote> notes;
  friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

// What the scan knows about one path before reading it.
struct PathFacts {
  std::optional<std::size_t> document;
  std::optional<TreeEntry> tree_entry;
  std::optional<std::string> current_mode;
  std::optional<char> status;
  bool untracked = false;
  friend bool operator==(const PathFacts&, const PathFacts&) = default;
};

using FactsTable = std::map<std::string, PathFacts, text::ComponentLess>;

struct GitRename {
  std::string from;
  std::string to;
  std::optional<std::uint16_t> similarity;
  friend bool operator==(const GitRename&, const GitRename&) = default;
};

[[nodiscard]] Outcome<ScanResult> scan(const Baseline& baseline,
                                       const std::vector<OpenDocument>& documents);

// The parsers and steps of the scan, each on its own for tests.
[[nodiscard]] Outcome<void> parse_raw_diff(std::string_view bytes, FactsTable& facts,
                                           std::vector<GitRename>& renames,
                                           std::vector<ComparisonNote>& notes);
[[nodiscard]] Outcome<void> parse_untracked(std::string_view bytes, FactsTable& facts,
                                            std::vector<ComparisonNote>& notes);
[[nodiscard]] Outcome<void> parse_tree_entries(std::string_view bytes, FactsTable& facts);
// Indices of the documents placed in the table, in request order.
[[nodiscard]] std::vector<std::size_t> place_documents(const std::string& repository_root,
                                                       const std::vector<OpenDocument>& documents,
                                                       FactsTable& facts,
                                                       std::vector<ComparisonNote>& notes);
// The letter's score as a 16-bit number ("+" allowed); nothing when empty or out of range.
[[nodiscard]] std::optional<std::uint16_t> parse_similarity(std::string_view score);
void apply_git_renames(std::vector<ScanEntry>& entries, const std::vector<GitRename>& renames);
[[nodiscard]] std::vector<ComparedDocument> compared_documents(
    const std::vector<OpenDocument>& documents, const std::vector<std::size_t>& indices);

inline constexpr std::size_t kTreeListingChunk = 128;

}  // namespace comparison
