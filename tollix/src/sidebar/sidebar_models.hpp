// The Explorer's and the Outline's trees, what the Outline was last built from, and the texts
// the Docs and Outline tabs show while their trees list nothing.
#pragma once

#include <filesystem>
#include <memory>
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
