// Display rows of a text pane: display columns with tab stops of 4, the segments of a line
// under soft wrap, lines hidden by collapsed folds, and the rows a pane shows from its scroll
// position.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

inline constexpr std::size_t kTabStop = 4;

// The display width of the first `chars` characters of a line (all of it by default).
std::size_t display_width(std::string_view line, std::size_t chars = static_cast<std::size_t>(-1));
// At least one row; `columns` of 0 counts as 1.
std::size_t segment_count(std::size_t width, std::size_t columns);
bool line_hidden(const FoldState& folds, std::size_t line);
// The line reached by moving `count` visible lines, never before 0 nor past `last`.
std::size_t step_visible_lines(const FoldState& folds, std::size_t line, long count,
                               std::size_t last);

struct DisplayRow {
  std::size_t line = 0;
  std::size_t segment = 0;
  friend bool operator==(const DisplayRow&, const DisplayRow&) = default;
};
// One row per visible row and one more for a partly visible row, from the first visible row.
std::vector<DisplayRow> pane_rows_layout(const EditorApp& app, const EditorPane& pane);

}  // namespace editor_app
