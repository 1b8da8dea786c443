// The program's window: the start page over a blank buffer, else the panes, always above the
// status bar at the window's bottom.
#include <gtest/gtest.h>

#include "toolkit/qt/testing/screen.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/program/program.hpp"
#include "vessmer-editor/src/program/window_view.hpp"
#include "vessmer-editor/src/render/start_page.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace window_view_test {

using editor_app::EditorApp;
using Screen = toolkit::testing::Screen<editor_app::EditorMessage>;

// The app state and the offscreen screen both take this size, so the layout the app computes and
// the picture the tests measure agree.
constexpr float kWidth = editor_program::kWindowSize.width;
constexpr float kHeight = editor_program::kWindowSize.height;

// Works on its own copy and hands it back, so a test can build a const app already told its window
// size in one expression.
EditorApp sized(EditorApp app) {
  app_fixture::resize(app, kWidth, kHeight);
  return app;
}

// The status bar's mode label lies in the bar's height at the window's bottom.
void expect_status_bar_at_bottom(Screen& screen, const EditorApp& app) {
  // The ASSERT guards the dereferences below, since the lookup gives an empty optional when the
  // label is not drawn.
  const auto mode = screen.find_text("NORMAL");
  ASSERT_TRUE(mode.has_value());
  // The bar's height grows with the font through the chrome scale: 33 at scale 1, 49.5 at scale
  // 1.5.
  const float bar = 33 * editor_app::chrome_scale(app.font_size);
  EXPECT_GE(mode->y, kHeight - bar);
  EXPECT_LE(mode->y + mode->height, kHeight);
}

TEST(WindowView, TheStartPageFillsTheWindowAboveTheStatusBarWhileTheBufferIsBlank) {
  const EditorApp app = sized(app_fixture::window());
  Screen screen(editor_program::window_view(app), {kWidth, kHeight});
  // The title is read from the same content the page is built from, so a change of wording does
  // not break the test.
  const std::string title = editor_render::start_page_content(app).title;
  const auto shown = screen.find_text(title);
  ASSERT_TRUE(shown.has_value()) << title;
  expect_status_bar_at_bottom(screen, app);
  EXPECT_LT(shown->y, screen.find_text("NORMAL")->y);
  zqm_ui::testing::save_shot(screen.image(), "program/window-start-page.png");
}

TEST(WindowView, AFilesPanesTakeThePlaceOfTheStartPage) {
  EditorApp app = sized(app_fixture::window("lda #1\nrts\n", editor_app::Path("/src/prog.asm")));
  // Types the command ":vsp" one key chord at a time and runs it with Enter, which splits the
  // pane.
  for (const char* key : {":", "v", "s", "p", "Enter"})
    app_fixture::run(app, editor_app::message::KeyChord{key});
  // Proves that the root of the tab's pane tree became a split; without this the checks below
  // would also pass on a single pane.
  ASSERT_TRUE(std::holds_alternative<panel::Split<editor_app::EditorPane>>(
      app.tabs.active_tab().content.tree()->node));
  Screen screen(editor_program::window_view(app), {kWidth, kHeight});
  EXPECT_FALSE(screen.find_text(editor_render::start_page_content(app).title).has_value());
  EXPECT_TRUE(screen.find_text("prog.asm").has_value());
  expect_status_bar_at_bottom(screen, app);
  zqm_ui::testing::save_shot(screen.image(), "program/window-split-file.png");
}

}  // namespace window_view_test
