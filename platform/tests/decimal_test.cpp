#include "platform/src/decimal.hpp"

#include <gtest/gtest.h>

namespace decimal_test {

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

}  // namespace decimal_test
