// Whether a document holds unsaved work, the filters built on that answer, and the other
// in-place list filters of the window state. Every filter keeps the order of what it keeps.
#pragma once

#include <utility>
#include <vector>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_app {

// A byte document never is; a text document is when its revision moved on from the saved
// one, or when it must count as unsaved whatever its revisions (its file vanished) while it
// is loaded and writable.
bool is_unsaved(const EditorDocument& document);

// Whether one of `panes` (in that order) of the tree shows an unsaved document of the map;
// panes without a leaf or a document are skipped.
bool tab_has_unsaved(const PaneTree& tree, const std::vector<PaneId>& panes, const EditorApp& app);

// Keeps, in order, the ids whose document is in the map and unsaved.
void retain_unsaved(std::vector<DocumentId>& ids, const EditorApp& app);

// The unsaved documents some tab shows or a save in flight belongs to, with their current
// revisions, by ascending id. A host compares snapshots to ask again only about newer edits.
std::vector<std::pair<DocumentId, vessmer_text::Revision>> unsaved_snapshot(const EditorApp& app);
// The same selection as bare ids.
std::vector<DocumentId> unsaved_documents(const EditorApp& app);

}  // namespace editor_app

namespace recent_files {

// Removes every entry equal to `path`, compared as paths.
void remove_path(std::vector<editor_app::Path>& list, const editor_app::Path& path);

}  // namespace recent_files

namespace paths {

// Removes every entry equal (as a path) to an earlier one.
void dedup_keep_first(std::vector<editor_app::Path>& list);

}  // namespace paths
