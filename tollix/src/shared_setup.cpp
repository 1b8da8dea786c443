#include "tollix/src/shared_setup.hpp"

namespace shared_setup {

// The workbench's settings file keeps no tool locations or machines of its own yet, so there
// is nothing to move and nothing to tell.
std::optional<Notice> adopt_at_startup(const std::filesystem::path&, const std::filesystem::path&,
                                       keychain::Keychain&) {
  return std::nullopt;
}

std::optional<Notice> migrate_legacy_settings(const std::filesystem::path&,
                                              const std::filesystem::path&, keychain::Keychain&) {
  return std::nullopt;
}

std::expected<ToolSettings, std::string> load_tool_settings(
    const std::filesystem::path& shared_file) {
  auto document = setup_store::load(shared_file);
  if (!document) return std::unexpected(document.error().text());
  return tool_settings_from_setup(*document);
}

// The setup's tools table is read with the setup file itself.
ToolSettings tool_settings_from_setup(const setup_store::SetupDocument&) {
  return {};
}

}  // namespace shared_setup
