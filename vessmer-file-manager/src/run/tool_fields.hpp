// The location fields each emulator keeps in the shared setup: its program for every emulator,
// and for the Amiga emulators the configuration file and the deploy folder too.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace run {

struct EmulatorField {
  std::string_view key;  // the field key under the tool in the shared setup
  std::string_view label;
  bool folder = false;  // "Choose…" asks for a folder, else for a file
};

inline constexpr EmulatorField kProgramField{"program", "Program", false};
inline constexpr EmulatorField kUaeFields[3] = {
    kProgramField, {"config", "Config (.uae)", false}, {"deploy_dir", "Deploy folder", true}};
inline constexpr EmulatorField kFsUaeFields[3] = {
    kProgramField, {"config", "Config (.fs-uae)", false}, {"deploy_dir", "Deploy folder", true}};

// The emulator's fields in row order; none for a number outside the emulator table.
[[nodiscard]] constexpr std::span<const EmulatorField> emulator_fields(std::uint8_t emulator) {
  switch (emulator) {
    case 0:
    case 1:
      return {&kProgramField, 1};
    case 2:
    case 4:
      return kUaeFields;
    case 3:
      return kFsUaeFields;
    default:
      return {};
  }
}

}  // namespace run
