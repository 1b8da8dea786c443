/*
 * Keeps emulator and tool locations as drafts in fm until a save action writes them to the shared
 * setup. A refresh loads that setup and rebuilds the drafts together with a saved copy, and saving
 * compares the two to find what changed. After a successful write the state is read back from the
 * setup, so drafts and saved values agree again, while a failed write leaves the drafts as typed.
 * The two Amiga emulator choices take another path: they go into fm.config and the settings file.
 */
#include "vessmer-file-manager/src/app/settings/emulator_settings.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/fm_setup/fm_setup.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/run/tool_fields.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace run {

using app::FileManager;
using app::Task;

// Named apart so that the library's unity batches never meet another source's helpers.
namespace tool_loc {
namespace {

// An unset PATH gives none, while one set to nothing gives an empty view. The view points into the
// process environment, so it holds only until PATH is changed there.
std::optional<std::string_view> path_value() {
  if (const char* value = std::getenv("PATH")) return std::string_view(value);
  return std::nullopt;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  // For "  ab " first is 2 and the last non-blank is 3, so 3 - 2 + 1 = 2 characters are kept. Text
  // of blanks alone must return early, because substr throws when it starts at npos.
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlank) - first + 1));
}

bool path_exists(const std::string& path) {
  // With an error code the check does not throw: a path that cannot be examined, say for lack of
  // permission, counts as absent.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

void save_choice(FileManager& fm, std::uint8_t emulator, bool floppy) {
  if (fm.config_read_error) {
    app::push_notice(fm,
                     floppy ? "The config file could not be read, so the floppy emulator choice "
                              "cannot be saved."
                            : "The config file could not be read, so the Amiga emulator choice "
                              "cannot be saved.",
                     2);
    return;
  }
  // An emulator number past the table is dropped without a notice. It must not reach the indexing
  // below.
  if (emulator >= kEmulators.size()) return;
  // The run settings are optional and are created by the first choice saved.
  if (!fm.config.run) fm.config.run.emplace();
  (floppy ? fm.config.run->floppy_emulator : fm.config.run->amiga) =
      std::string(kEmulators[emulator].tool_key);
  app::save_config(fm);
}

}  // namespace
}  // namespace tool_loc

// Works on local maps and replaces the edits, saved values and setup only after the load has
// succeeded. The early return therefore leaves the user's edits in place beside the error.
void refresh_tool_locations(FileManager& fm) {
  fm_state::EmulatorSettings& model = fm.run.emulator_settings;
  auto loaded = setup_store::load(fm.setup_path);
  if (!loaded) {
    model.error = loaded.error().message;
    return;
  }
  std::map<fm_state::ToolField, std::string> saved;
  std::map<fm_state::ToolField, fm_state::ManagedPath> managed;
  for (std::uint8_t emulator = 0; emulator < kEmulators.size(); ++emulator) {
    const std::string tool(kEmulators[emulator].tool_key);
    for (const EmulatorField& field : emulator_fields(emulator)) {
      const fm_state::ToolField key{tool, std::string(field.key)};
      // A field without a saved value gets no entry at all, which SaveToolSettings relies on to
      // tell an unset field from one that was saved.
      if (auto value = setup_store::tool_setting(*loaded, tool, field.key)) saved[key] = *value;
      if (auto path = setup_store::managed_tool_setting(*loaded, tool, field.key))
        managed[key] = {*path, tool_loc::path_exists(*path)};
    }
  }
  // Stands in when fm has no keychain, since the launch settings are built over a Keychain object
  // either way. Being static, it outlives the settings made from it here.
  static const std::shared_ptr<keychain::Keychain> no_keychain = keychain::unsupported();
  const auto settings = setup_store::SetupLaunchSettings::over(
      *loaded, fm.keychain ? *fm.keychain : *no_keychain, std::nullopt,
      fm.surface == app::SurfaceKind::OwnWindow ? "Emulators" : "Machine");
  const std::optional<std::string_view> path = tool_loc::path_value();
  for (std::uint8_t emulator = 0; emulator < kEmulators.size(); ++emulator) {
    model.readiness[emulator] = emulator_program(settings, path, emulator);
    // Emulators numbered below kAmiberry have no floppy readiness, so theirs stays empty.
    model.floppy_readiness[emulator].reset();
    if (emulator >= kAmiberry)
      model.floppy_readiness[emulator] = floppy_emulator_program(settings, path, emulator);
  }
  model.error.reset();
  // Edits and saved values start out equal, so a save straight after a refresh finds nothing to
  // write. The copy has to come before saved is moved away.
  model.tool_edits = saved;
  model.saved_tool_values = std::move(saved);
  // Moved only now because the readiness above is worked out from loaded.
  model.setup = std::move(*loaded);
  model.managed_paths = std::move(managed);
}

void set_up_emulator(FileManager& fm) {
  // Taken on both surfaces, so the run dialog that led here is gone before the settings appear.
  // Only the workbench branch then looks at what it held.
  std::optional<RunChoice> open = take_run_dialog(fm);
  if (fm.surface == app::SurfaceKind::OwnWindow) {
    fm.settings_section = 2;
    refresh_tool_locations(fm);
    fm.overlay = 1;
    return;
  }
  // The table's size stands for "not known yet", as it is no valid index. It stays so when no
  // dialog was open or the dialog was about something else, and the configured Amiga emulator is
  // used instead.
  std::uint8_t emulator = kEmulators.size();
  if (open) {
    if (const auto* not_set_up = std::get_if<dialog::EmulatorNotSetUp>(&open->dialog))
      emulator = not_set_up->emulator;
  }
  if (emulator >= kEmulators.size()) emulator = amiga_emulator_index(fm.config.run, fm.setup_path);
  fm.overlay = app::kNoOverlay;
  fm.host_requests.push_back(
      app::host_request::OpenMachineSettings{std::string(kEmulators[emulator].tool_key)});
}

Task tool_location_action(FileManager& fm, action::SetUpEmulator&) {
  set_up_emulator(fm);
  return {};
}

Task tool_location_action(FileManager& fm, action::EditToolSetting& edit) {
  fm.run.emulator_settings.tool_edits[{edit.tool, edit.field}] = std::move(edit.value);
  return {};
}

Task tool_location_action(FileManager&, action::ChooseToolPath& choose) {
  return choose_path_task(std::move(choose.tool), std::move(choose.field), choose.folder);
}

Task tool_location_action(FileManager& fm, action::ToolPathChosen& chosen) {
  // A result without a path leaves the field's current edit alone. A chosen path becomes an
  // unsaved edit, just like typed text.
  if (chosen.value)
    fm.run.emulator_settings.tool_edits[{chosen.tool, chosen.field}] = std::move(*chosen.value);
  return {};
}

Task tool_location_action(FileManager& fm, action::SaveToolSettings&) {
  fm_state::EmulatorSettings& model = fm.run.emulator_settings;
  std::vector<fm_setup::ToolSetting> changed;
  for (const auto& [key, value] : model.tool_edits) {
    const auto saved = model.saved_tool_values.find(key);
    // A field counts as changed if it was never saved or its text differs. With tool path "a"
    // saved and edits of "a" for it and "b" for an unsaved field, only "b" is written.
    if (saved == model.saved_tool_values.end() || saved->second != value)
      changed.push_back({key.first, key.second, value});
  }
  if (changed.empty()) return {};
  if (auto saved = fm_setup::save_tools(fm.setup_path, changed); !saved) {
    model.error = saved.error().message;
    // Returning before the refresh keeps the edits, so the user can correct them and save again.
    return {};
  }
  // Makes the new values the saved ones and works out the readiness again with them.
  refresh_tool_locations(fm);
  app::push_notice(fm, "Emulator locations saved.", 0);
  return {};
}

Task tool_location_action(FileManager& fm, action::SaveAmigaEmulator& save) {
  tool_loc::save_choice(fm, save.emulator, false);
  return {};
}

Task tool_location_action(FileManager& fm, action::SaveFloppyEmulator& save) {
  tool_loc::save_choice(fm, save.emulator, true);
  return {};
}

Task tool_location_action(FileManager& fm, action::EditEtherloadLocation& edit) {
  fm.etherload_draft = std::move(edit.text);
  return {};
}

Task tool_location_action(FileManager& fm, action::SaveEtherloadLocation&) {
  // The raw draft is compared, while the trimmed text is what gets written.
  if (fm.etherload_draft == fm.etherload_saved || !machines::shared_setup_writable(fm)) return {};
  if (auto saved =
          fm_setup::etherload_program(fm.setup_path, tool_loc::trimmed(fm.etherload_draft));
      !saved) {
    fm.connect_error = app::Notice{saved.error().message, 2};
    app::push_notice(fm, saved.error().message, 2);
    return {};
  }
  machines::refresh_shared_setup(fm);
  // Clears the error an earlier failed attempt left behind.
  fm.connect_error.reset();
  app::push_notice(fm, "etherload location saved.", 0);
  return {};
}

Task tool_location_action(FileManager& fm, action::EditVaradaDrawer& edit) {
  fm.drawer_draft = std::move(edit.text);
  return {};
}

Task tool_location_action(FileManager& fm, action::SaveVaradaDrawer&) {
  if (fm.drawer_draft == fm.drawer_saved || !machines::shared_setup_writable(fm)) return {};
  const std::string drawer = tool_loc::trimmed(fm.drawer_draft);
  auto saved = fm_setup::save_machine(fm.setup_path, drawer);
  if (!saved) {
    fm.connect_error = app::Notice{saved.error().message, 2};
    app::push_notice(fm, saved.error().message, 2);
    return {};
  }
  // The result has two layers: a failed write was handled above, and a success without a name
  // means no machine was there to update. That is a level 1 notice, not a failure.
  if (!*saved) {
    constexpr std::string_view kNoApollo =
        "No Apollo is saved, so there is no deploy drawer to set. Connect one first.";
    fm.connect_error = app::Notice{std::string(kNoApollo), 1};
    app::push_notice(fm, std::string(kNoApollo), 1);
    return {};
  }
  machines::refresh_shared_setup(fm);
  fm.connect_error.reset();
  // The inner value is the machine's name. A drawer of blanks is trimmed to nothing, and the
  // notice then names Personal:Sources.
  app::push_notice(fm,
                   **saved + ": deploy drawer saved (" +
                       (drawer.empty() ? std::string("Personal:Sources") : drawer) + ").",
                   0);
  return {};
}

}  // namespace run

namespace settings_page {

void choose_section(app::FileManager& fm, std::uint8_t section) {
  if (section != 2) {
    fm.settings_section = section;
    return;
  }
  if (fm.surface != app::SurfaceKind::OwnWindow) {
    run::set_up_emulator(fm);
    return;
  }
  // Refreshing only on entry matters because a refresh drops unsaved edits: choosing the section
  // again while it is shown keeps them.
  if (fm.settings_section != 2) run::refresh_tool_locations(fm);
  fm.settings_section = 2;
}

}  // namespace settings_page
