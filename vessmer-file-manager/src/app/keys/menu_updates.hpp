// The updates of the overlays, the own menu bar's open menu and the notices panel: which full
// dialog is open, which menu of the bar is open and what it highlights, a menu choice checked
// again against the state it reaches, and the panel's tab and visibility. None starts a job.
#pragma once

#include <cstdint>

#include "vessmer-file-manager/src/app/update.hpp"

namespace app {

// Opens the overlay, or closes it when it is the one open; the run dialog, the hex viewer and the
// row menu close either way, and the picker and the file-operation dialog when it opens.
void toggle_overlay(FileManager& fm, std::uint8_t dialog);

[[nodiscard]] Task handle_menu(FileManager& fm, message::ShowDialog& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::CloseDialog& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::MenuBarPressed& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::MenuTitleHovered& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::MenuItemHovered& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::MenuItemChosen& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::ToggleNoticesPanel& m);
[[nodiscard]] Task handle_menu(FileManager& fm, message::ShowPanelTab& m);

}  // namespace app
