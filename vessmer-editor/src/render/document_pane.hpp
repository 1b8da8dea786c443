// Every document leaf of a tab's pane tree: the loading and failed notices, a reference page,
// the byte view or the text pane, inside a pointer area that reports movement over the pane.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/src/render/cells.hpp"

namespace editor_render {

// The active tab's tree: leaves drawn by document_pane_view, splits with a 4-pixel bar.
Element pane_tree_view(const editor_app::EditorApp& app, const editor_app::PaneTree& node,
                       editor_app::PaneId focused);
Element document_pane_view(const editor_app::EditorApp& app, const editor_app::EditorPane& pane,
                           bool focused);

// Scrolls a reference page shown in `pane` so that its anchor is at the top of its viewport.
std::optional<toolkit::Task<editor_app::EditorMessage>> markdown_anchor_task(
    editor_app::PaneId pane, std::size_t anchor);

}  // namespace editor_render
