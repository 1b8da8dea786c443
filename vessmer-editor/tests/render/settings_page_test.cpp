// The shared page card's measures, the help rows' layout switch, the settings page's sections
// and what its own controls do through the dispatcher (a font step, Ungroup All, Dismiss),
// and pictures of the pages for people to look at.
#include "vessmer-editor/src/render/settings_page.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/pick_list.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/render/help_overlay.hpp"
#include "vessmer-editor/src/render/page_card.hpp"
#include "vessmer-editor/src/render/settings_pieces.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/ui/help_tip.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace settings_page_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
namespace m = editor_app::message;
using editor_render::Element;
using Screen = toolkit::testing::Screen<EditorMessage>;

// An empty width or height leaves the window's size unknown, which the page measures have to cope
// with. The values are written straight into the app, with no resize message.
EditorApp sized(std::optional<float> width, std::optional<float> height, float font = 15) {
  EditorApp app = app_fixture::window();
  app.window_width = width;
  app.window_height = height;
  app.font_size = font;
  return app;
}

TEST(PageCard, MeasuresFollowWindowAndFont) {
  struct Case {
    std::optional<float> w, h;
    float font, width, height, column;
  };
  // The expected numbers fit a card 32 smaller than the window, at most 900 by 680: 500 by 400
  // gives 468 by 368. Unknown sizes give the card of a 900 by 700 window, 868 by 668. The column
  // is 160 at font 15 and 240 at font 30, but no more than 0.32 of the card: 0.32 * 468 = 149.76.
  for (const Case& c :
       {Case{1000, 800, 15, 900, 680, 160}, Case{500, 400, 15, 468, 368, 149.76f},
        Case{std::nullopt, std::nullopt, 15, 868, 668, 160}, Case{1000, 800, 30, 900, 680, 240},
        Case{600, 500, 30, 568, 468, 181.76f}}) {
    const auto pm = editor_render::page_measures(sized(c.w, c.h, c.font));
    EXPECT_FLOAT_EQ(pm.width, c.width);
    EXPECT_FLOAT_EQ(pm.height, c.height);
    // The narrow columns are products of fractions, so they are compared with a small tolerance.
    EXPECT_NEAR(pm.column, c.column, 1e-3);
  }
}

TEST(PageCard, CardIsDrawnAtItsMeasuresAndCentred) {
  toolkit::testing::ensure_gui();
  EditorApp app = sized(1000, 800);
  // The app's size and the Screen's must be the same: the card is measured from the first and
  // centred in the second.
  Screen screen(editor_render::settings_page_view(app), {1000, 800});
  const auto content = screen.find(editor_render::kSettingsContentId);
  ASSERT_TRUE(content);
  // Card 900 wide from x = 50: padding 12, column 160, spacing 12.
  EXPECT_NEAR(content->x, 50 + 12 + 160 + 12, 0.5);
  // The card is 680 high in a window of 800, so its top is at (800 - 680) / 2 = 60, and the
  // padding adds 12.
  EXPECT_NEAR(content->y, 60 + 12, 0.5);
}

TEST(ShortcutRow, StacksWhenTheTextAreaIsNarrow) {
  struct Case {
    std::optional<float> width;
    float font;
    bool stacked;
  };
  // At font 15 the switch lies between 763 and 764, which are cards of 731 and 732. With no known
  // width the card is 868, wide enough at font 21 but not at 25.
  for (const Case& c : {Case{764, 15, false}, Case{763, 15, true}, Case{std::nullopt, 21, false},
                        Case{std::nullopt, 25, true}, Case{700, 15, true}, Case{1000, 15, false}}) {
    EXPECT_EQ(editor_render::shortcut_rows_stacked(sized(c.width, 600, c.font)), c.stacked)
        << c.width.value_or(-1) << " " << c.font;
  }
}

// Three tabs, of which the window's first and /tmp/b.s form a group and /tmp/c.s stays outside it.
// The first tab's id is copied before the others are opened, so it does not depend on where the
// tab list keeps its entries.
EditorApp grouped_window() {
  EditorApp app = sized(1000, 800);
  const auto a = app.tabs.tabs.front().id;
  const auto b = app_fixture::open_tab(app, app_fixture::add_document(app, "/tmp/b.s"));
  app_fixture::open_tab(app, app_fixture::add_document(app, "/tmp/c.s"));
  app.tabs.update(tabs::message::GroupTabs{a, b});
  return app;
}

// One round of the app's loop: the collected messages change the app, then the page is built again
// from it. Without the rebuild, the next click or text search would meet the old page.
void apply(EditorApp& app, Screen& screen) {
  for (auto& message : screen.messages()) (void)editor_app::update(app, std::move(message));
  screen.rebuild(editor_render::settings_page_view(app));
}

TEST(SettingsPage, SectionsAndTheirBodies) {
  toolkit::testing::ensure_gui();
  EditorApp app = sized(1000, 800);
  (void)editor_app::update(app, m::ToggleSettings{});
  Screen screen(editor_render::settings_page_view(app), {1000, 800});
  EXPECT_TRUE(screen.find_text("Previewed as you change it, and put back by Dismiss."));
  EXPECT_TRUE(screen.find_text("Font size"));
  // click_text reports whether it found the text; the assert stops the test here, since the checks
  // below need the section to have changed.
  ASSERT_TRUE(screen.click_text("Tab Groups"));
  apply(app, screen);
  EXPECT_EQ(app.settings_section, 1);
  EXPECT_TRUE(screen.find_text(
      "No tab groups yet. Drag one tab onto another, or use Tabs ▸ Group with Next Tab."));
  // With no groups there is nothing to ungroup, so the button is left out.
  EXPECT_FALSE(screen.find_text("Ungroup All"));
}

TEST(SettingsPage, FontStepThenDismissPutsItBack) {
  toolkit::testing::ensure_gui();
  EditorApp app = sized(1000, 800);
  (void)editor_app::update(app, m::ToggleSettings{});
  Screen screen(editor_render::settings_page_view(app), {1000, 800});
  // One press is one step, from 15 to 16.
  ASSERT_TRUE(screen.click_text("+"));
  apply(app, screen);
  EXPECT_FLOAT_EQ(app.font_size, 16);
  // The page itself grew with the font: the column is wider.
  EXPECT_GT(editor_render::page_measures(app).scale, 1);
  ASSERT_TRUE(screen.click_text("Dismiss (Esc)"));
  // The page view is called directly here, so it is built once more even though the settings have
  // just been closed.
  apply(app, screen);
  EXPECT_FLOAT_EQ(app.font_size, 15);
  EXPECT_FALSE(app.settings_open);
}

TEST(SettingsPage, UngroupAllThenDismissRestoresGroups) {
  toolkit::testing::ensure_gui();
  EditorApp app = grouped_window();
  ASSERT_EQ(app.tabs.groups.size(), 1u);
  // The group is changed before the settings open, so its colour and collapsed state belong to
  // what Dismiss must bring back. The collapsed state is also why the page offers "Expand" below.
  app.tabs.groups[0].color_slot = 3;
  app.tabs.groups[0].collapsed = true;
  // A copy, since Ungroup All empties the original.
  const auto before = app.tabs.groups;
  (void)editor_app::update(app, m::ToggleSettings{});
  (void)editor_app::update(app, m::SetSettingsSection{1});
  Screen screen(editor_render::settings_page_view(app), {1000, 800});
  EXPECT_TRUE(screen.find_text("Expand"));
  ASSERT_TRUE(screen.click_text("Ungroup All"));
  apply(app, screen);
  EXPECT_TRUE(app.tabs.groups.empty());
  ASSERT_TRUE(screen.click_text("Dismiss (Esc)"));
  apply(app, screen);
  // The whole groups are compared, so getting back a group with the same tabs is not enough if its
  // other compared fields differ.
  EXPECT_EQ(app.tabs.groups, before);
}

TEST(SettingsPage, Pictures) {
  toolkit::testing::ensure_gui();
  struct Shot {
    const char* name;
    float width, height, font;
    std::uint8_t section;
  };
  // Section 0 is the general one and 1 the tab groups. The 500 wide shot shows the page on a
  // narrow window, the size 30 ones with large text.
  for (const Shot& s :
       {Shot{"general-15.png", 1000, 800, 15, 0}, Shot{"general-30.png", 1000, 800, 30, 0},
        Shot{"general-500.png", 500, 700, 15, 0}, Shot{"groups-15.png", 1000, 800, 15, 1},
        Shot{"groups-30.png", 1000, 800, 30, 1}}) {
    EditorApp app = grouped_window();
    app.window_width = s.width;
    app.window_height = s.height;
    // Set before the settings open, so the size is the page's starting state and not a previewed
    // change.
    editor_app::set_font_size(app, s.font);
    (void)editor_app::update(app, m::ToggleSettings{});
    (void)editor_app::update(app, m::SetSettingsSection{s.section});
    Screen screen(editor_render::settings_page_view(app), {s.width, s.height});
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), std::string("settings/") + s.name));
  }
}

TEST(SettingsPage, TheSyntaxListOpenAtALargeFontScrollsInsideTheWindow) {
  toolkit::testing::ensure_gui();
  EditorApp app = sized(1000, 800);
  editor_app::set_font_size(app, 30);
  (void)editor_app::update(app, m::ToggleSettings{});
  Element view = editor_render::settings_page_view(app);
  // Taken before the view is moved into the screen. It stays usable because the move hands over
  // the widget without relocating it.
  toolkit::Widget* root = &view.widget();
  Screen screen(std::move(view), {1000, 800});
  std::optional<toolkit::Rect> syntax;
  sidebar_test::walk(*root, &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                       const auto* list = dynamic_cast<toolkit::PickListWidget*>(&w);
                       // The page can hold several pick lists, so this one is recognised by its
                       // first option. The emptiness check has to come before options[0] is read.
                       if (list && !list->options.empty() && list->options[0] == "Auto (Plain)")
                         syntax = bounds;
                     });
  ASSERT_TRUE(syntax);
  screen.click({syntax->x + syntax->width / 2, syntax->y + syntax->height / 2});
  // Exactly one overlay, the opened list, must exist before its bounds are read.
  ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u);
  const toolkit::Rect list = screen.ui().overlay_bounds()[0];
  EXPECT_GE(list.y, 0);
  // The hundredth allows for float rounding at the window's lower edge.
  EXPECT_LE(list.bottom(), 800.01f);
  EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), "settings/general-30-syntax-open.png"));
}

TEST(SettingsPage, AHelpTipPinnedOpen) {
  toolkit::testing::ensure_gui();
  EditorApp app = sized(1000, 800);
  (void)editor_app::update(app, m::ToggleSettings{});
  Element view = editor_render::settings_page_view(app);
  toolkit::Widget* root = &view.widget();
  Screen screen(std::move(view), {1000, 800});
  std::optional<toolkit::Rect> first_tip;
  sidebar_test::walk(*root, &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                       // The check on `first_tip` keeps the first tip met on the walk; without it
                       // the last one would win.
                       if (!first_tip && dynamic_cast<help_tip::HelpTip*>(&w) != nullptr)
                         first_tip = bounds;
                     });
  ASSERT_TRUE(first_tip);
  // A click on the first row's "?" pins its box open.
  screen.click({first_tip->x + first_tip->width / 2, first_tip->y + first_tip->height / 2});
  EXPECT_EQ(screen.ui().overlay_bounds().size(), 1u);
  EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), "settings/general-15-help-tip.png"));
}

TEST(KeyboardHelp, DrawnOnTheSharedCard) {
  toolkit::testing::ensure_gui();
  EditorApp app = sized(1000, 800);
  app.help_open = true;
  app.help_page = 3;
  Screen screen(editor_help::help_overlay_view(app), {1000, 800});
  // The page's scroll area carries an id made from the page number, so finding it shows that page
  // 3 is the one drawn.
  EXPECT_TRUE(screen.find(editor_help::scroll_id(3)));
  ASSERT_TRUE(screen.click_text("Vim"));
  // The messages are kept in a variable because `page` below points into them. They are not
  // applied: the test is about what the click sends, which is the index 6 of the "Vim" page.
  const auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 1u);
  const auto* page = std::get_if<m::SetHelpPage>(&sent[0]);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->page, 6);
  EXPECT_TRUE(zqm_ui::testing::save_shot(screen.image(), "settings/keyboard-help.png"));
}

}  // namespace settings_page_test
