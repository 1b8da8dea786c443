// The editor's menus as the key routing sees them: the registry's menus with each command's
// enabled state and shortcut hint, keyboard navigation of an open or focused bar, and the
// clipboard chords that run menu commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/ui/menu.hpp"

namespace editor_app {
class EditorMessage;
}

namespace editor_menu {

// Each item carries its command id.
using CommandMenus = std::vector<menu::Menu<std::uint8_t>>;

// Whether the command can be chosen now. On a host tab only 0 to 2, 6 to 24, 59 to 73 and
// 75 can be.
bool command_enabled(const editor_app::EditorApp& app, std::uint8_t command);

// The seven menus in registry order, separators included, hints spelled for this platform
// and the current profile. The About and licences items are there only for an owner that
// saves the settings itself (persist mode 2); the workbench offers its own.
CommandMenus command_menus(const editor_app::EditorApp& app);

// The same menus with each item sending its command as a menu message: what the menu bar
// draws and what a host merges into its own bar.
std::vector<menu::Menu<editor_app::EditorMessage>> menu_entries(const editor_app::EditorApp& app);

// A key press while the bar is open or focused: moves through it and gives the command of
// an item chosen with Enter. Only Enter, the arrows, Escape and F10 act.
std::optional<std::uint8_t> update(editor_app::EditorApp& app, const toolkit::KeyPressed& key);

// The clipboard chords of the menu: with the command modifier Ctrl, Ctrl+Shift with a, c, v
// or x in any profile, and in the Vim profile plain Ctrl+X and Ctrl+C in Visual modes and
// Ctrl+V in Insert mode; where the command modifier is Logo, Logo with those letters.
std::optional<std::uint8_t> matches_key_event(bool command_is_ctrl, std::uint8_t profile,
                                              std::uint8_t vim_mode, std::string_view text,
                                              toolkit::Modifiers modifiers);

}  // namespace editor_menu
