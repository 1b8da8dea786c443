#include "zqm-core/src/theme/contrast.hpp"

#include <gtest/gtest.h>

namespace contrast_test {

using theme::Color;
using theme::rgb;

TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    const char* name;
    std::uint32_t a, b;
    float ratio;
  };
  const Case cases[] = {
      {"black on white is the largest", 0x000000, 0xffffff, 21.0f},
      {"a colour on itself is the smallest", 0x6688bb, 0x6688bb, 1.0f},
      {"the order does not matter", 0xffffff, 0x000000, 21.0f},
      {"#777 on white falls just short of body text", 0x777777, 0xffffff, 4.48f},
      {"#767676 on white just reaches it", 0x767676, 0xffffff, 4.54f},
      {"pure blue on black", 0x0000ff, 0x000000, 2.44f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(theme::contrast_ratio(rgb(c.a), rgb(c.b)), c.ratio, 0.01f) << c.name;
}

TEST(Contrast, ReadableTextKeepsThePreferredColourThenTheThemesOwn) {
  theme::ResolvedTheme th = theme::neon_retro();
  th.bg = rgb(0x101010);
  th.fg = rgb(0xf0f0f0);
  struct Case {
    const char* name;
    std::uint32_t preferred, background;
    Color expected;
  };
  const Case cases[] = {
      {"the preferred colour reads", 0xffffff, 0x202060, rgb(0xffffff)},
      {"white on white takes the theme's bg", 0xffffff, 0xffffff, rgb(0x101010)},
      {"dark on dark takes the theme's fg", 0x202020, 0x000000, rgb(0xf0f0f0)},
      // Neither bg nor fg reads on a middle grey: black does better there than white.
      {"a middle grey takes black", 0x808080, 0x767676, Color{0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    const Color got = theme::readable_on(rgb(c.preferred), rgb(c.background), th);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_GE(theme::contrast_ratio(got, rgb(c.background)), theme::kReadableContrast) << c.name;
  }
  // A see-through background reads as it shows over the theme's bg: white at a tenth over a
  // near-black bg stays dark, so the white text is kept.
  const Color faint{1, 1, 1, 0.1f};
  EXPECT_EQ(theme::readable_on(rgb(0xffffff), faint, th), rgb(0xffffff));
}

}  // namespace contrast_test
