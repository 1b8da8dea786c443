#include "tollix/src/settings/shared_setup.hpp"

#include <algorithm>

#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/run_targets.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

#include "platform/src/utf8.hpp"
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

void read_tool_fields(const setup_store::SetupDocument& document, ToolSettings& settings,
                      std::string_view tool, std::span<const toolchains::SettingField> fields) {
  for (const toolchains::SettingField& field : fields) {
    // A per-target field is the target's own choice, never a location shared across products.
    if (field.per_target) continue;
    const auto entry = document.tools.find(std::string(tool));
    if (entry == document.tools.end()) continue;
    const auto value = entry->second.fields.find(std::string(field.key));
    if (value == entry->second.fields.end() || value->second.string() == nullptr) continue;
    const std::string_view text = zqm::unicode::trim(*value->second.string());
    if (text.empty()) continue;
    settings[std::string(tool)].insert_or_assign(std::string(field.key),
                                                 zqm::json::Value(std::string(text)));
  }
}

ToolSettings tool_settings_from_setup(const setup_store::SetupDocument& document) {
  ToolSettings settings;
  for (const std::string_view id : {"kickassembler", "petcat", "acme", "vasm", "vbcc"}) {
    if (const toolchains::ToolchainAdapter* adapter = toolchains::builtin_toolchain(id))
      read_tool_fields(document, settings, id, adapter->settings_fields());
  }
  for (const std::string_view id : {"vice-x64sc", "c64-ultimate", "xemu-xmega65",
                                    "mega65-etherload", "amiberry", "fs-uae", "winuae", "apollo"}) {
    if (const run_targets::RunTarget* target = run_targets::by_id(id))
      read_tool_fields(document, settings, id, target->settings_fields());
  }
  return settings;
}

namespace {

// A path as the setup file keeps it: text, with what is not UTF-8 made U+FFFD.
std::string path_text(const std::filesystem::path& path) {
  return platform::utf8::lossy(path.native());
}

bool recorded(const setup_store::SetupDocument& document, const InstalledTool& entry) {
  return setup_store::managed_tool_setting(document, entry.tool, entry.field) ==
         path_text(entry.path);
}

constexpr std::string_view kNotRecorded =
    "the shared setup did not record Tollix's installed tools: ";

}  // namespace

std::size_t update_tools_closure(setup_store::SetupDocument& document,
                                 std::span<const InstalledTool> installed) {
  std::size_t set = 0;
  for (const InstalledTool& entry : installed) {
    if (recorded(document, entry)) continue;
    setup_store::set_managed_field(document, entry.tool, entry.field, path_text(entry.path));
    ++set;
  }
  return set;
}

std::optional<std::string> record_installed_tools(const std::filesystem::path& shared_file,
                                                  std::span<const InstalledTool> installed) {
  auto document = setup_store::load(shared_file);
  if (!document) return std::string(kNotRecorded) + document.error().text();
  if (std::ranges::all_of(installed,
                          [&](const InstalledTool& e) { return recorded(*document, e); }))
    return std::nullopt;
  auto done = setup_store::update_document(
      shared_file,
      [&](setup_store::SetupDocument& d) -> std::expected<void, setup_store::SetupError> {
        static_cast<void>(update_tools_closure(d, installed));
        return {};
      });
  if (!done) return std::string(kNotRecorded) + done.error().text();
  return std::nullopt;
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
