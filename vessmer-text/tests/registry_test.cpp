/*
 * Pins the order and contents of the language table and the answers of the lookups by id, shebang
 * and file name. The order matters twice: the first six records line up with the RetroKind values,
 * and an extension listed by several languages belongs to the earliest. Further tests call the
 * content test and word help that a record carries, and check its reference pages.
 */
#include "vessmer-text/src/lang/registry.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vessmer_text {
namespace registry_test {

// A lookup that finds nothing gives null. Turning that into "(none)" lets the tables below expect
// a miss as plain text and keeps a failing case from dereferencing null.
std::string_view id_of(const Language* l) {
  return l ? l->id : "(none)";
}

TEST(LanguageRegistry, OrderIdsAndEngines) {
  const std::vector<std::string_view> order{"6502-assembly",
                                            "45gs02-assembly",
                                            "6502-acme-assembly",
                                            "68000-assembly",
                                            "basic",
                                            "basic-65",
                                            "bash",
                                            "zsh",
                                            "fish",
                                            "yaml",
                                            "json",
                                            "python",
                                            "perl",
                                            "html",
                                            "php",
                                            "javascript",
                                            "css",
                                            "rust",
                                            "c"};
  ASSERT_EQ(lang::LANGUAGES.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Language& l = lang::LANGUAGES[i];
    EXPECT_EQ(l.id, order[i]);
    // Addresses are compared, so by_id has to return the table's own record, and two records can't
    // share an id.
    EXPECT_EQ(lang::by_id(order[i]), &l);
    EXPECT_FALSE(l.extensions.empty()) << l.id;
    // The index doubles as the enumerator value: record 4, "basic", must be RetroKind 4. Moving a
    // record among the first six, or adding one there, breaks this unless the enum changes with
    // it. From index 6 on, a record has a grammar key equal to its id and no retro kind.
    if (i < 6) {
      EXPECT_EQ(l.retro_kind(), static_cast<RetroKind>(i)) << l.id;
      EXPECT_EQ(l.grammar_key(), std::nullopt);
    } else {
      EXPECT_EQ(l.grammar_key(), l.id);
      EXPECT_EQ(l.retro_kind(), std::nullopt);
    }
  }
  EXPECT_EQ(lang::by_id("6502-acme-assembly")->display_name, "6502 (ACME)");
  EXPECT_EQ(lang::by_id("javascript")->string_delimiters, U"\"'`");
  EXPECT_EQ(lang::by_id("basic")->string_delimiters, U"\"");
  EXPECT_TRUE(lang::by_id("python")->colon_opens_block);
  EXPECT_EQ(lang::by_id("yaml")->opens_block_at_end.size(), 6u);
  EXPECT_EQ(lang::by_id("fish")->opens_block_at_start.front(), "if");
  EXPECT_EQ(lang::by_id("bash")->opens_block_at_end.back(), "else");
}

TEST(LanguageRegistry, ByIdIsExact) {
  for (std::string_view id : {"Python", "python ", "6502", "", "basic-6"})
    EXPECT_EQ(lang::by_id(id), nullptr) << id;
  EXPECT_EQ(id_of(lang::by_id("basic-65")), "basic-65");
}

TEST(LanguageRegistry, SharedExtensionsGoToTheFirstRecord) {
  // Walks the table in order, so the answer is the earliest record that lists the extension. That
  // "i" yields 68000-assembly also shows that none of the three records before it lists it.
  auto first_with = [](std::string_view ext) -> std::string_view {
    for (const Language& l : lang::LANGUAGES)
      for (std::string_view e : l.extensions)
        if (e == ext) return l.id;
    return "(none)";
  };
  for (std::string_view ext : {"asm", "s", "a", "inc", "a65", "src"})
    EXPECT_EQ(first_with(ext), "6502-assembly") << ext;
  for (std::string_view ext : {"bas", "basic", "b"}) EXPECT_EQ(first_with(ext), "basic") << ext;
  EXPECT_EQ(first_with("i"), "68000-assembly");
}

TEST(LanguageRegistry, Shebangs) {
  struct Case {
    std::string_view line;
    std::string_view language;
  };
  // env is looked through, its options skipped, to the program it runs: "-S python3 -u" gives
  // python, while env without a program gives nothing. A version may follow the name, as in
  // python3.11 or perl5.36, but a trailing letter or a bare dot is no match. A space may follow
  // "#!" but not split it.
  for (const Case& c : std::vector<Case>{
           {"#!/usr/bin/env -S python3 -u", "python"},
           {"#!/usr/bin/env", "(none)"},
           {"#!/usr/bin/env -i", "(none)"},
           {"#! /bin/sh", "bash"},
           {"#!/bin/bash -e", "bash"},
           {"#!/usr/local/bin/python3.11", "python"},
           {"#!/usr/bin/pythonw", "(none)"},
           {"#!/usr/bin/python.", "(none)"},
           {"#!/usr/bin/perl5.36", "perl"},
           {"#!/usr/bin/perl", "perl"},
           {"#!/usr/bin/env node", "javascript"},
           {"#!/usr/bin/zsh", "zsh"},
           {"#!/usr/bin/fish", "fish"},
           {"# !/bin/sh", "(none)"},
           {"#!", "(none)"},
           {"", "(none)"},
       })
    EXPECT_EQ(id_of(lang::from_shebang(c.line)), c.language) << c.line;
}

TEST(LanguageRegistry, FileNames) {
  EXPECT_EQ(id_of(lang::from_file_name("config.fish")), "fish");
  // Case counts in file names: the capital C alone makes this a miss.
  EXPECT_EQ(id_of(lang::from_file_name("Config.fish")), "(none)");
  EXPECT_EQ(id_of(lang::from_file_name(".bash_profile")), "bash");
  EXPECT_EQ(id_of(lang::from_file_name(".ZSHRC")), "(none)");
  EXPECT_EQ(id_of(lang::from_file_name(".zlogout")), "zsh");
}

TEST(LanguageRegistry, ContentTestsAndHelp) {
  const std::vector<std::string> basic{"10 PRINT", "20 GOTO 10", "30 END"};
  EXPECT_TRUE(lang::by_id("basic")->content_test(basic));
  // The dialects don't share a content test: these numbered lines are claimed by basic but not by
  // basic-65.
  EXPECT_FALSE(lang::by_id("basic-65")->content_test(basic));
  EXPECT_FALSE(lang::by_id("python")->content_test(basic));
  const auto card = lang::by_id("c")->word_help("__saveds", HighlightKind::Keyword);
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->title, "__saveds");
  EXPECT_EQ(lang::by_id("rust")->word_help("fn", HighlightKind::Keyword), std::nullopt);
}

TEST(LanguageRegistry, RetroRecordsCarryTheirReferencesAndHelp) {
  struct Case {
    std::string_view id;
    std::string_view word;
    HighlightKind kind;
    std::string_view title;
    std::string_view page;  // empty: the language offers no page
  };
  const Case cases[] = {
      {"6502-assembly", "lda", HighlightKind::Mnemonic, "LDA", "6502/6510 Instruction Set"},
      {"45gs02-assembly", "adcq", HighlightKind::Mnemonic, "ADCQ", "45GS02 Instruction Set"},
      {"6502-acme-assembly", "dop", HighlightKind::IllegalMnemonic, "DOP (illegal opcode)", ""},
      {"basic", "?", HighlightKind::Mnemonic, "? (PRINT)", "Commodore BASIC V2 Keywords"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id));
    const Language* language = lang::by_id(c.id);
    ASSERT_NE(language, nullptr);
    const auto card = language->word_help(c.word, c.kind);
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->title, c.title);
    // The kind decides as well as the word: asked about as a label, "lda" has no card.
    EXPECT_EQ(language->word_help(c.word, HighlightKind::Label), std::nullopt);
    if (c.page.empty()) {
      EXPECT_TRUE(language->reference_pages.empty());
    } else {
      // Fatal, because the lines below index the first page.
      ASSERT_EQ(language->reference_pages.size(), 1u);
      EXPECT_EQ(language->reference_pages[0].title, c.page);
      EXPECT_FALSE(language->reference_pages[0].text().empty());
    }
  }
}

}  // namespace registry_test
}  // namespace vessmer_text
