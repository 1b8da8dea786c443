// The row menu's answers that depend on the shared setup alone: which Amiga emulator an ADF or
// an HDF row names, and the note a machine item carries while its machine is not set up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup_store {
struct SetupDocument;
}  // namespace setup_store
namespace config {
struct RunSettings;
}  // namespace config

namespace run {

// The emulator an ADF boots in: the settings' `floppy_emulator` when it names one of the three
// Amiga emulators, else the first of WinUAE, Amiberry and FS-UAE with a configuration set,
// else Amiberry.
[[nodiscard]] std::uint8_t floppy_emulator_index(const std::optional<config::RunSettings>& run,
                                                 const setup_store::SetupDocument& setup);
// The same choice for a hard-disk file, which only WinUAE and Amiberry boot: WinUAE when the
// choice is WinUAE, else Amiberry.
[[nodiscard]] std::uint8_t hdf_emulator_index(const std::optional<config::RunSettings>& run,
                                              const setup_store::SetupDocument& setup);

// Nothing while the machine that runs a file of that kind code is set up: a MEGA65 program
// needs etherload, an Amiga executable a default Apollo, everything else a default C64
// Ultimate. `machine` is the machine's display name.
[[nodiscard]] std::optional<std::string> machine_item_note(std::uint16_t kind,
                                                           std::string_view machine,
                                                           const setup_store::SetupDocument& setup);

}  // namespace run
