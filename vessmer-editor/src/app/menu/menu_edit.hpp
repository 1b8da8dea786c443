// The Edit, Selection and Find menu commands that work through the focused pane's editing
// context. Each assumes the caller already refused a host tab and a held document.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// Editable documents only; the caret is clamped again after the step.
void undo_or_redo(EditorApp& app, bool undo);
// Text only; a cut also needs a writable document. The task writes the clipboard.
Task cut_or_copy(EditorApp& app, bool cut);
// Editable documents only; the task reads the clipboard and answers with a paste message.
Task paste_from_clipboard(EditorApp& app);
void indent_selection(EditorApp& app, bool right);
// Word completion backwards from the caret.
void complete_word_backwards(EditorApp& app);
// Renumbers a BASIC listing from 10 in steps of 10.
void renumber_listing(EditorApp& app);
// In the Vim profile both enter Visual mode first.
void select_all(EditorApp& app);
void select_line(EditorApp& app);
// Vim's n or N with count 1, reusing the last search term in either keymap.
void search_step(EditorApp& app, bool forward);

}  // namespace editor_app
