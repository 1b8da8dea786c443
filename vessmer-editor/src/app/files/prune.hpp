// Dropping waiting work whose target is gone, so that a late helper answer or a late load is
// never applied to a pane or document that no longer exists.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_io {

using PendingReads = std::unordered_map<std::uint64_t, editor_app::PendingRead>;

// Removes the reads that open, reload, refresh, check or stamp `document`; every other read
// stays. A host that wrote the document's file calls this before asking for the reload, so
// that an older read cannot overwrite the newer one.
void forget_pending_reads(PendingReads& reads, editor_app::DocumentId document);

}  // namespace editor_io

namespace editor_app {

using PendingPaneStates = std::unordered_map<DocumentId, std::vector<PendingPosition>>;

// Keeps exactly the reads whose receiver still exists. The cleanup step takes the map out of
// the window while it prunes it and puts it back.
void keep_wanted_reads(editor_io::PendingReads& reads, const EditorApp& app);

// Drops the states of documents no tab shows and of panes that are no longer a document leaf
// of some tab; a document left with no state loses its entry.
void prune_pending_pane_states(PendingPaneStates& states, const EditorApp& app);

// The cleanup step after an update or a session restore: both maps pruned, when not empty.
void prune_pending(EditorApp& app);

}  // namespace editor_app
