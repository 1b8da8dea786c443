// The window's bands: the workspace left for the editor, the three splits and their limits,
// the pointer's hit tests, and a text size taken over from the editor.
#include "tollix/src/app/metrics.hpp"

#include <cmath>

#include "tollix/src/app/update.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/state.hpp"

namespace metrics_test {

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

TEST_F(Metrics, ScaleAndBoundsAtExactValues) {
  const struct {
    float text_size;
    float scale;
  } scales[] = {{15, 1}, {7.5f, 0.5f}, {16, 1 + (16.0f / 15 - 1) * 0.5f}, {30, 1.5f}};
  for (const auto& c : scales) EXPECT_EQ(tollix_app::ui_scale(c.text_size), c.scale) << c.text_size;

  // The menu bar's lower edge, 26 × 1.5, belongs to the editor area.
  window(1000, 800);
  wb().text_size = 30;
  const auto m = tollix_app::chrome_metrics(wb());
  EXPECT_TRUE(tollix_app::pointer_in_editor_area(m, 0, 39));
  EXPECT_FALSE(tollix_app::pointer_in_editor_area(m, 0, 38.99f));

  // At scale 1 with 20-pixel rows and no bottom bar the editor keeps 26 + 6 + 86 + 5 × 20 = 218
  // pixels, so a window of 218 + 16 + 20 × n pixels has room for exactly n tool rows (at least
  // three count; fewer leave two).
  wb().text_size = 15;
  wb().line_height = 20;
  const struct {
    float height;
    float wanted;
    std::uint64_t rows;
  } rows[] = {
      {334, 16 + 20 * 7, 5},      // five fit exactly
      {333, 16 + 20 * 7, 4},      // a pixel less
      {294, 16 + 20 * 7, 3},      // three is the least bound that counts
      {274, 16 + 20 * 7, 2},      // room for two gives two
      {2000, 16 + 20 * 4.5f, 5},  // halfway rounds away from zero
      {2000, 16 + 20 * 4.49f, 4}, {2000, 16, 2},
      {2000, std::nanf(""), 2},  // not a number asks for none
  };
  for (const auto& c : rows) {
    window(800, c.height);
    wb().tool_rows = 12;
    tollix_app::clamp_split(wb(), Split::ToolRows, c.wanted);
    EXPECT_EQ(wb().tool_rows, c.rows) << c.height << " high, " << c.wanted << " wanted";
  }

  // The output body's upper bound is the free height less the bar: 1000 − 32 − 186 − 24.
  window(800, 1000);
  tollix_app::clamp_split(wb(), Split::OutputBodyHeight, 5000);
  EXPECT_EQ(wb().output_body_height, 758.0f);
  EXPECT_TRUE(tollix_app::clamp_split(wb(), Split::OutputBodyHeight, std::nanf("")));
  EXPECT_EQ(wb().output_body_height, 40.0f) << "not a number takes the lower bound";
}

TEST_F(Metrics, FileManagerMessagesOfAnOlderGenerationAreDropped) {
  const std::uint64_t before = wb().file_manager_pane_id;
  const tollix_app::WorkbenchMessage old = tollix_app::wrap_file_manager_message(before);
  const auto* marked = std::get_if<tollix_app::message::FileManager>(&old);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->pane, before);

  tollix_app::next_file_manager_generation(wb());
  EXPECT_EQ(wb().file_manager_pane_id, before + 1);
  EXPECT_TRUE(runner_.run(tollix_app::update(wb(), old)).empty()) << "older: no task";
  EXPECT_TRUE(
      runner_.run(tollix_app::update(wb(), tollix_app::wrap_file_manager_message(before + 1)))
          .empty())
      << "current, but no pane is open: dropped";
}

TEST_F(Metrics, TextSizeIsTakenOverFromTheEditor) {
  window(1000, 800);
  wb().text_size = wb().editor->font_size;
  const float cell = wb().cell_width;
  wb().editor->font_size += 1e-8f;
  EXPECT_TRUE(runner_.run(tollix_app::apply_text_size(wb())).empty());
  EXPECT_EQ(wb().cell_width, cell) << "below the float epsilon nothing is measured";

  // Without a project the font is measured again but the editor hears of no new size.
  wb().editor->font_size = 30;
  wb().editor->window_width.reset();
  static_cast<void>(runner_.run(tollix_app::apply_text_size(wb())));
  EXPECT_EQ(wb().text_size, 30.0f);
  EXPECT_GT(wb().cell_width, 0.0f);
  EXPECT_GT(wb().line_height, 0.0f);
  EXPECT_FALSE(wb().editor->window_width.has_value());

  open_project();
  wb().editor->font_size = 15;
  static_cast<void>(runner_.run(tollix_app::apply_text_size(wb())));
  EXPECT_EQ(wb().editor->window_width, tollix_app::workspace_area(wb()).first);
  EXPECT_EQ(wb().editor->window_height, tollix_app::workspace_area(wb()).second);
}

}  // namespace metrics_test
