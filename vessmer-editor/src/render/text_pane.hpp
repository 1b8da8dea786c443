// The inside of a pane that shows a text document: gutter, styled rows, caret, selection,
// search and bracket washes, a comparison's markers and tints, fold markers and the
// placeholders of collapsed folds. Built from the editor's state on every frame; a row whose
// inputs are those of the pane's last frame is taken as that frame built it.
#pragma once

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
struct EditorPane;
}  // namespace editor_app

namespace editor_render {

// Only the focused pane paints its caret and bracket pair; an unfocused pane that is not a
// side of a comparison is dimmed.
Element text_pane_view(const editor_app::EditorApp& app, const editor_app::EditorPane& pane,
                       bool focused);

}  // namespace editor_render
