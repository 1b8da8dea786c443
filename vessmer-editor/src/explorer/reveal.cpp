/*
 * Opens the tree down to a path and selects it, carries a rename through the listings, tree keys
 * and bookmarks, and edits the bookmark list. Paths lead to rows through `tree_key` and to
 * bookmarks through `target_for_path`, so lookups and edits have to build their keys and targets
 * the same way. A change to the shared state reaches the visible rows only with a rebuild, which
 * therefore comes before a row is selected. Operations that changed something set `touched`.
 */
#include "vessmer-editor/src/explorer/reveal.hpp"

#include <algorithm>

#include "zqm-core/src/panel.hpp"

namespace explorer {
namespace {

bool at_or_under(const Path& path, const Path& base) {
  return panel::path_at_or_under(path.native(), base.native());
}

// Looks roots up in a copy, so the lookup never sees the workspace change under it.
bookmarks::RootLookup root_lookup(const Workspace& ws) {
  return [roots = ws.roots](std::uint64_t id) -> std::optional<Path> {
    for (const WorkspaceRoot& root : roots) {
      if (root.id == id) return root.path;
    }
    return std::nullopt;
  };
}

void bookmarks_changed(Workspace& ws) {
  ws.touched = true;
}

}  // namespace

bool reveal_path(Workspace& ws, const Path& path) {
  const auto root_id = root_for_path(ws.roots, path);
  if (!root_id) return false;
  const auto root = std::find_if(ws.roots.begin(), ws.roots.end(),
                                 [&](const WorkspaceRoot& r) { return r.id == *root_id; });
  if (root == ws.roots.end()) return false;
  // Copied, because the calls below take the whole workspace by reference.
  const Path folder = root->path;

  // From the path's parent up to the root, then turned round to run from the root down. A
  // root revealed itself has no ancestors to open.
  std::vector<Path> ancestors;
  // For root /w and path /w/a/b.txt this collects /w/a, then /w, and stops. The second test of the
  // break covers a filesystem root, which is its own parent and would keep the walk in place.
  for (Path at = path.parent_path(); at_or_under(at, folder); at = at.parent_path()) {
    ancestors.push_back(at);
    if (same_path(at, folder) || at == at.parent_path()) break;
  }
  std::reverse(ancestors.begin(), ancestors.end());
  for (const Path& ancestor : ancestors) {
    const std::string key = tree_key(*ws.shared, ancestor);
    if (ws.tree.expanded.insert(key).second) tree_list::rebuild(ws.tree);
    request_listing(ws, ancestor, false);
  }
  // Selecting searches only the rows present now, so they are listed once more after the last
  // request.
  rebuild(ws);

  // Set before the selection is tried: folders may have been expanded even when the row turns out
  // to be missing.
  ws.touched = true;
  if (!tree_list::select_path(ws.tree, tree_key(*ws.shared, path))) return false;
  scroll_to_selection(ws);
  return true;
}

void rename_path(Workspace& ws, const Path& old_path, const Path& new_path) {
  ExplorerShared& shared = *ws.shared;
  bool entries_changed = false;
  for (auto& [folder, state] : shared.listings) {
    auto* listed = std::get_if<listing::Listed>(&state);
    if (listed == nullptr) continue;
    bool changed = false;
    for (ExplorerEntry& entry : listed->entries) {
      if (!same_path(entry.path, old_path)) continue;
      entry.path = new_path;
      entry.name = name_text(new_path);
      changed = true;
    }
    // The new name may belong elsewhere in the order.
    if (changed) sort_entries(listed->entries);
    entries_changed = entries_changed || changed;
  }
  if (entries_changed) {
    // The row keeps its key, so it stays selected and expanded under the new path.
    if (const auto stale = shared.path_to_key.find(new_path); stale != shared.path_to_key.end()) {
      // A key left over from an earlier use of the new path goes from both maps; otherwise two
      // keys would lead to one path.
      shared.key_to_path.erase(stale->second);
      shared.path_to_key.erase(stale);
    }
    if (const auto old_key = shared.path_to_key.find(old_path);
        old_key != shared.path_to_key.end()) {
      // Copied before the erase destroys the string it is read from.
      const std::string key = old_key->second;
      shared.path_to_key.erase(old_key);
      shared.path_to_key.insert_or_assign(new_path, key);
      shared.key_to_path.insert_or_assign(key, new_path);
    }
  }
  // Runs even when no listing held the old path, since a bookmark can point into a folder that was
  // never listed.
  const bool retargeted = bookmarks::retarget(ws.bookmarks, target_for_path(ws.roots, old_path),
                                              target_for_path(ws.roots, new_path));
  if (!entries_changed && !retargeted) return;
  rebuild(ws);
  bookmarks_changed(ws);
}

bookmarks::BookmarkTarget target_for_path(std::span<const WorkspaceRoot> roots, const Path& path) {
  const auto root = root_for_path(roots, path);
  if (!root) return bookmarks::External{path};
  for (const WorkspaceRoot& r : roots) {
    // The root `root_for_path` chose: of equally long ones, the later.
    if (r.id != *root) continue;
    if (!at_or_under(path, r.path)) continue;
    if (auto rel = bookmarks::relative_to_root(r.path, path)) {
      return bookmarks::InRoot{*root, std::move(*rel)};
    }
  }
  return bookmarks::External{path};
}

// Finds what `add_bookmark` stored because both build the target with the same function from the
// workspace's roots.
std::optional<std::uint64_t> bookmark_for_path(const Workspace& ws, const Path& path) {
  return bookmarks::find_by_target(ws.bookmarks, target_for_path(ws.roots, path));
}

void add_bookmark(Workspace& ws, const Path& path, bookmarks::BookmarkKind kind) {
  bookmarks::add(ws.bookmarks, target_for_path(ws.roots, path), kind, std::nullopt);
  bookmarks_changed(ws);
}

bool remove_bookmark(Workspace& ws, std::uint64_t id) {
  if (!bookmarks::remove(ws.bookmarks, id)) return false;
  // Counted after the removal: with the last of 5 selected, index 4 becomes 3.
  const std::size_t count = ws.bookmarks.entries.size();
  if (count == 0) {
    ws.selected_bookmark = 0;
  } else if (ws.selected_bookmark >= count) {
    ws.selected_bookmark = count - 1;
  }
  bookmarks_changed(ws);
  return true;
}

bool move_bookmark_to(Workspace& ws, std::uint64_t id, std::size_t index) {
  if (!bookmarks::move_to(ws.bookmarks, id, index)) return false;
  // Read back from the store, so the selection follows the id to wherever it ended up.
  ws.selected_bookmark = bookmarks::position_of(ws.bookmarks, id).value_or(0);
  bookmarks_changed(ws);
  return true;
}

bool move_selected_bookmark(Workspace& ws, std::int64_t step) {
  const std::size_t count = ws.bookmarks.entries.size();
  if (ws.selected_bookmark >= count) return false;
  // Signed, so that a step of -1 from index 0 gives -1 and is refused below instead of wrapping to
  // a huge index.
  const auto target = static_cast<std::int64_t>(ws.selected_bookmark) + step;
  if (target < 0 || target >= static_cast<std::int64_t>(count)) return false;
  // Taken before the move, after which this index may hold another entry.
  const std::uint64_t id = ws.bookmarks.entries[ws.selected_bookmark].id;
  if (!bookmarks::move_to(ws.bookmarks, id, static_cast<std::size_t>(target))) return false;
  ws.selected_bookmark = bookmarks::position_of(ws.bookmarks, id).value_or(0);
  bookmarks_changed(ws);
  return true;
}

std::vector<std::string> bookmark_rows(const Workspace& ws) {
  return bookmarks::list_rows(ws.bookmarks, root_lookup(ws));
}

std::optional<Path> resolve_bookmark(const Workspace& ws, std::uint64_t id) {
  return bookmarks::path_by_id(ws.bookmarks, id, root_lookup(ws));
}

}  // namespace explorer
