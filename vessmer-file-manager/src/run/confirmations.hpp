// The words the boot and mount questions are answered in: a drive as the user reads it and as
// the settings file keeps it, a configuration by its file's name, and the modes by name. The
// questions' views and the confirmations that carry them out say them alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace run {

// The emulator a floppy image boots in for a dialog's emulator index: FS-UAE and WinUAE as
// chosen, Amiberry for any other index. A hard-disk file boots in WinUAE or else Amiberry.
[[nodiscard]] std::uint8_t floppy_boot_emulator(std::uint8_t emulator);
[[nodiscard]] std::uint8_t hdf_boot_emulator(std::uint8_t emulator);

// "DF0" to "DF3", as the dialog's drive buttons and the started notice read.
[[nodiscard]] std::string drive_label(std::uint8_t drive);
// "df0" to "df3", as the settings file remembers the drive.
[[nodiscard]] std::string remembered_drive(std::uint8_t drive);
// The configuration file's name without its last extension, its bytes as text.
[[nodiscard]] std::string config_label(const std::filesystem::path& config);
// "Boot" for mode 0, else "Attach"; and the settings file's "boot" or "attach".
[[nodiscard]] std::string_view hdf_mode_label(std::uint8_t mode);
[[nodiscard]] std::string_view remembered_hdf_mode(std::uint8_t mode);
// "mount-and-run" or "mount", as the settings file remembers a disk mount.
[[nodiscard]] std::string_view remembered_mount_mode(bool mount_and_run);

}  // namespace run
