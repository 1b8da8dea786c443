// The workbench's side of the shared setup: moving its old settings there once, and the tool
// locations read from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "vessmer-run/src/keychain.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace shared_setup {

struct Notice {
  std::string text;
  std::uint8_t level = 0;  // 0 information, 2 error
};

// Tool id -> its field values, as JSON text per field.
using ToolSettings = std::map<std::string, std::map<std::string, std::string>>;

// The one-time move of tool locations and machines into the shared setup; what to tell.
[[nodiscard]] std::optional<Notice> adopt_at_startup(const std::filesystem::path& settings_file,
                                                     const std::filesystem::path& shared_file,
                                                     keychain::Keychain& keychain);
[[nodiscard]] ToolSettings tool_settings_from_setup(const setup_store::SetupDocument& document);

}  // namespace shared_setup
