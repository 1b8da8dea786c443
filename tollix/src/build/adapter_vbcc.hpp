// vbcc's driver vc: Amiga C compiled, assembled and linked into one executable through the
// aos68k config, which runs vbccm68k, vasmm68k_mot and vlink by name through the shell. Every
// value that reaches that shell is quoted or refused, vc gets a composed PATH to find its
// stages, and its output becomes diagnostics.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/build/adapter.hpp"

namespace vbcc {

inline constexpr std::array<std::string_view, 3> stage_programs{"vbccm68k", "vasmm68k_mot",
                                                                "vlink"};
// What no value handed to vc's shell step may hold. POSIX sh keeps $, ` and \ live inside
// double quotes, so they join the double quote, the percent sign and the line feed.
inline constexpr std::string_view kRefusalNote = "one of \" % $ ` \\ or a line break";

[[nodiscard]] const toolchains::ToolchainAdapter& adapter();

[[nodiscard]] std::optional<build::Diagnostic> parse_line(std::string_view line);
[[nodiscard]] std::vector<build::Diagnostic> parse_diagnostics(std::string_view output);

// A value the config expands unquoted: refused with the label for white space, shell
// metacharacters or what the shell step cannot carry.
[[nodiscard]] std::expected<void, std::string> check_config_value(std::string_view value,
                                                                  std::string_view label);
// The search path vc runs under: the directory's bin, the program's folder and vasm's folder,
// then the application's PATH (or the system's default search path when it has none).
[[nodiscard]] std::expected<std::string, std::string> compose_path(
    const toolchains::BuildContext& context, const std::filesystem::path& root,
    std::string_view program);
// The NDK's Autodocs folder beside its Include_H, when it exists.
[[nodiscard]] std::optional<std::filesystem::path> ndk_autodocs_dir(
    const toolchains::BuildContext& context);

}  // namespace vbcc
