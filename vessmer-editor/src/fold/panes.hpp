// Walks over a tab's split-pane tree that set something in every document pane: the fold
// refresh run after every message, the visible row count, and the horizontal scroll reset.
// Each walk goes depth first, the first child before the second.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "vessmer-editor/src/app/state.hpp"

namespace editor_fold {

// Refreshes one pane's folds for the document it shows now; a pane that switched document
// drops the folds of the one before.
bool refresh_pane_folds(editor_app::EditorPane& pane, const vessmer_text::TextDocument& text,
                        std::size_t tab_width);

// Refreshes every text pane's folds and keeps the caret and the top line out of hidden text.
void sync_panes(
    editor_app::PaneTree& tree,
    const std::unordered_map<editor_app::DocumentId, editor_app::EditorDocument>& documents,
    std::size_t tab_width);

}  // namespace editor_fold

namespace panel {

void set_leaf_rows(editor_app::PaneTree& tree, std::size_t rows);
// Sets the horizontal scroll column and the wrapped-row offset of every pane to 0.
void reset_leaf_hscroll(editor_app::PaneTree& tree);

}  // namespace panel
