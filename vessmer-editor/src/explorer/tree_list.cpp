/*
 * Keeps a sidebar tree's rows, selection and expanded set in step. Edits change the expanded set,
 * and the rows are derived from it, so a change shows only after `rebuild` asks the provider for a
 * fresh list. `forget_path` and `rename_expanded` leave that rebuild to the caller. A rebuild
 * replaces the rows and ends any reference into them, so a function has to finish with its row
 * before rebuilding.
 */
#include "vessmer-editor/src/explorer/tree_list.hpp"

#include <algorithm>
#include <utility>

namespace tree_list {
namespace {

// Paths are POSIX here: a folder's descendants begin with its text and a slash.
constexpr char kSeparator = '/';

bool same_text(std::string_view a, std::string_view b) {
  // Lengths first: most rows differ in length and are rejected without reading bytes.
  return a.size() == b.size() && a == b;
}

// The length test comes first so that the index stays in range. The slash test keeps /a/bc from
// counting as under /a/b.
bool under(std::string_view entry, std::string_view folder) {
  return entry.size() > folder.size() && entry[folder.size()] == kSeparator &&
         entry.starts_with(folder);
}

bool has_selection(const TreeList& list) {
  return list.selected < list.rows.size();
}

}  // namespace

void rebuild(TreeList& list) {
  std::optional<std::string> previous;
  // A copy of the text, because the row it comes from is about to be replaced.
  if (has_selection(list)) previous = list.rows[list.selected].path;
  list.rows = list.provider ? list.provider->list_rows(list.expanded) : std::vector<TreeRow>{};
  if (previous) {
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
      if (same_text(list.rows[i].path, *previous)) {
        list.selected = i;
        return;
      }
    }
  }
  // The old row is gone. Index 9 with 4 rows left becomes 3; an index still in range stays and now
  // names whatever row is there.
  if (list.selected >= list.rows.size())
    list.selected = list.rows.empty() ? 0 : list.rows.size() - 1;
}

std::optional<TreeActivation> toggle_selected(TreeList& list) {
  if (!has_selection(list)) return std::nullopt;
  const TreeRow& row = list.rows[list.selected];
  if (!row.is_folder) {
    if (!list.provider) return std::nullopt;
    return list.provider->activate(row.path);
  }
  // Only the folder's own entry goes: its open subfolders open again with it.
  if (list.expanded.empty() || list.expanded.erase(row.path) == 0) list.expanded.insert(row.path);
  rebuild(list);
  return std::nullopt;
}

void collapse_or_select_parent(TreeList& list) {
  if (!has_selection(list)) return;
  const TreeRow& row = list.rows[list.selected];
  if (row.is_folder && row.is_expanded) {
    list.expanded.erase(row.path);
    rebuild(list);
    return;
  }
  if (row.depth == 0) return;
  // Parents precede their children, so the nearest earlier row one level up is the parent. With
  // depths 0, 1, 2, 2 and the last row selected, index 1 is chosen. The loop tests before it
  // decrements, so index 0 is still visited.
  for (std::size_t i = list.selected; i-- > 0;) {
    if (list.rows[i].depth == row.depth - 1) {
      list.selected = i;
      return;
    }
  }
}

void expand_path(TreeList& list, std::string_view path) {
  if (list.expanded.emplace(path).second) rebuild(list);
}

bool select_path(TreeList& list, std::string_view path) {
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    if (same_text(list.rows[i].path, path)) {
      list.selected = i;
      return true;
    }
  }
  return false;
}

void forget_path(TreeList& list, std::string_view path) {
  std::erase_if(list.expanded,
                [&](const std::string& entry) { return entry == path || under(entry, path); });
}

void rename_expanded(TreeList& list, std::string_view old_path, std::string_view new_path) {
  // Built aside, since the elements of a set cannot be changed in place and inserting while
  // walking it could rehash.
  ExpandedSet renamed;
  renamed.reserve(list.expanded.size());
  for (const std::string& entry : list.expanded) {
    if (entry == old_path) {
      renamed.emplace(new_path);
    } else if (under(entry, old_path)) {
      std::string moved(new_path);
      // For /a/b renamed to /x, the entry /a/b/c keeps its tail /c and becomes /x/c.
      moved += std::string_view(entry).substr(old_path.size());
      renamed.insert(std::move(moved));
    } else {
      renamed.insert(entry);
    }
  }
  list.expanded = std::move(renamed);
}

std::optional<TreeActivation> handle_key(TreeList& list, const toolkit::Key& key) {
  const toolkit::NamedKey* named = key.as_named();
  if (named == nullptr) return std::nullopt;
  switch (*named) {
    case toolkit::NamedKey::Enter:
      return toggle_selected(list);
    case toolkit::NamedKey::ArrowDown:
      // Without the empty check, the row count minus one would wrap to a huge number.
      if (!list.rows.empty()) list.selected = std::min(list.selected + 1, list.rows.size() - 1);
      return std::nullopt;
    case toolkit::NamedKey::ArrowUp:
      if (list.selected > 0) --list.selected;
      return std::nullopt;
    case toolkit::NamedKey::ArrowLeft:
      collapse_or_select_parent(list);
      return std::nullopt;
    case toolkit::NamedKey::ArrowRight:
      if (has_selection(list)) {
        const TreeRow& row = list.rows[list.selected];
        // The selection stays on the folder; it does not step into the children.
        if (row.is_folder && !row.is_expanded) {
          list.expanded.insert(row.path);
          rebuild(list);
        }
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace tree_list
