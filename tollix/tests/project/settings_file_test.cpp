// The global settings file: what it reads, refuses and writes, how a change replaces it, and
// the per-project records and bookmark stores inside it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/settings/tollix_config.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"

namespace settings_file_test {

namespace fs = std::filesystem;
using tollix_config::TollixConfig;

// Reads the bytes as they are, with no newline translation. A path that cannot be opened gives the
// empty string, so a comparison with expected text fails instead of throwing.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The settings path is resolved under the fixture's own `home_`, so the tests write real files
// through the same calls the workbench uses.
class SettingsFile : public session_test::TempHome {
 protected:
  // Asks for the path anew on each call and takes it without a check, so the fixture's home must
  // already be in place when it is called.
  fs::path file() const { return *tollix_config::settings_path(); }
  // Replaces the whole content but keeps the mode of a file that is already there. The stream is a
  // temporary that closes at the end of the statement, so the bytes are on file before the next
  // call reads them.
  void put(const std::string& text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // Every change the workbench can ask for, each giving its failure text.
  std::vector<std::optional<std::string>> every_change() const {
    // Calling this really runs the four changes, in this order, against the file on disk. On a
    // readable file each would rewrite it. The last one is given its path, while the others find
    // the global file themselves.
    return {tollix_config::clear_last_project(), tollix_config::save_projects_dir("/srv/p"),
            tollix_config::save_general_settings(std::nullopt, false, true),
            tollix_config::remove_migrated_tools(file(), {{"acme", "path", "/usr/bin/acme"}})};
  }
  static std::string reason(const std::string& text) {
    auto read = tollix_config::parse_config(text);
    return read ? "" : read.error();
  }
};

// Compared byte for byte, so the key order, the two-space indent and the missing newline at the
// end all count. Only `projects_dir` is set. `tools` is the one key that is left out when empty,
// while the empty `projects` and `recent_projects` are written.
constexpr const char* kFreshRecord = R"({
  "window_width": null,
  "window_height": null,
  "focus": null,
  "last_project": null,
  "projects": {},
  "sidebar_visible": null,
  "terminal_visible": null,
  "terminal_manager_visible": null,
  "output_visible": null,
  "bottom_tab": null,
  "sidebar_panel": null,
  "recent_projects": [],
  "theme": null,
  "sidebar_width": null,
  "tool_rows": null,
  "tool_rows_before_maximize": null,
  "output_body_height": null,
  "settings_page": null,
  "projects_dir": "/srv/p",
  "check_for_updates": null,
  "offer_betas": null
})";

TEST_F(SettingsFile, NoFileReadsAsDefaultsAndTheFirstChangeCreatesItPrivately) {
  ASSERT_EQ(file(), home_ / ".config" / "tollix" / "config.json");
  // A missing file is not an error. If it were, the first change below would be refused like a
  // change to an unreadable file, and no settings file could ever come into being.
  const auto read = tollix_config::read_config_file(file());
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.config, TollixConfig{});

  EXPECT_EQ(tollix_config::save_projects_dir("/srv/p"), std::nullopt);
  EXPECT_EQ(slurp(file()), kFreshRecord) << "every key but the empty tools, unset ones as null";
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // `st_mode` also holds the file type, so only the permission bits are compared. 0600 lets the
  // owner alone read and write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An existing file keeps its mode; "{}" and an unknown key give the same fresh record.
  put(R"({"unknown": {"deep": [1, 2]}})");
  ::chmod(file().c_str(), 0644);
  // The file is rebuilt from the parsed record, so a key the record does not know is accepted on
  // reading and gone after the write. The mode was set to 0644 just before, because 0600 could not
  // tell a kept mode from a newly created file's.
  EXPECT_EQ(tollix_config::save_projects_dir("/srv/p"), std::nullopt);
  EXPECT_EQ(slurp(file()), kFreshRecord);
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(SettingsFile, AnUnreadableFileIsRefusedByEveryChangeAndLeftAsItIs) {
  // Columns count from 1 and point at the last byte of what was refused. In `{"projects": null}`
  // the `null` fills columns 14 to 17, so 17 is reported. A repeated key is reported at its
  // closing quote, and a missing field at the brace that closes its object. Empty text gives
  // column 0, and bytes that are not UTF-8 give no position.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"theme": "a", "theme": "b"})", "duplicate field `theme` at line 1 column 22"},
      {R"({"bottom_tab": "Build"})",
       "unknown variant `Build`, expected one of `build`, `source-control`, `search` at line 1 "
       "column 22"},
      {R"({"projects": null})", "invalid type: null, expected a map at line 1 column 17"},
      {R"({"recent_projects": null})",
       "invalid type: null, expected a sequence at line 1 column 24"},
      {R"({"tool_rows": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 16"},
      {R"({"tool_rows": 2.5})",
       "invalid type: floating point `2.5`, expected u64 at line 1 column 17"},
      {R"({"focus": 3})",
       "invalid type: integer `3`, expected variant identifier at line 1 column 11"},
      {R"({"projects": {"/p": {"bookmarks": null}}})",
       "invalid type: null, expected struct StoredList at line 1 column 38"},
      {R"({"projects": {"/p": {"file_manager_session": {"left": null, "bookmarks": []}}}})",
       "missing field `active_right` at line 1 column 76"},
      {"{\"theme\": \"\xC3\x28\"}", "stream did not contain valid UTF-8"},
      {"{} x", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    put(c.text);
    const auto read = tollix_config::read_config_file(file());
    EXPECT_EQ(read.error, c.reason);
    EXPECT_EQ(read.config, TollixConfig{}) << "the defaults stand in";
    // `load` hands out the defaults without the reason, so a caller that needs to tell a broken
    // file from a missing one has to use `read_config_file`.
    EXPECT_EQ(tollix_config::load("tollix"), TollixConfig{});
    // The wording is checked once against the literal text here. The same string then serves as
    // the expected answer of each change.
    const std::string refusal = tollix_config::unreadable_text(file(), c.reason);
    EXPECT_EQ(refusal, "settings file " + file().string() + " is unreadable (" + c.reason +
                           ") \u2014 Tollix will not overwrite it; fix or move it, then relaunch");
    for (const auto& failed : every_change()) EXPECT_EQ(failed, refusal);
    EXPECT_EQ(slurp(file()), c.text) << "never written";
  }
}

// Several spellings are accepted on reading and one is written. `{"terminal": null}` and
// `"terminal"` name the same focus area, and 1280 comes back as 1280.0.
TEST_F(SettingsFile, ValuesReadAsStoredAndWrittenInTheirShortestForm) {
  put(R"({"window_width": 1280, "window_height": 800.5, "focus": {"terminal": null},
          "bottom_tab": "source-control", "sidebar_panel": null, "theme": null,
          "sidebar_width": 240, "tool_rows": 1, "tool_rows_before_maximize": 18446744073709551615,
          "settings_page": "target", "recent_projects": ["/a", "/b"],
          "tools": {"acme": {"path": "/x", "args": 1}, "acme": {"path": "/y"}},
          "terminal_visible": true})");
  const auto read = tollix_config::read_config_file(file());
  ASSERT_FALSE(read.error) << *read.error;
  const TollixConfig& c = read.config;
  // 1280 and 800.5 have exact binary forms, so comparing floats for equality holds here.
  EXPECT_EQ(c.window_width, 1280.0f);
  EXPECT_EQ(c.window_height, 800.5f);
  EXPECT_EQ(c.focus, tollix_config::FocusArea::Terminal);
  // A stored name is held as a position counted from 0. `source-control` is the second of `build`,
  // `source-control` and `search`, so it reads as 1.
  EXPECT_EQ(c.bottom_tab, 1);
  EXPECT_FALSE(c.sidebar_panel);
  EXPECT_EQ(c.tool_rows, 1u) << "the clamp to 2 is the workbench's, at start-up";
  // This is 2 to the power 64 less 1, the largest value the field can hold. A detour through a
  // double would round it up to 2 to the power 64, so it has to stay an integer from reading to
  // writing.
  EXPECT_EQ(c.tool_rows_before_maximize, 18446744073709551615u);
  EXPECT_EQ(c.settings_page, 4);
  EXPECT_EQ(c.recent_projects, (std::vector<std::string>{"/a", "/b"}));
  ASSERT_EQ(c.tools.size(), 1u);
  // The later entry replaces the earlier one whole: `args` from the first `acme` is not merged in.
  // Repeated keys are accepted in this free-form table, while a repeated field of the record
  // itself, such as `theme`, is refused.
  EXPECT_EQ(c.tools.at("acme"), (zqm::json::Value(zqm::json::Object{{"path", "/y"}})))
      << "the later of two equal keys wins";

  auto text = tollix_config::render_config(c);
  ASSERT_TRUE(text);
  // Each piece starts with a line break and two spaces, so it matches only a key at the top level.
  // The comma at its end fixes where the value stops, so a longer number would not match.
  for (const std::string line :
       {"\n  \"window_width\": 1280.0,", "\n  \"window_height\": 800.5,",
        "\n  \"focus\": \"terminal\",", "\n  \"terminal_visible\": true,",
        "\n  \"bottom_tab\": \"source-control\",",
        "\n  \"tools\": {\n    \"acme\": {\n      \"path\": \"/y\"\n    }\n  },",
        "\n  \"recent_projects\": [\n    \"/a\",\n    \"/b\"\n  ],",
        "\n  \"sidebar_width\": 240.0,", "\n  \"tool_rows_before_maximize\": 18446744073709551615,",
        "\n  \"settings_page\": \"target\","}) {
    EXPECT_NE(text->find(line), std::string::npos) << line << "\nin\n" << *text;
  }
  EXPECT_EQ(tollix_config::parse_config(*text), c) << "what is written reads back the same";
}

// The per-project records and the bookmark stores inside them.
TEST_F(SettingsFile, ProjectRecordsAndBookmarkStoresRoundTrip) {
  // `{}` fills in an empty store. In the second record the stored `next_id` of 2 lies below the
  // largest id in use, 7, and is raised to 7. In the third, arrays stand for objects with their
  // fields in order, so `InRoot` as `[5, {"Utf8": "a"}]` gets root 5, and they are written back as
  // objects.
  const struct {
    std::string record;   // the value of one entry of `projects`
    std::string written;  // what the next write makes of it, from the bookmarks on
  } cases[] = {
      {"{}", R"("bookmarks": {
        "entries": [],
        "next_id": 0
      },
      "compare_repository": null
    })"},
      {R"({"bookmarks": {"entries": [
            {"id": 1, "target": {"External": {"path": {"Utf8": "/a"}}}, "kind": "File"},
            {"id": 7, "target": {"External": {"path": {"Utf8": "/b"}}}, "kind": {"Folder": null}},
            {"id": 4, "target": {"InRoot": {"root": 18446744073709551615,
                                            "rel": {"Utf8": "./src/./main.asm"}}},
             "kind": "File", "label": "entry"}],
          "next_id": 2}})",
       R"("next_id": 7)"},
      {R"({"bookmarks": [[{"id": 3, "target": {"InRoot": [5, {"Utf8": "a"}]}, "kind": "File"}]]})",
       R"("root": 5,)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string text = R"({"projects": {"/p": )" + c.record + "}}";
    auto read = tollix_config::parse_config(text);
    ASSERT_TRUE(read) << read.error();
    auto written = tollix_config::render_config(*read);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find(c.written), std::string::npos) << *written;
    // Reading may normalise ids and paths, but only once: what was written from the normalised
    // record must read back equal to it.
    EXPECT_EQ(tollix_config::parse_config(*written), *read);
  }

  // The normalised relative path, and the next id after the largest.
  auto read = tollix_config::parse_config(R"({"projects": {"/p": )" + cases[1].record + "}}");
  ASSERT_TRUE(read);
  // This refers into `read`, so it must not be used after `read` is assigned again further down.
  const auto& store = read->projects.at("/p").bookmarks;
  ASSERT_EQ(store.entries.size(), 3u);
  EXPECT_EQ(store.next_id, 7u);
  // The `.` parts of `./src/./main.asm` are dropped. `std::get` throws if the bookmark was read as
  // any other kind of target.
  EXPECT_EQ(std::get<bookmarks::InRoot>(store.entries[2].target).rel, fs::path("src/main.asm"));

  // A record as a short array, the File Manager's session, and a repeated project key.
  read = tollix_config::parse_config(R"({"projects": {
      "/p": ["c64", null],
      "/q": {"file_manager_session": {"left": null, "right": {"provider": "local", "path": "/w",
                                                                "x": 1},
                                     "active_right": true, "bookmarks": []}},
      "/q": {"active_target": "later"}}})");
  ASSERT_TRUE(read) << read.error();
  // In the array form the first element is the active target and the second the editor session,
  // which is null here.
  EXPECT_EQ(read->projects.at("/p").active_target, "c64");
  EXPECT_FALSE(read->projects.at("/p").editor_session);
  EXPECT_EQ(read->projects.at("/q").active_target, "later") << "the later entry is kept";
  // Read on its own, because in the text above the later `/q` entry replaced the one that carried
  // this session.
  auto fm = tollix_config::parse_config(
      R"({"projects": {"/q": {"file_manager_session": {"left": null, "right": {"provider": "local", "path": "/w", "x": 1}, "active_right": true, "bookmarks": []}}}})");
  ASSERT_TRUE(fm) << fm.error();
  const auto& session = *fm->projects.at("/q").file_manager_session;
  EXPECT_FALSE(session.left);
  // The unknown key `x` inside a place is ignored.
  EXPECT_EQ(session.right, (tollix_config::Place{"local", "/w"}));
  EXPECT_TRUE(session.active_right);

  // Bookmarks that cannot be read make the whole file unreadable.
  for (const auto& [rel, why] : std::vector<std::pair<std::string, std::string>>{
           {R"({"Utf8": "src/../x"})", "path escapes its root"},
           {R"({"Utf8": "."})", "path is empty"},
           {R"({"Utf8": "/etc/x"})", "path is absolute"},
           {R"("src/x")", "invalid type"}}) {
    SCOPED_TRACE(rel);
    // `rel` is pasted in as raw JSON. The first three cases are well-formed paths with a refused
    // value, while the last is a bare string where an object is expected and so fails by its type.
    const auto refused = tollix_config::parse_config(
        R"({"projects": {"/p": {"bookmarks": {"entries": [{"id": 1, "kind": "File", "target": {"InRoot": {"root": 0, "rel": )" +
        rel + "}}}]}}}}");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find(why), std::string::npos) << refused.error();
    // The exact column moves with the length of `rel`, so only the start of the position is
    // compared.
    EXPECT_NE(refused.error().find(" at line 1 column "), std::string::npos) << refused.error();
  }
}

TEST_F(SettingsFile, AFileNameThatIsNotUtf8ComesBackByteForByte) {
  // The bytes FF and FE occur nowhere in valid UTF-8. The escape ends before `n`, which is no
  // hexadecimal digit.
  const fs::path odd = "/srv/game/\xFF\xFEname.asm";
  TollixConfig config;
  auto& record = config.projects["/srv/game"];
  record.bookmarks.entries.push_back(
      {1, bookmarks::External{odd}, bookmarks::BookmarkKind::File, std::nullopt});
  record.bookmarks.next_id = 1;
  auto text = tollix_config::render_config(config);
  ASSERT_TRUE(text);
  // A path that is valid UTF-8 is stored under `Utf8`. Any other takes this second form, an array,
  // which can carry what a JSON string cannot.
  EXPECT_NE(text->find("\"Wide\": ["), std::string::npos);
  auto read = tollix_config::parse_config(*text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(
      std::get<bookmarks::External>(read->projects.at("/srv/game").bookmarks.entries[0].target)
          .path.native(),
      odd.native());

  // A comparison repository cannot be stored that way: the write is refused, the file kept.
  put("{}");
  // `record` still refers into `config`, whose bookmark has just been shown to render. The refusal
  // below can therefore come only from the comparison repository.
  record.compare_repository = fs::path("/srv/\xFF");
  EXPECT_EQ(tollix_config::render_config(config).error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(tollix_config::write_config_file(file(), config),
            "path contains invalid UTF-8 characters");
  EXPECT_EQ(slurp(file()), "{}");
}

TEST_F(SettingsFile, MovedToolSettingsAreTakenOutOnlyWhenTheyAreEqual) {
  // `acme` has one field and `vasm` two, so the cases can show both a tool that disappears with
  // its last field and a tool that stays with what is left.
  const std::string tools = R"({"tools": {"acme": {"path": "/usr/bin/acme"},
                                         "vasm": {"path": "/v", "level": 1}}})";
  const struct {
    std::vector<tollix_config::MovedSetting> moved;
    std::vector<std::string> left;  // tool keys still stored
  } cases[] = {
      {{{"acme", "path", "/usr/bin/acme"}}, {"vasm"}},
      {{{"acme", "path", "/elsewhere"}}, {"acme", "vasm"}},
      {{{"vasm", "level", 1.0}}, {"acme", "vasm"}},  // 1 and 1.0 differ
      {{{"vasm", "level", std::int64_t{1}},
        {"vasm", "path", "/v"},
        {"acme", "path", "/usr/bin/acme"}},
       {}},
  };
  for (const auto& c : cases) {
    put(tools);
    // A value that no longer equals the moved one is left alone, and that counts as success. With
    // `/elsewhere` given for `acme`, the stored `/usr/bin/acme` was changed since the move and
    // must not be lost.
    EXPECT_EQ(tollix_config::remove_migrated_tools(file(), c.moved), std::nullopt);
    const auto read = tollix_config::read_config_file(file());
    std::vector<std::string> left;
    for (const auto& [key, value] : read.config.tools) left.push_back(key);
    EXPECT_EQ(left, c.left);
    if (c.left.empty()) {
      EXPECT_EQ(slurp(file()).find("\"tools\""), std::string::npos);
    }
  }
}

TEST_F(SettingsFile, ALinkIsFollowedAndAPlantedTemporaryNameIsNotWrittenThrough) {
  fs::create_directories(file().parent_path());
  const fs::path real = home_ / "kept" / "settings.json";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "{}";
  fs::create_symlink(real, file());
  const fs::path victim = home_ / "victim";
  std::ofstream(victim) << "mine";
  // The name is the one the writer uses for its temporary file: beside the real file rather than
  // beside the link, and ending in the process id. The save runs in this same process, so
  // `getpid()` gives the matching number.
  const fs::path planted = real.parent_path() / ("settings.json.tmp-" + std::to_string(::getpid()));
  fs::create_symlink(victim, planted);

  EXPECT_EQ(tollix_config::save_projects_dir("/srv/p"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(file())) << "the link stays";
  EXPECT_EQ(slurp(real), kFreshRecord);
  EXPECT_EQ(slurp(victim), "mine");
  // `symlink_status` looks at the planted link itself instead of following it to `victim`.
  EXPECT_FALSE(fs::exists(fs::symlink_status(planted)));
}

// What a read and a change answer, from a child process: a read that blocks or never ends is
// killed there instead of hanging the test, and one that grows without end meets the child's
// memory limit.
struct ChildAnswer {
  // True only if the child's output came to its end within the time limit and the child then
  // exited with 0.
  bool answered = false;
  // Holds what had arrived so far if the time ran out.
  std::string text;
};

ChildAnswer read_and_change_in_child(const fs::path& path) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
#if !defined(__SANITIZE_ADDRESS__)
    // 2 GiB of address space. The shift is done in `std::size_t`, since 2 shifted by 30 does not
    // fit an `int`. AddressSanitizer reserves far more address space than this, so builds with it
    // go without the limit.
    const rlimit room{std::size_t{2} << 30, std::size_t{2} << 30};
    ::setrlimit(RLIMIT_AS, &room);
#endif
    // Nothing may leave this block: the rest of the test is the parent's.
    try {
      const auto read = tollix_config::read_config_file(path);
      std::string said =
          read.error ? "error: " + *read.error : "theme " + read.config.theme.value_or("-");
      said += "\nchange: ";
      // The list of moved settings is empty, so nothing is taken out, but the file still goes
      // through the whole read, refuse or write path.
      said += tollix_config::remove_migrated_tools(path, {}).value_or("written");
      // The text is short enough to fit in the pipe, so one write does not wait for the parent.
      // `_exit` then skips the exit handlers and stream buffers inherited from the test process,
      // which would otherwise run or be flushed twice.
      const bool sent = ::write(out[1], said.data(), said.size()) == ssize_t(said.size());
      ::_exit(sent ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  ::close(out[1]);
  ChildAnswer answer;
  pollfd wait{out[0], POLLIN, 0};
  // One deadline covers the whole answer. A limit per wait would let a child that sends a byte now
  // and then run on without end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is checked first because a negative timeout makes `poll` wait forever. A
    // timeout or a failed `poll` leaves `answered` false.
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[4096];
    const ssize_t got = ::read(out[0], chunk, sizeof chunk);
    // The read gives 0 once the child has exited, which works only because the parent closed its
    // own copy of the writing end before the loop.
    if (got <= 0) {
      answer.answered = true;
      break;
    }
    answer.text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  answer.answered = answer.answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return answer;
}

// A read decides on the file it opened, without waiting on it: a FIFO, a device or a file far
// larger than any settings file is refused at once like an unreadable file, while a link to a
// regular file is read as the file (a change writes through links too).
TEST_F(SettingsFile, WhatIsNotAPlainFileOfSettingsSizeIsRefusedWithoutWaiting) {
  fs::create_directories(file().parent_path());
  const fs::path kept = home_ / "kept.json";
  std::ofstream(kept) << R"({"theme": "linked"})";
  const fs::path big = home_ / "big.json";
  std::ofstream(big) << "{}";
  // 64 MiB is 67,108,864 bytes, so this file is a single byte over the limit. It is grown with
  // `resize_file`, so no 64 MiB of data has to be written.
  fs::resize_file(big, (std::size_t{64} << 20) + 1);
  const fs::path blocked = home_ / "plain";
  std::ofstream(blocked) << "a file where a folder goes";

  // Builds both lines the child sends for a refused path: the bare reason from the read, then the
  // full refusal from the change.
  const auto refused = [](const fs::path& path, const std::string& reason) {
    return "error: " + reason + "\nchange: " + tollix_config::unreadable_text(path, reason);
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::path path;
    std::string answer;
  } cases[] = {
      {"a FIFO with no writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       file(), refused(file(), "not a regular file")},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, file(),
       refused(file(), "not a regular file")},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, file(),
       refused(file(), "not a regular file")},
      {"a link to a file over 64 MiB", [&](const fs::path& p) { fs::create_symlink(big, p); },
       file(), refused(file(), "it is larger than 64 MiB")},
      {"a name below a file: the system's own text", [](const fs::path&) {},
       blocked / "config.json", refused(blocked / "config.json", "Not a directory")},
      {"a link to a regular file", [&](const fs::path& p) { fs::create_symlink(kept, p); }, file(),
       "theme linked\nchange: written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself and not what it points to, so `big` and `kept` survive for the cases
    // that follow.
    fs::remove_all(file());
    c.make(c.path);
    const ChildAnswer answer = read_and_change_in_child(c.path);
    EXPECT_TRUE(answer.answered) << "still reading after 30 s, or died";
    EXPECT_EQ(answer.text, c.answer);
  }
  // Relies on the order of the cases: the link to the regular file comes last and is what remains
  // at the settings path.
  EXPECT_TRUE(fs::is_symlink(file())) << "the link stays";
  EXPECT_NE(slurp(kept).find("\"theme\": \"linked\""), std::string::npos);
  EXPECT_EQ(fs::file_size(big), (std::size_t{64} << 20) + 1);
}

TEST_F(SettingsFile, AFailedReplaceKeepsTheOldFileAndLeavesNoTemporaryOne) {
  // The target is a folder with something in it: the rename over it fails.
  const fs::path target = home_ / "place" / "config.json";
  fs::create_directories(target / "inside");
  // The default record renders without trouble, so the failure comes from putting the file in
  // place.
  const auto failed = tollix_config::write_config_file(target, TollixConfig{});
  ASSERT_TRUE(failed);
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(target.parent_path()))
    left.push_back(entry.path());
  // Only the target may remain beside itself. A temporary file that was not cleaned up would show
  // here as a second entry.
  EXPECT_EQ(left, std::vector<fs::path>{target});

  EXPECT_EQ(tollix_config::write_config_file("/", TollixConfig{}), "config path has no file name");
  std::ofstream(home_ / "plain") << "a file where a folder goes";
  EXPECT_TRUE(tollix_config::write_config_file(home_ / "plain" / "sub" / "config.json", {}));

  // A change that cannot be written is refused with the path, and the file stays.
  put("{}");
  // `change_file` puts the path in front of the reason, while `write_config_file` above returns
  // the bare reason.
  const auto refused = tollix_config::change_file(
      file(), [](TollixConfig& c) { c.projects["/p"].compare_repository = fs::path("/srv/\xFF"); });
  EXPECT_EQ(refused, "could not save settings to " + file().string() +
                         ": path contains invalid UTF-8 characters");
  EXPECT_EQ(slurp(file()), "{}");
}

// A process saving in a loop and killed at any moment leaves the old file or the new one.
TEST_F(SettingsFile, AKilledSaveLeavesTheOldOrTheNewFile) {
  TollixConfig a;
  a.theme = "a";
  // The entries alone make more than 20,000 bytes, which gives the kill a fair chance of landing
  // in the middle of a write.
  a.recent_projects.assign(200, std::string(100, 'a'));
  // Both texts have the same length and differ in one letter, so only the full comparison below
  // can tell them apart, not the size.
  TollixConfig b = a;
  b.theme = "b";
  // Gives the first round an old file to fall back on, in case the child is killed before its
  // first save is done.
  ASSERT_EQ(tollix_config::write_config_file(file(), a), std::nullopt);
  const std::string text_a = *tollix_config::render_config(a);
  const std::string text_b = *tollix_config::render_config(b);

  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop and never returns into the test; the signal ends it. It
      // starts with `b`, so its first save changes the file written above.
      for (int i = 0;; ++i)
        static_cast<void>(tollix_config::write_config_file(file(), i % 2 ? a : b));
    }
    // Waits 200 to 3199 microseconds. The fixed seed repeats the same delays in each run, though
    // where the kill lands still depends on scheduling.
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Read only after `waitpid` has returned, so no writer is running any more.
    const std::string now = slurp(file());
    EXPECT_TRUE(now == text_a || now == text_b) << "round " << round << ": " << now.size();
    // What a killed process left under its temporary name is not the settings file.
    fs::remove(file().parent_path() / ("config.json.tmp-" + std::to_string(child)));
  }
}

}  // namespace settings_file_test
