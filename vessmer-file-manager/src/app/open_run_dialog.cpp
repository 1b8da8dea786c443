/*
 * Keeps the run dialog and its overlay in step: opening stores the choice and shows the overlay,
 * taking empties the choice but leaves an overlay of another kind alone.
 */
#include "vessmer-file-manager/src/app/open_run_dialog.hpp"

#include <utility>

#include "vessmer-file-manager/src/app/state.hpp"

namespace run {

void open_run_dialog(app::FileManager& fm, RunChoice choice) {
  fm.run.run_choice = std::move(choice);
  fm.context_menu.reset();
  fm.picker_filter.reset();
  fm.mutation_dialog.reset();
  fm.overlay = kRunSetupOverlay;
}

std::optional<RunChoice> take_run_dialog(app::FileManager& fm) {
  std::optional<RunChoice> open = std::exchange(fm.run.run_choice, std::nullopt);
  if (fm.overlay == kRunSetupOverlay) fm.overlay = app::kNoOverlay;
  return open;
}

}  // namespace run
