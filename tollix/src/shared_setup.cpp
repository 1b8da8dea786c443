#include "tollix/src/shared_setup.hpp"

#include "vessmer-run/src/setup/setup_passwords.hpp"

namespace shared_setup {

std::optional<Notice> adopt_at_startup(const std::filesystem::path& settings_file,
                                       const std::filesystem::path& shared_file,
                                       keychain::Keychain& keychain) {
  std::optional<Notice> moved = migrate_legacy_settings(settings_file, shared_file, keychain);
  // Passwords stored before the keychain wanted its present trust entries are stored again; a
  // machine that cannot be renewed now is tried at the next start, so the outcome is not told.
  static_cast<void>(setup_store::renew_password_trusts(shared_file, keychain));
  return moved;
}

// The workbench's settings file keeps no tool locations or machines of its own yet, so there
// is nothing to move and nothing to tell.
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

ToolSettings tool_settings_from_setup(const setup_store::SetupDocument& document) {
  ToolSettings settings;
  for (const auto& [tool, entry] : document.tools) {
    if (!entry.fields.empty()) settings.emplace(tool, entry.fields);
  }
  return settings;
}

}  // namespace shared_setup
