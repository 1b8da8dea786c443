/*
 * Checks the 6502 tables and the cards and pages made from them, along with the ACME and 45GS02
 * variants of the help. The shape test counts rows and addressing modes, and the page test expects
 * the same totals of 56, 151 and 31 in the Markdown. Card cases run through one table that names
 * the help function to call, which shows where the three functions give different answers to the
 * same word. A new table row therefore means new totals in both the shape and the page test.
 */
#include "vessmer-text/src/machine/isa.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vessmer_text::isa {
namespace isa_test {

// Looks at each line as a view into the text, without copying it. A newline at the very end adds
// no empty line, and empty text gives 0.
std::size_t count_lines_starting(const std::string& text, std::string_view prefix) {
  std::size_t n = 0, at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line(text.data() + at,
                                (end == std::string::npos ? text.size() : end) - at);
    if (line.starts_with(prefix)) ++n;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

TEST(Isa6502, TableShape) {
  std::set<std::string> opcodes;
  std::size_t modes = 0;
  for (const auto& row : legal_6502()) {
    EXPECT_EQ(row.flags.size(), 7u) << row.mnemonic;
    for (const auto& m : modes_of(row)) {
      ++modes;
      // insert reports false in second when the opcode is already in the set. With the total
      // below, this proves that the 151 modes have 151 different opcodes.
      EXPECT_TRUE(opcodes.insert(std::string(m.opcode)).second) << "opcode twice: " << m.opcode;
    }
  }
  EXPECT_EQ(legal_6502().size(), 56u);
  EXPECT_EQ(modes, 151u);
  EXPECT_EQ(illegal_6502().size(), 31u);
}

TEST(Isa6502, Cards) {
  const auto lda = help_6502("lda", HighlightKind::Mnemonic);
  ASSERT_TRUE(lda);
  EXPECT_EQ(lda->title, "LDA");
  // A summary, a flags line and eight addressing modes make ten, so the modes fill indexes 2 to 9.
  ASSERT_EQ(lda->lines.size(), 10u);
  EXPECT_EQ(lda->lines[1], "Flags N----Z-");
  EXPECT_EQ(lda->lines[2], "Immediate      $A9  2B  2cy");
  EXPECT_EQ(lda->lines[9], "(Indirect),Y   $B1  2B  5*cy");
  const auto adc = help_6502("AdC", HighlightKind::Mnemonic);
  ASSERT_TRUE(adc);
  EXPECT_EQ(adc->lines[2], "Immediate      $69  2B  2cy");

  struct Case {
    // Holding the function in the case lets the same word go to different help sets: "dop" has a
    // card from help_6502_acme but none from help_6502.
    std::optional<HelpCard> (*help)(std::string_view, HighlightKind);
    const char* word;
    HighlightKind kind;
    // No title means that no card is expected, and last_line is then not read. A case with a title
    // must give last_line too, since both are dereferenced below.
    std::optional<std::string> title;
    std::optional<std::string> last_line;
  };
  // The highlight kind matters as much as the word: "slo" is answered as an illegal mnemonic but
  // not as a plain one, and "lda" gets nothing as a label.
  const Case cases[] = {
      {help_6502, "lda", HighlightKind::Label, std::nullopt, std::nullopt},
      {help_6502, "slo", HighlightKind::IllegalMnemonic, "SLO (illegal opcode)",
       "ASL memory, then ORA it with A."},
      {help_6502, "slo", HighlightKind::Mnemonic, std::nullopt, std::nullopt},
      {help_6502, "dop", HighlightKind::IllegalMnemonic, std::nullopt, std::nullopt},
      {help_6502_acme, "dop", HighlightKind::IllegalMnemonic, "DOP (illegal opcode)",
       "Needs `!cpu 6510` in ACME."},
      {help_6502_acme, "SAX", HighlightKind::IllegalMnemonic, "SAX (illegal opcode)",
       "Needs `!cpu 6510` in ACME."},
      {help_6502_acme, "lda", HighlightKind::Mnemonic, "LDA", "(Indirect),Y   $B1  2B  5*cy"},
      {help_45gs02, "adcq", HighlightKind::Mnemonic, "ADCQ",
       "Q is A/X/Y/Z combined (A lsb, Z msb)."},
      {help_45gs02, "lda", HighlightKind::Mnemonic, "LDA", "Since: 6502"},
      {help_45gs02, "nop", HighlightKind::Mnemonic, std::nullopt, std::nullopt},
      {help_45gs02, "ldz", HighlightKind::Label, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto card = c.help(c.word, c.kind);
    ASSERT_EQ(card.has_value(), c.title.has_value()) << c.word;
    if (!card) continue;
    EXPECT_EQ(card->title, *c.title);
    EXPECT_EQ(card->lines.back(), *c.last_line) << c.word;
  }
  const auto lda45 = help_45gs02("LDA", HighlightKind::Mnemonic);
  // These flags have eight slots where the 6502 cards have seven, so "N-----Z-" here stands beside
  // "N----Z-" there.
  EXPECT_EQ(lda45->lines, (std::vector<std::string>{"Load accumulator with memory",
                                                    "Flags N-----Z-", "Since: 6502"}));
  // For adcq the since line is at index 2 but is not the last: the case above expects the note
  // about Q after it.
  EXPECT_EQ(help_45gs02("adcq", HighlightKind::Mnemonic)->lines[2], "Since: MEGA65");
}

TEST(Isa6502, Pages) {
  const std::string& p = page_6502();
  EXPECT_TRUE(p.starts_with("# 6502/6510 Instruction Set\n"));
  EXPECT_EQ(count_lines_starting(p, "### "), 56u);
  EXPECT_NE(
      p.find("### ADC \u2014 Add memory to accumulator with carry\n\nFlags `NV---ZC`\n\n"
             "| Mode | Opcode | Bytes | Cycles |\n|---|---|---|---|\n| Immediate | 69 | 2 | 2 |\n"),
      std::string::npos);
  // The page is cut at this heading because both halves have table rows that start alike and have
  // to be counted apart.
  const auto illegal_at = p.find("## Illegal / undocumented opcodes");
  ASSERT_NE(illegal_at, std::string::npos);
  const std::string legal = p.substr(0, illegal_at), rest = p.substr(illegal_at);
  // Mode rows, plus one header row per section.
  EXPECT_EQ(count_lines_starting(legal, "| "), 151u + 56u);
  EXPECT_EQ(count_lines_starting(rest, "| "), 31u + 1u);
  EXPECT_NE(p.find("\n## Sources\n"), std::string::npos);
  EXPECT_EQ(&page_6502(), &p);

  const std::string& g = page_45gs02();
  EXPECT_TRUE(g.starts_with("# 45GS02 Instruction Set (ACME)\n"));
  for (const char* section : {"## 6502\n", "## 65C02\n", "## R65C02\n", "## 65CE02\n", "## 4502\n",
                              "## MEGA65\n", "## Pseudo opcodes\n", "## Sources\n"}) {
    EXPECT_NE(g.find(section), std::string::npos) << section;
  }
  // Takes off one header row for each of the six instruction sections. Pseudo opcodes are listed
  // outside the tables and are counted by the last check.
  EXPECT_EQ(count_lines_starting(g, "| ") - 6u, 145u);
  EXPECT_NE(g.find("| ADCQ | Add a 32-bit value to Q with carry | NV----ZC |\n"),
            std::string::npos);
  EXPECT_NE(g.find("| MAP | Set the memory map from A, X, Y and Z |  |\n"), std::string::npos);
  // Names are in text order, not by value, so !8 follows !32. Eight names fill this line, and the
  // two blanks at its end make a Markdown line break.
  EXPECT_NE(g.find("`!08` \u00b7 `!16` \u00b7 `!24` \u00b7 `!32` \u00b7 `!8` \u00b7 `!addr` \u00b7 "
                   "`!address` \u00b7 `!al`  \n"),
            std::string::npos);
  EXPECT_EQ(count_lines_starting(g, "`!"), 9u);
}

}  // namespace isa_test
}  // namespace vessmer_text::isa
