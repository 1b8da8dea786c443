#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "vessmer-editor/src/search/query.hpp"
#include "vessmer-text/src/rope.hpp"

namespace query_test {

using editor_search::FindOptions;
using editor_search::FindSpan;
using vessmer_text::CharOffset;
using vessmer_text::CharRange;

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

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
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
      {"character positions over blocks of multi-byte characters",
       repeated("é", 20) + "xy" + repeated("é", 9) + "XY", "xy", kLiteral,
       repeated("é", 20) + "[xy]" + repeated("é", 9) + "[XY]"},
      {"character positions, pattern", "äöb ü", "[bü]", kRegex, "äö[b] [ü]"},
      {"non-ASCII case folding", "ÄRGER ärger", "äRger", kLiteral, "[ÄRGER] [ärger]"},
      {"full lower-case mapping (Kelvin sign)", "\u212A k", "k", kLiteral, "[\u212A] [k]"},
      {"full lower-case mapping inside a longer term", "\u212Aey KEY", "key", kLiteral,
       "[\u212Aey] [KEY]"},
      // A caseless term beyond ASCII is looked for by its ASCII characters, wherever they lie
      // in it, and compared in full around each place they are found.
      {"beyond ASCII, its ASCII part last", "ÄÖx äöX aöx", "äöx", kLiteral, "[ÄÖx] [äöX] aöx"},
      {"beyond ASCII, its ASCII part first", "xÄ XÄ xa", "xä", kLiteral, "[xÄ] [XÄ] xa"},
      {"beyond ASCII, the longer ASCII part is looked for", "ab€cde AB€CDE ab€cd", "ab€CDE",
       kLiteral, "[ab€cde] [AB€CDE] ab€cd"},
      {"beyond ASCII, its ASCII part found again inside itself", "aaaÄ", "aaä", kLiteral, "a[aaÄ]"},
      {"beyond ASCII, no overlap", "äaäaäa", "äaäa", kLiteral, "[äaäa]äa"},
      {"beyond ASCII, at the text's ends", "Äb", "äB", kLiteral, "[Äb]"},
      {"beyond ASCII, whole words", "xäb äb äbc", "ÄB", kWord, "xäb [äb] äbc"},
      {"beyond ASCII, sharp s is not ss", "STRASSE Straße", "STRAßE", kLiteral, "STRASSE [Straße]"},
      {"beyond ASCII, the Kelvin sign beside", "\u212Aä kÄ", "kä", kLiteral, "[\u212Aä] [kÄ]"},
      {"beyond ASCII, nothing of ASCII", "ÄÖ äö", "äö", kLiteral, "[ÄÖ] [äö]"},
      // A term with no ASCII character is looked for by one of its characters in each case
      // that may equal it, whatever its length in bytes, and compared in full where found.
      {"nothing of ASCII, cases of other lengths", "ß ẞ SS", "ẞ", kLiteral, "[ß] [ẞ] SS"},
      {"nothing of ASCII, cases in ASCII (Kelvin sign)", "k K \u212A", "\u212A", kLiteral,
       "[k] [K] [\u212A]"},
      {"nothing of ASCII, a simple lower case that is not the full one", "i I \u0130", "\u0130",
       kLiteral, "i I [\u0130]"},
      {"nothing of ASCII, final sigma is not sigma", "σ ς Σ", "Σ", kLiteral, "[σ] ς [Σ]"},
      {"nothing of ASCII, at the text's ends and overlapping", "ÜÜÜ", "üü", kLiteral, "[ÜÜ]Ü"},
      {"nothing of ASCII, whole words", "äö xäö äö", "ÄÖ", kWord, "[äö] xäö [äö]"},
      // Without case the scan compares bytes with bit 5 set: that joins only the two cases of
      // a letter, never '@' and '`' or '^' and '~'.
      {"punctuation one bit apart stays apart", "@`^~", "`~", kLiteral, "@`^~"},
      {"punctuation one bit apart, exact", "@`^~ `~", "`~", kLiteral, "@`^~ [`~]"},
      {"runs of matches over sixteen-byte blocks", std::string(20, 'a') + "b", "aA", kLiteral,
       "[aa][aa][aa][aa][aa][aa][aa][aa][aa][aa]b"},
      {"a match in the last bytes of a long text", std::string(30, '-') + "xy", "XY", kLiteral,
       std::string(30, '-') + "[xy]"},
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

// A caseless term beyond ASCII is looked for in the cases the characters of the first two
// planes give: no character beyond them may have a case.
TEST(FindSpans, NoCharacterBeyondTheFirstTwoPlanesHasACase) {
  for (UChar32 c = 0x20000; c <= 0x10FFFF; ++c) {
    if (u_tolower(c) != c || u_toupper(c) != c) FAIL() << std::hex << c;
  }
}

TEST(FindSpans, CharSpanCountsCharactersBeforeAndInside) {
  const std::string text = "äb€c";  // bytes: ä 0-2, b 2-3, € 3-6, c 6-7
  EXPECT_EQ(editor_search::char_span(text, 2, 6),
            (FindSpan{vessmer_text::CharOffset{1}, vessmer_text::CharOffset{3}}));
  EXPECT_EQ(editor_search::char_span(text, 0, 7),
            (FindSpan{vessmer_text::CharOffset{0}, vessmer_text::CharOffset{4}}));
}

// A document search reads the rope through a window of 64 KiB that moves along the text: over
// several windows, with matches across every boundary, non-ASCII characters before them and
// terms as long as a line, it finds what a search of the same text in one piece finds.
TEST(FindInRope, FindsWhatASearchOfTheCopyFinds) {
  const std::string long_term = std::string(299, 'x') + "y";
  std::string text;
  for (int i = 0; text.size() < 300'000; ++i) {
    text += "Grüße key_" + std::to_string(i) + " KEY kEy ";
    // Lines of different lengths move the matches across the windows' edges.
    text += std::string(static_cast<std::size_t>(i % 7), 'e') + "ü\n";
    if (i % 101 == 0) text += long_term + "\n";
  }
  const std::string with_kelvin = text.substr(0, 200'000) + "\u212Aey" + text.substr(200'000);
  const struct {
    const char* name;
    std::string term;
    FindOptions options;
  } cases[] = {
      {"caseless", "key", kLiteral},
      {"case", "KEY", kCase},
      {"whole word", "key", kWord},
      {"non-ASCII, case", "ü", kCase},
      {"non-ASCII, caseless", "ÜßE", kLiteral},
      {"nothing of ASCII, caseless", "Üß", kLiteral},
      {"one character", "e", kLiteral},
      {"as long as a line", long_term, kCase},
      {"pattern", "k.y_\\d+", kRegex},
  };
  for (const std::string* searched : {&std::as_const(text), &with_kelvin}) {
    const vessmer_text::Rope rope = vessmer_text::Rope::from_utf8(*searched);
    const std::size_t chars = rope.len_chars();
    // The whole text, and a range whose ends fall inside words: they count as the text's ends.
    for (const CharRange range : {CharRange{CharOffset{0}, CharOffset{chars}},
                                  CharRange{CharOffset{12}, CharOffset{chars - 3}}}) {
      const std::string copy = rope.slice(range).to_string();
      for (const auto& c : cases) {
        std::vector<CharRange> expected;
        for (const FindSpan& s : editor_search::find_spans(copy, c.term, c.options))
          expected.push_back({range.start + s.start.value, range.start + s.end.value});
        std::vector<CharRange> found{{CharOffset{1}, CharOffset{2}}};  // cleared first
        ASSERT_TRUE(editor_search::find_in_rope(rope, range, c.term, c.options, found));
        EXPECT_FALSE(expected.empty()) << c.name;
        EXPECT_EQ(found, expected) << c.name << (searched == &text ? "" : ", with a Kelvin sign")
                                   << ", from " << range.start.value;
      }
    }
  }
}

// Assembly lines with non-ASCII comments, and the same text with insertions that cut it into
// pieces in the middle of words the searches look for.
struct LoadedAndEdited {
  std::string text;
  vessmer_text::Rope edited;
};
LoadedAndEdited loaded_and_edited() {
  std::string text;
  for (int i = 0; text.size() < 400'000; ++i)
    text += "  lda #$" + std::to_string(i % 97) + " ; Zoë key_" + std::to_string(i) + " KEY\n";
  vessmer_text::Rope edited = vessmer_text::Rope::adopt_utf8(text);
  for (std::size_t at : {70'001u, 150'003u, 230'007u, 310'011u}) {
    const std::size_t word = text.find("key_", at);
    edited.insert(edited.byte_to_char(vessmer_text::ByteOffset{word + 2}), "Y_1");
  }
  return {std::move(text), std::move(edited)};
}

// A loaded text is one block of memory, searched in place, until edits cut it into pieces the
// search must join: matches across the pieces' edges, terms whose least common bytes lie
// anywhere in them, in both cases, all found as in a copy of the text.
TEST(FindInRope, LoadedAndEditedTextsFindWhatTheCopyFinds) {
  const auto [text, edited] = loaded_and_edited();
  const struct {
    const char* name;
    std::string term;
    FindOptions options;
  } cases[] = {
      {"one byte", "#", kCase},
      {"least common byte first", "Zo", kCase},
      {"least common byte in the middle", "y_1", kCase},
      {"least common byte last", "key_12", kCase},
      {"an upper-case probe without the case option", "kEY_1", kLiteral},
      {"across an inserted piece", "keY_1", kLiteral},
      {"beyond ASCII", "oë k", kCase},
      {"beyond ASCII without the case option", "ZOË KEY_1", kLiteral},
      {"whole words", "KEY", kWord},
      {"digits and signs", "#$9", kCase},
  };
  for (const vessmer_text::Rope& rope : {vessmer_text::Rope::adopt_utf8(text), edited}) {
    const std::string copy = rope.to_string();
    const CharRange range{CharOffset{3}, CharOffset{rope.len_chars() - 2}};
    const std::string searched = rope.slice(range).to_string();
    for (const auto& c : cases) {
      std::vector<CharRange> expected;
      for (const FindSpan& s : editor_search::find_spans(searched, c.term, c.options))
        expected.push_back({range.start + s.start.value, range.start + s.end.value});
      std::vector<CharRange> found;
      ASSERT_TRUE(editor_search::find_in_rope(rope, range, c.term, c.options, found));
      EXPECT_FALSE(expected.empty()) << c.name;
      EXPECT_EQ(found, expected) << c.name << (copy == text ? "" : ", edited");
    }
  }
}

// Replacements made as the document is read, loaded in one block or edited into pieces: each
// match gets the text a search of a copy gives it (groups across the pieces' edges and the
// windows', a group that took no part, non-ASCII text before the matches), and asked for the
// match at one place, only that one, or none where a search from there finds none there.
TEST(FindReplacementsInRope, EachMatchGetsWhatTheCopyGivesIt) {
  const auto [text, edited] = loaded_and_edited();
  const struct {
    const char* name;
    std::string term;
    std::string replacement;
    FindOptions options;
  } cases[] = {
      {"groups swapped", "(\\w+)_(\\d+)", "\\2-\\1", kCaseRegex},
      {"a group that took no part", "#\\$(9)?(\\d)", "[\\1|\\2|&]", kCaseRegex},
      {"beyond ASCII, caseless", "zoË (k)", "\\1ö", kRegex},
      {"a literal", "KEY", "lock", kCase},
  };
  for (const vessmer_text::Rope& rope : {vessmer_text::Rope::adopt_utf8(text), edited}) {
    const CharRange range{CharOffset{3}, CharOffset{rope.len_chars() - 2}};
    const std::string searched = rope.slice(range).to_string();
    const char* shape = rope.to_string() == text ? "loaded" : "edited";
    for (const auto& c : cases) {
      auto expected = editor_search::find_matches(searched, c.term, c.replacement, c.options);
      ASSERT_TRUE(expected.has_value());
      ASSERT_GT(expected->size(), 100u) << c.name;
      for (auto& m : *expected)
        m.start = range.start + m.start.value, m.end = range.start + m.end.value;
      auto found =
          editor_search::find_replacements_in_rope(rope, range, c.term, c.replacement, c.options);
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(*found, *expected) << c.name << ", " << shape;
      for (std::size_t k : {std::size_t{0}, expected->size() / 2, expected->size() - 1}) {
        const auto& want = (*expected)[k];
        auto one = editor_search::find_replacements_in_rope(rope, range, c.term, c.replacement,
                                                            c.options, want.start);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(*one, std::vector{want}) << c.name << ", " << shape << ", match " << k;
        auto none = editor_search::find_replacements_in_rope(rope, range, c.term, c.replacement,
                                                             c.options, want.end);
        ASSERT_TRUE(none.has_value());
        EXPECT_TRUE(none->empty()) << c.name << ", " << shape << ", at the end of match " << k;
      }
    }
  }
  const vessmer_text::Rope rope = vessmer_text::Rope::from_utf8("a(b");
  const auto failed = editor_search::find_replacements_in_rope(rope, {CharOffset{0}, CharOffset{3}},
                                                               "(", "x", kRegex);
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(failed.error().empty());
}

// A text large enough to be searched in parts side by side: runs of one letter that the parts'
// edges cut (a match of the part before reaching into the next, terms that overlap
// themselves), whole words and lookbehinds read across an edge, caseless terms beyond ASCII and
// a Kelvin sign, all found as one search of a copy finds them, from several starts so that the
// edges fall at other places of the repeated line, in the text as loaded and as pieces apart.
TEST(FindInRope, ALargeTextSearchedInPartsFindsWhatTheCopyFinds) {
  const std::string line = "aaaaaaaaaaaaaaaaaaab xab ab abx Grüße GRÜSSE (x)y K\u212Aey KEY\n";
  const std::string plain = "  lda #$12 ; 0123456789\n";
  // Those lines near every place where an edge of parts may fall, plain lines elsewhere.
  constexpr std::size_t kSize = std::size_t{17} << 20;
  constexpr std::size_t kNear = std::size_t{64} << 10;
  std::vector<std::size_t> edges;
  for (std::size_t parts = 2; parts <= 8; ++parts)
    for (std::size_t k = 1; k < parts; ++k) edges.push_back(kSize / parts * k);
  std::string text;
  while (text.size() < kSize) {
    const bool near = std::any_of(edges.begin(), edges.end(), [&](std::size_t edge) {
      return text.size() + kNear > edge && text.size() < edge + kNear;
    });
    text += near ? line : plain;
  }
  const vessmer_text::Rope loaded = vessmer_text::Rope::adopt_utf8(text);
  vessmer_text::Rope edited = loaded;
  // A character put in and taken out again leaves the text as it was, in pieces.
  for (std::size_t at : {kSize / 3 - 7, kSize / 2 + 5, kSize / 4 * 3 + 3}) {
    const CharOffset where = edited.byte_to_char(vessmer_text::ByteOffset{at});
    edited.insert(where, "Q");
    edited.remove({where, where + 1});
  }
  ASSERT_EQ(edited.to_string(), text);
  const std::vector<std::pair<std::string, FindOptions>> terms{
      {"aa", kCase},        {"aaa", kCase},      {"ab", kCaseWord},        {"grüße", kLiteral},
      {"key", kLiteral},    {"a+b", kCaseRegex}, {"(?<=x)ab", kCaseRegex}, {"\\bab\\b", kCaseRegex},
      {"a{4}", kCaseRegex},
  };
  for (const std::size_t from : {0u, 1u, 2u, 5u}) {
    const std::string copy = text.substr(from);
    const CharRange range{loaded.byte_to_char(vessmer_text::ByteOffset{from}), loaded.end()};
    for (const auto& [term, options] : terms) {
      // A pattern's matches in the copy with time to spare: the search's own half second is
      // for a user waiting, and a sanitizer build on a busy machine takes longer over 17 MB.
      std::vector<CharRange> expected;
      if (options.regex) {
        const auto query = editor_search::compile_query(term, options);
        ASSERT_TRUE(query.has_value()) << term;
        const auto found = query->matches(copy, {.time = std::chrono::minutes(10)});
        ASSERT_TRUE(found.has_value()) << term << ": " << found.error();
        for (const auto& match : *found) {
          const auto [begin, end] = *match.groups.front();
          expected.push_back({loaded.byte_to_char(vessmer_text::ByteOffset{from + begin}),
                              loaded.byte_to_char(vessmer_text::ByteOffset{from + end})});
        }
      } else {
        for (const FindSpan& s : editor_search::find_spans(copy, term, options))
          expected.push_back({range.start + s.start.value, range.start + s.end.value});
      }
      ASSERT_FALSE(expected.empty()) << term;
      for (const vessmer_text::Rope* rope : {&loaded, &std::as_const(edited)}) {
        std::vector<CharRange> found;
        ASSERT_TRUE(editor_search::find_in_rope(*rope, range, term, options, found)) << term;
        ASSERT_EQ(found.size(), expected.size())
            << term << ", from " << from << (rope == &loaded ? "" : ", edited");
        ASSERT_TRUE(found == expected)
            << term << ", from " << from << (rope == &loaded ? "" : ", edited");
      }
    }
  }
  // A whole word is one only with the character before it, which lies in the part before
  // where an edge falls between the two: starts that put the edge at every place of the line.
  std::string words;
  while (words.size() < kSize) {
    const bool near = std::any_of(edges.begin(), edges.end(), [&](std::size_t edge) {
      return words.size() + kNear > edge && words.size() < edge + kNear;
    });
    words += near ? "xab ab\n" : plain;
  }
  const vessmer_text::Rope rope = vessmer_text::Rope::adopt_utf8(words);
  for (std::size_t from = 0; from < 14; ++from) {
    const std::string copy = words.substr(from);
    const CharRange range{CharOffset{from}, rope.end()};
    for (const auto& [term, options] : {std::pair{"ab", kCaseWord}, std::pair{"AB", kWord}}) {
      std::vector<CharRange> expected;
      for (const FindSpan& s : editor_search::find_spans(copy, term, options))
        expected.push_back({range.start + s.start.value, range.start + s.end.value});
      std::vector<CharRange> found;
      ASSERT_TRUE(editor_search::find_in_rope(rope, range, term, options, found)) << term;
      ASSERT_EQ(found.size(), expected.size()) << term << ", from " << from;
      ASSERT_TRUE(found == expected) << term << ", from " << from;
    }
  }
}

// A pattern in a document is tried only where its plain beginning is found, while those places
// are few, and a document whose pieces lie apart is matched a window at a time: quantifiers,
// alternatives, a reset start, the case option, whole words, empty matches, lookbehinds and
// the text's ends, and matches longer than a window or across a run of line feeds longer than
// one give what a search of a copy gives, in the text as loaded, as pieces and edited.
TEST(FindInRope, PatternsFromTheirBeginningsFindWhatTheCopyFinds) {
  std::string text;
  for (int i = 0; i < 4000; ++i) {
    text += "  lda #$" + std::to_string(i % 97) + " ; abbc ac abcabc Key_" + std::to_string(i);
    text += i % 300 == 7 ? " Rare_Zone_" + std::to_string(i) + "\n" : " zone\n";
    if (i == 1500) text += std::string(300'000, '=') + "\n";
    if (i == 2500) text += std::string(700'000, '\n');
  }
  text += "end 42";
  const std::vector<std::pair<std::string, FindOptions>> patterns{
      {"Rare_Zone_\\d+", kCaseRegex},
      {"rare_zone_(\\d)", kRegex},
      {"ab*c", kCaseRegex},
      {"abc?", kCaseRegex},
      {"ab{2}c", kCaseRegex},
      {"ab|Key", kCaseRegex},
      {"Key_\\K\\d+", kCaseRegex},
      {"key_1\\d", kRegex},
      {"KEY_2", kRegex},
      {"zone$|42$", kCaseRegex},
      {"\\n$|\\n\\Z|42$", kCaseRegex},
      {"(?:zone|42)\\n*\\Z", kCaseRegex},
      {"\\d\\z", kCaseRegex},
      {"\\A  lda", kCaseRegex},
      {"(?m)^  lda #\\$1\\b", kCaseRegex},
      {"(?m)zone$", kCaseRegex},
      {"rare_zone_\\d+", kWordRegex},
      {"ac\\b", kCaseRegex},
      {"a(?=bc)", kCaseRegex},
      {"(?<=Key_)\\d+7\\b", kCaseRegex},
      {"(?<=(?<!x)Rare_)Zone", kCaseRegex},
      {"=[=x]{5000,}", kCaseRegex},
      {"\\n{3,}", kCaseRegex},
      {"(?s)Rare.{0,900}?zone", kCaseRegex},
      {"z*", kCaseRegex},
  };
  vessmer_text::Rope edited = vessmer_text::Rope::adopt_utf8(text);
  for (std::size_t at : {10'007u, 100'003u, 300'011u, 500'009u, 900'001u}) {
    const CharOffset place = edited.byte_to_char(vessmer_text::ByteOffset{at});
    edited.insert(place, "#");
    edited.remove({place, place + 1});
  }
  const struct {
    const char* name;
    vessmer_text::Rope rope;
  } ropes[] = {{"loaded", vessmer_text::Rope::adopt_utf8(text)},
               {"in pieces", vessmer_text::Rope::from_utf8(text)},
               {"edited", edited}};
  for (const auto& [name, rope] : ropes) {
    ASSERT_EQ(rope.to_string(), text);
    const CharRange range{CharOffset{0}, CharOffset{rope.len_chars()}};
    for (const auto& [pattern, options] : patterns) {
      std::vector<CharRange> expected;
      for (const FindSpan& s : editor_search::find_spans(text, pattern, options))
        expected.push_back({s.start, s.end});
      std::vector<CharRange> found;
      ASSERT_TRUE(editor_search::find_in_rope(rope, range, pattern, options, found)) << pattern;
      EXPECT_FALSE(expected.empty()) << pattern;
      EXPECT_EQ(found, expected) << pattern << ", " << name;
    }
  }
}

// A loaded text edited inside each of three matches, at its start, in its middle and at its
// end, so that the pieces of the rope part inside every match: each kind of search finds the
// three in place of the text it reads around the edits.
TEST(FindInRope, MatchesThatAnEditCutsAtTheTextsEnds) {
  const struct {
    const char* name;
    std::string match;  // as it stands in the text
    std::string term;
    FindOptions options;
  } cases[] = {
      {"literal", "irq_table", "irq_table", kCase},
      {"caseless", "IRQ_Table", "irq_table", kLiteral},
      {"caseless, beyond ASCII", "GRÜẞE", "grüße", kLiteral},
      {"caseless, nothing of ASCII", "ÄÖÜ", "äöü", kLiteral},
      {"caseless, a Kelvin sign", "\u212Aey", "KEY", kLiteral},
      {"whole word", "key", "key", kWord},
      {"pattern", "irq_vector_table", "irq_[a-z]+_table", kCaseRegex},
      {"pattern, caseless beyond ASCII", "ÄÖÜ", "äöü", kRegex},
  };
  const std::string filler(5000, '-');
  for (const auto& c : cases) {
    const std::string text = c.match + filler + c.match + filler + c.match;
    const std::size_t chars = vessmer_text::count_utf8_chars(c.match);
    vessmer_text::Rope rope = vessmer_text::Rope::adopt_utf8(text);
    for (const std::size_t at : {std::size_t{1}, chars + filler.size() + chars / 2,
                                 2 * (chars + filler.size()) + chars - 1}) {
      rope.insert(CharOffset{at}, "#");
      rope.remove({CharOffset{at}, CharOffset{at + 1}});
    }
    ASSERT_EQ(rope.to_string(), text) << c.name;
    const std::size_t apart = chars + filler.size();
    const std::vector<CharRange> expected{{CharOffset{0}, CharOffset{chars}},
                                          {CharOffset{apart}, CharOffset{apart + chars}},
                                          {CharOffset{2 * apart}, CharOffset{2 * apart + chars}}};
    std::vector<CharRange> found;
    ASSERT_TRUE(
        editor_search::find_in_rope(rope, {CharOffset{0}, rope.end()}, c.term, c.options, found));
    EXPECT_EQ(found, expected) << c.name;
  }
}

// A text read a window at a time, the first window ending at every place of the part that
// matters and the next starting before it: matches the end cuts, lookbehinds and "\\b" that
// read across the next window's start, "^", "$", "\\A", "\\Z" and "\\z" on either side, a
// reset start and empty matches among others, all as in the whole text.
TEST(FindInWindows, EveryWindowEndFindsWhatTheWholeTextFinds) {
  const std::string part = "  lda #$1f ; Key_17 zone\n  Rare_Zone_7 abc\nabcabc ü€ end 42\n";
  const std::size_t before = 64;
  const std::string text = "." + std::string(before - 1, '-') + part + part + "end 42";
  const std::vector<std::pair<std::string, FindOptions>> patterns{
      {"Rare_Zone_\\d+", kCaseRegex},
      {"(?<=Key_)\\d+", kCaseRegex},
      {"(?<=(?<!x)Rare_)Zone", kCaseRegex},
      {"\\bzone\\b", kCaseRegex},
      {"Key_\\K\\d+", kCaseRegex},
      {"\\A\\.|^ +lda|\\Azone", kCaseRegex},
      {"(?m)^(?:  lda|abc)", kCaseRegex},
      {"(?m)zone$|\\n$|42$|42\\Z|\\d\\z", kCaseRegex},
      {"abc(?:abc)*", kCaseRegex},
      {"ü€|[€ü]", kRegex},
      {"\\b\\w?", kCaseRegex},
  };
  for (const auto& [pattern, options] : patterns) {
    const auto query = editor_search::compile_query(pattern, options);
    ASSERT_TRUE(query.has_value()) << pattern;
    const auto whole = query->matches_in_valid(text);
    ASSERT_TRUE(whole.has_value()) << pattern;
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    for (const auto& m : *whole) expected.push_back(*m.groups[0]);
    ASSERT_FALSE(expected.empty()) << pattern;
    for (std::size_t first_end = before - 8; first_end < before + 2 * part.size(); ++first_end) {
      if ((static_cast<unsigned char>(text[first_end]) & 0xC0) == 0x80) continue;
      struct Source {
        const std::string& text;
        std::size_t first_end;
        bool first = true;
        std::vector<std::pair<std::size_t, std::size_t>> found;
      } source{text, first_end, true, {}};
      const editor_search::CompiledQuery::Windows windows{
          .window =
              [](void* context, std::size_t start, std::size_t least) {
                auto& s = *static_cast<Source*>(context);
                // The first window shorter than asked, every later one as long as asked.
                const std::size_t end = s.first ? s.first_end : start + least;
                s.first = false;
                return std::string_view(s.text).substr(start, end - start);
              },
          .found =
              [](void* context, std::string_view, std::size_t window_start, std::size_t start,
                 std::size_t end) {
                static_cast<Source*>(context)->found.emplace_back(window_start + start,
                                                                  window_start + end);
              },
          .context = &source,
      };
      ASSERT_TRUE(query->matches_in_windows(text.size(), windows)) << pattern;
      ASSERT_EQ(source.found, expected)
          << pattern << ", the first window ending at " << first_end - before;
    }
  }
}

// Words of one to nine x: nearly every byte is a candidate for a whole-word "x" or "xx", and
// ranges that start one character later each move the windows' edges along the words, where
// the characters on the far side of an edge decide.
TEST(FindInRope, WholeWordsAcrossTheWindowsEdges) {
  std::string text;
  for (std::size_t i = 0; text.size() < 300'000; ++i) text += std::string(i % 9 + 1, 'x') + ' ';
  const vessmer_text::Rope rope = vessmer_text::Rope::from_utf8(text);
  for (std::size_t start = 0; start < 9; ++start) {
    const CharRange range{CharOffset{start}, CharOffset{rope.len_chars()}};
    for (const std::string term : {"x", "xx", "XXX"}) {
      std::vector<CharRange> expected;
      for (const FindSpan& s : editor_search::find_spans(text.substr(start), term, kWord))
        expected.push_back({s.start + start, s.end + start});
      std::vector<CharRange> found;
      ASSERT_TRUE(editor_search::find_in_rope(rope, range, term, kWord, found));
      EXPECT_FALSE(expected.empty()) << term;
      EXPECT_EQ(found, expected) << term << " from " << start;
    }
  }
}

TEST(FindInRope, APatternThatFailsGivesItsErrorAndNoMatches) {
  const vessmer_text::Rope rope = vessmer_text::Rope::from_utf8("a(b");
  std::vector<CharRange> found{{CharOffset{0}, CharOffset{1}}};
  const auto searched =
      editor_search::find_in_rope(rope, {CharOffset{0}, CharOffset{3}}, "(", kRegex, found);
  ASSERT_FALSE(searched.has_value());
  EXPECT_EQ(searched.error(), "missing closing parenthesis");
  EXPECT_TRUE(found.empty());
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

// A search of every line tells what it could not finish, by place: a line the engine's limit
// stops is given up and the search goes on with the next; a spent time budget ends it at the
// line then searched.
TEST(EachLineMatch, WhatItCannotFinishIsToldByPlace) {
  auto query = editor_search::compile_query("x|(a+)+b", kCaseRegex);
  ASSERT_TRUE(query.has_value());
  struct Found {
    std::vector<std::size_t> starts;
    static bool add(void* self, std::size_t, std::size_t, std::size_t start, std::size_t) {
      static_cast<Found*>(self)->starts.push_back(start);
      return true;
    }
  };
  const std::string stuck = std::string(40, 'a') + " b";
  const std::string text = "x\n" + stuck + "\nx\n" + stuck + "\nx";
  Found found;
  auto unfinished = query->each_line_match(text, &Found::add, &found);
  ASSERT_TRUE(unfinished.has_value());
  EXPECT_EQ(found.starts, (std::vector<std::size_t>{0, 45, 90}));
  EXPECT_EQ(unfinished->given_up, (std::vector<std::size_t>{2, 47}));
  EXPECT_EQ(unfinished->out_of_time, std::string::npos);

  // No time at all: the budget runs out within the first lines, and every match found lies
  // on a line before the one it ran out in.
  const std::string lines = repeated("x\n", 1000);
  Found early;
  unfinished =
      query->each_line_match(lines, &Found::add, &early, {.time = std::chrono::milliseconds(0)});
  ASSERT_TRUE(unfinished.has_value());
  ASSERT_LT(unfinished->out_of_time, lines.size());
  EXPECT_EQ(unfinished->out_of_time % 2, 0u) << "a line's start";
  EXPECT_EQ(early.starts.size(), unfinished->out_of_time / 2);
  EXPECT_TRUE(unfinished->given_up.empty());
}

TEST(FindMatches, TextThatIsNotUtf8IsRefused) {
  auto query = editor_search::compile_query("a", kRegex);
  ASSERT_TRUE(query.has_value());
  auto found = query->matches("a\xff");
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error(), "the searched text is not valid UTF-8");
}

}  // namespace query_test
