/*
 * Applies a change to fm.config first and writes it through save_config after, so a caller needs
 * no save of its own.
 */
#include "vessmer-file-manager/src/app/saving.hpp"

#include <string>

#include "vessmer-file-manager/src/app/focus_and_scroll.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/places/places.hpp"

namespace app {

void save_config(FileManager& fm) {
  static_cast<void>(config::save_settings(fm.surface, fm.config_path, fm.config, fm.config_as_read,
                                          {fm.config_read_error, fm.migration_error}));
}

void toggle_menu_bar(FileManager& fm, bool show) {
  const bool own_window = fm.surface == SurfaceKind::OwnWindow;
  fm.config.show_menu_bar = show && own_window;
  // The bar's menu state is closed with the bar, and in a workbench pane whatever show says, so no
  // menu stays open without a bar.
  if (!show || !own_window) fm.menu_bar_state = menu::Closed{};
  if (own_window) save_config(fm);
}

toolkit::WidgetId pane_scroll_id(Side side) {
  return side == Side::Right ? "fm-pane-tree-scroll-right" : "fm-pane-tree-scroll-left";
}

Task record_location(FileManager& fm, Side side) {
  ++fm.nav_generation[index_of(side)];
  std::optional<config::Place> place = places::place_of_location(pane_of(fm, side).location.id);
  // The recents are updated before place is moved away below. A location without a place adds no
  // recent and clears the side's last place.
  if (place) places::record_recent(fm.config, *place);
  (side == Side::Right ? fm.config.last_right : fm.config.last_left) = std::move(place);
  save_config(fm);
  return pane::scroll_tree_to_top(side);
}

}  // namespace app
