// The stored form of the bookmark list: the exact layout written, what the reader refuses as a
// whole, relative paths normalised on reading, and paths that are not UTF-8 kept byte for byte.
#include <gtest/gtest.h>

#include "vessmer-editor/src/bookmarks/store_json.hpp"

namespace store_json_test {

using namespace bookmarks;

// The whole text is compared, so key order, indentation and the missing final newline are all part
// of the format. A bookmark without a label is written with null rather than leaving the key out.
// The root is the largest unsigned 64-bit value and must come out as that integer, not as -1 or a
// rounded floating-point number. next_id holds the last id given out: 2 after two additions, and 0
// for an empty list.
TEST(BookmarkJson, WritesKeysInOrderWithPathsAsReadableObjects) {
  StoredList s;
  add(s, InRoot{kProjectRoot, "src/main.asm"}, BookmarkKind::File);
  add(s, External{"/opt/lib"}, BookmarkKind::Folder, "library");
  EXPECT_EQ(write_store(s), R"({
  "entries": [
    {
      "id": 1,
      "target": {
        "InRoot": {
          "root": 18446744073709551615,
          "rel": {
            "Utf8": "src/main.asm"
          }
        }
      },
      "kind": "File",
      "label": null
    },
    {
      "id": 2,
      "target": {
        "External": {
          "path": {
            "Utf8": "/opt/lib"
          }
        }
      },
      "kind": "Folder",
      "label": "library"
    }
  ],
  "next_id": 2
})");
  EXPECT_EQ(write_store(StoredList{}), "{\n  \"entries\": [],\n  \"next_id\": 0\n}");
  // Reading the text back must give an equal list, which also covers the largest root id on the
  // way in.
  EXPECT_EQ(read_store(write_store(s)), s);
}

// C0 80 is an overlong encoding and FF appears in no valid UTF-8, so this path cannot be written
// as Utf8 text without changing it. The Wide form has to give the same bytes back rather than
// replacement characters.
TEST(BookmarkJson, PathsThatAreNotUtf8GoUnderWideAndComeBackUnchanged) {
  const Path odd(std::string("/disk/\xC0\x80name\xFF"));
  const auto json = path_to_json(odd);
  ASSERT_TRUE(json.contains("Wide")) << json.dump();
  EXPECT_EQ(path_from_json(json), odd);
  // Non-BMP text survives the units as a surrogate pair.
  const auto units = nlohmann::ordered_json::parse(R"({"Wide": [47, 55357, 56832]})");
  EXPECT_EQ(path_from_json(units), Path("/\xF0\x9F\x98\x80"));

  // The same path once more through the complete text of a list, since the checks above only cover
  // the path's own JSON value.
  StoredList s;
  add(s, External{odd}, BookmarkKind::File);
  EXPECT_EQ(read_store(write_store(s)), s);
}

// The reader accepts more than the writer produces: keys in any order, unknown keys, a kind given
// as an object with null, and structs given as arrays in field order. The stored counter of 3 lies
// below the highest id of 7 and is raised to 7, so the next bookmark cannot get an id already in
// use.
TEST(BookmarkJson, ReadingNormalisesAndRaisesTheCounter) {
  auto read = read_store(R"({"next_id": 3, "future": [1, {"x": 2}], "entries": [
      {"id": 7, "kind": {"Folder": null}, "label": "",
       "target": {"InRoot": {"rel": {"Utf8": "./src//main.asm"}, "root": 2}}},
      [4, {"External": [{"Utf8": "/x"}]}, "File", null]]})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->next_id, 7u);
  ASSERT_EQ(read->entries.size(), 2u);
  // The empty label stays an empty string and does not turn into a missing one.
  EXPECT_EQ(read->entries[0],
            (Bookmark{7, InRoot{2, "src/main.asm"}, BookmarkKind::Folder, std::string()}));
  // Targets compare by path components, so a leftover double slash would pass the comparison
  // above. The raw text shows that the path itself was normalised.
  EXPECT_EQ(std::get<InRoot>(read->entries[0].target).rel.native(), "src/main.asm");
  EXPECT_EQ(read->entries[1], (Bookmark{4, External{"/x"}, BookmarkKind::File, {}}));
  // At the top level missing fields fall back to an empty list and a counter of 0, unlike in an
  // entry, where a missing id, target or kind is an error.
  EXPECT_EQ(read_store("{}"), StoredList{});
  EXPECT_EQ(read_store("[]"), StoredList{});
}

// One bad entry fails the complete read instead of being skipped, so a damaged list is not
// mistaken for a shorter one.
TEST(BookmarkJson, EveryFaultFailsTheWholeRead) {
  const std::string good_target = R"({"External": {"path": {"Utf8": "/x"}}})";
  // Wraps a single entry in an otherwise valid list, so the error reported can only come from that
  // entry.
  auto entry = [&](const std::string& fields) {
    return R"({"entries": [)" + fields + R"(], "next_id": 1})";
  };
  struct Case {
    std::string json;
    std::string error;  // a part of the message
  };
  // A few limits to know: a Wide unit must fit in 16 bits, so 70000 is refused; a path with \"..
  // \" in it is refused even where it would stay below its root, as in src/../m.s; NUL is refused
  // in both path forms; and an array form needs its full count, so an entry of 2 elements fails
  // against 4.
  const Case cases[] = {
      {entry(R"({"target": )" + good_target + R"(, "kind": "File"})"), "missing field `id`"},
      {entry(R"({"id": 1, "kind": "File"})"), "missing field `target`"},
      {entry(R"({"id": 1, "target": )" + good_target + "}"), "missing field `kind`"},
      {entry(R"({"id": 1, "id": 2, "target": )" + good_target + R"(, "kind": "File"})"),
       "duplicate field `id`"},
      {entry(R"({"id": -1, "target": )" + good_target + R"(, "kind": "File"})"), "`id`"},
      {entry(R"({"id": 1.5, "target": )" + good_target + R"(, "kind": "File"})"), "`id`"},
      {entry(R"({"id": "1", "target": )" + good_target + R"(, "kind": "File"})"), "`id`"},
      {entry(R"({"id": 1, "target": )" + good_target + R"(, "kind": "file"})"),
       "unknown variant `file`, expected `File` or `Folder`"},
      {entry(R"({"id": 1, "target": )" + good_target + R"(, "kind": "File", "label": 3})"),
       "`label`"},
      {entry(R"({"id": 1, "target": "External", "kind": "File"})"),
       "invalid type: unit variant, expected struct variant"},
      {entry(R"({"id": 1, "target": {"Elsewhere": {}}, "kind": "File"})"),
       "unknown variant `Elsewhere`, expected `InRoot` or `External`"},
      {entry(R"({"id": 1, "target": {"External": {"path": {"Utf8": "/x"}}, "InRoot": {}},)"
             R"( "kind": "File"})"),
       "one key"},
      {entry(R"({"id": 1, "target": {"InRoot": {"root": 1}}, "kind": "File"})"),
       "missing field `rel`"},
      {entry(R"({"id": 1, "target": {"External": {}}, "kind": "File"})"), "missing field `path`"},
      {entry(R"({"id": 1, "target": {"External": {"path": "/x"}}, "kind": "File"})"),
       "invalid type: unit variant, expected newtype variant"},
      {entry(R"({"id": 1, "target": {"External": {"path": {"Text": "/x"}}}, "kind": "File"})"),
       "unknown variant `Text`, expected `Utf8` or `Wide`"},
      {entry(R"({"id": 1, "target": {"External": {"path": {"Wide": [70000]}}}, "kind": "File"})"),
       "u16"},
      {entry(R"({"id": 1, "target": {"InRoot": {"root": 1, "rel": {"Utf8": "src/../m.s"}}},)"
             R"( "kind": "File"})"),
       "path escapes its root"},
      {entry(R"({"id": 1, "target": {"InRoot": {"root": 1, "rel": {"Utf8": "/m.s"}}},)"
             R"( "kind": "File"})"),
       "path is absolute"},
      {entry(R"({"id": 1, "target": {"InRoot": {"root": 1, "rel": {"Utf8": "."}}},)"
             R"( "kind": "File"})"),
       "path is empty"},
      {entry(R"([1, )" + good_target + "]"), "struct Bookmark with 4 elements"},
      {entry(R"({"id": 1, "target": {"InRoot": [1]}, "kind": "File"})"),
       "struct variant BookmarkTarget::InRoot with 2 elements"},
      {entry(
           R"({"id": 1, "target": {"External": {"path": {"Utf8": "/a\u0000b"}}}, "kind": "File"})"),
       "NUL"},
      {entry(R"({"id": 1, "target": {"External": {"path": {"Wide": [47, 0]}}}, "kind": "File"})"),
       "NUL"},
      {R"({"entries": null})", "`entries`"},
      {R"({"entries": [], "next_id": -2})", "`next_id`"},
      {R"([[], 0, 1])", "struct StoredList with 2 elements"},
      {R"("entries")", "expected struct StoredList"},
  };
  for (const Case& c : cases) {
    auto read = read_store(c.json);
    // The read has to have failed before error() is called, since asking a successful
    // std::expected for its error is undefined. A wrongly accepted text therefore ends the test
    // here.
    ASSERT_FALSE(read) << c.json;
    EXPECT_NE(read.error().find(c.error), std::string::npos) << c.json << "\n" << read.error();
  }
}

}  // namespace store_json_test
