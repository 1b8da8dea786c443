/*
 * Answers look-ups from the explorer's two maps, key to path and path to key, and from lists the
 * caller hands in; a miss gives nullopt, nullptr or false.
 */
#include "vessmer-editor/src/workspace/explorer_lookup.hpp"

namespace explorer {

std::optional<std::filesystem::path> root_folder_by_id(std::span<const WorkspaceRoot> roots,
                                                       std::uint64_t id) {
  for (const WorkspaceRoot& root : roots) {
    if (root.id == id) return root.path;
  }
  return std::nullopt;
}

// The pointer leads into `key_to_path` itself, so it lasts only as long as that entry does.
const std::filesystem::path* path_for_row_key(const ExplorerShared& shared, const TreeRow& row) {
  const auto found = shared.key_to_path.find(row.path);
  return found == shared.key_to_path.end() ? nullptr : &found->second;
}

bool shows_expanded(const ExplorerShared& shared, std::span<const TreeRow> rows,
                    const std::filesystem::path& path) {
  const auto found = shared.path_to_key.find(path);
  if (found == shared.path_to_key.end()) return false;
  for (const TreeRow& row : rows) {
    // A collapsed row with the key does not end the walk.
    if (row.path == found->second && row.is_expanded) return true;
  }
  return false;
}

}  // namespace explorer
