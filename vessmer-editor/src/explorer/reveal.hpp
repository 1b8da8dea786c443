// Revealing a path in the Explorer, following a file the editor renamed, and the workspace's
// bookmarks on top of the bookmark store. Main thread, inside the editor's update.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vessmer-editor/src/explorer/explorer.hpp"

namespace explorer {

// Expands the path's ancestors from its root down and selects its row. False outside every
// root, or while the row is not listed yet (the selection is not completed later).
bool reveal_path(Workspace& workspace, const Path& path);
// The listing entry, the tree key and the bookmarks follow a renamed file or folder, so its
// row keeps its place, selection and bookmark.
void rename_path(Workspace& workspace, const Path& old_path, const Path& new_path);

// Under the deepest root holding the path; `External` outside every root or for a root itself.
bookmarks::BookmarkTarget target_for_path(std::span<const WorkspaceRoot> roots, const Path& path);
std::optional<std::uint64_t> bookmark_for_path(const Workspace& workspace, const Path& path);
// A path that has a bookmark keeps the one it has.
void add_bookmark(Workspace& workspace, const Path& path, bookmarks::BookmarkKind kind);
// Keeps the selected bookmark in range.
bool remove_bookmark(Workspace& workspace, std::uint64_t id);
// Selects the bookmark at its new place.
bool move_bookmark_to(Workspace& workspace, std::uint64_t id, std::size_t index);
// One place up (negative) or down, only inside the list.
bool move_selected_bookmark(Workspace& workspace, std::int64_t step);
std::vector<std::string> bookmark_rows(const Workspace& workspace);
// None when no bookmark has the id or its root is not in the workspace.
std::optional<Path> resolve_bookmark(const Workspace& workspace, std::uint64_t id);

}  // namespace explorer
