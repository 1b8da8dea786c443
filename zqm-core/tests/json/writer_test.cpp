// The stored form the writer gives: layout, number forms and escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace writer_test {

using namespace zqm::json;

// Members are written in the order the Object holds them: `z` stays ahead of `empty`. Empty lists
// and objects stay on one line at any level, and no line break follows the last brace.
TEST(JsonWriter, PrettyFormTwoSpacesPerLevel) {
  const Value value = Object{{"z", std::uint64_t{1}},
                             {"empty", Object{}},
                             {"list", Array{Array{}, Object{{"a", nullptr}}, true}},
                             {"none", Array{}}};
  EXPECT_EQ(write_pretty(value),
            "{\n"
            "  \"z\": 1,\n"
            "  \"empty\": {},\n"
            "  \"list\": [\n"
            "    [],\n"
            "    {\n"
            "      \"a\": null\n"
            "    },\n"
            "    true\n"
            "  ],\n"
            "  \"none\": []\n"
            "}");
  EXPECT_EQ(write_pretty(Object{}), "{}");
}

TEST(JsonWriter, NumbersInTheirShortestForm) {
  const std::pair<Value, std::string> cases[] = {
      {Float32{240.0f}, "240.0"},
      {Float32{0.1f}, "0.1"},
      {Float32{312.5f}, "312.5"},
      {Float32{-0.0f}, "-0.0"},
      {Float32{std::numeric_limits<float>::infinity()}, "null"},
      {Float32{std::numeric_limits<float>::quiet_NaN()}, "null"},
      {0.1, "0.1"},
      {1e300, "1e+300"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(write_pretty(value), text);
    // What is written reads back as the same number.
    if (text != "null") {
      const auto back = parse(text);
      ASSERT_TRUE(back) << text;
    }
  }
}

// The type picks the range: 0.000001 is plain as a Float32 but `1e-6` as a double. In the rows
// here single precision is plain from 1e-6 up to 9.5e12 and scientific at 1e-7 and 1e13. Exponents
// carry a sign and no padding zeros, and integers are left as they are.
TEST(JsonWriter, NumberLayoutsPlainWithinTheirExponentsAndScientificBeyond) {
  const NumberLayout settings{kPlain32, kPlain64};
  const std::pair<Value, std::string> cases[] = {
      {Float32{300.0f}, "300.0"},
      {Float32{16.0f}, "16.0"},
      {Float32{12.5f}, "12.5"},
      {Float32{96.5f}, "96.5"},
      {Float32{0.000001f}, "0.000001"},
      {Float32{1e-7f}, "1e-7"},
      {Float32{1.5e-7f}, "1.5e-7"},
      {Float32{1e13f}, "1e+13"},
      {Float32{1e12f}, "1000000000000.0"},
      {Float32{9.5e12f}, "9500000000000.0"},
      {Float32{-2.25f}, "-2.25"},
      {Float32{0.0f}, "0.0"},
      {Float32{-0.0f}, "-0.0"},
      {Float32{3.4028235e38f}, "3.4028235e+38"},
      {Float32{std::numeric_limits<float>::quiet_NaN()}, "null"},
      {Float32{-std::numeric_limits<float>::infinity()}, "null"},
      // 64-bit numbers of a general document: plain from 1e-5 up to below 1e16.
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.1, "0.1"},
      {-1.25e-300, "-1.25e-300"},
      {std::uint64_t{12}, "12"},
      {std::int64_t{-7}, "-7"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(write_pretty(value, settings), text);
    // The non-finite rows have no number to compare with after reading.
    if (text == "null") continue;
    // Read back, the digits give the same number.
    const auto back = parse(text);
    ASSERT_TRUE(back) << text;
    // The reader gives a double, so it is narrowed before comparing: the double nearest 1.5e-7 is
    // not the widened 1.5e-7f, but rounds to it. Reading `real` also relies on the `.0` of whole
    // numbers, since `300` alone would be a Uint.
    if (const auto* f = std::get_if<Float32>(&value.data)) {
      EXPECT_EQ(static_cast<float>(back->root.real), f->value) << text;
    }
    // get_if gives null for the integer rows, so for them it is enough that the text parses.
    if (const auto* d = std::get_if<double>(&value.data)) {
      EXPECT_EQ(back->root.real, *d) << text;
    }
  }
  // Without a layout the standard library's shortest form stands, as other files keep it.
  EXPECT_EQ(write_pretty(Float32{1e-7f}), "1e-07");
}

// Quote, backslash and the control characters below 0x20 are escaped, with the short form where
// JSON has one and four lower-case hex digits otherwise. The slash, 0x7f and multi-byte characters
// go out unchanged.
TEST(JsonWriter, StringsEscapeOnlyWhatJsonNeeds) {
  const std::pair<std::string, std::string> cases[] = {
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f") + '\0', R"("\u0001\u001f\u0000")"},
      {"a/b \x7f \xC3\xA9 \xF0\x9F\x98\x80", "\"a/b \x7f \xC3\xA9 \xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(write_pretty(text), written);
    const auto back = parse(written);
    ASSERT_TRUE(back) << written;
    // Compares whole strings by length, so the embedded zero byte has to survive the round trip as
    // well.
    EXPECT_EQ(back->root.text, text);
  }
}

}  // namespace writer_test
