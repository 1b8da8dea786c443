// The sidebar's chip, icon button and tooltip: their looks by state and scale.
#include "vessmer-editor/src/sidebar/pieces.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace pieces_test {

using namespace std::chrono_literals;
using editor_app::EditorMessage;
using toolkit::ButtonStatus;
namespace m = editor_app::message;

// Each piece is built on its own, with no sidebar around it, and the tests read the widget's
// fields and ask it for its style in a given status. One base colour is kept in the theme's form
// and in the toolkit's, so most colour checks only have to state the alpha a state puts on it. The
// tooltip alone goes into a screen, because its delay needs a clock and a pointer.
const theme::Color kColour{0.2f, 0.4f, 0.6f, 1};
const toolkit::Color kToolkitColour = theme::to_toolkit(kColour);

// The cast looks at the outermost widget only, so a button wrapped in something else does not
// count; callers hand in the element's own widget.
toolkit::ButtonWidget& button_of(toolkit::Widget& w) {
  auto* b = dynamic_cast<toolkit::ButtonWidget*>(&w);
  EXPECT_TRUE(b);
  return *b;
}

TEST(SidebarChipButton, FillAndOutlineFollowTheState) {
  // The two chips differ only in having a message, and that alone decides between the live and the
  // disabled look.
  auto live = toolkit::Element<EditorMessage>(
      editor_render::chip_button("main", kColour, 1).on_press(EditorMessage{m::NewWorkspace{}}));
  auto idle = toolkit::Element<EditorMessage>(editor_render::chip_button("main", kColour, 1));
  const struct {
    toolkit::Element<EditorMessage>* chip;
    ButtonStatus status;
    std::optional<float> fill;  // the background's alpha
    float line;                 // the text's and the border's alpha
  } cases[] = {
      {&live, ButtonStatus::Active, 0.12f, 1},
      {&live, ButtonStatus::Hovered, 0.25f, 1},
      {&live, ButtonStatus::Pressed, 0.25f, 1},
      {&idle, ButtonStatus::Disabled, std::nullopt, 0.35f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    toolkit::ButtonWidget& chip = button_of(c.chip->widget());
    // The status is passed in, so every look can be read without a pointer hovering or pressing.
    const toolkit::ButtonStyle look = chip.style(c.status);
    if (c.fill) {
      EXPECT_EQ(look.background, kToolkitColour.with_alpha(*c.fill));
    } else {
      // Having no background and having one with zero alpha look the same on screen, so either
      // passes.
      EXPECT_FALSE(look.background.has_value() && look.background->a > 0);
    }
    EXPECT_EQ(look.text_color, kToolkitColour.with_alpha(c.line));
    EXPECT_EQ(look.border.color, kToolkitColour.with_alpha(c.line));
    EXPECT_EQ(look.border.width, 1);
    EXPECT_EQ(look.border.radius, toolkit::Radius::all(4));
  }
  EXPECT_FALSE(button_of(idle.widget()).on_press.has_value()) << "no message: disabled";
}

TEST(SidebarPieces, PaddingIsRoundedToWholePixelsAtEveryScale) {
  // Icons are parsed once, on first use: the picture decoder must be there before.
  toolkit::testing::ensure_gui();
  // Paddings are rounded and icon sizes are not. At 1.2 the chip's 4 and 10 become 4.8 and 12, so
  // 5 and 12; the icon's 2 and 6 become 2.4 and 7.2, so 2 and 7; its picture stays at 16 * 1.2 =
  // 19.2.
  const struct {
    float scale;
    toolkit::Padding chip;
    toolkit::Padding icon;
    float icon_size;
  } cases[] = {
      {1, toolkit::Padding::symmetric(4, 10), toolkit::Padding::symmetric(2, 6), 16},
      {1.2f, toolkit::Padding::symmetric(5, 12), toolkit::Padding::symmetric(2, 7), 19.2f},
      {1.5f, toolkit::Padding::symmetric(6, 15), toolkit::Padding::symmetric(3, 9), 24},
      {2.0f / 3, toolkit::Padding::symmetric(3, 7), toolkit::Padding::symmetric(1, 4), 32.0f / 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    auto chip = toolkit::Element<EditorMessage>(editor_render::chip_button("w", kColour, c.scale));
    EXPECT_EQ(button_of(chip.widget()).padding, c.chip);
    auto* text = sidebar_test::first_of<toolkit::TextWidget>(chip.widget());
    ASSERT_TRUE(text);
    // Text scales without rounding as well, so the comparison allows for float error.
    EXPECT_FLOAT_EQ(text->text_size, 16 * c.scale);

    auto icon = explorer::icon_button(18, std::nullopt, kColour, c.scale);
    EXPECT_EQ(button_of(icon.widget()).padding, c.icon);
    auto* picture = sidebar_test::first_of<toolkit::PictureWidget>(icon.widget());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, toolkit::px(c.icon_size));
  }
}

TEST(SidebarIconButton, DimmedAndInertWithoutAMessage) {
  toolkit::testing::ensure_gui();
  auto live = explorer::icon_button(19, EditorMessage{m::PickRootFolder{}}, kColour, 1);
  // The half alpha goes in to tell replacing from multiplying: a product would end at 0.5 * 0.35 =
  // 0.175, not at 0.35.
  auto dead = explorer::icon_button(19, std::nullopt, kToolkitColour.with_alpha(0.5f), 1);

  auto* live_icon = sidebar_test::first_of<toolkit::PictureWidget>(live.widget());
  auto* dead_icon = sidebar_test::first_of<toolkit::PictureWidget>(dead.widget());
  ASSERT_TRUE(live_icon && dead_icon);
  EXPECT_EQ(live_icon->opacity, 1.0f);
  EXPECT_EQ(dead_icon->opacity, 0.35f) << "the given alpha gives way to the dimmed one";
  EXPECT_EQ(live_icon->tint, kToolkitColour);
  EXPECT_TRUE(live_icon->handle) << "the icon table has the picture";

  const toolkit::ButtonWidget& on = button_of(live.widget());
  EXPECT_TRUE(on.on_press.has_value());
  EXPECT_FALSE(on.style(ButtonStatus::Active).background.has_value());
  EXPECT_EQ(on.style(ButtonStatus::Hovered).background, kToolkitColour.with_alpha(0.15f));
  EXPECT_EQ(on.style(ButtonStatus::Pressed).background, kToolkitColour.with_alpha(0.15f));
  EXPECT_EQ(on.style(ButtonStatus::Active).border.width, 0);
  EXPECT_EQ(on.style(ButtonStatus::Active).border.radius, toolkit::Radius::all(3));
  EXPECT_FALSE(button_of(dead.widget()).on_press.has_value());
  EXPECT_FALSE(button_of(dead.widget()).style(ButtonStatus::Disabled).background.has_value());
}

TEST(SidebarTooltip, ShowsOnlyAfterThePointerRestsFor350Milliseconds) {
  toolkit::testing::ensure_gui();
  const theme::ResolvedTheme th = theme::neon_retro();
  auto tipped = editor_render::sidebar_tooltip(
      explorer::icon_button(18, EditorMessage{m::RefreshExplorer{}}, th.accent_2, 1),
      "Refresh the tree", toolkit::TooltipPosition::Bottom, th);
  auto* tooltip = dynamic_cast<toolkit::TooltipWidget*>(&tipped.widget());
  ASSERT_TRUE(tooltip);
  EXPECT_EQ(tooltip->style.background, theme::to_toolkit(th.surface));
  EXPECT_EQ(tooltip->style.border.color, theme::to_toolkit(th.border));
  EXPECT_EQ(tooltip->style.border.radius, toolkit::Radius::all(4));
  EXPECT_EQ(tooltip->gap, 4);
  EXPECT_EQ(tooltip->padding, 4);

  // The style checks come before this because the element moves into the screen here. The padding
  // of 40 and the space of 40 put the button's top at 80; its 16 pixel icon with 2 above and below
  // makes it 20 high, so it ends at 100.
  toolkit::testing::Screen<EditorMessage> screen(
      toolkit::column<EditorMessage>(toolkit::vertical_space(40), std::move(tipped)).padding(40),
      {300, 200});
  screen.move_to({50, 90});
  // The clock stops one millisecond short of the delay and then steps onto it, which pins 350 as
  // the first moment the tip is there.
  screen.advance(349ms);
  screen.redraw();
  EXPECT_TRUE(screen.ui().overlay_bounds().empty());
  screen.advance(1ms);
  screen.redraw();
  ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u);
  const toolkit::Rect tip = screen.ui().overlay_bounds()[0];
  EXPECT_FLOAT_EQ(tip.y, 100 + 4) << "below the button, 4 pixels away";

  // No time passes after this move, so the tip has to go at once, without a delay of its own.
  screen.move_to({250, 10});
  EXPECT_TRUE(screen.ui().overlay_bounds().empty()) << "gone when the pointer leaves";
}

}  // namespace pieces_test
