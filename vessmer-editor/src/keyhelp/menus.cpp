/*
 * Works out which menu commands can be chosen in the editor's present state and turns the menu
 * registry into menus carrying those answers. command_enabled is the one judge of availability.
 * command_menus asks it for each item it builds, and both the drawn bar (menu_entries) and
 * keyboard navigation (update) start from that result, so they agree on what is enabled. Nothing
 * is cached: the menus are built anew from the app on each call. The clipboard chords stand apart,
 * mapping a key straight to a command id without looking at the app.
 */
#include "vessmer-editor/src/keyhelp/menus.hpp"

#include "platform/src/ascii_case.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "vessmer-editor/src/explorer/explorer.hpp"
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"

namespace editor_menu {
namespace {

using editor_app::EditorApp;

constexpr std::uint8_t kVim = 1;

// Passing here is necessary, not sufficient: on a host tab 74 stops at this list, while 67 passes
// and still needs a second tab.
bool allowed_on_host_tab(std::uint8_t c) {
  return c <= 2 || (c >= 6 && c <= 24) || (c >= 59 && c <= 73) || c == 75;
}

// Null on a host tab and for a document held as bytes, so callers must test the result before
// using it.
const editor_app::EditorDocument* focused_text(const EditorApp& app) {
  if (editor_app::active_host_tab(app)) return nullptr;
  const auto& document = editor_app::focused_document(app);
  return document.is_bytes() ? nullptr : &document;
}

bool writable_text(const EditorApp& app) {
  const auto* document = focused_text(app);
  return document != nullptr && !document->read_only;
}

bool has_file_without_page(const EditorApp& app) {
  if (editor_app::active_host_tab(app)) return false;
  const auto& document = editor_app::focused_document(app);
  return document.path.has_value() && !document.page_name;
}

// A tab whose group id no longer finds a group counts as ungrouped.
bool active_tab_grouped(const EditorApp& app) {
  const auto& tab = app.tabs.active_tab();
  return tab.group && app.tabs.find_group(*tab.group) != nullptr;
}

}  // namespace

bool command_enabled(const EditorApp& app, std::uint8_t c) {
  const bool host = editor_app::active_host_tab(app).has_value();
  if (host && !allowed_on_host_tab(c)) return false;
  switch (c) {
    case 3: {
      if (host) return false;
      const auto& document = editor_app::focused_document(app);
      return document.path.has_value() && !document.is_dirty();
    }
    case 4:
    case 5:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
    case 31:
    case 39:
      return writable_text(app);
    case 9:
    case 10:
    case 14:
    case 15:
    case 16:
      return app.workspace.has_value();
    case 11:
    case 12:
    case 13:
      // Only the presence of an answer counts, not its value. The workspace test comes first
      // because the call dereferences it.
      return app.workspace && explorer::selected_is_root(*app.workspace).has_value();
    case 23:
    case 24:
      return editor_app::focused_document_path(app).has_value();
    case 32:
      // Outside the Vim profile a writable text is enough; in it the focused leaf must also be in
      // mode 1, the mode in which matches_key_event accepts plain Ctrl+V.
      return writable_text(app) &&
             (app.keymap_profile != kVim || editor_app::focused_leaf(app).mode == 1);
    case 33: {
      if (!writable_text(app)) return false;
      const auto* language = editor_app::effective_language(editor_app::focused_document(app));
      return language != nullptr && (language->id == "basic" || language->id == "basic-65");
    }
    case 28:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 40:
    case 41:
    case 42:
    case 46:
    case 47:
    case 48:
    case 49:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
      return focused_text(app) != nullptr;
    case 50:
    case 51:
    case 52:
      return !host && editor_app::focused_leaf(app).diff.has_value();
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
      return app.comparison.has_value();
    case 67:
    case 68:
      return app.tabs.tabs.size() > 1;
    case 70:
      return app.tabs.active > 0;
    case 71:
      // Adding to the index instead of subtracting from the unsigned size avoids wrapping at zero.
      // With three tabs and index 2, 3 < 3 is false: no tab follows.
      return app.tabs.active + 1 < app.tabs.tabs.size();
    case 69:
    case 72:
    case 73:
      return active_tab_grouped(app);
    case 74:
      return has_file_without_page(app);
    // An id without a case is enabled, so a new command that has a condition needs one above; on a
    // host tab it must also be in the allowed list.
    default:
      return true;
  }
}

CommandMenus command_menus(const EditorApp& app) {
  const bool vim = app.keymap_profile == kVim;
  CommandMenus menus;
  for (std::string_view title : keyhelp::kMenuTitles) menus.push_back({title, std::nullopt, {}});
  // This index only moves forward, so the registry must keep each menu's commands together, in the
  // order of kMenuTitles, and use only titles found there.
  std::size_t at = 0;
  for (const keyhelp::MenuCommandDef& def : keyhelp::kMenuRegistry) {
    while (menus[at].title != def.menu) ++at;
    auto& entries = menus[at].entries;
    if (def.id == keyhelp::kSeparator) {
      entries.emplace_back(menu::Separator{});
      continue;
    }
    // Either condition keeps these two items: persist mode 2, or offers_legal_pages, which the
    // standalone program sets at boot.
    if ((def.id == 64 || def.id == 65) && app.persist_mode != 2 && !app.offers_legal_pages)
      continue;
    entries.emplace_back(menu::MenuItem<std::uint8_t>{
        def.label, keyhelp::spell_shortcut(def, vim, true), def.id, command_enabled(app, def.id)});
  }
  return menus;
}

std::vector<menu::Menu<editor_app::EditorMessage>> menu_entries(const EditorApp& app) {
  return menu::map_menus<editor_app::EditorMessage>(command_menus(app), [](std::uint8_t id) {
    return editor_app::EditorMessage(editor_app::message::MenuAction{id});
  });
}

std::optional<std::uint8_t> update(EditorApp& app, const toolkit::KeyPressed& key) {
  return menu::key_navigation(app.menu, command_menus(app), key.key);
}

std::optional<std::uint8_t> matches_key_event(bool command_is_ctrl, std::uint8_t profile,
                                              std::uint8_t vim_mode, std::string_view text,
                                              toolkit::Modifiers modifiers) {
  // Exactly one byte is accepted, so empty text and letters that take several bytes in UTF-8 match
  // nothing.
  if (text.size() != 1) return std::nullopt;
  // Under Shift the layout reports the capital; the chord is the same letter.
  const char c = platform::ascii_lower(text[0]);
  // Availability is not checked here: Ctrl+Shift+X gives 27 even when the document is read-only
  // and command_enabled would refuse it.
  const auto letter = [&]() -> std::optional<std::uint8_t> {
    switch (c) {
      case 'a':
        return 34;
      case 'c':
        return 28;
      case 'v':
        return 29;
      case 'x':
        return 27;
      default:
        return std::nullopt;
    }
  };
  if (!command_is_ctrl) {
    if (modifiers.logo && !modifiers.control) return letter();
    return std::nullopt;
  }
  if (!modifiers.control) return std::nullopt;
  // Shift is tested before the profile and Alt, so these chords work in every profile and with Alt
  // held too.
  if (modifiers.shift) return letter();
  if (profile != kVim || modifiers.alt) return std::nullopt;
  // In the Vim profile, plain Ctrl+X in mode 4 gives 27, while in mode 1 it falls through to no
  // command.
  const bool visual = vim_mode >= 4;
  if (c == 'x' && visual) return 27;
  if (c == 'c' && visual) return 28;
  if (c == 'v' && vim_mode == 1) return 29;
  return std::nullopt;
}

}  // namespace editor_menu
