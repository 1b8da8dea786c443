// What the editor's own window shows: the pane area (or the start page over a blank buffer)
// above the status bar. The one place the program asks for its window's content.
#pragma once

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_program {

editor_render::Element window_view(const editor_app::EditorApp& app);

}  // namespace editor_program
