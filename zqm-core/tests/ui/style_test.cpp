/*
 * Checks the functions that turn theme colours and a widget's state into toolkit styles, for
 * segments, row buttons, scrollbars, pick lists and their menus, and the palette they draw on.
 * They are called directly, with no window, and the returned fields are compared. Scrollbars take
 * two steps: colours with an idle strength are made first, then combined with the scroll status.
 * Many inputs carry an alpha below 1, so the tests can tell an alpha that is replaced from one
 * that is multiplied or passed on.
 */
#include "zqm-core/src/ui/style.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace style_test {

using theme::Color;
using theme::SegmentPosition;
using toolkit::Radius;
using toolkit::ScrollableStatus;
using Kind = toolkit::ScrollableStatus::Kind;

constexpr Color kRed{1, 0, 0, 1};
// The alpha of 0.9 matches none of the fill strengths, so a fill that kept it would be noticed.
constexpr Color kAccent{0.2f, 0.4f, 0.8f, 0.9f};
constexpr Color kText{0.9f, 0.9f, 0.9f, 1};

TEST(SegmentStyle, BackgroundAndCornersByPosition) {
  struct Case {
    SegmentPosition position;
    bool filled;
    // The first segment is rounded on its left side, the last on its right and the middle one
    // nowhere, so that neighbours join into one strip.
    Radius radius;
  } cases[] = {
      {SegmentPosition::None, false, Radius::all(4)},
      {SegmentPosition::Single, true, Radius::all(4)},
      {SegmentPosition::First, true, {4, 0, 0, 4}},
      {SegmentPosition::Middle, true, Radius::all(0)},
      {SegmentPosition::Last, true, {0, 4, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.position));
    const auto s = theme::segment_style({1, 0, 0, 0.5f}, c.position);
    if (c.filled) {
      // The given alpha is not used.
      EXPECT_EQ(s.background, (toolkit::Color{1, 0, 0, 0.1f}));
    } else {
      // An unselected segment has no background at all, which is not the same as a transparent
      // one.
      EXPECT_FALSE(s.background);
    }
    EXPECT_EQ(s.border.radius, c.radius);
    EXPECT_EQ(s.border.width, 0);
    EXPECT_EQ(s.border.color, toolkit::Color::transparent());
    EXPECT_FALSE(s.text_color);
  }
}

TEST(RowButtonStyle, FlagsPickBackgroundBorderAndText) {
  struct Case {
    const char* what;
    // Flags combine: strong sets the fill to 0.18 even when outlined, which alone gives 0.08, is
    // set too. Bits outside the known flags change nothing, so kRowStrong | 0x80000002 looks just
    // like kRowStrong.
    theme::RowFlags flags;
    float alpha;  // 0: transparent black
    bool border;
    bool accent_text;
  } cases[] = {
      {"none", 0, 0, false, false},
      {"strong", theme::kRowStrong, 0.18f, false, true},
      {"tinted", theme::kRowTinted, 0.08f, false, false},
      {"outlined", theme::kRowOutlined, 0.08f, true, false},
      {"strong and outlined", theme::kRowStrong | theme::kRowOutlined, 0.18f, true, true},
      {"stray bits only", 0xfefefefeu, 0, false, false},
      {"strong with stray bits", theme::kRowStrong | 0x80000002u, 0.18f, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = theme::row_button_style(kAccent, kText, c.flags);
    // The fill's alpha replaces the accent's 0.9 and is not multiplied by it.
    const toolkit::Color expected_bg =
        c.alpha == 0 ? toolkit::Color::transparent() : toolkit::Color{0.2f, 0.4f, 0.8f, c.alpha};
    EXPECT_EQ(s.background, expected_bg);
    EXPECT_EQ(s.border.radius, Radius::all(4));
    if (c.border) {
      EXPECT_EQ(s.border.width, 1);
      EXPECT_EQ(s.border.color, theme::to_toolkit(kAccent));  // with its own alpha
    } else {
      EXPECT_EQ(s.border.width, 0);
      EXPECT_EQ(s.border.color.a, 0);
    }
    EXPECT_EQ(s.text_color, theme::to_toolkit(c.accent_text ? kAccent : kText));
  }
}

TEST(ScrollbarColors, StrengthIsClamped) {
  // Colours made without a strength are at full strength.
  EXPECT_EQ(theme::scrollbar_colors(kRed, kAccent).idle_strength, 1);
  struct Case {
    // Values are held between 0 and 1. NaN needs care because comparisons with it are false, so a
    // plain clamp would let it through; here it must become 0.
    float strength, expected;
  } cases[] = {{-0.5f, 0}, {0, 0}, {0.4f, 0.4f},
               {1, 1},     {3, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strength);
    EXPECT_EQ(theme::fading_scrollbar_colors(kRed, kAccent, c.strength).idle_strength, c.expected);
  }
}

TEST(PaneScrollbarStyle, IdleFadesWhileHoveredAndDraggedStayDrawn) {
  const Color scroller{1, 1, 1, 0.8f};
  const Color dragged{0, 1, 0, 1};
  // The strength of -0.5 is clamped to 0, so the idle bar disappears completely.
  const auto faded = theme::fading_scrollbar_colors(scroller, dragged, -0.5f);
  const auto full = theme::scrollbar_colors(scroller, dragged);

  EXPECT_EQ(theme::pane_scrollbar_style(faded, {}).vertical_rail.scroller_color.a, 0);
  EXPECT_FLOAT_EQ(theme::pane_scrollbar_style(full, {}).vertical_rail.scroller_color.a, 0.08f);

  // Only the bar whose flag is set takes the hovered or dragged look.
  const auto hovered = theme::pane_scrollbar_style(faded, {Kind::Hovered, true, false});
  // Hovering multiplies the scroller's own alpha, 0.8 × 0.32 = 0.256, and leaves out the idle
  // strength, so a faded bar comes back under the pointer.
  EXPECT_FLOAT_EQ(hovered.vertical_rail.scroller_color.a, 0.8f * 0.32f);
  // The other bar still has the idle look, which at strength 0 is invisible.
  EXPECT_EQ(hovered.horizontal_rail.scroller_color.a, 0);

  const auto drag = theme::pane_scrollbar_style(faded, {Kind::Dragged, false, true});
  // The two flags stand for the vertical and then the horizontal bar. Dragging switches to the
  // dragged colour, with alpha 1 × 0.55.
  EXPECT_EQ(drag.horizontal_rail.scroller_color, (toolkit::Color{0, 1, 0, 0.55f}));
  EXPECT_EQ(drag.vertical_rail.scroller_color.a, 0);

  // The shape does not depend on the status: the dragged rail and the idle one have the same
  // corners and no background.
  for (const auto& rail : {drag.vertical_rail, drag.horizontal_rail}) {
    EXPECT_FALSE(rail.background);
    EXPECT_EQ(rail.border.radius, Radius::all(2));
    EXPECT_EQ(rail.scroller_border.radius, Radius::all(2));
    EXPECT_EQ(rail.scroller_border.width, 0);
  }
}

TEST(WidgetPalette, BaseFollowsSurfaceLuminance) {
  // Starts from a complete theme and changes only the surface, so the other expected colours can
  // be read back from t.
  auto t = theme::neon_retro();
  t.surface = {0.1f, 0.1f, 0.1f, 1};
  const auto dark = theme::widget_palette(t);
  EXPECT_EQ(dark.base, theme::BaseTheme::Dark);
  EXPECT_EQ(dark.text, t.fg);
  EXPECT_EQ(dark.weak_text, t.muted);
  EXPECT_EQ(dark.accent, t.accent);
  EXPECT_EQ(dark.background, t.surface);
  EXPECT_EQ(dark.weak_background, t.surface_2);
  // Green weighs most: 0.7152 alone crosses the middle, red alone does not.
  t.surface = {0, 0.71f, 0, 1};
  // 0.7152 × 0.71 is about 0.508, just over one half. That holds only if the channel is weighted
  // as it stands; converting it to linear light first would make this surface dark.
  EXPECT_EQ(theme::widget_palette(t).base, theme::BaseTheme::Light);
  t.surface = {1, 0, 0, 1};
  // Full red weighs just 0.2126, so even the brightest red surface counts as dark.
  EXPECT_EQ(theme::widget_palette(t).base, theme::BaseTheme::Dark);

  EXPECT_EQ(theme::palette_colors(theme::BaseTheme::Light).base, theme::BaseTheme::Light);
  EXPECT_EQ(theme::palette_colors(theme::BaseTheme::Dark).base, theme::BaseTheme::Dark);
}

TEST(DropDownStyles, MenuListAndClosedBoxByStatus) {
  // Text, accent and weak background have different alphas (0.8, 0.5 and 0.7), so a product shows
  // which colour it came from.
  const theme::WidgetPalette p{.base = theme::BaseTheme::Dark,
                               .text = {1, 1, 1, 0.8f},
                               .weak_text = {0.5f, 0.5f, 0.5f, 1},
                               .accent = {1, 0, 0, 0.5f},
                               .background = {0, 0, 0, 1},
                               .weak_background = {0, 0, 1, 0.7f}};
  const auto list = theme::menu_list_style(p);
  EXPECT_EQ(list.background, theme::to_toolkit(p.background));
  EXPECT_EQ(list.border, (toolkit::Border{{1, 0, 0, 0.5f}, 1, Radius::all(4)}));
  EXPECT_EQ(list.text, theme::to_toolkit(p.text));
  EXPECT_EQ(list.selected_text, theme::to_toolkit(p.accent));
  // Here the accent's alpha is multiplied, 0.5 × 0.18 = 0.09, while a strong row button sets 0.18
  // outright.
  EXPECT_FLOAT_EQ(list.selected_background.a, 0.5f * 0.18f);

  struct Case {
    theme::PickListStatus status;
    // Hovering mixes 12% of the accent into the weak background and opening 18%: blue drops from 1
    // to 0.88 while red rises to 0.12. The alpha stays the background's 0.7.
    toolkit::Color background;
    // The idle border is the accent weakened to 0.5 × 0.35 = 0.175; the other states use its full
    // 0.5.
    float border_alpha;
    // The handle has the weak text colour while idle and the accent otherwise.
    toolkit::Color handle;
  } cases[] = {
      {theme::PickListStatus::Idle, {0, 0, 1, 0.7f}, 0.5f * 0.35f, {0.5f, 0.5f, 0.5f, 1}},
      {theme::PickListStatus::Hovered, {0.12f, 0, 0.88f, 0.7f}, 0.5f, {1, 0, 0, 0.5f}},
      {theme::PickListStatus::Opened, {0.18f, 0, 0.82f, 0.7f}, 0.5f, {1, 0, 0, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    const auto s = theme::pick_list_style(p, c.status);
    EXPECT_FLOAT_EQ(s.background.r, c.background.r);
    EXPECT_FLOAT_EQ(s.background.g, c.background.g);
    EXPECT_FLOAT_EQ(s.background.b, c.background.b);
    EXPECT_FLOAT_EQ(s.background.a, c.background.a);
    EXPECT_FLOAT_EQ(s.border.color.a, c.border_alpha);
    EXPECT_EQ(s.border.width, 1);
    EXPECT_EQ(s.border.radius, Radius::all(4));
    EXPECT_EQ(s.handle, c.handle);
    EXPECT_EQ(s.text, theme::to_toolkit(p.text));
    // The placeholder is the text colour weakened to 0.8 × 0.45 = 0.36, whatever the status.
    EXPECT_FLOAT_EQ(s.placeholder.a, 0.8f * 0.45f);
  }

  const auto idle = theme::scrollbar_style(p, {});
  EXPECT_FLOAT_EQ(idle.vertical_rail.scroller_color.a, 0.08f);
  const auto hovered = theme::scrollbar_style(p, {Kind::Hovered, false, true});
  EXPECT_FLOAT_EQ(hovered.horizontal_rail.scroller_color.a, 0.8f * 0.32f);
  // These bars do not fade out, so the one not hovered keeps its idle 0.08, where the faded pane
  // above had 0.
  EXPECT_FLOAT_EQ(hovered.vertical_rail.scroller_color.a, 0.08f);
  const auto dragged = theme::scrollbar_style(p, {Kind::Dragged, true, false});
  // 0.5 × 0.55 = 0.275 comes from the accent; the text colour that idle and hovered bars use has
  // an alpha of 0.8.
  EXPECT_FLOAT_EQ(dragged.vertical_rail.scroller_color.a, 0.5f * 0.55f);
  EXPECT_EQ(dragged.vertical_rail.scroller_color.r, 1);
  EXPECT_FALSE(dragged.container.background);
}

}  // namespace style_test
