#include "platform/src/ascii_case.hpp"

#include <gtest/gtest.h>

namespace ascii_case_test {

// The letters' neighbours in the table and the bytes of other scripts are where a fold by
// arithmetic or by a bit goes wrong.
TEST(AsciiCase, OnlyTheTwentySixLettersChange) {
  const struct {
    char in;
    char lower;
    char upper;
  } cases[] = {
      {'A', 'a', 'A'},          {'Z', 'z', 'Z'},          {'a', 'a', 'A'},
      {'z', 'z', 'Z'},          {'@', '@', '@'},          {'[', '[', '['},
      {'`', '`', '`'},          {'{', '{', '{'},          {'0', '0', '0'},
      {'_', '_', '_'},          {'\0', '\0', '\0'},       {'\xC3', '\xC3', '\xC3'},
      {'\xC4', '\xC4', '\xC4'}, {'\xFF', '\xFF', '\xFF'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ascii_lower(c.in), c.lower) << int(static_cast<unsigned char>(c.in));
    EXPECT_EQ(platform::ascii_upper(c.in), c.upper) << int(static_cast<unsigned char>(c.in));
  }
  EXPECT_EQ(platform::ascii_lower(U'Q'), U'q');
  EXPECT_EQ(platform::ascii_lower(U'\u00C4'), U'\u00C4');  // Ä is no ASCII letter
  EXPECT_EQ(platform::ascii_lower(U'\U0001F600'), U'\U0001F600');
  EXPECT_EQ(platform::ascii_lower(U'['), U'[');
}

TEST(AsciiCase, EqualIgnoringCase) {
  EXPECT_TRUE(platform::equal_ignoring_ascii_case("Main.PRG", "main.prg"));
  EXPECT_TRUE(platform::equal_ignoring_ascii_case("", ""));
  EXPECT_FALSE(platform::equal_ignoring_ascii_case("main.prg", "main.prg "));
  EXPECT_FALSE(platform::equal_ignoring_ascii_case("[", "{"));                // '[' | 0x20 is '{'
  EXPECT_FALSE(platform::equal_ignoring_ascii_case("\xC3\x84", "\xC3\xA4"));  // Ä and ä
}

}  // namespace ascii_case_test
