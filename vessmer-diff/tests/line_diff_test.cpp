#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"
#include "vessmer-diff/src/histogram.hpp"
#include "vessmer-diff/src/lib.hpp"

namespace line_diff_test {

using namespace diff_test;

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line + "\n";
  return text;
}

TEST(DiffSplitLines, CountsAndTextsFollowTheLineBreaks) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\r\n\r", {"", "", ""}},
      {"\xff\xfe\n\x80", {"\xff\xfe", "\x80"}},
      {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diff::content_line_count(c.text), c.lines.size()) << c.text;
    const std::vector<diff::DiffLine> got =
        diff::collect_lines(c.text, 0, diff::content_line_count(c.text));
    std::vector<std::string> texts;
    for (const diff::DiffLine& line : got) {
      EXPECT_EQ(line.hash, diff::line_hash(line.text));
      texts.emplace_back(line.text);
    }
    EXPECT_EQ(texts, c.lines) << c.text;
  }
}

TEST(DiffSplitLines, CollectsOnlyTheRequestedWindow) {
  const std::string text = lines("a b c d");
  const auto window = diff::collect_lines(text, 1, 3);
  ASSERT_EQ(window.size(), 2u);
  EXPECT_EQ(window[0].text, "b");
  EXPECT_EQ(window[1].text, "c");
  EXPECT_TRUE(diff::collect_lines(text, 3, 3).empty());
  EXPECT_TRUE(diff::collect_lines(text, 3, 1).empty());
  EXPECT_EQ(diff::collect_lines(text, 2, 99).size(), 2u);
}

struct DiffCase {
  const char* name;
  std::string old_text;
  std::string new_text;
  std::vector<diff::DiffOp> ops;
};

TEST(DiffLineDiff, Cases) {
  const DiffCase cases[] = {
      {"both empty", "", "", {}},
      {"insert into empty", "", lines("a b c"), {I(0, 0, 0, 3)}},
      {"delete to empty", lines("a b c"), "", {D(0, 3, 0, 0)}},
      {"identical", lines("a b c d"), lines("a b c d"), {E(0, 4, 0, 4)}},
      {"change",
       lines("a b c"),
       lines("a x c"),
       {E(0, 1, 0, 1), D(1, 1, 1, 0), I(2, 0, 1, 1), E(2, 1, 2, 1)}},
      {"insert", lines("a b c"), lines("a b x c"), {E(0, 2, 0, 2), I(2, 0, 2, 1), E(2, 1, 3, 1)}},
      {"delete", lines("a b c"), lines("a c"), {E(0, 1, 0, 1), D(1, 1, 1, 0), E(2, 1, 1, 1)}},
      {"append", lines("a b"), lines("a b c d"), {E(0, 2, 0, 2), I(2, 0, 2, 2)}},
      {"nothing in common", lines("a b"), lines("x y z"), {D(0, 2, 0, 0), I(2, 0, 0, 3)}},
      // The run a, b beats the earlier run c; the scan then jumps from new position 1 to 3.
      {"longer run wins",
       lines("a b a c"),
       lines("c a b"),
       {I(0, 0, 0, 1), E(0, 2, 1, 2), D(2, 2, 3, 0)}},
      // Equal lengths: the later run on b (score 1) beats the earlier run on a (score 2).
      {"rarer run wins a tie",
       lines("b a a"),
       lines("a b"),
       {I(0, 0, 0, 1), E(0, 1, 1, 1), D(1, 2, 2, 0)}},
      // Runs p q (counts 1 and 3) and r s (counts 2 and 2) tie on length and exclude each
      // other; the score is the largest count in the run, so r s wins although p is the
      // rarest line of all.
      {"score is the largest count in the run",
       lines("r s X1 r s q X2 q p q"),
       lines("N0 p q W r s V"),
       {I(0, 0, 0, 4), E(0, 2, 4, 2), D(2, 8, 6, 0), I(10, 0, 6, 1)}},
      // Lines past the anchor limit never start a run, yet a run grows backwards over them:
      // x a (length 2) beats the rarer b (length 1).
      {"run extends back over frequent lines",
       lines("b Q") + repeated("x", 70) + lines("a R a P"),
       lines("S x a T b U"),
       {D(0, 71, 0, 0), I(71, 0, 0, 1), E(71, 2, 1, 2), D(73, 3, 3, 0), I(76, 0, 3, 3)}},
      {"block moved up",
       lines("a b c d e"),
       lines("c d e a b"),
       {D(0, 2, 0, 0), E(2, 3, 0, 3), I(5, 0, 3, 2)}},
      {"repeated lines shrink", lines("a a a"), lines("a a"), {E(0, 2, 0, 2), D(2, 1, 2, 0)}},
      {"repeated lines grow", lines("a a"), lines("a a a a"), {E(0, 2, 0, 2), I(2, 0, 2, 2)}},
      {"missing final line break", "a\nb", "a\nb\n", {E(0, 2, 0, 2)}},
      {"CR LF against LF", "a\r\nb\r\nc", "a\nb\nc\n", {E(0, 3, 0, 3)}},
      {"empty lines count",
       "a\n\n\nb\n",
       "a\n\nb\n",
       {E(0, 2, 0, 2), D(2, 1, 2, 0), E(3, 1, 2, 1)}},
      {"one character, no line break", "a", "b", {D(0, 1, 0, 0), I(1, 0, 0, 1)}},
      // 64 occurrences may still start an anchor; the first of the equal runs stays.
      {"64 occurrences anchor",
       "a\n" + repeated("x", 64) + "b\n",
       lines("c x d"),
       {D(0, 1, 0, 0), I(1, 0, 0, 1), E(1, 1, 1, 1), D(2, 64, 2, 0), I(66, 0, 2, 1)}},
      // 65 occurrences never do: the whole range becomes one Delete and one Insert.
      {"65 occurrences fall back",
       "a\n" + repeated("x", 65) + "b\n",
       lines("c x d"),
       {D(0, 67, 0, 0), I(67, 0, 0, 3)}},
      // The limit counts the current old range only: x occurs 71 times in the whole file
      // but once in the range after the anchor K, where it anchors.
      {"limit counts the current range only",
       repeated("x", 70) + lines("A K B x E"),
       lines("F K G x H"),
       {D(0, 71, 0, 0), I(71, 0, 0, 1), E(71, 1, 1, 1), D(72, 1, 2, 0), I(73, 0, 2, 1),
        E(73, 1, 3, 1), D(74, 1, 4, 0), I(75, 0, 4, 1)}},
  };
  for (const DiffCase& c : cases) {
    const diff::LineDiff result = diff::diff_lines(c.old_text, c.new_text);
    EXPECT_EQ(result.ops, c.ops) << c.name;
    EXPECT_EQ(result.old_lines, diff::content_line_count(c.old_text)) << c.name;
    EXPECT_EQ(result.new_lines, diff::content_line_count(c.new_text)) << c.name;
  }
}

diff::DiffLine line(std::uint64_t hash, std::string_view text) {
  return {hash, text};
}

// Lines whose hashes collide are different lines, yet they share one occurrence list and
// their counts add up.
TEST(DiffLineDiff, HashCollisionsAreComparedByText) {
  {
    const std::vector<diff::DiffLine> old_lines = {line(1, "a"), line(1, "b"), line(2, "z")};
    const std::vector<diff::DiffLine> new_lines = {line(3, "y"), line(1, "b"), line(4, "w")};
    EXPECT_EQ(histogram::diff(old_lines, new_lines),
              (std::vector<diff::DiffOp>{D(0, 1, 0, 0), I(1, 0, 0, 1), E(1, 1, 1, 1), D(2, 1, 2, 0),
                                         I(3, 0, 2, 1)}));
  }
  {
    // Same hash, different text: not a common prefix.
    const std::vector<diff::DiffLine> old_lines = {line(7, "a")};
    const std::vector<diff::DiffLine> new_lines = {line(7, "b")};
    EXPECT_EQ(histogram::diff(old_lines, new_lines),
              (std::vector<diff::DiffOp>{D(0, 1, 0, 0), I(1, 0, 0, 1)}));
  }
  {
    // "b" collides with "c", so its count is 2 and the later run on "a" (count 1) wins.
    const std::vector<diff::DiffLine> old_lines = {line(1, "b"), line(5, "q"), line(1, "c"),
                                                   line(2, "a")};
    const std::vector<diff::DiffLine> new_lines = {line(7, "n"), line(1, "b"), line(8, "m"),
                                                   line(2, "a"), line(9, "o")};
    EXPECT_EQ(histogram::diff(old_lines, new_lines),
              (std::vector<diff::DiffOp>{I(0, 0, 0, 1), E(0, 1, 1, 1), D(1, 2, 2, 0), I(3, 0, 2, 1),
                                         E(3, 1, 3, 1), I(4, 0, 4, 1)}));
  }
}

}  // namespace line_diff_test
