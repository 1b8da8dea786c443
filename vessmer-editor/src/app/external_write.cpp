/*
 * Keeps reads and reloads away from leased paths and catches up when a lease ends or a write is
 * reported. The lease list in the app is the base: path_is_leased tests one path against it, and
 * is_document_leased applies that to a document's paths. set_leases replaces the list, drops reads
 * that now fall under it, refreshes documents whose lease ended and replays deferred answers.
 * notify_written does the same kind of catching up for a single path. The functions at the end
 * report the paths of open documents.
 */
#include "vessmer-editor/src/app/external_write.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/io_events.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace external_write {

using editor_app::DocumentId;
using editor_app::EditorApp;
using editor_app::PendingRead;
using std::filesystem::path;

namespace {

// Order counts: the same leases in another order are treated as a change.
bool same_list(const std::vector<path>& a, const std::vector<path>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!editor_app::paths_equal(a[i], b[i])) return false;
  }
  return true;
}

// Sorted by id, so callers queue their reads in an order that does not depend on the container.
std::vector<DocumentId> shown_documents(const EditorApp& app) {
  std::vector<DocumentId> out;
  for (const auto& [id, document] : app.documents) {
    if (editor_app::any_tab_shows(app, id)) out.push_back(id);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void queue_refresh(EditorApp& app, DocumentId id, const path& file) {
  editor_app::queue_path_read(app, file, editor_app::read_purpose::RefreshDocument{id});
}

// Relies on the order of the purpose variant: callers dereference purpose_document without a check
// when this is true. Adding or moving an alternative means adjusting these bounds and those in
// notify_written.
bool document_read(const PendingRead& read) {
  const auto tag = read.purpose.index();
  return tag >= 4 && tag <= 9;
}

void replay_deferred(EditorApp& app) {
  // Moved out first, because entries that are still leased are pushed back onto the app's list and
  // must not be visited again in this pass.
  std::vector<editor_app::DeferredAnswer> waiting = std::move(app.deferred_requests);
  app.deferred_requests.clear();
  for (auto& entry : waiting) {
    if (const path* file = editor_app::purpose_pane_path(entry.read.purpose)) {
      if (path_is_leased(app, *file)) {
        app.deferred_requests.push_back(std::move(entry));
      } else {
        // `file` points into the purpose that the next call takes over, so the path is copied
        // first. The deferred answer is discarded and the file read again, as it may have changed
        // during the lease.
        const path again = *file;
        editor_app::queue_path_read(app, again, std::move(entry.read.purpose));
      }
    } else if (document_read(entry.read)) {
      const DocumentId id = *editor_app::purpose_document(entry.read.purpose);
      const auto found = app.documents.find(id);
      // The document was closed or has no path any more, so the answer is dropped.
      if (found == app.documents.end() || !found->second.path) continue;
      if (is_document_leased(app, id)) {
        app.deferred_requests.push_back(std::move(entry));
      } else {
        // The original purpose gives way to a plain refresh from the document's present path.
        queue_refresh(app, id, *found->second.path);
      }
    } else {
      // Listings and comparison answers change state only; leases hand back no task.
      static_cast<void>(
          editor_app::apply_helper_answer(app, std::move(entry.read), std::move(entry.answer)));
    }
  }
}

}  // namespace

// A lease on a folder covers what lies below it: "/p/src" covers "/p/src/a.c".
bool path_is_leased(const EditorApp& app, const path& file) {
  return std::any_of(app.leases.begin(), app.leases.end(),
                     [&](const path& lease) { return editor_app::path_at_or_under(file, lease); });
}

// A lease on either of the two paths is enough. An unknown id counts as not leased.
bool is_document_leased(const EditorApp& app, DocumentId document) {
  const auto found = app.documents.find(document);
  if (found == app.documents.end()) return false;
  const auto& d = found->second;
  if (d.path && path_is_leased(app, *d.path)) return true;
  return d.second_path && path_is_leased(app, *d.second_path);
}

// True tells the caller to stop, and the status line then already holds the reason. False leaves
// the status untouched.
bool refusal_for_path(EditorApp& app, const path& file) {
  if (!path_is_leased(app, file)) return false;
  app.status = editor_app::StatusLine{kLeasedText, editor_app::kToneAttention};
  return true;
}

bool answer_blocked_by_lease(const EditorApp& app, const PendingRead& read,
                             const fs_agent::HelperAnswer& answer) {
  if (document_read(read) && is_document_leased(app, *editor_app::purpose_document(read.purpose)))
    return true;
  if (answer.subject && path_is_leased(app, path(wire_path::into_path(*answer.subject))))
    return true;
  // A Read answers with the file's canonical path: a link or another spelling of a folder can
  // lead under a lease that the asked path is not under.
  if (answer.outcome) {
    if (const auto* read_payload =
            std::get_if<fs_agent::HelperPayload::Read>(&answer.outcome->value))
      return path_is_leased(app, path(wire_path::into_path(read_payload->path)));
  }
  return false;
}

void set_leases(EditorApp& app, std::vector<path> leases) {
  // An unchanged list neither drops reads nor replays deferred answers.
  if (same_list(app.leases, leases)) return;
  app.leases = std::move(leases);

  std::vector<DocumentId> now_leased;
  // Must follow the assignment above, because is_document_leased reads the new list.
  for (DocumentId id : shown_documents(app)) {
    if (is_document_leased(app, id)) now_leased.push_back(id);
  }
  // Ids from earlier leases stay in the set for now; the loop below finds the ended ones by
  // comparing the set with the new list.
  app.leased_documents.insert(now_leased.begin(), now_leased.end());

  std::erase_if(app.pending_reads, [&](const auto& entry) {
    const PendingRead& read = entry.second;
    if (document_read(read)) {
      const DocumentId id = *editor_app::purpose_document(read.purpose);
      return std::find(now_leased.begin(), now_leased.end(), id) != now_leased.end();
    }
    const path* file = editor_app::purpose_pane_path(read.purpose);
    return file != nullptr && path_is_leased(app, *file);
  });

  // Collected first, since erasing from the set while walking it would invalidate the iterator. If
  // the leases go from "/p" to none, a document at "/p/a.c" lands here.
  std::vector<DocumentId> ended;
  for (DocumentId id : app.leased_documents) {
    if (!is_document_leased(app, id)) ended.push_back(id);
  }
  std::sort(ended.begin(), ended.end());
  for (DocumentId id : ended) {
    app.leased_documents.erase(id);
    const auto found = app.documents.find(id);
    if (found == app.documents.end() || !editor_app::any_tab_shows(app, id)) continue;
    // A document with unsaved edits is not read again, so its text stays as the user left it.
    if (found->second.is_dirty() || !found->second.path) continue;
    queue_refresh(app, id, *found->second.path);
  }

  // Comes last so that entries are judged by the new leases.
  replay_deferred(app);
}

editor_app::Task notify_written(EditorApp& app, const path& written) {
  for (DocumentId id : shown_documents(app)) {
    auto& document = app.documents.at(id);
    if (!editor_app::document_has_path(document, written)) continue;
    if (is_document_leased(app, id)) {
      // Its reload waits for the lease to end, but unsaved edits must not be saved over the
      // new file later just because its modification time did not move.
      if (document.is_dirty()) document.changed_on_disk = true;
      continue;
    }
    // Pending reads may hold contents from before the write. They are removed before queue_refresh
    // adds the new one. The range stops at 8, so a read with purpose 9 stays pending.
    std::erase_if(app.pending_reads, [&](const auto& entry) {
      const auto tag = entry.second.purpose.index();
      return tag >= 4 && tag <= 8 && editor_app::purpose_document(entry.second.purpose) == id;
    });
    if (document.is_dirty()) {
      document.changed_on_disk = true;
    } else if (document.path) {
      queue_refresh(app, id, *document.path);
    }
  }
  return editor_app::Task::none();
}

}  // namespace external_write

namespace editor_app {

namespace {

// The path of each document a tab shows or a pending save names, when it has one.
template <typename Visit>
void each_open_document(const EditorApp& app, const Visit& visit) {
  for (const auto& [id, document] : app.documents) {
    // A document whose tab is closed still counts while a save of it is pending.
    const bool saving = std::any_of(app.pending_saves.begin(), app.pending_saves.end(),
                                    [&](const auto& s) { return s.second.document == id; });
    if (!saving && !any_tab_shows(app, id)) continue;
    // The second path takes precedence when both are set.
    const auto& file = document.second_path ? document.second_path : document.path;
    if (!file) continue;
    visit(*file, document);
  }
}

}  // namespace

// Two documents with the same path give two entries.
std::vector<OpenDocumentPath> open_document_paths(const EditorApp& app) {
  std::vector<OpenDocumentPath> out;
  each_open_document(app, [&](const Path& file, const EditorDocument& document) {
    out.push_back(OpenDocumentPath{file, document.is_dirty()});
  });
  return out;
}

// Compares without copying paths: the pointers lead into `app.documents`. Sorting by the paths
// themselves and removing repeats matches the order and uniqueness of a set, so files b, a, b
// become a, b and equal {a, b}.
bool open_document_paths_are(const EditorApp& app, const std::set<Path>& paths) {
  std::vector<const Path*> files;
  files.reserve(paths.size());
  each_open_document(app, [&](const Path& file, const EditorDocument&) { files.push_back(&file); });
  std::sort(files.begin(), files.end(), [](const Path* a, const Path* b) { return *a < *b; });
  files.erase(std::unique(files.begin(), files.end(),
                          [](const Path* a, const Path* b) { return *a == *b; }),
              files.end());
  return std::equal(files.begin(), files.end(), paths.begin(), paths.end(),
                    [](const Path* a, const Path& b) { return *a == b; });
}

}  // namespace editor_app
