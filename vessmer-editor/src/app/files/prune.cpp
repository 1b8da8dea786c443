/*
 * Removes waiting reads and pane positions that nothing can receive any more. prune_pending
 * applies both cleanups to the app's own maps, while forget_pending_reads works on one document at
 * the caller's request.
 */
#include "vessmer-editor/src/app/files/prune.hpp"

#include <iterator>
#include <utility>

#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/panes.hpp"

namespace editor_io {

void forget_pending_reads(PendingReads& reads, editor_app::DocumentId document) {
  std::erase_if(reads, [&](const auto& entry) {
    const auto& purpose = entry.second.purpose;
    // Opening, reloading, refreshing, checking and stamping; a canonical-path read only adds
    // a name and is never stale.
    const bool document_read = purpose.index() >= 4 && purpose.index() <= 8;
    return document_read && editor_app::purpose_document(purpose) == document;
  });
}

}  // namespace editor_io

namespace editor_app {

void keep_wanted_reads(editor_io::PendingReads& reads, const EditorApp& app) {
  std::erase_if(reads, [&](const auto& entry) { return !read_still_wanted(app, entry.second); });
}

void prune_pending_pane_states(PendingPaneStates& states, const EditorApp& app) {
  for (auto it = states.begin(); it != states.end();) {
    auto& waiting = it->second;
    if (any_tab_shows(app, it->first)) {
      std::erase_if(waiting, [&](const PendingPosition& state) {
        return !any_tab_has_pane(app, state.pane);
      });
    } else {
      // An emptied list makes the line below erase the whole entry.
      waiting.clear();
    }
    it = waiting.empty() ? states.erase(it) : std::next(it);
  }
}

void prune_pending(EditorApp& app) {
  if (!app.pending_reads.empty()) {
    // The map is moved out because the test reads `app` while entries are being erased. Until it
    // is put back, app.pending_reads is empty.
    auto reads = std::exchange(app.pending_reads, {});
    keep_wanted_reads(reads, app);
    app.pending_reads = std::move(reads);
  }
  if (!app.pending_positions.empty()) {
    auto states = std::exchange(app.pending_positions, {});
    prune_pending_pane_states(states, app);
    app.pending_positions = std::move(states);
  }
}

}  // namespace editor_app
