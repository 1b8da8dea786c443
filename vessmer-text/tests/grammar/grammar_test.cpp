/*
 * Checks how grammars are loaded and which query text each one carries. Loading returns either a
 * shared grammar or an error string, and these cases cover both outcomes, including several
 * threads asking for one key at the same moment. The query texts are pinned by byte length, so a
 * changed query shows up here before it shows up as different paint.
 */
#include <gtest/gtest.h>

#include <thread>

#include "vessmer-text/src/context/grammar/grammar.hpp"
#include "vessmer-text/tests/grammar/fixture.hpp"

namespace vessmer_text::grammar_test {
namespace grammar_test {

TEST(GrammarLoad, EveryQueryCompilesAgainstItsGrammar) {
  for (std::string_view key : {"c", "css", "javascript", "php", "html", "perl", "python", "json",
                               "yaml", "bash", "zsh", "rust"}) {
    auto grammar = grammar::load(key);
    ASSERT_TRUE(grammar.has_value()) << key << ": " << grammar.error();
    EXPECT_EQ((*grammar)->key, key);
    EXPECT_GT(ts_query_pattern_count((*grammar)->query), 0u) << key;
    EXPECT_GE(ts_language_abi_version((*grammar)->language),
              unsigned{TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION})
        << key;
  }
}

TEST(GrammarLoad, SecondLoadSharesTheFirstGrammar) {
  auto first = grammar::load("json");
  auto second = grammar::load("json");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());
}

// Each thread writes its own slot of a vector sized beforehand, so the writes need no lock. The
// index is captured by value because the loop variable changes while threads run.
TEST(GrammarLoad, ConcurrentFirstLoadsAgreeOnOneGrammar) {
  std::vector<const grammar::Grammar*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] {
      auto grammar = grammar::load("css");
      seen[i] = grammar ? grammar->get() : nullptr;
    });
  }
  // The slots may be read only after every join.
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const auto* g : seen) EXPECT_EQ(g, seen[0]);
}

TEST(GrammarLoad, UnknownKeysAreRefusedCaseSensitively) {
  for (std::string_view key : {"C", "Rust", "fish", "markdown", ""}) {
    auto grammar = grammar::load(key);
    ASSERT_FALSE(grammar.has_value()) << key;
    EXPECT_EQ(grammar.error(), "unknown grammar language " + std::string(key));
  }
}

// The Rust length is a sum: 3527 bytes of base query plus the 81 bytes that the next test spells
// out. A change to the appended patterns must therefore be made in both tests.
TEST(GrammarLoad, PublishedQueriesAreTheExpectedTexts) {
  // Byte lengths of the published queries as the packages ship them (LF line endings).
  const std::pair<std::string_view, std::size_t> lengths[] = {
      {"css", 1177},  {"javascript", 2739}, {"php", 3207},       {"html", 197},
      {"perl", 4096}, {"python", 1957},     {"json", 172},       {"bash", 577},
      {"yaml", 962},  {"zsh", 607},         {"rust", 3527 + 81},
  };
  for (const auto& [key, length] : lengths) {
    EXPECT_EQ(grammar::query_text(key).size(), length) << key;
  }
  EXPECT_EQ(grammar::query_text("fish"), "");
}

TEST(GrammarLoad, RustQueryAddsTheWorkingConstantPatternAndLabels) {
  const std::string& text = grammar::rust_query();
  const std::string_view tail = std::string_view(text).substr(3527);
  EXPECT_EQ(tail,
            "\n((identifier) @constant (#match? @constant \"^[A-Z][A-Z\\\\d_]+$\"))\n"
            "(label) @label\n");
  EXPECT_EQ(&grammar::rust_query(), &text);
}

}  // namespace grammar_test
}  // namespace vessmer_text::grammar_test
