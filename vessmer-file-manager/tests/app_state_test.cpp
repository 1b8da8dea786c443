// The File Manager's state from its boot on: the settings it starts with, what an unreadable
// settings file or a missing home folder reports and blocks, the saves of a workbench pane,
// the notices log, recording where a pane went, the staleness rule of listing answers and
// the runtime messages that are only stored.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/file_operations/pane_folder.hpp"
#include "vessmer-file-manager/src/app/saving.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "zqm-core/src/config.hpp"

namespace app_state_test {

namespace m = app::message;
using app::Side;

// A home folder of the test's own, so that the settings, themes and shared setup live there.
class Home : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the old values are kept first and put back in
  // TearDown. XDG_CONFIG_HOME has to go as well, since it could otherwise point the settings
  // folder outside the temporary home that config_file() builds on.
  void SetUp() override {
    if (const char* old = std::getenv("HOME")) saved_home = old;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_xdg = old;
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
    if (saved_xdg) ::setenv("XDG_CONFIG_HOME", saved_xdg->c_str(), 1);
  }

  // This must be the same path that boot() reads from once HOME is replaced. The tests plant files
  // here and look for the saved result in the same place.
  [[nodiscard]] std::string config_file() const {
    return home / ".config/vessmer-file-manager/config.json";
  }
  // The home starts out empty, so the settings folder is made first. Calling this again in one
  // test replaces the text, which the looping tests rely on.
  void write_config(std::string_view text) const {
    std::filesystem::create_directories(std::filesystem::path(config_file()).parent_path());
    platform::testing::write_text(config_file(), text);
  }
  // Reads the raw bytes rather than parsed settings, so that "not written" can be checked exactly,
  // even for text that does not parse. A missing file reads as an empty string.
  [[nodiscard]] std::string config_bytes() const {
    std::ifstream in(config_file(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  [[nodiscard]] provider::ProviderLocation start() const {
    return {
        .id = {{"local"}, home.path()}, .name = "home", .display = home.path(), .capabilities = {}};
  }
  // Boots the way a workbench pane does, with both panes at the home folder. The task is only
  // checked for being there and is then dropped, so no listing runs. The explicit std::move is
  // needed because a structured binding is not moved from implicitly on return.
  [[nodiscard]] app::FileManager boot() const {
    auto [fm, task] = app::new_embedded(start(), start(), nullptr);
    EXPECT_FALSE(task.is_none()) << "both panes are listed";
    return std::move(fm);
  }

  // GoogleTest builds a new fixture object for each test, so every test gets its own folder and no
  // settings leak from one into the next.
  platform::testing::TempFolder home;
  // An optional keeps a variable that was unset apart from one that was set to an empty string.
  std::optional<std::string> saved_home;
  std::optional<std::string> saved_xdg;
};

using Boot = Home;

// The look is the font size and the column widths, which come from the file but are held within
// limits. Bookmarks, recents and last places in the file must not reach the pane's own config.
TEST_F(Boot, StartsFromTheFilesLookButNotItsPlaces) {
  struct Case {
    const char* what;
    const char* file;
    float text_size;
    config::ColumnWidths widths;
  };
  // Font sizes are held to 8 through 40 and start at 15 when the file names none, so 3 gives 8,
  // 100 gives 40 and 12.5 stays. Widths have a floor of 56: 10 is raised to it and 57 stays. 1e39
  // exceeds the largest float, about 3.4e38, and also ends at 56. The third case names only one
  // width and shows what the others start with: 96, 176, 120 and 104.
  const Case cases[] = {
      {"no font size, widths too narrow or too wide for a float",
       R"({"file": {"widths": {"name": 10, "size": 1e39, "modified": 56, "permissions": 57,
           "type": 104}}})",
       15,
       {56, 56, 56, 57, 104}},
      {"a font size of 3", R"({"font_size": 3})", 8, {}},
      {"a font size of 100",
       R"({"font_size": 100, "file": {"widths": {"name": 400}}})",
       40,
       {400, 96, 176, 120, 104}},
      {"places are the workbench's",
       R"({"bookmarks": [{"provider": "local", "path": "/a"}], "recents": [{"provider": "local",
           "path": "/b"}], "last_left": {"provider": "local", "path": "/c"}, "show_menu_bar": false,
           "font_size": 12.5})",
       12.5,
       {}},
  };
  // The cases share one home, so each pass overwrites the settings file before it boots a new
  // FileManager.
  for (const Case& c : cases) {
    write_config(c.file);
    app::FileManager fm = boot();
    EXPECT_EQ(fm.text_size, c.text_size) << c.what;
    const config::ColumnWidths& w = fm.config.file.widths;
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<float>{w.name, w.size, w.modified, w.permissions, w.type}),
              (std::vector<float>{c.widths.name, c.widths.size, c.widths.modified,
                                  c.widths.permissions, c.widths.type}))
        << c.what;
    EXPECT_TRUE(fm.config.bookmarks.empty() && fm.config.recents.empty()) << c.what;
    EXPECT_FALSE(fm.config.last_left || fm.config.last_right || fm.config.show_menu_bar) << c.what;
    // The streamed operands are evaluated only when the check fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(fm.notices.empty()) << c.what << ": " << fm.notices.front().text;
    EXPECT_EQ(fm.surface, app::SurfaceKind::WorkbenchPane) << c.what;
    // A workbench pane holds both ends of the approval channel but has no executor of its own.
    EXPECT_TRUE(fm.approval && fm.approval_sender) << c.what;
    EXPECT_EQ(fm.overlay, app::kNoOverlay) << c.what;
    EXPECT_EQ(fm.run.opener_command, "xdg-open") << c.what;
    EXPECT_FALSE(fm.run.run_executor) << c.what;
  }
}

// Calls merge_settings directly, without a home folder or a file, because only then can the widths
// hold values that JSON has no spelling for.
TEST(BootWidths, WidthsThatAreNotFiniteStartAt56) {
  // A file cannot spell NaN; the boot's merge of what the file held meets it all the same.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinite = std::numeric_limits<float>::infinity();
  config::Config loaded;
  // The last two values are the finite controls: 10 is raised to 56 and 56.5 is kept. A NaN that
  // slipped through would fail the comparison below, since NaN equals nothing, not even itself.
  loaded.file.widths = {kNaN, kInfinite, -kInfinite, 10, 56.5f};
  config::Config start;
  config::merge_settings(start, loaded);
  const config::ColumnWidths& w = start.file.widths;
  EXPECT_EQ((std::vector<float>{w.name, w.size, w.modified, w.permissions, w.type}),
            (std::vector<float>{56, 56, 56, 56, 56.5f}));
}

// A broken file may hold settings the user can still repair by hand, so after one read error every
// way of saving has to leave it alone for the rest of the run.
TEST_F(Boot, AnUnreadableFileIsReportedOnceAndNeverWritten) {
  // The text stops right after a colon, so the parser runs out of input although the theme before
  // it is well formed.
  const std::string broken = R"({"theme": "amber", "font_size": )";
  write_config(broken);
  // The word struct is required here because stat is also the name of a function.
  struct stat before {};
  ASSERT_EQ(::stat(config_file().c_str(), &before), 0);

  ::testing::internal::CaptureStderr();
  // Only the boot is captured, so the comparison below proves that it prints exactly one line and
  // nothing else.
  app::FileManager fm = boot();
  const std::string standard_error = ::testing::internal::GetCapturedStderr();

  // An ASSERT ends the test here, which keeps the next line from dereferencing an empty optional.
  ASSERT_TRUE(fm.config_read_error);
  const std::string error = *fm.config_read_error;
  EXPECT_EQ(standard_error, "vessmer-file-manager: " + error + "\n");
  ASSERT_EQ(fm.notices.size(), 1u);
  EXPECT_EQ(fm.notices[0], (app::Notice{"Config could not be read and will not be written: " +
                                            config_file() + " (" + error + ")",
                                        2}));
  EXPECT_EQ(fm.text_size, 15) << "the defaults stand in";

  // From here on each route to a save is tried with changed settings: directly as a pane, through
  // the menu bar, directly as an own window, and through recording a location.
  fm.config.font_size = 20;
  fm.config.file.widths.name = 500;
  app::save_config(fm);
  app::toggle_menu_bar(fm, true);
  fm.surface = app::SurfaceKind::OwnWindow;
  app::save_config(fm);
  static_cast<void>(app::record_location(fm, Side::Left));
  struct stat after {};
  ASSERT_EQ(::stat(config_file().c_str(), &after), 0);
  EXPECT_EQ(config_bytes(), broken);
  // Equal bytes alone would not reveal a rewrite with the same content. The modification time,
  // down to the nanosecond, does.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(fm.config.recents.size(), 1u) << "the recents change in memory";
}

// Calls file_manager_boot with hand-made inputs, so a read error can be paired with a file that
// parses and does hold something to migrate. If the file stays as it is, the error is what stopped
// the migration.
TEST_F(Boot, TheReadErrorComesBeforeTheThemesAndSkipsTheMigration) {
  const std::string legacy = R"({"ultimate_hosts": [{"host": "c64u.lan"}]})";
  write_config(legacy);
  app::BootInputs inputs;
  inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
  // The theme name has to be unknown, because the second notice, the one about the theme, exists
  // only when loading it fails.
  inputs.config.theme = "no-such-theme";
  inputs.config_read_error = "EOF while parsing a value at line 1 column 9";
  inputs.left = inputs.right = start();
  inputs.config_path = config_file();
  inputs.setup_path = home / "setup.json";
  ::testing::internal::CaptureStderr();
  auto [fm, task] = app::file_manager_boot(std::move(inputs));
  // The text is not needed, but fetching it ends the capture. GoogleTest allows one capture of
  // standard error at a time.
  static_cast<void>(::testing::internal::GetCapturedStderr());
  // The notices' order is part of the check: index 0 is the read error and index 1 the theme, both
  // at level 2.
  ASSERT_EQ(fm.notices.size(), 2u);
  EXPECT_EQ(fm.notices[0].level, 2);
  EXPECT_TRUE(fm.notices[0].text.starts_with("Config could not be read")) << fm.notices[0].text;
  EXPECT_EQ(fm.notices[1].level, 2);
  EXPECT_TRUE(fm.notices[1].text.starts_with("Could not load the selected theme: "));
  EXPECT_TRUE(fm.notices[1].text.ends_with(". Using 'neon-retro'.")) << fm.notices[1].text;
  EXPECT_EQ(config_bytes(), legacy) << "the legacy fields stay where they are";
  EXPECT_FALSE(std::filesystem::exists(home / "setup.json"));
}

TEST_F(Boot, MovesLegacyConnectionsOnceAndReportsThem) {
  write_config(R"({"ultimate_hosts": [{"host": "c64u.lan"}], "theme": "amber"})");
  const std::string setup = home / ".config/vessmer-labs/config.json";
  app::FileManager first = boot();
  EXPECT_FALSE(first.migration_error);
  ASSERT_FALSE(first.notices.empty());
  EXPECT_TRUE(std::filesystem::exists(setup));
  // The move also takes the old field out of the settings file. That is what makes the second boot
  // quiet, as it reads the rewritten file.
  EXPECT_EQ(config_bytes().find("ultimate_hosts"), std::string::npos);
  app::FileManager second = boot();
  EXPECT_TRUE(second.notices.empty()) << "nothing is left to move";
}

// Saving after a failed move could drop the legacy hosts before they exist anywhere else, so the
// old bytes must survive a later save.
TEST_F(Boot, AFailedMigrationBlocksEverySave) {
  const std::string legacy = R"({"ultimate_hosts": [{"host": "c64u.lan"}]})";
  write_config(legacy);
  // The shared setup cannot be written where a file stands in for its folder.
  platform::testing::write_text(home / ".config/vessmer-labs", "not a folder");
  app::FileManager fm = boot();
  ASSERT_TRUE(fm.migration_error);
  ASSERT_EQ(fm.notices.size(), 1u);
  // The whole notice is the migration error itself, at level 2, with no text added around it.
  EXPECT_EQ(fm.notices[0], (app::Notice{*fm.migration_error, 2}));
  fm.config.font_size = 30;
  app::save_config(fm);
  EXPECT_EQ(config_bytes(), legacy);
}

// With no config_path set, the boot reports one notice and both kinds of save do nothing.
TEST_F(Boot, WithoutAHomeFolderNothingIsReadOrWritten) {
  // What new_embedded hands on when config::config_file_path finds no home folder.
  app::BootInputs inputs;
  inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
  inputs.left = inputs.right = start();
  inputs.setup_path = home / "setup.json";
  auto [fm, task] = app::file_manager_boot(std::move(inputs));
  EXPECT_FALSE(fm.config_path);
  ASSERT_EQ(fm.notices.size(), 1u);
  EXPECT_EQ(fm.notices[0], (app::Notice{std::string(config::no_home_status()), 2}));
  fm.config.font_size = 30;
  app::save_config(fm);
  // The save is repeated as an own window, since that surface writes its config whole while a pane
  // saves only some of it.
  fm.surface = app::SurfaceKind::OwnWindow;
  app::save_config(fm);
  // An empty folder also shows that setup.json was not created, although the inputs did name a
  // path for it.
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// The three traits vary independently. A read-only surface has the approval channel but must not
// migrate; an own window migrates and has an executor but no approval channel.
TEST_F(Boot, EachSurfaceGetsItsChannelsExecutorAndMigration) {
  struct Case {
    app::SurfaceKind surface;
    bool approval;
    bool executor;
    bool migrates;
  };
  const Case cases[] = {
      {app::SurfaceKind::ReadOnly, true, false, false},
      {app::SurfaceKind::WorkbenchPane, true, false, true},
      {app::SurfaceKind::OwnWindow, false, true, true},
  };
  for (const Case& c : cases) {
    const std::string legacy = R"({"apollo_hosts": [{"host": "vampire.lan"}]})";
    // An earlier pass may have moved the hosts out of the file and into the shared setup. Both are
    // reset so that each surface starts with something left to migrate.
    write_config(legacy);
    std::filesystem::remove_all(home / ".config/vessmer-labs");
    app::BootInputs inputs;
    inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
    inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
    inputs.left = inputs.right = start();
    inputs.surface = c.surface;
    inputs.config_path = config_file();
    inputs.setup_path = home / ".config/vessmer-labs/config.json";
    inputs.keychain = keychain::unsupported();
    auto [fm, task] = app::file_manager_boot(std::move(inputs));
    // A scoped enum cannot be streamed into a failure message, so its number is used.
    const int surface = static_cast<int>(c.surface);
    EXPECT_EQ(fm.approval != nullptr, c.approval) << surface;
    EXPECT_EQ(fm.approval_sender != nullptr, c.approval) << surface;
    ASSERT_TRUE(fm.queue) << surface;
    // This holds for the own window too, where both are null: the queue's host is there exactly
    // when the approval channel is.
    EXPECT_EQ(fm.queue->host, fm.approval_sender) << surface;
    EXPECT_EQ(fm.queue->router, fm.router) << surface;
    EXPECT_EQ(fm.run.run_executor != nullptr, c.executor) << surface;
    EXPECT_TRUE(fm.keychain) << surface;
    // A migration rewrites the settings file, so changed bytes stand for "it migrated". The next
    // line ties the notices to the same condition.
    EXPECT_EQ(config_bytes() != legacy, c.migrates) << surface;
    EXPECT_EQ(fm.notices.empty(), !c.migrates) << surface;
  }
}

using Saving = Home;

// A pane shares its settings file with the workbench. Its save therefore writes the font size and
// file view but leaves the theme, bookmarks, recents and last places as the file has them.
TEST_F(Saving, APaneSaveKeepsTheFilesThemeAndPlaces) {
  write_config(R"({"bookmarks": [{"provider": "local", "path": "/a"},
                   {"provider": "local", "path": "/b"}], "theme": "amber"})");
  app::FileManager fm = boot();
  EXPECT_EQ(fm.config.theme, "amber");
  // Changed only in memory. The file must still say amber after the save below.
  fm.config.theme = "neon-retro";
  fm.config.font_size = 18;
  fm.config.file.show_type = true;
  fm.config.file.widths.size = 10;
  // No save_config call comes before the file is loaded again, so the values found there prove
  // that recording a location saves by itself.
  static_cast<void>(app::record_location(fm, Side::Right));
  config::Loaded saved = config::load(config_file());
  ASSERT_FALSE(saved.error) << *saved.error;
  EXPECT_EQ(saved.config.theme, "amber");
  EXPECT_EQ(saved.config.bookmarks, (std::vector<config::Place>{{"local", "/a"}, {"local", "/b"}}));
  EXPECT_TRUE(saved.config.recents.empty()) << "a pane's recents stay the workbench's";
  EXPECT_FALSE(saved.config.last_right);
  EXPECT_EQ(saved.config.font_size, 18);
  EXPECT_TRUE(saved.config.file.show_type);
  // The width of 10 set above comes back raised to the floor of 56.
  EXPECT_EQ(saved.config.file.widths.size, 56);

  // A file that became unreadable after the boot is left alone; once readable, saves go on.
  write_config(R"({"theme": )");
  fm.config.font_size = 19;
  app::save_config(fm);
  EXPECT_EQ(config_bytes(), R"({"theme": )");
  // This text has no font size, so reading 19 afterwards can only come from the save that follows.
  // The skipped save left no lasting block, unlike a read error at boot.
  write_config(R"({"theme": "amber"})");
  app::save_config(fm);
  EXPECT_EQ(config::load(config_file()).config.font_size, 19);
}

TEST_F(Saving, TheMenuBarShowsOnlyInItsOwnWindow) {
  struct Case {
    app::SurfaceKind surface;
    bool show;
    std::optional<bool> stored;
    bool menu_closed;
    bool written;
  };
  // Only the own window stores the requested value and writes it. The other surfaces end up with
  // false whatever is asked, close an open menu and write no file.
  const Case cases[] = {
      {app::SurfaceKind::WorkbenchPane, true, false, true, false},
      {app::SurfaceKind::WorkbenchPane, false, false, true, false},
      {app::SurfaceKind::OwnWindow, true, true, false, true},
      {app::SurfaceKind::OwnWindow, false, false, true, true},
      {app::SurfaceKind::ReadOnly, true, false, true, false},
  };
  for (const Case& c : cases) {
    // Removing the file first lets its existence after the toggle tell whether the toggle wrote.
    // The boot itself must not create it.
    std::filesystem::remove(config_file());
    app::FileManager fm = boot();
    fm.surface = c.surface;
    // The menu starts open, so a closed one at the end is the toggle's doing.
    fm.menu_bar_state = menu::Open{1, std::nullopt};
    app::toggle_menu_bar(fm, c.show);
    const int surface = static_cast<int>(c.surface);
    EXPECT_EQ(fm.config.show_menu_bar, c.stored) << surface << c.show;
    EXPECT_EQ(std::holds_alternative<menu::Closed>(fm.menu_bar_state), c.menu_closed)
        << surface << c.show;
    EXPECT_EQ(std::filesystem::exists(config_file()), c.written) << surface << c.show;
  }
}

using Recording = Home;

// The own window is used because it remembers its places; a pane leaves them to the workbench.
TEST_F(Recording, RecentsKeepTwentyWithARevisitInFront) {
  app::FileManager fm = boot();
  fm.surface = app::SurfaceKind::OwnWindow;
  // Puts the pane at a path and records it, without listing anything, so the paths need not exist.
  const auto visit = [&](Side side, std::string path) {
    app::pane_of(fm, side).location.id = {{"local"}, std::move(path)};
    return app::record_location(fm, side);
  };
  // Twenty-one distinct paths, /p0 to /p20, are one more than the list holds, so /p0 falls out and
  // /p1 becomes the last.
  for (int i = 0; i < 21; ++i) static_cast<void>(visit(Side::Left, "/p" + std::to_string(i)));
  ASSERT_EQ(fm.config.recents.size(), 20u);
  EXPECT_EQ(fm.config.recents.front().path, "/p20");
  EXPECT_EQ(fm.config.recents.back().path, "/p1") << "the oldest went out";
  // /p5 is still in the list, so the visit moves it to the front instead of adding a second copy,
  // and the length stays at 20.
  static_cast<void>(visit(Side::Right, "/p5"));
  ASSERT_EQ(fm.config.recents.size(), 20u);
  EXPECT_EQ(fm.config.recents.front().path, "/p5");
  EXPECT_EQ(
      std::count(fm.config.recents.begin(), fm.config.recents.end(), config::Place{"local", "/p5"}),
      1);
  EXPECT_EQ(fm.config.last_right, (config::Place{"local", "/p5"}));
  EXPECT_EQ(fm.config.last_left, (config::Place{"local", "/p20"}));
  // Index 0 counts the left side's recorded moves and index 1 the right's: 21 and 1. The revisit
  // of a known path counts as well.
  EXPECT_EQ(fm.nav_generation, (std::array<std::uint64_t, 2>{21, 1}));
  EXPECT_EQ(config::load(config_file()).config, fm.config) << "saved whole by its owner";

  // A lone 0xE9 byte is not valid UTF-8. The last left place is cleared rather than left at /p20,
  // while the recents keep /p5 in front.
  static_cast<void>(visit(Side::Left, "/caf\xe9"));
  EXPECT_FALSE(fm.config.last_left) << "a path that is not UTF-8 is not remembered";
  EXPECT_EQ(fm.config.recents.front().path, "/p5");
}

TEST(Notices, TheLogKeepsTheNewest200) {
  app::FileManager fm;
  for (int i = 1; i <= 201; ++i) app::push_notice(fm, std::to_string(i), 0);
  ASSERT_EQ(fm.notices.size(), 200u);
  EXPECT_EQ(fm.notices.front().text, "2");
  EXPECT_EQ(fm.notices.back().text, "201");
  // The log is full, so this one pushes out "2" and leaves "3" in front.
  app::push_notice(fm, "", 0);
  EXPECT_EQ(fm.notices.front().text, "3");
  EXPECT_EQ(fm.notices.back(), (app::Notice{"", 0})) << "an empty text is a notice";
}

TEST(Notices, RefusalsAndFailuresBringThePanelForward) {
  for (std::uint8_t level : {0, 1, 2}) {
    app::FileManager fm;
    fm.notices_hidden = true;
    fm.notices_tab = 1;
    app::push_notice(fm, "x", level);
    // Level 0 leaves a hidden panel hidden and its tab at 1; levels 1 and 2 show it and switch to
    // tab 0. The level is cast to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(fm.notices_hidden, level == 0) << int(level);
    EXPECT_EQ(fm.notices_tab, level == 0 ? 1 : 0) << int(level);
  }
  EXPECT_EQ(app::notice_level1("Select an entry to rename."),
            (app::Notice{"Select an entry to rename.", 1}));
}

provider::ProviderEntry row(std::string name) {
  provider::ProviderEntry e;
  // The id takes a copy of the name, so it has to be set before the name is moved from on the next
  // line.
  e.id = {{{"local"}, "/"}, name};
  e.name = e.display_name = std::move(name);
  return e;
}

TEST(Staleness, AnswersOfAnEarlierNavigationAreDropped) {
  // Each case: the sides whose panes moved (each move recorded) after the jobs started with
  // generation 0, then the answers in the order they arrive, each applied or dropped.
  struct Case {
    const char* what;
    std::vector<Side> moves;
    std::vector<std::pair<app::FileManagerMessage, bool>> answers;
  };
  const std::vector<provider::ProviderEntry> one{row("new")};
  const auto reloaded = [&](Side side, std::uint64_t generation) {
    return app::FileManagerMessage(m::Reloaded{side, generation, one});
  };
  // A generation must equal the side's current count, not merely reach it. In the sixth case the
  // left side never moved, so its count is 0 and an answer marked 1 is dropped too.
  const std::vector<Case> cases = {
      {"nothing moved: the listing applies", {}, {{reloaded(Side::Left, 0), true}}},
      {"a reload from before the left side moved, arriving after it",
       {Side::Left},
       {{reloaded(Side::Left, 0), false}, {reloaded(Side::Left, 1), true}}},
      {"two moves: only the answer of the second applies",
       {Side::Left, Side::Left},
       {{reloaded(Side::Left, 2), true}, {reloaded(Side::Left, 1), false}}},
      {"a left move leaves right answers alone",
       {Side::Left},
       {{reloaded(Side::Right, 0), true}, {reloaded(Side::Left, 0), false}}},
      {"a child listing of an earlier generation, even a failed one",
       {Side::Right},
       {{m::ChildrenListed{Side::Right, 0, std::unexpected("gone"), row("d").id}, false}}},
      {"navigation and selecting answers are judged the same way",
       {Side::Right},
       {{m::FolderOpened{Side::Right, 0, std::unexpected("x")}, false},
        {m::ReloadedSelecting{Side::Right, 1, one, row("new").id}, true},
        {m::ReloadedSelecting{Side::Left, 1, one, row("new").id}, false}}},
      {"messages without a generation always pass", {Side::Left}, {{m::SwapSides{}, true}}},
  };
  for (const Case& c : cases) {
    app::FileManager fm;
    fm.surface = app::SurfaceKind::ReadOnly;
    // Each recorded move raises that side's generation by one, on a read-only surface as well, so
    // {Left, Left} leaves the left at 2 and the right at 0.
    for (Side side : c.moves) static_cast<void>(app::record_location(fm, side));
    for (const auto& [answer, applied] : c.answers) {
      EXPECT_EQ(app::is_stale(fm, answer), !applied) << c.what << ", tag " << int(app::tag(answer));
    }
  }

  app::FileManager fm;
  static_cast<void>(app::record_location(fm, Side::Left));
  // The loop above asks is_stale alone. This sends a stale answer through the update function, to
  // show that the check is applied there.
  static_cast<void>(app::file_manager_update(fm, reloaded(Side::Left, 0)));
  EXPECT_TRUE(fm.notices.empty()) << "a stale answer is dropped before dispatch";
}

TEST(Dispatch, RuntimeMessagesAreStoredQuietly) {
  app::FileManager fm;
  // The order matters for the sizes: the resize to 900 by 700 comes after the opening at 800 by
  // 600 and must win in both window_size and layout_size.
  const app::FileManagerMessage quiet[] = {
      m::CursorMoved{12.5f, 40},
      m::ModifiersChanged{app::kShift | app::kAlt},
      m::WindowOpened{800, 600},
      m::WindowResized{900, 700},
      m::EndColumnResize{},
      m::Nothing{},
      m::Ignored{},
      m::ConnectSshfs{},
  };
  for (const app::FileManagerMessage& message : quiet) {
    // An empty task means that the message starts no follow-up work.
    EXPECT_TRUE(app::file_manager_update(fm, message).is_none()) << int(app::tag(message));
  }
  EXPECT_TRUE(fm.notices.empty());
  EXPECT_EQ(fm.cursor_position, (std::array<float, 2>{12.5f, 40}));
  EXPECT_EQ(fm.modifiers, app::kShift | app::kAlt);
  EXPECT_EQ(fm.window_size, (std::array<float, 2>{900, 700}));
  EXPECT_EQ(fm.layout_size, (std::array<float, 2>{900, 700}));
}

TEST(Dispatch, ModifierBitsAndTags) {
  EXPECT_EQ(app::modifier_bits({}), 0u);
  // All four keys held together give 4 + 32 + 256 + 2048 = 2340, and no key gives 0.
  EXPECT_EQ(app::modifier_bits({.shift = true, .control = true, .alt = true, .logo = true}),
            (1u << 2) | (1u << 5) | (1u << 8) | (1u << 11));
  // The tags are checked as fixed numbers, so renumbering these messages would show here.
  EXPECT_EQ(app::tag(m::Event{}), 0x00);
  EXPECT_EQ(app::tag(m::PaneScrolled{}), 0x3e);
  EXPECT_EQ(app::tag(m::CancelMutation{}), 0x68);
  // A context-menu choice carries a whole message; a copy carries a copy of it.
  app::FileManagerMessage chosen = m::Open{app::context::ChooseItem{
      context_menu::Boxed<app::FileManagerMessage>(m::StartRename{Side::Right})}};
  app::FileManagerMessage copy = chosen;
  const auto& item = std::get<app::context::ChooseItem>(std::get<m::Open>(copy).action);
  const auto& original = std::get<app::context::ChooseItem>(std::get<m::Open>(chosen).action);
  EXPECT_EQ(std::get<m::StartRename>(*item.message).side, Side::Right);
  // Different addresses prove that the copy owns its own message and does not share the
  // original's.
  EXPECT_NE(&*item.message, &*original.message);
}

TEST(PaneFolder, APathQualifiesWhenThePaneShowsItsParent) {
  using namespace std::string_literals;
  app::FileManager fm;
  fm.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  struct Case {
    const char* what;
    provider::LocationId pane;
    std::optional<std::filesystem::path> path;
    bool qualifies;
  };
  // Only the direct parent counts: /top/new qualifies for a pane at /top, while /top/a/new and
  // /top itself do not. The pane must also be on the local provider, since the same path text
  // elsewhere names no host file. The s suffix in the last case keeps the NUL byte; without it the
  // text would end at /top and the path would qualify.
  const Case cases[] = {
      {"a new folder right inside", {{"local"}, "/top"}, "/top/new", true},
      {"separators do not matter", {{"local"}, "/top/"}, "/top//new", true},
      {"in the root folder", {{"local"}, "/"}, "/new", true},
      {"two levels deeper", {{"local"}, "/top"}, "/top/a/new", false},
      {"letters' case matters", {{"local"}, "/top"}, "/Top/new", false},
      {"the folder itself", {{"local"}, "/top"}, "/top", false},
      {"a root has no parent", {{"local"}, "/"}, "/", false},
      {"no path", {{"local"}, "/top"}, std::nullopt, false},
      {"a pane on a disk image", {{"cbm-image"}, "/top"}, "/top/new", false},
      {"a pane on a remote machine", {{"apollo:vampire"}, "/top"}, "/top/new", false},
      {"folder bytes that name no host path", {{"local"}, "/top\0"s}, "/top/new", false},
  };
  for (const Case& c : cases) {
    // Only the right pane is placed. The left keeps its default location, so the check at the end
    // of the loop shows that the asked side's folder is the one compared.
    fm.right.location.id = c.pane;
    const auto found = app::path_in_pane_folder(c.path, fm, Side::Right);
    EXPECT_EQ(found.has_value(), c.qualifies) << c.what;
    if (found) {
      EXPECT_EQ(*found, *c.path) << c.what;
    }
    EXPECT_FALSE(app::path_in_pane_folder(c.path, fm, Side::Left)) << c.what << ": left";
  }
}

}  // namespace app_state_test
