/*
 * Checks that a failed Result hands its kind and message to the caller, and that a broken
 * invariant ends the process naming what broke.
 */
#include "platform/src/error.hpp"
#include "platform/src/invariant.hpp"

#include <gtest/gtest.h>

namespace error_test {

enum class Kind { NotFound, Refused };

platform::Result<int, Kind> parse_digit(char c) {
  if (c < '0' || c > '9') return platform::fail(Kind::Refused, std::string("not a digit: ") + c);
  return c - '0';
}

TEST(ErrorValues, CarryKindAndOneLineMessage) {
  EXPECT_EQ(parse_digit('7').value(), 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, Kind::Refused);
  EXPECT_EQ(bad.error().message, "not a digit: x");
}

TEST(InvariantDeathTest, StopsWithTheNamedInvariant) {
  int* pane = nullptr;
  // EXPECT_DEATH runs the statement in a child process, so this test goes on to the next line.
  EXPECT_DEATH(ZQM_INVARIANT(pane != nullptr, "focused pane"), "invariant broken: focused pane");
  ZQM_INVARIANT(true, "never printed");
}

}  // namespace error_test
