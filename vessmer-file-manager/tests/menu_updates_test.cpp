// The updates of the overlays, the menu bar's open menu and the notices panel: which layer a
// dialog request opens and what it closes, the bar's state under presses and hovers from every
// state, and a menu choice applied only when its entry can still be chosen.
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "vessmer-file-manager/src/app/keys/menu_updates.hpp"
#include "vessmer-file-manager/src/app/state.hpp"

namespace menu_updates_test {

namespace m = app::message;
using app::FileManager;
using app::FileManagerMessage;
using menu::Closed;
using menu::MenuState;
using menu::Open;
using menu::TitleFocused;

// Every layer below the overlays open: a run dialog, the hex viewer and the row menu.
FileManager with_layers() {
  // The layers hold default values, because the tests using this look only at whether each layer
  // is present.
  FileManager fm;
  fm.run.run_choice = run::RunChoice{};
  fm.hex_viewer = app::HexViewer{};
  fm.context_menu = app::ContextMenu{};
  return fm;
}

// Opening an overlay must clear the three layers below it as well as the picker and the file
// dialog. The second half checks the toggle: asking for the open overlay closes it, while asking
// for a different one switches directly without passing through the closed state.
TEST(ShowDialog, OpensTheOverlayClosingWhatLiesUnderIt) {
  FileManager fm = with_layers();
  fm.picker_filter = "ga";
  fm.mutation_dialog = app::mutation::Rename{};
  EXPECT_TRUE(app::file_manager_update(fm, m::ShowDialog{app::kAboutOverlay}).is_none());
  EXPECT_EQ(fm.overlay, app::kAboutOverlay);
  // One check for three optionals: it fails if any of them still holds a value.
  EXPECT_FALSE(fm.run.run_choice || fm.hex_viewer || fm.context_menu);
  EXPECT_FALSE(fm.picker_filter || fm.mutation_dialog);
  // The same dialog again closes it; another one replaces it.
  static_cast<void>(app::file_manager_update(fm, m::ShowDialog{app::kAboutOverlay}));
  EXPECT_EQ(fm.overlay, app::kNoOverlay);
  static_cast<void>(app::file_manager_update(fm, m::ShowDialog{app::kLicencesOverlay}));
  static_cast<void>(app::file_manager_update(fm, m::ShowDialog{app::kKeyboardHelpOverlay}));
  EXPECT_EQ(fm.overlay, app::kKeyboardHelpOverlay);
  EXPECT_TRUE(fm.notices.empty());
}

// Clearing the other layers belongs to opening only. Here the request closes the overlay, so a
// picker that was opened later has to survive.
TEST(ShowDialog, ClosingByTheSameRequestLeavesThePickerAndTheFileDialogAlone) {
  FileManager fm;
  fm.overlay = app::kAboutOverlay;
  fm.picker_filter = "";  // opened above the overlay meanwhile
  static_cast<void>(app::file_manager_update(fm, m::ShowDialog{app::kAboutOverlay}));
  EXPECT_EQ(fm.overlay, app::kNoOverlay);
  EXPECT_TRUE(fm.picker_filter);
}

TEST(CloseDialog, EndsTheOverlayTheRunDialogTheReviewAndTheHexViewer) {
  FileManager fm = with_layers();
  fm.overlay = 6;
  fm.machine_review = setup_store::SetupMachine{};
  EXPECT_TRUE(app::file_manager_update(fm, m::CloseDialog{}).is_none());
  EXPECT_EQ(fm.overlay, app::kNoOverlay);
  EXPECT_FALSE(fm.run.run_choice || fm.hex_viewer || fm.machine_review);
  EXPECT_TRUE(fm.context_menu) << "the row menu is not a dialog";
}

// Each case is one state, one message and the state after it. Open holds the menu, the highlighted
// item and a flag for menus opened from the keys, which is false when left out. Pressing title 0
// while {0, 1, true} is open gives {0, none, false}: the menu stays open but passes from the keys
// to the pointer. Hovers leave a menu with the flag set unchanged.
TEST(MenuBar, PressesAndHoversFromEveryState) {
  struct Case {
    const char* what;
    MenuState before;
    FileManagerMessage message;
    MenuState after;
  };
  const Case cases[] = {
      {"press a title of the closed bar", Closed{}, m::MenuBarPressed{2}, Open{2, std::nullopt}},
      {"press the open menu's title", Open{2, 4}, m::MenuBarPressed{2}, Closed{}},
      {"press another title", Open{2, 4}, m::MenuBarPressed{0}, Open{0, std::nullopt}},
      {"press the title of the keys' menu", Open{0, 1, true}, m::MenuBarPressed{0},
       Open{0, std::nullopt}},
      {"press beside the bar", Open{1, 2}, m::MenuBarPressed{std::nullopt}, Closed{}},
      {"press beside the keys' menu", Open{1, 2, true}, m::MenuBarPressed{std::nullopt}, Closed{}},
      {"press a focused title", TitleFocused{3}, m::MenuBarPressed{3}, Open{3, std::nullopt}},
      {"hover another title", Open{0, 5}, m::MenuTitleHovered{3}, Open{3, std::nullopt}},
      {"hover the open title", Open{0, 5}, m::MenuTitleHovered{0}, Open{0, 5}},
      {"hover a title of the closed bar", Closed{}, m::MenuTitleHovered{3}, Closed{}},
      {"hover a title beside the keys' menu", Open{0, 1, true}, m::MenuTitleHovered{3},
       Open{0, 1, true}},
      {"hover an item", Open{4, std::nullopt}, m::MenuItemHovered{3}, Open{4, 3}},
      {"hover an item of the keys' menu", Open{4, 1, true}, m::MenuItemHovered{3},
       Open{4, 1, true}},
      {"hover an item with the bar closed", Closed{}, m::MenuItemHovered{3}, Closed{}},
  };
  for (const Case& c : cases) {
    FileManager fm;
    fm.menu_bar_state = c.before;
    EXPECT_TRUE(app::file_manager_update(fm, c.message).is_none()) << c.what;
    EXPECT_EQ(fm.menu_bar_state, c.after) << c.what;
  }
}

TEST(MenuBar, APressOnATitleWaitsBehindEveryLayerAbove) {
  // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
  // its own type and the list's element type could not be deduced.
  const auto setups = {
      +[](FileManager& fm) { fm.wait_dialog = true; },
      +[](FileManager& fm) { fm.overlay = app::kAboutOverlay; },
      +[](FileManager& fm) { fm.mutation_dialog = app::mutation::Rename{}; },
      +[](FileManager& fm) { fm.picker_filter = ""; },
  };
  int layer = 0;
  for (auto setup : setups) {
    FileManager fm;
    setup(fm);
    static_cast<void>(app::file_manager_update(fm, m::MenuBarPressed{1}));
    EXPECT_EQ(fm.menu_bar_state, MenuState(Closed{})) << layer;
    // Set directly, because a press on a title cannot open a menu while the layer is up. The press
    // beside the bar then shows that closing is not held back.
    fm.menu_bar_state = Open{1, 2};
    static_cast<void>(app::file_manager_update(fm, m::MenuBarPressed{std::nullopt}));
    EXPECT_EQ(fm.menu_bar_state, MenuState(Closed{})) << layer << ": a press beside always closes";
    ++layer;
  }
}

TEST(MenuItemChosen, AppliesTheEntryCheckedAgainAndClosesTheMenu) {
  FileManager fm;
  fm.menu_bar_state = Open{3, 2};
  // View ▸ Hide Notices & Transfers.
  static_cast<void>(app::file_manager_update(fm, m::MenuItemChosen{3, 2}));
  EXPECT_TRUE(fm.notices_hidden);
  EXPECT_EQ(fm.menu_bar_state, MenuState(Closed{}));
  // Go ▸ Back, with no history left by the time it is chosen, and a separator.
  for (const m::MenuItemChosen chosen : {m::MenuItemChosen{2, 0}, m::MenuItemChosen{2, 3}}) {
    // Opened again on each pass, since the previous choice closed it. Otherwise the check that the
    // menu closes would pass without proving anything.
    fm.menu_bar_state = Open{2, 0};
    EXPECT_TRUE(app::file_manager_update(fm, chosen).is_none());
    EXPECT_EQ(fm.menu_bar_state, MenuState(Closed{}));
    // A choice that can no longer be applied is dropped quietly, with no notice to the user.
    EXPECT_TRUE(fm.notices.empty());
  }
  // Help ▸ About opens the overlay through the same update.
  static_cast<void>(app::file_manager_update(fm, m::MenuItemChosen{4, 4}));
  EXPECT_EQ(fm.overlay, app::kAboutOverlay);
}

TEST(NoticesPanel, ToggledAndShownOnATab) {
  FileManager fm;
  static_cast<void>(app::file_manager_update(fm, m::ToggleNoticesPanel{}));
  EXPECT_TRUE(fm.notices_hidden);
  // Asking for a tab must also bring back the hidden panel, or the chosen tab would stay out of
  // sight.
  static_cast<void>(app::file_manager_update(fm, m::ShowPanelTab{1}));
  EXPECT_FALSE(fm.notices_hidden);
  EXPECT_EQ(fm.notices_tab, 1);
  static_cast<void>(app::file_manager_update(fm, m::ToggleNoticesPanel{}));
  // Two toggles hide the panel and show it again; the tab picked before has to remain selected.
  static_cast<void>(app::file_manager_update(fm, m::ToggleNoticesPanel{}));
  EXPECT_FALSE(fm.notices_hidden);
  EXPECT_EQ(fm.notices_tab, 1);
}

}  // namespace menu_updates_test
