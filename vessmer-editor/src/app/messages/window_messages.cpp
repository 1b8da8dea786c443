/*
 * Applies the messages of the settings page, help and legal pages, zoom, theme, editing switches
 * and in-window menu bar to the one shared EditorApp. Most handlers pass the message's value to a
 * helper, while the rest set a field of the app themselves. Where such a field is to be
 * remembered, persist_config comes after the change, so that it sees the new value. Every handler
 * returns Task::none(), leaving the caller nothing further to run.
 */
#include "vessmer-editor/src/app/messages/window_messages.hpp"

#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"

namespace editor_app {
namespace {

// A menu opened with the pointer must not finish a Vim command typed before it.
void clear_pending_vim_input(EditorApp& app) {
  // The host tab check comes before focused_leaf_mut, so key state is touched only while an editor
  // tab is active.
  if (active_host_tab(app)) return;
  vim::KeyState& keys = focused_leaf_mut(app).vim;
  // Counts, prefixes and the operator go together: after `2d` and a menu, a following `w` is a
  // plain motion instead of deleting two words. The pane's mode is kept.
  keys.count.reset();
  keys.count_before_operator = 0;
  keys.bracket_prefix.reset();
  keys.pending_g = false;
  keys.pending_z = false;
  keys.pending_operator.reset();
  keys.pending_mark.reset();
  keys.char_command = vim::char_command::None{};
}

}  // namespace
}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::ToggleSettings&) {
  if (app.settings_open) {
    dismiss_settings(app);
  } else {
    open_settings(app);
  }
  return Task::none();
}

Task handle(EditorApp& app, message::SetSettingsSection& x) {
  // A section other than these two leaves the shown one as it is.
  if (x.section == kSettingsGeneral || x.section == kSettingsTabGroups)
    app.settings_section = x.section;
  persist_config(app);
  return Task::none();
}

Task handle(EditorApp& app, message::SaveSettings&) {
  save_settings(app);
  return Task::none();
}

Task handle(EditorApp& app, message::DismissSettings&) {
  dismiss_settings(app);
  return Task::none();
}

Task handle(EditorApp& app, message::SetKeymapProfile& x) {
  set_keymap_profile(app, x.profile);
  return Task::none();
}

Task handle(EditorApp& app, message::ToggleHelp&) {
  app.help_open = !app.help_open;
  return Task::none();
}

Task handle(EditorApp& app, message::SetHelpPage& x) {
  // Pages run from 0 to kLastHelpPage, so 6 is taken and 7 keeps the current page.
  if (x.page <= kLastHelpPage) app.help_page = x.page;
  persist_config(app);
  return Task::none();
}

Task handle(EditorApp& app, message::ShowAbout&) {
  // Help closes as the legal page opens, so the two are not up together.
  app.help_open = false;
  app.legal_dialog = kLegalAbout;
  return Task::none();
}

Task handle(EditorApp& app, message::ShowLicences&) {
  app.help_open = false;
  app.legal_dialog = kLegalLicences;
  return Task::none();
}

Task handle(EditorApp& app, message::CloseLegal&) {
  app.legal_dialog.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::ZoomBy& x) {
  set_font_size(app, app.font_size + x.step);
  return Task::none();
}

Task handle(EditorApp& app, message::ResetZoom&) {
  set_font_size(app, 15);
  return Task::none();
}

Task handle(EditorApp& app, message::CycleTheme&) {
  cycle_theme(app);
  return Task::none();
}

Task handle(EditorApp& app, message::SetTheme& x) {
  apply_theme_by_name(app, x.name);
  return Task::none();
}

Task handle(EditorApp& app, message::IndentWidthBy& x) {
  step_indent(app, x.step);
  return Task::none();
}

Task handle(EditorApp& app, message::SetWrap& x) {
  set_wrap(app, x.on);
  return Task::none();
}

Task handle(EditorApp& app, message::SetBasicLineNumbers& x) {
  app.basic_auto_line_numbers = x.on;
  persist_config(app);
  return Task::none();
}

Task handle(EditorApp& app, message::MenuTitlePressed& x) {
  if (!x.open) {
    app.menu = menu::Closed{};
    return Task::none();
  }
  // Pressing the title of the menu already open closes it; pressing another title falls through
  // and switches to that menu.
  if (const auto* open = std::get_if<menu::Open>(&app.menu); open && open->menu == x.title) {
    app.menu = menu::Closed{};
    return Task::none();
  }
  clear_pending_vim_input(app);
  // The menu opens with no item highlighted.
  app.menu = menu::Open{x.title, std::nullopt};
  return Task::none();
}

Task handle(EditorApp& app, message::MenuTitleHovered& x) {
  menu::hover_title(app.menu, x.title);
  return Task::none();
}

Task handle(EditorApp& app, message::MenuItemHovered& x) {
  menu::hover_item(app.menu, x.item);
  return Task::none();
}

Task handle(EditorApp& app, message::SetMenuBarShown& x) {
  set_menu_bar_shown(app, x.shown);
  persist_config(app);
  return Task::none();
}

}  // namespace editor_app::arms
