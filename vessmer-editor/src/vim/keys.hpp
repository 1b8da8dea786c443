// The Vim profile's keys for the focused pane, by mode: Normal (counts, the operator grammar,
// r, the mark and g prefixes, the single-key edits and the ways into Insert and Visual
// mode), the Visual modes and Insert mode. Keys it does not know are left to the editor's
// dispatcher (menus, windows, folds, the standard typing keys).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/edit_context.hpp"

namespace vim {

struct KeyPress {
  toolkit::Key key;
  // What the key types; empty for a named key.
  std::string text;
  toolkit::Modifiers modifiers;
};

struct KeyResult {
  bool handled = false;
  // The command line or search prompt opened with this text.
  std::optional<std::string> prompt;
};

KeyResult normal_key(const editor_app::EditContext& context, const KeyPress& press);
KeyResult visual_key(const editor_app::EditContext& context, const KeyPress& press);
KeyResult insert_key(const editor_app::EditContext& context, const KeyPress& press);

// Routes by the pane's mode; the command line and search prompt are the editor's.
KeyResult vim_key(const editor_app::EditContext& context, const KeyPress& press);

}  // namespace vim
