// Closing panes and tabs, with or without the save-changes question.
#pragma once

#include <cstddef>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// Closes a pane or a tab without asking.
Task close_pane(EditorApp& app, CloseTarget target);
// Closes through the save-changes question when the target shows unsaved work.
Task request_close(EditorApp& app, CloseTarget target);
Task close_tab(EditorApp& app, std::size_t index);

}  // namespace editor_app
