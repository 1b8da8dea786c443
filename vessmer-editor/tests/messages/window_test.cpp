// The window's own messages: settings page sections, help and legal pages, zoom, theme and
// editing settings, and the menu bar.
#include <cmath>
#include <limits>

#include "vessmer-editor/src/app/messages/window_messages.hpp"
#include "vessmer-editor/tests/messages/support.hpp"

namespace messages_test {
namespace window_test {

TEST(EditingSettings, IndentStepsStayWithinOneToEight) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::uint64_t from;
    std::int64_t step;
    std::uint64_t want;
    // Whether a message persists depends on the bounded result, not on the step: 2 - 3 ends at 1
    // and persists, while 8 + 1 stays 8 and does not. The extreme steps must be bounded without
    // overflow, as 3 + kMax does not fit in a signed 64-bit number.
    bool persisted;
  } cases[] = {{2, -3, 1, true}, {7, 3, 8, true},    {8, 1, 8, false},  {1, -1, 1, false},
               {4, 0, 4, false}, {3, kMax, 8, true}, {3, kMin, 1, true}};
  for (const auto& c : cases) {
    EditorApp app = window();
    app.indent_width = c.from;
    EXPECT_EQ(persists(app, message::IndentWidthBy{c.step}), c.persisted) << c.from << c.step;
    EXPECT_EQ(app.indent_width, c.want) << c.from << " " << c.step;
  }
}

TEST(EditingSettings, ZoomStepsAndReset) {
  EditorApp app = window();
  run(app, message::ZoomBy{1});
  run(app, message::ZoomBy{1});
  EXPECT_FLOAT_EQ(app.font_size, 17);
  // Taken at size 17, to be compared with the width after the reset to 15.
  const float cell = app.cell_width;
  // Comparisons with NaN are false, so a plain range check could let it through, and a size that
  // became NaN would stay NaN with each further step.
  run(app, message::ZoomBy{std::numeric_limits<float>::quiet_NaN()});
  EXPECT_FLOAT_EQ(app.font_size, 17) << "a step that is not a number changes nothing";
  run(app, message::ResetZoom{});
  EXPECT_FLOAT_EQ(app.font_size, 15);
  EXPECT_LT(app.cell_width, cell) << "the cell is measured again";
  EXPECT_FALSE(persists(app, message::ResetZoom{})) << "an unchanged size persists nothing";
}

TEST(EditingSettings, ThemesByName) {
  EditorApp app = window();
  // With fewer than two names, CycleTheme would have no other theme to move to and the test could
  // not show a change.
  ASSERT_GE(app.theme_names.size(), 2u);
  const std::string first = app.theme.name;
  EXPECT_FALSE(persists(app, message::SetTheme{"no-such-theme-anywhere"}));
  EXPECT_EQ(app.theme.name, first);
  EXPECT_TRUE(persists(app, message::CycleTheme{}));
  EXPECT_NE(app.theme.name, first);

  // The list is cut down to the current theme, so the next one in the cycle is the same theme
  // again.
  app.theme_names = {app.theme.name};
  const std::string only = app.theme.name;
  EXPECT_FALSE(persists(app, message::CycleTheme{})) << "one name: nothing to cycle to";
  EXPECT_EQ(app.theme.name, only);
}

TEST(EditingSettings, CycledThemeIsPutBackByDismiss) {
  EditorApp app = window();
  const std::string first = app.theme.name;
  run(app, message::ToggleSettings{});
  run(app, message::CycleTheme{});
  // The preview must have changed the theme, or the final check would pass without anything being
  // restored.
  ASSERT_NE(app.theme.name, first);
  run(app, message::DismissSettings{});
  EXPECT_EQ(app.theme.name, first);
}

TEST(EditingSettings, FlagsPersist) {
  EditorApp app = window();
  // Persisting is tied to a change for wrap and keymap: sending the same value a second time
  // leaves the settings unmarked.
  EXPECT_TRUE(persists(app, message::SetBasicLineNumbers{false}));
  EXPECT_FALSE(app.basic_auto_line_numbers);
  EXPECT_TRUE(persists(app, message::SetWrap{true}));
  EXPECT_TRUE(app.wrap);
  EXPECT_FALSE(persists(app, message::SetWrap{true})) << "unchanged";
  EXPECT_TRUE(persists(app, message::SetKeymapProfile{0}));
  EXPECT_FALSE(persists(app, message::SetKeymapProfile{0})) << "unchanged";
}

TEST(SettingsPage, SectionsAndHelpPages) {
  const struct {
    EditorMessage message;
    std::uint8_t section;
    std::uint8_t help_page;
  } cases[] = {
      {message::SetSettingsSection{1}, 1, 0},
      {message::SetSettingsSection{2}, 0, 0},  // no such section
      {message::SetHelpPage{6}, 0, 6},
      {message::SetHelpPage{7}, 0, 0},  // no such page
  };
  // Section 1 and help page 6 are the highest numbers accepted here. A number above them leaves
  // the field at 0, yet the message still persists. Each case gets its own window, so no page
  // carries over to the next.
  for (const auto& c : cases) {
    EditorApp app = window();
    EXPECT_TRUE(persists(app, c.message));
    EXPECT_EQ(app.settings_section, c.section);
    EXPECT_EQ(app.help_page, c.help_page);
  }
}

TEST(LegalPages, EachClosesTheHelp) {
  EditorApp app = window();
  run(app, message::ToggleHelp{});
  EXPECT_TRUE(app.help_open);
  run(app, message::ShowAbout{});
  EXPECT_FALSE(app.help_open);
  EXPECT_EQ(app.legal_dialog, kLegalAbout);
  // Help is opened again so that the second page also has something to close. The licences then
  // replace the about page, as both share the one legal_dialog field.
  run(app, message::ToggleHelp{});
  run(app, message::ShowLicences{});
  EXPECT_FALSE(app.help_open);
  EXPECT_EQ(app.legal_dialog, kLegalLicences);
  EXPECT_FALSE(persists(app, message::CloseLegal{}));
  EXPECT_FALSE(app.legal_dialog.has_value());
  // Two toggles in a row bring the help back to closed.
  run(app, message::ToggleHelp{});
  run(app, message::ToggleHelp{});
  EXPECT_FALSE(app.help_open);
}

TEST(MenuBar, PressesAndHovers) {
  const menu::MenuState closed = menu::Closed{};
  // The whole state is compared, highlighted item included. Moving from menu 2 to menu 0 drops the
  // highlight, because the item number belonged to the old menu, whereas hovering the title
  // already open keeps it.
  const struct {
    const char* what;
    menu::MenuState before;
    EditorMessage message;
    menu::MenuState after;
  } cases[] = {
      {"press opens", closed, message::MenuTitlePressed{true, 2}, menu::Open{2, std::nullopt}},
      {"press again closes", menu::Open{2, 1}, message::MenuTitlePressed{true, 2}, closed},
      {"press another switches", menu::Open{2, 1}, message::MenuTitlePressed{true, 0},
       menu::Open{0, std::nullopt}},
      {"press from the keyboard focus opens", menu::TitleFocused{2},
       message::MenuTitlePressed{true, 2}, menu::Open{2, std::nullopt}},
      {"a press elsewhere closes", menu::Open{1, 0}, message::MenuTitlePressed{false, 1}, closed},
      {"hover switches an open menu", menu::Open{1, 3}, message::MenuTitleHovered{0},
       menu::Open{0, std::nullopt}},
      {"hover leaves a closed bar", closed, message::MenuTitleHovered{0}, closed},
      {"hover over the open title keeps its item", menu::Open{1, 3}, message::MenuTitleHovered{1},
       menu::Open{1, 3}},
      {"item hover highlights", menu::Open{1, std::nullopt}, message::MenuItemHovered{4},
       menu::Open{1, 4}},
      {"item hover on a closed bar", closed, message::MenuItemHovered{4}, closed},
  };
  for (const auto& c : cases) {
    EditorApp app = window();
    // The state is set directly, so a case does not depend on other messages to reach its starting
    // point. A focused title counts as not open, which is why a press on it opens the menu instead
    // of closing it.
    app.menu = c.before;
    run(app, c.message);
    EXPECT_EQ(app.menu, c.after) << c.what;
  }
}

TEST(MenuBar, OpeningDropsPendingVimInput) {
  EditorApp app = window("abc");
  // This refers to the pane's own state, so the lines below leave a half-typed command in the
  // window. If it outlived the menu, the next key could be joined to it, for example with the
  // count of 3.
  vim::KeyState& keys = focused_leaf_mut(app).vim;
  keys.count = 3;
  keys.pending_g = true;
  keys.bracket_prefix = U'[';
  run(app, message::MenuTitlePressed{true, 0});
  // Comparing with a fresh KeyState covers the other members too, not only the three set above.
  EXPECT_EQ(focused_leaf(app).vim, vim::KeyState{});
}

TEST(MenuBar, HidingClosesTheMenuAndGivesTheRowsBack) {
  EditorApp app = window();
  resize(app, 800, 600);
  // Counted with the bar still shown, as the base for both comparisons below.
  const std::size_t rows = focused_leaf(app).visible_rows;
  // A menu is left open on purpose: hiding the bar must close it, or an open menu would remain
  // without its title.
  app.menu = menu::Open{1, 2};
  EXPECT_TRUE(persists(app, message::SetMenuBarShown{false}));
  EXPECT_EQ(app.menu, menu::MenuState{menu::Closed{}});
  EXPECT_FALSE(app.show_menu_bar);
  EXPECT_GT(focused_leaf(app).visible_rows, rows);
  run(app, message::SetMenuBarShown{true});
  // Showing the bar again must give exactly the first count, so hiding and showing it cannot make
  // the rows drift.
  EXPECT_EQ(focused_leaf(app).visible_rows, rows);
}

}  // namespace window_test
}  // namespace messages_test
