// Where a built program runs: the eight run destinations behind one interface, each planning a
// run from the build's context and the artifact, and listing its settings fields; and the
// request every destination hands to the run planners.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tollix/src/build/adapter.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"

namespace run_targets {

// The workbench's answers to the planners: tool fields from the target's own settings, else the
// shared setup (an installation the workbench made counts); machine fields from the target, else
// the machine it names or the kind's default; passwords from the keychain under that machine,
// and only for requests that go to that machine's own address, never to a host or an address
// the target names itself. A field lives on the "Target" page when the target holds it and on
// the "Machine" page otherwise.
class TargetLaunchSettings final : public run::LaunchSettings {
 public:
  explicit TargetLaunchSettings(const toolchains::BuildContext& context);
  run::SettingAnswer tool_path(std::string_view tool, std::string_view field) const override;
  run::SettingAnswer machine_setting(std::string_view tool, std::string_view field) const override;
  run::PasswordAnswer machine_password(std::string_view tool) const override;
  run::SettingAnswer machine_setting_for(std::string_view tool, std::string_view field,
                                         const std::optional<std::string>& machine) const override;
  run::PasswordAnswer machine_password_for(
      std::string_view tool, const std::optional<std::string>& machine) const override;
  bool password_kept_back(std::string_view tool) const override;
  std::string settings_page(std::string_view tool, std::string_view field) const override;

 private:
  const toolchains::BuildContext& context_;
};

}  // namespace run_targets

namespace machine_settings {

// The request for running the artifact on the run target of that key: the target's run
// arguments, and the machine its settings name for the key when that is text.
[[nodiscard]] run::RunRequest run_context(const toolchains::BuildContext& context,
                                          std::string_view key, const build::Artifact& artifact);

}  // namespace machine_settings

namespace run_targets {

// One run destination; stateless, shared.
class RunTarget {
 public:
  [[nodiscard]] virtual std::expected<run::RunPlan, std::string> plan(
      const toolchains::BuildContext& context, const build::Artifact& artifact) const = 0;
  [[nodiscard]] virtual std::span<const toolchains::SettingField> settings_fields() const = 0;

 protected:
  RunTarget() = default;
  ~RunTarget() = default;
};

// The destination of exactly that key (case-sensitive), or nothing.
[[nodiscard]] const RunTarget* by_id(std::string_view key);

// The Amiga emulator a new project runs on: the first of this platform's emulators whose deploy
// settings (program found, config a file, deploy folder there) resolve from the context, FS-UAE
// before Amiberry; the platform's default (FS-UAE) when none does. On Windows the template's own
// choice stays.
[[nodiscard]] std::string_view new_amiga_run_target(const toolchains::BuildContext& context,
                                                    std::string_view template_choice);

}  // namespace run_targets
