/*
 * Checks the 68000 instruction table and the three ways it is read: exact lookup by word, help
 * cards for a word as typed, and a Markdown page. The table test pins the row count and the form
 * of the since and flags strings. The later tests build on that form, since cards print both
 * strings and the page is compared with the table row by row. Lookup and page share one table, so
 * a change to a row shows up in several tests.
 */
#include "vessmer-text/src/machine/isa68000.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "vessmer-text/src/lang/asm68000/syntax.hpp"

namespace vessmer_text::isa {
namespace isa68000_test {

// Splits on newlines and keeps empty lines, so "a\n" gives "a" and "", and empty text gives one
// empty line. The page test relies on this when it looks for a blank line after the table.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    // Without a further newline, find returns npos and min clamps it to the text size. The last
    // piece is then still taken, and at moves past the size, which ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

TEST(Isa68000, TableAgreesWithTheScannerAndKeepsItsFormats) {
  const auto rows = instructions_68000();
  EXPECT_EQ(rows.size(), 374u);
  constexpr std::string_view kSlots = "XNZVC";
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.mnemonic));
    // A documented word the editor would not colour as a mnemonic never gets a card.
    EXPECT_TRUE(asm68000::is_mnemonic(row.mnemonic));
    EXPECT_FALSE(row.summary.empty());
    // True for "68881 FPU" and "68040 FPU" but not for "68851 MMU", so MMU rows still go through
    // the flag checks below.
    const bool fpu = row.since.ends_with(" FPU");
    EXPECT_TRUE(row.since == "68000" || row.since == "68010" || row.since == "68020" ||
                row.since == "68030" || row.since == "68040" || row.since == "68851 MMU" ||
                row.since == "68881 FPU" || row.since == "68040 FPU");
    if (fpu) {
      EXPECT_TRUE(row.flags.empty()) << "the FPU writes FPCC, not the CCR";
      continue;
    }
    if (row.flags.empty()) continue;  // pack, unpk
    // A fatal check, because the loop below indexes five characters. An empty string was let
    // through above and differs from "-----", which adda carries.
    ASSERT_EQ(row.flags.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      const char f = row.flags[i];
      // Each slot may hold its own letter or one of the four marks. "XUZUC" passes, while an N in
      // the first slot fails.
      EXPECT_TRUE(f == kSlots[i] || f == '-' || f == 'U' || f == '0' || f == '1')
          << "slot " << kSlots[i] << " holds " << f;
    }
  }
}

TEST(Isa68000, Lookup) {
  struct Case {
    std::string_view word;
    std::string_view summary;  // empty: not found
  };
  const Case cases[] = {
      {"abcd", "Add Decimal with Extend"},
      {"unpk", "Unpack BCD"},
      {"line_a", "Line-A Emulator Word: an $Axxx opcode that traps"},
      {"MOVE", ""},    // stored lower case; the card folds case, the table does not
      {"move.l", ""},  // a size suffix is the card's business
      {"mov", ""},
      {"move ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const Instruction68000* row = find_68000(c.word);
    if (c.summary.empty()) {
      EXPECT_EQ(row, nullptr) << c.word;
    } else {
      ASSERT_NE(row, nullptr) << c.word;
      EXPECT_EQ(row->summary, c.summary);
    }
  }
  const Instruction68000* adda = find_68000("adda");
  ASSERT_NE(adda, nullptr);
  EXPECT_EQ(adda->since, "68000");
  EXPECT_EQ(adda->flags, "-----");
  EXPECT_EQ(find_68000("unpk")->since, "68020");
  EXPECT_EQ(find_68000("unpk")->flags, "");
  EXPECT_EQ(find_68000("fadd")->since, "68881 FPU");
  // The first and last rows, where a binary search goes wrong first.
  EXPECT_EQ(find_68000("abcd"), &instructions_68000().front());
  // Addresses are compared here, so the lookup has to return a pointer into the table that
  // instructions_68000 exposes, not to a copy of a row.
  EXPECT_EQ(find_68000("unpk"), &instructions_68000().back());
}

TEST(Isa68000, Cards) {
  struct Case {
    std::string_view word;
    HighlightKind kind;
    std::vector<std::string> card;  // title, then lines; empty: no card
  };
  // One card serves three spellings of the word: the title is the word in upper case with its size
  // suffix, while the summary, flags and since lines come from the row for "move".
  const std::vector<std::string> move_l{"MOVE.L", "Move Data from Source to Destination",
                                        "Flags -NZ00  (X N Z V C)", "Since: 68000"};
  const Case cases[] = {
      {"move.l", HighlightKind::Mnemonic, move_l},
      {"MOVE.L", HighlightKind::Mnemonic, move_l},
      {"Move.L", HighlightKind::Mnemonic, move_l},
      {"move",
       HighlightKind::Mnemonic,
       {"MOVE", "Move Data from Source to Destination", "Flags -NZ00  (X N Z V C)",
        "Since: 68000"}},
      {"abcd.b",
       HighlightKind::Mnemonic,
       {"ABCD.B", "Add Decimal with Extend", "Flags XUZUC  (X N Z V C)", "Since: 68000"}},
      {"unpk", HighlightKind::Mnemonic, {"UNPK", "Unpack BCD", "Since: 68020"}},
      {"fadd.x", HighlightKind::Mnemonic, {"FADD.X", "Floating-Point Add", "Since: 68881 FPU"}},
      {"bra.s",
       HighlightKind::Mnemonic,
       {"BRA.S", "Branch Always", "Flags -----  (X N Z V C)", "Since: 68000"}},
      // Every size letter counts, whatever the instruction really takes.
      {"move.q", HighlightKind::Mnemonic, {"MOVE.Q"}},
      {"move.z", HighlightKind::Mnemonic, {}},
      {"move.", HighlightKind::Mnemonic, {}},
      {"move.lw", HighlightKind::Mnemonic, {}},
      {"move.l.l", HighlightKind::Mnemonic, {}},
      {".l", HighlightKind::Mnemonic, {}},
      {"moveq.l", HighlightKind::Mnemonic, {"MOVEQ.L"}},
      {"move.l", HighlightKind::Label, {}},
      {"move", HighlightKind::Directive, {}},
      {"dc.b", HighlightKind::Mnemonic, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word));
    const auto card = help_68000(c.word, c.kind);
    ASSERT_EQ(card.has_value(), !c.card.empty());
    if (!card) continue;
    EXPECT_EQ(card->title, c.card[0]);
    // A case that gives just a title, such as MOVE.Q, leaves the card's other lines unchecked.
    if (c.card.size() > 1) {
      EXPECT_EQ(card->lines, std::vector<std::string>(c.card.begin() + 1, c.card.end()));
    }
  }
}

TEST(Isa68000, PageListsEveryRowInTableOrder) {
  const std::string& page = page_68000();
  // Both calls must return the same string object, so the page is not built anew for each caller.
  EXPECT_EQ(&page_68000(), &page);
  const auto lines = lines_of(page);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "# 68000 Instruction Set");
  EXPECT_EQ(lines[1], "");
  const auto header = std::ranges::find(lines, "| Mnemonic | Since | Flags | Summary |");
  ASSERT_NE(header, lines.end());
  ASSERT_EQ(*(header + 1), "|---|---|---|---|");
  auto at = header + 2;
  // The iterator moves through the page in step with the table, so a missing, extra or reordered
  // row breaks the comparison at that point.
  for (const auto& row : instructions_68000()) {
    ASSERT_NE(at, lines.end());
    std::string mnemonic(row.mnemonic);
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char first.
    for (char& ch : mnemonic) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(*at++, "| " + mnemonic + " | " + std::string(row.since) + " | " +
                         std::string(row.flags) + " | " + std::string(row.summary) + " |");
  }
  EXPECT_EQ(*at, "") << "the table ends after its last row";
  // These rows are spelled out by hand, so they check the layout independently of the loop above.
  // UNPK has no flags and leaves an empty cell.
  EXPECT_NE(page.find("| ABCD | 68000 | XUZUC | Add Decimal with Extend |\n"), std::string::npos);
  EXPECT_NE(page.find("| UNPK | 68020 |  | Unpack BCD |\n"), std::string::npos);
  EXPECT_NE(page.find("| LINE_A | 68000 | "), std::string::npos);
  // Counts headings of every level. With the title as one of the two, Sources has to be the other.
  EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& l) { return l.starts_with("#"); }),
            2);
  EXPECT_EQ(*std::ranges::find_if(lines, [](const std::string& l) { return l.starts_with("## "); }),
            "## Sources");
}

}  // namespace isa68000_test
}  // namespace vessmer_text::isa
