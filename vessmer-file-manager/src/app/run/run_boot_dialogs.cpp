/*
 * Gathers what a boot question needs and opens it as the run dialog. The shared setup and the
 * launch settings are read first, and a failure of either ends in a notice. Next the emulator is
 * settled and its program looked up, and a missing program opens the set-up dialog instead. Last,
 * the configurations found and the remembered answers fill the dialog.
 */
#include "vessmer-file-manager/src/app/run/run_boot_dialogs.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/app/run/run_selected.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace run {
namespace {

void open_boot_dialog(app::FileManager& fm, const std::filesystem::path& path,
                      std::string_view name_view, bool hard_disk) {
  const std::string name(name_view);
  const std::string failure = (hard_disk ? "Could not run " : "Could not boot ") + name + ": ";
  auto setup = setup_store::load(fm.setup_path);
  if (!setup) {
    app::push_notice(fm, failure + setup.error().text(), 2);
    return;
  }
  auto settings = launch_settings(fm);
  if (!settings) {
    app::push_notice(fm, failure + settings.error(), 2);
    return;
  }
  // Stays empty when PATH is not set, which differs from a PATH set to an empty text.
  std::optional<std::string_view> path_value;
  if (const char* value = std::getenv("PATH")) path_value = value;

  const std::optional<config::RunSettings>& run = fm.config.run;
  std::optional<std::string_view> stored;
  if (run && run->floppy_emulator) stored = *run->floppy_emulator;
  std::uint8_t emulator = resolve_amiga_emulator(stored, *setup);
  // Whatever other emulator is stored for floppies, a hard-disk file falls back to Amiberry unless
  // WinUAE was chosen.
  if (hard_disk && emulator != kWinUae) emulator = kAmiberry;

  ProgramCheck program = floppy_emulator_program(*settings, path_value, emulator);
  if (!program) {
    open_run_dialog(fm, RunChoice{dialog::EmulatorNotSetUp{emulator, std::move(program.error())}});
    return;
  }
  ConfigCandidates found = find_emulator_configs(*setup, emulator);

  const std::optional<std::string>& remembered =
      run ? (hard_disk ? run->hdf_config : run->floppy_config) : std::nullopt;
  // Index into found.configs. A remembered path that is no longer among them leaves the first one
  // selected; with no configurations at all it is still 0, which the confirmation refuses.
  std::uint64_t selected = 0;
  if (remembered) {
    for (std::uint64_t i = 0; i < found.configs.size(); ++i) {
      if (found.configs[i].native() == *remembered) {
        selected = i;
        break;
      }
    }
  }
  // The meaning depends on the image: for a hard disk 1 is attach and 0 boot, for a floppy it is
  // the drive number, so "df2" gives 2 and an unknown text gives 0.
  std::uint8_t choice = 0;
  if (hard_disk) {
    choice = run && run->hdf_mode == std::optional<std::string>("attach") ? 1 : 0;
  } else if (run && run->floppy_drive) {
    for (std::uint8_t drive = 0; drive < 4; ++drive) {
      if (*run->floppy_drive == "df" + std::to_string(drive)) {
        choice = drive;
        break;
      }
    }
  }

  dialog::BootChoice boot;
  boot.path = path;
  boot.name = name;
  boot.title = (hard_disk ? "Run " : "Boot ") + name + " in " +
               std::string(kEmulators.at(emulator).display_name);
  boot.configurations = std::move(found.configs);
  boot.folders_searched = std::move(found.folders);
  RunDialog opened = hard_disk ? RunDialog(dialog::HdfBoot{std::move(boot)})
                               : RunDialog(dialog::FloppyBoot{std::move(boot)});
  open_run_dialog(fm, RunChoice{std::move(opened), selected, choice, emulator});
}

}  // namespace

void open_floppy_boot_dialog(app::FileManager& fm, const std::filesystem::path& path,
                             std::string_view name) {
  open_boot_dialog(fm, path, name, false);
}

void open_hdf_boot_dialog(app::FileManager& fm, const std::filesystem::path& path,
                          std::string_view name) {
  open_boot_dialog(fm, path, name, true);
}

}  // namespace run
