#include "vessmer-text/src/fold.hpp"

#include <gtest/gtest.h>

#include <random>

#include "vessmer-text/src/lines.hpp"

namespace vessmer_text {
namespace fold_test {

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
    if (c.lines.empty()) continue;
    std::string joined;
    for (const std::string& line : c.lines) joined += line + "\n";
    joined.pop_back();
    EXPECT_EQ(fold::fold_ranges(Rope::from_utf8(joined), c.tab_width), c.folds) << c.name;
  }
}

// The rope scan must see the lines the document's line functions give, whatever breaks end
// them and wherever chunks end: random texts of indented lines, brackets and every break
// kind, long enough to span many chunks, against the ranges of their copied lines.
TEST(FoldRanges, RopeScanAgreesWithCopiedLines) {
  const std::vector<std::string> pieces = {
      " ",        "  ",       "\t",           "}",           ")",  "];", "},",   "x",  "ab",
      "\xC2\xA0", "\xC3\xA9", "\xE3\x80\x80", "\n",          "\n", "\n", "\r\n", "\r", "\v",
      "\f",       "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const std::size_t length = random() % 6000;
    while (text.size() < length) text += pieces[random() % pieces.size()];
    const Rope rope = Rope::from_utf8(text);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < lines::len_lines(rope); ++i)
      lines.push_back(lines::line_string(rope, i));
    for (const std::size_t tab : {0, 2, 4}) {
      ASSERT_EQ(fold::fold_ranges(rope, tab), fold::fold_ranges(lines, tab))
          << "round " << round << " tab " << tab;
    }
  }
}

TEST(FoldRanges, ALargeTextReadInPartsAgreesWithCopiedLines) {
  // Enough text to be read in parts; its second quarter is one block with no line at indent
  // 0, so a part that would start inside it finds no anchor to start at.
  const std::vector<std::string> heads = {"x", "ab {", "}", "};", "\xC3\xA9", ""};
  const std::vector<std::string> bodies = {" a",
                                           "  b",
                                           "\tc",
                                           "    }",
                                           "",
                                           "\xC2\xA0"
                                           "d"};
  std::mt19937 random(11);
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  constexpr std::size_t kTotal = std::size_t{24} << 20;
  while (bytes < kTotal) {
    const bool in_long_block = bytes > kTotal / 4 && bytes < kTotal / 2;
    const auto& from = in_long_block || random() % 3 != 0 ? bodies : heads;
    lines.push_back(from[random() % from.size()] +
                    (random() % 4 ? " ; a comment as long as the usual line of source" : ""));
    if (in_long_block && lines.back().empty()) lines.back() = " z";
    bytes += lines.back().size() + 1;
  }
  std::string text;
  text.reserve(bytes);
  for (const std::string& line : lines) text.append(line).append("\n");
  lines.emplace_back();  // the empty line after the last break
  const Rope rope = Rope::adopt_utf8(std::move(text));
  const auto parted = fold::fold_ranges(rope, 4), whole = fold::fold_ranges(lines, 4);
  ASSERT_EQ(parted.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(parted[i], whole[i]) << i;
}

TEST(FoldRanges, RefoldingAfterAnEditAgreesWithAFullScan) {
  const std::vector<std::string> pieces = {
      "\n",     "\n", "\n", "\n", " ",    "  ", "    ", "\t",       "label",        "x",
      "lda #1", "}",  "};", ")",  "\r\n", "\r", "\v",   "\xC2\x85", "\xE2\x80\xA8", "\xC3\xA9"};
  std::mt19937 random(11);
  const auto some_text = [&](std::size_t length) {
    std::string text;
    while (text.size() < length) text += pieces[random() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 40; ++round) {
    Rope rope = Rope::from_utf8(some_text(random() % 20000));
    for (const std::size_t tab : {0, 4}) {
      Rope text = rope;
      std::vector<FoldRange> ranges = fold::fold_ranges(text, tab);
      for (int step = 0; step < 30; ++step) {
        const Rope before = text;
        const std::size_t a = random() % (text.len_chars() + 1);
        const std::size_t b = std::min(text.len_chars(), a + random() % (step % 5 == 0 ? 400 : 8));
        text.replace(CharRange{CharOffset{a}, CharOffset{b}}, some_text(random() % 12));
        ranges = fold::refold(std::move(ranges), before, text, tab);
        ASSERT_EQ(ranges, fold::fold_ranges(text, tab))
            << "round " << round << " tab " << tab << " step " << step;
      }
    }
  }
}

}  // namespace fold_test
}  // namespace vessmer_text
