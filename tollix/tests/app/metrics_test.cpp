// The window's bands: the workspace left for the editor, the three splits and their limits,
// the pointer's hit tests, and a text size taken over from the editor.
#include "tollix/src/app/metrics.hpp"

#include <cmath>

#include "tollix/src/app/zoom.hpp"
#include "tollix/tests/app/support.hpp"

namespace {

using tollix_app::Split;

class Metrics : public tollix_test::WorkbenchTest {
 protected:
  void open_project() { wb().project = project::OpenProject{home_, project::ProjectManifest{}}; }
  void window(float width, float height) {
    wb().window_width = width;
    wb().window_height = height;
  }
};

TEST_F(Metrics, WorkspaceLosesOnlyTheBandsThatAreShown) {
  window(1000, 800);
  wb().text_size = 30;  // scale 1.5
  EXPECT_EQ(tollix_app::workspace_area(wb()), std::pair(1000.0f, 800.0f - 39));
  tollix_app::set_status(wb(), "note", tollix_app::kInfo);
  EXPECT_EQ(tollix_app::workspace_area(wb()), std::pair(1000.0f, 800.0f - 39 - 36));
  wb().output_visible = true;
  wb().output_body_height = 100;
  EXPECT_EQ(tollix_app::workspace_area(wb()), std::pair(1000.0f, 800.0f - 39 - 36 - 106));

  // With a project the sidebar counts; a window narrower than it leaves nothing, never less.
  open_project();
  wb().sidebar_width = 300;
  EXPECT_EQ(tollix_app::workspace_area(wb()).first, 1000.0f - 306);
  window(200, 800);
  EXPECT_EQ(tollix_app::workspace_area(wb()).first, 0.0f);
  wb().sidebar_visible = false;
  EXPECT_EQ(tollix_app::workspace_area(wb()).first, 200.0f);
}

TEST_F(Metrics, SplitsAreCutToTheirLimits) {
  EXPECT_FALSE(tollix_app::clamp_split(wb(), Split::SidebarWidth, 400)) << "window size unknown";
  EXPECT_EQ(wb().sidebar_width, 240.0f);

  struct Case {
    float window_width;
    float wanted;
    float width;
  };
  for (const Case& c : {Case{300, 500, 220}, Case{300, 100, 220}, Case{2000, 100, 220},
                        Case{2000, 1000, 600}, Case{2000, 410, 410}}) {
    window(c.window_width, 800);
    tollix_app::clamp_split(wb(), Split::SidebarWidth, c.wanted);
    EXPECT_EQ(wb().sidebar_width, c.width) << c.window_width << " wide, " << c.wanted << " wanted";
  }
  window(2000, 800);
  wb().sidebar_width = 400;
  EXPECT_FALSE(tollix_app::clamp_split(wb(), Split::SidebarWidth, 400.5f)) << "under a pixel";
  EXPECT_TRUE(tollix_app::clamp_split(wb(), Split::SidebarWidth, 402));

  // The body never goes below 40, however small the window.
  window(800, 100);
  tollix_app::clamp_split(wb(), Split::OutputBodyHeight, 300);
  EXPECT_EQ(wb().output_body_height, 40.0f);
  window(800, 2000);
  tollix_app::clamp_split(wb(), Split::OutputBodyHeight, 10);
  EXPECT_EQ(wb().output_body_height, 40.0f);
  tollix_app::clamp_split(wb(), Split::OutputBodyHeight, 300);
  EXPECT_EQ(wb().output_body_height, 300.0f);
}

TEST_F(Metrics, ToolRowsRoundToTheNearerRowAndNeverGoBelowTwo) {
  window(800, 2000);
  wb().line_height = 20;
  wb().tool_rows_before_maximize = 30;
  struct Case {
    float wanted;
    std::uint64_t rows;
  };
  for (const Case& c : {Case{16 + 20 * 5 + 9, 5}, Case{16 + 20 * 5 + 11, 6}, Case{16, 2},
                        Case{0, 2}, Case{1e9f, 0}}) {
    tollix_app::clamp_split(wb(), Split::ToolRows, c.wanted);
    if (c.rows != 0) {
      EXPECT_EQ(wb().tool_rows, c.rows) << c.wanted;
    }
  }
  // The largest request takes the most rows that fit, which is fewer than asked.
  EXPECT_GT(wb().tool_rows, 6u);
  EXPECT_LT(wb().tool_rows, 100u);
  EXPECT_FALSE(wb().tool_rows_before_maximize) << "a change forgets the rows before maximise";
  wb().tool_rows_before_maximize = 30;
  EXPECT_FALSE(
      tollix_app::clamp_split(wb(), Split::ToolRows, 20 * static_cast<float>(wb().tool_rows) + 16));
  EXPECT_EQ(wb().tool_rows_before_maximize, 30u) << "no change keeps it";
  window(800, 50);
  tollix_app::clamp_split(wb(), Split::ToolRows, 16 + 20 * 9);
  EXPECT_EQ(wb().tool_rows, 2u);
}

TEST_F(Metrics, PointerHitTestsIncludeTheirBounds) {
  window(1000, 800);
  wb().text_size = 15;
  auto m = tollix_app::chrome_metrics(wb());
  EXPECT_FALSE(m.bottom_bar_shown) << "no project, status or release offer";
  EXPECT_TRUE(tollix_app::pointer_in_editor_area(m, 0, 26));
  EXPECT_FALSE(tollix_app::pointer_in_editor_area(m, 0, 25.9f));
  EXPECT_TRUE(tollix_app::pointer_in_editor_area(m, 0, 800));

  open_project();
  m = tollix_app::chrome_metrics(wb());
  EXPECT_TRUE(m.bottom_bar_shown);
  EXPECT_FALSE(tollix_app::pointer_in_editor_area(m, 245, 400)) << "on the sidebar's handle";
  EXPECT_TRUE(tollix_app::pointer_in_editor_area(m, 246, 400));
  EXPECT_TRUE(tollix_app::pointer_in_editor_area(m, 246, 800 - 24));
  EXPECT_FALSE(tollix_app::pointer_in_editor_area(m, 246, 800 - 23));
  EXPECT_TRUE(tollix_app::pointer_in_sidebar(wb(), 239, 10)) << "the menu bar is not excluded";
  EXPECT_FALSE(tollix_app::pointer_in_sidebar(wb(), 240, 10));
  EXPECT_FALSE(tollix_app::pointer_in_sidebar(wb(), 10, 800 - 23));
}

TEST_F(Metrics, TextSizeIsTakenOverFromTheEditor) {
  window(1000, 800);
  wb().text_size = wb().editor.font_size;
  const float cell = wb().cell_width;
  wb().editor.font_size += 1e-8f;
  EXPECT_TRUE(runner_.run(tollix_app::apply_text_size(wb())).empty());
  EXPECT_EQ(wb().cell_width, cell) << "below the float epsilon nothing is measured";

  // Without a project the font is measured again but the editor hears of no new size.
  wb().editor.font_size = 30;
  wb().editor.window_width.reset();
  static_cast<void>(runner_.run(tollix_app::apply_text_size(wb())));
  EXPECT_EQ(wb().text_size, 30.0f);
  EXPECT_GT(wb().cell_width, 0.0f);
  EXPECT_GT(wb().line_height, 0.0f);
  EXPECT_FALSE(wb().editor.window_width.has_value());

  open_project();
  wb().editor.font_size = 15;
  static_cast<void>(runner_.run(tollix_app::apply_text_size(wb())));
  EXPECT_EQ(wb().editor.window_width, tollix_app::workspace_area(wb()).first);
  EXPECT_EQ(wb().editor.window_height, tollix_app::workspace_area(wb()).second);
}

}  // namespace
