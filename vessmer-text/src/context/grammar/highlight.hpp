// Tree-sitter colouring of the general languages: the job a syntax worker runs for one
// document, the state it leaves behind, how an edit shifts that state, and the lookups the
// document answers from it. Every offset here counts characters; tree-sitter's bytes and
// points stay inside the implementation.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-text/src/lang/spans.hpp"
#include "vessmer-text/src/positions.hpp"

struct TSTree;

namespace vessmer_text {

class Rope;

namespace grammar {

using Deadline = std::chrono::steady_clock::time_point;

// Owns one tree-sitter tree. Shared between a kept state and its copies; an edit copies it
// first unless the state holds the only share.
class SyntaxTree {
 public:
  explicit SyntaxTree(TSTree* tree) : tree_(tree) {}
  ~SyntaxTree();
  SyntaxTree(const SyntaxTree&) = delete;
  SyntaxTree& operator=(const SyntaxTree&) = delete;

  TSTree* get() const { return tree_; }

 private:
  TSTree* tree_;
};

// The result of one highlight job, kept per document and handed to the next job.
struct TreeSitterState {
  std::vector<CharRange> ranges;     // requested ranges, sorted and merged
  std::vector<HighlightSpan> paint;  // painted runs, non-overlapping
  std::vector<CaptureSpan> spans;    // every layer's spans, sorted, no duplicates
  std::vector<LanguageRegion> regions;
  std::string language;              // grammar key the state was built with
  std::shared_ptr<SyntaxTree> tree;  // the document layer's tree
};

// Colours `text` with the grammar of `key` over at most 16 requested ranges. `previous`
// (when built with the same key) lends its tree for an incremental parse. The error is a
// one-line text for the document's status.
std::expected<TreeSitterState, std::string> highlight(const Rope& text, std::string_view key,
                                                      std::span<const CharRange> ranges,
                                                      const TreeSitterState* previous,
                                                      Deadline deadline);

// Row and byte column, as tree-sitter counts them (rows split at LF only).
struct TreePoint {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  friend bool operator==(const TreePoint&, const TreePoint&) = default;
};

// One document edit: the chars from `start` to `old_end` became text ending at `new_end`,
// with the same positions in bytes and points for the tree.
struct StateEdit {
  CharOffset start;
  CharOffset old_end;
  CharOffset new_end;
  std::uint32_t start_byte = 0;
  std::uint32_t old_end_byte = 0;
  std::uint32_t new_end_byte = 0;
  TreePoint start_point;
  TreePoint old_end_point;
  TreePoint new_end_point;
};

// The edit of replacing `start`..`old_end` of `before` (the text before the edit) by
// `new_text`.
StateEdit describe_edit(const Rope& before, CharOffset start, CharOffset old_end,
                        std::string_view new_text);

// Shifts a kept state over an edit so painting goes on with the old colours in the right
// places, and edits its tree (copying it when shared) so the next parse is incremental.
void apply_edit(TreeSitterState& state, const StateEdit& edit);

// True when one of the state's ranges holds [range.start, range.end] (an empty range only
// needs to touch one).
bool covers(const TreeSitterState& state, CharRange range);

// The painted runs cut to [start, end), or nothing when the range is not covered.
std::optional<std::vector<HighlightSpan>> spans_in(const TreeSitterState& state, CharOffset start,
                                                   CharOffset end);

// The span that wins the paint at an offset inside the state's ranges.
std::optional<HighlightSpan> span_at(const TreeSitterState& state, CharOffset offset);

// What holds at one offset: the layer and its syntax context.
struct ContextAt {
  std::uint64_t depth = 0;
  std::string_view language;
  std::uint64_t layer = 0;
  SyntaxContext context = SyntaxContext::Code;
  friend bool operator==(const ContextAt&, const ContextAt&) = default;
};

// The syntax context at an offset, or nothing outside the state's ranges or regions.
std::optional<ContextAt> context_at(const TreeSitterState& state, CharOffset offset);

}  // namespace grammar
}  // namespace vessmer_text
