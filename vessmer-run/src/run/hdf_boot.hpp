// Running an Amiga hard-disk file in WinUAE or Amiberry, booted from (a boot configuration is
// derived from the selected one, every other drive demoted) or attached as one more drive (the
// selected configuration used unchanged). The derived configuration is the one file planning
// writes: in a folder the caller names, never over the selected configuration.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vessmer-run/src/amiberry/hdf.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace run {

// Which emulator a derived configuration is for: it names the file and the temporary file.
enum class BootLauncher : std::uint8_t { WinUae, Amiberry };

// The hard-disk file's path (as text in the configuration, so valid UTF-8 without control
// characters), the selected .uae configuration, the mode, and the folder for a derived boot
// configuration (boot mode only).
[[nodiscard]] PlanResult plan_winuae_hdf(const LaunchSettings& settings,
                                         const std::filesystem::path& hard_disk,
                                         const std::filesystem::path& config,
                                         amiberry::hdf::Mode mode,
                                         const std::filesystem::path& folder);
[[nodiscard]] PlanResult plan_amiberry_hdf(const LaunchSettings& settings,
                                           const std::filesystem::path& hard_disk,
                                           const std::filesystem::path& config,
                                           amiberry::hdf::Mode mode,
                                           const std::filesystem::path& folder);

// The same configuration: equal components (split at "/"; "." and repeated separators do not
// count), or both canonical paths (realpath) equal.
[[nodiscard]] bool same_config_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes the text as "winuae-hdf-boot.uae" or "amiberry-hdf-boot.uae" in the folder (made with
// its parents), through ".<launcher>-hdf-<pid>-<counter>.tmp" made afresh, synced, renamed over
// the derived file, the folder synced after; the derived path. Refused when the derived file
// would be the selected configuration.
[[nodiscard]] std::expected<std::filesystem::path, std::string> write_boot_config(
    const std::filesystem::path& selected, const std::filesystem::path& folder,
    BootLauncher launcher, std::string_view text);

// The counter value the launcher's next boot configuration will take.
[[nodiscard]] std::uint64_t next_boot_counter_for_tests(BootLauncher launcher);

}  // namespace run
