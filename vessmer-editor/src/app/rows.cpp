/*
 * Turns a pane's scroll position into the list of rows to draw. The layout walks the text from the
 * pane's top line, jumps over collapsed blocks by looking up the hidden range that holds a line,
 * and under soft wrap divides each line's display width by the text columns to get its segments.
 * Moves by visible lines use a plain scan of the same hidden ranges. App, pane and folds are only
 * read here.
 */
#include "vessmer-editor/src/app/rows.hpp"

#include <algorithm>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"

namespace editor_app {
namespace {

using HiddenRange = std::pair<std::uint64_t, std::uint64_t>;

// The hidden range that holds `line`: one range is tested directly, several are bisected.
const HiddenRange* hidden_range_at(const FoldState& folds, std::size_t line) {
  const auto& hidden = folds.hidden;
  if (hidden.empty()) return nullptr;
  if (hidden.size() == 1)
    return line >= hidden[0].first && line <= hidden[0].second ? &hidden[0] : nullptr;
  auto after = std::upper_bound(hidden.begin(), hidden.end(), line,
                                [](std::size_t l, const HiddenRange& r) { return l < r.first; });
  if (after == hidden.begin()) return nullptr;
  --after;
  return line <= after->second ? &*after : nullptr;
}

}  // namespace

std::size_t display_width(std::string_view line, std::size_t chars) {
  std::size_t width = 0;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < line.size() && seen < chars;) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    std::size_t len = 1;
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    // A tab fills up to the next stop, so its width depends on what precedes it: after one letter
    // it adds 3 columns, after four it adds 4.
    width += c == '\t' ? kTabStop - width % kTabStop : 1;
    i += len;
    ++seen;
  }
  return width;
}

std::size_t segment_count(std::size_t width, std::size_t columns) {
  const std::size_t c = columns == 0 ? 1 : columns;
  // Rounds up: with 80 columns, a width of 80 takes one segment and 81 takes two.
  return width == 0 ? 1 : (width + c - 1) / c;
}

bool line_hidden(const FoldState& folds, std::size_t line) {
  for (const auto& [first, last] : folds.hidden) {
    if (line >= first && line <= last) return true;
  }
  return false;
}

std::size_t step_visible_lines(const FoldState& folds, std::size_t line, long count,
                               std::size_t last) {
  std::size_t at = line;
  while (count < 0 && at > 0) {
    std::size_t next = at - 1;
    while (next > 0 && line_hidden(folds, next)) --next;
    if (line_hidden(folds, next)) break;
    at = next;
    ++count;
  }
  while (count > 0 && at < last) {
    std::size_t next = at + 1;
    while (next < last && line_hidden(folds, next)) ++next;
    // A hidden run that reaches the end offers no line to land on, so the move stops early. With
    // 3..5 hidden, one step down from 2 gives 6, but stays at 2 when the last line is 5.
    if (line_hidden(folds, next)) break;
    at = next;
    --count;
  }
  return at;
}

std::vector<DisplayRow> pane_rows_layout(const EditorApp& app, const EditorPane& pane) {
  std::vector<DisplayRow> rows;
  const auto found = app.documents.find(pane.document);
  if (found == app.documents.end()) return rows;
  const auto* text = found->second.text();
  ZQM_INVARIANT(text != nullptr, kTextOnlyForBytes);
  const std::size_t lines = std::max<std::size_t>(text->len_lines(), 1);
  const std::size_t wanted = pane.visible_rows + (pane.row_offset > 0 ? 1 : 0);
  const std::size_t columns = app.wrap ? pane_text_columns(app, pane) : 0;
  std::size_t line = pane.top_line;
  // Only the top line can start partway through its segments; each later line starts at segment 0.
  std::size_t segment = app.wrap ? pane.top_segment : 0;
  rows.reserve(std::min(wanted, lines - std::min(line, lines)));
  while (rows.size() < wanted && line < lines) {
    // A collapsed block is stepped over at once, however long it is.
    if (const HiddenRange* hidden = hidden_range_at(pane.folds, line)) {
      if (hidden->second >= lines - 1) break;
      line = hidden->second + 1;
      segment = 0;
      continue;
    }
    const std::size_t segments =
        app.wrap ? segment_count(display_width(text->line_string(line)), columns) : 1;
    for (; segment < segments && rows.size() < wanted; ++segment) rows.push_back({line, segment});
    ++line;
    segment = 0;
  }
  return rows;
}

}  // namespace editor_app
