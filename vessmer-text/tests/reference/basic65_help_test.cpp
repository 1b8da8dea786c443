/*
 * Checks the BASIC 65 keyword help at three levels: the keyword table, the card returned for a
 * single word, and the full page built from the table. The table is compared with the scanner's
 * keyword list, so a keyword added to one and not the other fails here. The page test parses the
 * generated text back into sections and rows, then rebuilds the same rows from the table and
 * compares them. One test also asks the V2 lookup, to show that the two dialects give separate
 * answers.
 */
#include "vessmer-text/src/machine/basic65_help.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "vessmer-text/src/lang/basic/mod.hpp"

namespace vessmer_text::basic_help {
namespace basic65_help_test {

TEST(Basic65Help, TableMatchesTheScannerKeywords) {
  const auto& words = basic::basic65().keywords;
  const std::set<std::string_view> scanner(words.begin(), words.end());
  std::set<std::string_view> documented;
  for (const KeywordDoc& row : basic65_keywords()) documented.insert(row.keyword);
  // The set drops repeated keywords, so the comparison below can't see a duplicate row; the fixed
  // row count can.
  EXPECT_EQ(basic65_keywords().size(), 223u);
  EXPECT_EQ(documented, scanner);
}

TEST(Basic65Help, Cards) {
  struct Case {
    std::string_view word;
    HighlightKind kind;
    std::vector<std::string> card;  // title, then lines; empty: no card
  };
  // The lookup ignores case but otherwise wants the exact keyword: a trailing blank, an inner
  // blank or a doubled `?` gives no card, and neither does a keyword whose highlight kind isn't
  // Mnemonic. A case with just a title leaves the card's lines unchecked.
  const Case cases[] = {
      {"?",
       HighlightKind::Mnemonic,
       {"? (PRINT)", "Writes values to the screen; ? is its short form.", "Input & output",
        "`?` is the ROM's abbreviation for PRINT."}},
      {"print",
       HighlightKind::Mnemonic,
       {"PRINT", "Writes values to the screen; ? is its short form.", "Input & output"}},
      {"goto",
       HighlightKind::Mnemonic,
       {"GOTO", "Unconditional jump to a line number.", "Program flow"}},
      {"Trap",
       HighlightKind::Mnemonic,
       {"TRAP", "Intercepts runtime errors and branches to an error handling line.",
        "Program flow"}},
      {"WPOKE",
       HighlightKind::Mnemonic,
       {"WPOKE", "Writes a 16-bit word into memory: WPOKE address, word.", "System"}},
      {"fread#", HighlightKind::Mnemonic, {"FREAD#"}},
      {"rpt$", HighlightKind::Mnemonic, {"RPT$"}},
      {"tab(", HighlightKind::Mnemonic, {"TAB("}},
      // Full Unicode upper-casing: the ligature fi becomes the two letters F and I.
      {"\uFB01nd", HighlightKind::Mnemonic, {"FIND"}},
      {"WPOKE", HighlightKind::String, {}},
      {"?", HighlightKind::Label, {}},
      {"go to", HighlightKind::Mnemonic, {}},
      {"GOTO ", HighlightKind::Mnemonic, {}},
      {"??", HighlightKind::Mnemonic, {}},
      {"", HighlightKind::Mnemonic, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word));
    const auto card = help_65(c.word, c.kind);
    // Fatal, because a card returned where none is expected would make c.card[0] below read an
    // empty vector.
    ASSERT_EQ(card.has_value(), !c.card.empty());
    if (!card) continue;
    EXPECT_EQ(card->title, c.card[0]);
    if (c.card.size() > 1) {
      EXPECT_EQ(card->lines, std::vector<std::string>(c.card.begin() + 1, c.card.end()));
    }
  }
}

TEST(Basic65Help, DialectsAnswerFromTheirOwnTables) {
  const auto v2 = help_v2("goto", HighlightKind::Mnemonic);
  const auto b65 = help_65("goto", HighlightKind::Mnemonic);
  ASSERT_TRUE(v2 && b65);
  EXPECT_NE(v2->lines[0], b65->lines[0]);
  EXPECT_EQ(help_v2("WPOKE", HighlightKind::Mnemonic), std::nullopt);
  EXPECT_NE(help_65("WPOKE", HighlightKind::Mnemonic), std::nullopt);
}

TEST(Basic65Help, PageGroupsEveryRowByCategory) {
  const std::string& p = page_65();
  // Same address on a second call: the page is one stored string, not a fresh copy per call.
  EXPECT_EQ(&page_65(), &p);
  EXPECT_TRUE(p.starts_with("# MEGA65 BASIC 65 Keywords\n\n"));
  std::vector<std::string> sections;
  std::map<std::string, std::vector<std::string>> items;
  std::size_t at = 0;
  while (at < p.size()) {
    // On a last line without a newline, find gives npos and min clamps it to the size; `at` then
    // becomes size + 1 and the loop ends.
    const std::size_t end = std::min(p.find('\n', at), p.size());
    const std::string line = p.substr(at, end - at);
    if (line.starts_with("## ")) sections.push_back(line.substr(3));
    if (line.starts_with("- `")) {
      // back() on an empty vector is undefined, so a row ahead of the first heading has to stop
      // the test here.
      ASSERT_FALSE(sections.empty()) << line;
      items[sections.back()].push_back(line);
    }
    at = end + 1;
  }
  EXPECT_EQ(sections,
            (std::vector<std::string>{"Program flow", "Variables & data", "Input & output",
                                      "Numbers & logic", "Strings", "Graphics & screen",
                                      "Sound & music", "Disk & files", "System", "Sources"}));
  // The counts add up to 223, the number of table rows, so a new keyword changes both its category
  // here and that total. Sources carries no keyword rows, hence 0.
  const std::pair<std::string, std::size_t> counts[] = {
      {"Program flow", 34},    {"Variables & data", 8}, {"Input & output", 14},
      {"Numbers & logic", 20}, {"Strings", 12},         {"Graphics & screen", 51},
      {"Sound & music", 9},    {"Disk & files", 31},    {"System", 44},
      {"Sources", 0}};
  for (const auto& [category, count] : counts) {
    EXPECT_EQ(items[category].size(), count) << category;
  }
  // Within a section the rows keep the table's alphabetical order.
  std::map<std::string, std::vector<std::string>> expected;
  // Rebuilds each row as the page should print it, grouped by category in table order. Comparing
  // whole vectors checks the text and the order together.
  for (const KeywordDoc& row : basic65_keywords()) {
    expected[std::string(row.category)].push_back("- `" + std::string(row.keyword) + "` \u2014 " +
                                                  std::string(row.summary));
  }
  for (const auto& [category, lines] : expected) EXPECT_EQ(items[category], lines) << category;
  EXPECT_NE(p.find("- `TRAP` \u2014 Intercepts runtime errors and branches to an error "
                   "handling line.\n"),
            std::string::npos);
}

}  // namespace basic65_help_test
}  // namespace vessmer_text::basic_help
