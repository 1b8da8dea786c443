// Carrying out a boot or mount question's answer: the open dialog is closed, the run planned
// with the chosen configuration, drive or mode and handed on, the outcome reported, and the
// choice remembered in the settings file so that the next question of its kind starts on it.
// An answer for a dialog that is not open does nothing.
#pragma once

namespace app {
struct FileManager;
}  // namespace app

namespace run {

// Each does nothing unless its own dialog is open; the two boots also wait for a
// configuration to be selected.
void confirm_floppy_boot(app::FileManager& fm);
void confirm_hdf_boot(app::FileManager& fm);
void confirm_xemu_mount(app::FileManager& fm);
void confirm_ultimate_mount(app::FileManager& fm);

}  // namespace run
