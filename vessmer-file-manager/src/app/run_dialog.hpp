// Opening the one run dialog the File Manager holds.
#pragma once

#include "vessmer-file-manager/src/app/run/run_action.hpp"

namespace app {
struct FileManager;
}  // namespace app

namespace run {

// Replaces the open run dialog, closes the menu, the picker and the file-operation dialog.
// The dialogs are not drawn yet: the overlay stays closed and a hint says so.
void open_run_dialog(app::FileManager& fm, RunChoice choice);
// The open run dialog, taken: none is open afterwards.
[[nodiscard]] std::optional<RunChoice> take_run_dialog(app::FileManager& fm);

}  // namespace run
