// A repository's status as git's machine-readable short form prints it (`status
// --porcelain=v1 -z --branch`): the branch line and one entry per changed or untracked file,
// and the two lists of the Source Control panel drawn from them. Paths stay git's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace source_control {

// One changed or untracked file as git's short status prints it.
struct StatusEntry {
  std::string path;                      // relative to the repository root, forward slashes
  std::optional<std::string> from_path;  // before a rename or copy
  char index_letter = ' ';               // staged state; '?' untracked
  char worktree_letter = ' ';            // working-tree state
  friend bool operator==(const StatusEntry&, const StatusEntry&) = default;
};

// A repository's status; the default is the empty status the panel starts from and shows when
// the status cannot be read.
struct GitStatus {
  std::vector<StatusEntry> entries;  // in git's order
  std::optional<std::string> branch;
  std::optional<std::string> upstream;
  std::uint64_t ahead = 0;
  std::uint64_t behind = 0;
  bool unborn = false;  // the branch has no commits yet
  friend bool operator==(const GitStatus&, const GitStatus&) = default;
};

// Staged Changes: what the index changed (neither '?' nor ' ' in the index column).
[[nodiscard]] bool is_staged(const StatusEntry& entry);
// Changes: untracked, or changed in the working tree. An entry may be in both lists.
[[nodiscard]] bool is_unstaged(const StatusEntry& entry);

// The two lists of a status as places in its entries, in their order: taken once when a status
// is read, so that drawing a hundred thousand entries does not sort them out each time.
struct ChangeLists {
  // The entries they were taken from: their first entry and their number.
  const StatusEntry* from = nullptr;
  std::size_t count = 0;
  std::vector<std::uint32_t> staged, unstaged;
};
[[nodiscard]] ChangeLists change_lists_of(const std::vector<StatusEntry>& entries);

// The paths of each list, in entry order.
[[nodiscard]] std::vector<std::string> staged_entries(const std::vector<StatusEntry>& entries);
[[nodiscard]] std::vector<std::string> unstaged_entries(const std::vector<StatusEntry>& entries);

// Reads NUL-separated records. Never fails: records it cannot use are skipped, a rename
// without its old path gives an entry without one, and a count it cannot read is 0.
[[nodiscard]] GitStatus parse_status(std::string_view output);

}  // namespace source_control
