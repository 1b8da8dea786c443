// Opening the one run dialog the File Manager holds.
#pragma once

#include <cstdint>
#include <optional>

#include "vessmer-file-manager/src/run/run_action.hpp"

namespace app {
struct FileManager;
}  // namespace app

namespace run {

// The overlay that draws the open run dialog over the panes.
inline constexpr std::uint8_t kRunSetupOverlay = 5;

// Replaces the open run dialog, closes the menu, the picker and the file-operation dialog, and
// shows the run dialog's overlay.
void open_run_dialog(app::FileManager& fm, RunChoice choice);
// The open run dialog, taken: none is open afterwards, nor its overlay.
[[nodiscard]] std::optional<RunChoice> take_run_dialog(app::FileManager& fm);

}  // namespace run
