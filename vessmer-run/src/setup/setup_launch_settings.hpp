// Launch settings answered from the shared setup file alone: tool fields from `tools`, machine
// fields from the named machines, passwords from the keychain. Built for one action and
// dropped after planning; the file is read once, when it is built.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "vessmer-run/src/plan/run_plan.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace keychain {
class Keychain;
}

namespace setup_store {

class SetupLaunchSettings final : public run::LaunchSettings {
 public:
  // The setup file's error text when it cannot be loaded; the caller plans nothing then.
  [[nodiscard]] static std::expected<SetupLaunchSettings, std::string> load(
      const std::filesystem::path& path, const keychain::Keychain& keychain,
      std::optional<std::string> machine, std::string page);
  // Over a setup the caller has read already.
  [[nodiscard]] static SetupLaunchSettings over(SetupDocument document,
                                                const keychain::Keychain& keychain,
                                                std::optional<std::string> machine,
                                                std::string page);

  run::SettingAnswer tool_path(std::string_view tool, std::string_view field) const override;
  run::SettingAnswer machine_setting(std::string_view tool, std::string_view field) const override;
  run::PasswordAnswer machine_password(std::string_view tool) const override;
  run::SettingAnswer machine_setting_for(std::string_view tool, std::string_view field,
                                         const std::optional<std::string>& machine) const override;
  // A secret, handed to the planner for the device client and never shown or logged here.
  run::PasswordAnswer machine_password_for(
      std::string_view tool, const std::optional<std::string>& machine) const override;
  // The page the object was built with, whatever the keys.
  std::string settings_page(std::string_view tool, std::string_view field) const override;

 private:
  SetupLaunchSettings(std::optional<std::string> machine, const keychain::Keychain& keychain,
                      std::string page, SetupDocument document)
      : machine_(std::move(machine)),
        keychain_(&keychain),
        page_(std::move(page)),
        document_(std::move(document)) {}
  [[nodiscard]] std::expected<std::optional<SetupMachine>, std::string> chosen(
      std::string_view tool, const std::optional<std::string>& machine) const;

  std::optional<std::string> machine_;
  const keychain::Keychain* keychain_;
  std::string page_;
  SetupDocument document_;
};

}  // namespace setup_store
