// The updates of what the File Manager keeps in its settings, against real settings files in a
// home folder of the test's own: bookmarks toggled and carried by the pane's session, text sizes
// saved by a workbench pane around the file's own theme and places, a settings file that could
// not be read left byte for byte as it was, column drags and switches, and stepping through the
// themes of a real themes folder in the File Manager's own window.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/app/boot/boot.hpp"
#include "vessmer-file-manager/src/app/host/host.hpp"
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"
#include "vessmer-file-manager/src/app/settings/settings_updates.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-run/src/setup/keychain.hpp"

namespace settings_updates_test {

namespace m = app::message;
using app::FileManager;
using app::Side;

// Every test gets its own instance, so its own home folder. The settings path follows from HOME,
// which is why a test writes its config or theme files before it calls pane() or own_window():
// both read the settings as they are made.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string at once, because the pointer getenv returns may no longer hold after
    // the setenv below.
    if (const char* old = std::getenv("HOME")) saved_home = old;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_xdg = old;
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(home / "src");
    std::filesystem::create_directories(home / "out");
  }
  // A variable is put back only if SetUp found it set. An XDG_CONFIG_HOME that was absent stays
  // absent, as SetUp left it.
  void TearDown() override {
    if (saved_home) ::setenv("HOME", saved_home->c_str(), 1);
    if (saved_xdg) ::setenv("XDG_CONFIG_HOME", saved_xdg->c_str(), 1);
  }

  [[nodiscard]] std::filesystem::path folder() const {
    return home / ".config/vessmer-file-manager";
  }
  // Only names the path and creates nothing. A test that calls no write_config starts with no
  // settings file and no folder, so the save under test has to make both.
  [[nodiscard]] std::string config_file() const { return folder() / "config.json"; }
  void write_config(std::string_view text) const {
    std::filesystem::create_directories(folder());
    platform::testing::write_text(config_file(), text);
  }
  void write_theme(const std::string& name, std::string_view text) const {
    std::filesystem::create_directories(folder() / "themes");
    platform::testing::write_text(folder() / "themes" / (name + ".toml"), text);
  }
  // Read in binary and without parsing, so that a rewrite with the same meaning but other spacing
  // still shows up as a change. A missing file gives an empty string.
  [[nodiscard]] std::string config_bytes() const {
    std::ifstream in(config_file(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  [[nodiscard]] config::Config saved() const {
    config::Loaded loaded = config::load(config_file());
    // The streamed part runs only when the expectation fails, that is when there is an error to
    // dereference.
    EXPECT_FALSE(loaded.error) << *loaded.error;
    return loaded.config;
  }

  [[nodiscard]] provider::ProviderLocation at(const std::string& name) const {
    const std::string path = home / name;
    return {.id = {{"local"}, path}, .name = name, .display = path, .capabilities = {}};
  }
  // The workbench's pane, its settings file read as the workbench reads it.
  [[nodiscard]] FileManager pane() const {
    // The start-up task that comes with the pane is dropped here, so the tests see only the state
    // itself. A structured binding is not moved implicitly on return, hence the std::move below.
    auto [fm, task] = app::new_embedded(at("src"), at("out"), nullptr);
    return std::move(fm);
  }
  // The File Manager's own window over the settings file.
  [[nodiscard]] FileManager own_window() const {
    app::BootInputs inputs;
    inputs.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
    inputs.router = std::make_shared<router::ProviderRouter>(inputs.local_provider);
    inputs.config_path = config_file();
    config::Loaded loaded = config::load(config_file());
    inputs.config = std::move(loaded.config);
    // The read error is handed on beside the config instead of being dropped, so that boot learns
    // of an unreadable file and not only of the settings that came out of it.
    inputs.config_read_error = std::move(loaded.error);
    inputs.left = at("src");
    inputs.right = at("out");
    inputs.surface = app::SurfaceKind::OwnWindow;
    inputs.setup_path = home / "setup.json";
    inputs.keychain = keychain::unsupported();
    auto [fm, task] = app::file_manager_boot(std::move(inputs));
    return std::move(fm);
  }

  platform::testing::TempFolder home;
  // An empty optional means the variable was not set, which is not the same as set to an empty
  // string.
  std::optional<std::string> saved_home;
  std::optional<std::string> saved_xdg;
};

TEST_F(Settings, TextSizeStepsWithinItsBoundsAndThePaneSavesItAroundTheFilesOwn) {
  write_config(R"({"bookmarks": [{"provider": "local", "path": "/a"},
                   {"provider": "local", "path": "/b"}], "theme": "amber", "font_size": 12})");
  struct Case {
    float before;
    std::uint8_t step;
    float after;
  };
  // Step 0 adds one, step 1 takes one away, and the other values tried, 2 and 7, go back to 15.
  // The result is held between 8 and 40: 39.5 + 1 = 40.5 becomes 40, and 8.5 - 1 = 7.5 becomes 8.
  const Case cases[] = {{40, 0, 40},  {39.5f, 0, 40}, {15, 0, 16}, {8, 1, 8},
                        {8.5f, 1, 8}, {20, 1, 19},    {30, 2, 15}, {30, 7, 15}};
  for (const Case& c : cases) {
    FileManager fm = pane();
    fm.text_size = c.before;
    EXPECT_TRUE(app::file_manager_update(fm, m::TextSize{c.step}).is_none());
    EXPECT_EQ(fm.text_size, c.after) << c.before << " step " << int(c.step);
    EXPECT_EQ(fm.config.font_size, c.after);
    const config::Config file = saved();
    EXPECT_EQ(file.font_size, c.after) << c.before << " step " << int(c.step);
    EXPECT_EQ(file.theme, "amber");
    // The pane does not take over the file's bookmarks, so a save that wrote out the pane's whole
    // config would lose /a and /b. Only the size may change in what the file already holds.
    EXPECT_EQ(file.bookmarks, (std::vector<config::Place>{{"local", "/a"}, {"local", "/b"}}));
    EXPECT_TRUE(fm.notices.empty());
  }
}

TEST_F(Settings, BookmarksToggleAndTravelWithThePanesSession) {
  write_config(R"({"bookmarks": [{"provider": "local", "path": "/kept"}]})");
  FileManager fm = pane();
  // The toggle also makes the named side the active one, and it bookmarks that side's location.
  static_cast<void>(app::file_manager_update(fm, m::ToggleBookmark{Side::Right}));
  EXPECT_TRUE(fm.active_right);
  const config::Place out{"local", home / "out"};
  EXPECT_EQ(fm.config.bookmarks, std::vector<config::Place>{out});
  ASSERT_EQ(fm.notices.size(), 1u);
  EXPECT_EQ(fm.notices[0], (app::Notice{"Bookmarked 'out'.", 0}));
  EXPECT_EQ(saved().bookmarks, (std::vector<config::Place>{{"local", "/kept"}}))
      << "the pane's bookmarks are the workbench's, not the file's";
  // Searches the raw text, so the path must not turn up under any other key either.
  EXPECT_EQ(config_bytes().find(out.path), std::string::npos);

  // The session the workbench saves carries it into a pane made later.
  const config::FileManagerSession session = app::session(fm);
  EXPECT_EQ(session.bookmarks, std::vector<config::Place>{out});
  FileManager later = pane();
  EXPECT_TRUE(later.config.bookmarks.empty());
  static_cast<void>(app::restore_session(later, session));
  EXPECT_EQ(later.config.bookmarks, std::vector<config::Place>{out});
  // Third menu, sixth entry: an entry added ahead of it shifts the index. std::get throws if that
  // place holds something other than a plain item. The label shows that the restored bookmark is
  // recognised as the pane's current place.
  const auto menus = view::menu_model(later);
  EXPECT_EQ(std::get<menu::MenuItem<app::FileManagerMessage>>(menus[2].entries[5]).label,
            "Remove Bookmark");

  // Toggled again it goes, and the next session has none.
  static_cast<void>(app::file_manager_update(later, m::ToggleBookmark{Side::Right}));
  EXPECT_TRUE(later.config.bookmarks.empty());
  EXPECT_EQ(later.notices.back(), (app::Notice{"Removed bookmark 'out'.", 0}));
  EXPECT_TRUE(app::session(later).bookmarks.empty());
  EXPECT_EQ(config_bytes().find(out.path), std::string::npos);
}

TEST_F(Settings, TheOwnWindowWritesItsBookmarksAndRefusesAPathThatIsNotUtf8) {
  FileManager fm = own_window();
  static_cast<void>(app::file_manager_update(fm, m::ToggleBookmark{Side::Left}));
  EXPECT_EQ(saved().bookmarks, (std::vector<config::Place>{{"local", home / "src"}}));
  // A lone \xe9 is not valid UTF-8, and JSON text has to be UTF-8. The name below carries U+FFFD
  // in its place, so the notice itself stays printable.
  fm.left.location.id.opaque = home / "caf\xe9";
  fm.left.location.name = "caf\xef\xbf\xbd";
  static_cast<void>(app::file_manager_update(fm, m::ToggleBookmark{Side::Left}));
  EXPECT_EQ(fm.notices.back(),
            (app::Notice{"'caf\xef\xbf\xbd' has a non-UTF-8 path and cannot be bookmarked.", 1}));
  // The one left is the bookmark of src from before: the refused path is neither added nor put in
  // its place.
  EXPECT_EQ(fm.config.bookmarks.size(), 1u);
}

TEST_F(Settings, AnUnreadableFileIsNeverWrittenAndTheTextSizeStaysInMemory) {
  // Cut off where the value of font_size should follow, so parsing fails although the theme before
  // it is complete.
  const std::string broken = R"({"theme": "amber", "font_size": )";
  write_config(broken);
  FileManager fm = pane();
  ASSERT_TRUE(fm.config_read_error);
  const std::string error = *fm.config_read_error;
  // Cleared so that the counts below see only what each message adds.
  fm.notices.clear();

  // The pane keeps its bookmarks out of the file even when the file is good, yet with an
  // unreadable one the toggle is refused outright and the list in memory stays empty too.
  static_cast<void>(app::file_manager_update(fm, m::ToggleBookmark{Side::Left}));
  ASSERT_EQ(fm.notices.size(), 1u);
  EXPECT_EQ(fm.notices[0],
            (app::Notice{"Not bookmarking: " + config_file() +
                             " is unreadable and will not be overwritten (" + error + ").",
                         2}));
  EXPECT_TRUE(fm.config.bookmarks.empty());

  // Unlike the others this change is applied, though not saved: the broken file yields no size, so
  // the pane stands at the default 15 and goes to 16.
  static_cast<void>(app::file_manager_update(fm, m::TextSize{0}));
  EXPECT_EQ(fm.text_size, 16);

  const app::FileManagerMessage refused[] = {m::ToggleColumn{3}, m::SetExactSize{true},
                                             m::StartColumnResize{1, 96}};
  for (const app::FileManagerMessage& message : refused) {
    fm.notices.clear();
    static_cast<void>(app::file_manager_update(fm, message));
    ASSERT_EQ(fm.notices.size(), 1u) << int(app::tag(message));
    EXPECT_EQ(fm.notices[0], (app::Notice{"The unreadable config will not be overwritten.", 2}));
  }
  // Refused means not changed in memory either, and the drag never begins, so later pointer moves
  // have no column to resize.
  EXPECT_FALSE(fm.config.file.show_permissions || fm.config.file.exact_size);
  EXPECT_EQ(fm.column_drag, app::kNoColumnDrag);
  EXPECT_EQ(config_bytes(), broken);
}

TEST_F(Settings, AColumnDragFollowsThePointerAtTheScaleOfTheText) {
  struct Case {
    const char* what;
    float text_size;
    float to_x;
    float width;
  };
  // The drag starts at x 100 with a width of 200. At size 15 the pointer travels 160 - 100 = 60,
  // giving 260. At 7.5 a travel of 30 counts double and gives 260 again. At -400 the sum would be
  // 200 - 500 = -300, so the floor of 56 applies, and an infinite position ends there as well.
  const Case cases[] = {
      {"at the default size, pointer for pointer", 15, 160, 260},
      {"at 30 the border moves half the pointer's way", 30, 160, 240},
      {"at 7.5 twice the pointer's way", 7.5f, 130, 260},
      {"left of the start, never under 56", 15, -400, 56},
      {"an endless pointer", 15, std::numeric_limits<float>::infinity(), 56},
  };
  for (const Case& c : cases) {
    // Removed for each case, so that a file found after the drag can only come from that drag, and
    // each pane starts from the default settings.
    std::filesystem::remove(config_file());
    FileManager fm = pane();
    fm.text_size = c.text_size;
    // Has to come before the drag starts: StartColumnResize carries just the column and its width,
    // and the travel is measured from the last known pointer position.
    static_cast<void>(app::file_manager_update(fm, m::CursorMoved{100, 40}));
    static_cast<void>(app::file_manager_update(fm, m::StartColumnResize{2, 200}));
    EXPECT_EQ(fm.column_drag, 2) << c.what;
    static_cast<void>(app::file_manager_update(fm, m::CursorMoved{c.to_x, 40}));
    EXPECT_EQ(fm.config.file.widths.modified, c.width) << c.what;
    // The pointer is stored as it came, even when infinite; only the width is bounded.
    EXPECT_EQ(fm.cursor_position[0], c.to_x) << c.what;
    EXPECT_FALSE(std::filesystem::exists(config_file())) << c.what << ": not saved while dragging";
    static_cast<void>(app::file_manager_update(fm, m::EndColumnResize{}));
    EXPECT_EQ(fm.column_drag, app::kNoColumnDrag);
    EXPECT_EQ(saved().file.widths.modified, c.width) << c.what;
    // The pointer moves on without a drag: nothing changes.
    static_cast<void>(app::file_manager_update(fm, m::CursorMoved{900, 40}));
    EXPECT_EQ(fm.config.file.widths.modified, c.width) << c.what;
  }
}

TEST_F(Settings, ColumnSwitchesAndExactSizesAreSaved) {
  FileManager fm = pane();
  // Column 0 has no switch to flip, so the saved settings equal the defaults, but the message
  // still writes the file.
  static_cast<void>(app::file_manager_update(fm, m::ToggleColumn{0}));
  ASSERT_TRUE(std::filesystem::exists(config_file())) << "the name column saves too";
  EXPECT_EQ(saved().file, config::FileSettings{});
  struct Case {
    std::uint8_t column;
    bool config::FileSettings::*flag;
  };
  for (const Case& c :
       {Case{1, &config::FileSettings::show_size}, Case{2, &config::FileSettings::show_modified},
        Case{3, &config::FileSettings::show_permissions},
        Case{4, &config::FileSettings::show_type}}) {
    // Read before the toggle, so the test does not depend on which columns are shown by default.
    const bool was = fm.config.file.*c.flag;
    static_cast<void>(app::file_manager_update(fm, m::ToggleColumn{c.column}));
    EXPECT_EQ(fm.config.file.*c.flag, !was) << int(c.column);
    EXPECT_EQ(saved().file.*c.flag, !was) << int(c.column);
  }
  const config::FileSettings before = fm.config.file;
  // The columns run from 0 to 4, so 5 is the first index past the end and must change nothing.
  static_cast<void>(app::file_manager_update(fm, m::ToggleColumn{5}));
  EXPECT_EQ(fm.config.file, before) << "there is no sixth column";
  static_cast<void>(app::file_manager_update(fm, m::SetExactSize{true}));
  EXPECT_TRUE(saved().file.exact_size);
}

TEST_F(Settings, NextThemeStepsThroughTheThemesFolderInTheOwnWindow) {
  write_theme("zz-dusk", "extends = \"amber\"\naccent = \"#ff0080\"\n");
  // Its base does not exist, so it cannot be loaded, but it is still listed by name. The zz-
  // prefix puts both themes at the end of the names, zz-broken just ahead of zz-dusk.
  write_theme("zz-broken", "extends = \"no-such-base\"\n");
  FileManager fm = own_window();
  // Stops the test here if the list is short, since the front, the second and the last name are
  // all read below.
  ASSERT_GE(fm.theme_names.size(), 3u);
  EXPECT_EQ(fm.theme_names.back(), "zz-dusk");
  const std::string first = fm.theme_names.front();
  const std::string second = fm.theme_names[1];
  struct Case {
    const char* what;
    std::string current;
    std::string next;
  };
  const Case cases[] = {
      {"the first name steps to the second", first, second},
      {"the file before the last steps onto it", "zz-broken", "zz-dusk"},
      {"the last name wraps to the first", "zz-dusk", first},
      {"an unknown name starts at the first", "gone-theme", first},
  };
  for (const Case& c : cases) {
    if (c.current == "zz-broken" || c.current == "gone-theme") {
      // Never loaded: one cannot be, the other no longer exists.
      fm.theme.name = c.current;
    } else {
      static_cast<void>(app::file_manager_update(fm, m::SetTheme{c.current}));
      ASSERT_EQ(fm.theme.name, c.current) << c.what;
    }
    // The step goes by the current name's place in the list, which is why a name that was merely
    // set, without a loaded theme behind it, is enough. A name not in the list leads to the first.
    EXPECT_TRUE(app::file_manager_update(fm, m::NextTheme{}).is_none()) << c.what;
    EXPECT_EQ(fm.theme.name, c.next) << c.what;
    EXPECT_EQ(saved().theme, c.next) << c.what;
  }
  EXPECT_TRUE(fm.notices.empty()) << fm.notices.front().text;

  // A theme that does not load leaves the current one and the file as they were.
  static_cast<void>(app::file_manager_update(fm, m::SetTheme{"zz-broken"}));
  // Still the first name, where the last case above ended.
  EXPECT_EQ(fm.theme.name, first);
  ASSERT_EQ(fm.notices.size(), 1u);
  EXPECT_EQ(fm.notices[0].level, 2);
  EXPECT_TRUE(fm.notices[0].text.starts_with("Could not load theme 'zz-broken': "))
      << fm.notices[0].text;
  EXPECT_EQ(saved().theme, first);

  // A single name is loaded again from its file; no names, nothing happens.
  fm.theme_names = {"zz-dusk"};
  // The current theme is not in the one-name list, so the step goes to that name.
  static_cast<void>(app::file_manager_update(fm, m::NextTheme{}));
  EXPECT_EQ(fm.theme.name, "zz-dusk");
  write_theme("zz-dusk", "extends = \"amber\"\naccent = \"#00ff00\"\n");
  // With one name the step wraps onto itself and must read the file again. The accent's green was
  // 00 before and is now ff, 255 / 255 = 1.0, so a step skipped because the name is the same would
  // fail here.
  static_cast<void>(app::file_manager_update(fm, m::NextTheme{}));
  EXPECT_FLOAT_EQ(fm.theme.accent.g, 1.0f);
  fm.theme_names.clear();
  EXPECT_TRUE(app::file_manager_update(fm, m::NextTheme{}).is_none());
  EXPECT_EQ(fm.theme.name, "zz-dusk");
}

TEST_F(Settings, TheWorkbenchPaneKeepsTheHostsTheme) {
  // A theme that loads, so the pane's staying put below cannot be put down to a failed load.
  write_theme("zz-dusk", "extends = \"amber\"\n");
  write_config(R"({"theme": "amber"})");
  const std::string before = config_bytes();
  FileManager fm = pane();
  const std::string host = fm.theme.name;
  for (const app::FileManagerMessage& message :
       {app::FileManagerMessage(m::SetTheme{"zz-dusk"}), app::FileManagerMessage(m::NextTheme{})}) {
    static_cast<void>(app::file_manager_update(fm, message));
    EXPECT_EQ(fm.theme.name, host);
  }
  // Both messages are passed over silently: no notice is raised, and the file is not even
  // rewritten with the same content.
  EXPECT_TRUE(fm.notices.empty());
  EXPECT_EQ(config_bytes(), before);
}

}  // namespace settings_updates_test
