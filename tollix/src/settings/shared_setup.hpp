// The workbench's side of the shared setup: moving its old settings there once, and the tool
// locations read from it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tollix/src/discovery/catalogue.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/json/value.hpp"

namespace settings {

// Tool id -> its field values, JSON values as the strict reader made them (compared as such,
// never as their texts).
using ToolSettings = std::map<std::string, std::map<std::string, zqm::json::Value>>;

}  // namespace settings

namespace shared_setup {

struct Notice {
  std::string text;
  std::uint8_t level = 0;  // 0 information, 2 error
};

using settings::ToolSettings;

// Moves tool locations and machines still kept in the workbench's own settings into the
// shared setup, once; what to tell.
[[nodiscard]] std::optional<Notice> migrate_legacy_settings(
    const std::filesystem::path& settings_file, const std::filesystem::path& shared_file,
    keychain::Keychain& keychain);
// The workbench's tool locations, read from the shared setup.
[[nodiscard]] std::expected<ToolSettings, std::string> load_tool_settings(
    const std::filesystem::path& shared_file);
// The tool-location fields the toolchains and run targets declare (per-target fields are not
// read), each a trimmed text that is not blank; the locations recorded for installed tools are
// not among them.
[[nodiscard]] ToolSettings tool_settings_from_setup(const setup_store::SetupDocument& document);
// The path of a program the workbench installed itself, recorded as the managed field of its
// tool setting.
struct InstalledTool {
  std::string tool;
  std::string field;
  std::filesystem::path path;
  friend bool operator==(const InstalledTool&, const InstalledTool&) = default;
};

// Sets each entry's managed field that is absent or holds another path; how many it set.
[[nodiscard]] std::size_t update_tools_closure(setup_store::SetupDocument& document,
                                               std::span<const InstalledTool> installed);
// Records the entries in the shared setup, writing only when one of them differs (compared
// again under the lock); a warning when that could not be done.
[[nodiscard]] std::optional<std::string> record_installed_tools(
    const std::filesystem::path& shared_file, std::span<const InstalledTool> installed);

// At every start of the windowed workbench: the legacy move, the installed tools recorded
// (`builtin_tools`), the keychain trust of stored passwords renewed; what to tell.
[[nodiscard]] std::optional<Notice> adopt_at_startup(const std::filesystem::path& settings_file,
                                                     const std::filesystem::path& shared_file,
                                                     keychain::Keychain& keychain,
                                                     std::span<const InstalledTool> installed);

// The settings flattened for discovery, in their order: each text that is not blank, trimmed,
// as a path.
[[nodiscard]] std::vector<discovery::ToolLocation> tool_locations(const ToolSettings& settings);

}  // namespace shared_setup
