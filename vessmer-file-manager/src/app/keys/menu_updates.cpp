/*
 * Applies overlay, menu bar and notices messages to the File Manager's state. The full dialogs
 * share one field, overlay, so opening one replaces another, while the bar's open menu lives in
 * menu_bar_state. Only a chosen item goes further: its positions become a message again, which
 * file_manager_update handles at once and whose task is returned. The other handlers return an
 * empty task.
 */
#include "vessmer-file-manager/src/app/keys/menu_updates.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"
#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/app/settings/emulator_settings.hpp"

namespace app {
namespace {

// The pointer's open menu, with or without a highlight; a menu the keys opened is not.
menu::Open* pointer_menu(FileManager& fm) {
  // Null as well when the state holds no open menu.
  auto* open = std::get_if<menu::Open>(&fm.menu_bar_state);
  return open != nullptr && !open->from_keys ? open : nullptr;
}

}  // namespace

void toggle_overlay(FileManager& fm, std::uint8_t dialog) {
  // Runs before the comparison, so these layers go away on the closing path too.
  static_cast<void>(run::take_run_dialog(fm));
  fm.hex_viewer.reset();
  fm.context_menu.reset();
  if (fm.overlay == dialog) {
    fm.overlay = kNoOverlay;
    return;
  }
  fm.picker_filter.reset();
  fm.mutation_dialog.reset();
  fm.overlay = dialog;
}

Task handle_menu(FileManager& fm, message::ShowDialog& m) {
  switch (m.dialog) {
    case kSettingsOverlay:
      // Must precede toggle_overlay, while overlay still tells opening from closing; a press that
      // closes the dialog refreshes nothing.
      if (fm.overlay != kSettingsOverlay && fm.settings_section == 2)
        run::refresh_tool_locations(fm);
      break;
    case kConnectionsOverlay:
      if (fm.overlay != kConnectionsOverlay) machines::refresh_shared_setup(fm);
      fm.machine_review.reset();
      break;
    default:
      break;
  }
  toggle_overlay(fm, m.dialog);
  return {};
}

Task handle_menu(FileManager& fm, message::CloseDialog&) {
  fm.overlay = kNoOverlay;
  fm.machine_review.reset();
  static_cast<void>(run::take_run_dialog(fm));
  fm.hex_viewer.reset();
  return {};
}

Task handle_menu(FileManager& fm, message::MenuBarPressed& m) {
  // Tested ahead of the layers below, so a press without a menu closes the bar even under a
  // dialog.
  if (!m.menu) {
    menu::close(fm.menu_bar_state);
    return {};
  }
  // A layer above the panes has the pointer; the bar under it does not answer.
  if (fm.wait_dialog || fm.overlay != kNoOverlay || fm.mutation_dialog || fm.picker_filter)
    return {};
  menu::press_title(fm.menu_bar_state, static_cast<std::size_t>(*m.menu));
  return {};
}

Task handle_menu(FileManager& fm, message::MenuTitleHovered& m) {
  menu::hover_title(fm.menu_bar_state, static_cast<std::size_t>(m.menu));
  return {};
}

Task handle_menu(FileManager& fm, message::MenuItemHovered& m) {
  // A menu the keys opened keeps its highlight when the pointer passes over it.
  if (menu::Open* open = pointer_menu(fm)) open->highlighted = static_cast<std::size_t>(m.item);
  return {};
}

Task handle_menu(FileManager& fm, message::MenuItemChosen& m) {
  // Closed first, so the menu goes away even when the choice yields nothing, and the chosen
  // message runs with the bar already closed.
  menu::close(fm.menu_bar_state);
  // Checked again now: what was enabled when the menu opened may not be any more.
  std::optional<FileManagerMessage> chosen = view::menu_action(fm, m.menu, m.item);
  if (!chosen) return {};
  return file_manager_update(fm, std::move(*chosen));
}

Task handle_menu(FileManager& fm, message::ToggleNoticesPanel&) {
  fm.notices_hidden = !fm.notices_hidden;
  return {};
}

Task handle_menu(FileManager& fm, message::ShowPanelTab& m) {
  fm.notices_tab = m.tab;
  // Picking a tab also brings back a hidden panel.
  fm.notices_hidden = false;
  return {};
}

}  // namespace app
