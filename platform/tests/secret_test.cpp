/*
 * Checks that a Secret prints as a fixed placeholder, gives its text through reveal(), compares
 * equal to its copy and is empty once moved from.
 */
#include "platform/src/secret.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace secret_test {

TEST(Secret, PrintsRedactedEverywhere) {
  const platform::Secret secret{std::string("hunter2")};
  std::ostringstream stream;
  stream << secret;
  EXPECT_EQ(stream.str(), "(secret)");
  // The test library prints the operands of a failed EXPECT_EQ this way, so failure messages show
  // the placeholder too.
  EXPECT_EQ(testing::PrintToString(secret), "(secret)");
  EXPECT_EQ(secret.reveal(), "hunter2");
}

TEST(Secret, MovedFromIsEmptyAndCopiesCompare) {
  platform::Secret first{std::string(40, 'x')};
  platform::Secret copy = first;
  EXPECT_EQ(copy, first);
  platform::Secret moved = std::move(first);
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): the wipe is what is checked
  EXPECT_EQ(moved.reveal(), std::string(40, 'x'));
  moved = platform::Secret{std::string_view("short")};
  EXPECT_EQ(moved.reveal(), "short");
}

}  // namespace secret_test
