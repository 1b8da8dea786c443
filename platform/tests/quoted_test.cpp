/*
 * Runs platform::quoted over a table of inputs and compares each result with the exact text
 * expected, outer quotes included.
 */
#include "platform/src/quoted.hpp"

#include <gtest/gtest.h>

namespace quoted_test {

TEST(Quoted, EscapesWhatWouldBreakTheLineOrTheQuotes) {
  const struct {
    // A view, not a char pointer, because the NUL row needs its length of 4; measured as a C
    // string it would end after "nul".
    std::string_view text;
    std::string_view quoted;
  } cases[] = {
      {"main", "\"main\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir", "\"C:\\\\dir\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string_view("nul\0", 4), "\"nul\\u{0}\""},
      {"\x1B[31m", "\"\\u{1b}[31m\""},
      {"del\x7F", "\"del\\u{7f}\""},
      // Not control bytes: UTF-8, and bytes that are not UTF-8, pass unchanged.
      {"gr\xC3\xBC\xC3\x9F"
       "e",
       "\"gr\xC3\xBC\xC3\x9F"
       "e\""},
      {"\x85\xFF", "\"\x85\xFF\""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::quoted(c.text), c.quoted) << c.quoted;
}

}  // namespace quoted_test
