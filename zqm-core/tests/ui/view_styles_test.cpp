/*
 * Checks the recipes in view_styles, which turn theme tokens and plain colours into toolkit
 * styles. Tables set each recipe's result beside the look expected: containers first, then buttons
 * by status, then the two scroll bars. The helpers above them build the expected values, with tk
 * keeping a colour's own alpha and at replacing it. The dialog inputs are tested twice, once as a
 * style value and once as pixels of a rendered screen, so a correct style that is painted
 * differently fails as well.
 */
#include "zqm-core/src/ui/view_styles.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <optional>
#include <string>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace view_styles_test {

using toolkit::Border;
using toolkit::ButtonStatus;
using toolkit::Radius;
using Kind = toolkit::ScrollableStatus::Kind;
namespace vs = view_styles;

// A theme whose tokens are all different, so a recipe that reads the wrong one shows.
theme::ResolvedTheme distinct_theme() {
  auto t = theme::neon_retro();
  t.bg = {0.01f, 0.02f, 0.03f, 1};
  t.surface = {0.11f, 0.12f, 0.13f, 1};
  // The alphas below one matter as much as the channels: accent has 0.8, so a recipe that keeps it
  // (accent_entry) can be told from one that replaces it (settings_row, 0.18).
  t.surface_2 = {0.21f, 0.22f, 0.23f, 0.9f};
  t.border = {0.31f, 0.32f, 0.33f, 1};
  t.accent = {0.41f, 0.42f, 0.43f, 0.8f};
  t.selection = {0.51f, 0.52f, 0.53f, 0.7f};
  t.boundary_neutral = {0.61f, 0.62f, 0.63f, 1};
  return t;
}

// These three differ in every channel and in alpha, so swapped arguments show up, as between the
// fill and outline of a dialog.
constexpr theme::Color kGiven{0.9f, 0.5f, 0.1f, 0.7f};
constexpr theme::Color kOther{0.2f, 0.3f, 0.4f, 0.6f};
constexpr theme::Color kThird{0.7f, 0.7f, 0.2f, 0.5f};

// Converts between the two colour types and leaves alpha alone; use it where a recipe must pass a
// colour through unchanged.
toolkit::Color tk(theme::Color c) {
  return {c.r, c.g, c.b, c.a};
}
// Keeps the channels but drops the colour's own alpha: at(kGiven, 0.25f) has alpha 0.25, not 0.7 ×
// 0.25. Where a recipe multiplies, the caller has to write the product itself.
toolkit::Color at(theme::Color c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}

constexpr Border kNoBorder{};
// A visible outline, one wide, in the colour with its own alpha and with the same radius on every
// corner.
Border line(theme::Color c, float radius) {
  return {tk(c), 1, Radius::all(radius)};
}
// No visible outline, yet the radius still counts, since same_look compares it for hidden borders
// too.
Border rounded(float radius) {
  return {toolkit::Color::transparent(), 0, Radius::all(radius)};
}

// What a fill paints: a fully transparent colour paints as little as none.
std::optional<toolkit::Color> painted(std::optional<toolkit::Color> fill) {
  // An absent fill passes through as it is. Alpha alone decides, so the channels of a transparent
  // colour cannot make a comparison fail.
  if (fill && fill->a == 0) return std::nullopt;
  return fill;
}

// Two borders look alike when both draw nothing, or when they are equal.
bool same_look(const Border& a, const Border& b) {
  // Either a zero width or a zero alpha hides a border, so a recipe may use one or the other.
  const bool a_hidden = a.width == 0 || a.color.a == 0;
  const bool b_hidden = b.width == 0 || b.color.a == 0;
  // A hidden border does not match a visible one. Two hidden ones must still share their radius:
  // rounded(4) and rounded(3) differ although neither draws a line, while their widths and colours
  // are ignored.
  if (a_hidden || b_hidden) return a_hidden == b_hidden && a.radius == b.radius;
  return a == b;
}

TEST(ViewStyles, ContainerRecipes) {
  const auto t = distinct_theme();
  // Border and text default to nothing, so a row names them only when its recipe sets them. The
  // last argument of pill is halved into the radius: 20 gives 10 and 7 gives 3.5.
  struct Case {
    std::string what;
    toolkit::ContainerStyle got;
    std::optional<toolkit::Color> background;
    Border border = kNoBorder;
    std::optional<toolkit::Color> text = std::nullopt;
  } cases[] = {
      {"given background", vs::background(kGiven), tk(kGiven)},
      {"panel", vs::panel(t), tk(t.surface)},
      {"bottom panel part", vs::panel_part(t), tk(t.bg)},
      {"split bar", vs::split_bar(t), tk(t.border)},
      {"open menu", vs::open_menu(t), tk(t.surface), line(t.accent, 2)},
      {"menu title, open", vs::menu_title(kGiven, kOther, true), at(kGiven, 0.25f)},
      {"menu title, closed keeps its alpha", vs::menu_title(kGiven, kOther, false), tk(kOther)},
      {"menu item, highlighted", vs::menu_item(kGiven, true), at(kGiven, 0.25f)},
      {"menu item", vs::menu_item(kGiven, false), std::nullopt},
      {"menu separator", vs::menu_separator(t), at(t.boundary_neutral, 0.35f)},
      {"choice, chosen", vs::choice(kGiven, true), at(kGiven, 0.18f), rounded(4)},
      {"choice", vs::choice(kGiven, false), std::nullopt, rounded(4)},
      {"settings row, chosen", vs::settings_row(t, true), at(t.accent, 0.18f), rounded(4)},
      {"settings row", vs::settings_row(t, false), std::nullopt, rounded(4)},
      {"list row, marked", vs::list_row(t, true), tk(t.surface_2), rounded(4)},
      {"list row", vs::list_row(t, false), std::nullopt, rounded(4)},
      {"machine menu entry", vs::machine_menu_entry(t), tk(t.surface_2), rounded(4)},
      {"accent entry, marked", vs::accent_entry(t, true), tk(t.accent)},
      {"accent entry", vs::accent_entry(t, false), std::nullopt},
      {"sidebar row, marked", vs::sidebar_row(t, true), tk(t.selection)},
      {"sidebar row", vs::sidebar_row(t, false), std::nullopt},
      {"backdrop", vs::backdrop(kGiven), at(kGiven, 0.6f)},
      {"dialog", vs::dialog(kGiven, kOther), tk(kGiven), line(kOther, 6)},
      {"help tip", vs::help_tip(kThird, kGiven, kOther), tk(kGiven), line(kOther, 6), tk(kThird)},
      {"framed block", vs::framed_block(kGiven, kOther), tk(kGiven), line(kOther, 4)},
      {"pill", vs::pill(kGiven, 0.3f, 20), at(kGiven, 0.3f), line(kGiven, 10)},
      // Without a fill the outline stays.
      {"pill, alpha 0", vs::pill(kGiven, 0, 20), std::nullopt, line(kGiven, 10)},
      {"pill, negative alpha", vs::pill(kGiven, -0.5f, 7), std::nullopt, line(kGiven, 3.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Compared without painted, so a row that expects no fill needs a real nullopt here; a colour
    // with alpha 0 fails. The pill rows with alpha 0 and -0.5 depend on this.
    EXPECT_EQ(c.got.background, c.background);
    // Without a text colour in the row, the recipe must leave it unset; help_tip is the one row
    // here that sets it.
    EXPECT_EQ(c.got.text_color, c.text);
    EXPECT_TRUE(same_look(c.got.border, c.border))
        << "border " << c.got.border.width << " wide, radius " << c.got.border.radius.top_left;
    EXPECT_EQ(c.got.shadow, toolkit::Shadow{});
  }
}

TEST(ViewStyles, ButtonRecipesByStatus) {
  constexpr auto A = ButtonStatus::Active;
  constexpr auto H = ButtonStatus::Hovered;
  constexpr auto P = ButtonStatus::Pressed;
  constexpr auto D = ButtonStatus::Disabled;
  // Each of these takes its colours now and is called with a status later, so one function serves
  // several rows.
  const auto standard = vs::standard_button(kGiven);
  const auto quiet = vs::quiet_button(kGiven);
  // The lit and plain variants share their text colour, kOther. They part on hover and press,
  // where the lit one gains a fill of kGiven at 0.2 and the plain one stays bare.
  const auto lit_icon = vs::labelled_icon_button(kGiven, kOther, true);
  const auto plain_icon = vs::labelled_icon_button(kGiven, kOther, false);
  const auto link = vs::text_button(kGiven);
  struct Case {
    const char* what;
    // A reference, so the function a row names has to stay alive until the loop has called it.
    const toolkit::ButtonStyleFn& style;
    ButtonStatus status;
    std::optional<toolkit::Color> background;
    toolkit::Color text;
    Border border;
  } cases[] = {
      {"standard", standard, A, at(kGiven, 0.12f), tk(kGiven), line(kGiven, 4)},
      {"standard", standard, H, at(kGiven, 0.25f), tk(kGiven), line(kGiven, 4)},
      {"standard", standard, P, at(kGiven, 0.25f), tk(kGiven), line(kGiven, 4)},
      {"standard",
       standard,
       D,
       std::nullopt,
       at(kGiven, 0.35f),
       {at(kGiven, 0.35f), 1, Radius::all(4)}},
      {"quiet", quiet, A, std::nullopt, tk(kGiven), rounded(3)},
      {"quiet", quiet, H, at(kGiven, 0.2f), tk(kGiven), rounded(3)},
      {"quiet", quiet, P, at(kGiven, 0.2f), tk(kGiven), rounded(3)},
      {"quiet", quiet, D, std::nullopt, at(kGiven, 0.35f), rounded(3)},
      {"icon, lit", lit_icon, A, std::nullopt, tk(kOther), rounded(3)},
      {"icon, lit", lit_icon, H, at(kGiven, 0.2f), tk(kOther), rounded(3)},
      {"icon, lit", lit_icon, P, at(kGiven, 0.2f), tk(kOther), rounded(3)},
      {"icon, lit", lit_icon, D, std::nullopt, tk(kOther), rounded(3)},
      {"icon, not lit", plain_icon, H, std::nullopt, tk(kOther), rounded(3)},
      {"icon, not lit", plain_icon, P, std::nullopt, tk(kOther), rounded(3)},
      {"text", link, A, std::nullopt, at(kGiven, 0.85f), kNoBorder},
      {"text", link, H, std::nullopt, tk(kGiven), kNoBorder},
      {"text", link, P, std::nullopt, tk(kGiven), kNoBorder},
      {"text", link, D, std::nullopt, at(kGiven, 0.85f), kNoBorder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", status " + std::to_string(static_cast<int>(c.status)));
    // The same function is asked again for each status. Hovered and pressed look alike in every
    // recipe listed, and a disabled text button looks like an active one, at 0.85.
    const toolkit::ButtonStyle s = c.style(c.status);
    // Goes through painted, so a button style may answer with no fill or with a transparent one,
    // unlike the container recipes.
    EXPECT_EQ(painted(s.background), c.background);
    EXPECT_EQ(s.text_color, c.text);
    EXPECT_TRUE(same_look(s.border, c.border))
        << "border " << s.border.width << " wide, radius " << s.border.radius.top_left;
    EXPECT_EQ(s.shadow, toolkit::Shadow{});
  }
}

TEST(ViewStyles, ScrollBarsFadeWhileIdleAndTakeTheDragColourOnlyOnTheDraggedBar) {
  // Both colours have an alpha below one because the recipe multiplies it: at rest 0.8 × 0.1 ×
  // fade, hovered 0.8 × 0.32, dragged 0.6 × 0.55.
  const theme::Color scroller{1, 1, 1, 0.8f};
  const theme::Color drag{0, 1, 0, 0.6f};
  struct Case {
    const char* what;
    // The two flags after the kind pick the vertical and the horizontal bar, in that order. The
    // default value stands for idle.
    toolkit::ScrollableStatus status;
    // Scales a resting bar only. With fade 0 the hovered horizontal bar still has 0.8 × 0.32 =
    // 0.256, while the vertical one beside it drops to 0.
    float fade;
    toolkit::Color vertical, horizontal;
  } cases[] = {
      {"idle", {}, 0.5f, at(scroller, 0.8f * 0.1f * 0.5f), at(scroller, 0.8f * 0.1f * 0.5f)},
      {"faded out", {}, 0, at(scroller, 0), at(scroller, 0)},
      {"hovered vertical",
       {Kind::Hovered, true, false},
       0.5f,
       at(scroller, 0.8f * 0.32f),
       at(scroller, 0.8f * 0.1f * 0.5f)},
      {"hovered horizontal, faded out",
       {Kind::Hovered, false, true},
       0,
       at(scroller, 0),
       at(scroller, 0.8f * 0.32f)},
      {"dragged horizontal",
       {Kind::Dragged, false, true},
       0.5f,
       at(scroller, 0.8f * 0.1f * 0.5f),
       at(drag, 0.6f * 0.55f)},
      {"dragged vertical",
       {Kind::Dragged, true, false},
       1,
       at(drag, 0.6f * 0.55f),
       at(scroller, 0.8f * 0.1f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = vs::scroll_bar(scroller, drag, c.fade, c.status);
    // Run for both rails, since a hover or drag on one bar must leave the other at its resting
    // look.
    const auto expect_rail = [](const toolkit::RailStyle& rail, toolkit::Color scroller_color) {
      EXPECT_FALSE(painted(rail.background));
      EXPECT_EQ(rail.border.width, 0);
      EXPECT_EQ(rail.scroller_border.radius, Radius::all(2));
      EXPECT_EQ(rail.scroller_color.r, scroller_color.r);
      EXPECT_EQ(rail.scroller_color.g, scroller_color.g);
      EXPECT_EQ(rail.scroller_color.b, scroller_color.b);
      // Alpha is a product of floats, and another order of multiplying may round differently, so
      // it gets a few units of tolerance. The channels are copied and must match exactly.
      EXPECT_FLOAT_EQ(rail.scroller_color.a, scroller_color.a);
    };
    expect_rail(s.vertical_rail, c.vertical);
    expect_rail(s.horizontal_rail, c.horizontal);
  }
}

// The dialogs' input look multiplies the colours' own alphas (accent 0.8, fg 0.6 here), where
// the recipes above replace them.
TEST(ViewStyles, DialogInputsDimTheirFrameUnlessFocusedAndFadeThePlaceholder) {
  const auto t = distinct_theme();
  const theme::Color fg{0.91f, 0.92f, 0.93f, 0.6f};
  // The colours go in as background, accent and foreground. The accent gives both frames and the
  // selection; the foreground gives value, caret and placeholder.
  const toolkit::TextInputStyle s = vs::input_style(t.surface_2, t.accent, fg);
  struct Case {
    const char* what;
    // The dimmed entries carry the product in full: the resting frame has 0.8 × 0.35 = 0.28 and
    // the placeholder 0.6 × 0.45 = 0.27.
    toolkit::Color got, expected;
  } cases[] = {
      {"background", s.background, tk(t.surface_2)},
      {"frame while another widget has the keys", s.border.color, at(t.accent, 0.8f * 0.35f)},
      {"frame while focused", s.focused_border, tk(t.accent)},
      {"value", s.text, tk(fg)},
      {"caret", s.caret, tk(fg)},
      {"placeholder", s.placeholder, at(fg, 0.6f * 0.45f)},
      {"marked text", s.selection, at(t.accent, 0.8f * 0.35f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.r, c.expected.r);
    EXPECT_EQ(c.got.g, c.expected.g);
    EXPECT_EQ(c.got.b, c.expected.b);
    EXPECT_FLOAT_EQ(c.got.a, c.expected.a);
  }
  // The width and radius belong to the resting border; the focused look checked above is a colour.
  EXPECT_EQ(s.border.width, 1);
  EXPECT_EQ(s.border.radius, Radius::all(4));
}

// Three inputs of a New Disk Image dialog on the theme's surface: the first focused, the second
// holding a value, the third showing its placeholder. The focused frame is the accent itself,
// the others the accent at 0.35 over the input's background.
TEST(ViewStyles, DialogInputsOnScreen) {
  struct Msg {};
  const auto t = theme::neon_retro();
  const toolkit::TextInputStyle look = vs::input_style(t.surface_2, t.accent, t.fg);
  // An empty value is what brings out the placeholder. The id serves twice, for the click and for
  // finding the input's bounds.
  const auto input = [&](const char* id, const char* placeholder, const char* value) {
    return toolkit::text_input<Msg>(placeholder, value)
        .id(id)
        .on_input([](std::string) { return Msg{}; })
        .size(15)
        .width(toolkit::px(300))
        .style(look);
  };
  auto body = toolkit::column<Msg>().spacing(10);
  body.push(input("fm-mutation-name", "Filename", "game.d64"));
  body.push(input("fm-disk-name", "Disk name", "GAMES"));
  body.push(input("fm-disk-id", "Disk ID", ""));
  // The window is 340 wide with 20 of padding on each side, which leaves exactly the 300 an input
  // asks for.
  toolkit::testing::Screen<Msg> screen(toolkit::Element<Msg>(toolkit::container(std::move(body))
                                                                 .padding(20)
                                                                 .width(toolkit::Length::fill())
                                                                 .height(toolkit::Length::fill())
                                                                 .style(vs::background(t.surface))),
                                       {340, 150});
  // Gives the first input the focus, so it has to come before the image is taken. If the click
  // misses, the colours expected below no longer apply, hence the assert.
  ASSERT_TRUE(screen.click_id("fm-mutation-name"));
  const QImage image = screen.image();
  zqm_ui::testing::save_shot(image, "dialog-inputs.png");

  // The frame's pixel on each input's left edge, half-way down, against the blend expected.
  const auto over = [](theme::Color top, float alpha, theme::Color under) {
    // Ordinary source-over blending for one channel: 1 over 0 at alpha 0.35 gives 0.35. The result
    // is marked opaque, which holds as long as the colour underneath is.
    const auto mix = [&](float a, float b) { return a * alpha + b * (1 - alpha); };
    return theme::Color{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
  };
  // The input's background is itself translucent, so it is blended with the page first and the
  // frame then goes over that result.
  const theme::Color under = over(t.surface_2, t.surface_2.a, t.surface);
  struct Case {
    const char* id;
    theme::Color expected;
  } cases[] = {
      {"fm-mutation-name", over(t.accent, t.accent.a, under)},
      {"fm-disk-name", over(t.accent, t.accent.a * 0.35f, under)},
      {"fm-disk-id", over(t.accent, t.accent.a * 0.35f, under)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto r = screen.find(c.id);
    ASSERT_TRUE(r);
    // Half-way down keeps clear of the rounded corners, where the frame curves away from the left
    // edge. The frame is one pixel wide, so x must be the edge column itself.
    const QColor px = image.pixelColor(int(r->x), int(r->y + r->height / 2));
    // Two steps of an 8-bit channel, about 0.008, absorb the rounding in painting and in reading
    // back.
    EXPECT_NEAR(px.redF(), c.expected.r, 2.0 / 255);
    EXPECT_NEAR(px.greenF(), c.expected.g, 2.0 / 255);
    EXPECT_NEAR(px.blueF(), c.expected.b, 2.0 / 255);
  }
}

}  // namespace view_styles_test
