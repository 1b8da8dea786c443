/*
 * Checks the Markdown parser from the inside out: inline runs first, then the tests that classify
 * a single line, then whole texts parsed into blocks. Small builders make the expected values, and
 * tables compare them with the parser's output by equality, so a difference in text, depth or kind
 * fails the row. One test feeds inputs of about a megabyte to hold the parser to a reasonable
 * running time while its result stays exact.
 */
#include "zqm-core/src/ui/markdown.hpp"

#include <gtest/gtest.h>

namespace markdown_test {

using namespace markdown;
using Spans = std::vector<MarkdownSpan>;
using Blocks = std::vector<MarkdownBlock>;

Spans text(std::string t) {
  return {span::Text{std::move(t)}};
}
MarkdownBlock para(std::string t) {
  return block::Paragraph{text(std::move(t))};
}
// The defaults describe a top-level bullet, so the tables spell out depth and order only where
// they differ.
MarkdownListItem item(std::string t, std::size_t depth = 0, bool ordered = false) {
  return MarkdownListItem{text(std::move(t)), depth, ordered};
}

// A closer is the nearest one that fits. In `***x***` the first two stars open, the next pair
// found closes after `*x`, and one star is left as text. If `**` finds no closing pair, its first
// star becomes text and the second is tried alone: `**ab*` gives `*` and an emphasised `ab`.
// Underscores work inside words too, so `snake_case_name` is split.
TEST(MarkdownInline, RunsTable) {
  const struct {
    const char* in;
    Spans out;
  } cases[] = {
      {"", {}},
      {"plain", text("plain")},
      {"**bold**", {span::Strong{"bold"}}},
      {"*a*", {span::Emphasis{"a"}}},
      {"_a_", {span::Emphasis{"a"}}},
      {"`c`", {span::Code{"c"}}},
      {"``", {span::Code{""}}},
      {"[t](u)", {span::Link{"t", "u"}}},
      {"[](x)", {span::Link{"", "x"}}},
      {"[a]()", {span::Link{"a", ""}}},
      {"[a](", text("[a](")},  // "(" needs one more character after it
      {"[a](b", text("[a](b")},
      {"[a] (b)", text("[a] (b)")},
      {"a * b", text("a * b")},
      {"x_y", text("x_y")},
      {"**", text("**")},
      {"****", {span::Strong{""}}},
      {"***x***", {span::Strong{"*x"}, span::Text{"*"}}},
      {"snake_case_name", {span::Text{"snake"}, span::Emphasis{"case"}, span::Text{"name"}}},
      {"a **b** c", {span::Text{"a "}, span::Strong{"b"}, span::Text{" c"}}},
      {"**a", {span::Text{"**a"}}},
      {"**ab*", {span::Text{"*"}, span::Emphasis{"ab"}}},  // no closing pair: single stars
      {"`*no* [nest](x)`", {span::Code{"*no* [nest](x)"}}},
      {"\\*x*", {span::Text{"\\"}, span::Emphasis{"x"}}},  // no escapes
      {"é*ü*ß", {span::Text{"é"}, span::Emphasis{"ü"}, span::Text{"ß"}}},
      {"`open", text("`open")},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_inline(c.in), c.out) << c.in;
  // The marks go and a link keeps its label but not its target.
  EXPECT_EQ(plain_text("**a** [b](x)"), "a b");
}

std::string repeated(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// A megabyte of openers that never close once took minutes (each read on to the end of the
// text); where a closer does come at the very end, the one span it closes must still be found.
TEST(MarkdownInline, MegabyteOfOpenersParsesToTheSameRuns) {
  constexpr std::size_t mb = 1 << 20;
  const std::string brackets = repeated("[", mb);
  // The unit is four bytes long, so a quarter of the count again makes one megabyte. With one `)`
  // added at the end, the first `[a](` becomes a link whose target is all that follows it, hence
  // substr(4) in that row.
  const std::string links = repeated("[a](", mb / 4);
  // The brackets pair up, but no `(` follows a `]`, so none of them is a link.
  const std::string nested = repeated("[", mb / 2) + repeated("]", mb / 2);
  const std::string strong = "**" + repeated("_", mb - 2);
  const std::string angles = repeated("<", mb);
  const std::string backtick = "`" + repeated("a", mb - 1);
  const struct {
    const char* shape;
    std::string in;
    Spans out;
  } cases[] = {
      {"open brackets", brackets, text(brackets)},
      {"links without a closing parenthesis", links, text(links)},
      {"nested brackets", nested, text(nested)},
      {"nested brackets closed by a link",
       repeated("[", mb) + "](x)",
       {span::Link{repeated("[", mb - 1), "x"}}},
      {"links closed at the end", links + ")", {span::Link{"a", links.substr(4)}}},
      {"strong without a closing pair", strong, text(strong)},
      {"angle brackets", angles, text(angles)},
      {"backtick without a close", backtick, text(backtick)},
  };
  // Only the shape is added to a failure, as the input itself is a megabyte long.
  for (const auto& c : cases) EXPECT_EQ(parse_inline(c.in), c.out) << c.shape;

  // Lines of one opener each join into one paragraph.
  const Blocks lines = parse(repeated("[\n", mb / 2));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], para(repeated("[ ", mb / 2 - 1) + "["));
}

TEST(MarkdownLineTests, Table) {
  EXPECT_EQ(heading_level("## Two")->level, 2);
  // Blanks before the hashes are skipped, and a closing hash is kept as part of the title.
  EXPECT_EQ(heading_level("  # Title  #")->text, "Title  #");
  // One to six hashes and then a blank make a heading; a tab in that place does not count.
  for (const char* no : {"#", "#Title", "####### x", "#\tx", "x # y"}) {
    EXPECT_FALSE(heading_level(no).has_value()) << no;
  }
  // A rule is three or more of one and the same character with no gaps, though blanks may surround
  // it.
  for (const char* yes : {"---", "***", "___", "  -----  "}) EXPECT_TRUE(is_rule(yes)) << yes;
  for (const char* no : {"--", "- - -", "-*-", "-- -"}) EXPECT_FALSE(is_rule(no)) << no;
  // The outer pipes are only a frame, and blanks around a cell are trimmed. An empty cell inside
  // the frame still counts: `|a||` has two.
  EXPECT_EQ(split_row("| a | b |"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_row("a|b|"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(split_row("|a||"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(split_row("|"), (std::vector<std::string>{""}));
  EXPECT_EQ(split_row("||"), (std::vector<std::string>{"", ""}));
  // Each cell needs a dash, so an empty cell or a lone colon spoils the line. A pipe is needed as
  // well, which keeps `---` a rule.
  EXPECT_TRUE(is_table_separator("|---|:-:|"));
  EXPECT_TRUE(is_table_separator("--|--"));
  EXPECT_FALSE(is_table_separator("|---||"));
  EXPECT_FALSE(is_table_separator("|:-:|:|"));
  EXPECT_FALSE(is_table_separator("---"));
  EXPECT_FALSE(is_table_separator("|-x-|"));

  // A tab counts as four columns of indent, so `\t - a` has 4 + 1 = 5. One blank after the marker
  // is dropped and further ones stay in the text, as in `-   x`. A marker with nothing after it is
  // no marker.
  const struct {
    const char* line;
    MarkerKind kind;
    std::size_t indent;
    const char* rest;
  } markers[] = {
      {"- a", MarkerKind::Unordered, 0, "a"},    {"* a", MarkerKind::Unordered, 0, "a"},
      {"+ a", MarkerKind::Unordered, 0, "a"},    {"-   x", MarkerKind::Unordered, 0, "  x"},
      {"\t - a", MarkerKind::Unordered, 5, "a"}, {"12. a", MarkerKind::Ordered, 0, "a"},
      {"3) a", MarkerKind::Ordered, 0, "a"},     {"-", MarkerKind::None, 0, ""},
      {"-x", MarkerKind::None, 0, ""},           {"1.", MarkerKind::None, 0, ""},
      {"1.x", MarkerKind::None, 0, ""},          {"a. b", MarkerKind::None, 0, ""},
  };
  for (const auto& m : markers) {
    const ListMarker got = list_marker(m.line);
    EXPECT_EQ(got.kind, m.kind) << m.line;
    // Without a marker only the kind is checked; the other two members carry no promise.
    if (m.kind != MarkerKind::None) {
      EXPECT_EQ(got.indent, m.indent) << m.line;
      EXPECT_EQ(got.text, m.rest) << m.line;
    }
  }
}

// Depth comes from comparing indents, not from their size: in `  - a` followed by `- b` both items
// are at depth 0. A change between numbers and bullets starts a new list at the same depth, but a
// deeper item of the other kind stays in the list. A blank line ends a list or a quote.
TEST(MarkdownBlocks, Table) {
  // The second number of a heading is its line in the text, counted from 1 with blank lines
  // included, so `\n\n# Title\n` gives 3. Table cells stay raw text, `**x**` included, and a row
  // may be shorter or longer than its header. If the separator line fails, as `|---||` does, both
  // lines fall back to one paragraph.
  const struct {
    const char* in;
    Blocks out;
  } cases[] = {
      {"", {}},
      {"\n  \n\t\n", {}},
      {"# Title", {block::Heading{1, 1, text("Title")}}},
      {"\n\n# Title\n", {block::Heading{1, 3, text("Title")}}},
      {"##Title", {para("##Title")}},
      {"Text\n---", {para("Text"), block::Rule{}}},
      {"one\n  two  \nthree", {para("one two three")}},
      {"para\n# head", {para("para"), block::Heading{1, 2, text("head")}}},
      {"para\n> q", {para("para"), block::Quote{{text("q")}}}},
      {"para\n- item", {para("para"), block::List{{item("item")}}}},
      {"- a\n  continued\n- b", {block::List{{item("a continued"), item("b")}}}},
      {"- a\n\n- b", {block::List{{item("a")}}, block::List{{item("b")}}}},
      {"1. a\n- b", {block::List{{item("a", 0, true)}}, block::List{{item("b")}}}},
      {"1. a\n   - b", {block::List{{item("a", 0, true), item("b", 1, false)}}}},
      {"  - a\n- b", {block::List{{item("a"), item("b")}}}},
      {"- a\n  - b\n    - c\n  - d\n- e",
       {block::List{{item("a"), item("b", 1), item("c", 2), item("d", 1), item("e")}}}},
      {"3. x", {block::List{{item("x", 0, true)}}}},
      {"- a\nnot indented", {block::List{{item("a")}}, para("not indented")}},
      {"- a\n  # head", {block::List{{item("a")}}, block::Heading{1, 2, text("head")}}},
      {"- a\n  > quote-ish", {block::List{{item("a > quote-ish")}}}},
      {"- ", {para("-")}},
      {"| a | b |\n|---|:-:|\n| 1 |\nafter", {block::Table{{"a", "b"}, {{"1"}}}, para("after")}},
      {"| a |\n|---|\n| **x** | y | z |", {block::Table{{"a"}, {{"**x**", "y", "z"}}}}},
      {"| a | b |\n|---||", {para("| a | b | |---||")}},
      {">x\n> x\n>  x\n> > x", {block::Quote{{text("x"), text("x"), text(" x"), text("> x")}}}},
      {"> a\n\n> b", {block::Quote{{text("a")}}, block::Quote{{text("b")}}}},
      {"```c\n  int x;  \n\n```\nafter", {block::CodeBlock{{"  int x;  ", ""}}, para("after")}},
      {"```\nno close\n  kept  ", {block::CodeBlock{{"no close", "  kept  "}}}},
      {"text\n```", {para("text"), block::CodeBlock{{}}}},
      // A closing fence has at least the opening's backticks and only blanks after them.
      {"````text\n```\n# kept\n````\nafter", {block::CodeBlock{{"```", "# kept"}}, para("after")}},
      {"```\n```c\n[x](y)\n  ```  \nafter", {block::CodeBlock{{"```c", "[x](y)"}}, para("after")}},
      {"```\n`````\nafter", {block::CodeBlock{}, para("after")}},
      {"````\n```\n", {block::CodeBlock{{"```"}}}},
      {"a\r\nb\r\n", {para("a b")}},
      {"\u00a0\u3000\n", {}},  // Unicode spaces make a blank line
  };
  // Inside a code fence nothing else is recognised and blanks are kept; a fence that is not closed
  // runs to the end of the text.
  for (const auto& c : cases) EXPECT_EQ(parse(c.in), c.out) << c.in;
}

}  // namespace markdown_test
