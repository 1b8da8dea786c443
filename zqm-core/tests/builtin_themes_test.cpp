/*
 * Pins down the built-in themes: their names and order, the colours that must equal a theme's
 * primaries, some literal values and the exact-match lookup. Several checks reach a theme by its
 * place in the list, so a theme inserted before the end shifts what they test.
 */
#include "zqm-core/src/theme/resolved.hpp"

#include <gtest/gtest.h>

namespace builtin_themes_test {

TEST(BuiltinThemes, NamesInOrder) {
  const auto themes = theme::builtin_themes();
  std::vector<std::string> names;
  for (const auto& t : themes) names.push_back(t.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"neon-retro", "cyberpunk", "amber", "green", "typewriter",
                                      "c64", "workbench", "workbench-3.3", "workbench-1.2"}));
  // Compares the whole theme, so the default accessor and the first list entry must agree in every
  // compared field.
  EXPECT_EQ(theme::neon_retro(), themes.front());
}

TEST(BuiltinThemes, DerivedColoursEqualTheirPrimaries) {
  for (const auto& t : theme::builtin_themes()) {
    SCOPED_TRACE(t.name);
    // ASSERT rather than EXPECT, because the palette is indexed below and a shorter one would be
    // read past its end. A failure ends the test, leaving the later themes unchecked.
    ASSERT_EQ(t.tab_palette.size(), 8u);
    ASSERT_EQ(t.group_colors.size(), 8u);
    EXPECT_EQ(t.cursor, t.accent);
    EXPECT_EQ(t.boundary_ok, t.accent);
    EXPECT_EQ(t.syntax.mnemonic, t.accent);
    EXPECT_EQ(t.tab_palette[0], t.accent);
    EXPECT_EQ(t.tab_palette[1], t.accent_2);
    EXPECT_EQ(t.syntax.directive, t.accent_2);
    EXPECT_EQ(t.tab_palette[2], t.accent_3);
    EXPECT_EQ(t.syntax.number, t.accent_3);
    EXPECT_EQ(t.boundary_err, t.danger);
    EXPECT_EQ(t.syntax.illegal_mnemonic, t.danger);
    EXPECT_EQ(t.boundary_neutral, t.muted);
    EXPECT_EQ(t.syntax.comment, t.muted);
    EXPECT_EQ(t.syntax.string, t.ok);
    EXPECT_EQ(t.syntax.label, t.fg);
    for (const auto* c : {&t.bg, &t.fg, &t.scrim, &t.ansi.white, &t.ansi_bright.black}) {
      EXPECT_EQ(c->a, 1.0f);
    }
  }
}

TEST(BuiltinThemes, SpotValues) {
  const auto t = theme::neon_retro();
  // Compared exactly, so the stored channels must equal byte / 255 in float arithmetic.
  EXPECT_EQ(t.bg, (theme::Color{12 / 255.0f, 11 / 255.0f, 18 / 255.0f, 1}));
  const auto themes = theme::builtin_themes();
  // Confirms that index 5 is the theme meant before its colour is checked; the indices below
  // follow the order listed in NamesInOrder.
  EXPECT_EQ(themes[5].name, "c64");
  EXPECT_EQ(themes[5].bg, theme::rgb(0x2e2c9b));
  EXPECT_EQ(themes[8].group_colors[3], theme::rgb(0x000022));
  EXPECT_EQ(themes[1].ansi_bright.cyan, theme::rgb(0xa5efff));
  EXPECT_EQ(themes[7].tab_palette[7], theme::rgb(0xb8c8cc));
  EXPECT_EQ(themes[4].ansi.cyan, theme::rgb(0x464646));
}

TEST(BuiltinThemes, LookupIsExact) {
  EXPECT_EQ(theme::find_builtin("workbench-1.2")->name, "workbench-1.2");
  // A capital letter, a trailing space and an empty name must each miss: the lookup neither folds
  // case nor trims.
  EXPECT_EQ(theme::find_builtin("Neon-retro"), std::nullopt);
  EXPECT_EQ(theme::find_builtin("neon-retro "), std::nullopt);
  EXPECT_EQ(theme::find_builtin(""), std::nullopt);
}

}  // namespace builtin_themes_test
