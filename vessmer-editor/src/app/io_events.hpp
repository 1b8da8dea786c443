// Completions of the file access as they reach the editor: the read answers are matched with
// their pending record, held back while a lease covers them, and routed to what applies them.
#pragma once

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

Task apply_io_event(EditorApp& app, FileAccessCompletion completion);
// Applies one helper answer for its pending record.
Task apply_helper_answer(EditorApp& app, PendingRead read, fs_agent::HelperAnswer answer);

}  // namespace editor_app
