/*
 * Turns a target's chosen run destination into a run plan. by_id finds the destination in a fixed
 * table, and its plan passes the planner a request built by run_context together with a
 * TargetLaunchSettings that answers the planner's questions. Those answers look at the target's
 * own settings first and then at the machine the target resolves to. The address and the password
 * must follow the same order, or a password could be paired with a host it does not belong to.
 * TargetLaunchSettings keeps a reference to the build context, so the context must outlive it.
 */
#include "tollix/src/build/run_targets.hpp"

#include <algorithm>
#include <array>

#include "platform/src/ascii_case.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace run_targets {
namespace {

// Without the session's keychain a stored password cannot be read, and says so.
const keychain::Keychain& no_keychain() {
  // Created on the first call and kept until the program ends, so the returned reference stays
  // valid for every caller.
  static const std::shared_ptr<keychain::Keychain> none = keychain::unsupported();
  return *none;
}

// Whether the tool's requests go somewhere other than the machine's address: the target holds a
// host or an address of its own (any value, a blank one too) that is not the machine's.
bool sent_elsewhere(const toolchains::BuildContext& context, std::string_view tool,
                    const setup_store::SetupMachine& machine) {
  // One differing field is enough, so both names are checked. With a machine address of "amiga",
  // an own host of " Amiga " counts as the same place, because both sides are trimmed and ASCII
  // case is ignored, while an own host of "amiga2" returns true.
  for (const std::string_view field : {std::string_view("host"), std::string_view("address")}) {
    if (!machine_settings::target_holds(context, tool, field)) continue;
    const std::optional<std::string> own =
        machine_settings::resolve_tool_setting(context, tool, field);
    const std::string_view trimmed = own ? zqm::unicode::trim(*own) : std::string_view();
    // The order matters: the machine's address is dereferenced only after it is known to exist. A
    // machine without an address cannot match, so a field the target holds then counts as
    // elsewhere.
    if (trimmed.empty() || !machine.address ||
        !platform::equal_ignoring_ascii_case(trimmed, zqm::unicode::trim(*machine.address)))
      return true;
  }
  // Reached when the target holds neither field, or when each one it holds matches the machine.
  // Holding neither gives false even for a machine that has no address.
  return false;
}

}  // namespace

// Looks up both candidates, the target's own value and the one from the shared setup, and leaves
// the choice between them to resolve_tool_path. Unlike machine_setting, it does not ask for the
// target's machine first.
run::SettingAnswer TargetLaunchSettings::tool_path(std::string_view tool,
                                                   std::string_view field) const {
  return setup_store::resolve_tool_path(
      tool, machine_settings::resolve_tool_setting(context_, tool, field),
      setup_store::managed_tool_setting(context_.setup, tool, field), "Machine");
}

TargetLaunchSettings::TargetLaunchSettings(const toolchains::BuildContext& context)
    : context_(context) {}

// Gives three kinds of answer: an error when the machine cannot be resolved, nullopt when there is
// no value, and otherwise the text. Callers must keep the first two apart.
run::SettingAnswer TargetLaunchSettings::machine_setting(std::string_view tool,
                                                         std::string_view field) const {
  // A chosen machine that is gone fails the field even where the target holds it itself.
  auto machine = machine_settings::target_machine(context_, tool);
  if (!machine) return std::unexpected(std::move(machine.error()));
  // A field the target holds is settled inside this block, even when it is blank. A host of "  "
  // therefore gives nullopt and does not fall back to the machine's address, which agrees with
  // sent_elsewhere treating a blank value as elsewhere.
  if (machine_settings::target_holds(context_, tool, field)) {
    const std::optional<std::string> own =
        machine_settings::resolve_tool_setting(context_, tool, field);
    const std::string_view trimmed = own ? zqm::unicode::trim(*own) : std::string_view();
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  if (*machine) {
    // A machine stores one address, and it answers for both field names, since tools differ in
    // which of the two they ask for.
    if ((field == "address" || field == "host") && (*machine)->address) return (*machine)->address;
    if (field == "drawer" && (*machine)->drawer) return (*machine)->drawer;
  }
  // The default drawer applies with or without a machine, as long as neither the target nor the
  // machine supplies one. A blank drawer held by the target has already returned nullopt above and
  // does not get this default.
  if (tool == "apollo" && field == "drawer") return std::string("Personal:Sources");
  return std::nullopt;
}

// A stored password goes only to its own machine's address: a project names hosts of its own,
// and one made by someone else would otherwise receive the password of the user's machine.
run::PasswordAnswer TargetLaunchSettings::machine_password(std::string_view tool) const {
  auto machine = machine_settings::target_machine(context_, tool);
  if (!machine) return std::unexpected(std::move(machine.error()));
  if (!*machine) return std::nullopt;
  // Checked before the keychain is touched, so a password that will not be sent is not read
  // either. The answer is nullopt and not an error; password_kept_back lets a caller tell this
  // case from a machine that has no password.
  if (sent_elsewhere(context_, tool, **machine)) return std::nullopt;
  auto password =
      keychain::machine_password(context_.keychain ? *context_.keychain : no_keychain(), **machine);
  // A keychain failure is passed on as an error under the machine's name, so it is not mistaken
  // for a missing password.
  if (!password) return std::unexpected((*machine)->name + " password: " + password.error().text());
  return std::move(*password);
}

// The planner's machine name is not used: the target's own choice decides.
run::SettingAnswer TargetLaunchSettings::machine_setting_for(
    std::string_view tool, std::string_view field, const std::optional<std::string>&) const {
  return machine_setting(tool, field);
}

run::PasswordAnswer TargetLaunchSettings::machine_password_for(
    std::string_view tool, const std::optional<std::string>&) const {
  return machine_password(tool);
}

// Applies the same test as machine_password but relies on the has_password flag, so the keychain
// is not read. A machine that cannot be resolved gives false here; its error text comes from the
// other methods.
bool TargetLaunchSettings::password_kept_back(std::string_view tool) const {
  auto machine = machine_settings::target_machine(context_, tool);
  return machine && *machine && (*machine)->has_password &&
         sent_elsewhere(context_, tool, **machine);
}

// Goes by whether the target holds the field, not by its value, so a blank entry still leads to
// the "Target" page, where it can be filled in or removed.
std::string TargetLaunchSettings::settings_page(std::string_view tool,
                                                std::string_view field) const {
  return machine_settings::target_holds(context_, tool, field) ? "Target" : "Machine";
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
  // The target's settings are grouped by destination key. The machine stays nullopt when the group
  // is absent, is not an object, has no "machine" entry or holds something other than text there;
  // none of these is reported as an error.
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

// The field arrays have static storage because each Destination keeps only a span over its array.
// An array with a shorter life would leave that span dangling.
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
  // Stores views of both arguments and copies neither, so the key and the fields must outlive the
  // object. The string literals and constexpr arrays used in kTable do.
  constexpr Destination(std::string_view key, std::span<const SettingField> fields)
      : key_(key), fields_(fields) {}
  std::expected<run::RunPlan, std::string> plan(const toolchains::BuildContext& context,
                                                const build::Artifact& artifact) const override {
    // The settings object is a temporary that is destroyed when this statement ends, so the
    // returned plan must not hold a reference to it.
    return run::plan_for_destination(machine_settings::run_context(context, key_, artifact),
                                     TargetLaunchSettings(context));
  }
  std::span<const SettingField> settings_fields() const override { return fields_; }
  std::string_view key() const { return key_; }

 private:
  std::string_view key_;
  std::span<const SettingField> fields_;
};

// A new destination needs an entry here and a larger array size. It also needs its key in
// kRunTargetOrder, because tool_setting_fields walks that list and not this table.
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

// Returns the address of a table element, which the caller does not own and must not delete. An
// unknown key gives nullptr, so the result has to be tested before use.
const RunTarget* by_id(std::string_view key) {
  for (const Destination& destination : kTable) {
    if (destination.key() == key) return &destination;
  }
  return nullptr;
}

std::string_view new_amiga_run_target(const toolchains::BuildContext& context,
                                      [[maybe_unused]] std::string_view template_choice) {
#if defined(_WIN32)
  // This result views the caller's text and is valid only as long as that text is, whereas the
  // other branch returns string literals.
  return template_choice;
#else
  const TargetLaunchSettings settings(context);
  // The order of the two checks sets the preference: when both emulators are ready, "fs-uae" wins.
  // Both literals are keys of kTable, so by_id finds them.
  if (run::fsuae_deploy_settings(settings)) return "fs-uae";
  if (run::amiberry_deploy_settings(settings)) return "amiberry";
  return "fs-uae";
#endif
}

}  // namespace run_targets
