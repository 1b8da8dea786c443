// The workbench's shortcut keys as they are bound: one key press turned into the message of the
// menu command it stands for. The table itself, and how its keys are spelt, is in the
// shortcut table below the application.
#pragma once

#include <optional>

#include "tollix/src/shortcuts/shortcut_table.hpp"
#include "toolkit/src/keyboard.hpp"

namespace tollix_app {
class WorkbenchMessage;
}

namespace shortcuts {

// The menu command a key press stands for, as the keys are bound on Windows (Ctrl for ⌘,
// Ctrl+Alt for ⌃⌘; with the logo key, Super here, held only the Ctrl+Alt keys count); nothing
// for a key no command is bound to, which then goes on to the other key handling.
[[nodiscard]] std::optional<tollix_app::WorkbenchMessage> windows_shortcut(
    const toolkit::KeyPressed& key);

}  // namespace shortcuts
