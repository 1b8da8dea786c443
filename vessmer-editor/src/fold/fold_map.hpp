// Per-pane folding: which folds a pane's document has, which of them the user collapsed, the
// hidden lines that leaves, the commands that collapse and expand, the carrying of collapsed
// folds across edits, and the line arithmetic that steps over hidden lines. Lines are 0-based.
// Nothing here fails: a command that does not apply answers false and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-text/src/document.hpp"

namespace editor_fold {

using editor_app::FoldMap;
using vessmer_text::TextDocument;

// The line's text with its leading white space removed.
std::string header_text(const TextDocument& document, std::uint64_t line);

// Recomputes the hidden ranges from the collapsed folds and the fold ranges.
void rebuild_hidden(FoldMap& map);

// Recomputes the fold ranges when the document moved on since the last time and carries the
// collapsed folds over to their headers' new lines; true when the hidden ranges changed.
bool refresh_folds(FoldMap& map, const TextDocument& document, std::size_t tab_width);

// Collapses or expands the fold with this header line; true when the collapsed folds changed.
bool set_collapsed(FoldMap& map, std::uint64_t header_line, std::optional<std::string> text,
                   bool collapse);

// zc: the innermost fold holding the line that is still open.
bool close_fold(FoldMap& map, const TextDocument& document, std::uint64_t line);
// zo: the fold headed by the line, or the one whose hidden range holds it.
bool open_fold(FoldMap& map, std::uint64_t line);
// za.
bool toggle_fold(FoldMap& map, const TextDocument& document, std::uint64_t line);
// The fold headed by exactly this line collapses or expands; any other line changes nothing.
bool toggle_at_line(FoldMap& map, const TextDocument& document, std::uint64_t line);
// zM; true when more folds are collapsed than before.
bool close_all(FoldMap& map, const TextDocument& document);
// zR; true when any fold was collapsed.
bool open_all(FoldMap& map);
// Opens folds from the outside in until the line is visible; true when any was opened.
bool reveal_line(FoldMap& map, std::uint64_t line);
// zk: the nearest visible fold header above the line.
std::optional<std::uint64_t> previous_fold(const FoldMap& map, std::uint64_t line);
// zj: the nearest visible fold header below the line.
std::optional<std::uint64_t> next_fold(const FoldMap& map, std::uint64_t line);

// Whether a collapsed fold hides the line.
bool is_hidden(const FoldMap& map, std::uint64_t line);

struct VisibleStep {
  std::uint64_t line = 0;
  std::uint64_t steps_left = 0;
  friend bool operator==(const VisibleStep&, const VisibleStep&) = default;
};
// Moves |count| visible lines, up for a negative count, never past line_count - 1.
VisibleStep step_visible_lines(const FoldMap& map, std::uint64_t line, std::int64_t count,
                               std::uint64_t line_count);
// The first visible line at or after `from` and below `limit`.
std::optional<std::uint64_t> next_visible_line(const FoldMap& map, std::uint64_t from,
                                               std::uint64_t limit);

}  // namespace editor_fold
