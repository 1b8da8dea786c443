// The hosted tool manifest's records as read from network text: what reads, what fails with
// which text and where; and the download mirror's list of archives.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/manifest/manifest_records.hpp"
#include "tollix/src/manifest/mirrors.hpp"

namespace manifest_records_test {

using namespace manifest;

// The entry is 158 characters on one line. The fault columns of the cases built from it depend on
// that length and on the member order, so a longer value or an added member here moves them.
const std::string kEntry =
    R"({"adapter_id":"acme","field_key":"acme_path","version":"0.97","url":"https://e/a.zip",)"
    R"("sha256":"ab","bytes":1024,"member":"acme","archive":"zip","os":"linux"})";
const std::string kRelease = R"({"version":"1.2.0","url":"https://e/t","sha256":"cd","notes":"n"})";

Entry entry() {
  // The values go by position, in the same order as an entry written as an array, and must stay
  // equal to what kEntry spells out.
  return {"acme", "acme_path", "0.97", "https://e/a.zip", "ab", 1024, "acme", "zip", "linux"};
}
Release release() {
  return {"1.2.0", "https://e/t", "cd", "n"};
}
Manifest full() {
  // The record of text_with(kEntry, kFeed): the beta release is empty because kFeed gives null for
  // it.
  return {1, 7, "2025-01-02", {entry()}, Releases{release(), std::nullopt}};
}

// A manifest whose single pin is `pin` and whose last member is `tail`.
std::string text_with(const std::string& pin, const std::string& tail = "") {
  // The text before the pin is 58 characters, so a pin starts at column 59. `tail` follows the
  // closing bracket of the pins directly and must bring its own leading comma.
  return R"({"schema":1,"sequence":7,"published":"2025-01-02","pins":[)" + pin + "]" + tail + "}";
}
// Starts with a comma to serve as a tail; the case that puts the feed first cuts it off with
// substr(1). It is built from kRelease, which has to stay defined above it.
const std::string kFeed = R"(,"tollix":{"stable":)" + kRelease + R"(,"beta":null})";

// The entry with one member's value replaced (the member is matched as "key":).
std::string entry_with(const std::string& key, const std::string& value) {
  std::string text = kEntry;
  // The 3 stands for two quotes and the colon: `bytes` is found at offset 100, so its value starts
  // at 100 + 5 + 3 = 108. The key must occur in kEntry, since npos would wrap round to a small
  // offset.
  const std::size_t at = text.find("\"" + key + "\":") + key.size() + 3;
  // The value runs to the next comma, or to the brace for the last member. This holds only while
  // no value in kEntry contains either character.
  const std::size_t end = text.find_first_of(",}", at);
  return text.replace(at, end - at, value);
}
// The entry without one member (not the first).
std::string entry_without(const std::string& key) {
  std::string text = kEntry;
  // The search takes in the comma before the key, so the erased text leaves no doubled comma. The
  // first member follows a brace instead: it would give npos, and erase would throw.
  const std::size_t at = text.find(",\"" + key + "\":");
  // Searching from at + 1 passes the member's own comma. For `bytes` the 13 characters
  // `,"bytes":1024` go, which leaves an entry of 145.
  return text.erase(at, text.find_first_of(",}", at + 1) - at);
}

TEST(HostedManifest, ReadsEveryFormTheRecordsAllow) {
  Manifest without_feed = full();
  without_feed.tollix.reset();
  Manifest beta_only = full();
  beta_only.tollix = Releases{std::nullopt, release()};
  Manifest bare_entry = without_feed;
  // The three members an entry may lack; the case without them in its text must read as empty
  // optionals, not as empty strings.
  bare_entry.pins[0].member = bare_entry.pins[0].archive = bare_entry.pins[0].os = std::nullopt;
  Manifest largest = without_feed;
  // 2^64 - 1, the largest value the field holds; one more is a fault in the next test.
  largest.pins[0].bytes = 18446744073709551615u;
  Manifest twice = without_feed;
  twice.pins.push_back(entry());
  Manifest escaped = without_feed;
  escaped.pins[0].url = "https://e/\xC3\xA9\n";

  // A feed that is left out and one that is null give the same record, and so does a release
  // within the feed. Two identical pins are both kept, as the reader does not look for repeats.
  const struct {
    std::string text;
    Manifest read;
  } cases[] = {
      {text_with(kEntry, kFeed), full()},
      // Any order, and an unknown member with a nested value (repeats inside it included).
      {"{\r\n\t" + kFeed.substr(1) + R"(, "extra": {"a": [1, {"b": null, "b": 2}]}, "pins": [)" +
           kEntry + R"(], "published": "2025-01-02", "sequence": 7, "schema": 1 } )",
       full()},
      {text_with(kEntry), without_feed},
      {text_with(kEntry, R"(,"tollix":null)"), without_feed},
      {text_with(kEntry, R"(,"tollix":{"beta":)" + kRelease + "}"), beta_only},
      {text_with(R"({"adapter_id":"acme","field_key":"acme_path","version":"0.97",)"
                 R"("url":"https://e/a.zip","sha256":"ab","bytes":1024})"),
       bare_entry},
      {text_with(entry_with("member", "null")),
       [&] {
         // A null member reads like one that is left out.
         Manifest m = without_feed;
         m.pins[0].member.reset();
         return m;
       }()},
      {text_with(entry_with("bytes", "18446744073709551615")), largest},
      {text_with(R"(["acme","acme_path","0.97","https://e/a.zip","ab",1024,"acme","zip","linux"])"),
       without_feed},
      {text_with(kEntry + "," + kEntry), twice},
      {text_with(entry_with("url", R"("https:\/\/e\/\u00e9\n")")), escaped},
      // The whole manifest and its feed as arrays.
      {R"([1,7,"2025-01-02",[)" + kEntry + R"(],[["1.2.0","https://e/t","cd","n"],null]])", full()},
      // No value rules: empty texts, no pins, zero numbers.
      {R"({"schema":0,"sequence":0,"published":"","pins":[]})", Manifest{}},
  };
  for (const auto& c : cases) {
    const auto read = read_manifest(c.text);
    // Stops the test before the record of a failed read is used; the reader's error is asked for
    // only on failure.
    ASSERT_TRUE(read) << c.text << "\n" << read.error().text();
    EXPECT_EQ(*read, c.read) << c.text;
  }
}

TEST(HostedManifest, FaultsGiveTheReadersTextAndPosition) {
  // The value of an unknown key nested `levels` deep.
  const auto nested = [](std::size_t levels) {
    return text_with(kEntry, R"(,"x":)" + std::string(levels, '[') + std::string(levels, ']'));
  };
  // The deepest text that still reads. With nested(128) below, it fixes the limit from both sides.
  ASSERT_TRUE(read_manifest(nested(127))) << "the manifest object and 127 arrays: 128 levels";

  // Most columns can be worked out from the 58 characters before the pin. The value of `bytes`
  // starts at 58 + 108 + 1 = 167, so `1024.0` ends at 172. Without `bytes` the entry closes at 58
  // + 145 = 203, where the missing field is noticed. For nested(128) the brackets start after
  // column 222, and the last opening one, level 129, is at 350.
  const std::pair<std::string, std::string> cases[] = {
      {text_with(entry_without("bytes")), "missing field `bytes` at line 1 column 203"},
      {text_with(kEntry, R"(,"tollix":{"stable":{"version":"1","url":"u","sha256":"s"}})"),
       "missing field `notes` at line 1 column 275"},
      {text_with(kEntry,
                 R"(,"tollix":{"stable":{"version":"1","url":"u","sha256":"s","notes":null}})"),
       "invalid type: null, expected a string at line 1 column 287"},
      {text_with(entry_with("bytes", "1024.0")),
       "invalid type: floating point `1024.0`, expected u64 at line 1 column 172"},
      {text_with(entry_with("bytes", "-1")),
       "invalid value: integer `-1`, expected u64 at line 1 column 168"},
      // Beyond 2^64-1 the number is a double; beyond a double it is no number at all.
      {text_with(entry_with("bytes", "18446744073709551616")),
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 186"},
      {text_with(entry_with("bytes", "1e400")), "number out of range at line 1 column 171"},
      {text_with(entry_with("bytes", "\"1024\"")),
       "invalid type: string \"1024\", expected u64 at line 1 column 172"},
      {text_with(R"(["acme","acme_path","0.97","https://e/a.zip","ab",1024,"acme","zip"])"),
       "invalid length 8, expected struct Entry with 9 elements at line 1 column 126"},
      {text_with(R"(["acme","acme_path","0.97","https://e/a.zip","ab",1024,"acme","zip",null,0])"),
       "trailing characters at line 1 column 132"},
      {R"({"Schema":1,"sequence":7,"published":"p","pins":[]})",
       "missing field `schema` at line 1 column 51"},
      {R"({"schema":1,"sequence":7,"published":"p","pins":[],"sequence":8})",
       "duplicate field `sequence` at line 1 column 61"},
      {text_with(kEntry) + " }", "trailing characters at line 1 column 220"},
      {nested(128), "recursion limit exceeded at line 1 column 350"},
      {R"({"schema":1,"sequence":7,"published":"p","pins":{}})",
       "invalid type: map, expected a sequence at line 1 column 50"},
      {R"("manifest")",
       "invalid type: string \"manifest\", expected struct Manifest at line 1 "
       "column 10"},
      {text_with(kEntry, R"(,"tollix":true)"),
       "invalid type: boolean `true`, expected struct Releases at line 1 column 231"},
      {text_with("7"), "invalid type: integer `7`, expected struct Entry at line 1 column 59"},
      {R"([1,7,"p",[]])",
       "invalid length 4, expected struct Manifest with 5 elements at line 1 "
       "column 12"},
      {text_with(kEntry, R"(,"tollix":[null])"),
       "invalid length 1, expected struct Releases with 2 elements at line 1 column 233"},
      {text_with(kEntry, R"(,"tollix":{"beta":["1","u","s"]})"),
       "invalid length 3, expected struct Release with 4 elements at line 1 column 248"},
      // Syntax faults, counted in lines.
      {"{\n  \"schema\": 1,\n  \"sequence\": 7,\n  \"published\": \"p\\q\"",
       "invalid escape at line 4 column 19"},
      {"{\n  \"schema\": 1,\n", "EOF while parsing an object at line 2 column 15"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = read_manifest(text);
    ASSERT_FALSE(read) << text;
    // The whole text is compared, position included, so a change of wording in the reader fails
    // here too.
    EXPECT_EQ(read.error().text(), error) << text;
  }
}

TEST(HostedManifest, EntryKeysMatchByteForByte) {
  // The number is the member's place in the array form; 9, one past the last, means no such
  // member. Other case, a trailing space, a mere prefix and a key of the outer manifest all count
  // as unknown.
  const std::pair<const char*, std::size_t> cases[] = {
      {"adapter_id", 0}, {"field_key", 1}, {"version", 2}, {"url", 3},   {"sha256", 4},
      {"bytes", 5},      {"member", 6},    {"archive", 7}, {"os", 8},    {"Bytes", 9},
      {"bytes ", 9},     {"", 9},          {"sha", 9},     {"schema", 9}};
  for (const auto& [key, field] : cases) EXPECT_EQ(hosted::entry_field(key), field) << key;
}

// First, so that the threads make the first call of the run.
TEST(MirrorList, BuiltOnceForThreadsAskingAtOnce) {
  constexpr int kThreads = 8;
  // Holds the threads until the eighth has arrived, so that their calls fall as close together as
  // possible.
  std::barrier start(kThreads);
  // Sized beforehand, so each thread writes only its own element and the vector never reallocates
  // under them.
  std::vector<const std::vector<MirrorArchive>*> seen(kThreads);
  std::vector<std::thread> threads;
  // `i` is captured by value, because the loop goes on changing it while the threads run; the rest
  // is shared by reference.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &mirror_archives();
      EXPECT_EQ(seen[i]->size(), 10u);
    });
  // The joins must come before `seen` is read below: they make the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  // Equal addresses, not just equal contents: every caller gets the one list.
  for (const auto* list : seen) EXPECT_EQ(list, seen[0]);

  const auto& list = mirror_archives();
  // Fatal, since front(), back() and the index 4 below need a list that is long enough.
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front().file_name, "eb138ae78513a1d88c7b9c6c2b4769d806908797.tar.gz");
  EXPECT_EQ(list[4].file_name, "OpenJDK21U-jdk_aarch64_mac_hotspot_21.0.12.1_1.tar.gz");
  EXPECT_EQ(list.back().file_name, "vbcc_target_m68k-amigaos.lha");
  for (const MirrorArchive& a : list) {
    // A SHA-256 digest in hex is 64 digits; the next check allows lower case only.
    EXPECT_EQ(a.digest.size(), 64u) << a.file_name;
    EXPECT_EQ(a.digest.find_first_not_of("0123456789abcdef"), std::string::npos) << a.file_name;
  }
}

TEST(MirrorList, LinesSplitAtTheirFirstSpace) {
  const std::vector<MirrorArchive> read = parse_mirror_list(
      "aa one two.zip\r\n"  // a second space stays in the name
      "no-space-here\r\n"   // gives nothing
      "bb lf-only.tar\n"
      "\r\n"
      "cc cr\rinside\r\n"
      "dd last-without-end");
  // The carriage return goes only as part of a line's end and stays inside a name. The last line
  // counts without an end, and the digest's length is not checked here.
  const std::vector<MirrorArchive> expected = {{"aa", "one two.zip"},
                                               {"bb", "lf-only.tar"},
                                               {"cc", "cr\rinside"},
                                               {"dd", "last-without-end"}};
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(parse_mirror_list("").empty());
}

}  // namespace manifest_records_test
