#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"
#include "vessmer-diff/src/char_diff.hpp"
#include "vessmer-diff/src/lib.hpp"

namespace char_diff_test {

using namespace diff_test;

TEST(DiffDecodeChars, ValidUtf8GivesScalarsAndAnythingElseLatin1) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string chars;
  };
  // The malformed inputs fail at different points of the decoder. C0 is refused as a lead byte,
  // while ED A0 80 passes that test, decodes to D800 and is refused as a surrogate. In the last
  // case the valid C3 A9 must also come back as two characters, because the fallback applies to
  // the whole line.
  const Case cases[] = {
      {"empty", "", U""},
      {"ascii", "abc", U"abc"},
      {"two, three and four bytes", "\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80",
       U"\u00e9\u2192\U0001F600"},
      {"lone continuation byte", "a\x80", U"a\u0080"},
      {"overlong NUL", "\xc0\x80", U"\u00c0\u0080"},
      {"surrogate", "\xed\xa0\x80", U"\u00ed\u00a0\u0080"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", U"\u00f4\u0090\u0080\u0080"},
      {"truncated sequence", "x\xe2\x86", U"x\u00e2\u0086"},
      {"one bad byte turns the whole line Latin-1", "\xc3\xa9\xff", U"\u00c3\u00a9\u00ff"},
  };
  for (const Case& c : cases) EXPECT_EQ(diff::decode_chars(c.bytes), c.chars) << c.name;
}

TEST(DiffCharDiff, Cases) {
  struct Case {
    const char* name;
    std::string old_line;
    std::string new_line;
    std::vector<diff::DiffOp> ops;
  };
  // Order matters in the expected lists: a Delete comes before the Insert at the same place, and
  // the Insert's old_start is already past the deleted run. In the 64 case the first x is matched,
  // so the other 63 and the b make up the Delete of 64. One more x and nothing is matched, though
  // both sides contain it.
  const Case cases[] = {
      {"both empty", "", "", {}},
      {"identical", "same", "same", {E(0, 4, 0, 4)}},
      {"insert into empty", "", "ab", {I(0, 0, 0, 2)}},
      {"delete to empty", "ab", "", {D(0, 2, 0, 0)}},
      {"change", "abc", "axc", {E(0, 1, 0, 1), D(1, 1, 1, 0), I(2, 0, 1, 1), E(2, 1, 2, 1)}},
      // A two-byte character counts as one position.
      {"positions count characters",
       "a\xc3\xa9"
       "c",
       "axc",
       {E(0, 1, 0, 1), D(1, 1, 1, 0), I(2, 0, 1, 1), E(2, 1, 2, 1)}},
      {"four-byte characters",
       "\xf0\x9f\x98\x80z",
       "\xf0\x9f\x98\x81z",
       {D(0, 1, 0, 0), I(1, 0, 0, 1), E(1, 1, 1, 1)}},
      {"word inserted",
       "let x = 1;",
       "let mut x = 1;",
       {E(0, 4, 0, 4), I(4, 0, 4, 4), E(4, 6, 8, 6)}},
      {"longer run wins", "abac", "cab", {I(0, 0, 0, 1), E(0, 2, 1, 2), D(2, 2, 3, 0)}},
      {"rarer run wins a tie", "baa", "ab", {I(0, 0, 0, 1), E(0, 1, 1, 1), D(1, 2, 2, 0)}},
      // Invalid UTF-8 decodes byte by byte, so it lines up with the same text in UTF-8.
      {"Latin-1 fallback", "a\xe9", "a\xc3\xa9", {E(0, 2, 0, 2)}},
      {"64 occurrences anchor",
       "a" + std::string(64, 'x') + "b",
       "cxd",
       {D(0, 1, 0, 0), I(1, 0, 0, 1), E(1, 1, 1, 1), D(2, 64, 2, 0), I(66, 0, 2, 1)}},
      {"65 occurrences fall back",
       "a" + std::string(65, 'x') + "b",
       "cxd",
       {D(0, 67, 0, 0), I(67, 0, 0, 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(diff::diff_chars(c.old_line, c.new_line), c.ops) << c.name;
}

// No size limit: a long line with one change in the middle still finds both sides equal.
TEST(DiffCharDiff, LongLinesHaveNoLimit) {
  std::u32string old_chars;
  // Each letter occurs over 7,000 times, far beyond the 64 that may anchor, so the equal parts
  // have to be found from the two ends inwards.
  for (int i = 0; i < 200000; ++i) old_chars.push_back(U'a' + static_cast<char32_t>(i % 26));
  std::u32string new_chars = old_chars;
  // Position 100000 held 'e' (100000 % 26 is 4), and the replacement occurs nowhere in the old
  // text, so exactly one Delete and one Insert are expected.
  new_chars[100000] = U'\u00e9';
  const auto ops = char_diff::diff(old_chars, new_chars);
  EXPECT_EQ(ops,
            (std::vector<diff::DiffOp>{E(0, 100000, 0, 100000), D(100000, 1, 100000, 0),
                                       I(100001, 0, 100000, 1), E(100001, 99999, 100001, 99999)}));
}

}  // namespace char_diff_test
