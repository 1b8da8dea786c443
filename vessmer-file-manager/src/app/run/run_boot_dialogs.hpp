// The questions an Amiga disk image asks before it boots in an emulator: which configuration,
// and which floppy drive or whether the hard-disk file boots or is only attached, each started
// on the choice remembered from the last run.
#pragma once

#include <filesystem>
#include <string_view>

namespace app {
struct FileManager;
}  // namespace app

namespace run {

// The floppy boot dialog for an ADF image, or the emulator's set-up dialog, or a notice when
// the shared setup cannot be read.
void open_floppy_boot_dialog(app::FileManager& fm, const std::filesystem::path& path,
                             std::string_view name);
// The same for an HDF file, which boots in WinUAE or Amiberry only.
void open_hdf_boot_dialog(app::FileManager& fm, const std::filesystem::path& path,
                          std::string_view name);

}  // namespace run
