// Saving the File Manager's settings by its surface's rule, the menu-bar switch, and recording
// where a pane went: the recents, the side's last place and the save that follows.
#pragma once

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// Writes the settings file unless its reading or the migration failed or this File Manager
// may not write it; a failed write is dropped and the next save tries again.
void save_config(FileManager& fm);
void toggle_menu_bar(FileManager& fm, bool show);
// After a pane moved: its earlier navigation's answers become stale, its place goes first in
// the recents and becomes the side's last place, the settings are saved; the task scrolls the
// pane's rows to the top.
[[nodiscard]] Task record_location(FileManager& fm, Side side);

// "fm-pane-tree-scroll-left", "fm-pane-tree-scroll-right".
[[nodiscard]] toolkit::WidgetId pane_scroll_id(Side side);

}  // namespace app
