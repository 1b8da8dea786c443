// Work that outlives one message: a close that waits for its documents to be saved, the panes
// that show their Markdown document rendered, the widget scroll that brings a rendered pane
// back to where it was, and the scroll-and-extend step of a selection dragged past a pane's
// edge.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The first tab (in list order) whose panes, in reading order, show the document becomes
// active with that pane focused; whether there was one.
bool focus_document(EditorApp& app, DocumentId document);

// Saves the target's unsaved documents one at a time, each save resuming this, and closes the
// target once none is left. A refused or failed save ends the chain with nothing closed.
Task resume_after_save(EditorApp& app, CloseTarget target);

Task toggle_markdown_preview(EditorApp& app);
// The widget scroll a rendered pane needs to show its remembered offset; none otherwise.
Task scroll_focused_into_view(EditorApp& app);

}  // namespace editor_app
