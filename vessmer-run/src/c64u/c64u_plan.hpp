// Planning runs on a C64 Ultimate: programs, cartridges and tunes, and disk images mounted
// (and run) from the File Manager. Planning reads the settings and never contacts the device;
// the run worker performs the plan.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vessmer-run/src/plan/run_plan.hpp"

namespace c64u {

// The machine's host, trimmed; nothing when it is not set or blank.
[[nodiscard]] run::SettingAnswer configured_host(const run::LaunchSettings& settings);
// A secret: it goes to the device client only.
[[nodiscard]] run::PasswordAnswer network_password(const run::LaunchSettings& settings);

// The text when no host is set, shared with the machine-control remote.
[[nodiscard]] std::string missing_host_text();
// Why the device refused a request that went without the machine's password, because the
// target sends it to a host of its own; shared with the machine-control remote.
[[nodiscard]] std::string own_host_refusal_text();

// A "c64-prg", "c64-crt" or "c64-sid" artifact sent to the device.
[[nodiscard]] run::PlanResult plan(const run::RunRequest& request,
                                   const run::LaunchSettings& settings);
// A .d64, .d71 or .d81 image mounted on drive A, then run by the built-in loader when asked.
[[nodiscard]] run::PlanResult plan_mount(const run::LaunchSettings& settings,
                                         const std::filesystem::path& image, bool run_after_mount);

}  // namespace c64u
