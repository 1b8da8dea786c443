// The split-pane layout of one tab: a binary tree whose leaves are the owner's panes. Removing
// a pane collapses the split that held it and names the pane to focus next. Generic over the
// pane, which the tree reads only through PaneTraits (by default the fields `id` and
// `document`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/invariant.hpp"

namespace panel {

using PaneId = std::uint32_t;
using DocumentId = std::uint64_t;

enum class Axis : std::uint8_t { LeftRight, TopBottom };

template <class Pane>
struct PaneTraits {
  static PaneId id(const Pane& pane) { return pane.id; }
  static DocumentId document(const Pane& pane) { return pane.document; }
};

// What the unedited-file query reads of a document: its file path (none for an unnamed
// buffer) and whether it has unsaved edits.
template <class Document>
struct DocumentTraits {
  static const std::optional<std::filesystem::path>& path(const Document& d) { return d.path; }
  static bool unedited(const Document& d) { return d.is_unedited(); }
};

template <class Pane>
struct PaneTree;

template <class Pane>
struct Leaf {
  Pane pane;
};

template <class Pane>
struct Split {
  Axis axis = Axis::LeftRight;
  std::unique_ptr<PaneTree<Pane>> first;
  std::unique_ptr<PaneTree<Pane>> second;
};

// Holds a slot only while a subtree is being moved out of it; never stored between operations.
struct Placeholder {};

// Invariants: pane ids are unique within a tree; a Split has two children; no placeholder
// survives an operation.
template <class Pane>
struct PaneTree {
  std::variant<Leaf<Pane>, Split<Pane>, Placeholder> node;

  static PaneTree leaf(Pane pane) { return PaneTree{Leaf<Pane>{std::move(pane)}}; }
  static PaneTree split(Axis axis, PaneTree first, PaneTree second) {
    return PaneTree{Split<Pane>{axis, std::make_unique<PaneTree>(std::move(first)),
                                std::make_unique<PaneTree>(std::move(second))}};
  }
};

namespace outcome {
struct NotFound {
  friend bool operator==(const NotFound&, const NotFound&) = default;
};
struct OnlyPane {
  friend bool operator==(const OnlyPane&, const OnlyPane&) = default;
};
struct Removed {
  PaneId focus;  // the pane the owner should focus next
  friend bool operator==(const Removed&, const Removed&) = default;
};
}  // namespace outcome
using RemoveOutcome = std::variant<outcome::NotFound, outcome::OnlyPane, outcome::Removed>;

namespace detail {

template <class Pane>
bool is_leaf_with(const PaneTree<Pane>& node, PaneId id) {
  const auto* leaf = std::get_if<Leaf<Pane>>(&node.node);
  return leaf != nullptr && PaneTraits<Pane>::id(leaf->pane) == id;
}

template <class Pane>
PaneId first_leaf_id(const PaneTree<Pane>& node) {
  const PaneTree<Pane>* at = &node;
  for (;;) {
    if (const auto* leaf = std::get_if<Leaf<Pane>>(&at->node))
      return PaneTraits<Pane>::id(leaf->pane);
    const auto* split = std::get_if<Split<Pane>>(&at->node);
    ZQM_INVARIANT(split != nullptr, "transient placeholder");
    at = split->first.get();
  }
}

// Replaces the split `node` with the child in `survivor` and names that subtree's first leaf.
template <class Pane>
RemoveOutcome collapse_into(PaneTree<Pane>& node, std::unique_ptr<PaneTree<Pane>>& survivor) {
  PaneTree<Pane> moved = std::exchange(*survivor, PaneTree<Pane>{Placeholder{}});
  node = std::move(moved);
  return outcome::Removed{first_leaf_id(node)};
}

}  // namespace detail

template <class Pane>
RemoveOutcome remove_leaf(PaneTree<Pane>& node, PaneId id) {
  auto* split = std::get_if<Split<Pane>>(&node.node);
  if (split == nullptr) {
    if (detail::is_leaf_with(node, id)) return outcome::OnlyPane{};
    return outcome::NotFound{};
  }
  if (detail::is_leaf_with(*split->first, id)) return detail::collapse_into(node, split->second);
  if (detail::is_leaf_with(*split->second, id)) return detail::collapse_into(node, split->first);
  // A leaf child reached below does not have the id, so it answers NotFound, never OnlyPane.
  RemoveOutcome found = remove_leaf(*split->first, id);
  if (!std::holds_alternative<outcome::NotFound>(found)) return found;
  found = remove_leaf(*split->second, id);
  if (std::holds_alternative<outcome::OnlyPane>(found)) return outcome::NotFound{};
  return found;
}

// Depth first, `first` before `second`; only leaves match.
template <class Pane>
const Pane* find_leaf(const PaneTree<Pane>& node, PaneId id) {
  if (const auto* leaf = std::get_if<Leaf<Pane>>(&node.node)) {
    return PaneTraits<Pane>::id(leaf->pane) == id ? &leaf->pane : nullptr;
  }
  if (const auto* split = std::get_if<Split<Pane>>(&node.node)) {
    if (const Pane* p = find_leaf(*split->first, id)) return p;
    return find_leaf(*split->second, id);
  }
  return nullptr;
}

template <class Pane>
Pane* find_leaf(PaneTree<Pane>& node, PaneId id) {
  return const_cast<Pane*>(find_leaf(std::as_const(node), id));
}

// The pane ids in depth-first order.
template <class Pane>
void collect_leaf_ids(const PaneTree<Pane>& node, std::vector<PaneId>& out) {
  if (const auto* leaf = std::get_if<Leaf<Pane>>(&node.node)) {
    out.push_back(PaneTraits<Pane>::id(leaf->pane));
  } else if (const auto* split = std::get_if<Split<Pane>>(&node.node)) {
    collect_leaf_ids(*split->first, out);
    collect_leaf_ids(*split->second, out);
  }
}

template <class Pane>
std::vector<PaneId> leaf_ids(const PaneTree<Pane>& node) {
  std::vector<PaneId> out;
  collect_leaf_ids(node, out);
  return out;
}

// The components of a path as paths are compared here: "/" first for an absolute path, a "."
// that begins a relative path kept, other empty and "." names skipped.
std::vector<std::string_view> path_components(std::string_view path);

// True when `path` is `base` or lies below it, by components: "/" first for an absolute path,
// empty and "." names skipped except a "." that begins a relative path, names compared as
// written.
bool path_at_or_under(std::string_view path, std::string_view base);

template <class Pane, class DocumentMap>
bool pane_shows_unedited_file_under(const PaneTree<Pane>& tree, const DocumentMap& documents,
                                    const std::filesystem::path& path, PaneId pane) {
  const Pane* leaf = find_leaf(tree, pane);
  if (leaf == nullptr) return false;
  const auto found = documents.find(PaneTraits<Pane>::document(*leaf));
  if (found == documents.end()) return false;
  using Document = std::decay_t<decltype(found->second)>;
  const auto& file = DocumentTraits<Document>::path(found->second);
  if (!file) return false;
  if (!path_at_or_under(file->native(), path.native())) return false;
  return DocumentTraits<Document>::unedited(found->second);
}

}  // namespace panel
