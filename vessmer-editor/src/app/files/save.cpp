/*
 * Carries saves from request to result: save_all picks a document and starts its write, and
 * apply_save_finished or apply_save_refused later matches the answer by request number and updates
 * the document, the status line and the chain. A host save-all is a chain of single saves: each
 * success calls save_all again until no candidate is left, and a failure ends it. The chain's
 * number stays in app.host_save_all while it runs, and its end is reported through
 * app.host_request.
 */
#include "vessmer-editor/src/app/save.hpp"

#include <algorithm>
#include <vector>

#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/io/save.hpp"

namespace editor_app {
namespace {

namespace so = save_outcome;

bool held_by_save(const EditorApp& app, DocumentId id) {
  return std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                     [&](const auto& s) { return s.second.document == id; });
}

std::string file_name_of(const EditorDocument& document) {
  if (!document.path) return "";
  return document.path->filename().string();
}

// Needs app.host_save_all to be set, since it is dereferenced unchecked; the number is copied out
// before the reset destroys it.
void save_all_failed(EditorApp& app, std::string text) {
  const std::uint64_t request = *app.host_save_all;
  app.host_save_all.reset();
  app.host_request = host_request::SaveAllFinished{true, request, std::move(text)};
}

std::string failure_status(const PendingSave& pending, const char* what,
                           const std::string& reason) {
  if (pending.target) {
    return "Save as " + pending.target->string() + " " + what + ": " + reason;
  }
  return std::string("Save ") + what + ": " + reason;
}

}  // namespace

// The number is stored before save_all runs because a refused start clears it in there; storing it
// afterwards would leave an ended chain looking alive.
bool host_save_all(EditorApp& app, std::uint64_t request) {
  app.host_save_all = request;
  const bool waiting = save_all(app, request);
  if (!waiting) app.host_save_all.reset();
  return waiting;
}

// True means a save is pending or the failure is already in host_request; false means there was
// nothing to save.
bool save_all(EditorApp& app, std::uint64_t request) {
  if (!app.pending_saves.empty()) return true;
  std::vector<DocumentId> candidates;
  for (const auto& [id, document] : app.documents) {
    const auto* text = document.text();
    // Documents without text, without a path or missing on disk are passed over without failing
    // the chain.
    if (text == nullptr || !document.path || document.missing_on_disk) continue;
    if (text->revision() == document.saved_revision) continue;
    if (!any_tab_shows(app, id) && !held_by_save(app, id)) continue;
    candidates.push_back(id);
  }
  if (candidates.empty()) return false;
  // One write starts per call, the lowest id first whatever order the map yields; the other
  // candidates are collected afresh on the next call.
  std::sort(candidates.begin(), candidates.end());
  const DocumentId first = candidates.front();
  const auto started = editor_io::start_save(app, first, std::nullopt, nullptr);
  if (started) return true;
  const auto found = app.documents.find(first);
  const std::string name = found == app.documents.end() ? "" : file_name_of(found->second);
  app.host_save_all.reset();
  app.host_request = host_request::SaveAllFinished{
      true, request, name + ": " + editor_io::refusal_message(started.error())};
  return true;
}

Task apply_save_finished(EditorApp& app, std::uint64_t request, SaveOutcome outcome) {
  const auto found = app.pending_saves.find(request);
  if (found == app.pending_saves.end()) return Task::none();
  // Moved out first because the erase destroys the entry. The erase has to precede the save_all
  // call below, which returns true at once while any save is pending and would leave the chain
  // waiting.
  PendingSave pending = std::move(found->second);
  app.pending_saves.erase(found);
  const auto doc = app.documents.find(pending.document);
  EditorDocument* document = doc == app.documents.end() ? nullptr : &doc->second;

  Task task = Task::none();
  std::optional<std::string> chain_failure;
  if (auto* saved = std::get_if<so::Saved>(&outcome)) {
    if (document != nullptr) {
      if (pending.target) {
        set_document_path(*document, *pending.target, app);
        document->second_path.reset();
      }
      // Takes the revision recorded with the request, not the text's current one, so edits made
      // while the write ran still differ from saved_revision and the next save_all picks them up.
      document->saved_revision = pending.revision;
      document->disk_stamp = saved->modified;
      document->missing_on_disk = false;
      document->changed_on_disk = false;
      document->save_state = save_state::Idle{};
      // A save-as has just cleared second_path, so its target is remembered; a plain save prefers
      // second_path when there is one.
      const Path recent = document->second_path ? *document->second_path : *document->path;
      remember_recent_file(app, recent);
      if (pending.continuation) task = editor_io::run_save_continuation(app, *pending.continuation);
    }
  } else if (std::holds_alternative<so::ChangedOnDisk>(outcome)) {
    if (document != nullptr) {
      document->changed_on_disk = true;
      document->save_state = save_state::Idle{};
    }
    app.status = StatusLine{changed_on_disk_refusal(pending.display_name), kToneFailure};
    chain_failure = pending.display_name + " changed on disk";
  } else {
    const bool unknown = std::holds_alternative<so::OutcomeUnknown>(outcome);
    const std::string& reason = unknown ? std::get<so::OutcomeUnknown>(outcome).reason
                                        : std::get<so::Failed>(outcome).reason;
    const std::string text =
        failure_status(pending, unknown ? "outcome is unknown" : "failed", reason);
    app.status = StatusLine{text, kToneFailure};
    if (document != nullptr) {
      // The document keeps its text, path and unsaved state; the text stays with it so the
      // window can say the last save did not reach the disk.
      std::optional<vessmer_text::Revision> until_edit;
      // A definite failure is tied to the current revision and save_failure_text drops it after
      // the next edit. An unknown outcome, or a document without text, leaves this empty, so the
      // message stays until save_state changes.
      if (!unknown && document->text()) until_edit = document->text()->revision();
      document->save_state = save_state::Failed{text, until_edit};
    }
    chain_failure = reason;
  }

  // Runs after the last use of the document pointer and once the pending entry is gone, so
  // held_by_save no longer counts this save.
  release_document(app, pending.document);

  if (app.host_save_all) {
    const std::uint64_t chain = *app.host_save_all;
    if (chain_failure) {
      save_all_failed(app, std::move(*chain_failure));
    } else if (!save_all(app, chain)) {
      app.host_save_all.reset();
      app.host_request = host_request::SaveAllFinished{false, chain, ""};
    }
  }
  return task;
}

// The document goes back to Idle rather than Failed, so save_failure_text returns nothing and the
// message is kept in the status line alone.
void apply_save_refused(EditorApp& app, std::uint64_t request, const std::string& message) {
  const auto found = app.pending_saves.find(request);
  if (found == app.pending_saves.end()) return;
  const DocumentId id = found->second.document;
  app.pending_saves.erase(found);
  const std::string text = "Save refused: " + message;
  app.status = StatusLine{text, kToneFailure};
  if (const auto doc = app.documents.find(id); doc != app.documents.end()) {
    doc->second.save_state = save_state::Idle{};
  }
  release_document(app, id);
  if (app.host_save_all) save_all_failed(app, text);
}

namespace {
constexpr std::string_view kNotSaved = "Not saved: ";
constexpr std::string_view kChangedOnDisk = " changed on disk since it was opened";
}  // namespace

std::string changed_on_disk_refusal(const std::string& name) {
  return std::string(kNotSaved) + name + std::string(kChangedOnDisk);
}

bool is_changed_on_disk_refusal(std::string_view status) {
  return status.starts_with(kNotSaved) && status.ends_with(kChangedOnDisk);
}

// A dirty document that no tab shows still counts while a pending save holds it.
bool has_unsaved_changes(const EditorApp& app) {
  for (const auto& [id, document] : app.documents) {
    if (document.is_dirty() && (any_tab_shows(app, id) || held_by_save(app, id))) return true;
  }
  return false;
}

std::optional<std::string> save_failure_text(const EditorDocument& document) {
  const auto* failed = std::get_if<save_state::Failed>(&document.save_state);
  if (failed == nullptr) return std::nullopt;
  if (failed->until_edit) {
    const auto* text = document.text();
    if (text == nullptr || text->revision() != *failed->until_edit) return std::nullopt;
  }
  return failed->reason;
}

}  // namespace editor_app
