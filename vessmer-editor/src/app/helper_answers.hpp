// Applying the filesystem helper's answers: each answer is routed by what its read was for
// (a pane, a document, a re-check, a listing), failures become the texts the user sees, and a
// loaded file replaces a pane's buffer only when nothing unsaved would be lost.
#pragma once

#include <cstdint>
#include <string>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/load.hpp"

namespace editor_app {

// The error kind a failure without an I/O error of its own is reported with.
inline constexpr std::uint8_t kUnavailableErrorKind = 16;

// Applies (or holds back under a lease) one answer for its pending record; no task.
Task apply_helper_answer(EditorApp& app, PendingRead read, fs_agent::HelperAnswer answer);
void apply_helper_failure(EditorApp& app, const PendingRead& read, std::uint8_t kind,
                          const std::string& message);
void apply_failure_text(EditorApp& app, const PendingRead& read, const std::string& message);

// Puts a loaded file into the pane, or into a new nailed tab when the pane's buffer holds
// unsaved edits that nothing else shows.
void open_loaded_in_pane(EditorApp& app, PaneId pane, DocumentRecord record,
                         const PendingRead& read, bool may_replace);
// Places the carets and scroll a restored session left waiting for the document's text, each
// clamped to it.
void apply_pending_positions(EditorApp& app, DocumentId document);
// Opens `path` in the focused pane, or asks first when that would drop unsaved work.
void replace_focused_with_path(EditorApp& app, Path path);

}  // namespace editor_app
