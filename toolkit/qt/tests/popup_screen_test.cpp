// The floating widgets painted with the embedded font: an open pick list over a tooltip's
// target.
#include <gtest/gtest.h>

#include <chrono>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/pick_list.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"

namespace toolkit {
namespace popup_screen_test {

using namespace std::chrono_literals;

struct Chose {
  std::size_t index;
};

TEST(PopupsOnScreen, AnOpenListAndAShownTipArePainted) {
  const PickListMenuStyle menu;
  auto view =
      row(container(pick_list<Chose>({"C64", "MEGA65", "Amiga"}, 1,
                                     [](std::size_t i) { return Chose{i}; })
                        .id("machine")
                        .font(Font::monospace())
                        .menu_style(menu)),
          tooltip(container(text("hover me").font(Font::monospace())).id("target"),
                  text("a tip").font(Font::monospace()), TooltipPosition::Bottom)
              .gap(4)
              .padding(4)
              .delay(300ms)
              .style({.background = Color::rgb(1, 1, 0.8f), .border = {Color::black(), 1, {}}}))
          .spacing(20)
          .padding(10);
  testing::Screen<Chose> screen(Element<Chose>(std::move(view)), {360, 200});
  auto field = screen.find("machine");
  ASSERT_TRUE(field);
  screen.click(field->center());
  auto target = screen.find("target");
  ASSERT_TRUE(target);
  screen.move_to(target->center());
  screen.advance(300ms);
  screen.redraw();
  // Both float in one group, laid over the whole window.
  ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u);
  QImage img = screen.image();
  img.save(TOOLKIT_POPUPS_PNG, "PNG");
  // The list's highlighted second row, under the field, and the tip under its target.
  const float row = 16 * 1.3f + 10;
  const QColor lit = QColor::fromRgbF(menu.selected_background.r, menu.selected_background.g,
                                      menu.selected_background.b);
  EXPECT_EQ(img.pixel(int(field->x + 3), int(field->bottom() + 1.5f * row)), lit.rgb());
  EXPECT_EQ(img.pixel(int(target->center().x), int(target->bottom() + 4 + 2)),
            QColor::fromRgbF(1, 1, 0.8f).rgb());
}

}  // namespace popup_screen_test
}  // namespace toolkit
