// The 68000 and BASIC 65 records answer help and offer their pages through the registry.
#include <gtest/gtest.h>

#include "vessmer-text/src/lang/registry.hpp"

namespace vessmer_text {
namespace reference_registry_test {

// Goes through the language records instead of calling the help functions directly, so it fails if
// a record is wired to the wrong help or page.
TEST(ReferenceRegistry, RecordsAnswerHelpAndOfferTheirPage) {
  struct Case {
    std::string_view id;
    std::string_view word;
    std::string_view title;  // empty: no card
    std::string_view page;
    std::string_view first_line;
  };
  // The same word is put to several languages to show that they stay apart: wpoke has a card in
  // basic-65 but none in basic or 68000-assembly. The "?" shorthand is answered by the PRINT card.
  const Case cases[] = {
      {"68000-assembly", "move.l", "MOVE.L", "68000 Instruction Set", "# 68000 Instruction Set"},
      {"68000-assembly", "wpoke", "", "68000 Instruction Set", "# 68000 Instruction Set"},
      {"basic-65", "wpoke", "WPOKE", "MEGA65 BASIC 65 Keywords", "# MEGA65 BASIC 65 Keywords"},
      {"basic-65", "?", "? (PRINT)", "MEGA65 BASIC 65 Keywords", "# MEGA65 BASIC 65 Keywords"},
      {"basic-65", "move", "", "MEGA65 BASIC 65 Keywords", "# MEGA65 BASIC 65 Keywords"},
      {"basic", "wpoke", "", "Commodore BASIC V2 Keywords", "# Commodore BASIC V2 Keywords"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.word));
    const Language* language = lang::by_id(c.id);
    ASSERT_NE(language, nullptr);
    const auto card = language->word_help(c.word, HighlightKind::Mnemonic);
    ASSERT_EQ(card.has_value(), !c.title.empty());
    if (card) {
      EXPECT_EQ(card->title, c.title);
    }
    // Only the kind the scanners give instructions and keywords is answered.
    EXPECT_EQ(language->word_help(c.word, HighlightKind::Label), std::nullopt);
    EXPECT_EQ(language->word_help(c.word, HighlightKind::String), std::nullopt);
    // Fatal, because the first page is read next. A second page on one of these records would need
    // a change here.
    ASSERT_EQ(language->reference_pages.size(), 1u);
    EXPECT_EQ(language->reference_pages[0].title, c.page);
    // The added newline makes the whole first line count, so a longer title that merely starts the
    // same way fails.
    EXPECT_TRUE(language->reference_pages[0].text().starts_with(std::string(c.first_line) + "\n"));
  }
}

}  // namespace reference_registry_test
}  // namespace vessmer_text
