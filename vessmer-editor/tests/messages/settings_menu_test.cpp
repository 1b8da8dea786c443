// The drop-down of the Theme and Syntax rows: the field shows the selected option and picking
// another one sends that option's message.
#include <gtest/gtest.h>

#include "toolkit/qt/testing/screen.hpp"
#include "vessmer-editor/src/app/messages/settings_menu.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace settings_menu_test {

using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_app::SettingOption;
namespace m = editor_app::message;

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
    const float row = 14 * scale * 1.3f + 10 * scale;
    EXPECT_NEAR(list.height, 3 * row, 0.01f) << "rows of the text size, line height and padding";
    screen.click({list.x + 4, list.y + 2.5f * row});
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* chosen = std::get_if<m::SetTheme>(&sent[0]);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, "paper");
  }
}

}  // namespace settings_menu_test
