// The planners of the two 8-bit emulators, VICE x64sc and Xemu xmega65: each plan starts the
// emulator on the artifact, which loads and runs it itself.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "vessmer-run/src/plan/run_plan.hpp"

namespace run {

// Where an emulator's program comes from: the tool's "program" setting (trimmed where the
// launcher says so; blank counts as unset), else the variable when it is set, valid UTF-8 and
// not empty, else the bare default name, looked up on PATH when the process starts.
struct ProgramLookup {
  std::string_view tool;
  std::string_view display_name;
  std::string_view variable;
  std::string_view default_program;
  bool trims_setting;
};

// The candidate of the lookup, checked by `check_program`.
[[nodiscard]] std::expected<std::string, std::string> resolve_program(
    const LaunchSettings& settings, const ProgramLookup& launcher);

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
