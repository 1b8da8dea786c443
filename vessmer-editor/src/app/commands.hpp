// Commands that several messages and the host share: new tabs, the menu command ids and the
// pane commands, and pasting at the caret.
#pragma once

#include <cstdint>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/closing.hpp"

namespace editor_app {

// A new nailed tab with an empty untitled document, active.
void open_blank_tab(EditorApp& app);
// A "Start Page" tab whose pane counts as blank.
void new_untitled_tab(EditorApp& app);

// Joins the active tab and its neighbour (step -1 or +1) into one group.
void group_with_neighbour(EditorApp& app, int step);

Task run_menu_command(EditorApp& app, std::uint8_t command);
Task run_pane_command(EditorApp& app, std::uint8_t kind, bool flag);
// The key routing's name for the same executor.
inline Task run_command(EditorApp& app, std::uint8_t command) {
  return run_menu_command(app, command);
}

// Inserts the text at the focused pane's selection.
Task paste_text(EditorApp& app, std::string text);

}  // namespace editor_app
