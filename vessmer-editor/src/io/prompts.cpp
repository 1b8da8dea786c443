/*
 * Carries out the answers to the two prompts and keeps the chain that saves unsaved documents one
 * after another. A Save answer takes the question out of the app and wraps its action in a
 * continuation; save_next_unsaved focuses a document and starts its save with that continuation.
 * Once the save has succeeded, run_save_continuation in the save code leads back to
 * run_continuation, which saves the next document or runs the action. The two changed-on-disk
 * answers share one target check and queue a read, so for a document with a path nothing in the
 * buffer changes here.
 */
#include "vessmer-editor/src/io/prompts.hpp"

#include <memory>
#include <vector>

#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/resume.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/app/unsaved.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/io/load.hpp"

namespace editor_io {
namespace {

namespace as = editor_app::after_save;
namespace pq = editor_app::pending_question;

// The step goes into a shared, constant object, so the pending save, the save dialog and the chain
// can hold the same continuation without one changing it for another.
template <class Step>
Continuation make_continuation(Step step) {
  return std::make_shared<const editor_app::AfterSave>(editor_app::AfterSave{std::move(step)});
}

// The focused document a changed-on-disk answer acts on, or nothing when the answer must do
// nothing: a host tab is active, or a host file operation holds the document.
editor_app::EditorDocument* external_change_target(EditorApp& app, DocumentId* id) {
  if (editor_app::active_host_tab(app)) return nullptr;
  *id = editor_app::focused_leaf(app).document;
  // Stands before the status line is touched, so an answer that does nothing also leaves the
  // message on screen. The id is already written at this point; callers read it after a non-null
  // result.
  if (external_write::is_document_leased(app, *id)) return nullptr;
  // Either answer settles the refused save that raised the question: its text goes.
  if (app.status && editor_app::is_changed_on_disk_refusal(app.status->text)) app.status.reset();
  return &editor_app::focused_document_mut(app);
}

}  // namespace

Task after_save_answer(EditorApp& app) {
  if (!app.pending_close) return Task::none();
  // Moving out of the optional leaves it engaged with a moved-from value, so the reset has to
  // follow. Both happen before the action runs: a second answer then finds no question, and a new
  // question raised by the action is not wiped out.
  const editor_app::PendingQuestion question = std::move(*app.pending_close);
  app.pending_close.reset();
  struct Step {
    EditorApp& app;
    // Concerns one target, so it goes straight to resume_after_save and not through the loop over
    // all unsaved documents.
    Task operator()(const pq::CloseOf& x) const {
      return editor_app::resume_after_save(app, x.target);
    }
    Task operator()(const pq::Close& x) const {
      return save_next_unsaved(app, make_continuation(as::CloseOrQuit{x.quit}));
    }
    Task operator()(const pq::Open& x) const {
      return save_next_unsaved(app, make_continuation(as::OpenPath{x.path}));
    }
    Task operator()(const pq::Switch& x) const {
      return save_next_unsaved(app, make_continuation(as::SwitchWorkspace{x.workspace}));
    }
    Task operator()(const pq::Create&) const {
      return save_next_unsaved(app, make_continuation(as::CreateWorkspace{}));
    }
  };
  return std::visit(Step{app}, question);
}

Task after_discard_answer(EditorApp& app) {
  if (!app.pending_close) return Task::none();
  const editor_app::PendingQuestion question = std::move(*app.pending_close);
  app.pending_close.reset();
  struct Step {
    EditorApp& app;
    Task operator()(const pq::CloseOf& x) const { return editor_app::close_pane(app, x.target); }
    Task operator()(const pq::Close& x) const {
      return editor_app::guard_close_while_saving(
          app, x.quit ? editor_app::kQuit : editor_app::kCloseThisWindow);
    }
    Task operator()(const pq::Open& x) const {
      // True says that unsaved text may go. run_continuation passes false for the same call,
      // because it gets there with nothing left unsaved.
      open_in_focused_pane(app, x.path, true);
      return Task::none();
    }
    Task operator()(const pq::Switch& x) const {
      editor_app::request_workspace_switch(app, x.workspace);
      return Task::none();
    }
    Task operator()(const pq::Create&) const {
      app.host_request = editor_app::host_request::NewWorkspace{};
      return Task::none();
    }
  };
  return std::visit(Step{app}, question);
}

Task save_next_unsaved(EditorApp& app, Continuation continuation) {
  const std::vector<DocumentId> unsaved = editor_app::unsaved_documents(app);
  // This function and run_continuation call each other, so an empty list here has to mean that
  // has_unsaved_changes is false as well; otherwise the two would recurse without end.
  if (unsaved.empty()) return run_continuation(app, std::move(continuation));
  // A document only a save in flight still holds cannot be focused: the chain stops there.
  if (!editor_app::focus_document(app, unsaved.front())) return Task::none();
  // Saves whatever the focused pane holds, which is why the document had to be focused first. One
  // without a path gets the save dialog, and the continuation travels with it.
  return save_document_of_pane(app, std::move(continuation));
}

Task run_continuation(EditorApp& app, Continuation continuation) {
  if (!continuation) return Task::none();
  const editor_app::AfterSave& after = *continuation;
  // Tested before the check for unsaved work: closing one target goes on even while other
  // documents are unsaved. Nothing is handled early for a similar reason, so that a plain save
  // does not start saving the rest.
  if (const auto* resume = std::get_if<as::ResumeClose>(&after.step)) {
    return editor_app::resume_after_save(app, resume->target);
  }
  if (std::holds_alternative<as::Nothing>(after.step)) return Task::none();
  if (editor_app::has_unsaved_changes(app)) return save_next_unsaved(app, std::move(continuation));
  if (const auto* close = std::get_if<as::CloseOrQuit>(&after.step)) {
    // Through the guard, so that a save still being written for another document keeps the
    // window open.
    return editor_app::guard_close_while_saving(
        app, close->quit ? editor_app::kQuit : editor_app::kCloseThisWindow);
  }
  if (const auto* open = std::get_if<as::OpenPath>(&after.step)) {
    open_in_focused_pane(app, open->path, false);
  } else if (const auto* to = std::get_if<as::SwitchWorkspace>(&after.step)) {
    editor_app::request_workspace_switch(app, to->id);
  } else {
    // Takes each step not named above, CreateWorkspace among them; a step added to AfterSave needs
    // its own branch or it would ask for a new workspace.
    app.host_request = editor_app::host_request::NewWorkspace{};
  }
  return Task::none();
}

Task revert_focused(EditorApp& app) {
  DocumentId id = 0;
  editor_app::EditorDocument* document = external_change_target(app, &id);
  if (document == nullptr) return Task::none();
  // Without a path there is no file to read again, so the answer just clears the mark.
  if (!document->path) {
    document->changed_on_disk = false;
    return Task::none();
  }
  request_reload(app, *document->path,
                 editor_app::PendingRead{editor_app::read_purpose::ReloadDocument{id}});
  return Task::none();
}

void keep_mine_focused(EditorApp& app) {
  DocumentId id = 0;
  editor_app::EditorDocument* document = external_change_target(app, &id);
  if (document == nullptr) return;
  if (!document->path) {
    document->changed_on_disk = false;
    return;
  }
  const editor_app::Path path = *document->path;
  const auto [generation, root] = editor_app::read_target(app, path);
  // Asks for metadata, not content: keeping the buffer needs no more than the file's current time,
  // which the StampDocument purpose ties to this document.
  auto body = fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::Metadata,
                                              wire_path::from_path(path.native()));
  editor_app::request_read(app, generation, root, std::move(body),
                           editor_app::read_purpose::StampDocument{id}, false);
}

}  // namespace editor_io
