// A key press carried out: the layer that takes it decides (key_layers), then its one message
// is applied through the update, or the active pane, the picker's highlight or the focus moves
// directly. The context menu's keys are handled here too, over its shared key handling.
#pragma once

#include <cstdint>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// Stores the modifiers, then does what the key means in the open layer; the task is the
// applied message's, or the scroll or focus the key asked for.
[[nodiscard]] Task handle_key(FileManager& fm, const toolkit::Key& key, std::uint32_t modifiers);
// Enter chooses the highlighted item (the menu closes, its message is applied), the arrows
// move the highlight, Escape closes the menu; other keys do nothing.
[[nodiscard]] Task context_menu_key(FileManager& fm, const toolkit::Key& key,
                                    std::uint32_t modifiers);

}  // namespace app
