// The strict reader: faults of the text with their positions, number kinds, repeated keys,
// records in their two forms and general values.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <string>

#include "zqm-core/src/json/reader.hpp"

namespace reader_test {

using namespace zqm::json;

// For a depth of one or more the result is a well-formed text, nests(2) being `[[]]`, so only the
// nesting limit can make the reader refuse it.
std::string nests(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReader, TextFaultsNameWhatAndWhere) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {R"({"a": 1,})", "trailing comma at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
      {R"(["\x"])", "invalid escape at line 1 column 4"},
      {"[\"a\tb\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 4"},
      {"[\"\xff\"]", "invalid unicode code point at line 1 column 3"},
      {R"(["\udc00"])", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"(["\ud800"])", "unexpected end of hex escape at line 1 column 9"},
      {"[\"abc", "EOF while parsing a string at line 1 column 5"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[-x]", "invalid number at line 1 column 3"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {R"({"a": 1} x)", "trailing characters at line 1 column 10"},
      {"{}\n\n  }", "trailing characters at line 3 column 3"},
      {R"({"a": /* no */ 1})", "expected value at line 1 column 7"},
      {R"({"a": 1 "a": 2})", "expected `,` or `}` at line 1 column 9"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      // A byte-order mark is not white space.
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {nests(129), "recursion limit exceeded at line 1 column 129"},
      {R"({"a": )" + nests(128) + "}", "recursion limit exceeded at line 1 column 134"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = parse(text);
    // A text that wrongly reads ends the test here, before error() is called on a result that
    // holds a document.
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), error) << text;
  }
  // The deepest nesting that still reads, one level below the 129 refused above.
  EXPECT_TRUE(parse(nests(128)));
  EXPECT_TRUE(parse(" {} \t\r\n"));
}

// Whole numbers from 0 to 2^64 - 1 are Uint and negative ones down to -2^63 are Int; one step past
// either end turns into Float instead of an error. `-0` is Float because an integer could not keep
// its sign. A fraction or an exponent makes a Float even when the value is whole, as with `2.5E3`,
// and a number too small for a double becomes a zero of the same sign.
TEST(JsonReader, IntegersStayApartFromFloats) {
  using Kind = Node::Kind;
  const struct {
    const char* text;
    Kind kind;
    double real;  // the float's value, or the integer's as a double
  } cases[] = {
      {"0", Kind::Uint, 0},
      {"-0", Kind::Float, -0.0},
      {"18446744073709551615", Kind::Uint, 18446744073709551615.0},
      {"18446744073709551616", Kind::Float, 18446744073709551616.0},
      {"-9223372036854775808", Kind::Int, -9223372036854775808.0},
      {"-9223372036854775809", Kind::Float, -9223372036854775809.0},
      {"1.5", Kind::Float, 1.5},
      {"2.5E3", Kind::Float, 2500},
      {"1e-400", Kind::Float, 0},
      {"-1e-400", Kind::Float, -0.0},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000001",
       Kind::Float, 1e-76},
  };
  for (const auto& c : cases) {
    const auto read = parse(c.text);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a text that did read.
    ASSERT_TRUE(read) << c.text << ": " << read.error().text();
    EXPECT_EQ(read->root.kind, c.kind) << c.text;
    const Node& n = read->root;
    // The value sits in the member that matches the kind, so the kind has to be looked at before
    // any of the three is read.
    const double got = n.kind == Kind::Uint  ? static_cast<double>(n.unsigned_integer)
                       : n.kind == Kind::Int ? static_cast<double>(n.integer)
                                             : n.real;
    EXPECT_EQ(got, c.real) << c.text;
    // -0.0 and 0.0 compare equal, so the comparison above cannot tell `-0` or `-1e-400` from a
    // plain zero; the sign bit can.
    EXPECT_EQ(std::signbit(got), std::signbit(c.real)) << c.text;
  }
  // As a double, 2^64 - 1 rounds up to 2^64, so the table would not notice an integer that is off
  // by one. The exact member is compared here.
  const auto last = parse("18446744073709551615");
  EXPECT_EQ(last->root.unsigned_integer, 18446744073709551615u);
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
  const auto read = parse(R"(["tab\tq\" \/ \u00e9 \ud83d\ude00 é \u0000"])");
  ASSERT_TRUE(read) << read.error().text();
  // The zero byte is appended as a character because a string built from a literal stops at the
  // first zero byte.
  EXPECT_EQ(read->root.items[0].text,
            std::string("tab\tq\" / \xC3\xA9 \xF0\x9F\x98\x80 \xC3\xA9 ") + '\0');
}

TEST(JsonReader, RepeatedKeysAreKeptOrRefusedAsAsked) {
  const std::string text = R"({"a": 1, "b": {"a": 2}, "a": 3})";
  // Without a second argument parse keeps repeats, so both `a` members stay in the tree, in the
  // order of the text.
  const auto kept = parse(text);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->root.keys.size(), 3u);
  EXPECT_EQ(kept->root.keys[2].text, "a");
  // The position is the closing quote of the second key, column 27 in the first row; the `a`
  // inside `b` belongs to another object and is no repeat. The last row also lacks its end, yet
  // the repeat is what gets reported.
  const std::pair<std::string, std::string> refused[] = {
      {text, "duplicate field `a` at line 1 column 27"},
      {R"({"x": [{"k": 1}, {"k": 1, "k": 2}]})", "duplicate field `k` at line 1 column 29"},
      {R"({"a": 1, "a": 2, )", "duplicate field `a` at line 1 column 12"},
  };
  for (const auto& [input, error] : refused) {
    const auto read = parse(input, RepeatedKeys::Refuse);
    ASSERT_FALSE(read) << input;
    EXPECT_EQ(read.error().text(), error);
  }
  // Keys are compared within one object only: the inner `b` may share its name with the member
  // that holds it.
  EXPECT_TRUE(parse(R"({"a": {"b": 1}, "b": {"a": 1, "b": 2}})", RepeatedKeys::Refuse));
}

// 105,000 keys in one object (about 1 MB) took eleven seconds when every key was compared with
// all the earlier ones.
TEST(JsonReader, AnObjectOfManyKeysIsCheckedInLinearTime) {
  std::string text = "{";
  // Yields `{"k0":0,"k1":1,...}` with distinct keys, the worst case for a search through earlier
  // keys: about 105,000 * 105,000 / 2, or 5.5 billion comparisons.
  for (int i = 0; i < 105000; ++i)
    text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i % 7);
  text += "}";
  // The clock starts after the text is built, so the limit covers the parse and not the string
  // work above.
  const auto start = std::chrono::steady_clock::now();
  const auto read = parse(text, RepeatedKeys::Refuse);
  ASSERT_TRUE(read);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(read->root.keys.size(), 105000u);
  // Goes in just before the closing brace, which makes the repeat the last key, more than 50,000
  // keys after its first use.
  text.insert(text.size() - 1, R"(,"k52000":0)");
  const auto repeated = parse(text, RepeatedKeys::Refuse);
  ASSERT_FALSE(repeated);
  // `message` is the fault without the position that text() adds, so no column has to be worked
  // out for a text this long.
  EXPECT_EQ(repeated.error().message, "duplicate field `k52000`");
  // A record reader meets the same repeat just as fast.
  const auto kept = parse(text);
  ASSERT_TRUE(kept);
  const Reader reader(text);
  // Only `k0` is a field, so the repeated `k52000` is an unknown key, and record() must refuse it
  // all the same.
  const std::array<Reader::Field, 1> fields = {{{"k0", true}}};
  const auto record = reader.record(kept->root, "struct R", fields, false,
                                    [](std::size_t, const Node&) -> Result<void> { return {}; });
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error().message, "duplicate field `k52000`");
}

// A two-field record: `name` required, `size` with a default.
struct Small {
  std::string name;
  // Stands when the text leaves `size` out, since the callback is then not called for it.
  std::uint32_t size = 0;
};

// Goes the whole way from text to record: parse builds the tree, record() matches its members to
// the fields and calls back with each value, and the callback converts it. A fault at any of the
// three stages comes back through the same error type, so the tables can compare text() without
// knowing which stage failed.
Result<Small> small(std::string_view text) {
  auto document = parse(text);
  if (!document) return std::unexpected(document.error());
  const Reader r(text);
  // The order matters twice: the position in this table is the index the callback receives, and it
  // is also the place of the field in the array form. Swapping the two entries would send names to
  // the u32 branch.
  static constexpr std::array<Reader::Field, 2> kFields = {{{"name", true}, {"size", false}}};
  Small out;
  auto ok = r.record(document->root, "struct Small", kFields, true,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       // An unknown key such as `other` does not get here. If it did, the else
                       // branch would try to read its array as a u32 and the first row of the
                       // table below would fail.
                       if (i == 0) {
                         auto s = r.string(v);
                         if (!s) return std::unexpected(s.error());
                         out.name = *s;
                       } else {
                         auto n = r.u32(v);
                         if (!n) return std::unexpected(n.error());
                         out.size = *n;
                       }
                       return {};
                     });
  // `out` may be half filled at this point, for instance with a name but a bad size, so it is
  // dropped and only the error leaves.
  if (!ok) return std::unexpected(ok.error());
  return out;
}

TEST(JsonReader, RecordsFromObjectsOrArrays) {
  // Positions depend on the fault. A missing field or a wrong array length points at the closing
  // bracket, as there is no value to blame: column 11 for `{"size": 7}`. A bad value points at its
  // last character, column 24 for `-1`. Keys match by exact case, so `Name` is an unknown key and
  // `name` counts as missing.
  const struct {
    const char* text;
    const char* error;  // nullptr: reads as name "n", size 7
  } cases[] = {
      {R"({"size": 7, "name": "n", "other": [1, {"x": null}]})", nullptr},
      {R"(["n", 7])", nullptr},
      {R"({"name": "n", "size": 7, "junk": 1, "junk": 2})",
       "duplicate field `junk` at line 1 column 42"},
      {R"({"size": 7})", "missing field `name` at line 1 column 11"},
      {R"({"Name": "n", "size": 7})", "missing field `name` at line 1 column 24"},
      {R"([])", "invalid length 0, expected struct Small with 2 elements at line 1 column 2"},
      {R"(["n", 7, 8])", "invalid length 3, expected fewer elements in array at line 1 column 11"},
      {R"("n")", "invalid type: string \"n\", expected struct Small at line 1 column 3"},
      {R"({"name": null, "size": 7})", "invalid type: null, expected a string at line 1 column 13"},
      {R"({"name": "n", "size": "1"})",
       "invalid type: string \"1\", expected u32 at line 1 column 25"},
      {R"({"name": "n", "size": -1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 24"},
      {R"({"name": "n", "size": 1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 25"},
      {R"({"name": "n", "size": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 32"},
      {R"({"name": "n", "size": true})",
       "invalid type: boolean `true`, expected u32 at line 1 column 26"},
  };
  for (const auto& c : cases) {
    const auto read = small(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(read) << c.text << ": " << read.error().text();
      EXPECT_EQ(read->name, "n");
      EXPECT_EQ(read->size, 7u);
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text(), c.error) << c.text;
    }
  }
  EXPECT_EQ(small(R"(["n"])")->size, 0u) << "a field with a default may be left off the end";
  // 2^32 - 1 is the largest size that fits; the table refuses the next number up.
  EXPECT_EQ(small(R"({"name": "n", "size": 4294967295})")->size, 4294967295u);
}

TEST(JsonReader, WholeArrayFormHoldsEveryFieldAndNothingMore) {
  // `name` required, `note` optional: the object may leave `note` out, the array may not.
  static constexpr std::array<Reader::Field, 2> kFields = {{{"name", true}, {"note", false}}};
  // Returns how many fields were handed to the callback, which shows whether an absent field is
  // skipped or passed on.
  const auto read = [](std::string_view text) -> Result<std::size_t> {
    auto document = parse(text);
    if (!document) return std::unexpected(document.error());
    std::size_t taken = 0;
    auto ok = Reader(text).record(document->root, "struct Note", kFields, Reader::ArrayForm::Whole,
                                  [&](std::size_t, const Node&) -> Result<void> {
                                    ++taken;
                                    return {};
                                  });
    if (!ok) return std::unexpected(ok.error());
    return taken;
  };
  // A null still fills its place in the array and reaches the callback, so the first row counts
  // two. Too short an array is reported at its closing bracket, too long a one at the first
  // surplus element: the `3` in column 13.
  const struct {
    const char* text;
    const char* error;  // nullptr: reads both fields
  } cases[] = {
      {R"(["n", null])", nullptr},
      {R"(["n"])", "invalid length 1, expected struct Note with 2 elements at line 1 column 5"},
      {R"(["n", null, 3, 4])", "trailing characters at line 1 column 13"},
  };
  for (const auto& c : cases) {
    const auto got = read(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(got) << c.text << ": " << got.error().text();
      EXPECT_EQ(*got, 2u);
    } else {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error().text(), c.error) << c.text;
    }
  }
  // value_or(0) turns a failed read into 0, so the 1 shows both that the object was accepted and
  // that the absent `note` caused no call.
  EXPECT_EQ(read(R"({"name": "n"})").value_or(0), 1u);
}

// How short an array may be depends on the last field that cannot be left off. For the three-field
// record that is `b`, so `[1, 2]` reads and `[1]` does not. The object form does not ask for `b`:
// even `{}` reads, with no callback at all.
TEST(JsonReader, DefaultsArrayFormLeavesOffOnlyFieldsWithDefaults) {
  // `a` optional, `b` optional but needed when written positionally, `c` optional; `one` is a
  // record of one required field.
  static constexpr std::array<Reader::Field, 3> kThree = {
      {{"a", false}, {"b", false, true}, {"c", false}}};
  // With its one field required, the empty array is too short. It also covers the singular "1
  // element" in the message.
  static constexpr std::array<Reader::Field, 1> kOne = {{{"host", true}}};
  const auto read = [](std::string_view text, std::span<const Reader::Field> fields,
                       Reader::Form form) -> Result<std::size_t> {
    auto document = parse(text);
    if (!document) return std::unexpected(document.error());
    std::size_t taken = 0;
    auto ok = Reader(text).record(document->root, "struct T", fields, form,
                                  [&](std::size_t, const Node&) -> Result<void> {
                                    ++taken;
                                    return {};
                                  });
    if (!ok) return std::unexpected(ok.error());
    return taken;
  };
  const Reader::Form defaults{.array = Reader::ArrayForm::Defaults,
                              .repeats = Reader::Repeats::KnownOnly};
  // Differs from `defaults` only in how a surplus is told. For `[1, 2, 3, 4]` the other form stops
  // at the `4` in column 11, while this one reports the full length 4 at the closing bracket in
  // column 12.
  const Reader::Form length = {.array = Reader::ArrayForm::Defaults,
                               .repeats = Reader::Repeats::KnownOnly,
                               .long_array = Reader::LongArray::Length};
  const struct {
    const char* text;
    // A span lets rows use field tables of different sizes. It does not own them, so they have to
    // outlive the table, which static storage ensures.
    std::span<const Reader::Field> fields;
    Reader::Form form;
    const char* error;  // nullptr: reads
    // Counts callback calls, not keys: `{"x": 1, "x": [2], "a": 3}` has three members but gives 1,
    // as `x` is not a field. The last row leaves `repeats` at its default, and there the same
    // unknown `x` may not occur twice.
    std::size_t taken;
  } cases[] = {
      {R"([1, 2])", kThree, defaults, nullptr, 2},
      {R"([1, 2, 3])", kThree, defaults, nullptr, 3},
      {R"({})", kThree, defaults, nullptr, 0},
      {R"({"c": 1})", kThree, defaults, nullptr, 1},
      {R"([1])", kThree, defaults,
       "invalid length 1, expected struct T with 3 elements at line 1 column 3", 0},
      {R"([])", kThree, defaults,
       "invalid length 0, expected struct T with 3 elements at line 1 column 2", 0},
      {R"([1, 2, 3, 4])", kThree, defaults, "trailing characters at line 1 column 11", 0},
      {R"([1, 2, 3, 4])", kThree, length,
       "invalid length 4, expected 3 elements in sequence at line 1 column 12", 0},
      {R"([])", kOne, defaults,
       "invalid length 0, expected struct T with 1 element at line 1 column 2", 0},
      // An unknown key may repeat; a field's key may not.
      {R"({"x": 1, "x": [2], "a": 3})", kThree, defaults, nullptr, 1},
      {R"({"a": 1, "x": 0, "a": 2})", kThree, defaults, "duplicate field `a` at line 1 column 20",
       0},
      {R"({"x": 1, "x": 2})", kThree, Reader::Form{.array = Reader::ArrayForm::Defaults},
       "duplicate field `x` at line 1 column 12", 0},
  };
  for (const auto& c : cases) {
    const auto got = read(c.text, c.fields, c.form);
    if (c.error == nullptr) {
      ASSERT_TRUE(got) << c.text << ": " << got.error().text();
      EXPECT_EQ(*got, c.taken) << c.text;
    } else {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error().text(), c.error) << c.text;
    }
  }
}

TEST(JsonReader, UnitVariantsByNameOrAsAOneKeyObject) {
  // unit_variant returns a position in this list, so its order fixes the expected indexes. Names
  // match by exact case, which is why `D64` is unknown.
  static constexpr std::array<std::string_view, 2> kNames = {"d64", "d81"};
  const struct {
    const char* text;
    std::size_t index;  // when it reads
    const char* error;  // nullptr when it reads
  } cases[] = {
      {R"("d81")", 1, nullptr},
      {R"({"d64": null})", 0, nullptr},
      {R"("D64")", 0, "unknown variant `D64`, expected `d64` or `d81` at line 1 column 5"},
      {R"({"d88": null})", 0, "unknown variant `d88`, expected `d64` or `d81` at line 1 column 6"},
      {R"({"d64": 1})", 0, "invalid type: map, expected enum F at line 1 column 10"},
      {R"(7)", 0, "invalid type: integer `7`, expected enum F at line 1 column 1"},
  };
  for (const auto& c : cases) {
    // All these texts are well-formed JSON, so the errors in the table come from unit_variant. In
    // the object form the value must be null; `{"d64": 1}` names a known variant and still fails.
    const auto document = parse(c.text);
    ASSERT_TRUE(document);
    const auto read = Reader(c.text).unit_variant(document->root, kNames, "enum F");
    if (c.error == nullptr) {
      ASSERT_TRUE(read) << c.text;
      EXPECT_EQ(*read, c.index);
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text(), c.error);
    }
  }
  // Two names are joined by "or", as in the errors above; three switch to the "one of" wording.
  static constexpr std::array<std::string_view, 3> kThree = {"a", "b", "c"};
  EXPECT_EQ(expected_names(kThree), "one of `a`, `b`, `c`");
}

TEST(JsonReader, GeneralValuesSortKeysAndTheLastOfEqualKeysWins) {
  // Parsed with repeats kept, so that both `b` members reach general() and the later 3 can replace
  // the 1. The object inside the array has its keys out of order too, which shows that sorting
  // goes down through arrays.
  const std::string text = R"({"b": 1, "a": {"d": [{"z": 1, "y": 2}], "c": 2.5}, "b": 3})";
  const auto document = parse(text);
  ASSERT_TRUE(document);
  const Value expected = Object{
      {"a",
       Object{{"c", 2.5}, {"d", Array{Object{{"y", std::uint64_t{2}}, {"z", std::uint64_t{1}}}}}}},
      {"b", std::uint64_t{3}}};
  EXPECT_EQ(Reader::general(document->root), expected);
  // Byte order: upper case before lower case, and a multi-byte character after both.
  const auto bytes = parse(R"({"é": 1, "a": 2, "B": 3})");
  // Held in a named value because `members` below is a reference that must not outlive it.
  const Value general = Reader::general(bytes->root);
  const Object& members = *general.object();
  // The first bytes are 0x42 for `B`, 0x61 for `a` and 0xC3 for `é`. They must compare as
  // unsigned: as a signed char 0xC3 would be negative and `é` would come first.
  EXPECT_EQ(members[0].first, "B");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[2].first, "\xC3\xA9");
}

}  // namespace reader_test
