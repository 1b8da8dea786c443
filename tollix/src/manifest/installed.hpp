// Where the workbench installs a pinned tool, and whether its own copy of a tool setting is on
// disk. A pin's path follows from the pin alone, so every caller finds the same copy without a
// record of it; nothing is cached, each call asks the file system again.
//
// An install folder counts for a pin only when it holds the installer's marker naming the pin's
// digest and the pin's member exists: a tree left half-way by an interrupted install, or one
// put there by something else, does not pass as installed. Pins that share one archive share
// its digest, so installing one makes its siblings found as well.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/src/environment.hpp"
#include "tollix/src/manifest/tool_pin.hpp"

namespace manifest {

// The per-user programs folder: "Programs" in the XDG data home.
[[nodiscard]] std::expected<std::filesystem::path, std::string> install_root(
    const platform::Environment& environment = platform::Environment::current());
// The workbench's data folder: "tollix" in the XDG data home. It also holds the saved hosted
// manifest.
[[nodiscard]] std::expected<std::filesystem::path, std::string> data_root(
    const platform::Environment& environment = platform::Environment::current());
// The folder the pin's install folder lives in: the programs folder when the pin asks for it,
// else the data folder's "tools".
[[nodiscard]] std::expected<std::filesystem::path, std::string> tools_folder(
    const ToolPin& pin,
    const platform::Environment& environment = platform::Environment::current());

// The tools folder, then `vendor`-`version`.
[[nodiscard]] std::filesystem::path install_folder(const ToolPin& pin,
                                                   const std::filesystem::path& tools_folder);
// The install folder, then `member`.
[[nodiscard]] std::filesystem::path installed_program_path(
    const ToolPin& pin, const std::filesystem::path& tools_folder);

// The marker an install leaves in its install folder: the digest of every archive installed
// into it, one per line.
inline constexpr std::string_view kInstallMarker = ".tollix-installed";
// Whether the folder's marker names the digest (exactly, as a whole line).
[[nodiscard]] bool marker_names(const std::filesystem::path& install_folder,
                                std::string_view digest);
// Adds the digest to the folder's marker, keeping the ones already there; the failure's text.
[[nodiscard]] std::optional<std::string> add_to_marker(const std::filesystem::path& install_folder,
                                                       std::string_view digest);

// The pin's installed program path when its install counts (above).
[[nodiscard]] std::optional<std::filesystem::path> existing_install(
    const ToolPin& pin,
    const platform::Environment& environment = platform::Environment::current());

// Where the workbench's own copy of a tool setting is: the installed copy of the first pin in
// force with the pair, else the built-in pin's with the same pair. A pair no pin in force names
// finds nothing.
[[nodiscard]] std::optional<std::filesystem::path> builtin_tool(std::string_view adapter_id,
                                                                std::string_view field_key);
[[nodiscard]] std::optional<std::filesystem::path> builtin_tool(
    std::string_view adapter_id, std::string_view field_key, std::span<const ToolPin> in_force,
    std::span<const ToolPin> builtin, const platform::Environment& environment);

}  // namespace manifest
