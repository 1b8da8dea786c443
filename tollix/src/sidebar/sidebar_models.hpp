// The Explorer's and the Outline's trees, what the Outline was last built from, and the texts
// the Docs and Outline tabs show while their trees list nothing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vessmer-editor/src/explorer/tree_list.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace sidebar {

using vessmer_text::outline::DocumentOutline;
using vessmer_text::outline::OutlineItem;
using vessmer_text::outline::OutlineKind;

// One Explorer root; every root the sidebar builds lists its dot-files.
struct FileTreeRoot {
  std::filesystem::path path;
  bool hide_dot_files = false;
};

namespace outline_state {
struct NoneYet {
  friend bool operator==(const NoneYet&, const NoneYet&) = default;
};
// The focused document's language has no outline.
struct Unsupported {
  std::string label;  // "plain text", "binary files", a language's name
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};
struct Items {
  std::vector<OutlineItem> items;
  OutlineKind kind = OutlineKind::Markdown;
  friend bool operator==(const Items&, const Items&) = default;
};
}  // namespace outline_state
// What the Outline tab was last built from.
using OutlineState =
    std::variant<outline_state::NoneYet, outline_state::Unsupported, outline_state::Items>;

// How far the rows a provider listed last reach: the longest label, in characters, at each
// depth. The sidebar is drawn on every redraw and a folder may list a hundred thousand rows, so
// the widest row is measured once per listing rather than on every frame.
struct LabelExtents {
  std::vector<std::optional<std::size_t>> longest_at_depth;  // by depth; none: no row there
  std::size_t rows = 0;                                      // how many rows were measured
};
[[nodiscard]] LabelExtents label_extents(std::span<const tree_list::TreeRow> rows);

// A row provider that measures every listing it gives.
class MeasuredProvider : public tree_list::TreeProvider {
 public:
  std::vector<tree_list::TreeRow> list_rows(const tree_list::ExpandedSet& expanded) final;
  const LabelExtents& extents() const { return extents_; }

 protected:
  virtual std::vector<tree_list::TreeRow> list(const tree_list::ExpandedSet& expanded) = 0;

 private:
  LabelExtents extents_;
};

// The extents of the tree's rows: those its provider kept when it measured these rows, else
// measured now.
[[nodiscard]] LabelExtents tree_extents(const tree_list::TreeList& tree);

// The visible rows of the roots, in root order: an existing folder's rows as the disk lists
// them, anything else one leaf row marked " (unavailable)".
[[nodiscard]] std::vector<tree_list::TreeRow> expand_paths(std::span<const FileTreeRoot> roots,
                                                           const tree_list::ExpandedSet& expanded);
// The Explorer's row provider over the roots; it opens files that lie inside one of them.
[[nodiscard]] std::unique_ptr<tree_list::TreeProvider> file_tree(
    std::vector<std::filesystem::path> roots);
// A filled Explorer tree with the first root expanded.
[[nodiscard]] tree_list::TreeList files_model(std::vector<std::filesystem::path> roots);

// A filled Outline tree, one row per item, its path the item's line number.
[[nodiscard]] tree_list::TreeList outline_model(std::vector<OutlineItem> items);
[[nodiscard]] OutlineState outline_state_of(const DocumentOutline& outline);
// The items an outline state lists; none for an unsupported document.
[[nodiscard]] std::vector<OutlineItem> outline_items(const OutlineState& state);

// What the Outline tab shows while its tree lists nothing.
[[nodiscard]] std::string outline_empty_text(const OutlineState& state);
// What the Docs tab shows while its tree lists nothing.
[[nodiscard]] std::string docs_empty_text(std::string_view docs_query);

}  // namespace sidebar
