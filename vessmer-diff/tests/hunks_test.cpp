/*
 * Feeds hand-written operation lists to diff::hunks and compares the groups it returns, so no diff
 * algorithm is involved and a failure points at the grouping. The cases cover where a hunk begins
 * and ends, when two changes share one, and how context is cut short at the ends of the text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "test_support.hpp"
#include "vessmer-diff/src/lib.hpp"

namespace hunks_test {

using namespace diff_test;

// Mirrors diff::Hunk, which defines no equality, so the test compares field by field. The ranges
// include context lines.
struct Expected {
  std::vector<diff::DiffOp> ops;
  std::uint64_t old_start, old_len, new_start, new_len;
};

TEST(DiffHunks, Cases) {
  struct Case {
    const char* name;
    std::vector<diff::DiffOp> ops;
    // Unchanged lines wanted on each side of a change. Two changes stay in one hunk while the gap
    // between them is at most twice this value.
    std::uint64_t context;
    std::vector<Expected> hunks;
  };
  const Case cases[] = {
      {"no ops", {}, 3, {}},
      {"only Equal", {E(0, 5, 0, 5)}, 0, {}},
      {"change with context 0",
       {E(0, 1, 0, 1), D(1, 1, 1, 0), I(2, 0, 1, 1), E(2, 1, 2, 1)},
       0,
       {{{D(1, 1, 1, 0), I(2, 0, 1, 1)}, 1, 1, 1, 1}}},
      {"lone insert",
       {E(0, 5, 0, 5), I(5, 0, 5, 2), E(5, 3, 7, 3)},
       0,
       {{{I(5, 0, 5, 2)}, 5, 0, 5, 2}}},
      {"lone delete at the start",
       {D(0, 2, 0, 0), E(2, 3, 0, 3)},
       0,
       {{{D(0, 2, 0, 0)}, 0, 2, 0, 0}}},
      {"context 0 splits at every Equal",
       {D(0, 1, 0, 0), E(1, 1, 0, 1), I(2, 0, 1, 1), E(2, 1, 2, 1), D(3, 1, 3, 0)},
       0,
       {{{D(0, 1, 0, 0)}, 0, 1, 0, 0},
        {{I(2, 0, 1, 1)}, 2, 0, 1, 1},
        {{D(3, 1, 3, 0)}, 3, 1, 3, 0}}},
      {"6 lines between changes join with context 3",
       {E(0, 4, 0, 4), D(4, 1, 4, 0), E(5, 6, 4, 6), I(11, 0, 10, 1), E(11, 4, 11, 4)},
       3,
       {{{E(1, 3, 1, 3), D(4, 1, 4, 0), E(5, 6, 4, 6), I(11, 0, 10, 1), E(11, 3, 11, 3)},
         1,
         13,
         1,
         13}}},
      {"7 lines between changes split with context 3",
       {E(0, 4, 0, 4), D(4, 1, 4, 0), E(5, 7, 4, 7), I(12, 0, 11, 1), E(12, 4, 12, 4)},
       3,
       {{{E(1, 3, 1, 3), D(4, 1, 4, 0), E(5, 3, 4, 3)}, 1, 7, 1, 6},
        {{E(9, 3, 8, 3), I(12, 0, 11, 1), E(12, 3, 12, 3)}, 9, 6, 8, 7}}},
      {"short leading context",
       {E(0, 2, 0, 2), D(2, 1, 2, 0), I(3, 0, 2, 1), E(3, 9, 3, 9)},
       3,
       {{{E(0, 2, 0, 2), D(2, 1, 2, 0), I(3, 0, 2, 1), E(3, 3, 3, 3)}, 0, 6, 0, 6}}},
      {"no trailing context at the end",
       {E(0, 9, 0, 9), I(9, 0, 9, 2)},
       3,
       {{{E(6, 3, 6, 3), I(9, 0, 9, 2)}, 6, 3, 6, 5}}},
      {"change at both ends with a huge context",
       {D(0, 1, 0, 0), E(1, 5, 0, 5), I(6, 0, 5, 1)},
       UINT64_MAX,
       {{{D(0, 1, 0, 0), E(1, 5, 0, 5), I(6, 0, 5, 1)}, 0, 6, 0, 6}}},
  };
  for (const Case& c : cases) {
    const std::vector<diff::Hunk> got = diff::hunks(c.ops, c.context);
    // Must stop the test on a mismatch, since the loop below indexes c.hunks by the position in
    // got.
    ASSERT_EQ(got.size(), c.hunks.size()) << c.name;
    for (std::size_t h = 0; h < got.size(); ++h) {
      const Expected& want = c.hunks[h];
      EXPECT_EQ(got[h].ops, want.ops) << c.name << " hunk " << h;
      EXPECT_EQ(got[h].old_start, want.old_start) << c.name << " hunk " << h;
      EXPECT_EQ(got[h].old_len, want.old_len) << c.name << " hunk " << h;
      EXPECT_EQ(got[h].new_start, want.new_start) << c.name << " hunk " << h;
      EXPECT_EQ(got[h].new_len, want.new_len) << c.name << " hunk " << h;
    }
  }
}

}  // namespace hunks_test
