/*
 * Checks how shortcuts written with Mac modifier glyphs become labels, and how committed text
 * becomes a key press. Tables of strings run through keys::shortcut_label, where a flag and a mode
 * steer the result, and through keys::key_hint_text, which takes the text alone. Both turn on the
 * command glyph: without it `⌃C` stays as it is, though the hint still spells out shift and
 * option. The last test takes apart what keys::parse_key returns.
 */
#include "zqm-core/src/keys.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace keys_test {

struct LabelCase {
  bool translate;
  // Picks what the command glyph stands for: Ctrl in mode 0, Ctrl+Shift in mode 1, Ctrl+Alt from 2
  // on. In mode 1 Shift is already taken, so a shift glyph becomes Alt.
  unsigned mode;
  const char* text;
  const char* label;
};

TEST(ShortcutLabel, TurnsMacNotationIntoThisPlatformsLabel) {
  const LabelCase cases[] = {
      {true, 0, "⌘B", "Ctrl+B"},
      {true, 0, "⇧⌘O", "Ctrl+Shift+O"},
      {true, 0, "⌥⌘F", "Ctrl+Alt+F"},
      {true, 0, "⌃⌘T", "Ctrl+Alt+T"},
      {true, 0, "⇧⌥⌘P", "Ctrl+Shift+Alt+P"},
      {true, 1, "⌘]", "Ctrl+Shift+]"},
      {true, 1, "⇧⌘]", "Ctrl+Shift+Alt+]"},
      {true, 1, "⌃⌘]", "Ctrl+Shift+]"},  // control adds nothing in mode 1
      {true, 2, "⌘]", "Ctrl+Alt+]"},
      {true, 2, "⇧⌘]", "Ctrl+Alt+Shift+]"},
      {true, 7, "⇧⌘]", "Ctrl+Alt+Shift+]"},  // any other mode acts as 2
      {true, 2, "⌥⌃⌘X", "Ctrl+Alt+X"},
      {true, 0, "⌘,", "Ctrl+,"},
      {true, 0, "", ""},
      {true, 0, "⌘", "Ctrl+"},
      {true, 0, "⌘⇧O", "Ctrl+Shift+O"},     // symbol order does not matter
      {true, 0, "⌘ Space", "Ctrl+ Space"},  // blanks of the key part stay
      {true, 0, "⌘é", "Ctrl+é"},
      {true, 0, "⇧F5", "⇧F5"},  // no command symbol: unchanged
      {true, 0, "Esc", "Esc"},
      {true, 0, "⌃C", "⌃C"},
      {false, 0, "⇧⌘O", "⇧⌘O"},
      {false, 1, "⇧⌘O", "⇧⌘O"},
      {false, 2, "⇧⌘O", "⇧⌘O"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys::shortcut_label(c.translate, c.mode, c.text), c.label)
        << c.text << " mode " << c.mode << " translate " << c.translate;
  }
}

TEST(KeyHintText, SpellsLeftOverOptionAndShiftGlyphsAsWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"⌘R", "Ctrl+R"},
      {"⇧⌘M", "Ctrl+Shift+M"},
      {"⌃⌘T", "Ctrl+Alt+T"},
      {"⌘+", "Ctrl++"},
      {"⌥⌘F", "Ctrl+Alt+F"},  // the command glyph already named Alt: no second one
      {"⌥←", "Alt+←"},
      {"⌥Return", "Alt+Return"},
      {"⇧Tab", "Shift+Tab"},
      {"⌥", "Alt+"},
      {"⌃C", "⌃C"},  // control without command keeps its glyph
      {"F5", "F5"},
      {"Backspace", "Backspace"},
      {"", ""},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(keys::key_hint_text(stored), shown) << stored;
}

// The text is not interpreted: `⌘` is a character here and sets no modifier.
TEST(ParseKey, CommittedTextBecomesAPlainCharacterPress) {
  for (const char* text : {"é", "abc", "", "⌘"}) {
    const toolkit::KeyPressed press = keys::parse_key(text);
    EXPECT_EQ(press.key, toolkit::Key::character(text));
    EXPECT_EQ(press.modified_key, toolkit::Key::character(text));
    // Empty text must be present as an empty string, not absent.
    EXPECT_EQ(press.text, std::optional<std::string>(text));
    EXPECT_TRUE(press.modifiers.none());
    EXPECT_EQ(press.physical_key.scan_code, 0u);
    EXPECT_EQ(press.location, toolkit::KeyLocation::Standard);
    EXPECT_FALSE(press.repeat);
  }
}

}  // namespace keys_test
