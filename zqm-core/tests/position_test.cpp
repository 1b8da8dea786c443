#include "zqm-core/src/position.hpp"

#include <gtest/gtest.h>

namespace position_test {

TEST(LineOf, NumberAndStartOfTheLineHoldingAByte) {
  const struct {
    std::string_view text;
    std::size_t offset;
    std::size_t number;
    std::size_t start;
  } cases[] = {
      {"", 0, 1, 0},         {"abc", 2, 1, 0},
      {"ab\ncd", 2, 1, 0},  // the line feed ends the first line
      {"ab\ncd", 3, 2, 3},   {"ab\ncd", 4, 2, 3},
      {"a\n\n\nb", 4, 4, 4}, {"a\r\nb", 3, 2, 3},  // a carriage return is part of its line
      {"ab\ncd", 99, 2, 3},
  };
  for (const auto& c : cases) {
    const zqm::LineOf line = zqm::line_of(c.text, c.offset);
    EXPECT_EQ(line.number, c.number) << c.offset << " in " << c.text;
    EXPECT_EQ(line.start, c.start) << c.offset << " in " << c.text;
  }
}

}  // namespace position_test
