/*
 * Checks that theme::parse_hex_color turns 3, 6 or 8 hex digits into a Color of floats, and that
 * bad text gives an error with the right kind and message.
 */
#include "zqm-core/src/theme/hex.hpp"

#include <gtest/gtest.h>

namespace hex_color_test {

using theme::Color;

// Colours are compared exactly, so the parser must arrive at the very same floats as this division
// by 255.
Color bytes(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  return Color{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

TEST(HexColor, ValidTexts) {
  // Spaces at the ends and any leading "#" signs are dropped. Three digits are each doubled, so
  // "#8c0" reads as 88 CC 00, which is 136, 204, 0. A fourth pair is alpha: 80 gives 128.
  const struct {
    const char* text;
    Color color;
  } cases[] = {
      {"#2ee6d6", bytes(46, 230, 214)},
      {"2ee6d6", bytes(46, 230, 214)},
      {"##2ee6d6", bytes(46, 230, 214)},
      {"  #2ee6d6  ", bytes(46, 230, 214)},
      {"#2EE6D6", bytes(46, 230, 214)},
      {"\u3000\t#2ee6d6\u00a0\n", bytes(46, 230, 214)},  // Unicode spaces at the ends
      {"#fff", Color{1, 1, 1, 1}},
      {"#8c0", bytes(136, 204, 0)},
      {"#00000080", bytes(0, 0, 0, 128)},
      {"#ffffffff", Color{1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    auto parsed = theme::parse_hex_color(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.color) << c.text;
  }
  EXPECT_EQ(theme::parse_hex_color("#fff")->r, 1.0f);  // 255 gives exactly 1
}

TEST(HexColor, Errors) {
  // The count in the message leaves out trimmed spaces and leading "#" signs. A space or "#"
  // further in is not dropped and fails as a digit.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "expected 3, 6 or 8 hex digits (like #2ee6d6), got 0"},
      {"#", "expected 3, 6 or 8 hex digits (like #2ee6d6), got 0"},
      {"   ", "expected 3, 6 or 8 hex digits (like #2ee6d6), got 0"},
      {"#12345", "expected 3, 6 or 8 hex digits (like #2ee6d6), got 5"},
      {"#123456789", "expected 3, 6 or 8 hex digits (like #2ee6d6), got 9"},
      {"#12", "expected 3, 6 or 8 hex digits (like #2ee6d6), got 2"},
      {"#12345g", "'g' is not a hex digit"},
      {"#123456789g", "'g' is not a hex digit"},  // the digit test runs before the length
      {"# fff", "' ' is not a hex digit"},
      {"#0x1234", "'x' is not a hex digit"},
      {"#é12", "'é' is not a hex digit"},
      {"#fff#", "'#' is not a hex digit"},
      {"#ff\U0001F600f", "'\U0001F600' is not a hex digit"},
  };
  for (const auto& c : cases) {
    auto parsed = theme::parse_hex_color(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

TEST(HexColor, ErrorKinds) {
  // The outer parentheses keep the comma between the template arguments from splitting the macro's
  // own arguments.
  EXPECT_EQ(theme::parse_hex_color("#12345").error().kind,
            (std::variant<theme::WrongLength, theme::InvalidDigit>(theme::WrongLength{5})));
  // The error holds a whole code point, though "é" takes two bytes in UTF-8.
  EXPECT_EQ(theme::parse_hex_color("#é").error().kind,
            (std::variant<theme::WrongLength, theme::InvalidDigit>(theme::InvalidDigit{U'é'})));
}

}  // namespace hex_color_test
