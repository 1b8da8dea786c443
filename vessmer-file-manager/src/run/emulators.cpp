/*
 * Picks the emulator for a file and finds out what it needs to start. The Amiga choice comes from
 * the stored name or the setup, configurations come from folders derived from the setup's paths,
 * and the program checks take what the launch settings give and test a bare name against PATH.
 * Emulators are passed around as indexes into `kEmulators`; the functions that take one from
 * outside sort out unknown values before the table is read, and the helpers rely on that.
 */
#include "vessmer-file-manager/src/run/emulators.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/src/ascii_case.hpp"
#include "platform/src/process.hpp"
#include "vessmer-file-manager/src/config/config.hpp"
#include "vessmer-file-manager/src/run/text_file.hpp"
#include "vessmer-run/src/plan/run_plan.hpp"
#include "vessmer-run/src/run/amiga_launchers.hpp"
#include "vessmer-run/src/run/emulator_launchers.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace run {
namespace {

namespace fs = std::filesystem;

// The index goes into the table unchecked, so it must be 0 to 4.
bool is_set(const setup_store::SetupDocument& setup, std::uint8_t emulator,
            std::string_view field) {
  return setup_store::tool_setting(setup, kEmulators[emulator].tool_key, field).has_value();
}

// The folder of a setting's path, when it has one that is not empty.
std::optional<fs::path> parent_of_setting(const setup_store::SetupDocument& setup,
                                          std::uint8_t emulator, std::string_view field) {
  const std::optional<std::string> value =
      setup_store::tool_setting(setup, kEmulators[emulator].tool_key, field);
  if (!value) return std::nullopt;
  fs::path parent = fs::path(*value).parent_path();
  // A bare name such as `fs-uae` has no folder part, and its empty parent would not name a folder
  // to search.
  if (parent.empty()) return std::nullopt;
  return parent;
}

// A linear search keeps the folders in the order they were added, which is the order they are
// searched in.
void append_once(std::vector<fs::path>& folders, fs::path folder) {
  if (std::ranges::find(folders, folder) == folders.end()) folders.push_back(std::move(folder));
}

std::string lowered(std::string text) {
  for (char& c : text) c = platform::ascii_lower(c);
  return text;
}

bool holds_separator(std::string_view program) {
  return program.find_first_of("/\\") != std::string_view::npos;
}

ProgramCheck checked_on_path(const LaunchSettings& settings,
                             std::optional<std::string_view> path_value, std::uint8_t emulator,
                             ProgramCheck program) {
  if (!program) return program;
  // `/opt/fs-uae` passes without a PATH search, while a bare `fs-uae` passes only when it is found
  // there.
  if (holds_separator(*program) || is_on_path(*program, path_value)) return program;
  const Emulator& e = kEmulators[emulator];
  return std::unexpected(std::string(e.display_name) +
                         " is not set up: no program location is set, and `" + *program +
                         "` is not on this application's PATH. Set it in Settings ▸ " +
                         settings.settings_page(e.tool_key, "program") + ".");
}

ProgramCheck unknown(std::uint8_t emulator) {
  return std::unexpected("emulator " + std::to_string(emulator) + " is not an emulator");
}

}  // namespace

std::uint8_t resolve_amiga_emulator(std::optional<std::string_view> stored,
                                    const setup_store::SetupDocument& setup) {
  // An empty `stored` equals none of these names, and the match is exact, so `WinUAE` falls
  // through to the setup.
  if (stored == "amiberry") return kAmiberry;
  if (stored == "fs-uae") return kFsUae;
  if (stored == "winuae") return kWinUae;
  for (const std::uint8_t emulator : {kWinUae, kAmiberry, kFsUae})
    if (is_set(setup, emulator, "config")) return emulator;
  return kAmiberry;
}

std::uint8_t amiga_emulator_index(const std::optional<config::RunSettings>& run,
                                  const fs::path& setup_path) {
  // Kept in a local because `resolve_amiga_emulator` takes a view, and the text must last through
  // that call.
  const std::optional<std::string> stored = run ? run->amiga : std::nullopt;
  auto setup = setup_store::load(setup_path);
  return resolve_amiga_emulator(stored, setup ? *setup : setup_store::SetupDocument{});
}

ConfigCandidates find_emulator_configs(const setup_store::SetupDocument& setup,
                                       std::uint8_t emulator) {
  ConfigCandidates found;
  // An unknown index gives two empty lists, before the table is read.
  if (emulator >= kEmulators.size()) return found;
  // WinUAE keeps its configurations in a registry value; this system has no registry, so its
  // search starts with the folder beside its program.
  if (emulator == kWinUae) {
    // A program at `/opt/winuae/winuae.exe` gives `/opt/winuae/Configurations`, searched ahead of
    // the configuration setting's folder.
    if (auto folder = parent_of_setting(setup, emulator, "program"))
      append_once(found.folders, *folder / "Configurations");
  }
  if (auto folder = parent_of_setting(setup, emulator, "config"))
    append_once(found.folders, std::move(*folder));

  const std::string_view wanted = kEmulators[emulator].config_extension;
  for (const fs::path& folder : found.folders) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A folder that cannot be opened is passed over but stays in `folders`, which tells where the
    // search looked, not what it found.
    if (error) continue;
    for (const fs::directory_entry& entry : entries) {
      std::error_code status;
      if (!entry.is_regular_file(status) || status) continue;
      if (lower_extension(entry.path().filename().native()) != wanted) continue;
      found.configs.push_back(entry.path());
    }
  }
  // Directory order is unspecified, so the sort gives a steady list. By bytes `B.uae` would come
  // before `a.uae`; lowered, it comes after.
  std::ranges::stable_sort(found.configs, [](const fs::path& a, const fs::path& b) {
    return lowered(a.filename().native()) < lowered(b.filename().native());
  });
  return found;
}

bool is_on_path(std::string_view program, std::optional<std::string_view> path_value) {
  return platform::process::find_on_path(program, path_value).has_value();
}

ProgramCheck emulator_program(const LaunchSettings& settings,
                              std::optional<std::string_view> path_value, std::uint8_t emulator) {
  if (emulator >= kEmulators.size()) return unknown(emulator);
  return checked_on_path(settings, path_value, emulator,
                         program_for_destination(settings, kEmulators[emulator].tool_key));
}

ProgramCheck floppy_emulator_program(const LaunchSettings& settings,
                                     std::optional<std::string_view> path_value,
                                     std::uint8_t emulator) {
  // Each Amiga case and Xemu ask the settings through a function of their own, not by run
  // destination as `emulator_program` does. The default keeps an unknown index away from the table
  // that `checked_on_path` reads.
  switch (emulator) {
    case kVice:
      return std::unexpected(std::string("VICE is not an Amiga floppy emulator"));
    case kXemu:
      return checked_on_path(settings, path_value, emulator, xemu_program(settings));
    case kAmiberry:
      return checked_on_path(settings, path_value, emulator, amiberry_program(settings));
    case kFsUae:
      return checked_on_path(settings, path_value, emulator, fsuae_program(settings));
    case kWinUae:
      return checked_on_path(settings, path_value, emulator, winuae_program(settings));
    default:
      return unknown(emulator);
  }
}

fs::path resolve_emulator_program(std::string_view field, const fs::path& chosen) {
  if (field != "program" || lower_extension(chosen.native()) != "app") return chosen;
  std::error_code error;
  fs::directory_iterator entries(chosen / "Contents" / "MacOS", error);
  if (error) return chosen;
  std::optional<fs::path> only;
  for (const fs::directory_entry& entry : entries) {
    std::error_code status;
    if (!entry.is_regular_file(status) || status) continue;
    // A second regular file makes the choice ambiguous, so the bundle is kept as chosen.
    // `Amiberry` alone gives `Contents/MacOS/Amiberry`; `Amiberry` beside `helper` gives the
    // bundle's own path, and so does an empty folder.
    if (only) return chosen;
    only = entry.path();
  }
  return only.value_or(chosen);
}

}  // namespace run
