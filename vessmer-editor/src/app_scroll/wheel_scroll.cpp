/*
 * Moves a view by pixels, holding its position as a top line, a wrapped segment and a pixel offset
 * into that row. Wheel input only adds to the pending distance of the glide in app.wheel, which
 * serves one pane at a time. Each frame takes a step of it and either returns a scroll task for a
 * rendered page or goes through scroll_focused_by, which splits the distance into rows and a
 * remainder for the byte, wrapped or plain line variant.
 */
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/fold/display_rows.hpp"
#include "vessmer-editor/src/fold/fold_map.hpp"
#include "zqm-core/src/scroll.hpp"

namespace editor_app {
namespace {

// Closer than this to a row boundary counts as on it, so that rounding noise of many small
// steps still lands on a whole row.
constexpr double kSnap = 0.01;

constexpr std::int64_t kMaxRows = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinRows = std::numeric_limits<std::int64_t>::min();

// Converting a NaN or an out-of-range double to an integer is undefined, so those values are
// replaced or pinned before the cast.
std::int64_t saturated_rows(double whole) {
  if (std::isnan(whole)) return 0;
  // As a double this literal is 2^63, one more than the largest row count, so equality has to be
  // pinned as well.
  if (whole >= 9223372036854775807.0) return kMaxRows;
  if (whole <= -9223372036854775808.0) return kMinRows;
  return static_cast<std::int64_t>(whole);
}

// A position `x` pixels below the top of the top row, as whole rows and what is left of
// the last one (from 0 up to the line height).
struct RowSplit {
  std::int64_t rows = 0;
  float remainder = 0;
};

// Needs a positive h. With h 20, x 50 gives 2 rows and 10 left over; x -5 truncates to row 0 with
// -5 left, which is then turned into row -1 with 15 left.
RowSplit split_rows(double x, double h) {
  const double boundary = std::round(x / h) * h;
  // With h 20, x 39.995 becomes 40 and gives 2 rows with nothing left, not 1 row and 19.995.
  if (std::abs(x - boundary) <= kSnap) x = boundary;
  RowSplit out;
  out.rows = saturated_rows(std::trunc(x / h));
  double r = x - static_cast<double>(out.rows) * h;
  if (r < 0) {
    if (out.rows != kMinRows) --out.rows;
    r += h;
  }
  out.remainder = static_cast<float>(r);
  // Only float error at distances far past any document gets here: the next boundary.
  if (!(out.remainder >= 0 && out.remainder < static_cast<float>(h))) {
    if (out.rows != kMaxRows) ++out.rows;
    out.remainder = 0;
  }
  return out;
}

void scroll_wrapped(EditorApp& app, EditorPane& pane, const vessmer_text::TextDocument& text,
                    const RowSplit& split) {
  const std::size_t columns = pane_text_columns(app, pane);
  float r = split.remainder;
  if (columns != 0) {
    // Counts display rows, so one long line may take several steps, and the result needs both a
    // line and a segment.
    const auto step = fold::step_display_rows(text, pane.folds.hidden, columns, pane.top_line,
                                              pane.top_segment, split.rows);
    pane.top_line = step.line;
    pane.top_segment = step.segment;
    // The end lands on a whole row also when the move reached the last row exactly.
    const bool at_end =
        step.rows_left > 0 ||
        fold::step_display_rows(text, pane.folds.hidden, columns, step.line, step.segment, 1)
                .rows_left > 0;
    if (at_end) r = 0;
  }
  pane.row_offset = r;
}

void scroll_lines(EditorPane& pane, const vessmer_text::TextDocument& text, const RowSplit& split) {
  const std::uint64_t line_count = text.len_lines();
  const auto step =
      editor_fold::step_visible_lines(pane.folds, pane.top_line, split.rows, line_count);
  pane.top_line = step.line;
  // Searching from the line after the new top skips folded lines, so a last line followed only by
  // hidden ones counts as the end.
  const bool last_visible = !editor_fold::next_visible_line(pane.folds, step.line + 1, line_count);
  pane.row_offset = step.steps_left > 0 || last_visible ? 0 : split.remainder;
}

void scroll_bytes(const EditorApp& app, EditorPane& pane, const ByteContent& bytes,
                  const RowSplit& split) {
  const std::uint64_t per_row = bytes_per_row(app, pane);
  const std::uint64_t length = bytes.bytes.size();
  // Rounds up for a partly filled last row: 33 bytes at 16 per row make 3 rows, the last being row
  // 2.
  const std::uint64_t count = length / per_row + (length % per_row != 0 ? 1 : 0);
  const std::uint64_t last = count == 0 ? 0 : count - 1;
  const std::uint64_t top = pane.top_line;
  float r = split.remainder;
  std::uint64_t sum = 0;
  if (split.rows < 0) {
    // Negating as unsigned gives the right magnitude even for the smallest int64, whose signed
    // negation would overflow: -3 becomes 3.
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(split.rows);
    // Going back 3 rows from row 3 still lands on row 0 with its remainder; only a longer move is
    // cut off at the start.
    if (back > top) {
      pane.top_line = 0;
      pane.row_offset = 0;
      return;
    }
    sum = top - back;
  } else {
    sum = top + static_cast<std::uint64_t>(split.rows);
    // A sum below top has wrapped around, and pinning it to the maximum lets the next test place
    // it on the last row.
    if (sum < top) sum = std::numeric_limits<std::uint64_t>::max();
  }
  if (sum >= last) {
    sum = last;
    r = 0;
  }
  pane.top_line = sum;
  pane.row_offset = r;
}

struct ScrollPosition {
  std::size_t top_line = 0;
  std::size_t top_segment = 0;
  float row_offset = 0;
  friend bool operator==(const ScrollPosition&, const ScrollPosition&) = default;
};

ScrollPosition position_of(const EditorPane& pane) {
  return {pane.top_line, pane.top_segment, pane.row_offset};
}

}  // namespace

std::string markdown_scroll_id(PaneId pane) {
  return "md-view-scroll-" + std::to_string(pane);
}

float wheel_scroll_input(EditorApp& app, PaneId pane, const toolkit::ScrollDelta& delta) {
  WheelGlide& wheel = app.wheel;
  if (!wheel.active || wheel.pane != pane) {
    wheel.glide = {};
    wheel.active = true;
    wheel.pane = pane;
  }
  // A delta that is not a number would keep the glide from ever settling.
  const float sum = wheel.glide.pending + scroll::wheel_pixels(delta, app.line_height);
  if (std::isfinite(sum)) wheel.glide.pending = sum;
  return wheel.glide.pending;
}

void stop_wheel_glide(EditorApp& app) {
  app.wheel.glide = {};
}

Task wheel_scroll_frame(EditorApp& app, toolkit::Instant now) {
  WheelGlide& wheel = app.wheel;
  if (!wheel.active) {
    stop_wheel_glide(app);
    return Task::none();
  }
  // A rendered page is moved by its own scrollable, so the step goes out as a task. The sign is
  // flipped because a positive step means towards the start.
  if (app.rendered_panes.contains(wheel.pane)) {
    const float step = scroll::ease_step(wheel.glide, now);
    // A step of nothing would scroll nothing.
    if (step == 0) return Task::none();
    return toolkit::task::scroll_by<EditorMessage>(markdown_scroll_id(wheel.pane), {0, -step});
  }
  // Tested on every frame since the tab or focus may change during a glide, and scroll_focused_by
  // would then move a pane the gesture was not meant for.
  if (active_host_tab(app) || app.tabs.active_tab().content.focused != wheel.pane) {
    stop_wheel_glide(app);
    return Task::none();
  }
  const ScrollPosition before = position_of(focused_leaf(app));
  const float step = scroll::ease_step(wheel.glide, now);
  scroll_focused_by(app, step);
  // An unchanged position means an end was reached. Were 100 pixels left pending there, a notch of
  // 60 the other way would still leave 40 pushing against the end.
  if (step != 0 && position_of(focused_leaf(app)) == before) stop_wheel_glide(app);
  if (focused_document(app).text() != nullptr) follow_comparison_scroll(app);
  return Task::none();
}

void scroll_focused_by(EditorApp& app, float distance) {
  if (active_host_tab(app)) return;
  const float h = app.line_height;
  if (!std::isfinite(distance) || !std::isfinite(h) || h <= 0) return;
  EditorPane& pane = focused_leaf_mut(app);
  EditorDocument& document = focused_document_mut(app);
  // With an offset of 5, a distance of 12 and a line height of 20, this splits -7 into row -1 and
  // a remainder of 13.
  const RowSplit split = split_rows(static_cast<double>(pane.row_offset) - distance, h);
  if (const auto* bytes = std::get_if<ByteContent>(&document.content)) {
    scroll_bytes(app, pane, *bytes, split);
  } else if (app.wrap) {
    scroll_wrapped(app, pane, *document.text(), split);
  } else {
    scroll_lines(pane, *document.text(), split);
  }
}

}  // namespace editor_app
