// The Open and folder dialogs and what their answers do: the picked file opens, the picked
// Save As target is saved to. Each dialog is a task that yields exactly one message, with no
// path when the user cancels; the editor keeps handling messages while it is shown.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// One file, no title, no filters, no starting folder: yields `OpenPicked`.
Task open_dialog();
// One folder, no title, no starting folder: yields `RootFolderPicked`.
Task folder_dialog();

// Opens a picked file: refused while a File Manager write holds it; a new tab when the
// focused target is held or cannot take another file; the save-changes question when it
// would replace unsaved work; otherwise into the focused pane.
void open_picked_path(EditorApp& app, Path path);

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::OpenPicked& x);
Task handle(EditorApp& app, message::SaveAsPicked& x);

}  // namespace editor_app::arms
