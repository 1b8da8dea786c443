// The File Manager's connections as older settings files kept them (C64 Ultimate hosts, Apollo
// hosts, one MEGA65 with its mega65_ftp location and address), and their one-time move into
// the shared setup as named machines that the workbench sees too. The move is safe to repeat:
// machines are adopted by kind and address and the tool location only fills an empty field,
// so a boot after a move that stopped half-way adds nothing twice and only retires the fields.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/notice/notice.hpp"
#include "zqm-core/src/json/reader.hpp"

namespace machines {

struct LegacyHost {
  std::string host;
  friend bool operator==(const LegacyHost&, const LegacyHost&) = default;
};

struct LegacyMega65 {
  std::string tool;  // empty when absent
  std::optional<std::string> address;
  friend bool operator==(const LegacyMega65&, const LegacyMega65&) = default;
};

struct Legacy {
  std::vector<LegacyHost> ultimate_hosts;
  std::vector<LegacyHost> apollo_hosts;
  std::optional<LegacyMega65> mega65;
  friend bool operator==(const Legacy&, const Legacy&) = default;
};

// The older keys of the settings file's text; every other key is skipped.
[[nodiscard]] zqm::json::Result<Legacy> parse_legacy(std::string_view text);

// A line for the notices log: 0 success, 1 hint, 2 failure.
using Notice = notice::Notice;

// Moves what legacy connection fields the settings file still holds into the shared setup
// (one locked read-modify-write) and rewrites the settings file without them. The notices to
// add, in order (none when there was nothing to move), or the one failure text.
[[nodiscard]] std::expected<std::vector<Notice>, std::string> migrate_legacy_connections(
    const std::filesystem::path& config_path, const std::filesystem::path& setup_path);

}  // namespace machines
