// The answers of the two questions that protect unsaved text: Save and Discard for the
// unsaved-changes prompt, with the loop that saves the unsaved documents one by one before the
// waiting action runs, and Reload and Keep Mine for a file that changed on disk.
#pragma once

#include "vessmer-editor/src/io/save.hpp"

namespace editor_io {

// Save: takes the pending prompt and saves before its action runs.
Task after_save_answer(EditorApp& app);
// Discard: takes the pending prompt and runs its action at once, without saving.
Task after_discard_answer(EditorApp& app);

// Saves the unsaved document with the smallest id, carrying the continuation; runs the
// continuation when none is left.
Task save_next_unsaved(EditorApp& app, Continuation continuation);
// What a successful save was waiting for; goes on saving while unsaved documents remain.
Task run_continuation(EditorApp& app, Continuation continuation);

// Reload: the focused document's file is read again and replaces the buffer.
Task revert_focused(EditorApp& app);
// Keep Mine: the buffer stays and stands against the file's current modification time.
void keep_mine_focused(EditorApp& app);

}  // namespace editor_io
