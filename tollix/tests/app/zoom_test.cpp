/*
 * Checks how a font size becomes an interface scale and which key presses count as a zoom step.
 * Both functions are called directly with plain values, so no window or workbench is needed.
 */
#include "tollix/src/app/zoom.hpp"

#include <gtest/gtest.h>

#include "toolkit/src/keyboard.hpp"

namespace zoom_test {

using tollix_app::ZoomStep;
using toolkit::Key;
using toolkit::Modifiers;

// Size 15 is the base. Above it only half the growth counts: 30 is twice the base, so 1 + (2 - 1)
// / 2 = 1.5. Below it the full ratio applies, 12 / 15 = 0.8.
TEST(UiScale, HalfOfTheExcessAboveOne) {
  EXPECT_FLOAT_EQ(tollix_app::ui_scale(15.0f), 1.0f);
  EXPECT_NEAR(tollix_app::ui_scale(16.0f), 1.0333f, 1e-4);
  EXPECT_FLOAT_EQ(tollix_app::ui_scale(12.0f), 0.8f);
  EXPECT_FLOAT_EQ(tollix_app::ui_scale(30.0f), 1.5f);
}

// Shift or Alt held as well rules the key out.
TEST(ZoomKey, OnlyCtrlWithOneOfFourCharacters) {
  const Modifiers ctrl{.control = true};
  struct Case {
    Key key;
    Modifiers modifiers;
    std::optional<ZoomStep> step;
  };
  const Case cases[] = {
      {Key::character("="), ctrl, ZoomStep::In},
      {Key::character("+"), ctrl, ZoomStep::In},
      {Key::character("-"), ctrl, ZoomStep::Out},
      {Key::character("0"), ctrl, ZoomStep::Reset},
      // The logo key is not looked at.
      {Key::character("0"), {.control = true, .logo = true}, ZoomStep::Reset},
      {Key::character("="), {.shift = true, .control = true}, std::nullopt},
      {Key::character("-"), {.control = true, .alt = true}, std::nullopt},
      {Key::character("="), {}, std::nullopt},
      {Key::character("1"), ctrl, std::nullopt},
      {Key::character("=="), ctrl, std::nullopt},
      {Key::named(toolkit::NamedKey::F5), ctrl, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tollix_app::zoom_key(c.key, c.modifiers), c.step)
        << (c.key.as_character() ? *c.key.as_character() : "named");
  }
}

}  // namespace zoom_test
