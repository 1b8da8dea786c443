/*
 * Spells registry shortcuts for a platform, one command at a time or as a full list that runs the
 * same spelling twice per command, once per profile.
 */
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"

#include "zqm-core/src/keys.hpp"

namespace keyhelp {

std::optional<std::string> spell_shortcut(const MenuCommandDef& def, bool vim_profile,
                                          bool ctrl_platform) {
  const std::string_view written = vim_profile ? def.vim : def.standard;
  if (written.empty()) return std::nullopt;
  if (!ctrl_platform) return std::string(written);
  // Tested after the macOS return, so Next Tab stays ⌘] there.
  if (def.id == 67) return std::string("Ctrl+Tab");
  if (def.id == 68) return std::string("Ctrl+Shift+Tab");
  const bool clipboard = def.id == 27 || def.id == 28 || def.id == 29 || def.id == 34;
  // The || binds before ?:, so id 0 gets mode 1 in both profiles, while Cut (27) gets 1 only under
  // Vim.
  const unsigned mode = def.id == 0 || (vim_profile && clipboard) ? 1 : 0;
  return keys::shortcut_label(true, mode, written);
}

}  // namespace keyhelp

namespace editor_host {

std::vector<KeyBinding> key_bindings(Platform platform) {
  const bool ctrl = platform != Platform::MacOS;
  std::vector<KeyBinding> rows;
  for (const keyhelp::MenuCommandDef& def : keyhelp::kMenuRegistry) {
    // Separators have empty labels and would become blank rows.
    if (def.id == keyhelp::kSeparator) continue;
    rows.push_back({std::string(def.menu), std::string(def.label),
                    keyhelp::spell_shortcut(def, false, ctrl),
                    keyhelp::spell_shortcut(def, true, ctrl)});
  }
  return rows;
}

}  // namespace editor_host
