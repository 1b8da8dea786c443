// Runs are planned before anything starts: a request (what to run, in which format, where)
// becomes a plan that says exactly which program starts with which arguments, which bytes go
// to which device, or which file is copied where. Planning reads settings through
// `LaunchSettings` and looks at the disk, and starts nothing; a plan owns all it holds and can
// move to another thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/secret.hpp"

namespace run {

struct RunRequest {
  std::filesystem::path artifact;
  // "c64-prg", "c64-image", "c64-crt", "c64-sid", "mega65-prg" or "amiga-exe".
  std::string format;
  // A run-destination key, compared byte for byte.
  std::string destination;
  std::filesystem::path working_folder;
  // Appended to the Amiga deploy command; empty when there are none.
  std::string run_arguments;
  // The machine chosen for the destination; nothing means its default machine.
  std::optional<std::string> machine;
  friend bool operator==(const RunRequest&, const RunRequest&) = default;
};

// One program to start. Arguments are byte strings, each passed as one argument.
struct ProcessPlan {
  // A bare name, looked up on PATH when the process starts, or a path.
  std::string program;
  std::vector<std::string> arguments;
  std::filesystem::path working_folder;
  // Set on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> environment;
  friend bool operator==(const ProcessPlan&, const ProcessPlan&) = default;
};

// The device actions of a remote plan; the position in the variant is the action's code.
struct RunPrg {
  std::string host;
  std::optional<platform::Secret> password;
  bool password_kept_back = false;  // see `LaunchSettings::password_kept_back`
  friend bool operator==(const RunPrg&, const RunPrg&) = default;
};
struct RunCrt {
  std::string host;
  std::optional<platform::Secret> password;
  bool password_kept_back = false;  // see `LaunchSettings::password_kept_back`
  friend bool operator==(const RunCrt&, const RunCrt&) = default;
};
struct PlaySid {
  std::string host;
  std::optional<platform::Secret> password;
  bool password_kept_back = false;  // see `LaunchSettings::password_kept_back`
  friend bool operator==(const PlaySid&, const PlaySid&) = default;
};
struct Mount {
  std::string host;
  std::optional<platform::Secret> password;
  bool run_after_mount = false;
  std::uint8_t drive_type = 0;  // 0 d64, 1 d71, 2 d81
  bool password_kept_back = false;
  friend bool operator==(const Mount&, const Mount&) = default;
};
struct ToolTimeLimit {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const ToolTimeLimit&, const ToolTimeLimit&) = default;
};
// Words in a tool's output that name why it failed, and the line said for them instead of its
// last lines.
struct KnownCause {
  std::string words;
  std::string text;
  friend bool operator==(const KnownCause&, const KnownCause&) = default;
};
struct Tool {
  std::string program;
  std::vector<std::string> arguments;
  ToolTimeLimit time_limit;
  std::vector<KnownCause> causes = {};
  friend bool operator==(const Tool&, const Tool&) = default;
};
struct ApolloDeploy {
  std::string host;
  std::string executable_destination;
  std::string deploy_file_destination;
  std::string command;
  friend bool operator==(const ApolloDeploy&, const ApolloDeploy&) = default;
};
using RemoteAction = std::variant<RunPrg, RunCrt, PlaySid, Mount, Tool, ApolloDeploy>;

// An emulator started on the artifact.
struct Spawn {
  ProcessPlan process;
  friend bool operator==(const Spawn&, const Spawn&) = default;
};
// An action performed from the run worker; the artifact is read when the plan is executed.
struct Remote {
  std::filesystem::path artifact;
  std::string label;  // "C64 Ultimate", "MEGA65", "Apollo"
  RemoteAction action;
  friend bool operator==(const Remote&, const Remote&) = default;
};
// An Amiga executable handed to an emulator through the folder it mounts as a volume.
struct Deploy {
  std::filesystem::path executable;
  std::filesystem::path deploy_folder;
  std::string command;  // for varadad, without a line end
  ProcessPlan launch;   // started when the emulator is not running yet
  // One line shown once the emulator started, when the program will not reach the Amiga.
  std::optional<std::string> hint = std::nullopt;
  friend bool operator==(const Deploy&, const Deploy&) = default;
};
using RunPlan = std::variant<Spawn, Remote, Deploy>;

using PlanResult = std::expected<RunPlan, std::string>;
using SettingAnswer = std::expected<std::optional<std::string>, std::string>;
using PasswordAnswer = std::expected<std::optional<platform::Secret>, std::string>;

// What the planners ask of the caller's settings. Error texts are one line for the user and
// are passed up unchanged.
class LaunchSettings {
 public:
  virtual ~LaunchSettings() = default;
  // A tool's configured field; an installation the application made counts as configured.
  [[nodiscard]] virtual SettingAnswer tool_path(std::string_view tool,
                                                std::string_view field) const = 0;
  // A field ("host", "address", "drawer") of the machine serving the destination.
  [[nodiscard]] virtual SettingAnswer machine_setting(std::string_view tool,
                                                      std::string_view field) const = 0;
  // A secret: handed to the device client, never shown or logged.
  [[nodiscard]] virtual PasswordAnswer machine_password(std::string_view tool) const = 0;
  [[nodiscard]] virtual SettingAnswer machine_setting_for(
      std::string_view tool, std::string_view field,
      const std::optional<std::string>& machine) const;
  [[nodiscard]] virtual PasswordAnswer machine_password_for(
      std::string_view tool, const std::optional<std::string>& machine) const;
  // True when the machine has a stored password that `machine_password` does not give, because
  // the requests go to an address the caller's settings name themselves rather than to the
  // machine's: a refusal by the device is then explained by that.
  [[nodiscard]] virtual bool password_kept_back(std::string_view tool) const;
  // The Settings page where the user fixes that field.
  [[nodiscard]] virtual std::string settings_page(std::string_view tool,
                                                  std::string_view field) const = 0;

 protected:
  LaunchSettings() = default;
  LaunchSettings(const LaunchSettings&) = default;
  LaunchSettings& operator=(const LaunchSettings&) = default;
};

// The settings a planner sees during one dispatch: the caller's, with the request's machine
// in every machine question, whatever name the planner gives.
class RequestLaunchSettings final : public LaunchSettings {
 public:
  RequestLaunchSettings(const LaunchSettings& caller, const std::optional<std::string>& machine)
      : caller_(caller), machine_(machine) {}
  SettingAnswer tool_path(std::string_view tool, std::string_view field) const override;
  SettingAnswer machine_setting(std::string_view tool, std::string_view field) const override;
  PasswordAnswer machine_password(std::string_view tool) const override;
  SettingAnswer machine_setting_for(std::string_view tool, std::string_view field,
                                    const std::optional<std::string>& machine) const override;
  PasswordAnswer machine_password_for(std::string_view tool,
                                      const std::optional<std::string>& machine) const override;
  bool password_kept_back(std::string_view tool) const override;
  std::string settings_page(std::string_view tool, std::string_view field) const override;

 private:
  const LaunchSettings& caller_;
  const std::optional<std::string>& machine_;
};

// The plan of the request's destination, or one line for the user; nothing has started.
[[nodiscard]] PlanResult plan_for_destination(const RunRequest& request,
                                              const LaunchSettings& settings);

// The program an emulator destination would start, for the settings pages.
[[nodiscard]] std::expected<std::string, std::string> program_for_destination(
    const LaunchSettings& settings, std::string_view destination);

// A bare name (no "/" and no "\") passes unseen; a path must name an existing file that is not
// a folder.
[[nodiscard]] std::expected<std::string, std::string> check_program(const LaunchSettings& settings,
                                                                    std::string_view tool,
                                                                    std::string_view display_name,
                                                                    std::string candidate);

}  // namespace run
