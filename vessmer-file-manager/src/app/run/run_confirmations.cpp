/*
 * Carries out the four confirmed run dialogs along one path. The answered dialog is taken out of
 * the state, so it is closed even when a later step fails. Launch settings are then loaded, a plan
 * is built for the chosen program and the plan is dispatched; a failure on the way posts a notice
 * and ends there. A plan that was executed posts a started or sending notice. The answers are
 * remembered last, after the dispatch did not fail, so a failed start leaves the earlier choices
 * in place.
 */
#include "vessmer-file-manager/src/app/run/run_confirmations.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/app/run/run_dispatch.hpp"
#include "vessmer-file-manager/src/app/run/run_selected.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/run/confirmations.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/src/run/emulator_launchers.hpp"
#include "vessmer-run/src/run/hdf_boot.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "zqm-core/src/config.hpp"

namespace run {
// The steps the four confirmations share, named apart from other sources built with this one.
namespace confirming {

using app::FileManager;

// The open dialog when it is of that kind (and, for a boot, has a configuration selected),
// taken: the run dialog and the overlay are closed.
template <class Dialog>
std::optional<std::pair<Dialog, RunChoice>> take_answered(FileManager& fm) {
  if (!fm.run.run_choice) return std::nullopt;
  // Points into the stored choice, so it must not be used once take_run_dialog below has emptied
  // that choice.
  const auto* open = std::get_if<Dialog>(&fm.run.run_choice->dialog);
  if (!open) return std::nullopt;
  if constexpr (std::is_base_of_v<dialog::BootChoice, Dialog>) {
    // Boot dialogs must have a configuration to start with. For an empty list index 0 is already
    // out of range, so the dialog stays open and nothing runs.
    if (fm.run.run_choice->selected_config >= open->configurations.size()) return std::nullopt;
  }
  std::optional<RunChoice> taken = take_run_dialog(fm);
  fm.overlay = app::kNoOverlay;
  // Moves the dialog out of the choice. The choice returned beside it is good for its selected
  // index, answer and emulator, but its own dialog has been moved from.
  Dialog answered = std::get<Dialog>(std::move(taken->dialog));
  return std::pair{std::move(answered), std::move(*taken)};
}

// The run section, made with every field empty when the file had none, to remember into; none
// while the settings file could not be read, whose choices are then not remembered.
config::RunSettings* remembering(FileManager& fm) {
  // Null tells the caller to skip both the remembering and the save, so a settings file that could
  // not be read is not overwritten from here.
  if (fm.config_read_error) return nullptr;
  if (!fm.config.run) fm.config.run = config::RunSettings{};
  return &*fm.config.run;
}

// What a dispatched plan means for the notices: whether it failed, with the failure posted.
bool failed(FileManager& fm, const DispatchResult& result, const std::string& failure) {
  // Posts the notice itself, so callers just return on true. Other outcomes give false, including
  // those that are not Executed.
  if (const auto* f = std::get_if<dispatched::Failed>(&result)) {
    app::push_notice(fm, failure + f->text, 2);
    return true;
  }
  return false;
}

}  // namespace confirming

using app::FileManager;

void confirm_floppy_boot(FileManager& fm) {
  auto answered = confirming::take_answered<dialog::FloppyBoot>(fm);
  if (!answered) return;
  // References into answered, as is config below; they stay valid because answered lives until the
  // function ends.
  const auto& [boot, values] = *answered;
  const std::filesystem::path& config = boot.configurations[values.selected_config];
  const std::uint8_t drive = values.choice;
  // The emulator that really boots the floppy may differ from the one in the dialog, so the name
  // in the notices and the plan both follow this value.
  const std::uint8_t booted = floppy_boot_emulator(values.emulator);
  const std::string emulator(kEmulators.at(booted).display_name);
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, "Could not boot " + boot.name + ": " + settings.error(), 2);
    return;
  }
  PlanResult plan = booted == kFsUae    ? plan_fsuae_floppy(*settings, boot.path, config, drive)
                    : booted == kWinUae ? plan_winuae_floppy(*settings, boot.path, config, drive)
                                        : plan_amiberry_floppy(*settings, boot.path, config, drive);
  const std::string failure = "Could not boot " + boot.name + " in " + emulator + ": ";
  if (!plan) {
    app::push_notice(fm, failure + plan.error(), 2);
    return;
  }
  const DispatchResult result = dispatch_titled_plan(fm, std::move(*plan), emulator, boot.name);
  if (confirming::failed(fm, result, failure)) return;
  // Other outcomes that did not fail post no started notice, yet the choices are still remembered
  // below.
  if (std::holds_alternative<dispatched::Executed>(result)) {
    app::push_notice(fm,
                     "Started " + emulator + " with " + boot.name + " in " + drive_label(drive) +
                         " (" + config_label(config) + ")",
                     0);
  }
  if (config::RunSettings* run = confirming::remembering(fm)) {
    run->floppy_config = config.string();
    run->floppy_drive = remembered_drive(drive);
    app::save_config(fm);
  }
}

void confirm_hdf_boot(FileManager& fm) {
  auto answered = confirming::take_answered<dialog::HdfBoot>(fm);
  if (!answered) return;
  const auto& [boot, values] = *answered;
  const std::filesystem::path& config = boot.configurations[values.selected_config];
  const bool winuae = hdf_boot_emulator(values.emulator) == kWinUae;
  const std::string emulator(kEmulators.at(hdf_boot_emulator(values.emulator)).display_name);
  // 0 boots the image; every other value attaches it.
  const amiberry::hdf::Mode mode =
      values.choice == 0 ? amiberry::hdf::Mode::Boot : amiberry::hdf::Mode::Attach;
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, "Could not run " + boot.name + ": " + settings.error(), 2);
    return;
  }
  const std::string failure = "Could not run " + boot.name + " in " + emulator + ": ";
  // The derived boot configuration goes beside the settings file; without a home folder there
  // is no such place, and the current folder is not one.
  if (!fm.config_path && mode == amiberry::hdf::Mode::Boot) {
    app::push_notice(fm, failure + std::string(config::no_home_status()), 2);
    return;
  }
  // The folder that holds the settings file: "/a/b/settings" gives "/a/b". A bare file name, or no
  // path when attaching, gives the current folder.
  const std::filesystem::path folder =
      fm.config_path && fm.config_path->has_parent_path() ? fm.config_path->parent_path() : ".";
  PlanResult plan = winuae ? plan_winuae_hdf(*settings, boot.path, config, mode, folder)
                           : plan_amiberry_hdf(*settings, boot.path, config, mode, folder);
  if (!plan) {
    app::push_notice(fm, failure + plan.error(), 2);
    return;
  }
  const DispatchResult result = dispatch_titled_plan(fm, std::move(*plan), emulator, boot.name);
  if (confirming::failed(fm, result, failure)) return;
  if (std::holds_alternative<dispatched::Executed>(result)) {
    app::push_notice(fm,
                     "Started " + emulator + " with " + boot.name + " (" +
                         std::string(hdf_mode_label(values.choice)) + ")",
                     0);
  }
  if (config::RunSettings* run = confirming::remembering(fm)) {
    run->hdf_config = config.string();
    // Stored as text, which the boot dialog compares with "attach" when it next preselects an
    // answer.
    run->hdf_mode = std::string(remembered_hdf_mode(values.choice));
    app::save_config(fm);
  }
}

void confirm_xemu_mount(FileManager& fm) {
  auto answered = confirming::take_answered<dialog::XemuMount>(fm);
  if (!answered) return;
  // This dialog has no configuration list, so the choice taken with it is not needed;
  // mount_and_run in the dialog itself holds the answer.
  const dialog::XemuMount& mount = answered->first;
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, "Could not run " + mount.name + ": " + settings.error(), 2);
    return;
  }
  const std::string failure = "Could not run " + mount.name + " in Xemu: ";
  // The same flag decides the plan, the wording of the notice and the mode remembered, so the
  // three agree.
  PlanResult plan = plan_xemu_disk(*settings, mount.path, mount.mount_and_run);
  if (!plan) {
    app::push_notice(fm, failure + plan.error(), 2);
    return;
  }
  const DispatchResult result = dispatch_titled_plan(fm, std::move(*plan), "Xemu", mount.name);
  if (confirming::failed(fm, result, failure)) return;
  if (std::holds_alternative<dispatched::Executed>(result)) {
    app::push_notice(fm,
                     "Started Xemu with " + mount.name + " (" +
                         (mount.mount_and_run ? "Mount and run first program" : "Mount") + ")",
                     0);
  }
  if (config::RunSettings* run = confirming::remembering(fm)) {
    run->d81_mode = std::string(remembered_mount_mode(mount.mount_and_run));
    app::save_config(fm);
  }
}

void confirm_ultimate_mount(FileManager& fm) {
  auto answered = confirming::take_answered<dialog::UltimateMount>(fm);
  if (!answered) return;
  const dialog::UltimateMount& mount = answered->first;
  // Built before the settings are loaded, because here every failure uses the same opening words.
  const std::string failure = "Could not mount " + mount.name + ": ";
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, failure + settings.error(), 2);
    return;
  }
  PlanResult plan = c64u::plan_mount(*settings, mount.path, mount.mount_and_run);
  if (!plan) {
    app::push_notice(fm, failure + plan.error(), 2);
    return;
  }
  const DispatchResult result =
      dispatch_titled_plan(fm, std::move(*plan), "C64 Ultimate", mount.name);
  if (confirming::failed(fm, result, failure)) return;
  if (std::holds_alternative<dispatched::Executed>(result)) {
    // Set when the plan was executed, so a later report from the machine can be tied to this file.
    // The notice says the file is being sent, not that it started.
    fm.run.pending_remote_run = mount.name;
    app::push_notice(fm, "Sending " + mount.name + " to the C64 Ultimate\u2026", 1);
  }
  // The mode is saved right after the dispatch, without waiting for the outcome of the remote run.
  if (config::RunSettings* run = confirming::remembering(fm)) {
    run->ultimate_disk_mode = std::string(remembered_mount_mode(mount.mount_and_run));
    app::save_config(fm);
  }
}

}  // namespace run
