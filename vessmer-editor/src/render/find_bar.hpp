// The find and replace bar between the panes and the status bar: the option buttons, the Find
// field, the match count and the step, clear and close buttons, and while replacing was asked
// for a second row with the Replace field and the replace buttons. Typing reaches the fields
// through the bar's key handling; every button sends an editor message.
#pragma once

#include <optional>
#include <string>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
}

namespace editor_render {

// The chrome's outlined button: text 16 × scale and a 1-pixel border in the colour over a
// light fill of it, stronger under the pointer; without a message it is disabled and faded.
Element outlined_button(std::string label, theme::Color color, float scale,
                        std::optional<editor_app::EditorMessage> message);

// A label in a column 64 × scale wide, then the field's text with a block caret while it has
// the focus; both in Hack at 13 × scale.
Element find_field(std::string label, std::string value, bool focused, float scale,
                   const theme::ResolvedTheme& theme);

// Built only while the bar is open.
Element find_bar_view(const editor_app::EditorApp& app);

}  // namespace editor_render
