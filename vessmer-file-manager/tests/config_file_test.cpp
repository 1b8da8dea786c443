// The File Manager's settings file: its exact written bytes, the files it refuses and where,
// loading with defaults, and replacing it so that nothing half-written or planted is ever read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"

namespace config_file_test {

using config::Config;
using config::Place;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The bytes written for a default Config, with no newline after the brace. The two last places are
// written as null when unset, while other unset members, such as the theme, are left out. The text
// must end in a newline and a brace, since defaults_and cuts exactly those two characters.
constexpr const char* kDefaults =
    "{\n"
    "  \"bookmarks\": [],\n"
    "  \"recents\": [],\n"
    "  \"last_left\": null,\n"
    "  \"last_right\": null\n"
    "}";

// The defaults' four lines with these lines in place of the closing brace.
std::string defaults_and(const std::string& lines) {
  // Dropping the final newline and brace puts the comma directly after the last null. The caller's
  // lines bring their own two-space indent but no trailing newline.
  return std::string(kDefaults, std::string_view(kDefaults).size() - 2) + ",\n" + lines + "\n}";
}

// Whole texts are compared, so the order of members, the two-space indents, the empty lists on one
// line and the missing final newline are all part of the format. Each row is then read back and
// rendered again to show that writer and reader agree.
TEST(SettingsWriter, GivesTheFixedBytes) {
  Config example;
  example.bookmarks = {{"local", "C:\\"}};
  example.last_right = Place{"local", "C:\\"};
  example.file.exact_size = true;

  // The file record is left out while it equals its defaults and written in full as soon as one
  // value differs, so 300.5 in place of 300.0 brings out all its members.
  Config sized;
  sized.file.widths.name = 300.5f;

  // NaN is unequal to every number, its default of 96 included, so it counts as a change and
  // brings out the record. JSON has no NaN, hence the null in its place.
  Config nan_width;
  nan_width.file.widths.size = std::numeric_limits<float>::quiet_NaN();

  // Both are optional records that are present but hold nothing. They are written as {} so that
  // reading the file back can tell them from records that were never set.
  Config empty_records;
  empty_records.mega65 = config::Mega65Settings{};
  empty_records.run = config::RunSettings{};

  Config escapes;
  escapes.theme = "a\nb\tc\"d\\e/f\x1f\x7f\xc3\xa9";

  // The file record keeps its defaults here, so it is missing from the expected bytes although the
  // other records around it are written.
  Config everything;
  everything.recents = {{"ultimate:c64u", "/Usb0"}, {"local", "/home/ann"}};
  everything.last_left = Place{"local", "/home/ann"};
  everything.show_menu_bar = false;
  everything.sshfs_connections = {{"ann@host:/srv", "/mnt/srv"}};
  everything.mega65 = config::Mega65Settings{true};
  everything.run = config::RunSettings{};
  everything.run->floppy_drive = "df1";
  everything.run->ultimate_disk_mode = "mount-and-run";

  const struct {
    const char* what;
    Config config;
    std::string bytes;
  } cases[] = {
      {"the defaults", Config{}, kDefaults},
      {"the example", example,
       "{\n"
       "  \"bookmarks\": [\n"
       "    {\n"
       "      \"provider\": \"local\",\n"
       "      \"path\": \"C:\\\\\"\n"
       "    }\n"
       "  ],\n"
       "  \"recents\": [],\n"
       "  \"last_left\": null,\n"
       "  \"last_right\": {\n"
       "    \"provider\": \"local\",\n"
       "    \"path\": \"C:\\\\\"\n"
       "  },\n"
       "  \"file\": {\n"
       "    \"show_size\": true,\n"
       "    \"show_modified\": true,\n"
       "    \"show_permissions\": false,\n"
       "    \"show_type\": false,\n"
       "    \"exact_size\": true,\n"
       "    \"widths\": {\n"
       "      \"name\": 300.0,\n"
       "      \"size\": 96.0,\n"
       "      \"modified\": 176.0,\n"
       "      \"permissions\": 120.0,\n"
       "      \"type\": 104.0\n"
       "    }\n"
       "  }\n"
       "}"},
      {"one width off its default writes the whole file record", sized,
       defaults_and("  \"file\": {\n"
                    "    \"show_size\": true,\n"
                    "    \"show_modified\": true,\n"
                    "    \"show_permissions\": false,\n"
                    "    \"show_type\": false,\n"
                    "    \"exact_size\": false,\n"
                    "    \"widths\": {\n"
                    "      \"name\": 300.5,\n"
                    "      \"size\": 96.0,\n"
                    "      \"modified\": 176.0,\n"
                    "      \"permissions\": 120.0,\n"
                    "      \"type\": 104.0\n"
                    "    }\n"
                    "  }")},
      {"a NaN width differs from its default and is written null", nan_width,
       defaults_and("  \"file\": {\n"
                    "    \"show_size\": true,\n"
                    "    \"show_modified\": true,\n"
                    "    \"show_permissions\": false,\n"
                    "    \"show_type\": false,\n"
                    "    \"exact_size\": false,\n"
                    "    \"widths\": {\n"
                    "      \"name\": 300.0,\n"
                    "      \"size\": null,\n"
                    "      \"modified\": 176.0,\n"
                    "      \"permissions\": 120.0,\n"
                    "      \"type\": 104.0\n"
                    "    }\n"
                    "  }")},
      {"records set with nothing in them", empty_records,
       defaults_and("  \"mega65\": {},\n  \"run\": {}")},
      {"escapes only where needed", escapes,
       defaults_and("  \"theme\": \"a\\nb\\tc\\\"d\\\\e/f\\u001f\x7f\xc3\xa9\"")},
      {"every member in its order", everything,
       "{\n"
       "  \"bookmarks\": [],\n"
       "  \"recents\": [\n"
       "    {\n"
       "      \"provider\": \"ultimate:c64u\",\n"
       "      \"path\": \"/Usb0\"\n"
       "    },\n"
       "    {\n"
       "      \"provider\": \"local\",\n"
       "      \"path\": \"/home/ann\"\n"
       "    }\n"
       "  ],\n"
       "  \"last_left\": {\n"
       "    \"provider\": \"local\",\n"
       "    \"path\": \"/home/ann\"\n"
       "  },\n"
       "  \"last_right\": null,\n"
       "  \"show_menu_bar\": false,\n"
       "  \"sshfs_connections\": [\n"
       "    {\n"
       "      \"remote\": \"ann@host:/srv\",\n"
       "      \"mount_point\": \"/mnt/srv\"\n"
       "    }\n"
       "  ],\n"
       "  \"mega65\": {\n"
       "    \"connect_warning_seen\": true\n"
       "  },\n"
       "  \"run\": {\n"
       "    \"floppy_drive\": \"df1\",\n"
       "    \"ultimate_disk_mode\": \"mount-and-run\"\n"
       "  }\n"
       "}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::render_config(c.config), c.bytes) << c.what;
    // What is written reads back the same, but for a NaN width: null is no number.
    if (!(c.config.file.widths == c.config.file.widths)) continue;
    auto back = config::parse_config(c.bytes);
    // This has to stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(back) << c.what << ": " << back.error().text();
    EXPECT_EQ(config::render_config(*back), c.bytes) << c.what;
  }
}

TEST(SettingsWriter, TextSizesInPlainOrScientificNotation) {
  // Whole numbers keep a ".0" so that they stay recognizable as fractions. The switch to an
  // exponent on the small side lies between 0.000001 and 1e-7. Positive exponents carry a plus
  // sign, negative zero keeps its sign, and infinity becomes null because JSON cannot hold it.
  const std::pair<float, const char*> cases[] = {
      {16.0f, "16.0"},
      {12.5f, "12.5"},
      {1e13f, "1e+13"},
      {0.000001f, "0.000001"},
      {1e-7f, "1e-7"},
      {-0.0f, "-0.0"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& [size, text] : cases) {
    Config c;
    c.font_size = size;
    EXPECT_EQ(config::render_config(c), defaults_and(std::string("  \"font_size\": ") + text))
        << text;
  }
}

TEST(SettingsReader, RefusesBadFilesWithWhereTheyFailed) {
  // The column counts from 1 and names the last byte read when the fault was found. In {"file":
  // null} that is 13, the final letter of null; for a repeated "theme" it is 22, the closing quote
  // of the second key; for empty text it is 0. With nested brackets the 129th opening one is
  // refused before any closing one is read.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[]", "invalid type: sequence, expected struct Config at line 1 column 2"},
      {"\"x\"", "invalid type: string \"x\", expected struct Config at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {std::string(129, '[') + std::string(129, ']'),
       "recursion limit exceeded at line 1 column 129"},
      {R"({"file": null})", "invalid type: null, expected struct FileSettings at line 1 column 13"},
      // Places are read once the object has ended, so their faults point at its end.
      {R"({"bookmarks": null})", "invalid type: null, expected a sequence at line 1 column 19"},
      {R"({"sshfs_connections": {}})",
       "invalid type: map, expected a sequence at line 1 column 24"},
      {R"({"theme": "a", "theme": "b"})", "duplicate field `theme` at line 1 column 22"},
      {R"({"recents": [], "recents": []})", "duplicate field `recents` at line 1 column 25"},
      // A fault inside a place is found once the whole object has been read.
      {"{\n  \"recents\": [\n    {\"provider\": \"local\"}\n  ],\n  \"theme\": \"x\"\n}",
       "missing field `path` at line 6 column 1"},
      {R"({"last_left": 7, "file": {}})",
       "invalid type: integer `7`, expected struct Place at line 1 column 28"},
      {R"({"last_left": ["local"]})",
       "invalid length 1, expected struct Place with 2 elements at line 1 column 24"},
      {R"({"last_left": ["local", "/", "x"]})",
       "invalid length 3, expected 2 elements in sequence at line 1 column 34"},
      {R"({"sshfs_connections": [{}]})", "missing field `remote` at line 1 column 25"},
      {R"({"sshfs_connections": [{"mount_point": "/m"}]})",
       "missing field `remote` at line 1 column 44"},
      {R"({"sshfs_connections": [["a"]]})",
       "invalid length 1, expected struct SshfsConnection with 2 elements at line 1 column 28"},
      {R"({"sshfs_connections": [["a", "b", "c"]]})", "trailing characters at line 1 column 35"},
      {R"({"file": [true, true, false, false, false, {}, 1]})",
       "trailing characters at line 1 column 48"},
      {R"({"file": {"show_size": null}})",
       "invalid type: null, expected a boolean at line 1 column 27"},
      {R"({"file": {"widths": null}})",
       "invalid type: null, expected struct ColumnWidths at line 1 column 24"},
      {R"({"file": {"widths": {"name": "1"}}})",
       "invalid type: string \"1\", expected a number at line 1 column 32"},
      {R"({"font_size": 1e400})", "number out of range at line 1 column 19"},
      {R"({"font_size": "15"})",
       "invalid type: string \"15\", expected a number at line 1 column 18"},
      {R"({"show_menu_bar": 1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 19"},
      {R"({"mega65": {"connect_warning_seen": null}})",
       "invalid type: null, expected a boolean at line 1 column 40"},
      {R"({"mega65": 1})",
       "invalid type: integer `1`, expected struct Mega65Settings at line 1 column 12"},
      {R"({"run": {"amiga": 3}})",
       "invalid type: integer `3`, expected a string at line 1 column 19"},
      {R"({"run": "amiga"})",
       "invalid type: string \"amiga\", expected struct RunSettings at line 1 column 15"},
  };
  for (const auto& [text, error] : cases) {
    // Only the text of the error is compared, so wording and position are both fixed. A change in
    // the order in which members are checked would show up as a different column.
    const auto read = config::parse_config(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), error) << text;
  }
}

// Counterpart to the refusals: unknown keys are skipped, even when repeated, while a repeated
// known key is an error. For the optional members null means unset, but the file record must not
// be null.
TEST(SettingsReader, SkipsWhatItDoesNotKnowAndTakesDefaults) {
  // A record may also be written as an array of its members in order. [false] sets the first one,
  // show_size, and the members not reached keep their defaults.
  Config with_file_flag;
  with_file_flag.file.show_size = false;
  // 1e39 is too large for a float but fits a double, so it is accepted and becomes infinity. 1e400
  // does not fit a double either and is refused in the test above.
  Config wide;
  wide.font_size = std::numeric_limits<float>::infinity();
  Config places;
  places.last_left = Place{"local", "/x"};
  places.recents = {{"local", "/a"}, {"local", "/b"}};
  // The mega65 object holds only keys that are skipped, yet the object itself is there, so the
  // record is set and empty. A null in its place would leave it unset.
  Config legacy;
  legacy.mega65 = config::Mega65Settings{};
  const struct {
    const char* text;
    Config expected;
  } cases[] = {
      {R"({"file": {}})", Config{}},
      {R"({"theme": null, "mega65": null, "run": null, "last_left": null})", Config{}},
      {R"({"x": 1, "x": [2, {"y": 3}], "file": {"junk": 1, "junk": 2}})", Config{}},
      {R"({"file": [false]})", with_file_flag},
      {R"({"font_size": 1e39})", wide},
      {R"({"recents": [["local", "/a"], {"path": "/b", "provider": "local"}],
           "last_left": ["local", "/x"]})",
       places},
      // The older layout's keys are the migration's; this reader skips them.
      {R"({"ultimate_hosts": [{"host": "c64u"}], "apollo_hosts": [],
           "mega65": {"tool": "/opt/mega65_ftp", "address": "10.0.0.65"}})",
       legacy},
  };
  for (const auto& c : cases) {
    const auto read = config::parse_config(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().text();
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  // Index 6 is the row with the older keys; inserting a row before it means changing this number.
  // Rendering shows that the skipped keys are not carried into a newly written file.
  const auto legacy_read = config::parse_config(cases[6].text);
  ASSERT_TRUE(legacy_read);
  EXPECT_EQ(config::render_config(*legacy_read), defaults_and("  \"mega65\": {}"));
}

// Entries are the same only if both remote and mount point match. Saving puts an entry at the
// front, removes its earlier copy, and drops entries from the old end once the list is full.
TEST(SettingsList, RemoteMountsNewestFirstOnceAndAtMostTwenty) {
  Config c;
  for (int i = 0; i < 5; ++i)
    config::save_sshfs_connection(c, {"r" + std::to_string(i), "/m" + std::to_string(i)});
  // The list was r4, r3, r2, r1, r0. Saving r2 again moves it forward instead of adding a sixth
  // entry, which gives r2, r4, r3, r1, r0.
  config::save_sshfs_connection(c, {"r2", "/m2"});
  ASSERT_EQ(c.sshfs_connections.size(), 5u);
  EXPECT_EQ(c.sshfs_connections[0].remote, "r2");
  EXPECT_EQ(c.sshfs_connections[1].remote, "r4");
  // The same remote on another mount point is another entry.
  config::save_sshfs_connection(c, {"r2", "/other"});
  EXPECT_EQ(c.sshfs_connections.size(), 6u);
  // All thirty remotes differ, so each save adds an entry. The last twenty remain, n29 down to
  // n10, and everything saved earlier has been pushed out.
  for (int i = 0; i < 30; ++i) config::save_sshfs_connection(c, {"n" + std::to_string(i), "/n"});
  ASSERT_EQ(c.sshfs_connections.size(), config::kMostSshfsConnections);
  EXPECT_EQ(c.sshfs_connections.front().remote, "n29");
  EXPECT_EQ(c.sshfs_connections.back().remote, "n10");

  // Twenty entries have indexes 0 to 19, so 20 is just past the end: the call reports false and
  // removes nothing.
  EXPECT_FALSE(config::remove_sshfs_connection(c, 20));
  EXPECT_TRUE(config::remove_sshfs_connection(c, 0));
  EXPECT_EQ(c.sshfs_connections.front().remote, "n28");
  EXPECT_EQ(c.sshfs_connections.size(), 19u);
}

// The name next to the target under which this process writes its new bytes before renaming them
// into place. Tests use it to plant obstacles there, so it must match the writer's own scheme,
// process id included.
std::string temp_name(const std::filesystem::path& target) {
  return target.string() + ".tmp-" + std::to_string(::getpid());
}

// Used to tell a replaced file from one left alone. The new file is made while the old one still
// exists, so the two cannot share a number and a rename shows as a change. Gives 0 when the file
// cannot be examined.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Loading hands back a usable Config in each case. A file that does not exist is a normal first
// start and gives defaults without an error; a file that exists but cannot be used gives defaults
// together with an error, so the caller can hold back from saving over it.
TEST(SettingsFile, LoadsWithDefaultsAndNamesWhatWentWrong) {
  TempFolder folder;
  const std::string path = folder / "config.json";
  const auto missing = config::load(folder / "no/such/config.json");
  EXPECT_EQ(missing.config, Config{});
  EXPECT_FALSE(missing.error);

  // In the first row 0xe9 stands alone before a quote, which is not a complete UTF-8 sequence. It
  // is reported as an encoding fault, with no line or column.
  const std::pair<std::string, std::string> bad[] = {
      {"{\"theme\": \"caf\xe9\"}", "stream did not contain valid UTF-8"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid type: sequence, expected struct Config at line 1 column 2"},
  };
  for (const auto& [text, error] : bad) {
    write_text(path, text);
    const auto loaded = config::load(path);
    EXPECT_EQ(loaded.config, Config{}) << error;
    EXPECT_EQ(loaded.error, error);
  }
  std::filesystem::remove(path);
  // A folder at the path exists but cannot be read as a file, so it must not be taken for a
  // missing one. Only the presence of an error is checked, not its wording.
  std::filesystem::create_directory(path);
  EXPECT_TRUE(config::load(path).error);
}

// The writer puts the bytes in a temporary file beside the target and renames it over the target.
// The steps below cover what can stand at either name, and what must remain when the write fails.
TEST(SettingsFile, ReplacementMakesFoldersFollowsLinksAndNeverWritesThroughAPlantedName) {
  TempFolder folder;
  Config c;
  c.theme = "amber";
  const std::string bytes = config::render_config(c);

  // Missing folders are made first.
  const std::filesystem::path deep = folder / "a/b/config.json";
  ASSERT_TRUE(config::write_config_json(deep, c));
  EXPECT_EQ(read_text(deep), bytes);

  // A link stays a link; the file it names gets the bytes and keeps its mode.
  const std::string real = folder / "real.json";
  write_text(real, "{}");
  ::chmod(real.c_str(), 0640);
  const std::string link = folder / "config.json";
  std::filesystem::create_symlink(real, link);
  // Renaming onto the link itself would replace the link with a plain file, so the writer has to
  // work on the file the link names.
  ASSERT_TRUE(config::write_config_json(link, c));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_text(real), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A link planted at the temporary name is removed, never written through.
  const std::string victim = folder / "victim";
  write_text(victim, "keep");
  const std::filesystem::path plain = folder / "plain.json";
  std::filesystem::create_symlink(victim, temp_name(plain));
  // If the writer merely opened the temporary name, it would follow the link and overwrite the
  // victim's "keep".
  ASSERT_TRUE(config::write_config_json(plain, c));
  EXPECT_EQ(read_text(victim), "keep");
  EXPECT_EQ(read_text(plain), bytes);
  // symlink_status does not follow links, so a leftover link would be noticed here even if it
  // pointed nowhere.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp_name(plain))));
  ASSERT_EQ(::stat(plain.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new settings file is private";

  // A folder planted there fails the write; the old bytes stay.
  std::filesystem::create_directory(temp_name(plain));
  write_text(folder / temp_name(plain) + "/inside", "x");
  // The theme differs from the one on disk, so a write that went through by mistake would change
  // the bytes compared below.
  Config other;
  other.theme = "green";
  EXPECT_FALSE(config::write_config_json(plain, other));
  EXPECT_EQ(read_text(plain), bytes);

  // A failing rename (a folder holding a file in the target's place) leaves no temporary file.
  const std::filesystem::path taken = folder / "taken.json";
  std::filesystem::create_directory(taken);
  write_text(taken.string() + "/inside", "x");
  // By the time the rename fails the temporary file has been written, so the failure path has to
  // remove it as well as report the error.
  EXPECT_FALSE(config::write_config_json(taken, c));
  EXPECT_EQ(read_text(taken.string() + "/inside"), "x");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp_name(taken))));

  // A path without a file name.
  const auto nameless = config::write_config_json(folder / "new/", c);
  // The path ends in a slash, so its last component is empty and there is no name to build a
  // temporary file from. The error is compared as text, apart from the faults of the system calls
  // above.
  ASSERT_FALSE(nameless);
  EXPECT_EQ(nameless.error(), "config path has no file name");
}

// A child process saves two settings in turn without pause and is killed at varying moments.
// Because a rename swaps the whole file in one step, a reader must find one complete version or
// the other.
TEST(SettingsFile, AKilledSaveLeavesTheOldBytesOrTheNewNeverAMix) {
  TempFolder folder;
  const std::filesystem::path path = folder / "config.json";
  Config a;
  // The two themes differ in both letter and length, so a truncated file or a mix of old and new
  // bytes matches neither expected text.
  a.theme = std::string(20000, 'a');
  Config b;
  b.theme = std::string(30000, 'b');
  b.file.exact_size = true;
  ASSERT_TRUE(config::write_config_json(path, a));
  const std::string old_bytes = config::render_config(a);
  const std::string new_bytes = config::render_config(b);
  // The fixed seed repeats the same series of delays in each run, though the point at which the
  // kill lands still depends on scheduling.
  std::mt19937 random(20261229);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the parent's checks. It starts
      // with b, the version not on disk in the first round.
      for (bool flip = false;; flip = !flip)
        static_cast<void>(config::write_config_json(path, flip ? a : b));
    }
    // Waits of 0 to 2999 microseconds spread the kills over the stages of a save, including before
    // the first one has begun.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(child, SIGKILL);
    // Waiting until the child has ended makes sure that no late rename can change the file while
    // it is being read.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = read_text(path);
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "round " << round << ": " << now.size();
  }
  // The next writer sweeps what the killed ones left.
  ASSERT_TRUE(config::write_config_json(path, a));
  // The leftovers bear the process ids of the killed children, not that of this process. Finding
  // config.json alone therefore shows that the sweep also covers temporary files of other
  // processes.
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().filename(), "config.json");
}

// A hosted pane shares the file with the program around it. It takes settings from the file but
// not places, and on saving it puts back its own settings while leaving the file's theme and
// places as they are.
TEST(SettingsFile, AHostedPaneMergesItsFiveSettingsAndSkipsAnUnchangedFile) {
  TempFolder folder;
  const std::filesystem::path path = folder / "config.json";
  Config on_disk;
  on_disk.theme = "amber";
  on_disk.recents = {{"local", "/disk"}};
  on_disk.show_menu_bar = false;
  // Lies below kNarrowestColumn, so the merge has to raise it.
  on_disk.file.widths.name = 20;
  ASSERT_TRUE(config::write_config_json(path, on_disk));

  // The pane starts from the defaults with the file's settings, its narrow width widened.
  const auto loaded = config::load(path);
  ASSERT_FALSE(loaded.error);
  Config pane;
  config::merge_settings(pane, loaded.config);
  EXPECT_EQ(pane.file.widths.name, config::kNarrowestColumn);
  EXPECT_TRUE(pane.recents.empty());
  EXPECT_FALSE(pane.show_menu_bar);

  // The pane changes three things, but only the text size may reach the file. Its recents and
  // theme exist to show that they are held back.
  pane.recents = {{"local", "/pane"}};
  pane.theme = "green";
  pane.font_size = 17;
  ASSERT_TRUE(config::save_hosted(path, pane));
  const auto saved = config::load(path);
  ASSERT_FALSE(saved.error);
  EXPECT_EQ(saved.config.theme, "amber");
  EXPECT_EQ(saved.config.recents, on_disk.recents);
  EXPECT_EQ(saved.config.show_menu_bar, false);
  EXPECT_EQ(saved.config.font_size, 17.0f);
  // The file held 20. The pane had widened its copy on merging, and saving writes that widened
  // value back.
  EXPECT_EQ(saved.config.file.widths.name, config::kNarrowestColumn);

  // Nothing changed: the file is not replaced.
  const ino_t before = inode_of(path);
  // The merged settings equal what the file already holds, so the save succeeds without a rename
  // and the inode stays the same. Changing one flag afterwards is enough to bring a replacement.
  ASSERT_TRUE(config::save_hosted(path, pane));
  EXPECT_EQ(inode_of(path), before);
  pane.file.show_type = true;
  ASSERT_TRUE(config::save_hosted(path, pane));
  EXPECT_NE(inode_of(path), before);

  // A deleted file is written again from the defaults and the pane's settings.
  std::filesystem::remove(path);
  ASSERT_TRUE(config::save_hosted(path, pane));
  Config expected;
  config::merge_settings(expected, pane);
  // merge_settings copies the theme along with the rest, but a hosted save does not write it. With
  // the file gone there is no earlier theme to keep, so none is expected.
  expected.theme.reset();
  EXPECT_EQ(config::load(path).config, expected);

  // A file that cannot be read is never written.
  write_text(path, "{\"theme\": ");
  // The save needs the current contents to merge into. When they cannot be parsed it fails and
  // leaves the broken text in place, since writing would replace whatever the user had there.
  EXPECT_FALSE(config::save_hosted(path, pane));
  EXPECT_EQ(read_text(path), "{\"theme\": ");
}

TEST(SettingsFile, EachSurfaceSavesByItsRuleAndABlockedOneNever) {
  TempFolder folder;
  const std::filesystem::path path = folder / "config.json";
  Config on_disk;
  on_disk.theme = "amber";
  on_disk.bookmarks = {{"local", "/disk"}};
  // Each row starts from these bytes, so a row that expects them back is one in which nothing may
  // be written.
  const std::string disk_bytes = config::render_config(on_disk);

  Config pane;
  pane.bookmarks = {{"local", "/pane"}};
  pane.theme = "green";
  pane.font_size = 18;
  // For the hosted pane only the text size crosses over; its bookmark and its theme stay out of
  // the file.
  Config merged = on_disk;
  merged.font_size = 18;
  // The own window read an empty file; what it changed since goes into the file as it is.
  Config own = on_disk;
  // The pane is compared with a default Config, so its bookmark counts as added and joins the
  // file's own after /disk. Theme and text size count as changed and replace the file's values.
  own.bookmarks.push_back({"local", "/pane"});
  own.theme = "green";
  own.font_size = 18;

  using config::Surface;
  const struct {
    const char* what;
    Surface surface;
    bool has_path;
    config::SaveBlocks blocks;
    std::string bytes;  // the file afterwards
  } cases[] = {
      {"surface 0 writes nothing", Surface::ReadOnly, true, {}, disk_bytes},
      {"no home folder, no path", Surface::OwnWindow, false, {}, disk_bytes},
      {"unreadable at start",
       Surface::OwnWindow,
       true,
       {"EOF while parsing a value", {}},
       disk_bytes},
      {"migration failed", Surface::WorkbenchPane, true, {{}, "Could not migrate"}, disk_bytes},
      {"a hosted pane merges", Surface::WorkbenchPane, true, {}, config::render_config(merged)},
      {"the owner writes what it changed since it read, into the file's record",
       Surface::OwnWindow,
       true,
       {},
       config::render_config(own)},
  };
  for (const auto& c : cases) {
    write_text(path, disk_bytes);
    // A new default Config for each row stands for a window that read an empty file, and keeps one
    // row's save from affecting the next.
    Config last_read;
    const auto saved = config::save_settings(
        c.surface, c.has_path ? std::optional(path) : std::nullopt, pane, last_read, c.blocks);
    // A save that is held back still counts as a success: a read-only surface, a missing path or a
    // block is no error of the save itself. Only the bytes on disk tell the rows apart.
    EXPECT_TRUE(saved) << c.what;
    EXPECT_EQ(read_text(path), c.bytes) << c.what;
  }

  // The pane's start: the file's settings, none of its places; nothing without a path.
  write_text(path, disk_bytes);
  const auto started = config::start_hosted(path);
  EXPECT_FALSE(started.error);
  EXPECT_EQ(started.config.theme, "amber");
  EXPECT_TRUE(started.config.bookmarks.empty());
  EXPECT_EQ(config::start_hosted(std::nullopt).config, Config{});
  write_text(path, "[]");
  // The reader's message is passed on unchanged, so the pane can show where the file is at fault.
  EXPECT_EQ(config::start_hosted(path).error,
            "invalid type: sequence, expected struct Config at line 1 column 2");
}

// Each window writes only what it has changed since it last read or saved, merged into the file as
// it is now. Writing its whole memory instead would undo what the other window saved in between.
TEST(SettingsFile, TwoOwnWindowsOnOneFileKeepEachOthersChanges) {
  TempFolder folder;
  const std::filesystem::path path = folder / "config.json";
  Config start;
  start.bookmarks = {{"local", "/old"}};
  start.recents = {{"local", "/r1"}, {"local", "/r2"}};
  start.font_size = 15;
  write_text(path, config::render_config(start));

  // Both windows start on the same file.
  struct Window {
    // The current settings and the state they are compared with; the difference between the two is
    // what a save carries into the file.
    Config memory;
    Config as_read;
  };
  // Both copies start out equal, so a newly opened window has nothing to save. EXPECT is used
  // because the fatal ASSERT forms cannot stand in a function that returns a value.
  const auto open_window = [&] {
    const config::Loaded loaded = config::load(path);
    EXPECT_FALSE(loaded.error);
    return Window{loaded.config, loaded.config};
  };
  const auto save = [&](Window& w) {
    ASSERT_TRUE(config::save_own(path, w.memory, w.as_read));
    const config::Loaded now = config::load(path);
    EXPECT_FALSE(now.error) << "the file stays valid";
  };
  // Removes any earlier entry for the place before putting it at the front, so the list stays free
  // of duplicates and a visited folder moves forward instead of appearing twice.
  const auto open_folder = [](Window& w, Place place, bool left) {
    std::erase(w.memory.recents, place);
    w.memory.recents.insert(w.memory.recents.begin(), place);
    (left ? w.memory.last_left : w.memory.last_right) = place;
  };
  Window one = open_window();
  Window two = open_window();

  // A bookmark in each (window two also drops the old one), then a folder change in each.
  one.memory.bookmarks.push_back({"local", "/one"});
  save(one);
  // Window two has not seen /one. Its change is read as "drop /old, add /two", so the file goes
  // from /old, /one to /one, /two rather than losing window one's bookmark.
  two.memory.bookmarks = {{"local", "/two"}};
  two.memory.font_size = 18;
  save(two);
  open_folder(one, {"local", "/f1"}, true);
  save(one);
  open_folder(two, {"local", "/f2"}, false);
  save(two);
  open_folder(one, {"local", "/r2"}, true);
  save(one);

  const Config file = config::load(path).config;
  EXPECT_EQ(file.bookmarks, (std::vector<Place>{{"local", "/one"}, {"local", "/two"}}));
  // Starting from /r1, /r2, the three folder changes give /f1, /r1, /r2, then /f2, /f1, /r1, /r2,
  // and finally /r2 moves from the end to the front. Window one never had /f2 in its memory, yet
  // the entry survives.
  EXPECT_EQ(
      file.recents,
      (std::vector<Place>{{"local", "/r2"}, {"local", "/f2"}, {"local", "/f1"}, {"local", "/r1"}}));
  EXPECT_EQ(file.last_left, (Place{"local", "/r2"}));
  EXPECT_EQ(file.last_right, (Place{"local", "/f2"}));
  EXPECT_EQ(file.font_size, 18) << "window one never changed the text size";

  // A save that changes nothing writes nothing, though the file differs from the window.
  const auto before = std::filesystem::last_write_time(path);
  // Setting the time back an hour makes any rewrite visible, even on a file system with coarse
  // time stamps.
  std::filesystem::last_write_time(path, before - std::chrono::hours(1));
  // Read back rather than computed, since the file system may round the time it stores.
  const auto aged = std::filesystem::last_write_time(path);
  save(one);
  // Window two's last change put /f2 first, before window one put /r2 there. If that change were
  // still counted as unsaved, this call would move /f2 ahead of /r2 again and rewrite the file.
  save(two);
  EXPECT_EQ(std::filesystem::last_write_time(path), aged);
}

TEST(SettingsFile, TheOwnWindowsNewestFirstListsMergeByWhatItPutFirst) {
  const Place a{"local", "/a"}, b{"local", "/b"}, c{"local", "/c"}, x{"local", "/x"};
  // In each row, read is the list both sides began with, mine the window's list now, and file what
  // is on disk. Moving c to the front of a, b, c takes it out of its old position in the file and
  // puts it before x. In the last row a is missing from the file and the window did not put it
  // first, so it stays gone.
  const struct {
    const char* what;
    std::vector<Place> read, mine, file, merged;
  } cases[] = {
      {"unchanged keeps the file's", {a, b}, {a, b}, {x, a, b}, {x, a, b}},
      {"a new entry goes first", {a, b}, {c, a, b}, {x, a, b}, {c, x, a, b}},
      {"an entry moved first", {a, b, c}, {c, a, b}, {x, a, b, c}, {c, x, a, b}},
      {"an entry removed", {a, b, c}, {a, c}, {x, a, b, c}, {x, a, c}},
      {"the file dropped one the window kept", {a, b}, {c, a, b}, {b}, {c, b}},
  };
  for (const auto& t : cases) {
    Config file, read, mine;
    file.recents = t.file;
    read.recents = t.read;
    mine.recents = t.mine;
    // The first argument is changed in place; the other two only say what the window did.
    config::merge_changes(file, read, mine);
    EXPECT_EQ(file.recents, t.merged) << t.what;
  }
  // Never more than the list holds.
  Config file, read, mine;
  // With nothing in read, a and b both count as new and go first in their own order. That would
  // make 22 entries, so the list is cut to kMostRecents from its old end, which leaves /f0 at
  // index 2.
  for (int n = 0; n < 20; ++n) file.recents.push_back({"local", "/f" + std::to_string(n)});
  mine.recents = {a, b};
  config::merge_changes(file, read, mine);
  ASSERT_EQ(file.recents.size(), config::kMostRecents);
  EXPECT_EQ(file.recents[0], a);
  EXPECT_EQ(file.recents[2], (Place{"local", "/f0"}));
}

TEST(SettingsFile, MergeWidensEveryColumnToItsNarrowest) {
  Config source;
  // NaN is neither below nor above any number, so a plain test for "narrower than 56" would let it
  // through. Negative infinity and 10 are raised to 56 as well, 56 itself stays, and 400 shows
  // that wide columns are not limited.
  source.file.widths = {std::numeric_limits<float>::quiet_NaN(),
                        -std::numeric_limits<float>::infinity(), 10, 56, 400};
  Config target;
  config::merge_settings(target, source);
  const config::ColumnWidths expected{56, 56, 56, 56, 400};
  EXPECT_EQ(target.file.widths, expected);
}

}  // namespace config_file_test
