/*
 * Settles the completions of the file access. Read completions first claim their pending record by
 * request id, and one without a record is dropped; save completions hand their request id on to
 * the save code. Answers and finished saves may return a task, the other outcomes return none.
 */
#include "vessmer-editor/src/app/io_events.hpp"

#include "vessmer-editor/src/app/helper_answers.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/save.hpp"

namespace editor_app {
namespace {

std::optional<PendingRead> take_pending(EditorApp& app, std::uint64_t id) {
  const auto found = app.pending_reads.find(id);
  if (found == app.pending_reads.end()) return std::nullopt;  // abandoned
  // Moved out and erased before it is applied, so a second completion with the same id finds
  // nothing.
  PendingRead read = std::move(found->second);
  app.pending_reads.erase(found);
  return read;
}

void held_elsewhere(EditorApp& app, const PendingRead& read, const std::string& name) {
  const std::string text = name + " is already open in another window";
  switch (read.purpose.index()) {
    case 4: {
      const auto document = std::get<read_purpose::OpenDocument>(read.purpose).document;
      if (app.documents.contains(document)) {
        // The document is still waiting for its text, so it gets an empty record without a path;
        // carets and scroll kept for that text are dropped with it.
        fill_loaded_document(app, document, empty_record(std::nullopt));
        app.pending_positions.erase(document);
      }
      break;
    }
    case 0:
    case 1:
    case 5:
    case 6:
      break;
    default:
      apply_failure_text(app, read, text);
      return;
  }
  app.status = StatusLine{text, kToneNeutral};
}

}  // namespace

Task apply_io_event(EditorApp& app, FileAccessCompletion completion) {
  if (auto* answered = std::get_if<file_access::ReadAnswered>(&completion)) {
    auto read = take_pending(app, answered->answer.id);
    if (!read) return Task::none();
    return apply_helper_answer(app, std::move(*read), std::move(answered->answer));
  }
  if (auto* failed = std::get_if<file_access::ReadFailed>(&completion)) {
    if (auto read = take_pending(app, failed->request))
      apply_failure_text(app, *read, failed->text);
    return Task::none();
  }
  if (auto* held = std::get_if<file_access::HeldByAnotherWindow>(&completion)) {
    if (auto read = take_pending(app, held->request))
      held_elsewhere(app, *read, held->display_name);
    return Task::none();
  }
  if (auto* finished = std::get_if<file_access::SaveFinished>(&completion)) {
    return apply_save_finished(app, finished->request, std::move(finished->outcome));
  }
  // The four other alternatives were tried above, so std::get finds SaveRefused; a sixth
  // alternative would need its own branch before this line.
  auto& refused = std::get<file_access::SaveRefused>(completion);
  apply_save_refused(app, refused.request, refused.text);
  return Task::none();
}

}  // namespace editor_app
