#include "vessmer-text/src/fold.hpp"

#include <gtest/gtest.h>

namespace vessmer_text {
namespace {

TEST(FoldRanges, FromIndentation) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::size_t tab_width;
    std::vector<FoldRange> folds;
  };
  const Case cases[] = {
      {"no lines", {}, 4, {}},
      {"only blank lines", {"", "  ", "\t"}, 4, {}},
      {"one block", {"a", "    b", "    c", "d"}, 4, {{0, 1, 2, 0}}},
      {"blank lines fold with the block", {"a", "    b", "", "", "d"}, 4, {{0, 1, 3, 0}}},
      {"a closing brace ends its block",
       {"void f() {", "    x();", "}", "int y;"},
       4,
       {{0, 1, 2, 0}}},
      {"nested braces on their own lines",
       {"f {", "    if {", "        x;", "    }", "}"},
       4,
       {{0, 1, 4, 0}, {1, 2, 3, 1}}},
      {"a line holding two braces is no closer",
       {"f {", "    if {", "        x;", "}}", "y"},
       4,
       {{0, 1, 2, 0}, {1, 2, 2, 1}}},
      {"a closer followed by ; or , still closes",
       {"s = {", "  1,", "};", "t = [", "  2", "],"},
       4,
       {{0, 1, 2, 0}, {3, 4, 5, 0}}},
      {"a closer that ends a block heads nothing",
       {"f {", "    a;", "}", "    b;"},
       4,
       {{0, 1, 2, 0}}},
      {"an else between braces heads the next block",
       {"if {", "    a;", "} else {", "    b;", "}"},
       4,
       {{0, 1, 1, 0}, {2, 3, 4, 0}}},
      {"open at the end runs to the last line", {"a", "  b", "", ""}, 4, {{0, 1, 3, 0}}},
      {"deeper and deeper",
       {"a", " b", "  c", "   d"},
       4,
       {{0, 1, 3, 0}, {1, 2, 3, 1}, {2, 3, 3, 2}}},
      {"a tab equals four spaces at width 4", {"a", "\tb", "    c", "d"}, 4, {{0, 1, 2, 0}}},
      {"a tab equals two spaces at width 2",
       {"a", "\tb", "    c"},
       2,
       {{0, 1, 2, 0}, {1, 2, 2, 1}}},
      {"tab width 0 counts 1", {"a", "\tb", " c"}, 0, {{0, 1, 2, 0}}},
      {"a whitespace-only line does not stop the header",
       {"a", "      ", "    b", "c"},
       4,
       {{0, 1, 2, 0}}},
      {"other whitespace has no width",
       {"a",
        "\xE3\x80\x80"
        "b"},
       4,
       {}},
      {"no-break space lines are blank", {"a", "\xC2\xA0", "  b"}, 4, {{0, 1, 2, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fold::fold_ranges(c.lines, c.tab_width), c.folds) << c.name;
  }
}

}  // namespace
}  // namespace vessmer_text
