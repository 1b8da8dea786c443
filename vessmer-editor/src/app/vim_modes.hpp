// Small state changes the Vim keymap and the dispatcher share: Insert and Visual mode, pending
// keys, the typing keys of Insert mode and the byte view's keys.
#pragma once

#include <optional>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// The byte view's keyboard navigation; false when the key was not consumed (a text document,
// or ":" for the command line).
bool byte_view_key(EditorApp& app, const toolkit::Key& key, std::optional<std::string_view> text);

}  // namespace editor_app
