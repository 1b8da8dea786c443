#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "vessmer-editor/src/search/query.hpp"

namespace {

using editor_search::FindOptions;
using editor_search::FindSpan;

constexpr FindOptions kLiteral{};
constexpr FindOptions kCase{.case_sensitive = true};
constexpr FindOptions kWord{.whole_word = true};
constexpr FindOptions kCaseWord{.case_sensitive = true, .whole_word = true};
constexpr FindOptions kRegex{.regex = true};
constexpr FindOptions kCaseRegex{.case_sensitive = true, .regex = true};
constexpr FindOptions kWordRegex{.whole_word = true, .regex = true};

// The text with every span in brackets; positions count characters.
std::string bracketed(const std::string& text, const std::vector<FindSpan>& spans) {
  std::string out;
  std::size_t chars = 0;
  auto marks = [&] {
    for (const auto& s : spans) {
      if (s.end.value == chars) out += ']';
    }
    for (const auto& s : spans) {
      if (s.start.value == chars) out += '[';
    }
  };
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) {
      marks();
      ++chars;
    }
    out += static_cast<char>(c);
  }
  marks();
  return out;
}

struct SpanCase {
  const char* name;
  std::string text;
  std::string term;
  FindOptions options;
  std::string expected;
};

TEST(FindSpans, MatchesOfEachMode) {
  const std::vector<SpanCase> cases = {
      {"empty term", "abc", "", kLiteral, "abc"},
      {"no overlap, case off", "aaaa", "aa", kLiteral, "[aa][aa]"},
      {"no overlap, case on", "aaaa", "aa", kCase, "[aa][aa]"},
      {"case ignored", "xaBy ab", "Ab", kLiteral, "x[aB]y [ab]"},
      {"case kept", "xaBy ab Ab", "Ab", kCase, "xaBy ab [Ab]"},
      {"underscore is a word character", "ab_c ab", "ab", kWord, "ab_c [ab]"},
      {"underscore, case on", "ab_c ab", "ab", kCaseWord, "ab_c [ab]"},
      {"underscore, pattern", "ab_c ab", "ab", kWordRegex, "ab_c [ab]"},
      {"letters of other scripts are word characters", "éab ab", "ab", kCaseWord, "éab [ab]"},
      // A rejected occurrence must not hide an accepted one that starts inside it, in
      // every mode alike.
      {"rejected occurrence, case off", "ba a a", "a a", kWord, "ba [a a]"},
      {"rejected occurrence, case on", "ba a a", "a a", kCaseWord, "ba [a a]"},
      {"rejected occurrence, pattern", "ba a a", "a a", kWordRegex, "ba [a a]"},
      {"empty pattern matches dropped", "baaa", "a*", kRegex, "b[aaa]"},
      {"pattern that only matches empty", "abc", "x*", kRegex, "abc"},
      {"character positions after non-ASCII", "äb", "b", kCase, "ä[b]"},
      {"character positions, pattern", "äöb ü", "[bü]", kRegex, "äö[b] [ü]"},
      {"non-ASCII case folding", "ÄRGER ärger", "äRger", kLiteral, "[ÄRGER] [ärger]"},
      {"full lower-case mapping (Kelvin sign)", "\u212A k", "k", kLiteral, "[\u212A] [k]"},
      {"term longer than text", "ab", "abc", kLiteral, "ab"},
      {"literal syntax characters", "axb a.b (x)", "a.b", kCase, "axb [a.b] (x)"},
      {"literal brackets and pipes", "(x)|y", "(x)|", kCase, "[(x)|]y"},
      {"pattern ignores case", "Äx äx", "ä.", kRegex, "[Äx] [äx]"},
      {"pattern keeps case", "Äx äx", "ä.", kCaseRegex, "Äx [äx]"},
      {"alternation under whole word", "ab abc c", "ab|c", kWordRegex, "[ab] abc [c]"},
      {"pattern that does not compile", "a(b", "(", kRegex, "a(b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bracketed(c.text, editor_search::find_spans(c.text, c.term, c.options)), c.expected)
        << c.name;
  }
}

TEST(FindSpans, CharSpanCountsCharactersBeforeAndInside) {
  const std::string text = "äb€c";  // bytes: ä 0-2, b 2-3, € 3-6, c 6-7
  EXPECT_EQ(editor_search::char_span(text, 2, 6),
            (FindSpan{vessmer_text::CharOffset{1}, vessmer_text::CharOffset{3}}));
  EXPECT_EQ(editor_search::char_span(text, 0, 7),
            (FindSpan{vessmer_text::CharOffset{0}, vessmer_text::CharOffset{4}}));
}

struct ReplaceCase {
  const char* name;
  std::string text;
  std::string term;
  std::string replacement;
  FindOptions options;
  std::vector<std::string> expected;
};

TEST(FindMatches, ReplacementTexts) {
  const std::vector<ReplaceCase> cases = {
      {"groups", "key=value", "(\\w+)=(\\w+)", "\\2 is \\1", kRegex, {"value is key"}},
      {"whole match by ampersand and by zero", "ab", "ab", "& \\0", kRegex, {"ab ab"}},
      {"dollar is plain", "ab", "(a)b", "$1", kRegex, {"$1"}},
      {"line feed and tab", "ab", "ab", "a\\nb\\tc", kRegex, {"a\nb\tc"}},
      {"escaped characters", "ab", "ab", "\\\\\\&\\$\\q\\é", kRegex, {"\\&$qé"}},
      {"backslash at the end", "ab", "ab", "x\\", kRegex, {"x\\"}},
      {"missing and unset groups give nothing", "b", "(a)|(b)", "<\\1|\\2|\\7>", kRegex, {"<|b|>"}},
      {"one digit per reference", "ab", "(a)b", "\\12", kRegex, {"a2"}},
      {"each match its own groups", "x=1, y=2", "(\\w)=(\\d)", "\\2:\\1", kRegex, {"1:x", "2:y"}},
      {"literal mode keeps the template", "a1", "a1", "\\1&", kCase, {"\\1&"}},
  };
  for (const auto& c : cases) {
    auto found = editor_search::find_matches(c.text, c.term, c.replacement, c.options);
    ASSERT_TRUE(found.has_value()) << c.name << ": " << found.error();
    std::vector<std::string> replacements;
    for (const auto& m : *found) replacements.push_back(m.replacement);
    EXPECT_EQ(replacements, c.expected) << c.name;
  }
}

TEST(FindMatches, PatternErrorsAreOneTrimmedLine) {
  for (const std::string term : {"(", "a)", "[z-a]", "x{2,1}", "\\"}) {
    auto found = editor_search::find_matches("text", term, "", kRegex);
    ASSERT_FALSE(found.has_value()) << term;
    const std::string& error = found.error();
    EXPECT_FALSE(error.empty()) << term;
    EXPECT_EQ(error.find('\n'), std::string::npos) << term;
    EXPECT_NE(error.front(), ' ');
    EXPECT_NE(error.back(), ' ');
    EXPECT_EQ(editor_search::compile_query(term, kRegex).error(), error);
  }
  EXPECT_EQ(editor_search::find_matches("text", "(", "", kRegex).error(),
            "missing closing parenthesis");
  // The same term as literal text is fine.
  EXPECT_TRUE(editor_search::find_matches("a(b", "(", "", kLiteral).has_value());
}

TEST(FindMatches, CompiledQueryServesAnotherCaller) {
  auto query = editor_search::compile_query("b.", {.case_sensitive = true});
  ASSERT_TRUE(query.has_value());
  auto found = query->matches("ab. b.b.");
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 3u);
  EXPECT_EQ((*found)[0].groups[0], (std::pair<std::size_t, std::size_t>{1, 3}));
}

// A pattern that backtracks exponentially stops with a one-line error instead of running on.
TEST(FindMatches, PathologicalPatternsStopWithAnError) {
  const std::string long_run = std::string(40, 'a') + " b";
  auto one_attempt = editor_search::find_matches(long_run, "(a+)+b", "", kRegex);
  ASSERT_FALSE(one_attempt.has_value());
  EXPECT_EQ(one_attempt.error(),
            "the search was stopped: this pattern takes too much work on this text");
  EXPECT_TRUE(editor_search::find_spans(long_run, "(a+)+b", kRegex).empty());

  // Each attempt stays within the engine's limit, but there are many of them: the time
  // budget ends the search.
  std::string many_runs;
  for (int i = 0; i < 20000; ++i) many_runs += std::string(15, 'a') + ' ';
  many_runs += 'b';
  auto query = editor_search::compile_query("(a+)+b", kRegex);
  ASSERT_TRUE(query.has_value());
  const auto started = std::chrono::steady_clock::now();
  auto found = query->matches(many_runs, {.time = std::chrono::milliseconds(50)});
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(found.has_value());
  EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(FindMatches, TextThatIsNotUtf8IsRefused) {
  auto query = editor_search::compile_query("a", kRegex);
  ASSERT_TRUE(query.has_value());
  auto found = query->matches("a\xff");
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), "the searched text is not valid UTF-8");
}

}  // namespace
