// The editor's settings file: what the strict reader refuses as a whole, the exact layout the
// writer produces, and the atomic save into a private home folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "vessmer-editor/src/session/config_file.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace config_file_test {

using namespace session;
using session_test::TempHome;

// Each row carries its own fault, and the read must yield no config at all, so a caller cannot
// pick up half a file. A null is refused for the lists and for `focused_window`, though it unsets
// `theme`. The last row is the array form with seventeen values: the eleven written keys and the
// five session keys make sixteen, so the final 1 has no field to go to.
TEST(ConfigText, ReaderRefusesTheWholeFileOnOneFault) {
  const char* refused[] = {
      "",
      " \n\t",
      R"({"font_size": "15", "wrap": true})",
      R"({"indent_width": -2})",
      R"({"indent_width": 2.5})",
      R"({"font_size": 14, "font_size": 15})",
      R"({"recent_files": null})",
      R"({"windows": null})",
      R"({"focused_window": null})",
      R"({"keymap_profile": "Vim"})",
      R"({"keymap_profile": {"vim": 1}})",
      R"({"asm_extensions": ["asm", 7]})",
      R"({"wrap": 1})",
      R"({"help_page": false})",
      R"({"windows": [{"tabs": 3}]})",
      R"({"tabs": [{"panes": 1}]})",
      R"({"wrap": true} x)",
      "\xEF\xBB\xBF{}",
      R"({"wrap": true,})",
      R"({"wrap": /* no */ true})",
      R"("font_size")",
      R"([15, "vim", null, [], 0, [], 0, [], 4, false, null, true, true, [], null, null, 1])",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_config(text)) << text;
}

TEST(ConfigText, StoredPathsHoldingANulAreRefused) {
  // The messages are compared whole. A fault under `recent_files` or `windows` is led by that key,
  // while one under the top-level `tabs` starts at the record's field.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"recent_files": ["/a.s", "/secret\u0000.s"]})",
       "`recent_files`: invalid value: a path holding a NUL character"},
      {R"({"windows": [{"tabs": [{"title": "", "panes": {"Leaf": {"path": "/b\u0000"}}}]}]})",
       "`windows`: EditorLeaf.path: invalid value: a path holding a NUL character"},
      {R"({"tabs": [{"title": "", "panes": {"Leaf": {"path": "\u0000/c.s"}}}]})",
       "EditorLeaf.path: invalid value: a path holding a NUL character"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = parse_config(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), error);
  }
}

TEST(ConfigText, ReaderTakesMissingAndNullAsUnsetAndSkipsUnknownKeys) {
  // The text begins with a space and ends with CR LF, since whitespace may surround the root
  // value. The profile may be a string or an object with a null inside, so `{"vim": null}` means
  // the same as `"vim"`.
  auto read = parse_config(R"( {"theme": null, "font_size": 13.5, "extra": [1, {"a": []}],
      "keymap_profile": {"vim": null}, "indent_width": 3, "asm_extensions": [],
      "help_page": "tabs", "settings_page": "general", "recent_files": ["/a.s", "/b.s"]} )"
                           "\r\n");
  ASSERT_TRUE(read) << read.error();
  // Starting from a default config leaves `theme` unset, which is what its null must give.
  // Comparing the whole record also shows that `extra` left no trace.
  EditorConfig expected;
  expected.font_size = 13.5f;
  expected.keymap_profile = KeymapProfile::Vim;
  expected.indent_width = 3;
  // An empty list is a value of its own, distinct from an unset optional.
  expected.asm_extensions = std::vector<std::string>{};
  expected.help_page = "tabs";
  expected.settings_page = "general";
  expected.recent_files = {"/a.s", "/b.s"};
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(parse_config("{}"), EditorConfig{});

  // The array form holds the values in field order; the ones left out take their defaults.
  auto array = parse_config(R"([16, "standard", "dusk", [], 0, [], 0, [], null, true])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->font_size, 16.0f);
  EXPECT_EQ(array->keymap_profile, KeymapProfile::Standard);
  EXPECT_EQ(array->theme, "dusk");
  // By position, five session values follow the theme, then the ninth value, null, leaves the
  // indent unset and the tenth sets `wrap`. `help_page` lies past the end of the array.
  EXPECT_EQ(array->indent_width, std::nullopt);
  EXPECT_EQ(array->wrap, true);
  EXPECT_EQ(array->help_page, std::nullopt);
}

TEST(ConfigText, ReaderKeepsTheSessionKeysOfOlderFiles) {
  auto read = parse_config(R"({"windows": [
      {"tabs": [{"title": "", "panes": {"Leaf": {"path": "/a.s", "caret": 1, "scroll": 0,
        "focused": true}}}], "active_tab": 0, "groups": []},
      {"tabs": [], "active_tab": 0}],
    "focused_window": 1, "active_tab": 2,
    "tabs": [{"title": "old", "panes": {"Leaf": {"path": null, "caret": 0, "scroll": 0,
      "focused": false}}}],
    "groups": [{"id": 4, "name": "Game", "color_slot": 2, "collapsed": false}]})");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->windows.size(), 2u);
  EXPECT_EQ(read->windows[0].tabs.size(), 1u);
  EXPECT_EQ(read->focused_window, 1u);
  // The index is kept as given, although `tabs` holds a single entry, so code that uses it cannot
  // count on it being in range.
  EXPECT_EQ(read->active_tab, 2u);
  ASSERT_EQ(read->tabs.size(), 1u);
  EXPECT_EQ(read->tabs[0].title, "old");
  ASSERT_EQ(read->groups.size(), 1u);
  EXPECT_EQ(read->groups[0].name, "Game");

  // Only the settings keys are written back.
  auto written = write_config(*read);
  ASSERT_TRUE(written);
  // A plain text search is enough because no setting here has such a value; a `help_page` of
  // `tabs` would make the second search fail.
  EXPECT_EQ(written->find("windows"), std::string::npos);
  EXPECT_EQ(written->find("tabs"), std::string::npos);
}

TEST(ConfigText, WriterLaysOutElevenKeysInOrder) {
  EditorConfig only_size;
  // A whole number still gets its `.0`, and unset optionals are written as null rather than left
  // out. `recent_files` is a plain list, so it becomes `[]`. The comparison is exact, down to the
  // two-space indent and the absence of a final newline.
  only_size.font_size = 15;
  EXPECT_EQ(write_config(only_size), R"({
  "font_size": 15.0,
  "keymap_profile": null,
  "theme": null,
  "indent_width": null,
  "wrap": null,
  "asm_extensions": null,
  "basic_auto_line_numbers": null,
  "show_menu_bar": null,
  "recent_files": [],
  "settings_page": null,
  "help_page": null
})");

  EditorConfig full;
  // The value must be printed as a float: widened to double first, 0.1f would come out as
  // 0.10000000149011612.
  full.font_size = 0.1f;
  full.keymap_profile = KeymapProfile::Standard;
  full.theme = "say \"hi\"";
  full.indent_width = 2;
  full.wrap = false;
  full.asm_extensions = std::vector<std::string>{"asm", "s"};
  full.basic_auto_line_numbers = true;
  full.show_menu_bar = false;
  full.recent_files = {"/x.s"};
  full.settings_page = "Tab Groups";
  full.help_page = "vim";
  EXPECT_EQ(write_config(full), R"({
  "font_size": 0.1,
  "keymap_profile": "standard",
  "theme": "say \"hi\"",
  "indent_width": 2,
  "wrap": false,
  "asm_extensions": [
    "asm",
    "s"
  ],
  "basic_auto_line_numbers": true,
  "show_menu_bar": false,
  "recent_files": [
    "/x.s"
  ],
  "settings_page": "Tab Groups",
  "help_page": "vim"
})");
  EXPECT_EQ(parse_config(*write_config(full)), full);
}

// A size is printed with the fewest digits that still read back as the same float. One third takes
// eight: 0.3333333 would read as the float just below, so 0.33333334 is written. JSON has no
// infinity or NaN, so those become null.
TEST(ConfigText, FontSizeIsTheShortestTextThatReadsBack) {
  struct Case {
    float size;
    const char* text;
  };
  const Case cases[] = {{15.0f, "15.0"},
                        {13.5f, "13.5"},
                        {1.0f / 3.0f, "0.33333334"},
                        {40.0f, "40.0"},
                        {std::numeric_limits<float>::infinity(), "null"},
                        {std::numeric_limits<float>::quiet_NaN(), "null"}};
  for (const Case& c : cases) {
    EditorConfig config;
    config.font_size = c.size;
    auto written = write_config(config);
    ASSERT_TRUE(written);
    // The comma and newline belong to the prefix, so extra digits after the expected ones cannot
    // pass.
    EXPECT_TRUE(written->starts_with(std::string("{\n  \"font_size\": ") + c.text + ",\n"))
        << *written;
  }
  EditorConfig bad;
  // The byte 0xFF never occurs in UTF-8, so this theme has no JSON form and the writer reports
  // failure instead of giving text.
  bad.theme = "\xFF";
  EXPECT_FALSE(write_config(bad));
}

using ConfigFile = TempHome;

TEST_F(ConfigFile, MissingFileGivesDefaultsAndSaveCreatesTheFolder) {
  const ConfigLoad load = load_config(kEditorAppId);
  EXPECT_EQ(load.config, EditorConfig{});
  // A missing file is an ordinary first start: defaults, and no error to show.
  EXPECT_EQ(load.error, std::nullopt);

  EditorConfig config;
  config.font_size = 18;
  config.wrap = true;
  ASSERT_TRUE(save_config(kEditorAppId, config));
  EXPECT_EQ(config_text(), write_config(config));
  EXPECT_EQ(load_config(kEditorAppId).config, config);
  // Nothing temporary stays beside the file.
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(settings_folder())) {
    static_cast<void>(e);
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST_F(ConfigFile, DamagedFileIsReportedAndReadAsDefaults) {
  // The rows are an empty file, a wrong type and a text cut off before its closing brace.
  // `read_config_file` gives the same defaults as `load_config` but hands back the config alone,
  // without the reason.
  for (const char* text : {"", "{\"font_size\": \"big\"}", "{\"wrap\": true"}) {
    write_config_text(text);
    const ConfigLoad load = load_config(kEditorAppId);
    EXPECT_EQ(load.config, EditorConfig{}) << text;
    EXPECT_TRUE(load.error.has_value()) << text;
    EXPECT_EQ(read_config_file(kEditorAppId), EditorConfig{}) << text;
  }
  // A folder where the file should be is an I/O fault, not a missing file.
  std::filesystem::remove(config_path());
  // The name has to be free for the folder, and the loop left its last text there.
  std::filesystem::create_directory(config_path());
  EXPECT_TRUE(load_config(kEditorAppId).error.has_value());
}

// Renaming a finished temporary file over the link would swap the link for a plain file and leave
// the target stale, so the save has to work on the file the link leads to.
TEST_F(ConfigFile, SaveThroughALinkReplacesTheLinkedFile) {
  const auto elsewhere = home_ / "dotfiles";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(settings_folder());
  std::ofstream(elsewhere / "editor.json") << "{}";
  std::filesystem::create_symlink(elsewhere / "editor.json", config_path());

  EditorConfig config;
  config.theme = "dusk";
  ASSERT_TRUE(save_config(kEditorAppId, config));
  EXPECT_TRUE(std::filesystem::is_symlink(config_path()));
  EXPECT_EQ(file_text(elsewhere / "editor.json"), write_config(config));
}

TEST_F(ConfigFile, SaveFailsWhenTheFolderCannotBeMade) {
  std::filesystem::create_directories(home_ / ".config");
  // The parent folder exists, so a plain file can take the very name the save needs for its
  // folder.
  std::ofstream(settings_folder()) << "a file in the way";
  EXPECT_FALSE(save_config(kEditorAppId, EditorConfig{}));
  EXPECT_EQ(file_text(settings_folder()), "a file in the way");
}

}  // namespace config_file_test
