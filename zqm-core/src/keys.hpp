// Shortcuts are written once in Mac notation (modifier symbols, then the key) and turned
// into this platform's labels only for display.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/src/keyboard.hpp"

namespace keys {

// mode 0 spells the command modifier "Ctrl", 1 "Ctrl+Shift", anything else "Ctrl+Alt".
std::string shortcut_label(bool translate, unsigned mode, std::string_view text);

// A stored shortcut as the File Manager shows it: shortcut_label's mode 0, then every "⌥" and
// "⇧" left over (only texts without "⌘" keep them) spelled "Alt+" and "Shift+".
std::string key_hint_text(std::string_view text);

// The key press that input-method text stands for, so committed text takes the same road
// as typed keys: the whole text as the character key and the typed text, no modifiers.
toolkit::KeyPressed parse_key(std::string_view text);

}  // namespace keys
