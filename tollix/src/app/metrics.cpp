/*
 * Turns the workbench's sizes and visible panels into band heights, pointer hit tests, split
 * limits and the editor's workspace. The geometry starts from chrome_metrics, a snapshot taken
 * anew by each function that needs current values, so a change to the workbench shows up only in
 * the next snapshot. A new text size runs through apply_text_size, which measures the font, clamps
 * the splits and then resizes the editor, in that order. The generation counter for the File
 * Manager pane is kept here too.
 */
#include "tollix/src/app/metrics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tollix/src/app/bridge.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/updates/updates.hpp"
#include "toolkit/embedded_fonts.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/theme/font.hpp"

namespace tollix_app {
namespace {

constexpr float kMenuBar = 26;
constexpr float kBottomBar = 24;
constexpr float kHandle = 6;

// A hidden bar takes no height even when the output is marked visible. Only the bar itself scales:
// at scale 1 with an output body of 200 the result is 24 + 200 + 6 = 230.
float bottom_bar_height(const ChromeMetrics& m) {
  if (!m.bottom_bar_shown) return 0;
  return kBottomBar * m.ui_scale + (m.output_visible ? m.output_body_height + kHandle : 0);
}

// What the editor keeps whatever the splits do: its chrome and five rows of text.
float editor_reserve(const ChromeMetrics& m) {
  // With scale 1 and rows of 20 this is ceil(33 + 8 + 28.8 + 16) + 5 * 20 = 86 + 100 = 186. The 16
  // is not scaled.
  return std::ceil(33 * m.ui_scale + 8 * m.ui_scale + 28.8f * m.ui_scale + 16) + 5 * m.row_height;
}

// Whole rows, saturating; a value that is not a number is none.
std::int64_t whole(double rows) {
  // Casting a NaN or an out-of-range double to an integer is undefined, so these tests must stay
  // ahead of the cast.
  if (std::isnan(rows)) return 0;
  if (rows <= static_cast<double>(std::numeric_limits<std::int64_t>::min())) {
    return std::numeric_limits<std::int64_t>::min();
  }
  // The largest int64 rounds up to 2^63 as a double, which no longer fits, hence >= and not >.
  if (rows >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(rows);
}

editor_app::EditorMessage resized(std::pair<float, float> area) {
  return editor_app::message::Event{editor_app::InputEvent{
      toolkit::Event{toolkit::window::Resized{toolkit::Size{area.first, area.second}}}}};
}

}  // namespace

// Without a project the bottom bar still appears for a status line or a newer release, so setting
// or clearing a status can change the workspace height.
ChromeMetrics chrome_metrics(const Workbench& wb) {
  const bool project = wb.project.has_value();
  return ChromeMetrics{
      .window_width = wb.window_width,
      .window_height = wb.window_height,
      .tool_rows = wb.tool_rows,
      .row_height = wb.line_height,
      .ui_scale = ui_scale(wb.text_size),
      .sidebar_width = wb.sidebar_width,
      .output_body_height = wb.output_body_height,
      .sidebar_shown = project && wb.sidebar_visible,
      .tool_rows_shown = false,
      .bottom_bar_shown = project || wb.status.has_value() ||
                          std::holds_alternative<updates::update_status::Newer>(
                              updates::compare_release_version(*wb.update_check)),
      .output_visible = wb.output_visible,
  };
}

bool pointer_in_editor_area(const ChromeMetrics& m, float x, float y) {
  if (y < kMenuBar * m.ui_scale) return false;
  if (y > m.window_height - bottom_bar_height(m)) return false;
  // The handle belongs to neither side: with a sidebar of 220, x from 220 up to 226 is in neither
  // the sidebar nor the editor.
  return m.sidebar_shown ? x >= m.sidebar_width + kHandle : x >= 0;
}

bool pointer_in_sidebar(const Workbench& wb, float x, float y) {
  const ChromeMetrics m = chrome_metrics(wb);
  return wb.project.has_value() && wb.sidebar_visible && x < m.sidebar_width &&
         y <= m.window_height - bottom_bar_height(m);
}

bool clamp_split(Workbench& wb, Split split, float wanted) {
  // Written as negations so that a NaN size is refused as well.
  if (!(wb.window_height > 0) || !(wb.window_width > 0)) return false;
  const ChromeMetrics m = chrome_metrics(wb);
  const float s = m.ui_scale;
  switch (split) {
    case Split::SidebarWidth: {
      // Half the window, at most 600 but never under 220: a window 1000 wide allows 500, one 300
      // wide still gets 220.
      const float upper = std::max(220.0f, std::min(m.window_width * 0.5f, 600.0f));
      const float next = std::min(upper, std::max(220.0f, wanted));
      const float old = std::exchange(wb.sidebar_width, next);
      // A move of less than one unit is stored but reported as no move.
      return std::abs(next - old) >= 1;
    }
    case Split::OutputBodyHeight: {
      // At scale 1, height 800 and rows of 20, free is 800 - 26 - 6 - 186 = 582, and the bar's own
      // 24 leaves an upper limit of 558.
      const float free =
          std::max(0.0f, m.window_height - kMenuBar * s - kHandle - editor_reserve(m));
      const float upper = std::max(40.0f, free - kBottomBar * s);
      const float next = std::min(upper, std::max(40.0f, wanted));
      const float old = std::exchange(wb.output_body_height, next);
      return std::abs(next - old) >= 1;
    }
    case Split::ToolRows: {
      const float r = m.row_height;
      const float free = std::max(0.0f, m.window_height - kMenuBar * s - bottom_bar_height(m) -
                                            kHandle - editor_reserve(m));
      // In single precision, as the sizes are kept.
      const std::int64_t want = whole(std::round((wanted - 16.0f) / r));
      const std::int64_t most = whole(std::floor((free - 16.0f) / r));
      // The limit never falls below two rows, however small the window is.
      const std::int64_t upper = most >= 3 ? most : 2;
      const std::int64_t rows = want < 2 ? 2 : std::min(want, upper);
      const auto next = static_cast<std::uint64_t>(rows);
      if (next == wb.tool_rows) return false;
      wb.tool_rows = next;
      wb.tool_rows_before_maximize.reset();
      return true;
    }
  }
  return false;
}

std::pair<float, float> workspace_area(const Workbench& wb) {
  const ChromeMetrics m = chrome_metrics(wb);
  const float s = m.ui_scale;
  float width = m.window_width;
  if (m.sidebar_shown) width -= m.sidebar_width + kHandle;
  const float height = m.window_height - bottom_bar_height(m) - kMenuBar * s;
  return {std::max(0.0f, width), std::max(0.0f, height)};
}

void reclamp_splits(Workbench& wb) {
  // Adding 16 undoes the subtraction in clamp_split: 10 rows of 20 give 216, and (216 - 16) / 20
  // is 10 again.
  clamp_split(wb, Split::ToolRows, wb.line_height * static_cast<float>(wb.tool_rows) + 16);
  clamp_split(wb, Split::OutputBodyHeight, wb.output_body_height);
  clamp_split(wb, Split::SidebarWidth, wb.sidebar_width);
}

Task apply_text_size(Workbench& wb) {
  const float size = wb.editor->font_size;
  if (std::abs(size - wb.text_size) < std::numeric_limits<float>::epsilon()) return Task::none();
  // The text size and line height must be stored before the splits are clamped, since the limits
  // are worked out from both.
  wb.text_size = size;
  const theme::CellMetrics cell = theme::cell_metrics(toolkit::fonts::hack_regular(), size);
  wb.cell_width = cell.width;
  wb.line_height = cell.line_height;
  reclamp_splits(wb);
  if (!wb.project || !(wb.window_width > 0)) return Task::none();
  return lift(editor_app::update(*wb.editor, resized(workspace_area(wb))));
}

WorkbenchMessage wrap_file_manager_message(std::uint64_t generation,
                                           app::FileManagerMessage inner) {
  return message::FileManager{generation, std::move(inner)};
}

void next_file_manager_generation(Workbench& wb) {
  // The pane of the project before goes with everything that waited on it; messages still on
  // their way carry the old number and are dropped.
  wb.file_manager_pane.reset();
  wb.file_manager_request.reset();
  wb.pending_transition.reset();
  wb.file_manager_setup_note.reset();
  wb.file_leases.clear();
  wb.pending_written.clear();
  ++wb.file_manager_pane_id;
}

Task resize_editor(Workbench& wb) {
  if (!wb.project || !(wb.window_width > 0)) return Task::none();
  return update_editor(wb, resized(workspace_area(wb)));
}

}  // namespace tollix_app
