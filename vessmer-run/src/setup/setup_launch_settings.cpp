/*
 * Answers a planner's questions about tools and machines from the one setup document the object
 * holds. Machine fields and passwords first go through chosen, which picks a record by tool and
 * machine name; only then is the record read or the keychain asked. The forms without a machine
 * argument pass none on, so the name given at construction applies.
 */
#include "vessmer-run/src/setup/setup_launch_settings.hpp"

#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace setup_store {

std::expected<SetupLaunchSettings, std::string> SetupLaunchSettings::load(
    const std::filesystem::path& path, const keychain::Keychain& keychain,
    std::optional<std::string> machine, std::string page) {
  auto document = setup_store::load(path);
  if (!document) return std::unexpected(document.error().text());
  return over(std::move(*document), keychain, std::move(machine), std::move(page));
}

SetupLaunchSettings SetupLaunchSettings::over(SetupDocument document,
                                              const keychain::Keychain& keychain,
                                              std::optional<std::string> machine,
                                              std::string page) {
  // Only a pointer to the keychain is kept, so the keychain must outlive the returned object.
  return SetupLaunchSettings(std::move(machine), keychain, std::move(page), std::move(document));
}

run::SettingAnswer SetupLaunchSettings::tool_path(std::string_view tool,
                                                  std::string_view field) const {
  return resolve_tool_path(tool, tool_setting(document_, tool, field),
                           managed_tool_setting(document_, tool, field), page_);
}

run::SettingAnswer SetupLaunchSettings::machine_setting(std::string_view tool,
                                                        std::string_view field) const {
  return machine_setting_for(tool, field, std::nullopt);
}

run::PasswordAnswer SetupLaunchSettings::machine_password(std::string_view tool) const {
  return machine_password_for(tool, std::nullopt);
}

std::expected<std::optional<SetupMachine>, std::string> SetupLaunchSettings::chosen(
    std::string_view tool, const std::optional<std::string>& machine) const {
  // A machine named in the call wins over the one from construction, even when it is blank: with
  // "" here and "Den" in machine_, the lookup gets "" and takes the default machine.
  return machine_for_destination(document_, tool, machine ? machine : machine_);
}

run::SettingAnswer SetupLaunchSettings::machine_setting_for(
    std::string_view tool, std::string_view field,
    const std::optional<std::string>& machine) const {
  auto record = chosen(tool, machine);
  if (!record) return std::unexpected(std::move(record.error()));
  std::optional<std::string> answer;
  // No record is not an error: the tool may take no machine, or its kind may have no default.
  if (*record) {
    if (field == "address" || field == "host") answer = (*record)->address;
    if (field == "drawer") answer = (*record)->drawer;
  }
  // Reached both without a record and with a record that has no drawer, so this field has an
  // answer for apollo unless the lookup itself failed.
  if (!answer && tool == "apollo" && field == "drawer") answer = "Personal:Sources";
  return answer;
}

run::PasswordAnswer SetupLaunchSettings::machine_password_for(
    std::string_view tool, const std::optional<std::string>& machine) const {
  auto record = chosen(tool, machine);
  if (!record) return std::unexpected(std::move(record.error()));
  if (!*record || !(*record)->has_password) return std::nullopt;
  auto password = keychain::machine_password(*keychain_, **record);
  // The machine's name goes in front, as in "Den password: the system keychain refused: ...", so
  // the user can tell which machine it concerns.
  if (!password) return std::unexpected((*record)->name + " password: " + password.error().text());
  return std::move(*password);
}

std::string SetupLaunchSettings::settings_page(std::string_view, std::string_view) const {
  return page_;
}

}  // namespace setup_store
