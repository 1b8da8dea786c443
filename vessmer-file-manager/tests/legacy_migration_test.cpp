// The move of the File Manager's old connection fields into the shared setup, on real files:
// what the old layout's reader accepts, what moves, what the notices say, and that a move cut
// short after the setup was written runs again cleanly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/machines/legacy.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace legacy_migration_test {

using machines::Legacy;
using machines::LegacyHost;
using machines::LegacyMega65;
using machines::Notice;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

TEST(LegacyReader, ReadsTheOldKeysInEitherFormAndRefusesWhatItMust) {
  Legacy hosts;
  hosts.ultimate_hosts = {{"a"}, {"b"}};
  Legacy mega65;
  mega65.mega65 = LegacyMega65{"", std::nullopt};
  Legacy positional;
  positional.apollo_hosts = {{"amiga"}};
  positional.mega65 = LegacyMega65{"/t", "10.0.0.65"};
  const struct {
    const char* text;
    const char* error;  // nullptr: reads as `expected`
    Legacy expected;
  } cases[] = {
      {R"({"ultimate_hosts": [{"host": "a"}, ["b"]], "theme": 1, "theme": 2})", nullptr, hosts},
      {R"({"mega65": {"connect_warning_seen": true}})", nullptr, mega65},
      {R"({"mega65": null, "bookmarks": []})", nullptr, Legacy{}},
      {R"([[], [["amiga"]], ["/t", "10.0.0.65"]])", nullptr, positional},
      {R"({"mega65": {"tool": null}})",
       "invalid type: null, expected a string at line 1 column 24",
       {}},
      {R"({"ultimate_hosts": [{}]})", "missing field `host` at line 1 column 22", {}},
      {R"({"ultimate_hosts": [[]]})",
       "invalid length 0, expected struct LegacyHost with 1 element at line 1 column 22",
       {}},
      {R"({"ultimate_hosts": [["a", "b"]]})", "trailing characters at line 1 column 27", {}},
      {R"({"mega65": ["/t"]})",
       "invalid length 1, expected struct LegacyMega65 with 2 elements at line 1 column 17",
       {}},
      {R"([[], []])",
       "invalid length 2, expected struct Legacy with 3 elements at line 1 column 8",
       {}},
      {R"({"apollo_hosts": {}})", "invalid type: map, expected a sequence at line 1 column 19", {}},
      {R"({"apollo_hosts": [1]})",
       "invalid type: integer `1`, expected struct LegacyHost at line 1 column 19",
       {}},
      {R"({"mega65": "x"})",
       "invalid type: string \"x\", expected struct LegacyMega65 at line 1 column 14",
       {}},
      {R"({"apollo_hosts": [], "apollo_hosts": []})",
       "duplicate field `apollo_hosts` at line 1 column 35",
       {}},
      {R"(7)", "invalid type: integer `7`, expected struct Legacy at line 1 column 1", {}},
  };
  for (const auto& c : cases) {
    const auto read = machines::parse_legacy(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(read) << c.text << ": " << read.error().text();
      EXPECT_EQ(*read, c.expected) << c.text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text(), c.error) << c.text;
    }
  }
}

class Migration : public ::testing::Test {
 protected:
  std::filesystem::path config_path() const { return folder_ / "fm/config.json"; }
  std::filesystem::path setup_path() const { return folder_ / "setup/setup.json"; }

  void SetUp() override {
    std::filesystem::create_directories(config_path().parent_path());
    std::filesystem::create_directories(setup_path().parent_path());
  }

  void settings(std::string_view text) const { write_text(config_path(), text); }

  auto migrate() const { return machines::migrate_legacy_connections(config_path(), setup_path()); }

  std::vector<setup_store::SetupMachine> machines() const {
    auto document = setup_store::load(setup_path());
    EXPECT_TRUE(document) << document.error().message;
    return document ? setup_store::parse_machines(*document)
                    : std::vector<setup_store::SetupMachine>{};
  }

  void set_ftp(std::string_view value) const {
    auto done = setup_store::update(
        setup_path(),
        [&](setup_store::SetupDocument& d) -> std::expected<void, setup_store::SetupError> {
          setup_store::set_tool_field(d, "mega65-etherload", "ftp", value);
          return {};
        });
    ASSERT_TRUE(done) << done.error().message;
  }

  std::string setup_text() const { return setup_path().string(); }

  TempFolder folder_;
};

TEST_F(Migration, MovesHostsAndTheMega65OnceAndRetiresTheirFields) {
  set_ftp("/opt/m65/mega65_ftp");
  settings(R"({
  "ultimate_hosts": [{"host": "C64U.lan"}, {"host": " c64u.LAN "}],
  "apollo_hosts": [{"host": "v4"}],
  "theme": "amber",
  "mega65": {"tool": "/elsewhere/mega65_ftp", "address": " 10.0.0.65 ",
             "connect_warning_seen": true},
  "bookmarks": [{"provider": "local", "path": "/home"}]
})");
  const auto done = migrate();
  ASSERT_TRUE(done) << done.error();
  const std::vector<Notice> expected = {
      {"MEGA65 mega65_ftp conflict: kept '/opt/m65/mega65_ftp' in '" + setup_text() +
           "'; did not adopt '/elsewhere/mega65_ftp'.",
       1},
      {"Migrated File Manager connections to '" + setup_text() + "'.", 0},
  };
  EXPECT_EQ(*done, expected);

  // Two hosts that differ only in case are one machine.
  const auto found = machines();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, "c64u");
  EXPECT_EQ(found[0].name, "C64U.lan");
  EXPECT_EQ(found[0].address, "C64U.lan");
  EXPECT_EQ(found[1].kind, "apollo");
  EXPECT_EQ(found[1].address, "v4");
  EXPECT_EQ(found[2].kind, "mega65");
  EXPECT_EQ(found[2].name, "MEGA65");
  EXPECT_EQ(found[2].address, "10.0.0.65");

  // The settings file is rewritten without them, its keys in byte order.
  EXPECT_EQ(read_text(config_path()),
            "{\n"
            "  \"bookmarks\": [\n"
            "    {\n"
            "      \"path\": \"/home\",\n"
            "      \"provider\": \"local\"\n"
            "    }\n"
            "  ],\n"
            "  \"mega65\": {\n"
            "    \"connect_warning_seen\": true\n"
            "  },\n"
            "  \"theme\": \"amber\"\n"
            "}");

  // The next boot finds nothing to move and touches nothing.
  const std::string setup_bytes = read_text(setup_path());
  const auto again = migrate();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(read_text(setup_path()), setup_bytes);
}

TEST_F(Migration, EdgeCasesOfWhatMovesAndWhatIsWritten) {
  // No settings file: nothing locked, nothing read.
  auto none = migrate();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(std::filesystem::exists(setup_path().string() + ".lock"));

  // Only the current `mega65` record: nothing to move, every boot.
  settings(R"({"mega65": {"connect_warning_seen": true}})");
  none = migrate();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(std::filesystem::exists(setup_path()));

  // An empty host list is retired, though nothing is adopted and the setup is not written.
  settings(R"({"ultimate_hosts": []})");
  auto empty = migrate();
  ASSERT_TRUE(empty) << empty.error();
  ASSERT_EQ(empty->size(), 1u);
  EXPECT_EQ(empty->front().text, "Migrated File Manager connections to '" + setup_text() + "'.");
  EXPECT_FALSE(std::filesystem::exists(setup_path()));
  EXPECT_EQ(read_text(config_path()), "{}");

  // A MEGA65 whose address is null still gives its tool; no machine without an address.
  settings(R"({"mega65": {"tool": "/t/mega65_ftp", "address": null}})");
  auto tool_only = migrate();
  ASSERT_TRUE(tool_only) << tool_only.error();
  EXPECT_EQ(tool_only->size(), 1u);
  EXPECT_TRUE(machines().empty());
  auto setup = setup_store::load(setup_path());
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup_store::tool_setting(*setup, "mega65-etherload", "ftp"), "/t/mega65_ftp");
  EXPECT_EQ(read_text(config_path()), "{\n  \"mega65\": {}\n}");

  // A host that is already another machine's name gets the next free number.
  settings(R"({"ultimate_hosts": [{"host": "lab"}]})");
  ASSERT_TRUE(migrate());
  settings(R"({"ultimate_hosts": [{"host": "lab"}], "apollo_hosts": [{"host": "lab"}]})");
  ASSERT_TRUE(migrate());
  const auto named = machines();
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[1].kind, "apollo");
  EXPECT_EQ(named[1].name, "lab 2");
}

TEST_F(Migration, FailuresLeaveBothFilesAsTheyWere) {
  const auto unmigrated = [&](const std::string& reason) {
    return "Could not migrate '" + config_path().string() + "': " + reason;
  };
  // A `mega65` whose tool is null is a settings file, yet no older layout.
  const std::string null_tool = R"({"mega65": {"tool": null}, "ultimate_hosts": [{"host": "h"}]})";
  settings(null_tool);
  auto failed = migrate();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            unmigrated("invalid type: null, expected a string at line 1 column 24"));
  EXPECT_EQ(read_text(config_path()), null_tool);
  EXPECT_FALSE(std::filesystem::exists(setup_path()));

  settings("[]");
  failed = migrate();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            unmigrated("invalid type: sequence, expected struct Config at line 1 column 2"));

  // A blank host with no C64 Ultimate to reuse: the store refuses, nothing is written.
  const std::string blank = R"({"ultimate_hosts": [{"host": "ok"}, {"host": "  "}]})";
  settings(blank);
  failed = migrate();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            unmigrated("a C64 Ultimate needs an address. Legacy connections were left in place."));
  EXPECT_EQ(read_text(config_path()), blank);
  EXPECT_FALSE(std::filesystem::exists(setup_path()));

  // A shared setup that cannot be read is left alone, and so is the settings file.
  write_text(setup_path(), "{ not json");
  settings(R"({"apollo_hosts": [{"host": "v4"}]})");
  failed = migrate();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with(unmigrated("the setup file ")));
  EXPECT_TRUE(failed.error().ends_with(". Legacy connections were left in place."));
  EXPECT_EQ(read_text(setup_path()), "{ not json");
}

TEST_F(Migration, CutShortAfterTheSetupWasWrittenTheNextBootOnlyRetiresTheFields) {
  const std::string legacy =
      R"({"ultimate_hosts": [{"host": "c64u"}], "mega65": {"tool": "/t/ftp", "address": "m65"}})";
  settings(legacy);
  // A folder at the settings file's temporary name stops its replacement, for root too.
  const std::string temporary = config_path().string() + ".tmp-" + std::to_string(::getpid());
  std::filesystem::create_directory(temporary);
  write_text(temporary + "/held", "x");
  const auto cut = migrate();
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("Connections reached '" + setup_text() +
                                      "', but could not retire legacy fields in '" +
                                      config_path().string() + "': "))
      << cut.error();
  EXPECT_EQ(read_text(config_path()), legacy);
  ASSERT_EQ(machines().size(), 2u);

  // The next boot adopts nothing twice, writes no setup, and only retires the fields.
  std::filesystem::remove_all(temporary);
  const std::string setup_bytes = read_text(setup_path());
  struct stat before {};
  ASSERT_EQ(::stat(setup_path().c_str(), &before), 0);
  const auto again = migrate();
  ASSERT_TRUE(again) << again.error();
  const std::vector<Notice> expected = {
      {"Migrated File Manager connections to '" + setup_text() + "'.", 0}};
  EXPECT_EQ(*again, expected);
  struct stat after {};
  ASSERT_EQ(::stat(setup_path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the setup file was replaced";
  EXPECT_EQ(read_text(setup_path()), setup_bytes);
  EXPECT_EQ(machines().size(), 2u);
  EXPECT_EQ(read_text(config_path()), "{\n  \"mega65\": {}\n}");
}

}  // namespace legacy_migration_test
