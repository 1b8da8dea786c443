// Look-ups in the workspace explorer's shared state that change nothing: the folder of a
// workspace root, the path a tree row stands for, and whether the tree shows a path as an
// open folder. The callers hold the shared state for reading while they ask.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "vessmer-editor/src/explorer/records.hpp"
#include "vessmer-editor/src/explorer/tree_list.hpp"

namespace explorer {

using tree_list::TreeRow;

// A copy of the first root's folder with the id.
std::optional<std::filesystem::path> root_folder_by_id(std::span<const WorkspaceRoot> roots,
                                                       std::uint64_t id);
// The path stored for the row's key, lent; nullptr when there is none.
const std::filesystem::path* path_for_row_key(const ExplorerShared& shared, const TreeRow& row);
// True when a visible row with the path's key is expanded.
bool shows_expanded(const ExplorerShared& shared, std::span<const TreeRow> rows,
                    const std::filesystem::path& path);

}  // namespace explorer
