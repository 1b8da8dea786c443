// The own window's menu bar drawn offscreen from a File Manager booted as its own window: the
// titles, a drop-down opened by the pointer and one opened from the keys, the messages the bar
// sends played back into the update, and no bar in a workbench pane. Pictures for people to
// look at are saved beside the test's log.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "platform/tests/temp_folder.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/keys/menu_updates.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "zqm-core/src/ui/context_menu.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace menu_bar_view_test {

namespace m = app::message;
using app::FileManager;
using app::FileManagerMessage;
using Screen = toolkit::testing::Screen<FileManagerMessage>;

// Gives each test a temporary home folder and a File Manager booted on it. The tests follow one
// pattern: draw the state on a Screen, act on it, play its messages into the state, then draw a
// new Screen to see the result.
class MenuBarView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("HOME")) saved_home = old;
    ::setenv("HOME", home.path().c_str(), 1);
    platform::testing::write_text(home / "notes.txt", "hello");
    platform::testing::write_text(home / "game.prg", "\x01\x08");
  }
  void TearDown() override {
    if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
  }

  // Boots with the config and setup paths inside the temporary home, so the user's own settings
  // are not used. Both sides show the same folder.
  [[nodiscard]] FileManager boot(app::SurfaceKind surface) const {
    app::BootInputs inputs;
    inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
    inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
    auto here = inputs.router->location({{"local"}, home.path()});
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(here);
    inputs.left = inputs.right = *here;
    inputs.surface = surface;
    inputs.config_path = home / ".config/vessmer-file-manager/config.json";
    inputs.setup_path = home / "setup.json";
    inputs.keychain = keychain::unsupported();
    auto [fm, task] = app::file_manager_boot(std::move(inputs));
    // The boot's task is not run here, so the rows are listed and applied by hand.
    auto rows = fm.router->list(fm.left.location.id);
    EXPECT_TRUE(rows);
    pane::apply_listing(fm.left, *rows);
    pane::apply_listing(fm.right, *rows);
    // The same size as the Screens in the tests, so that layout and picture agree.
    fm.layout_size = fm.window_size = {1100, 700};
    // fm is a structured binding, which a return does not move by itself; without std::move it
    // would be copied.
    return std::move(fm);
  }

  platform::testing::TempFolder home;
  std::optional<std::string> saved_home;
};

using root_view::drawn;

// What the screen sent, applied to the state in order.
void play(FileManager& fm, Screen& screen) {
  // The update's return value is dropped, so only the direct change to fm counts in these tests.
  for (FileManagerMessage& message : screen.messages())
    static_cast<void>(app::file_manager_update(fm, std::move(message)));
}

TEST_F(MenuBarView, ThePointerOpensAMenuHighlightsAnItemAndChoosesIt) {
  FileManager fm = boot(app::SurfaceKind::OwnWindow);
  {
    Screen screen(drawn(fm), {1100, 700});
    for (const char* title : {"File", "Edit", "Go", "View", "Help"})
      EXPECT_TRUE(screen.find_text(title)) << title;
    EXPECT_FALSE(screen.find_text("Swap Sides")) << "no drop-down while closed";
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_menu_bar.png"));
    ASSERT_TRUE(screen.click_text("View"));
    play(fm, screen);
  }
  // Titles count from 0, so View, after File, Edit and Go, is 3. A click opens the menu with no
  // item highlighted yet.
  ASSERT_EQ(fm.menu_bar_state, menu::MenuState(menu::Open{3, std::nullopt}));
  {
    Screen screen(drawn(fm), {1100, 700});
    // The shortcut for smaller text is written with U+2212, the minus sign; an ASCII hyphen would
    // be a different label.
    for (const char* label : {"Swap Sides", "Show Hidden Files", "Hide Notices & Transfers",
                              "Ctrl+Shift+M", "Larger Text", "Ctrl+\u2212", "Next Theme"})
      EXPECT_TRUE(screen.find_text(label)) << label;
    // The pointer runs along the drop-down to Swap Sides.
    const auto swap = screen.find_text("Swap Sides");
    ASSERT_TRUE(swap);
    // Aims 4 pixels inside the label's left edge and at half its height, so the pointer lies on
    // the item and not on its border.
    screen.move_to({swap->x + 4, swap->y + swap->height / 2});
    play(fm, screen);
  }
  ASSERT_EQ(fm.menu_bar_state, menu::MenuState(menu::Open{3, 0}));
  {
    Screen screen(drawn(fm), {1100, 700});
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_menu_open.png"));
    // Hide Notices & Transfers, chosen.
    ASSERT_TRUE(screen.click_text("Hide Notices & Transfers"));
    // Taken once into a variable, because the messages are first checked and then applied; play()
    // would apply them unseen.
    const auto sent = screen.messages();
    ASSERT_FALSE(sent.empty());
    bool chosen = false;
    for (const auto& message : sent)
      if (const auto* c = std::get_if<m::MenuItemChosen>(&message))
        chosen = c->menu == 3 && c->item == 2;
    EXPECT_TRUE(chosen);
    for (FileManagerMessage message : sent)
      static_cast<void>(app::file_manager_update(fm, std::move(message)));
  }
  EXPECT_TRUE(fm.notices_hidden);
  // Choosing an item must both carry out its action and close the menu.
  EXPECT_EQ(fm.menu_bar_state, menu::MenuState(menu::Closed{}));
}

TEST_F(MenuBarView, TheKeysMenuIsDrawnAndAPressBesideItClosesIt) {
  FileManager fm = boot(app::SurfaceKind::OwnWindow);
  // Opens menu 0, File, by the state change alone, with no pointer involved.
  menu::open_from_keys(fm.menu_bar_state, 0);
  {
    Screen screen(drawn(fm), {1100, 700});
    for (const char* label : {"New File\u2026", "F4", "Open with Default App", "Quit", "Ctrl+Q"})
      EXPECT_TRUE(screen.find_text(label)) << label;
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_menu_from_keys.png"));
    // A spot inside the 1100 by 700 window but away from the File drop-down at the top left.
    screen.click({900, 600});
    play(fm, screen);
  }
  EXPECT_EQ(fm.menu_bar_state, menu::MenuState(menu::Closed{}));
}

TEST_F(MenuBarView, AnOpenMenuHoldsTheRowMenuBackAndLiesUnderADialog) {
  FileManager fm = boot(app::SurfaceKind::OwnWindow);
  app::ContextMenu row_menu;
  row_menu.anchor = {600, 300};
  row_menu.items.push_back(context_menu::ContextMenuEntry<FileManagerMessage>::enabled(
      "Open here", std::nullopt, std::nullopt, m::SwapSides{}));
  // The row menu stays in the state throughout. It is set once here, and the last Screen finds it
  // again without a second setting, so the bar's menu hides it and does not discard it.
  fm.context_menu = row_menu;
  fm.menu_bar_state = menu::Open{2, std::nullopt};
  {
    Screen screen(drawn(fm), {1100, 700});
    EXPECT_TRUE(screen.find_text("Parent Folder"));
    EXPECT_FALSE(screen.find_text("Open here")) << "the row menu waits for the bar's menu";
  }
  // The bar's menu is left open on purpose, so that both are drawn and the saved picture shows how
  // they overlap.
  fm.overlay = app::kAboutOverlay;
  {
    Screen screen(drawn(fm), {1100, 700});
    EXPECT_TRUE(screen.find_text("Parent Folder"));
    EXPECT_TRUE(screen.find_text("Close (Esc)"));
    ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_menu_under_about.png"));
  }
  fm.overlay = app::kNoOverlay;
  fm.menu_bar_state = menu::Closed{};
  Screen screen(drawn(fm), {1100, 700});
  EXPECT_TRUE(screen.find_text("Open here"));
}

TEST_F(MenuBarView, ThePaneAndAHiddenBarDrawNoTitles) {
  FileManager pane = boot(app::SurfaceKind::WorkbenchPane);
  FileManager hidden = boot(app::SurfaceKind::OwnWindow);
  hidden.config.show_menu_bar = false;
  for (FileManager* fm : {&pane, &hidden}) {
    // A menu is marked open in both cases, so the missing "Parent Folder" shows that the drop-down
    // is held back along with the bar, and not merely closed.
    fm->menu_bar_state = menu::Open{2, std::nullopt};
    Screen screen(drawn(*fm), {1100, 700});
    EXPECT_FALSE(screen.find_text("Edit"));
    EXPECT_FALSE(screen.find_text("Parent Folder"));
  }
}

}  // namespace menu_bar_view_test
