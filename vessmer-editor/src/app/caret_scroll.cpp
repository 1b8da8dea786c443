/*
 * Moves the focused pane's scroll position just far enough to show the caret, and keeps documents
 * in step with path changes and removals. Scrolling splits three ways: byte rows, unwrapped lines
 * with folds and a horizontal scroll, and wrapped lines counted in display rows. Each way drops
 * the pane's `row_offset` only if the top row really changed, so a caret already in view leaves
 * the scroll untouched.
 */
#include "vessmer-editor/src/app/caret_scroll.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/rows.hpp"

namespace editor_app {
namespace {

void scroll_bytes(const EditorApp& app, EditorPane& pane) {
  const std::size_t rows = std::max<std::size_t>(pane.visible_rows, 1);
  const std::size_t r = pane.byte_caret / bytes_per_row(app, pane);
  const std::size_t before = pane.top_line;
  if (r < pane.top_line) {
    pane.top_line = r;
  } else if (r >= pane.top_line + rows) {
    // Puts the caret on the last row: with 10 rows and the caret on row 12, the top becomes 3 and
    // rows 3 to 12 show.
    pane.top_line = r >= rows - 1 ? r - (rows - 1) : 0;
  }
  if (pane.top_line != before) pane.row_offset = 0;
}

// Counts hidden lines with both ends included: a fold hiding 5 to 9, asked from 7 to 20, gives 3.
std::size_t hidden_between(const FoldState& folds, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  for (const auto& [first, last] : folds.hidden) {
    const std::size_t a = std::max<std::size_t>(first, from);
    const std::size_t b = std::min<std::size_t>(last, to);
    if (a <= b) count += b - a + 1;
  }
  return count;
}

void scroll_lines(const EditorApp& app, EditorPane& pane, const vessmer_text::TextDocument& text,
                  std::size_t line, std::size_t column) {
  const std::size_t v = pane.visible_rows;
  // One row of context is kept above and below the caret once the pane has more than two rows.
  const std::size_t m = v > 2 ? 1 : 0;
  const std::size_t last = text.len_lines() - 1;
  const std::size_t t = pane.top_line;
  const std::size_t before = t;
  const auto above = [&](std::size_t n) {
    return step_visible_lines(pane.folds, line, -static_cast<long>(n), last);
  };
  if (line < t) {
    pane.top_line = above(m);
  } else {
    const std::size_t h = hidden_between(pane.folds, t, line);
    // The cap prevents unsigned wrap: if the top line is also the caret's line and is hidden, one
    // line is hidden but the distance is 0.
    const std::size_t visible_offset = line - t - std::min(h, line - t);
    if (visible_offset < m) {
      pane.top_line = above(m);
    } else if (visible_offset + m >= v) {
      // With 10 rows and a margin of 1, a caret 9 rows down moves to 8, leaving one row below it.
      // A pane of no rows puts the caret's line at the top.
      pane.top_line = above(v >= m + 1 ? v - m - 1 : 0);
    }
  }
  const std::size_t d = display_width(text.line_string(line), column);
  const std::size_t c = std::max<std::size_t>(pane_text_columns(app, pane), 1);
  if (d < pane.hscroll) {
    pane.hscroll = d;
  } else if (d >= pane.hscroll + c) {
    // The caret lands in the last column: 80 columns and a caret at 80 scroll to 1, showing 1 to
    // 80.
    pane.hscroll = d - (c - 1);
  }
  if (pane.top_line != before) pane.row_offset = 0;
}

void scroll_wrapped(const EditorApp& app, EditorPane& pane, const vessmer_text::TextDocument& text,
                    std::size_t line, std::size_t column) {
  const std::size_t c = std::max<std::size_t>(pane_text_columns(app, pane), 1);
  const auto segments = [&](std::size_t l) {
    return segment_count(display_width(text.line_string(l)), c);
  };
  // The cap keeps the caret on a segment the line has: at 80 columns, a caret at width 80 divides
  // to 1 even if the line fills a single row.
  const std::size_t s =
      std::min(display_width(text.line_string(line), column) / c, segments(line) - 1);
  const DisplayRow caret{line, s};
  const DisplayRow top{pane.top_line, pane.top_segment};
  const DisplayRow before = top;
  const std::size_t v = std::max<std::size_t>(pane.visible_rows, 1);
  const auto is_before = [](DisplayRow a, DisplayRow b) {
    return a.line < b.line || (a.line == b.line && a.segment < b.segment);
  };
  DisplayRow first = top;
  if (is_before(caret, top)) {
    first = caret;
  } else {
    std::size_t count = 0;  // rows from the top up to and including the caret row
    for (std::size_t l = top.line; l <= line; ++l) {
      // Folded lines take no rows, but the caret's own line is counted even when hidden.
      if (line_hidden(pane.folds, l) && l != line) continue;
      const std::size_t from = l == top.line ? top.segment : 0;
      const std::size_t to = l == line ? s : segments(l) - 1;
      // A stored top segment can lie past the line's last one after the pane widens; such a line
      // adds nothing instead of wrapping below zero.
      if (to >= from) count += to - from + 1;
    }
    if (count >= v) {
      // Walks back `v - 1` rows from the caret so that it ends on the bottom row; unlike unwrapped
      // scrolling, no margin is kept.
      DisplayRow at = caret;
      for (std::size_t back = v - 1; back > 0; --back) {
        if (at.segment > 0) {
          --at.segment;
          continue;
        }
        std::size_t l = at.line;
        while (l > 0 && line_hidden(pane.folds, l - 1)) --l;
        // No visible line is left above, so the walk stops early at the row reached.
        if (l == 0) break;
        at = DisplayRow{l - 1, segments(l - 1) - 1};
      }
      first = at;
    }
  }
  pane.top_line = first.line;
  pane.top_segment = first.segment;
  pane.hscroll = 0;
  if (!(first == before)) pane.row_offset = 0;
}

}  // namespace

void scroll_caret_into_view(EditorApp& app) {
  // Must come first, as looking up the focused pane breaks an invariant without a pane tree.
  if (active_host_tab(app)) return;
  EditorPane& pane = focused_leaf_mut(app);
  const EditorDocument& document = focused_document(app);
  const auto* text = document.text();
  if (text == nullptr) {
    scroll_bytes(app, pane);
    return;
  }
  const auto position = text->offset_to_position(pane.caret());
  if (!position) return;
  if (app.wrap) {
    scroll_wrapped(app, pane, *text, position->line, position->column);
  } else {
    scroll_lines(app, pane, *text, position->line, position->column);
  }
}

// The pane scrolls first so that the comparison follows its new position.
void follow_caret(EditorApp& app) {
  scroll_caret_into_view(app);
  follow_comparison_scroll(app);
}

void follow_editor_caret(EditorApp& app) {
  if (active_host_tab(app)) return;
  follow_caret(app);
}

// Only the detected language changes; a syntax the user chose still wins in `effective_language`.
void set_document_path(EditorDocument& document, std::optional<Path> path, const EditorApp& app) {
  document.language = detect_language(path, document, app);
  document.path = std::move(path);
}

// Removing a folder marks the documents beneath it too. Returns how many were marked, including
// those already missing.
std::size_t path_removed(EditorApp& app, const Path& removed) {
  std::size_t marked = 0;
  for (auto& [id, document] : app.documents) {
    const bool saving = std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                                    [&](const auto& s) { return s.second.document == id; });
    // A document no tab shows still matters while its save is pending.
    if (!saving && !any_tab_shows(app, id)) continue;
    if (!document.path || !path_at_or_under(*document.path, removed)) continue;
    // The old stamp describes a file that is gone, and missing replaces changed; a loaded,
    // writable text now reports itself dirty.
    document.disk_stamp.reset();
    document.changed_on_disk = false;
    document.missing_on_disk = true;
    ++marked;
  }
  return marked;
}

}  // namespace editor_app
