// The one-line bar at the bottom of an editor window: keymap mode, status message, title,
// line endings or bytes per row, encoding and caret position, or the prompt being typed.
#pragma once

#include <string>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// One text of the bar: Hack at 16 × scale, line height 1.3.
Element status_text(std::string text, float scale, theme::Color color);
// Not built while a host tab is active.
Element status_bar_view(const editor_app::EditorApp& app);

}  // namespace editor_render
