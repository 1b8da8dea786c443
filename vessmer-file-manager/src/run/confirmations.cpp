/*
 * Narrows a dialog's emulator index to one the boot can use, and turns drives, modes and
 * configurations into fixed words for the screen and the settings.
 */
#include "vessmer-file-manager/src/run/confirmations.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"

namespace run {

std::uint8_t floppy_boot_emulator(std::uint8_t emulator) {
  return emulator == kFsUae || emulator == kWinUae ? emulator : kAmiberry;
}

// FS-UAE is not kept here as it is for floppies: index 3 gives Amiberry.
std::uint8_t hdf_boot_emulator(std::uint8_t emulator) {
  return emulator == kWinUae ? kWinUae : kAmiberry;
}

std::string drive_label(std::uint8_t drive) {
  return "DF" + std::to_string(drive);
}

std::string remembered_drive(std::uint8_t drive) {
  return "df" + std::to_string(drive);
}

std::string config_label(const std::filesystem::path& config) {
  // Just the last extension goes: `a500.v2.uae` reads `a500.v2`.
  return platform::utf8::lossy(config.stem().native());
}

std::string_view hdf_mode_label(std::uint8_t mode) {
  return mode == 0 ? "Boot" : "Attach";
}

std::string_view remembered_hdf_mode(std::uint8_t mode) {
  return mode == 0 ? "boot" : "attach";
}

std::string_view remembered_mount_mode(bool mount_and_run) {
  return mount_and_run ? "mount-and-run" : "mount";
}

}  // namespace run
