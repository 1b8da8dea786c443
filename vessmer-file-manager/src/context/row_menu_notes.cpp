/*
 * Answers the row menu from the shared setup document, which it only reads. The hard-disk choice
 * is derived from the floppy choice, so one stored setting steers both, while the machine note
 * looks up what the file's kind needs.
 */
#include "vessmer-file-manager/src/context/row_menu_notes.hpp"

#include "vessmer-file-manager/src/config/config.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/run/file_kind.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace run {

std::uint8_t floppy_emulator_index(const std::optional<config::RunSettings>& run,
                                   const setup_store::SetupDocument& setup) {
  // Missing run settings and an unset emulator both become nullopt, so the resolver sees a single
  // case of no choice.
  const std::optional<std::string> stored = run ? run->floppy_emulator : std::nullopt;
  return resolve_amiga_emulator(stored, setup);
}

std::uint8_t hdf_emulator_index(const std::optional<config::RunSettings>& run,
                                const setup_store::SetupDocument& setup) {
  // FS-UAE chosen for floppies therefore gives Amiberry here.
  return floppy_emulator_index(run, setup) == kWinUae ? kWinUae : kAmiberry;
}

std::optional<std::string> machine_item_note(std::uint16_t kind, std::string_view machine,
                                             const setup_store::SetupDocument& setup) {
  if (kind == static_cast<std::uint16_t>(ProgramKind::Mega65Program)) {
    // Either entry is enough; the note appears only when both are absent.
    const bool set = setup_store::tool_setting(setup, "mega65-etherload", "program") ||
                     setup_store::managed_tool_setting(setup, "mega65-etherload", "program");
    if (set) return std::nullopt;
    return "etherload is not set yet \u2014 this offers Set up\u2026";
  }
  // A kind not named here falls to c64u, so one that needs other hardware needs its own case
  // first.
  const setup_store::MachineKind needed =
      kind == static_cast<std::uint16_t>(ProgramKind::AmigaExecutable)
          ? setup_store::MachineKind::apollo
          : setup_store::MachineKind::c64u;
  if (setup_store::default_machine(setup, needed)) return std::nullopt;
  return "No " + std::string(machine) + " saved yet \u2014 this offers Set up\u2026";
}

}  // namespace run
