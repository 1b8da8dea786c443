/*
 * Renders one page of text, boxes, buttons, layers and scroll areas offscreen, saves it as a PNG
 * and checks two colours in it to show that background and text were painted. demo() assembles the
 * page from cards. The test then brings it into states a fresh tree does not have, scrolling
 * through operations and working the buttons with the pointer. The ids "list", "strip", "hovered"
 * and "pressed" link the two, so a renamed id has to change in both places.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"

#ifndef TOOLKIT_DEMO_PNG
// Used when the build sets no path; being relative, it depends on the directory the test runs in.
#define TOOLKIT_DEMO_PNG "demo.png"
#endif

namespace toolkit {
namespace demo_test {

// The number tells the pressable elements' messages apart; the test does not read it.
struct Msg {
  int n;
};

const Color kBg = Color::rgb8(0x1e, 0x1f, 0x29);
const Color kSurface = Color::rgb8(0x2a, 0x2c, 0x3a);
const Color kFg = Color::rgb8(0xe6, 0xe6, 0xf0);
const Color kMuted = Color::rgb8(0x8a, 0x8c, 0xa0);
const Color kAccent = Color::rgb8(0x4f, 0xc3, 0xf7);
const Color kWarm = Color::rgb8(0xff, 0x9e, 0x64);

// no_wrap() keeps a span on one line. The clipped box in demo() relies on it: its long text has to
// run past the box's width instead of breaking into lines.
Text mono(std::string s, float size = 15) {
  return text(std::move(s)).family("Hack").size(size).no_wrap();
}

// Handed to the buttons as a function, so the look is worked out from the status. Text colour and
// border are set first for every status and the switch changes what differs. Disabled replaces the
// border's colour alone, so width 1 and radius 4 hold for all four and a button keeps its outline
// when its status changes.
ButtonStyle themed(ButtonStatus s) {
  ButtonStyle b;
  b.text_color = kFg;
  b.border = {kAccent, 1, Radius::all(4)};
  switch (s) {
    case ButtonStatus::Active:
      b.background = kSurface;
      break;
    case ButtonStatus::Hovered:
      b.background = kAccent.with_alpha(0.25f);
      break;
    case ButtonStatus::Pressed:
      b.background = kAccent.with_alpha(0.55f);
      break;
    case ButtonStatus::Disabled:
      b.background = kSurface.with_alpha(0.5f);
      b.text_color = kMuted.with_alpha(0.4f);
      b.border.color = kMuted.with_alpha(0.4f);
      break;
  }
  return b;
}

// Takes over the body and sets it below a small title and a thin rule. Filling the width makes the
// cards equally wide whatever they hold.
Element<Msg> card(std::string title, Element<Msg> body) {
  return container(column(mono(std::move(title), 12).color(kMuted),
                          horizontal_rule(1).color(kMuted.with_alpha(0.35f)), std::move(body))
                       .spacing(6))
      .padding(10)
      .width(Length::fill())
      .style({.background = kSurface,
              .text_color = kFg,
              .border = {kAccent.with_alpha(0.6f), 1, Radius::all(6)}});
}

Element<Msg> demo() {
  // Text spans: families, weights, styles, fractional sizes, line heights, colours, wrapping.
  auto spans = column(row(mono("Hack Regular "), mono("Bold ").weight(Weight::Bold).color(kWarm),
                          mono("Italic").style(FontStyle::Italic).color(kAccent)),
                      row(mono("12.5px ", 12.5f), mono("17.25px ", 17.25f), mono("9px", 9))
                          .align(Alignment::End),
                      text("Sans-serif default face, word wrapped inside a narrow box so that it "
                           "runs onto several lines.")
                          .size(13)
                          .line_height(1.5f)
                          .width(px(260)),
                      row(mono("⇧⌘O "), mono("▸ ▾ │ ⋯")).spacing(4))
                   .spacing(4);

  // Containers: backgrounds, borders, per-corner radii, shadows, clipping, alignment.
  auto boxes = row(container(mono("centred", 12))
                       .width(90)
                       .height(50)
                       .center()
                       .style({.background = kBg, .border = {kAccent, 1, Radius::all(2)}}),
                   container(mono("corners", 12))
                       .width(90)
                       .height(50)
                       .center()
                       .style({.background = kWarm.with_alpha(0.3f),
                               .border = {kWarm, 2, Radius{12, 0, 12, 0}}}),
                   container(mono("shadow", 12))
                       .width(90)
                       .height(50)
                       .center()
                       .style({.background = kSurface,
                               .border = {kMuted, 1, Radius::all(8)},
                               .shadow = {Color::black().with_alpha(0.6f), {3, 4}, 8}}),
                   container(mono("clipped text that is far too long", 12))
                       .width(90)
                       .height(50)
                       .padding(4)
                       .clip()
                       .style({.background = kBg, .border = {kMuted, 1, {}}}))
                   .spacing(12);

  // Buttons in their four looks: the pointer rests on the second, the third is held.
  auto buttons =
      row(button(mono("Active", 13)).on_press(Msg{1}).style(themed),
          container(button(mono("Hovered", 13)).on_press(Msg{2}).style(themed)).id("hovered"),
          container(button(mono("Pressed", 13)).on_press(Msg{3}).style(themed)).id("pressed"),
          button(mono("Disabled", 13)).style(themed))
          .spacing(8)
          .align(Alignment::Center);

  // Stack: a badge layered over a box; mouse area with a hand pointer.
  auto layered =
      stack(container(mono("base layer", 12))
                .width(160)
                .height(60)
                .padding(6)
                .style({.background = kBg, .border = {kMuted, 1, Radius::all(4)}}),
            container(container(mono("top", 11).color(kBg))
                          .padding(Padding::symmetric(2, 6))
                          .style({.background = kWarm, .border = {kWarm, 0, Radius::all(8)}}))
                .width(Length::fill())
                .height(Length::fill())
                .align_x(Alignment::End)
                .align_y(Alignment::End)
                .padding(6));
  // A pointer shape leaves no mark in an image, so what the picture shows of this element is its
  // container.
  auto area = mouse_area<Msg>(container(mono("mouse area", 12))
                                  .padding(8)
                                  .style({.background = kAccent.with_alpha(0.15f),
                                          .border = {kAccent, 1, Radius::all(4)}}))
                  .on_press(Msg{4})
                  .interaction(Interaction::Pointer);

  // Scrollables: vertical list scrolled down, horizontal strip.
  auto list = column<Msg>();
  // Enough rows to overflow the view: counting just 12 px of text and 2 px of padding above and
  // below, a row is 16 px high and thirty make 480. The view is 120 high, so the test's scroll to
  // 140 stays well short of the end.
  for (int i = 0; i < 30; ++i)
    list.push(container(mono("row " + std::to_string(i), 12))
                  .padding(Padding::symmetric(2, 6))
                  .width(Length::fill()));
  auto strip = row<Msg>();
  // These overflow sideways: "tab-0" is five cells of about 7.2 px plus 12 px of padding, some 48
  // px, and twelve such tabs need more than twice the 260 px the strip is given.
  for (int i = 0; i < 12; ++i)
    strip.push(container(mono("tab-" + std::to_string(i), 12))
                   .padding(6)
                   .style({.background = kBg, .border = {kMuted, 1, Radius{4, 4, 0, 0}}}));
  auto scrolls = row(scrollable(std::move(list))
                         .id("list")
                         .height(px(120))
                         .width(px(160))
                         .style([](ScrollableStatus) {
                           // The status is ignored, so the list looks the same wherever the
                           // pointer rests when the picture is taken. Only the vertical rail is
                           // styled, as this list scrolls that way.
                           ScrollableStyle s;
                           s.container = {.background = kBg, .border = {kMuted, 1, {}}};
                           s.vertical_rail.background = kSurface;
                           s.vertical_rail.scroller_color = kAccent;
                           return s;
                         }),
                     column(scrollable(strip.spacing(2)).id("strip").horizontal().width(px(260)),
                            vertical_space(6),
                            row(vertical_rule(1).color(kMuted), horizontal_space(8),
                                mono("after a vertical rule", 12))
                                .height(px(20))))
                     .spacing(12);

  // Filling both axes carries the background into the window's corner, where the test samples a
  // pixel. The 14 px of padding belong to the column inside, which keeps the cards away from that
  // corner.
  return container(
             column(
                 mono("Toolkit demo", 20).weight(Weight::Bold).color(kAccent),
                 card("Text spans", std::move(spans)), card("Containers", std::move(boxes)),
                 card("Buttons", std::move(buttons)),
                 card(
                     "Layers and pointer areas",
                     row(std::move(layered), std::move(area)).spacing(12).align(Alignment::Center)),
                 card("Scrollables and rules", std::move(scrolls)))
                 .spacing(10)
                 .padding(14))
      .width(Length::fill())
      .height(Length::fill())
      .style({.background = kBg, .text_color = kFg});
}

// The order of steps counts: scroll first, then place the pointer, then take the image while the
// button is still held.
TEST(ToolkitDemo, EveryElementPaintsOffscreen) {
  testing::Screen<Msg> screen(demo(), {720, 760});
  // Moves the list by its id, without a wheel event, so that the picture shows it part of the way
  // down with the scroller away from the top.
  auto op = operation::scroll_to("list", {0, 140});
  screen.ui().operate(*op);
  auto strip = operation::scroll_to("strip", {0, 0});
  // The strip is sent to its start, which takes the same operation through a horizontal scroll
  // area.
  screen.ui().operate(*strip);
  // Hold the third button, then rest the pointer on the second.
  screen.move_to(screen.find("pressed")->center());
  screen.press();
  // The button stays down during this move; the release comes only at the end of the test, after
  // the image has been taken.
  screen.move_to(screen.find("hovered")->center());
  QImage img = screen.image();
  ASSERT_FALSE(img.isNull());
  EXPECT_TRUE(img.save(TOOLKIT_DEMO_PNG, "PNG"));
  // The page background fills the corner; the title is drawn in the accent colour.
  EXPECT_EQ(img.pixelColor(2, 2).rgb(), QColor::fromRgbF(kBg.r, kBg.g, kBg.b).rgb());
  auto title = screen.find_text("Toolkit demo");
  ASSERT_TRUE(title);
  // One clearly blue pixel is enough, and the search stops at the first. The accent colour is (79,
  // 195, 247) and passes; the normal text colour (230, 230, 240) fails on red and the background
  // (30, 31, 41) on blue. The limits are loose because smoothed glyph edges mix text and
  // background.
  bool accent = false;
  for (int x = int(title->x); x < int(title->right()) && !accent; ++x)
    for (int y = int(title->y); y < int(title->bottom()) && !accent; ++y) {
      QColor c = img.pixelColor(x, y);
      accent = c.blue() > 200 && c.red() < 150;
    }
  EXPECT_TRUE(accent);
  // Pairs with the press above, so the screen is not left with a held button.
  screen.release();
}

}  // namespace demo_test
}  // namespace toolkit
