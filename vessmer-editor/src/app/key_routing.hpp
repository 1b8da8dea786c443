// The order in which a key press is offered to the window's layers: rename fields, the
// colour popup, the changed-on-disk dialog, the pending prompt, the settings, legal and help
// pages, the comparison pickers, and then the window's own keys (find bar, menus, held
// targets, the mark prompt, the sidebar, global chords and the focused pane). The first layer
// that is open decides; a key it does not use goes nowhere else.
#pragma once

#include <optional>
#include <string_view>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

inline constexpr std::uint8_t kProfileStandard = 0;
inline constexpr std::uint8_t kProfileVim = 1;

// This platform carries the command chords on Ctrl (elsewhere it would be Logo).
inline constexpr bool kCommandIsCtrl = true;

inline bool command_modifier_held(toolkit::Modifiers modifiers) {
  return kCommandIsCtrl ? modifiers.control : modifiers.logo;
}

Task route_key(EditorApp& app, const toolkit::KeyPressed& key);

// A key press named as the key-binding table and the keyboard help spell keys: modifier
// words joined by "+" before the key ("Ctrl+Shift+Tab", "Alt+F7", "Ctrl+R"), the named keys
// by their names ("Enter", "Escape", "PageDown", "F2") and the arrows also as ← ↑ → ↓. Any
// other text is a typed text and becomes the key press of that text.
toolkit::KeyPressed parse_chord(std::string_view text);

namespace arms {
Task handle(EditorApp& app, message::KeyChord& x);
}  // namespace arms

}  // namespace editor_app
