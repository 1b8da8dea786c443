/*
 * Checks the decimal and hexadecimal readers against tables of texts, each paired with its number
 * or with none. A text is read whole or refused whole: a space, a stray letter or a value too
 * large gives an empty optional, not the part that could be read.
 */
#include "platform/src/decimal.hpp"

#include <gtest/gtest.h>

namespace decimal_test {

// The last two rows straddle the 64-bit edge: UINT64_MAX is read, and one more is refused instead
// of wrapping to 0.
TEST(Decimal, PlusAndDigitsWithin64Bits) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"42", 42},
      {"+42", 42},
      {"0", 0},
      {"007", 7},
      {"two", {}},
      {"-1", {}},
      {"", {}},
      {"+", {}},
      {"++2", {}},
      {"4 2", {}},
      {"2 ", {}},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::parse_decimal(c.text), c.value) << c.text;
}

// The narrower readers take the same text and refuse only what does not fit.
TEST(Decimal, WithinANarrowerType) {
  EXPECT_EQ(platform::parse_decimal_as<std::uint16_t>("65535"), 65535);
  EXPECT_EQ(platform::parse_decimal_as<std::uint16_t>("+065535"), 65535);
  EXPECT_EQ(platform::parse_decimal_as<std::uint16_t>("65536"), std::nullopt);
  EXPECT_EQ(platform::parse_decimal_as<std::uint16_t>(" 1"), std::nullopt);
  EXPECT_EQ(platform::parse_decimal_as<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(platform::parse_decimal_as<std::uint32_t>("4294967296"), std::nullopt);
  // This is 2^64, too large even for 64 bits; a reader that wrapped would answer 0.
  EXPECT_EQ(platform::parse_decimal_as<std::uint32_t>("18446744073709551616"), std::nullopt);
}

// Unlike the decimal reader, this one refuses a leading plus.
TEST(Decimal, HexadecimalDigitsOfEitherCaseWithin64Bits) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"d020", 0xD020},
      {"D020", 0xD020},
      {"0", 0},
      {"00000000000000000001", 1},  // leading zeros do not overflow
      {"ffffffffffffffff", UINT64_MAX},
      {"10000000000000000", {}},
      {"", {}},
      {"+1", {}},
      {"0x10", {}},
      {"1g", {}},
      {"a ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::parse_hex(c.text), c.value) << c.text;
}

}  // namespace decimal_test
