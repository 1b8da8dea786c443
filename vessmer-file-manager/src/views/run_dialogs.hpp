// The run dialogs drawn over the panes while the run setup overlay is open: which machine a
// program is for, an emulator or a machine that is not set up, the floppy and hard-disk boot
// questions with their configuration lists, and the two mount questions. Each is a function of
// the state; every button sends a run action or closes the dialog, and the answers are handled
// by the run actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-file-manager/src/views/blocks.hpp"

namespace run {

// The open run dialog's card, or an empty element when none is open.
view::Element run_dialog_view(const app::FileManager& fm);

}  // namespace run

namespace view {

// The height of a boot dialog's configuration list: six rows at most, each as tall as two lines
// of text, growing with the scale above the default size.
[[nodiscard]] float config_list_height(float text_size, std::uint64_t configurations);
// The searched folders as the empty boot dialogs name them, joined with ", ", or where to set
// a configuration when none was searched.
[[nodiscard]] std::string searched_folders(const std::vector<std::filesystem::path>& folders);

Element hdf_boot_dialog(const app::FileManager& fm, const run::dialog::HdfBoot& boot,
                        const run::RunChoice& values);
Element xemu_mount_dialog(const app::FileManager& fm, const run::dialog::XemuMount& mount);
Element ultimate_mount_dialog(const app::FileManager& fm, const run::dialog::UltimateMount& mount);

}  // namespace view
