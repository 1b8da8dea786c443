// Commands that several messages and the host share: new tabs, closing panes and tabs, the
// menu command ids and the pane commands, pasting at the caret and the routing of key presses.
#pragma once

#include <cstdint>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// A new nailed tab with an empty untitled document, active.
void open_blank_tab(EditorApp& app);
// A "Start Page" tab whose pane counts as blank.
void new_untitled_tab(EditorApp& app);

// Closes a pane or a tab without asking.
Task close_pane(EditorApp& app, CloseTarget target);
// Closes through the save-changes question when the target shows unsaved work.
Task request_close(EditorApp& app, CloseTarget target);
Task close_tab(EditorApp& app, std::size_t index);

Task run_menu_command(EditorApp& app, std::uint8_t command);
Task run_pane_command(EditorApp& app, std::uint8_t kind, bool flag);

// Inserts the text at the focused pane's selection.
Task paste_text(EditorApp& app, std::string text);
Task route_key(EditorApp& app, const toolkit::KeyPressed& key);

}  // namespace editor_app
