// Keeping the focused pane's caret on screen, changing a document's path, and marking the
// documents under a path the host removed as missing on disk.
#pragma once

#include <cstddef>
#include <optional>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

void scroll_caret_into_view(EditorApp& app);
// After a key or an arm that moved the focused caret: the pane scrolls to it and a comparison
// beside it follows.
void follow_caret(EditorApp& app);
// The same for a key, which moves no editor caret while a host tab is shown.
void follow_editor_caret(EditorApp& app);
void set_document_path(EditorDocument& document, std::optional<Path> path, const EditorApp& app);
std::size_t path_removed(EditorApp& app, const Path& removed);

}  // namespace editor_app
