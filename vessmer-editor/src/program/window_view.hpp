// What the editor's own window shows: the window's content with its dialog layer above it.
// The one place the program asks for its window's content.
#pragma once

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_program {

editor_render::Element window_view(const editor_app::EditorApp& app);

}  // namespace editor_program
