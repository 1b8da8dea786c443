#include "vessmer-editor/src/app/io_events.hpp"

#include "vessmer-editor/src/external_write.hpp"

namespace editor_app {

Task apply_io_event(EditorApp& app, FileAccessCompletion completion) {
  if (auto* answered = std::get_if<file_access::ReadAnswered>(&completion)) {
    const auto found = app.pending_reads.find(answered->answer.id);
    if (found == app.pending_reads.end()) return Task::none();  // no longer wanted
    PendingRead read = std::move(found->second);
    app.pending_reads.erase(found);
    if (external_write::answer_blocked_by_lease(app, read, answered->answer)) {
      app.deferred_requests.push_back(DeferredAnswer{std::move(read), std::move(answered->answer)});
      return Task::none();
    }
    return apply_helper_answer(app, std::move(read), std::move(answered->answer));
  }
  // Read failures, files held by another window and save outcomes are applied by the loading
  // and saving code, which is not wired here yet.
  return Task::none();
}

Task apply_helper_answer(EditorApp&, PendingRead, fs_agent::HelperAnswer) {
  // Decoding answers into documents, panes and listings is the loading code's; until it is
  // wired an answer that reaches this point is dropped.
  return Task::none();
}

}  // namespace editor_app
