#include "tollix/src/build/run_targets.hpp"

#include <array>

#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace run_targets {
namespace {

bool target_holds(const toolchains::BuildContext& context, std::string_view tool,
                  std::string_view field) {
  const auto entry = context.target.settings.find(std::string(tool));
  if (entry == context.target.settings.end() || !entry->second.is_object()) return false;
  return zqm::json::find(*entry->second.object(), field) != nullptr;
}

// Without the session's keychain, every password question answers that there is none.
const std::shared_ptr<keychain::Keychain>& no_keychain() {
  static const std::shared_ptr<keychain::Keychain> none = keychain::unsupported();
  return none;
}

}  // namespace

run::SettingAnswer TargetLaunchSettings::tool_path(std::string_view tool,
                                                   std::string_view field) const {
  return setup_store::resolve_tool_path(
      tool, toolchains::resolve_tool_setting(context_, tool, field),
      setup_store::managed_tool_setting(context_.setup, tool, field), settings_page(tool, field));
}

TargetLaunchSettings::TargetLaunchSettings(const toolchains::BuildContext& context)
    : context_(context),
      machines_(setup_store::SetupLaunchSettings::over(
          context.setup, context.keychain ? *context.keychain : *no_keychain(), std::nullopt,
          "Machine")) {}

run::SettingAnswer TargetLaunchSettings::machine_setting(std::string_view tool,
                                                         std::string_view field) const {
  return machines_.machine_setting(tool, field);
}

run::PasswordAnswer TargetLaunchSettings::machine_password(std::string_view tool) const {
  return machines_.machine_password(tool);
}

run::SettingAnswer TargetLaunchSettings::machine_setting_for(
    std::string_view tool, std::string_view field,
    const std::optional<std::string>& machine) const {
  return machines_.machine_setting_for(tool, field, machine);
}

run::PasswordAnswer TargetLaunchSettings::machine_password_for(
    std::string_view tool, const std::optional<std::string>& machine) const {
  return machines_.machine_password_for(tool, machine);
}

std::string TargetLaunchSettings::settings_page(std::string_view tool,
                                                std::string_view field) const {
  return target_holds(context_, tool, field) ? "Target" : "Machine";
}

}  // namespace run_targets

namespace machine_settings {

run::RunRequest run_context(const toolchains::BuildContext& context, std::string_view key,
                            const build::Artifact& artifact) {
  run::RunRequest request{.artifact = artifact.path,
                          .format = artifact.kind,
                          .destination = std::string(key),
                          .working_folder = context.project_folder,
                          .run_arguments = context.target.run_arguments,
                          .machine = std::nullopt};
  if (const auto entry = context.target.settings.find(std::string(key));
      entry != context.target.settings.end() && entry->second.is_object()) {
    if (const zqm::json::Value* value = zqm::json::find(*entry->second.object(), "machine")) {
      if (const std::string* text = value->string()) request.machine = *text;
    }
  }
  return request;
}

}  // namespace machine_settings

namespace run_targets {
namespace {

using toolchains::SettingField;
using toolchains::SettingKind;

constexpr std::array kApollo{
    SettingField{"machine", "Apollo machine", SettingKind::Text, false, true},
    SettingField{"drawer", "Deploy drawer", SettingKind::Text, false, true},
};
constexpr std::array kWinUae{
    SettingField{"program", "WinUAE", SettingKind::File},
    SettingField{"config", "WinUAE config (.uae)", SettingKind::File, true},
    SettingField{"deploy_dir", "Deploy directory (mounted volume)", SettingKind::Folder, true},
};
constexpr std::array kFsUae{
    SettingField{"program", "FS-UAE", SettingKind::File},
    SettingField{"config", "FS-UAE config (.fs-uae)", SettingKind::File, true},
    SettingField{"deploy_dir", "Deploy directory (mounted volume)", SettingKind::Folder, true},
    SettingField{"launcher", "FS-UAE Launcher", SettingKind::File},
};
constexpr std::array kAmiberry{
    SettingField{"program", "Amiberry", SettingKind::File},
    SettingField{"config", "Amiberry config (.uae)", SettingKind::File, true},
    SettingField{"deploy_dir", "Deploy directory (mounted volume)", SettingKind::Folder, true},
};
constexpr std::array kEtherload{
    SettingField{"program", "MEGA65 etherload", SettingKind::File, true},
    SettingField{"machine", "MEGA65 machine", SettingKind::Text, false, true},
    SettingField{"ftp", "MEGA65 mega65_ftp (for Put Assets)", SettingKind::File},
};
constexpr std::array kXemu{SettingField{"program", "Xemu xmega65", SettingKind::File}};
constexpr std::array kUltimate{
    SettingField{"machine", "C64 Ultimate machine", SettingKind::Text, false, true}};
constexpr std::array kVice{SettingField{"program", "VICE x64sc", SettingKind::File}};

// Every destination plans the same way; only its key and its fields differ.
class Destination final : public RunTarget {
 public:
  constexpr Destination(std::string_view key, std::span<const SettingField> fields)
      : key_(key), fields_(fields) {}
  std::expected<run::RunPlan, std::string> plan(const toolchains::BuildContext& context,
                                                const build::Artifact& artifact) const override {
    return run::plan_for_destination(machine_settings::run_context(context, key_, artifact),
                                     TargetLaunchSettings(context));
  }
  std::span<const SettingField> settings_fields() const override { return fields_; }
  std::string_view key() const { return key_; }

 private:
  std::string_view key_;
  std::span<const SettingField> fields_;
};

const std::array<Destination, 8> kTable{{
    {"apollo", kApollo},
    {"winuae", kWinUae},
    {"fs-uae", kFsUae},
    {"amiberry", kAmiberry},
    {"mega65-etherload", kEtherload},
    {"xemu-xmega65", kXemu},
    {"c64-ultimate", kUltimate},
    {"vice-x64sc", kVice},
}};

}  // namespace

const RunTarget* by_id(std::string_view key) {
  for (const Destination& destination : kTable) {
    if (destination.key() == key) return &destination;
  }
  return nullptr;
}

}  // namespace run_targets
