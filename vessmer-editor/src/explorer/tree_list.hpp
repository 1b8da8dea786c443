// The model behind a sidebar tree: the visible rows in display order, the selected row, the
// set of expanded folders and the provider that lists rows for that set. It draws nothing and
// knows no editor or workbench type, so every tree of the sidebar can share it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "toolkit/src/keyboard.hpp"

namespace tree_list {

// One visible row. `path` is the row's identity text, compared byte for byte.
struct TreeRow {
  std::string path;
  std::string label;
  std::size_t depth = 0;  // 0 at the top level; a child is one deeper than its parent
  bool is_folder = false;
  bool is_expanded = false;  // its children follow it (false for leaves)
  friend bool operator==(const TreeRow&, const TreeRow&) = default;
};

// What activating a leaf row asks the host to do.
namespace activation {
struct OpenFile {
  std::filesystem::path path;
  friend bool operator==(const OpenFile&, const OpenFile&) = default;
};
struct OpenDoc {
  std::string page;
  std::string text;  // Markdown
  std::size_t line = 0;
  friend bool operator==(const OpenDoc&, const OpenDoc&) = default;
};
struct GoToLine {
  std::size_t line = 0;
  friend bool operator==(const GoToLine&, const GoToLine&) = default;
};
}  // namespace activation
using TreeActivation =
    std::variant<activation::OpenFile, activation::OpenDoc, activation::GoToLine>;

using ExpandedSet = std::unordered_set<std::string>;

// Lists the rows of a tree and maps a leaf's path text to what activating it means.
class TreeProvider {
 public:
  virtual ~TreeProvider() = default;
  // The complete visible rows for the expanded set, parents before children; a folder is
  // expanded, and followed by its children, exactly when its path is in the set.
  virtual std::vector<TreeRow> list_rows(const ExpandedSet& expanded) = 0;
  virtual std::optional<TreeActivation> activate(const std::string& path) = 0;
};

// `selected` is 0 for an empty list and below the row count otherwise; it points past the
// end only transiently inside `rebuild`.
struct TreeList {
  std::vector<TreeRow> rows;
  std::size_t selected = 0;
  ExpandedSet expanded;
  std::unique_ptr<TreeProvider> provider;
};

// Re-lists the rows and selects the previous selection again by path; without it the index
// stays, at most the last row.
void rebuild(TreeList& list);
// A folder expands or collapses; a leaf is activated by the provider.
std::optional<TreeActivation> toggle_selected(TreeList& list);
// An expanded selected folder collapses; otherwise the selection moves to the parent row.
void collapse_or_select_parent(TreeList& list);
// Rebuilds only when the text was not in the set yet.
void expand_path(TreeList& list, std::string_view path);
// Selects the first row with the path; false leaves the selection alone.
bool select_path(TreeList& list, std::string_view path);
// Removes the path and everything under it from the set; no rebuild.
void forget_path(TreeList& list, std::string_view path);
// Rewrites the entries of a renamed or moved folder and of everything under it; no rebuild.
void rename_expanded(TreeList& list, std::string_view old_path, std::string_view new_path);
// Enter, Up, Down, Left and Right of a focused sidebar tree; other keys change nothing.
std::optional<TreeActivation> handle_key(TreeList& list, const toolkit::Key& key);

}  // namespace tree_list
