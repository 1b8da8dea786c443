// The project file's text and its record: what reads, what fails with which text and where,
// and the form the writer gives back.
#include <gtest/gtest.h>

#include <string>

#include "tollix/src/project/manifest.hpp"
#include "tollix/src/project/project.hpp"

namespace manifest_test {

using namespace project;

// One petcat target; `more` goes before its closing brace.
std::string target_text(const std::string& more = "") {
  // The target is 144 characters long without `more`, which must start with a comma when it is not
  // empty.
  return R"({"name":"t","machine":"c64","language":"basic","dialect":"commodore-basic-v2",)"
         R"("toolchain":"petcat","run_target":"vice-x64sc","entry":"main.bas")" +
         more + "}";
}

std::string manifest_text(const std::string& target = target_text(),
                          const std::string& version = "1", const std::string& name = "\"p\"") {
  // `version` and `name` are pasted in as raw JSON, which is why the default name carries its own
  // quotes and a case can pass `null` or `-1`. With the defaults the target starts at column 57.
  return R"({"version":)" + version + R"(,"name":)" + name +
         R"(,"default_target":"t","targets":[)" + target + "]}";
}

// Exactly the writer's form: two spaces a level, empty lists and maps on one line, members in the
// writer's order and a line feed at the end. The round trip compares bytes, so any change of
// layout here fails it.
const char* const kSample =
    "{\n"
    "  \"version\": 1,\n"
    "  \"name\": \"c64-basic-hello\",\n"
    "  \"default_target\": \"c64-basic\",\n"
    "  \"targets\": [\n"
    "    {\n"
    "      \"name\": \"c64-basic\",\n"
    "      \"machine\": \"c64\",\n"
    "      \"language\": \"basic\",\n"
    "      \"dialect\": \"commodore-basic-v2\",\n"
    "      \"toolchain\": \"petcat\",\n"
    "      \"run_target\": \"vice-x64sc\",\n"
    "      \"entry\": \"main.bas\",\n"
    "      \"source_roots\": [],\n"
    "      \"settings\": {}\n"
    "    }\n"
    "  ]\n"
    "}\n";

TEST(ManifestText, FaultsGiveTheReadersTextAndPosition) {
  // More arrays than the reader allows at any place. Inside the settings four levels are already
  // open (manifest, targets, target, settings), so the 125th bracket is level 129 and the fault
  // falls there, at column 216 + 125 = 341.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  // The version value starts at column 12, so `1.5` ends at 14. Text added to the target starts at
  // column 200: the second `"name"` ends at 206, before its value is read. A fault inside an asset
  // is reported without its cause, at the end of the whole asset: the unknown kind `folder` gives
  // only the general message. A byte order mark is not skipped, so it fails at column 1.
  const std::pair<std::string, std::string> cases[] = {
      {manifest_text(target_text(), "\"1\""),
       "invalid type: string \"1\", expected u32 at line 1 column 14"},
      {manifest_text(target_text(), "-1"),
       "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {manifest_text(target_text(), "1.5"),
       "invalid type: floating point `1.5`, expected u32 at line 1 column 14"},
      {manifest_text(target_text(), "true"),
       "invalid type: boolean `true`, expected u32 at line 1 column 15"},
      {manifest_text(target_text(R"(,"name":"u")")), "duplicate field `name` at line 1 column 206"},
      {manifest_text() + " x", "trailing characters at line 1 column 204"},
      {"\xEF\xBB\xBF" + manifest_text(), "expected value at line 1 column 1"},
      {manifest_text(target_text(R"(,"settings":{"x":)" + deep + "}")),
       "recursion limit exceeded at line 1 column 341"},
      {manifest_text(R"({"name":"t"})"), "missing field `machine` at line 1 column 68"},
      {manifest_text(R"(["t","c64"])"),
       "invalid length 2, expected struct Target with 13 elements at line 1 column 67"},
      {manifest_text(
           target_text(R"(,"distribution":{"format":"D64","disk_name":"A","disk_id":"ZQ"})")),
       "unknown variant `D64`, expected `d64` or `d81` at line 1 column 230"},
      {manifest_text(target_text(R"(,"distribution":["d64","A"])")),
       "invalid length 2, expected struct Distribution with 4 elements at line 1 column 226"},
      {manifest_text(target_text(R"(,"assets":[{"source":"x","kind":"folder"}])")),
       "data did not match any variant of untagged enum Repr at line 1 column 240"},
      {manifest_text(target_text(R"(,"assets":[7])")),
       "data did not match any variant of untagged enum Repr at line 1 column 211"},
      {manifest_text(target_text(), "1", "null"),
       "invalid type: null, expected a string at line 1 column 24"},
      {manifest_text(target_text(R"(,"source_roots":null)")),
       "invalid type: null, expected a sequence at line 1 column 219"},
      {manifest_text(target_text(R"(,"settings":[])")),
       "invalid type: sequence, expected a map at line 1 column 213"},
      {R"({"version":1,"name":"p","default_target":"t"})",
       "missing field `targets` at line 1 column 45"},
      {"[1,\"p\"]",
       "invalid length 2, expected struct ProjectManifest with 5 elements at line 1 "
       "column 7"},
      {"{\n  \"version\": 1,\n  \"name\": 2\n}",
       "invalid type: integer `2`, expected a string at line 3 column 11"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = ProjectManifest::deserialize(text);
    // Fatal, because error() may be asked for only when the read has failed.
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), error) << text;
  }
}

TEST(ManifestText, ValuesThatReadAndHowTheyComeBack) {
  // `source_roots` and `settings` are written even when empty, while assets, a distribution and a
  // command appear only when present. A command tells null from empty text, and run arguments do
  // not: an empty one is dropped. Equal keys are accepted only inside settings, where the last
  // wins; in the target itself they are a fault, as the test above shows.
  const struct {
    const char* what;
    std::string target_more;    // added to the target
    std::string written_lines;  // the target's lines after "entry" when written back
  } cases[] = {
      {"the samples' form, without source_roots and settings", "",
       "      \"source_roots\": [],\n      \"settings\": {}\n"},
      {"a bare-string asset is a file input without a name", R"(,"assets":["logo.koa"])",
       "      \"source_roots\": [],\n      \"assets\": [\n        {\n"
       "          \"source\": \"logo.koa\"\n        }\n      ],\n      \"settings\": {}\n"},
      {"kinds: file left out, folder-contents written, a one-key object accepted",
       R"(,"assets":[{"source":"a","kind":"file","name":"A"},)"
       R"({"source":"d","kind":{"folder-contents":null},"name":null}])",
       "      \"source_roots\": [],\n      \"assets\": [\n        {\n"
       "          \"source\": \"a\",\n          \"name\": \"A\"\n        },\n        {\n"
       "          \"source\": \"d\",\n          \"kind\": \"folder-contents\"\n        }\n"
       "      ],\n      \"settings\": {}\n"},
      {"a null command is absent", R"(,"command":null)",
       "      \"source_roots\": [],\n      \"settings\": {}\n"},
      {"an empty command stays", R"(,"command":"")",
       "      \"source_roots\": [],\n      \"settings\": {},\n      \"command\": \"\"\n"},
      {"empty run arguments are left out", R"(,"run_arguments":"")",
       "      \"source_roots\": [],\n      \"settings\": {}\n"},
      {"unknown keys anywhere outside settings are dropped",
       R"(,"colour":{"a":[1,{"b":null}]},"distribution":{"format":"d81","disk_name":"G",)"
       R"("disk_id":"ZQ","extra":1,"program_name":null})",
       "      \"source_roots\": [],\n      \"distribution\": {\n        \"format\": \"d81\",\n"
       "        \"disk_name\": \"G\",\n        \"disk_id\": \"ZQ\"\n      },\n"
       "      \"settings\": {}\n"},
      {"settings sorted by key at every level; of two equal keys the last",
       R"(,"settings":{"vasm":{"z":"1","a":[{"y":2,"b":1.5}],"a2":-3},"acme":{"p":"x","p":"y"}})",
       "      \"source_roots\": [],\n      \"settings\": {\n        \"acme\": {\n"
       "          \"p\": \"y\"\n        },\n        \"vasm\": {\n          \"a\": [\n"
       "            {\n              \"b\": 1.5,\n              \"y\": 2\n            }\n"
       "          ],\n          \"a2\": -3,\n          \"z\": \"1\"\n        }\n      }\n"},
      {"escapes: the control characters and a slash as it is",
       R"(,"source_roots":["a\/b\u0001\t\"\\"],"command":"\u00e9\b\f")",
       "      \"source_roots\": [\n        \"a/b\\u0001\\t\\\"\\\\\"\n      ],\n"
       "      \"settings\": {},\n      \"command\": \"\xC3\xA9\\b\\f\"\n"},
  };
  for (const auto& c : cases) {
    // Names the case in each failure of this round, as the comparisons below do not mention it.
    SCOPED_TRACE(c.what);
    // The added members come after `entry` in the input, in whatever order the case has them; the
    // writer puts them into its own order.
    const auto read = ProjectManifest::deserialize(manifest_text(target_text(c.target_more)));
    ASSERT_TRUE(read) << read.error();
    // Writing can fail as well, so its result is checked before the text is used.
    const auto written = serialize(*read);
    ASSERT_TRUE(written) << written.error();
    // The lines up to `entry` are the same for each case, so a case lists only what follows them.
    // The closing lines are added here, and `written_lines` has to end with a line feed.
    EXPECT_EQ(*written,
              "{\n  \"version\": 1,\n  \"name\": \"p\",\n  \"default_target\": \"t\",\n"
              "  \"targets\": [\n    {\n      \"name\": \"t\",\n      \"machine\": \"c64\",\n"
              "      \"language\": \"basic\",\n      \"dialect\": \"commodore-basic-v2\",\n"
              "      \"toolchain\": \"petcat\",\n      \"run_target\": \"vice-x64sc\",\n"
              "      \"entry\": \"main.bas\",\n" +
                  c.written_lines + "    }\n  ]\n}\n");
    // The written form reads back as the same record.
    EXPECT_EQ(ProjectManifest::deserialize(*written), read);
  }
}

TEST(ManifestText, TheSampleComesBackByteForByte) {
  const auto read = ProjectManifest::deserialize(kSample);
  ASSERT_TRUE(read) << read.error();
  // at() throws on an empty list, where an index would be undefined.
  EXPECT_EQ(read->targets.at(0).entry, Path("main.bas"));
  EXPECT_EQ(serialize(*read), kSample);

  // The same record as arrays in declaration order, with its white space at the end.
  const auto arrays = ProjectManifest::deserialize(
      R"([1,"c64-basic-hello","c64-basic",[["c64-basic","c64","basic","commodore-basic-v2",)"
      R"("petcat","vice-x64sc","","main.bas"]]])"
      " \r\n\t");
  // Members missing at the end of an array take their defaults: the manifest gives 4 of its 5
  // elements and the target 8 of its 13. A target of 2 is a fault above, since it stops before
  // members that are required.
  ASSERT_TRUE(arrays) << arrays.error();
  // The seventh element, an empty text between the run target and the entry, has to be there to
  // keep `main.bas` in its place. The object form simply leaves that member out.
  EXPECT_EQ(*arrays, *read);
}

TEST(ManifestText, FoldersAreWrittenOnlyWhenThereAreSome) {
  auto read = ProjectManifest::deserialize(manifest_text());
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->folders.empty());
  // An empty list leaves no trace in the text, unlike `source_roots`, which is written as `[]`.
  EXPECT_EQ(serialize(*read)->find("folders"), std::string::npos);
  read->folders = {"../libs", "/opt/c64"};
  // The text searched for runs on to the manifest's closing brace, so this also checks that the
  // folders come last, after the targets. Relative and absolute paths are written as they were
  // given.
  EXPECT_NE(serialize(*read)->find("  \"folders\": [\n    \"../libs\",\n    \"/opt/c64\"\n  ]\n}"),
            std::string::npos);
}

TEST(ManifestText, APathThatIsNotUtf8CannotBeWritten) {
  auto read = ProjectManifest::deserialize(manifest_text());
  ASSERT_TRUE(read);
  // The byte 0xFF occurs in no UTF-8 text, but a path can hold it. It is added to the record
  // directly, past the reader.
  read->targets[0].source_roots.push_back(Path("bad\xff"));
  // The whole write fails with this text; the path is neither skipped nor written with a
  // replacement character.
  EXPECT_EQ(serialize(*read).error(), "path contains invalid UTF-8 characters");
}

}  // namespace manifest_test
