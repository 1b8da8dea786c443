/*
 * Holds at most one run dialog, in fm.run.run_choice: opening overwrites the previous one and
 * taking moves it out, so a choice is handed on once.
 */
#include "vessmer-file-manager/src/app/run_dialog.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "vessmer-file-manager/src/app/state.hpp"

namespace run {

void open_run_dialog(app::FileManager& fm, RunChoice choice) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "The machine question",         "The emulator set-up dialog", "The machine set-up dialog",
      "The floppy boot dialog",       "The hard-disk boot dialog",  "The Xemu mount dialog",
      "The C64 Ultimate mount dialog"};
  // Read before the move below, which may leave choice without its dialog. The number indexes
  // kNames, and at() throws for one past 6.
  const std::uint8_t opened = kind(choice);
  fm.run.run_choice = std::move(choice);
  fm.context_menu.reset();
  fm.picker_filter.reset();
  fm.mutation_dialog.reset();
  fm.overlay = app::kNoOverlay;
  app::push_notice(fm, std::string(kNames.at(opened)) + " is not built yet.", 1);
}

std::optional<RunChoice> take_run_dialog(app::FileManager& fm) {
  std::optional<RunChoice> open = std::exchange(fm.run.run_choice, std::nullopt);
  if (open && fm.overlay == 5) fm.overlay = app::kNoOverlay;
  return open;
}

}  // namespace run
