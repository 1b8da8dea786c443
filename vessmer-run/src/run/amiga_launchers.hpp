// The planners of the three Amiga emulators, WinUAE, FS-UAE and Amiberry. They share one shape:
// the same program lookup, the same required settings and the same deploy plan, which hands an
// Amiga executable to the emulated machine through a folder it mounts as a volume. They differ
// in their table values (amiga_launchers.cpp) and in how a floppy image goes in.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vessmer-run/src/plan/run_plan.hpp"

namespace run {

struct AmigaDeploySettings {
  std::string program;
  std::string config;         // an existing file
  std::string deploy_folder;  // an existing folder
  friend bool operator==(const AmigaDeploySettings&, const AmigaDeploySettings&) = default;
};
using DeploySettingsResult = std::expected<AmigaDeploySettings, std::string>;
using TextResult = std::expected<std::string, std::string>;

// The configured program (trimmed), else WINUAE / FSUAE / AMIBERRY when set, valid UTF-8 and
// not empty, else winuae64 / fs-uae / amiberry; checked by `check_program`.
[[nodiscard]] TextResult winuae_program(const LaunchSettings& settings);
[[nodiscard]] TextResult fsuae_program(const LaunchSettings& settings);
[[nodiscard]] TextResult amiberry_program(const LaunchSettings& settings);

// A tool field that must be set: its trimmed value, or "the <display name> <label> is not
// configured — set it in Settings ▸ <page>".
[[nodiscard]] TextResult required_setting(const LaunchSettings& settings, std::string_view tool,
                                          std::string_view display_name, std::string_view field,
                                          std::string_view label);

// Program, "config" (a file) and "deploy_dir" (a folder), stopping at the first error.
[[nodiscard]] DeploySettingsResult winuae_deploy_settings(const LaunchSettings& settings);
[[nodiscard]] DeploySettingsResult fsuae_deploy_settings(const LaunchSettings& settings);
[[nodiscard]] DeploySettingsResult amiberry_deploy_settings(const LaunchSettings& settings);

// "winuae", "fs-uae" and "amiberry": an amiga-exe artifact deployed through the folder.
[[nodiscard]] PlanResult plan_winuae(const LaunchSettings& settings, const RunRequest& request);
[[nodiscard]] PlanResult plan_fsuae(const LaunchSettings& settings, const RunRequest& request);
[[nodiscard]] PlanResult plan_amiberry(const LaunchSettings& settings, const RunRequest& request);

// A floppy image booted in drive DF<drive> with the given configuration, the emulator started
// in the image's folder. The configuration is read once to enable the drives the run needs.
[[nodiscard]] PlanResult plan_winuae_floppy(const LaunchSettings& settings,
                                            const std::filesystem::path& image,
                                            const std::filesystem::path& config,
                                            std::uint8_t drive);
[[nodiscard]] PlanResult plan_fsuae_floppy(const LaunchSettings& settings,
                                           const std::filesystem::path& image,
                                           const std::filesystem::path& config, std::uint8_t drive);
[[nodiscard]] PlanResult plan_amiberry_floppy(const LaunchSettings& settings,
                                              const std::filesystem::path& image,
                                              const std::filesystem::path& config,
                                              std::uint8_t drive);

// What the Amiga planners share with the hard-disk planners.
namespace amiga {

// The whole configuration as UTF-8 text, or the system's text for the failure.
[[nodiscard]] TextResult read_config(const std::filesystem::path& path);

// A path that goes in as an argument of its own: its bytes when absolute; a relative one is
// made absolute against the current folder, which names the same file whatever folder the
// emulator runs in, and never reads as an option.
[[nodiscard]] std::string path_argument(const std::filesystem::path& path);

// The folder an emulator started for this file runs in: the path without its last component,
// "/" for the root, and "." (where a bare name lies) for a bare name.
[[nodiscard]] std::filesystem::path folder_of(const std::filesystem::path& path);

}  // namespace amiga
}  // namespace run
