#include "tollix/src/settings/shared_setup.hpp"

#include "tollix/src/settings/tollix_config.hpp"

#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "zqm-core/src/unicode.hpp"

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

// Tool locations and machines an older workbench kept in its own settings file belong in the
// shared setup. Nothing to tell while the file keeps none; moving them is not built yet, and
// until it is they stay where they are and the notice says so.
std::optional<Notice> migrate_legacy_settings(const std::filesystem::path& settings_file,
                                              const std::filesystem::path&, keychain::Keychain&) {
  const tollix_config::ConfigRead read = tollix_config::read_config_file(settings_file);
  if (read.error) return Notice{tollix_config::unreadable_text(settings_file, *read.error), 2};
  if (read.config.tools.empty()) return std::nullopt;
  return Notice{"moving the tool settings of " + settings_file.string() +
                    " into the shared setup is not built yet; they stay where they are",
                2};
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

std::vector<discovery::ToolLocation> tool_locations(const ToolSettings& settings) {
  std::vector<discovery::ToolLocation> locations;
  for (const auto& [tool, fields] : settings) {
    for (const auto& [field, value] : fields) {
      if (value.string() == nullptr) continue;
      const std::string_view text = zqm::unicode::trim(*value.string());
      if (!text.empty()) locations.push_back({tool, field, std::filesystem::path(text)});
    }
  }
  return locations;
}

}  // namespace shared_setup
