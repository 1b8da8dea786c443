/*
 * Checks how a theme written in TOML becomes a ThemeFile, or an error with a message, key path and
 * byte position. Valid inputs are compared with expected structs or fields, where a key not given
 * must stay absent. Invalid inputs go through tables that compare the exact message and the place
 * it points at. Faults in the TOML itself are reported before unknown keys or wrong types are
 * looked at. The last tests compare the text that render draws from an error, with its line,
 * column and carets.
 */
#include "zqm-core/src/theme/theme_file.hpp"

#include <gtest/gtest.h>

#include "platform/src/utf8.hpp"

namespace theme_file_test {

using theme::parse_theme_file;
using theme::ThemeFile;

// The messages are compared as whole strings, so a new key must be added here too, in the order
// the parser lists it. This is a plain pointer, which is why the tables wrap the preceding literal
// in std::string before adding it.
const char* const theme_keys =
    "`name`, `extends`, `bg`, `surface`, `surface_2`, `border`, `fg`, `muted`, `scrim`, "
    "`accent`, `accent_2`, `accent_3`, `danger`, `attention`, `ok`, `cursor`, `selection`, "
    "`boundary_ok`, `boundary_err`, `boundary_neutral`, `tab_palette`, `group_colors`, `ansi`, "
    "`ansi_bright`, `syntax`";
const std::string syntax_keys =
    "`comment`, `string`, `number`, `mnemonic`, `illegal_mnemonic`, `directive`, `label`";

// The result is dereferenced unchecked, so pass only text that is a valid colour.
theme::Color hex(const char* text) {
  return *theme::parse_hex_color(text);
}

TEST(ThemeFile, EmptyAndCommentOnlyFilesHaveEveryFieldAbsent) {
  for (const char* text : {"", "# only a comment\n\n# another\n", "\n\n"}) {
    auto file = parse_theme_file(text);
    ASSERT_TRUE(file.has_value()) << text;
    // Comparing whole structs also catches a field that was filled in although no key named it.
    EXPECT_EQ(*file, ThemeFile{});
  }
}

TEST(ThemeFile, ReadsExactlyTheKeysGiven) {
  auto file = parse_theme_file("extends = \"workbench\"\naccent = \"#ffb347\"\n");
  ASSERT_TRUE(file.has_value());
  ThemeFile expected;
  expected.extends = "workbench";
  expected.accent = hex("#ffb347");
  EXPECT_EQ(*file, expected);
}

TEST(ThemeFile, TextsAreTakenUnchanged) {
  auto file = parse_theme_file("name = \"  My Theme \"\n");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->name, "  My Theme ");
}

TEST(ThemeFile, EverySubTableFormReadsTheSame) {
  theme::SyntaxFile comment_only;
  comment_only.comment = hex("#123456");
  for (const char* text : {"[syntax]\ncomment = \"#123456\"\n", "syntax.comment = \"#123456\"\n",
                           "syntax = { comment = \"#123456\" }\n"}) {
    auto file = parse_theme_file(text);
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a value.
    ASSERT_TRUE(file.has_value()) << text << file.error().render();
    EXPECT_EQ(file->syntax, comment_only) << text;
  }
  auto empty = parse_theme_file("[syntax]\n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->syntax, theme::SyntaxFile{});  // present, all fields absent
  // A table that is never mentioned is nullopt, which differs from the present but empty one
  // above.
  EXPECT_EQ(parse_theme_file("accent = \"#fff\"")->syntax, std::nullopt);
}

TEST(ThemeFile, ListsKeepFileOrderAndMayBeEmpty) {
  auto file = parse_theme_file("tab_palette = [\"#111\", \"#222\", \"#333\"]\ngroup_colors = []\n");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->tab_palette, (std::vector<theme::Color>{hex("#111"), hex("#222"), hex("#333")}));
  // An empty list is likewise a given value, not an absent one.
  EXPECT_EQ(file->group_colors, std::vector<theme::Color>{});
}

TEST(ThemeFile, AnsiArrayIsReadByPositionIgnoringExtras) {
  auto file = parse_theme_file(
      "ansi = [\"#000\", \"#100\", \"#200\", \"#300\", \"#400\", \"#500\", \"#600\", \"#700\", "
      "\"#800\"]\n");
  ASSERT_TRUE(file.has_value());
  // Position 0 is black and position 7 is white. The ninth entry, "#800", is dropped without an
  // error, whereas a list shorter than eight is refused in the error table.
  EXPECT_EQ(file->ansi->black, hex("#000"));
  EXPECT_EQ(file->ansi->white, hex("#700"));
}

TEST(ThemeFile, TomlOneOneAdditions) {
  // Newlines and a trailing comma inside an inline table, and the \e escape.
  auto file = parse_theme_file("syntax = {\n  comment = \"#123\",\n}\nname = \"\\e[1m\"\n");
  ASSERT_TRUE(file.has_value()) << file.error().render();
  EXPECT_EQ(file->syntax->comment, hex("#123"));
  // The hex escape ends at '[', which is not a hex digit, so the string is the escape character
  // followed by "[1m".
  EXPECT_EQ(file->name, "\x1b[1m");
}

// One faulty input with the error expected for it.
struct ErrorCase {
  const char* text;
  std::string message;
  // The tables and keys leading to the fault. An unknown key is not part of its own path, so
  // `orange` in [ansi] gives just "ansi", and a bad list element gives the list's key without an
  // index.
  std::vector<std::string> key_path;
  // Written as the source spells it, with quotes: the message says `1000.0` where the position
  // covers "1e3".
  std::string positioned;  // the bytes the position covers
};

TEST(ThemeFile, ErrorsWithTheirMessagesPathsAndPositions) {
  // Floats are reported in plain decimals, with ".0" added to whole numbers, so -1.5e-7 reads
  // -0.00000015. A date counts as a map. Where a table is expected an array is read by position: a
  // wrong element is reported at that element, but an array that is too short is reported over its
  // whole extent. The order rows rest on byte values: 'Z' sorts before 'a' and 'a' before 'z', so
  // `Zebra` is met before `accent` but `zebra` after it.
  const ErrorCase cases[] = {
      {"acent = \"#fff\"\n",
       std::string("unknown field `acent`, expected one of ") + theme_keys,
       {},
       "acent"},
      {"Accent = \"#fff\"\n",
       std::string("unknown field `Accent`, expected one of ") + theme_keys,
       {},
       "Accent"},
      {"\"odd key\" = 1\n",
       std::string("unknown field `odd key`, expected one of ") + theme_keys,
       {},
       "\"odd key\""},
      {"accent = 5\n", "invalid type: integer `5`, expected a string", {"accent"}, "5"},
      {"accent = true\n", "invalid type: boolean `true`, expected a string", {"accent"}, "true"},
      {"accent = false\n", "invalid type: boolean `false`, expected a string", {"accent"}, "false"},
      {"accent = [1]\n", "invalid type: sequence, expected a string", {"accent"}, "[1]"},
      {"accent = { a = 1 }\n", "invalid type: map, expected a string", {"accent"}, "{ a = 1 }"},
      {"accent = 2.0\n",
       "invalid type: floating point `2.0`, expected a string",
       {"accent"},
       "2.0"},
      {"accent = 1e3\n",
       "invalid type: floating point `1000.0`, expected a string",
       {"accent"},
       "1e3"},
      {"accent = 0.1\n",
       "invalid type: floating point `0.1`, expected a string",
       {"accent"},
       "0.1"},
      {"accent = -1.5e-7\n",
       "invalid type: floating point `-0.00000015`, expected a string",
       {"accent"},
       "-1.5e-7"},
      {"accent = 1979-05-27\n", "invalid type: map, expected a string", {"accent"}, "1979-05-27"},
      {"name = 7\n", "invalid type: integer `7`, expected a string", {"name"}, "7"},
      {"extends = [\"a\"]\n", "invalid type: sequence, expected a string", {"extends"}, "[\"a\"]"},
      {"accent = \"#12345\"\n",
       "expected 3, 6 or 8 hex digits (like #2ee6d6), got 5",
       {"accent"},
       "\"#12345\""},
      {"accent = \"#é12\"\n", "'é' is not a hex digit", {"accent"}, "\"#é12\""},
      {"tab_palette = \"#ffb347\"\n",
       "invalid type: string \"#ffb347\", expected a sequence",
       {"tab_palette"},
       "\"#ffb347\""},
      {"tab_palette = [\"#fff\", 3, \"nope\"]\n",
       "invalid type: integer `3`, expected a string",
       {"tab_palette"},
       "3"},
      {"group_colors = [\"#fff\", \"#ff\"]\n",
       "expected 3, 6 or 8 hex digits (like #2ee6d6), got 2",
       {"group_colors"},
       "\"#ff\""},
      {"syntax = \"#ffb347\"\n",
       "invalid type: string \"#ffb347\", expected struct SyntaxFile",
       {"syntax"},
       "\"#ffb347\""},
      {"ansi = 4\n", "invalid type: integer `4`, expected struct AnsiFile", {"ansi"}, "4"},
      {"ansi_bright = true\n",
       "invalid type: boolean `true`, expected struct AnsiFile",
       {"ansi_bright"},
       "true"},
      {"ansi = [\"#141414\", \"#ff5c5c\", \"#ffb347\"]\n",
       "invalid length 3, expected struct AnsiFile with 8 elements",
       {"ansi"},
       "[\"#141414\", \"#ff5c5c\", \"#ffb347\"]"},
      {"syntax = []\n",
       "invalid length 0, expected struct SyntaxFile with 7 elements",
       {"syntax"},
       "[]"},
      {"syntax = [\"#fff\", 1]\n", "invalid type: integer `1`, expected a string", {"syntax"}, "1"},
      {"[ansi]\norange = \"#f80\"\n",
       "unknown field `orange`, expected one of `black`, `red`, `green`, `yellow`, `blue`, "
       "`magenta`, `cyan`, `white`",
       {"ansi"},
       "orange"},
      {"[syntax]\ncomment = \"#12\"\n",
       "expected 3, 6 or 8 hex digits (like #2ee6d6), got 2",
       {"syntax", "comment"},
       "\"#12\""},
      {"[syntax]\nComment = \"#123\"\n",
       "unknown field `Comment`, expected one of `comment`, `string`, `number`, `mnemonic`, "
       "`illegal_mnemonic`, `directive`, `label`",
       {"syntax"},
       "Comment"},
      {"name = \"a\\\"b\\\\c\"\nextends = \"x\"\n[syntax]\nlabel = \"a\\\"b\"\n",
       "invalid type: string \"a\\\"b\", expected a string",
       {},
       ""},
      // Keys are read in byte order: the first fault by that order is reported.
      {"zebra = 1\naccent = 5\n", "invalid type: integer `5`, expected a string", {"accent"}, "5"},
      {"Zebra = 1\naccent = 5\n",
       std::string("unknown field `Zebra`, expected one of ") + theme_keys,
       {},
       "Zebra"},
      {"bg = 1\nansi_bright = 2\nansi = 3\n",
       "invalid type: integer `3`, expected struct AnsiFile",
       {"ansi"},
       "3"},
  };
  for (const auto& c : cases) {
    if (c.message.starts_with("invalid type: string \"a")) continue;  // see the escaping test
    auto file = parse_theme_file(c.text);
    // Reading error() from a result that holds a value is undefined, so the test must stop here
    // rather than go on.
    ASSERT_FALSE(file.has_value()) << c.text;
    const auto& error = file.error();
    EXPECT_EQ(error.message, c.message) << c.text;
    EXPECT_EQ(error.key_path, c.key_path) << c.text;
    ASSERT_TRUE(error.position.has_value()) << c.text;
    // start and end are byte offsets, with end just past the last byte. For "accent = 5" they are
    // 9 and 10, which cuts out "5".
    EXPECT_EQ(std::string(c.text).substr(error.position->start,
                                         error.position->end - error.position->start),
              c.positioned)
        << c.text;
  }
}

TEST(ThemeFile, FoundEscapesQuotesAndBackslashes) {
  auto file = parse_theme_file("tab_palette = \"a\\\"b\\\\c\"\n");
  ASSERT_FALSE(file.has_value());
  // The parsed value is a"b\c without escapes. The message puts the backslashes back, so the
  // quoted text stays unambiguous.
  EXPECT_EQ(file.error().message, "invalid type: string \"a\\\"b\\\\c\", expected a sequence");
}

TEST(ThemeFile, DateTimeWhereASubTableIsExpected) {
  auto file = parse_theme_file("syntax = 1979-05-27T07:32:00Z\n");
  ASSERT_FALSE(file.has_value());
  // A date-time is presented as a map with the single key `$datetime`. Where a table is expected
  // its keys are examined, and so the complaint is about that key and not about a wrong type.
  EXPECT_TRUE(
      file.error().message.starts_with("unknown field `$datetime`, expected one of `comment`"));
  EXPECT_EQ(file.error().key_path, std::vector<std::string>{"syntax"});
}

TEST(ThemeFile, TomlReaderErrorsComeFirst) {
  // The inputs are a repeated key, a repeated table, a missing value, an unterminated string and
  // an integer beyond 64 bits. `zebra` is also an unknown key, so that row shows that the TOML
  // fault wins.
  for (const char* text :
       {"accent = \"#fff\"\naccent = \"#000\"\n", "[syntax]\n[syntax]\n", "accent = \n",
        "zebra = \"unterminated\n", "accent = 99999999999999999999\n"}) {
    auto file = parse_theme_file(text);
    ASSERT_FALSE(file.has_value()) << text;
    EXPECT_FALSE(file.error().message.starts_with("unknown field")) << text;
    // These errors arise before keys are matched to fields, so there is a position but no path.
    EXPECT_TRUE(file.error().key_path.empty());
    EXPECT_TRUE(file.error().position.has_value());
  }
}

// Counts "syntax" as the first part: 3 gives "syntax.a.a", while 0 and 1 both give "syntax".
std::string dotted_key(std::size_t parts) {
  std::string key = "syntax";
  for (std::size_t i = 1; i < parts; ++i) key += ".a";
  return key;
}

// Inputs that once reached undefined behaviour, a failed assertion or a stack overflow inside
// the TOML reader: non-ASCII characters where white space may stand, a table header cut short,
// a date-time whose 'T' or space is followed by no proper time, a '}' inside an array, and
// dotted keys of more parts than the reader's recursive walks can take.
TEST(ThemeFile, HostileTomlGivesPositionedErrors) {
  // One part over the limit of 16. "syntax" fills columns 1 to 6 and each ".a" two more, so the
  // 17th part is at 6 + 16 * 2 = 38, or 39 behind a '['. The row with 500000 parts also expects
  // column 38, which shows that reading stops there instead of walking the whole key. With exactly
  // 16 parts the key is accepted as TOML and fails later, as the unknown field `a` in column 8.
  const std::string too_long = dotted_key(17);
  const struct {
    std::string text;
    std::string message;
    const char* at;  // the first line of the rendered error
  } cases[] = {
      {"é = 1\n", std::string("unknown field `é`, expected one of ") + theme_keys,
       "line 1, column 1"},
      {"\t、 = 1\n", std::string("unknown field `、`, expected one of ") + theme_keys,
       "line 1, column 2"},
      {"name = \"x\"\nﬦ = 1\n", std::string("unknown field `ﬦ`, expected one of ") + theme_keys,
       "line 2, column 1"},
      {"[syntax]\n  é = \"#fff\"\n", "unknown field `é`, expected one of " + syntax_keys,
       "line 2, column 3"},
      {"accent = \"#fff\" é\n",
       "Error while parsing key-value pair: expected a comment or whitespace, saw 'é'",
       "line 1, column 17"},
      {"\u00a0accent = \"#fff\"\n",
       "Error while parsing root table: expected space or tab, saw '\\u00A0'", "line 1, column 1"},
      {"[\n",
       "Error while parsing key: expected bare key starting character or string delimiter, saw "
       "'\\n'",
       "line 1, column 2"},
      {"[syntax.\n",
       "Error while parsing key: expected bare key starting character or string delimiter, saw "
       "'\\n'",
       "line 1, column 9"},
      {"a=1979-05-27Tx7:32\n", "Error while parsing time: expected 2-digit hour, saw 'x'",
       "line 1, column 14"},
      {"accent = 1979-05-27 0\n",
       "Error while parsing key-value pair: expected a comment or whitespace, saw '0'",
       "line 1, column 21"},
      {"tab_palette = [\"#123\",\n}]\n",
       "Error while parsing value: could not determine value type", "line 2, column 1"},
      {dotted_key(16) + " = 1\n", "unknown field `a`, expected one of " + syntax_keys,
       "line 1, column 8"},
      {too_long + " = 1\n", "Error while parsing key: exceeded maximum of 16 dotted key parts",
       "line 1, column 38"},
      {"[" + too_long + "]\n", "Error while parsing key: exceeded maximum of 16 dotted key parts",
       "line 1, column 39"},
      {dotted_key(500000) + " = 1\n",
       "Error while parsing key: exceeded maximum of 16 dotted key parts", "line 1, column 38"},
  };
  for (const auto& c : cases) {
    auto file = parse_theme_file(c.text);
    ASSERT_FALSE(file.has_value()) << c.text;
    EXPECT_EQ(file.error().message, c.message) << c.text;
    // render leaves out its heading line when there is no position, so the comparison below needs
    // one.
    ASSERT_TRUE(file.error().position.has_value()) << c.text;
    const std::string rendered = file.error().render();
    // Columns count characters from 1: in the row with é after "#fff", nine characters, the six of
    // the string and a space put é in column 17.
    EXPECT_EQ(rendered.substr(0, rendered.find('\n')), std::string("TOML parse error at ") + c.at)
        << c.text;
  }

  // The same characters inside comments and strings are plain text.
  auto file = parse_theme_file("# é、ﬦ\nname = \"é、ﬦ\"  # ü\n");
  ASSERT_TRUE(file.has_value()) << file.error().render();
  EXPECT_EQ(file->name, "é、ﬦ");
}

// Characters outside ASCII at the start of a line and after a value: the reader's white space
// test once had no answer for blocks of hundreds of them, so every eleventh character of the
// Basic Multilingual Plane finds a relapse. The sanitizer build makes one fail loudly.
TEST(ThemeFile, AnyCharacterWhereWhiteSpaceMayStand) {
  for (char32_t c = 0x80; c < 0x10000; c += 11) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string ch;
    platform::utf8::append(ch, c);
    // The character stands once where a key may begin and once straight after a value. Whether it
    // is taken as a key or refused by the reader varies, so the message is not compared, just that
    // the parse fails with a position.
    for (const std::string& text : {ch + " = 1\n", "bg = \"#000\"" + ch + "\n"}) {
      auto file = parse_theme_file(text);
      ASSERT_FALSE(file.has_value()) << text;
      ASSERT_TRUE(file.error().position.has_value()) << text;
    }
  }
}

TEST(ThemeFileRender, CaretsStandUnderTheFailingValue) {
  auto file = parse_theme_file("# mine\naccent = 5\n");
  ASSERT_FALSE(file.has_value());
  // The key path is `accent` here, yet it is not printed, because the drawn line already shows the
  // key.
  EXPECT_EQ(file.error().render(),
            "TOML parse error at line 2, column 10\n"
            "  |\n"
            "2 | accent = 5\n"
            "  |          ^\n"
            "invalid type: integer `5`, expected a string\n");
}

TEST(ThemeFileRender, ColumnsCountCharactersAndCaretsCountBytes) {
  auto file = parse_theme_file("[syntax]\nlabel = \"#fff\"\ncomment = \"é\"  # x\n");
  ASSERT_FALSE(file.has_value());
  // "é" with its quotes is three characters but four bytes, hence four carets. The ten characters
  // of `comment = ` put the start in column 11.
  EXPECT_EQ(file.error().render(),
            "TOML parse error at line 3, column 11\n"
            "  |\n"
            "3 | comment = \"é\"  # x\n"
            "  |           ^^^^\n"
            "'é' is not a hex digit\n");
}

TEST(ThemeFileRender, CaretsStopAtTheEndOfTheLine) {
  std::string text(9, '\n');
  text += "ansi = [\n\"#111\"]\n";
  auto file = parse_theme_file(text);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().render(),
            "TOML parse error at line 10, column 8\n"
            "   |\n"
            "10 | ansi = [\n"
            "   |        ^\n"
            "invalid length 1, expected struct AnsiFile with 8 elements\n");
}

TEST(ThemeFileRender, WithoutPositionTheMessageAndKeyPath) {
  theme::ThemeFileError error{"boom", std::nullopt, {"syntax", "comment"}, "x"};
  EXPECT_EQ(error.render(), "boom\nin `syntax.comment`\n");
  theme::ThemeFileError bare{"boom", std::nullopt, {}, "x"};
  // An empty path drops the "in" line as well, leaving the message alone.
  EXPECT_EQ(bare.render(), "boom\n");
}

}  // namespace theme_file_test
