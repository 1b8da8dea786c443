// The widget operations the File Manager sends after keys and navigations: Tab and Shift+Tab
// through the inputs of the open dialog, a pane's listing scrolled to its top, and a listing
// scrolled just far enough that its cursor row is whole on screen. They read and move widgets
// only; no File Manager state changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/operation.hpp"
#include "vessmer-file-manager/src/app/update.hpp"

namespace keys {

// Focuses the input after the focused one in `ids` (before it when `backwards`), wrapping; the
// first (the last) when none of them has the focus. An empty list does nothing.
[[nodiscard]] app::Task cycle_focus(std::vector<toolkit::WidgetId> ids, bool backwards);
// The same walk over every focusable widget of the window, in tree order, ids or not.
[[nodiscard]] app::Task cycle_any_focus(bool backwards);

}  // namespace keys

namespace pane {

// What the measure of one row inside one scroll area saw. Row and band positions are the
// content's own: the current scroll offset added back, so `row_y - scroll_y` is the row's
// distance from the top of the content.
struct RevealMeasure {
  toolkit::WidgetId scroll_id;
  toolkit::WidgetId cursor_row_id;
  toolkit::WidgetId top_band_id;  // empty: no row above the others to keep in view
  bool band_seen = false;
  float band_bottom = 0;
  bool scroll_seen = false;
  float scroll_y = 0;
  float scroll_height = 0;
  float content_height = 0;
  float offset = 0;
  bool row_seen = false;
  float row_y = 0;
  float row_height = 0;
};

// The measure of the side's listing: "fm-pane-tree-scroll-", "fm-pane-cursor-row-" and
// "fm-pane-top-band-" with "left" or "right".
[[nodiscard]] RevealMeasure pane_measure(app::Side side);
// The vertical offset that brings the row whole into view, or none when it is already (within
// half a pixel), or when the scroll area or the row was not seen.
[[nodiscard]] std::optional<float> reveal_offset(const RevealMeasure& measure);
// The visitor that fills a measure from the laid-out tree and, when `reveal_offset` answers,
// follows with the vertical scroll to it.
[[nodiscard]] std::unique_ptr<toolkit::Operation> measure_operation(RevealMeasure ids);
// The follow-up of a finished measure: the scroll area moved to the offset vertically, its
// sideways offset kept; none when nothing needs to move.
[[nodiscard]] std::unique_ptr<toolkit::Operation> scroll_after_measure(
    const RevealMeasure& measure);

// The Go-to picker's list and its highlighted row; no row above the others.
inline constexpr std::string_view kPickerScrollId = "fm-picker-scroll";
inline constexpr std::string_view kPickerHighlightId = "fm-picker-highlighted-row";
[[nodiscard]] RevealMeasure picker_measure();

// Any row of any scroll area brought into view by the same rule.
[[nodiscard]] app::Task reveal_row(RevealMeasure ids);
[[nodiscard]] app::Task reveal_cursor(app::Side side);
// The side's listing at vertical offset 0; its sideways offset stays.
[[nodiscard]] app::Task scroll_tree_to_top(app::Side side);

}  // namespace pane
