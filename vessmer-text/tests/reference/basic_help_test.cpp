/*
 * Checks the BASIC V2 keyword help: cards for single words, agreement between the help table and
 * the scanner's keywords, and the generated page. The page is read line by line to collect its
 * headings in order and count its keyword rows.
 */
#include "vessmer-text/src/machine/basic_help.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "vessmer-text/src/lang/basic/mod.hpp"

namespace vessmer_text::basic_help {
namespace basic_help_test {

TEST(BasicHelp, V2Cards) {
  const auto q = help_v2("?", HighlightKind::Mnemonic);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->title, "? (PRINT)");
  // Fatal, because lines[2] is read next.
  ASSERT_EQ(q->lines.size(), 3u);
  EXPECT_EQ(q->lines[2], "`?` is the ROM's abbreviation for PRINT.");
  const auto print = help_v2("print", HighlightKind::Mnemonic);
  ASSERT_TRUE(print);
  EXPECT_EQ(print->title, "PRINT");
  // Typing the full word gives the same summary and category as `?`, without the line about the
  // abbreviation.
  EXPECT_EQ(print->lines, (std::vector<std::string>{q->lines[0], "Input & output"}));
  EXPECT_EQ(help_v2("Fre", HighlightKind::Mnemonic)->lines[0],
            "Bytes of BASIC memory free; add 65536 if negative.");
  EXPECT_EQ(help_v2("str$", HighlightKind::Mnemonic)->title, "STR$");
  EXPECT_EQ(help_v2("WPOKE", HighlightKind::Mnemonic), std::nullopt);
  EXPECT_EQ(help_v2("PRINT", HighlightKind::String), std::nullopt);
  EXPECT_EQ(help_v2("PRINT ", HighlightKind::Mnemonic), std::nullopt);
}

TEST(BasicHelp, V2TableMatchesTheScannerKeywords) {
  const auto& words = basic::v2().keywords;
  // Equal sizes plus a hit for each scanner word leave no room for extra rows, provided the
  // scanner list has no repeats.
  ASSERT_EQ(v2_keywords().size(), words.size());
  for (std::string_view k : words) {
    EXPECT_NE(std::ranges::find(v2_keywords(), k, &KeywordDoc::keyword), v2_keywords().end()) << k;
  }
}

TEST(BasicHelp, V2Page) {
  const std::string& p = page_v2();
  EXPECT_EQ(&page_v2(), &p);
  EXPECT_TRUE(p.starts_with("# Commodore BASIC V2 Keywords\n"));
  std::vector<std::string> sections;
  std::size_t items = 0, at = 0;
  while (at < p.size()) {
    // The clamp handles a last line without a newline, where find returns npos.
    const std::size_t end = std::min(p.find('\n', at), p.size());
    const std::string line = p.substr(at, end - at);
    if (line.starts_with("## ")) sections.push_back(line);
    if (line.starts_with("- `")) ++items;
    at = end + 1;
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"## Program flow", "## Variables & data",
                                                "## Input & output", "## Numbers & logic",
                                                "## Strings", "## System", "## Sources"}));
  EXPECT_EQ(items, 68u);
  EXPECT_NE(p.find("- `GO` \u2014 The separated spelling of GO TO \u2014 same jump, two words.\n"),
            std::string::npos);
}

}  // namespace basic_help_test
}  // namespace vessmer_text::basic_help
