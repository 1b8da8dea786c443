// Which outside emulator takes a file, and whether it can be started: the emulator table, the
// Amiga emulator choice, the configuration files an Amiga emulator offers, and the checks of an
// emulator's program against the settings and PATH. Nothing here starts a program or changes a
// file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup_store {
struct SetupDocument;
}
namespace config {
struct RunSettings;
}

namespace run {

class LaunchSettings;

inline constexpr std::uint8_t kVice = 0;
inline constexpr std::uint8_t kXemu = 1;
inline constexpr std::uint8_t kAmiberry = 2;
inline constexpr std::uint8_t kFsUae = 3;
inline constexpr std::uint8_t kWinUae = 4;

struct Emulator {
  std::string_view tool_key;  // its run destination and its entry under the setup's tools
  std::string_view display_name;
  std::string_view machine;
  std::string_view config_extension;
};
inline constexpr std::array<Emulator, 5> kEmulators = {{
    {"vice-x64sc", "VICE", "C64", "uae"},
    {"xemu-xmega65", "Xemu", "MEGA65", "uae"},
    {"amiberry", "Amiberry", "Amiga", "uae"},
    {"fs-uae", "FS-UAE", "Amiga", "fs-uae"},
    {"winuae", "WinUAE", "Amiga", "uae"},
}};

// The configuration files found (sorted by file name without ASCII case, stable across
// folders) and the folders searched, in search order.
struct ConfigCandidates {
  std::vector<std::filesystem::path> configs;
  std::vector<std::filesystem::path> folders;
  friend bool operator==(const ConfigCandidates&, const ConfigCandidates&) = default;
};

// The emulator for Amiga files: the stored choice when it is exactly "amiberry", "fs-uae" or
// "winuae"; otherwise the first of WinUAE, Amiberry and FS-UAE whose configuration is set in
// the shared setup, and Amiberry when none is. Always 2, 3 or 4.
[[nodiscard]] std::uint8_t resolve_amiga_emulator(std::optional<std::string_view> stored,
                                                  const setup_store::SetupDocument& setup);

// The emulator that runs Amiga executables: the settings' `amiga` choice over the shared setup
// read afresh from its file (an unreadable file counts as an empty setup).
[[nodiscard]] std::uint8_t amiga_emulator_index(const std::optional<config::RunSettings>& run,
                                                const std::filesystem::path& setup_path);

// The emulator's own configuration folder and, for WinUAE, the `Configurations` folder beside
// its program, each listed once; the files in them with the emulator's configuration
// extension. Folders and entries that cannot be read add nothing.
[[nodiscard]] ConfigCandidates find_emulator_configs(const setup_store::SetupDocument& setup,
                                                     std::uint8_t emulator);

// Whether a bare program name is an executable file in an absolute folder of the PATH value.
[[nodiscard]] bool is_on_path(std::string_view program, std::optional<std::string_view> path_value);

using ProgramCheck = std::expected<std::string, std::string>;

// The emulator's program when it can be started (a path the settings checked, or a bare name
// on PATH), else the one line the user sees.
[[nodiscard]] ProgramCheck emulator_program(const LaunchSettings& settings,
                                            std::optional<std::string_view> path_value,
                                            std::uint8_t emulator);
// The same for the emulator that boots Amiga disk images (Xemu stands for its D81 mount).
[[nodiscard]] ProgramCheck floppy_emulator_program(const LaunchSettings& settings,
                                                   std::optional<std::string_view> path_value,
                                                   std::uint8_t emulator);

// What a "Choose…" picker's path for a tool field stores: for `program`, the one file in a
// macOS application bundle's Contents/MacOS; otherwise the path as chosen.
[[nodiscard]] std::filesystem::path resolve_emulator_program(std::string_view field,
                                                             const std::filesystem::path& chosen);

}  // namespace run
