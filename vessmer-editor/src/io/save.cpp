/*
 * Decides whether a document may be saved, records the save and queues it; no file is written
 * here. start_save enters each save twice under one job id, in pending_saves for the answer and in
 * save_outbox for the host, and marks the document as running. The two callers above it show a
 * refusal in the status line, and a document without a path goes through the save dialog first.
 * The continuation is passed along untouched until a save has succeeded and run_save_continuation
 * hands it to the unsaved-work loop.
 */
#include "vessmer-editor/src/io/save.hpp"

#include <algorithm>
#include <limits>

#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/helper_answers.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/io/prompts.hpp"

namespace editor_io {
namespace {

namespace as = editor_app::after_save;

bool save_running(const EditorApp& app, DocumentId id) {
  // The map is keyed by job id and the document stands in the value, so finding a document takes a
  // walk over the entries.
  return std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                     [&](const auto& s) { return s.second.document == id; });
}

void show_refusal(EditorApp& app, DocumentRefusal refusal, std::uint8_t tone) {
  app.status = editor_app::StatusLine{refusal_message(refusal), tone};
}

}  // namespace

std::uint64_t take_job_id(EditorApp& app) {
  const std::uint64_t id = app.next_request_id;
  // At the largest value the counter stays put, since adding one would wrap it to 0 and hand out
  // early ids again.
  if (app.next_request_id != std::numeric_limits<std::uint64_t>::max()) ++app.next_request_id;
  return id;
}

std::optional<DocumentRefusal> save_refusal(const EditorApp& app, DocumentId id) {
  // The lease outranks the other reasons: a leased document that is also read-only reports
  // PathLeased.
  if (external_write::is_document_leased(app, id)) return DocumentRefusal::PathLeased;
  const auto found = app.documents.find(id);
  if (found == app.documents.end()) return DocumentRefusal::NotOpen;
  const editor_app::EditorDocument& document = found->second;
  if (document.is_bytes()) return DocumentRefusal::ByteView;
  if (std::holds_alternative<editor_app::load_state::Loading>(document.load_state))
    return DocumentRefusal::StillLoading;
  if (std::holds_alternative<editor_app::load_state::Failed>(document.load_state))
    return DocumentRefusal::NeverLoaded;
  if (document.read_only) return DocumentRefusal::ReadOnly;
  // Either sign is enough, the state on the document or an entry in pending_saves, so a save still
  // waiting for its answer blocks a second one.
  if (std::holds_alternative<editor_app::save_state::Running>(document.save_state) ||
      save_running(app, id))
    return DocumentRefusal::SaveRunning;
  return std::nullopt;
}

std::expected<std::uint64_t, DocumentRefusal> start_save(EditorApp& app, DocumentId id,
                                                         std::optional<Path> target,
                                                         Continuation continuation) {
  if (external_write::is_document_leased(app, id))
    return std::unexpected(DocumentRefusal::PathLeased);
  // Saving under another name writes to a path the document does not hold yet, so that path needs
  // its own lease test.
  if (target && external_write::path_is_leased(app, *target))
    return std::unexpected(DocumentRefusal::PathLeased);
  // Passing this also means that the document exists and is loaded text, which the at() and the
  // dereferenced text() below depend on. Nothing has been recorded so far, so a refusal leaves the
  // app unchanged and uses up no job id.
  if (const auto refusal = save_refusal(app, id)) return std::unexpected(*refusal);
  editor_app::EditorDocument& document = app.documents.at(id);
  // Copied before target is moved into the pending record; the job below needs the path after that
  // move.
  const std::optional<Path> resolved = target ? target : document.path;
  if (!resolved) return std::unexpected(DocumentRefusal::NoFile);

  const vessmer_text::TextDocument& text = *document.text();
  std::optional<fs_agent::Timestamp> expected;
  // The known file time goes along just when the document is written to its own path. With a
  // chosen target it stays empty, because the stamp belongs to the old file.
  if (!target) expected = document.disk_stamp;
  const std::uint64_t job = take_job_id(app);
  app.pending_saves.insert_or_assign(
      job, editor_app::PendingSave{id, std::move(target), editor_app::document_title(document),
                                   text.revision(), std::move(continuation)});
  app.save_outbox.push_back(
      editor_app::SaveJob{*resolved, text.rope(), text.metadata(), job, expected});
  // From here on save_refusal answers SaveRunning for this document.
  document.save_state = editor_app::save_state::Running{job};
  return job;
}

bool save_focused(EditorApp& app, DocumentId id, std::optional<Path> target,
                  Continuation continuation) {
  const auto started = start_save(app, id, std::move(target), std::move(continuation));
  if (started) return true;
  show_refusal(app, started.error(),
               started.error() == DocumentRefusal::NotOpen ? editor_app::kToneFailure
                                                           : editor_app::kToneAttention);
  return false;
}

Task save_document_of_pane(EditorApp& app, Continuation continuation) {
  const DocumentId id = editor_app::focused_leaf(app).document;
  const editor_app::EditorDocument& document = editor_app::focused_document(app);
  if (!document.path) return ask_save_path(std::move(continuation));
  // On a refusal the continuation is dropped with the call, so a close or quit waiting behind this
  // save does not run.
  const auto started = start_save(app, id, std::nullopt, std::move(continuation));
  if (!started) show_refusal(app, started.error(), refusal_tone(started.error()));
  return Task::none();
}

Task ask_save_path(Continuation continuation) {
  return toolkit::task::save_file("", std::nullopt, "untitled.txt")
      .map([continuation = std::move(continuation)](std::optional<std::filesystem::path> picked) {
        // A null continuation is replaced by the Nothing step, so the message carries a valid
        // pointer in both cases. The picked path is passed on even when it is empty.
        return editor_app::EditorMessage{editor_app::message::SaveAsPicked{
            std::move(picked), continuation ? continuation
                                            : std::make_shared<const editor_app::AfterSave>(
                                                  editor_app::AfterSave{as::Nothing{}})}};
      });
}

Task run_save_continuation(EditorApp& app, const editor_app::AfterSave& continuation) {
  // The unsaved-work loop decides: it saves what is left before the step runs.
  return run_continuation(app, std::make_shared<const editor_app::AfterSave>(continuation));
}

}  // namespace editor_io
