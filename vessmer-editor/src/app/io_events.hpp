// Completions of the file access as they reach the editor: read answers are matched with
// their pending record and applied, read failures and files held by another window are
// reported for their purpose, and save outcomes settle their document.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The task a finished save's continuation produces, otherwise none.
Task apply_io_event(EditorApp& app, FileAccessCompletion completion);
// Applies one helper answer for its pending record (helper_answers.cpp).
Task apply_helper_answer(EditorApp& app, PendingRead read, fs_agent::HelperAnswer answer);

}  // namespace editor_app
