// Small state changes the Vim keymap and the dispatcher share: Insert and Visual mode, pending
// keys, the typing keys of Insert mode and the byte view's keys. Each acts on the focused pane
// of the active tab.
#pragma once

#include <optional>
#include <string_view>

#include "vessmer-editor/src/app/app.hpp"

namespace editor_app {

// Opens an edit group and enters Insert mode, so everything typed until Insert mode ends is
// one undo step; false (nothing changed) for a read-only document.
bool enter_insert_mode(EditorApp& app);
// Applies an open column insert to the other lines of its block, closes the edit group and
// returns to Normal mode; the caret stays.
EditorPane& leave_insert_mode(EditorApp& app);
// Visual mode from Normal or Insert (an Insert session is committed first); nothing while the
// command line, the search prompt or a Visual mode is on.
void enter_visual_mode(EditorApp& app);
// The pane's pending count, operator and prefixes as a new pane has them; nothing while a host
// tab is active.
void clear_pending_keys(EditorApp& app);
// Enter, Backspace and Delete while the focused pane accepts typing; other keys do nothing.
void insert_mode_named_key(EditorApp& app, const toolkit::Key& key);

// The byte view's keyboard navigation; false when the key was not consumed (a text document,
// or ":" for the command line).
bool byte_view_key(EditorApp& app, const toolkit::Key& key, std::optional<std::string_view> text);

}  // namespace editor_app
