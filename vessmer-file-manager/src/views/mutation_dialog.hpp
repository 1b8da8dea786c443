// The file-operation dialogs: New file, folder and disk image, Rename, Delete, and Copy or
// Move to the other pane. Each is the dialog card with its question or form, its confirm
// button (never disabled) and "Cancel (Esc)"; the checks of what was typed happen at confirm.
#pragma once

#include <string>

#include "vessmer-file-manager/src/app/dialogs.hpp"
#include "vessmer-file-manager/src/views/blocks.hpp"

namespace view {

Element mutation_dialog(const app::FileManager& fm, const app::MutationDialog& dialog);
// The input "fm-mutation-name": every edit sends the whole text, Return confirms.
Element name_input(const app::FileManager& fm, std::string placeholder, std::string value);

}  // namespace view
