// The sidebar's panels, the splits' reset and nudges, and the menu bar's pointer states.
#include "tollix/src/app/update.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"

namespace layout_test {

namespace message = tollix_app::message;
using tollix_app::SidebarPanel;

class Layout : public tollix_test::WorkbenchTest {
 protected:
  // Drops what the runner hands back, so a test sees the state that one message leaves, without
  // feeding further messages in.
  void run(tollix_app::WorkbenchMessage m) {
    static_cast<void>(runner_.run(tollix_app::update(wb(), std::move(m))));
  }
  // Puts a project straight into the state, with no folder to read. The line height of 20 is the
  // step that the nudge test counts on.
  void open_project() {
    wb().project = project::OpenProject{home_, project::ProjectManifest{}};
    wb().window_width = 1000;
    wb().window_height = 800;
    wb().line_height = 20;
  }
};

TEST_F(Layout, PanelChordsShowSwitchAndHide) {
  open_project();
  wb().sidebar_visible = false;
  wb().sidebar_has_keyboard = false;
  // As the window hands an unclaimed key to the workbench.
  const auto press = [&](const char* chord) {
    run(message::Event{toolkit::Event{toolkit::KeyboardEvent{editor_app::parse_chord(chord)}}});
  };
  // From hidden, the chord has to do three things at once: show the sidebar, pick the panel and
  // give it the keyboard.
  press("Ctrl+Shift+E");
  EXPECT_TRUE(wb().sidebar_visible);
  EXPECT_EQ(wb().sidebar_panel, SidebarPanel::Explorer);
  EXPECT_TRUE(wb().sidebar_has_keyboard);
  press("Ctrl+Shift+E");
  EXPECT_FALSE(wb().sidebar_visible) << "the same chord twice hides it";
  // Shown again so that the next chord meets a visible Explorer. A chord hides the sidebar only
  // when its own panel is the one showing.
  press("Ctrl+Shift+E");
  press("Ctrl+Shift+D");
  EXPECT_TRUE(wb().sidebar_visible) << "another panel's chord switches";
  EXPECT_EQ(wb().sidebar_panel, SidebarPanel::Docs);
  press("Ctrl+Shift+L");
  EXPECT_TRUE(wb().sidebar_visible);
  EXPECT_EQ(wb().sidebar_panel, SidebarPanel::Outline);
  press("Ctrl+Shift+L");
  EXPECT_FALSE(wb().sidebar_visible);
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  // The plain toggle names no panel, but showing the sidebar this way moves the keyboard to it
  // just as a chord does.
  run(message::ToggleSidebar{});
  EXPECT_TRUE(wb().sidebar_has_keyboard);
  run(message::ToggleSidebar{});
  EXPECT_FALSE(wb().sidebar_has_keyboard) << "hiding gives the keys back to the editor";

  // Without a project showing a panel leaves the keyboard where it was.
  wb().project.reset();
  // Cleared by hand, so a true value afterwards could only come from the message itself.
  wb().sidebar_has_keyboard = false;
  run(message::ShowSidebarPanel{2});
  EXPECT_EQ(wb().sidebar_panel, SidebarPanel::Outline);
  EXPECT_FALSE(wb().sidebar_has_keyboard);
}

TEST_F(Layout, SplitResetsAndNudgesStayInTheirLimits) {
  open_project();
  wb().window_width = 400;  // the sidebar can be 220 at most
  // Starts beyond the limit of 220, so the reset has to move the split, and the width it lands on
  // must respect the narrow window.
  wb().sidebar_width = 300;
  run(message::SplitDoubleClicked{0});
  EXPECT_EQ(wb().sidebar_width, 220.0f);
  EXPECT_EQ(stored().sidebar_width, 220.0f) << "a move is saved";
  // Clears away the first save, so that saved() tells whether the second double click writes
  // again. The split already stands at 220, so it should not.
  forget_settings();
  run(message::SplitDoubleClicked{0});
  EXPECT_FALSE(saved()) << "no move, nothing saved";

  // The bottom panel's body has no handle while collapsed.
  wb().output_body_height = 100;
  // The first number is the direction and the second the split. The panel is still hidden, so the
  // height must stay at 100; once it is visible, the same nudge adds one line height and gives
  // 120.
  run(message::NudgeSplit{+1, 2});
  EXPECT_EQ(wb().output_body_height, 100.0f);
  wb().output_visible = true;
  run(message::NudgeSplit{+1, 2});
  EXPECT_EQ(wb().output_body_height, 120.0f) << "one text row";
  // Two rows of 20 are the least height, so a nudge downwards changes nothing and leaves no
  // message in the status line either.
  wb().output_body_height = 40;
  wb().status.reset();
  run(message::NudgeSplit{-1, 2});
  EXPECT_EQ(wb().output_body_height, 40.0f);
  EXPECT_FALSE(wb().status);
  run(message::NudgeSplit{-1, 1});
  EXPECT_FALSE(wb().status) << "the rows have no handle";
}

TEST_F(Layout, MenuTitlesOpenSwitchAndCloseByPointer) {
  using State = menu::MenuState;
  // One step of the menu bar: the state put in place, the message sent, and the state expected
  // after it.
  struct Case {
    State before;
    tollix_app::WorkbenchMessage message;
    State after;
  };
  // Pressing the open title closes its menu, while pressing another switches to it and drops the
  // highlighted item. Hovering a title switches only when a menu is already open, and hovering the
  // open title keeps item 3. Hovering an item does nothing while a title merely has the focus. A
  // press without a title closes the menu.
  const std::vector<Case> cases = {
      {menu::Closed{}, message::MenuTitlePressed{1}, menu::Open{1, std::nullopt}},
      {menu::Open{1, 3}, message::MenuTitlePressed{1}, menu::Closed{}},
      {menu::Open{1, std::nullopt}, message::MenuTitlePressed{2}, menu::Open{2, std::nullopt}},
      {menu::TitleFocused{0}, message::MenuTitlePressed{0}, menu::Open{0, std::nullopt}},
      {menu::Open{1, 3}, message::MenuTitlePressed{std::nullopt}, menu::Closed{}},
      {menu::Closed{}, message::MenuTitleHovered{2}, menu::Closed{}},
      {menu::Open{1, 3}, message::MenuTitleHovered{2}, menu::Open{2, std::nullopt}},
      {menu::Open{1, 3}, message::MenuTitleHovered{1}, menu::Open{1, 3}},
      {menu::TitleFocused{0}, message::MenuItemHovered{4}, menu::TitleFocused{0}},
      {menu::Open{1, std::nullopt}, message::MenuItemHovered{4}, menu::Open{1, 4}},
  };
  for (const Case& c : cases) {
    // The state is set afresh for each case, so the cases do not depend on their order.
    wb().menu_bar = c.before;
    run(c.message);
    EXPECT_EQ(wb().menu_bar, c.after) << c.message.index() << " from " << c.before.index();
  }
}

}  // namespace layout_test
