// Finding the known tools on this computer: the configured path, or a fixed list of folders
// and then PATH, each candidate proven by running it once in a scratch folder and reading what
// it prints. Nothing is kept between runs; a run writes nothing but the scratch folders it
// removes again. A run takes minutes at worst, so it never runs on the interface thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tollix/src/discovery/catalogue.hpp"
#include "tollix/src/discovery/wizard_rows.hpp"
#include "tollix/src/manifest/tool_pin.hpp"

namespace discovery {

struct SearchLocations {
  std::vector<std::filesystem::path> folders;  // in search order; missing ones stay
  std::optional<std::string> path_variable;    // PATH, when it is set
  friend bool operator==(const SearchLocations&, const SearchLocations&) = default;
};

// What the search list is made from: the install roots (the data folder's "tools", then the
// per-user programs folder), the home folder, PATH, the pins in force and the folder Java
// installations are listed in.
struct SearchRoots {
  std::vector<std::filesystem::path> install_roots;
  std::optional<std::filesystem::path> home;
  std::optional<std::string> path_variable;
  std::span<const manifest::ToolPin> pins;
  std::filesystem::path debian_jvms = "/usr/lib/jvm";
};

// This computer's search list.
[[nodiscard]] SearchLocations search_locations();
[[nodiscard]] SearchLocations search_locations(const SearchRoots& roots);

[[nodiscard]] std::vector<ToolFinding> discover_all(const SearchLocations& locations,
                                                    std::span<const ToolLocation> configured);
[[nodiscard]] ToolState discover_one(const KnownTool& tool, const SearchLocations& locations,
                                     std::span<const ToolLocation> configured);
[[nodiscard]] ToolState check_configured_path(const KnownTool& tool,
                                              const std::filesystem::path& path,
                                              std::span<const ToolLocation> configured);
[[nodiscard]] ToolState search_tool(const KnownTool& tool, const SearchLocations& locations,
                                    std::span<const ToolLocation> configured);

inline constexpr std::chrono::seconds kProbeLimit{20};
inline constexpr std::string_view kMissingConfigured =
    "the configured path does not exist — choose the file again, or clear it in Settings ▸ "
    "Machine";

// Runs the file once in a scratch folder of its own ("tlx-probe-" and six random characters)
// with both output streams drained while it runs, and reads what it printed. `limit` is the
// whole probe's time; what the program left running in its group ends with it.
[[nodiscard]] ToolState probe_tool(const std::filesystem::path& path, const tool_probe::Run& probe,
                                   std::span<const ToolLocation> configured,
                                   std::chrono::milliseconds limit = kProbeLimit);

// The file names to try for a program name. Programs here have no extension to add.
[[nodiscard]] std::vector<std::string> executable_name(std::string_view name);

}  // namespace discovery
