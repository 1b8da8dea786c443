// Foldable blocks found from indentation alone, for every language: a line whose
// following non-blank lines are indented deeper folds to that line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vessmer-text/src/rope.hpp"

namespace vessmer_text {

// Line indexes are 0-based; `first` is always `header` + 1 and `last` is inclusive.
struct FoldRange {
  std::uint64_t header = 0;
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t depth = 0;  // folds enclosing this one
  friend bool operator==(const FoldRange&, const FoldRange&) = default;
};

namespace fold {

// For each run of a text's lines, in order, a bound the indent of every non-blank line in it
// reaches: a search for a line indented at most so far skips the runs bounded deeper, so a key
// that moves a line to or from column 0 above a large text does not read the whole text to
// find where its folds change. The runs' line counts add up to the text's lines; a bound may
// lie below the least indent (a line that set it was edited away) and rises when a search
// finds nothing in its run.
struct IndentRuns {
  struct Run {
    std::size_t lines = 0;
    std::size_t least = SIZE_MAX;  // SIZE_MAX: no non-blank line
    friend bool operator==(const Run&, const Run&) = default;
  };
  std::vector<Run> runs;
  std::size_t lines = 0;  // the runs' lines added up
  // The runs a block of 64 at a time, each with their lines and least bound, so that a search
  // steps over a block whose runs are all bounded deeper or lie before where it starts.
  std::vector<Run> blocks;
};

// The lines are the document's lines without their breaks. Ordered by header; ranges
// nest and never partly overlap.
std::vector<FoldRange> fold_ranges(const std::vector<std::string>& lines, std::size_t tab_width);
// The same over the rope's own lines (every break of the Unicode set), read chunk by chunk
// without copying a line: a line's shape needs only its leading white space and whether the
// rest is a lone closing bracket, so the scan skips to the next break once that is decided.
// With `runs`, fills them for `text` on the way.
std::vector<FoldRange> fold_ranges(const Rope& text, std::size_t tab_width,
                                   IndentRuns* runs = nullptr);
// The ranges of `text` from `ranges`, those of an earlier version `before` at the same tab
// width: only the lines around the change are read again, from the last non-blank line before
// it to the first line after it from which the earlier folds hold again, whatever the lines'
// indentation. Equal to `fold_ranges(text, tab_width)`. With `runs`, those of `before` (as
// `fold_ranges` or the last `refold` left them), they are used for the searches and kept for
// `text`; runs that do not add up to `before`'s lines are dropped.
std::vector<FoldRange> refold(std::vector<FoldRange> ranges, const Rope& before, const Rope& text,
                              std::size_t tab_width, IndentRuns* runs = nullptr);

}  // namespace fold
}  // namespace vessmer_text
