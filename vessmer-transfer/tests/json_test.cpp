// The device replies' field extractor: first-match rules, escapes, and the text rules of the
// version field.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vessmer-transfer/src/json.hpp"
#include "vessmer-transfer/src/ultimate_api.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"

namespace json_test {

using Strings = std::vector<std::string>;

// The key is searched as quoted text, so "versions" does not match. An occurrence without a colon
// after it is passed over, but the first one with a colon settles the result: {"version": 3,
// "version": "2.0"} gives none, not "2.0".
TEST(StringField, FollowsTheFirstMatchThatHasAColon) {
  const std::optional<std::string> none;
  const struct {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {R"({"name":"version", "version" : "1.0"})", "1.0"},  // the value "version" has no colon
      {R"({"versions":"1"})", none},
      {R"({"version": 3})", none},  // not a string: no further search
      {R"({"version": 3, "version": "2.0"})", none},
      {R"({"version":"a\"b"})", "a\\"},  // escapes are not read
      {R"({"version":"open)", none},
      {"{\"version\"\xE2\x80\x83:\xC2\xA0\"1.2\"}", "1.2"},  // Unicode white space around ':'
      {R"({"version":""})", ""},
      {"", none},
  };
  for (const auto& c : cases) {
    const auto got = json::string_field(c.text, "version");
    // Both sides become an optional string, which keeps a field that is present but empty ("")
    // apart from a missing one (none).
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : none, c.value) << c.text;
  }
}

// The list's text is cut at the first ']' before its strings are read, so ["x]y"] leaves an opened
// string x, which is still taken. Without any ']' there is no list at all. Elements that are not
// strings are skipped, and unlike string_field the search does not go on past an occurrence that
// has no colon.
TEST(StringListField, ReadsTheFirstListWithItsEscapes) {
  const std::optional<Strings> none;
  const struct {
    const char* text;
    std::optional<Strings> list;
  } cases[] = {
      {R"({"errors":["a\nb","c"]})", Strings{"a\nb", "c"}},
      {R"({"errors": []})", Strings{}},
      {R"({"errors": 5})", none},
      {R"({"errors": ["x]y"]})", Strings{"x"}},  // the first ']' ends the list
      {R"({"errors": ["t\tq\"r\\s\/"]})", Strings{"t\tq\"r\\s/"}},
      {R"({"errors": [1, true, "w"]})", Strings{"w"}},
      {R"({"errors": ["unterminated]})", Strings{"unterminated"}},
      {R"({"errors": ["no close")", none},
      {R"({"other":"errors", "errors": ["late"]})", none},  // only the first occurrence counts
      {R"({"errors" : ["ok"]})", Strings{"ok"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(json::string_list_field(c.text, "errors"), c.list) << c.text;
}

// The text must split at a single dot into two numbers, each trimmed and with an optional plus
// sign. Each part has to fit 32 bits: 4294967295 is the largest accepted, and 4294967296 is
// refused rather than wrapped to 0.
TEST(ParseVersion, TakesTwoTrimmedDecimalParts) {
  using ultimate_api::UltimateApiVersion;
  const std::optional<UltimateApiVersion> none;
  const struct {
    const char* text;
    std::optional<UltimateApiVersion> version;
  } cases[] = {
      {" 3 . 12 ", UltimateApiVersion{3, 12}},
      {"0.1", UltimateApiVersion{0, 1}},
      {"+1.+2", UltimateApiVersion{1, 2}},
      {"4294967295.0", UltimateApiVersion{4294967295u, 0}},
      {"4294967296.0", none},
      {"3.12.1", none},
      {"3", none},
      {"3.", none},
      {".1", none},
      {"-1.0", none},
      {"1.x", none},
  };
  for (const auto& c : cases) EXPECT_EQ(ultimate_api::parse_version(c.text), c.version) << c.text;
  // Formatting gives the plain form, so " 3 . 12 " parsed and formatted again would read "3.12".
  EXPECT_EQ(ultimate_api::fmt_version({3, 12}), "3.12");
}

TEST(UnicodeText, ReplacesBrokenBytesAndTrimsUnicodeSpace) {
  // 0xFF can start no sequence and becomes one U+FFFD; E2 82 is a three-byte sequence cut short
  // and becomes one for both bytes. The literal is split because b is a hexadecimal digit and
  // would otherwise be read as part of the \xFF escape.
  EXPECT_EQ(unicode_text::lossy("a\xFF"
                                "b\xE2\x82"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  // ED A0 80 would encode the surrogate U+D800. After ED only 80 to 9F may follow, so the sequence
  // breaks at once and each of the three bytes is replaced on its own.
  EXPECT_EQ(unicode_text::lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // C0 80 is an overlong form of NUL, which UTF-8 forbids.
  EXPECT_FALSE(unicode_text::is_utf8("\xC0\x80"));
  EXPECT_TRUE(unicode_text::is_utf8("\xF0\x9F\x98\x80"));
  // E3 80 80 is U+3000, the ideographic space; the space between x and y is inside the text and
  // stays.
  EXPECT_EQ(unicode_text::trim("\xE3\x80\x80 x y\t\r\n"), "x y");
}

// Line breaks, tabs and the Unicode separators turn into spaces, while other control characters
// and broken bytes turn into U+FFFD. A CR directly before an LF counts with it as one break, so
// "\r\n" gives one space and "\n\r" gives two.
TEST(UnicodeText, OneLineShowsNoControlCharacterAndNoBrokenByte) {
  const std::string r = "\uFFFD";
  // The row with NUL passes its length, 7, because a string built from the literal alone would end
  // after the first a.
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text and other scripts stay", "Ultimate 64 \u00E9t\u00E9 \u2014 \U0001F600",
       "Ultimate 64 \u00E9t\u00E9 \u2014 \U0001F600"},
      {"a line feed parts two sentences", "drive busy\nprogram started",
       "drive busy program started"},
      {"tab and a lone carriage return part words", "a\tb\rc", "a b c"},
      {"a CR LF pair is one space, LF CR two", "a\r\nb\n\rc", "a b  c"},
      {"a carriage return at the end", "3.11\r", "3.11 "},
      {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
      {"an escape sequence shows its escape", "\x1b[2Kready.", r + "[2Kready."},
      {"NUL and the other C0 controls", std::string("a\0b\x01\x0B\x0C\x1F", 7),
       "a" + r + "b" + r + r + r + r},
      {"DEL", "a\x7F", "a" + r},
      {"C1 controls, NEL and CSI among them", "\u0080\u0085\u009B1m\u009F", r + r + r + "1m" + r},
      {"the characters around the control ranges stay", " ~\u00A0\u00FF", " ~\u00A0\u00FF"},
      {"a cut sequence is one replacement",
       "a\xE1\x80"
       "A",
       "a" + r + "A"},
      {"a byte that starts nothing is one each", "\xC0\x80", r + r},
      {"an encoded surrogate is three", "\xED\xA0\x80", r + r + r},
      {"an encoded C1 control is a control, not broken", "\xC2\x9B", r},
      {"a broken byte before a line feed", "x\xFF\ny", "x" + r + " y"},
      {"nothing", "", ""},
  };
  // The row's description labels a failure, since the text itself may hold control characters or
  // broken bytes.
  for (const auto& c : cases) EXPECT_EQ(unicode_text::one_line(c.text), c.shown) << c.what;
}

}  // namespace json_test
