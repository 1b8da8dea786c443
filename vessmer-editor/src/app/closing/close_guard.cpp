/*
 * Decides whether the window may close or the application may quit, and words the questions asked
 * on the way. request_window_close parks a question in pending_close while there are unsaved
 * changes; otherwise guard_close_while_saving refuses during a running save, or else leaves a
 * request for the host or returns the exit task. The prompt handlers at the end take the user's
 * answer to such a question. reveal_active_tab stands apart: it rechecks the files of a tab that
 * comes into view and scrolls to it.
 */
#include "vessmer-editor/src/app/close_guard.hpp"

#include <vector>

#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/resume.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/src/app_scroll/measure.hpp"
#include "vessmer-editor/src/io/prompts.hpp"

namespace editor_app {

// Pending saves are checked before persist_config, so a refused close changes nothing but the
// status line. `which` matters only when the host closes the window.
Task guard_close_while_saving(EditorApp& app, std::uint8_t which) {
  if (!app.pending_saves.empty()) {
    app.status = StatusLine{"A save is still running \u2014 try closing again once it has finished",
                            kToneAttention};
    return Task::none();
  }
  persist_config(app);
  if (app.host_closes_window) {
    if (which == kQuit) {
      app.host_request = host_request::Quit{};
    } else {
      app.host_request = host_request::CloseWindow{};
    }
    return Task::none();
  }
  // One task serves closing and quitting: the standalone shell has this one window.
  return toolkit::task::exit<EditorMessage>();
}

Task request_window_close(EditorApp& app, bool quit) {
  if (has_unsaved_changes(app)) {
    app.pending_close = pending_question::Close{quit};
    return Task::none();
  }
  return guard_close_while_saving(app, quit ? kQuit : kCloseThisWindow);
}

std::string save_changes_question(const EditorApp& app, const CloseTarget& target) {
  // Counting starts from the documents that would lose their last pane, so a file also shown in
  // another tab is not named. Two unsaved ones give "Save changes to 2 files before closing this
  // tab?".
  std::vector<DocumentId> unsaved = orphaned_documents(app, target);
  retain_unsaved(unsaved, app);
  if (unsaved.size() == 1) {
    return "Save changes to " + document_title(app.documents.at(unsaved.front())) +
           " before closing it?";
  }
  if (unsaved.size() > 1) {
    return "Save changes to " + std::to_string(unsaved.size()) + " files before closing this tab?";
  }
  // Reached when the list is empty, for instance because the target's documents are all still
  // shown elsewhere.
  return "Save changes before closing?";
}

std::string question_text(const EditorApp& app, const PendingQuestion& question) {
  namespace pq = pending_question;
  if (const auto* close = std::get_if<pq::Close>(&question)) {
    return close->quit ? "Save changes before quitting?"
                       : "Save changes before closing this window?";
  }
  if (std::holds_alternative<pq::Open>(question)) return "Save changes before opening a new file?";
  if (const auto* of = std::get_if<pq::CloseOf>(&question)) {
    return save_changes_question(app, of->target);
  }
  // Whatever kind is not matched above gets this wording, so a new kind of question needs its own
  // branch before this line.
  return "Save changes before switching workspaces?";
}

Task reveal_active_tab(EditorApp& app) {
  if (!app.tabs.reveal_pending) return Task::none();
  // Cleared before the work starts, so one request leads to one reveal.
  app.tabs.reveal_pending = false;
  // A tab coming into view is the moment to notice that its files changed meanwhile.
  if (!active_host_tab(app)) {
    std::vector<DocumentId> shown;
    if (const PaneTree* tree = app.tabs.active_tab().content.tree()) {
      for_each_leaf(*tree, [&](const EditorPane& pane) { shown.push_back(pane.document); });
    }
    recheck_documents(app, shown);
  }
  return tab_strip_reveal_task().and_also(scroll_focused_into_view(app));
}

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::PromptSave&) {
  return editor_io::after_save_answer(app);
}

Task handle(EditorApp& app, message::PromptDiscard&) {
  return editor_io::after_discard_answer(app);
}

Task handle(EditorApp& app, message::PromptCancel&) {
  // Nothing has been closed while the question stands, so forgetting it is the whole cancel.
  app.pending_close.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::ExternalChangeReload&) {
  return editor_io::revert_focused(app);
}

Task handle(EditorApp& app, message::ExternalChangeKeepMine&) {
  editor_io::keep_mine_focused(app);
  return Task::none();
}

}  // namespace editor_app::arms
