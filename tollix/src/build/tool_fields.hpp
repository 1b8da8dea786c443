// The settings fields every toolchain and run target declares, collected in one fixed tool
// order for the Settings dialog: the tool locations kept once in the shared setup, and the
// settings each target keeps for itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/build/adapter.hpp"

namespace settings {

// Which fields are collected: those kept in the shared setup, or those a target keeps.
enum class FieldScope : std::uint8_t { Shared = 0, PerTarget = 1 };

// The tools of one target: the fields of exactly this toolchain and this run target.
struct ToolFilter {
  std::string_view toolchain;
  std::string_view run_target;
};

// One collected field, with the tool that declares it.
struct ToolField {
  std::string_view tool;
  toolchains::SettingField field;
};

// The toolchains, then the run targets, in the order the pages list them.
inline constexpr std::array<std::string_view, 5> kToolchainOrder{"kickassembler", "petcat", "acme",
                                                                 "vasm", "vbcc"};
inline constexpr std::array<std::string_view, 8> kRunTargetOrder{
    "vice-x64sc", "c64-ultimate", "xemu-xmega65", "mega65-etherload",
    "amiberry",   "fs-uae",       "winuae",       "apollo"};

// The declared fields of one tool id (a toolchain's, else a run target's); none for an id
// neither has.
[[nodiscard]] std::span<const toolchains::SettingField> declared_fields(std::string_view tool);

// The fields of the scope, tool by tool in that order and in declaration order within a tool;
// with a filter only the filter's toolchain and run target are walked. Nothing is merged: the
// same key of two tools gives two entries.
[[nodiscard]] std::vector<ToolField> tool_setting_fields(FieldScope scope,
                                                         const std::optional<ToolFilter>& filter);

// The fields of the scope that the toolchain and then the run target declare, each tool in its
// place of the fixed order; the Target page passes the per-target scope.
[[nodiscard]] std::vector<ToolField> target_setting_fields(
    FieldScope scope, const std::optional<std::string_view>& toolchain,
    const std::optional<std::string_view>& run_target);

// The toolchain's default command line; empty for an id no adapter has.
[[nodiscard]] std::string default_command_line(std::string_view toolchain);

}  // namespace settings
