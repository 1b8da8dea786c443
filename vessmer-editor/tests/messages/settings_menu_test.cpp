// The drop-down of the Theme and Syntax rows: the field shows the selected option and picking
// another one sends that option's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-editor/src/app/messages/settings_menu.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace settings_menu_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_app::SettingOption;
namespace m = editor_app::message;

// Each option carries a SetTheme with its own label as the name, so the message that arrives tells
// which row was hit. The selected entry is index 1, the same index the first test passes to
// settings_menu.
std::vector<SettingOption> themes() {
  return {{"amber", m::SetTheme{"amber"}, false},
          {"neon-retro", m::SetTheme{"neon-retro"}, true},
          {"paper", m::SetTheme{"paper"}, false}};
}

TEST(SettingsMenu, PickingAnOptionSendsItsMessage) {
  toolkit::testing::ensure_gui();
  const EditorApp app = app_fixture::window();
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    toolkit::testing::Screen<EditorMessage> screen(
        editor_render::settings_menu(app.theme, scale, themes(), 1), {400, 300});
    screen.click({6, 6});
    ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u) << "a press opens the list";
    const toolkit::Rect list = screen.ui().overlay_bounds()[0];
    // One row is the line height plus padding, both scaled: 18.2 + 10 = 28.2 at scale 1 and 42.3
    // at 1.5, so three rows make 84.6 and 126.9.
    const float row = 14 * scale * 1.3f + 10 * scale;
    EXPECT_NEAR(list.height, 3 * row, 0.01f) << "rows of the text size, line height and padding";
    // Two and a half rows down is the middle of the third row, "paper", which is not the selected
    // one.
    screen.click({list.x + 4, list.y + 2.5f * row});
    const auto sent = screen.messages();
    // Exactly one message means that the press which opened the list sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    const auto* chosen = std::get_if<m::SetTheme>(&sent[0]);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, "paper");
  }
}

// Too many options for the window: the list keeps inside it and scrolls, its scroll bar in the
// theme's drop-down look.
TEST(SettingsMenu, ALongListScrollsWithTheThemedScrollBar) {
  toolkit::testing::ensure_gui();
  const EditorApp app = app_fixture::window();
  // Thirty rows of 28.2 need 846, far more than the window's height of 300.
  std::vector<SettingOption> many;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "theme-" + std::to_string(i);
    many.push_back({name, m::SetTheme{name}, false});
  }
  toolkit::testing::Screen<EditorMessage> screen(
      editor_render::settings_menu(app.theme, 1, many, std::nullopt), {400, 300});
  screen.click({6, 6});
  ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u);
  const toolkit::Rect list = screen.ui().overlay_bounds()[0];
  EXPECT_LE(list.bottom(), 300.01f);
  const float row = 14 * 1.3f + 10;
  EXPECT_LT(list.height, 30 * row);

  // The expected colour comes from the theme's own style function, so the test holds for whichever
  // theme the window starts with.
  const toolkit::Color scroller =
      theme::scrollbar_style(theme::widget_palette(app.theme), toolkit::ScrollableStatus{})
          .vertical_rail.scroller_color;
  toolkit::RecordingPainter painter;
  screen.ui().draw(painter, screen.cursor());
  EXPECT_TRUE(std::any_of(painter.fills.begin(), painter.fills.end(),
                          [&](const auto& f) { return f.color == scroller; }));

  // Scrolled to the end, the list's last row is the last option.
  screen.move_to({list.x + 4, list.y + 4});
  // A hundred lines is more than the thirty rows, so the offset has to stop at the end of the
  // list.
  screen.wheel({toolkit::ScrollDelta::Unit::Lines, 0, -100});
  // Half a row above the bottom edge is the middle of the last visible row. Without the scrolling,
  // this click would pick an earlier option.
  screen.click({list.x + 4, list.bottom() - row / 2});
  const auto sent = screen.messages();
  ASSERT_EQ(sent.size(), 1u);
  const auto* chosen = std::get_if<m::SetTheme>(&sent[0]);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->name, "theme-29");
}

}  // namespace settings_menu_test
