// The workbench's menu bar, rebuilt from the state whenever it is drawn or navigated: the menus
// of whoever owns the editor area with the project block in the first, then Build, Machine,
// Window and Help; and the rule that holds messages back while a menu is open.
#pragma once

#include <vector>

#include "tollix/src/app/message.hpp"
#include "zqm-core/src/ui/menu.hpp"

namespace tollix_app {
struct Workbench;
}

namespace menus {

using Menu = menu::Menu<tollix_app::WorkbenchMessage>;
using MenuEntry = menu::MenuEntry<tollix_app::WorkbenchMessage>;

// While the bar is closed only its titles show, so the checks that read the disk (a recent
// project still there, the active file inside the project) are skipped and their items
// left disabled.
[[nodiscard]] std::vector<Menu> menu_bar_model(const tollix_app::Workbench& wb);
// The same menus' titles alone, for the closed bar: no entry is worked out.
[[nodiscard]] std::vector<Menu> menu_bar_titles(const tollix_app::Workbench& wb);
// The project and Explorer block: 19 entries.
[[nodiscard]] std::vector<MenuEntry> project_menu_entries(const tollix_app::Workbench& wb);

// A mouse press closes an armed bar; while a menu is open or the bar armed only input, menu
// messages, the tick and some File Manager answers pass.
[[nodiscard]] bool blocks_message(tollix_app::Workbench& wb,
                                  const tollix_app::WorkbenchMessage& message);

}  // namespace menus
