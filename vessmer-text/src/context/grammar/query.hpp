// The steps of a highlight job over one layer: parsing through the rope, running the
// highlight query and walking the tree for string and comment context.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vessmer-text/src/context/grammar/grammar.hpp"
#include "vessmer-text/src/context/grammar/highlight.hpp"

namespace vessmer_text::grammar {

// The progress test of every parse and query cursor.
bool deadline_reached(Deadline deadline);

// Sorts and merges ranges that overlap or touch; empty ranges stay.
std::vector<CharRange> normalise(std::vector<CharRange> ranges);

// The non-empty pieces of `range` inside each of `layer`, normalised.
std::vector<CharRange> intersect(CharRange range, std::span<const CharRange> layer);

CharRange node_chars(const Rope& text, TSNode node);

// Owns a tree-sitter tree until it is handed on.
struct TreeHandle {
  TSTree* tree = nullptr;
  TreeHandle() = default;
  explicit TreeHandle(TSTree* t) : tree(t) {}
  TreeHandle(TreeHandle&& other) noexcept : tree(std::exchange(other.tree, nullptr)) {}
  TreeHandle& operator=(TreeHandle&& other) noexcept {
    std::swap(tree, other.tree);
    return *this;
  }
  ~TreeHandle() {
    if (tree != nullptr) ts_tree_delete(tree);
  }
  TSTree* release() { return std::exchange(tree, nullptr); }
};

// Parses `text` (or only the included char ranges, when given). The old tree must already
// carry the edits since it was built.
std::expected<TreeHandle, std::string> parse(const Grammar& grammar, const Rope& text,
                                             const TSTree* old_tree,
                                             std::span<const CharRange> included,
                                             Deadline deadline);

// Where a layer's spans go and what they carry.
struct Layer {
  std::string_view language;
  std::uint64_t id = 0;
  std::uint64_t depth = 0;
  std::span<const CharRange> ranges;
};

std::expected<void, std::string> run_query(const Grammar& grammar, const TSTree* tree,
                                           const Rope& text, const Layer& layer,
                                           std::span<const CharRange> requested, Deadline deadline,
                                           std::vector<CaptureSpan>& out);

// String, comment, escape and literal-constant spans from the node kinds of a layer's tree.
void context_spans(TSNode root, const Rope& text, std::span<const CharRange> requested,
                   const Layer& layer, std::vector<CaptureSpan>& out);

}  // namespace vessmer_text::grammar
