// The planners of the two 8-bit emulators, VICE x64sc and Xemu xmega65: each plan starts the
// emulator on the artifact, which loads and runs it itself.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "vessmer-run/src/run/run_plan.hpp"

namespace run {

// The configured program, else the X64SC / XMEGA65 variable when it is set, valid UTF-8 and not
// empty, else the bare default name; checked by `check_program`. Xemu's setting is trimmed.
[[nodiscard]] std::expected<std::string, std::string> vice_program(const LaunchSettings& settings);
[[nodiscard]] std::expected<std::string, std::string> xemu_program(const LaunchSettings& settings);

// "vice-x64sc": c64-prg, c64-image (autostarted) and c64-crt.
[[nodiscard]] PlanResult plan_vice(const LaunchSettings& settings, const RunRequest& request);
// "xemu-xmega65": mega65-prg.
[[nodiscard]] PlanResult plan_xemu_prg(const LaunchSettings& settings, const RunRequest& request);
// A D81 image as drive 8, loaded and run with `run` set; the folder holding it is the working
// folder.
[[nodiscard]] PlanResult plan_xemu_disk(const LaunchSettings& settings,
                                        const std::filesystem::path& image, bool run);

}  // namespace run
