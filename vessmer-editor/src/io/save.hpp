// The editor's side of saving: whether a document may be saved now, handing a save to the host
// as a job for the save agent, the save dialog for a document without a file, and what runs
// after a save succeeded.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/io/refusals.hpp"

namespace editor_io {

using editor_app::DocumentId;
using editor_app::EditorApp;
using editor_app::Path;
using editor_app::Task;
using Continuation = std::shared_ptr<const editor_app::AfterSave>;

// The next id of the window's one job counter, shared by reads and saves; it saturates.
std::uint64_t take_job_id(EditorApp& app);

// The refusal for saving the document now, in the fixed order; never NoFile.
[[nodiscard]] std::optional<DocumentRefusal> save_refusal(const EditorApp& app, DocumentId id);
// Records the pending save and queues its job; the job id, or why it was refused. A null
// continuation means nothing runs afterwards.
std::expected<std::uint64_t, DocumentRefusal> start_save(EditorApp& app, DocumentId id,
                                                         std::optional<Path> target,
                                                         Continuation continuation);
// As `start_save`, showing a refusal in the status line; whether a save started.
bool save_focused(EditorApp& app, DocumentId id, std::optional<Path> target,
                  Continuation continuation);
// Saves the focused pane's document; a document without a file gets the save dialog first.
Task save_document_of_pane(EditorApp& app, Continuation continuation);
// The save dialog; its answer comes back as `SaveAsPicked` with the continuation.
Task ask_save_path(Continuation continuation);

// What a successful save was waiting for; asks again where unsaved work remains.
Task run_save_continuation(EditorApp& app, const editor_app::AfterSave& continuation);

}  // namespace editor_io
