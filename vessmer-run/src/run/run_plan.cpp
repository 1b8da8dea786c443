#include "vessmer-run/src/plan/run_plan.hpp"

#include <system_error>

#include "vessmer-run/src/apollo_deploy/apollo_deploy.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/etherload/etherload.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/src/run/emulator_launchers.hpp"

namespace run {

SettingAnswer LaunchSettings::machine_setting_for(std::string_view tool, std::string_view field,
                                                  const std::optional<std::string>&) const {
  return machine_setting(tool, field);
}

PasswordAnswer LaunchSettings::machine_password_for(std::string_view tool,
                                                    const std::optional<std::string>&) const {
  return machine_password(tool);
}

bool LaunchSettings::password_kept_back(std::string_view) const {
  return false;
}

SettingAnswer RequestLaunchSettings::tool_path(std::string_view tool,
                                               std::string_view field) const {
  return caller_.tool_path(tool, field);
}

SettingAnswer RequestLaunchSettings::machine_setting(std::string_view tool,
                                                     std::string_view field) const {
  return caller_.machine_setting_for(tool, field, machine_);
}

PasswordAnswer RequestLaunchSettings::machine_password(std::string_view tool) const {
  return caller_.machine_password_for(tool, machine_);
}

SettingAnswer RequestLaunchSettings::machine_setting_for(std::string_view tool,
                                                         std::string_view field,
                                                         const std::optional<std::string>&) const {
  return caller_.machine_setting_for(tool, field, machine_);
}

PasswordAnswer RequestLaunchSettings::machine_password_for(
    std::string_view tool, const std::optional<std::string>&) const {
  return caller_.machine_password_for(tool, machine_);
}

bool RequestLaunchSettings::password_kept_back(std::string_view tool) const {
  return caller_.password_kept_back(tool);
}

std::string RequestLaunchSettings::settings_page(std::string_view tool,
                                                 std::string_view field) const {
  return caller_.settings_page(tool, field);
}

PlanResult plan_for_destination(const RunRequest& request, const LaunchSettings& settings) {
  const RequestLaunchSettings scoped(settings, request.machine);
  const std::string& key = request.destination;
  if (key == "vice-x64sc") return plan_vice(scoped, request);
  if (key == "xemu-xmega65") return plan_xemu_prg(scoped, request);
  if (key == "c64-ultimate") return c64u::plan(request, scoped);
  if (key == "mega65-etherload") return etherload::plan(scoped, request);
  if (key == "apollo") return apollo_deploy::plan(scoped, request);
  if (key == "winuae") return plan_winuae(scoped, request);
  if (key == "fs-uae") return plan_fsuae(scoped, request);
  if (key == "amiberry") return plan_amiberry(scoped, request);
  return std::unexpected("unknown run destination: " + key);
}

std::expected<std::string, std::string> program_for_destination(const LaunchSettings& settings,
                                                                std::string_view destination) {
  if (destination == "vice-x64sc") return vice_program(settings);
  if (destination == "xemu-xmega65") return xemu_program(settings);
  auto program_of = [](DeploySettingsResult found) -> std::expected<std::string, std::string> {
    if (!found) return std::unexpected(std::move(found.error()));
    return std::move(found->program);
  };
  if (destination == "winuae") return program_of(winuae_deploy_settings(settings));
  if (destination == "fs-uae") return program_of(fsuae_deploy_settings(settings));
  if (destination == "amiberry") return program_of(amiberry_deploy_settings(settings));
  return std::unexpected(std::string(destination) + " is not an emulator");
}

std::expected<std::string, std::string> check_program(const LaunchSettings& settings,
                                                      std::string_view tool,
                                                      std::string_view display_name,
                                                      std::string candidate) {
  if (candidate.find_first_of("/\\") == std::string::npos) return candidate;
  std::error_code error;
  const auto status = std::filesystem::status(candidate, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    return candidate;
  }
  return std::unexpected(
      "the " + std::string(display_name) + " path does not point at a file: " + candidate +
      " \u2014 fix it in Settings \u25B8 " + settings.settings_page(tool, "program"));
}

}  // namespace run
