// The File Manager's menus: one constant table of five menus whose entries work out their label,
// whether they can be chosen and the message they stand for from the state of the moment. The
// model drawn (by the own menu bar, or by the workbench's while the pane is active) is rebuilt
// from it at every pass, and every item sends only its position; the message it stands for is
// looked up again, and checked again, when the choice reaches the update.
//
// The table sits beside the update rather than with the views because the update looks its
// entries up; the views only draw the model.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-file-manager/src/app/message.hpp"
#include "zqm-core/src/ui/menu.hpp"

namespace app {
struct FileManager;
}

namespace view {

using MenuModel = std::vector<menu::Menu<app::FileManagerMessage>>;

// One entry; without a label function it is a separator and has nothing else.
struct MenuEntrySpec {
  std::string_view (*label)(const app::FileManager&) = nullptr;
  bool (*enabled)(const app::FileManager&) = nullptr;
  app::FileManagerMessage (*action)(const app::FileManager&) = nullptr;
  std::optional<std::string_view> shortcut;  // as stored, with the Mac modifier glyphs
};

struct MenuSpec {
  std::string_view title;
  std::span<const MenuEntrySpec> entries;
};

// File, Edit, Go, View, Help.
extern const std::array<MenuSpec, 5> MENUS;

// The five menus for the state as it is now; every item sends MenuItemChosen with its menu and
// entry positions (separators counted).
[[nodiscard]] MenuModel menu_model(const app::FileManager& fm);

// The message of the entry at those positions, or none for a position outside the table, a
// separator, or an entry that cannot be chosen now.
[[nodiscard]] std::optional<app::FileManagerMessage> menu_action(const app::FileManager& fm,
                                                                 std::uint64_t menu,
                                                                 std::uint64_t item);

// A key while a menu of the bar is open: the bar's keyboard navigation over the model moves the
// highlight, switches or closes the menu, or fires the highlighted item, whose MenuItemChosen
// comes back. A menu the keys opened stays theirs as they move between menus.
[[nodiscard]] std::optional<app::FileManagerMessage> menu_bar(app::FileManager& fm,
                                                              const toolkit::Key& key);

}  // namespace view
