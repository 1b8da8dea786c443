/*
 * Runs zqm::unicode::lower_case over a table of UTF-8 inputs, including ones whose result depends
 * on the place in the word or differs in byte length.
 */
#include "zqm-core/src/unicode.hpp"

#include <gtest/gtest.h>

namespace unicode_test {

TEST(LowerCase, FullMappingOfTheWholeText) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string_view lowered;
  };
  // Literals are split after a hex escape when a hex digit follows, since "\xffB" would be read as
  // one escape.
  const Case cases[] = {
      {"ASCII letters only, digits and signs kept", "Work/C64 Demo_2.PRG", "work/c64 demo_2.prg"},
      {"letters beyond ASCII", "\xc3\x80NDR\xc3\x89", "\xc3\xa0ndr\xc3\xa9"},
      {"a capital sigma ends a word as the final form", "\xce\x9f\xce\x94\xce\x9f\xce\xa3",
       "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},
      {"a dotted capital I becomes two characters", "\xc4\xb0", "i\xcc\x87"},
      {"bytes that are not UTF-8 become U+FFFD",
       "A\xff"
       "B",
       "a\xef\xbf\xbd"
       "b"},
      {"the empty text", "", ""},
  };
  // A mismatch does not stop the loop, and the label tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(zqm::unicode::lower_case(c.text), c.lowered) << c.what;
}

}  // namespace unicode_test
