// Reading and writing the stored session: the tolerance of the reader and the writer's form.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "vessmer-editor/src/session/records.hpp"
#include "vessmer-editor/src/session/records_json.hpp"

namespace records_test {

using namespace session;

// Whether a key appears depends on whether it is set, not on its value: the second tab's
// `group_id` of 0 is written, while its unset `color_slot` is left out. `path` is the exception
// and is written as null. An empty fold list is left out as well, as the leaf for `/src/b.s`
// shows.
TEST(SessionRecords, WritesKeysInOrderLeavingOutWhatIsUnset) {
  EditorLeaf file;
  file.path = "/src/main.s";
  file.caret = 120;
  file.scroll = 4;
  file.focused = true;
  file.folds = {10, 31};
  EditorLeaf other;
  other.path = "/src/b.s";
  EditorLeaf page;
  page.doc = "6502 Instruction Set";
  page.doc_scroll = 312.5f;
  page.focused = true;
  EditorSession s;
  // The values go in field order: title, renamed, color_slot, group_id, group, panes. The 2 is
  // therefore a colour here, and the 0 in the next tab is a group id.
  s.tabs.push_back(
      TabConfig{"", std::nullopt, 2, std::nullopt, std::nullopt, PaneConfig::leaf(file)});
  s.tabs.push_back(TabConfig{
      "", std::nullopt, std::nullopt, 0, std::nullopt,
      PaneConfig::split(SplitAxis::LeftRight, PaneConfig::leaf(other), PaneConfig::leaf(page))});
  s.active_tab = 1;
  s.groups.push_back(GroupConfig{0, "Game", 1, false, 1});
  // Unlike the settings file, the session is written on one line without spaces. The adjacent raw
  // strings join into a single text.
  const std::string expected =
      R"({"tabs":[{"title":"","color_slot":2,"panes":{"Leaf":{"path":"/src/main.s","caret":120,)"
      R"("scroll":4,"focused":true,"folds":[10,31]}}},{"title":"","group_id":0,"panes":{"Split":)"
      R"({"axis":"LeftRight","first":{"Leaf":{"path":"/src/b.s","caret":0,"scroll":0,)"
      R"("focused":false}},"second":{"Leaf":{"path":null,"doc":"6502 Instruction Set","caret":0,)"
      R"("scroll":0,"doc_scroll":312.5,"focused":true}}}}}],"active_tab":1,"groups":[{"id":0,)"
      R"("name":"Game","color_slot":1,"collapsed":false,"last_active":1}]})";
  EXPECT_EQ(write_session(s), expected);
  // Reading the text back must give an equal record, so keys that were left out have to come back
  // as unset.
  EXPECT_EQ(parse_session(expected), s);

  EditorLeaf odd;
  // An infinite scroll is set but has no JSON number, so its key stays with a null, where an unset
  // one would have no key at all.
  odd.doc_scroll = std::numeric_limits<float>::infinity();
  EditorSession empty;
  empty.tabs.push_back(TabConfig{"x", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 PaneConfig::leaf(odd)});
  // An empty group list drops its key, while `active_tab` is written even at 0.
  EXPECT_EQ(write_session(empty),
            R"({"tabs":[{"title":"x","panes":{"Leaf":{"path":null,"caret":0,"scroll":0,)"
            R"("doc_scroll":null,"focused":false}}}],"active_tab":0})");
}

// Missing and null are separate questions. `caret` and `folds` may be missing but not null, the
// optional keys may be either, and `title`, a split's `second` and a group's `color_slot` must be
// present. Unknown keys are skipped in an object, but surplus values in an array are an error,
// since they have no name to be skipped by. Number types are strict for `caret` and `scroll`,
// whereas `doc_scroll` also takes an integer such as -5.
TEST(SessionRecords, ReadingTolerance) {
  const struct {
    const char* what;
    const char* json;
    const char* error;  // a part of the reason; nullptr when it reads
  } cases[] = {
      {"an empty object", "{}", nullptr},
      {"unknown keys with any value", R"({"zoom":[1,{"a":null}],"tabs":[]})", nullptr},
      {"a tab without panes", R"({"tabs":[{"title":"t"}]})", nullptr},
      {"a tab without a title", R"({"tabs":[{"panes":{"Leaf":{}}}]})", "title"},
      {"a null title", R"({"tabs":[{"title":null}]})", "title"},
      {"nulls of optional keys",
       R"({"tabs":[{"title":"","renamed":null,"color_slot":null,"group_id":null,"group":null,)"
       R"("panes":{"Leaf":{"path":null,"doc":null,"host":null,"doc_scroll":null}}}]})",
       nullptr},
      {"a null caret", R"({"tabs":[{"title":"","panes":{"Leaf":{"caret":null}}}]})", "caret"},
      {"a null fold list", R"({"tabs":[{"title":"","panes":{"Leaf":{"folds":null}}}]})", "folds"},
      {"a duplicate key", R"({"tabs":[],"tabs":[]})", "duplicate field `tabs`"},
      {"a duplicate key deep inside", R"({"tabs":[{"title":"","title":""}]})", "duplicate"},
      {"records as arrays", R"({"tabs":[["t",null,3,null,null,{"Leaf":["/a",null,null,5]}]]})",
       nullptr},
      {"too many values in an array", R"({"tabs":[["t",null,3,null,null,{"Leaf":{}},7]]})",
       "too many"},
      {"a bare Leaf", R"({"tabs":[{"title":"","panes":"Leaf"}]})", "PaneConfig"},
      {"another variant", R"({"tabs":[{"title":"","panes":{"Tree":{}}}]})", "Tree"},
      {"two variants", R"({"tabs":[{"title":"","panes":{"Leaf":{},"Split":{}}}]})", "PaneConfig"},
      {"an axis as an object",
       R"({"tabs":[{"title":"","panes":{"Split":{"axis":{"TopBottom":null},"first":{"Leaf":{}},)"
       R"("second":{"Leaf":{}}}}}]})",
       nullptr},
      {"an unknown axis",
       R"({"tabs":[{"title":"","panes":{"Split":["Diagonal",{"Leaf":{}},{"Leaf":{}}]}}]})",
       "Diagonal"},
      {"a split without second",
       R"({"tabs":[{"title":"","panes":{"Split":{"axis":"LeftRight","first":{"Leaf":{}}}}}]})",
       "second"},
      {"a negative caret", R"({"tabs":[{"title":"","panes":{"Leaf":{"caret":-1}}}]})", "negative"},
      {"a fractional scroll", R"({"tabs":[{"title":"","panes":{"Leaf":{"scroll":1.5}}}]})",
       "integer"},
      {"an integral doc_scroll", R"({"tabs":[{"title":"","panes":{"Leaf":{"doc_scroll":-5}}}]})",
       nullptr},
      {"a group without a colour", R"({"groups":[{"id":1,"name":"g"}]})", "color_slot"},
      {"not JSON", R"({"tabs":)", "parse"},
      {"a path holding a NUL", R"({"tabs":[{"title":"","panes":{"Leaf":{"path":"/a\u0000.s"}}}]})",
       "EditorLeaf.path: invalid value: a path holding a NUL character"},
      {"a path ending in a NUL", R"({"tabs":[{"title":"","panes":{"Leaf":["/a.s\u0000"]}}]})",
       "EditorLeaf.path: invalid value: a path holding a NUL character"},
  };
  for (const auto& c : cases) {
    // The row's name is added to whatever fails inside this pass of the loop.
    SCOPED_TRACE(c.what);
    const auto read = parse_session(c.json);
    if (c.error == nullptr) {
      // The streamed part is evaluated only when the expectation fails, so `error()` is not asked
      // of a successful read.
      EXPECT_TRUE(read.has_value()) << read.error();
    } else {
      ASSERT_FALSE(read.has_value());
      // A part of the reason is enough, so the wording around it may change without touching the
      // table.
      EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
  }
}

// A page scroll is a float; a number beyond the float's range reads as an infinity, which
// the restore ignores like every value that is not finite, rather than as an undefined
// conversion.
TEST(SessionRecords, PageScrollsBeyondTheFloatRangeReadAsInfinities) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // The largest float is about 3.4028e38, so 3.4e38 still fits and 3.5e38 does not. The last row
  // is the largest unsigned 64-bit integer: it arrives as an integer rather than a double, and
  // rounds to 2 to the power 64 as a float.
  const std::pair<const char*, float> cases[] = {
      {"1e300", kInfinity},
      {"-1e300", -kInfinity},
      {"3.5e38", kInfinity},
      {"3.4e38", 3.4e38f},
      {"-5", -5.0f},
      {"312.5", 312.5f},
      {"18446744073709551615", 18446744073709551615.0f},
  };
  for (const auto& [number, scroll] : cases) {
    // The number is spliced in as text, so the reader meets the digits exactly as the table spells
    // them.
    const auto read = parse_session(std::string(R"({"tabs":[{"title":"","panes":{"Leaf":{)") +
                                    R"("doc_scroll":)" + number + "}}}]}");
    ASSERT_TRUE(read) << number << ": " << read.error();
    EXPECT_EQ(std::get<EditorLeaf>(read->tabs[0].panes.node).doc_scroll, scroll) << number;
  }
}

TEST(SessionRecords, ArrayFormsAndDefaults) {
  // A leaf's array runs path, doc, host, caret, so the 5 is the caret and the values after it take
  // their defaults. In the tab's array the 3 stands third, in the place of `color_slot`.
  const auto read = parse_session(R"({"tabs":[["t",null,3,null,null,{"Leaf":["/a",null,null,5]}],)"
                                  R"({"title":"u"}]})");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->tabs.size(), 2u);
  EXPECT_EQ(read->tabs[0].color_slot, 3u);
  const auto& leaf = std::get<EditorLeaf>(read->tabs[0].panes.node);
  EXPECT_EQ(leaf.path, "/a");
  EXPECT_EQ(leaf.caret, 5u);
  // A tab without panes holds one default leaf.
  EXPECT_EQ(read->tabs[1].panes, PaneConfig::leaf(EditorLeaf{}));
}

TEST(SessionRecords, NestingBeyondTheReadersLimitFails) {
  auto nested = [](int depth) {
    std::string pane = R"({"Leaf":{}})";
    for (int i = 0; i < depth; ++i) {
      // Each turn adds two levels, the object naming the variant and the one holding its fields.
      // With the root, the tab list, the tab and the innermost leaf's two objects, the depth is 5
      // + 2 × `depth`: 85 levels for 40, and 165 for 80, which is past the limit of 128.
      pane = R"({"Split":{"axis":"LeftRight","first":)" + pane + R"(,"second":{"Leaf":{}}}})";
    }
    return R"({"tabs":[{"title":"","panes":)" + pane + "}]}";
  };
  EXPECT_TRUE(parse_session(nested(40)).has_value());
  const auto deep = parse_session(nested(80));
  ASSERT_FALSE(deep.has_value());
  EXPECT_NE(deep.error().find("128"), std::string::npos);
}

// The strict reader's faults of the text itself are the shared reader's, marked as parse
// errors, with the position of the byte where the fault was found.
TEST(StrictJson, TextFaultsAreTheSharedReadersWithTheirPositions) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {R"({"a": 1,})", "trailing comma at line 1 column 9"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
      {R"(["\x"])", "invalid escape at line 1 column 4"},
      {"[\"a\tb\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\"\xff\"]", "invalid unicode code point at line 1 column 3"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {R"({"a": 1} x)", "trailing characters at line 1 column 10"},
      {R"({"a": /* no */ 1})", "expected value at line 1 column 7"},
      {R"({"a": 1 "a": 2})", "expected `,` or `}` at line 1 column 9"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = parse_strict(text);
    ASSERT_FALSE(read) << text;
    // The prefix marks faults in the text itself; duplicate keys and excess depth are reported
    // without it.
    EXPECT_EQ(read.error(), std::string("parse error: ") + error) << text;
  }
}

TEST(StrictJson, DuplicateKeysAndDepthStopTheReadingAtTheFirstFault) {
  const auto nests = [](int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // Keys are compared within their own object, so the `a` inside `b` is no duplicate, and the
  // fault is placed at the closing quote of the repeated key. The third text is also cut off and
  // the last one holds a stray `x`, but the earlier fault wins. An object counts as a level too:
  // after the six bytes of `{"a": `, the 128th bracket opens level 129 at column 134.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a": 1, "b": {"a": 2}, "a": 3})", "duplicate field `a` at line 1 column 27"},
      {R"({"x": [{"k": 1}, {"k": 1, "k": 2}]})", "duplicate field `k` at line 1 column 29"},
      {R"({"a": 1, "a": 2, )", "duplicate field `a` at line 1 column 12"},
      {nests(129, ""), "nested more than 128 levels deep at line 1 column 129"},
      {R"({"a": )" + nests(128, "") + "}", "nested more than 128 levels deep at line 1 column 134"},
      {nests(129, "x"), "nested more than 128 levels deep at line 1 column 129"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = parse_strict(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), error) << text;
  }
  // Exactly 128 levels still pass; the limit refuses the next one.
  EXPECT_TRUE(parse_strict(nests(128, "")));
  EXPECT_TRUE(parse_strict(R"({"a": {"b": 1}, "b": {"a": 1, "b": 2}})"));
}

TEST(StrictJson, ValuesAreTheLibrarysWithKeysInTheirOrder) {
  const char* text =
      R"({"z": [1, -2, 18446744073709551615, 2.5, -0.0, 1e300], "a": {"y": null, "b": true,)"
      R"( "x": false}, "s": "tab\tquote\" \u00e9 \ud83d\ude00", "e": {}, "l": [[], [{}]]})";
  const auto read = parse_strict(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, nlohmann::ordered_json::parse(text));
  // The library's equality treats 1 and 1.0 as the same, and also 0.0 and -0.0. The dumps tell
  // them apart.
  EXPECT_EQ(read->dump(), nlohmann::ordered_json::parse(text).dump());
  // This is 2 to the power 64 less 1, too large for a signed 64-bit integer, so it must stay
  // unsigned instead of wrapping or becoming a double.
  EXPECT_TRUE((*read)["z"][2].is_number_unsigned());
  EXPECT_TRUE((*read)["z"][1].is_number_integer());
  // The strict reader takes a bare value as the root; refusing one is left to `parse_config`.
  EXPECT_EQ(parse_strict("7"), nlohmann::ordered_json(7));
}

// 105,000 keys in one object (about 1 MB) took the reader eleven seconds when every key was
// compared with all the earlier ones.
TEST(StrictJson, AnObjectOfManyKeysReadsInLinearTime) {
  std::string text = "{";
  for (int i = 0; i < 105000; ++i) {
    text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i % 7);
  }
  text += "}";
  // The clock starts after the text is built, so the limit covers the reading alone. Comparing
  // each key with its predecessors would take about 5.5 billion comparisons for this text.
  const auto start = std::chrono::steady_clock::now();
  const auto read = parse_strict(text);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 105000u);
  // The first and last keys show that a quick lookup for duplicates has not cost the keys their
  // order.
  EXPECT_EQ(read->begin().key(), "k0");
  EXPECT_EQ(std::prev(read->end()).key(), "k104999");
  EXPECT_EQ(read->back(), 104999 % 7);
  // A hundred times what the reading takes, even in the sanitizer build.
  EXPECT_LT(took, std::chrono::seconds(5));
  // The new key goes in just before the closing brace. The text up to there is 1,148,890 bytes
  // long; the comma and the eight bytes of `"k52000"` bring the closing quote to column 1,148,899.
  // The repeated key lies in the middle of the object, so comparing neighbours alone would miss
  // it.
  text.insert(text.size() - 1, R"(,"k52000":0)");
  EXPECT_EQ(parse_strict(text).error(), "duplicate field `k52000` at line 1 column 1148899");
}

}  // namespace records_test
