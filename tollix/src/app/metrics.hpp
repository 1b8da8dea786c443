// The window's bands and the one scale they follow: the workspace left for the editor, the
// three splits and their limits, the pointer's hit tests, and a changed text size.
#pragma once

#include <cstdint>
#include <utility>

#include "tollix/src/app/message.hpp"

namespace tollix_app {

struct Workbench;

struct ChromeMetrics {
  float window_width = 0;
  float window_height = 0;
  std::uint64_t tool_rows = 0;
  float row_height = 0;
  float ui_scale = 1;
  float sidebar_width = 0;
  float output_body_height = 0;
  bool sidebar_shown = false;
  bool tool_rows_shown = false;  // no version shows them yet
  bool bottom_bar_shown = false;
  bool output_visible = false;
};

enum class Split : std::uint8_t { SidebarWidth = 0, ToolRows = 1, OutputBodyHeight = 2 };

[[nodiscard]] ChromeMetrics chrome_metrics(const Workbench& wb);
[[nodiscard]] bool pointer_in_editor_area(const ChromeMetrics& m, float x, float y);
[[nodiscard]] bool pointer_in_sidebar(const Workbench& wb, float x, float y);
// Stores the wanted size cut to the split's limits; whether the split moved. Nothing moves
// while the window's size is unknown.
bool clamp_split(Workbench& wb, Split split, float wanted);

// Width and height left for the editor or the File Manager pane.
[[nodiscard]] std::pair<float, float> workspace_area(const Workbench& wb);
// Takes over the editor's text size when it changed: the font is measured again, the splits
// re-clamped and the editor told its new workspace.
[[nodiscard]] Task apply_text_size(Workbench& wb);
void reclamp_splits(Workbench& wb);
[[nodiscard]] Task resize_editor(Workbench& wb);

// A File Manager message as the workbench receives it, marked with the pane generation that
// was current when the view or task that made it was built.
[[nodiscard]] WorkbenchMessage wrap_file_manager_message(std::uint64_t generation,
                                                         app::FileManagerMessage inner = {});
// The File Manager's state is replaced (start-up, a project opened or closed): messages of the
// old one are dropped from now on.
void next_file_manager_generation(Workbench& wb);

}  // namespace tollix_app
