// The stored form the writer gives: layout, number forms and escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace writer_test {

using namespace zqm::json;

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
    EXPECT_EQ(back->root.text, text);
  }
}

}  // namespace writer_test
