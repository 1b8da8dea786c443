// Revert Change in the focused comparison pane: the hunk under the caret takes back the
// baseline's lines as one undoable edit, or, in a HEAD ↔ index pair, is unstaged from the index.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace hunk {

// Shows what happened (or why nothing did) in the status line.
void revert_change(editor_app::EditorApp& app);

}  // namespace hunk
