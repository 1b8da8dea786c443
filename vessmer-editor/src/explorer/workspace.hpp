// One bound workspace: its roots, bookmarks and the Explorer tree over the roots' folders.
// The editor holds at most one; the host creates it when it binds a workspace.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/bookmarks/store.hpp"
#include "vessmer-editor/src/explorer/records.hpp"
#include "vessmer-editor/src/explorer/tree_list.hpp"

namespace explorer {

// A tree whose provider lists the roots, listings and keys of the shared state.
tree_list::TreeList new_tree(std::shared_ptr<ExplorerShared> shared);

struct Workspace {
  std::uint64_t id = 0;
  // Stamped on the workspace's document reads, so the helper can drop a switched-away
  // workspace's reads together.
  std::uint64_t generation = 0;
  std::string name;
  // The user's order. The tree provider reads the copy in `shared`, refreshed on every rebuild.
  std::vector<WorkspaceRoot> roots;
  bookmarks::StoredList bookmarks;
  std::shared_ptr<ExplorerShared> shared = std::make_shared<ExplorerShared>();
  tree_list::TreeList tree = new_tree(shared);
  // Asked for during this update and not yet handed to the filesystem helper.
  std::vector<ListingRequest> requests;
  std::optional<Notice> notice;
  // The last level `explorer::tick` saw for each folder being listed: 0, 1 or 2.
  std::map<std::filesystem::path, std::uint8_t> loading_levels;
  std::size_t selected_bookmark = 0;
  std::size_t explorer_first_row = 0;     // the tree's top row in the sidebar
  std::size_t explorer_visible_rows = 1;  // how many tree rows the sidebar shows
  float explorer_width = 260;             // the sidebar's width in pixels
  // Set by every change of the selection, the expanded folders, the window or the
  // bookmarks, for the host to save the workspace; the editor never reads it.
  bool touched = false;
};

}  // namespace explorer
