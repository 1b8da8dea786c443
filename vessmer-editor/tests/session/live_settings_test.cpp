// The settings file meeting the live editor: values clamped as they are applied, the read,
// merge and write of every kept change, and a damaged file left exactly as it was.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/session/live_settings.hpp"
#include "vessmer-editor/tests/session/temp_home.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace live_settings_test {

using namespace session;
using app_fixture::window;
using editor_app::EditorApp;
using session_test::TempHome;

using LiveSettings = TempHome;

// Each row sets at most one field, so the other columns show the defaults: size 15, indent 4,
// eight extensions, help page 0. Sizes are held to 8 through 40 and indents to 1 through 8, so 100
// becomes 40 and an indent of 0 becomes 1. An empty extension list is ignored and the eight stay.
// Page names match by exact case: `vim` gives 6, while `Vim` falls back to 0.
TEST_F(LiveSettings, ApplyClampsAndIgnoresWhatTheEditorDoesNotKeep) {
  struct Case {
    const char* name;
    EditorConfig config;
    float font_size;
    std::uint64_t indent;
    std::size_t extensions;
    std::uint8_t help_page;
  };
  // The generic lambda lets a row name just the field it changes, starting from a config with
  // nothing set.
  auto with = [](auto set) {
    EditorConfig c;
    set(c);
    return c;
  };
  const Case cases[] = {
      {"nothing set", {}, 15, 4, 8, 0},
      {"big text", with([](auto& c) { c.font_size = 100; }), 40, 4, 8, 0},
      {"small text", with([](auto& c) { c.font_size = 4; }), 8, 4, 8, 0},
      {"indent 0", with([](auto& c) { c.indent_width = 0; }), 15, 1, 8, 0},
      {"indent 12", with([](auto& c) { c.indent_width = 12; }), 15, 8, 8, 0},
      {"indent 3", with([](auto& c) { c.indent_width = 3; }), 15, 3, 8, 0},
      {"empty extensions", with([](auto& c) { c.asm_extensions = std::vector<std::string>{}; }), 15,
       4, 8, 0},
      {"one extension", with([](auto& c) { c.asm_extensions = std::vector<std::string>{"x65"}; }),
       15, 4, 1, 0},
      {"help page vim", with([](auto& c) { c.help_page = "vim"; }), 15, 4, 8, 6},
      {"help page capital", with([](auto& c) { c.help_page = "Vim"; }), 15, 4, 8, 0},
  };
  for (const Case& c : cases) {
    // A new window for each row keeps one row's values from showing up in the next, since unset
    // fields leave the window as it was.
    EditorApp app = window();
    apply_config(app, c.config);
    EXPECT_EQ(app.font_size, c.font_size) << c.name;
    EXPECT_EQ(app.indent_width, c.indent) << c.name;
    EXPECT_EQ(app.asm_extensions.size(), c.extensions) << c.name;
    EXPECT_EQ(app.help_page, c.help_page) << c.name;
    EXPECT_EQ(app.theme.name, "neon-retro") << c.name;
  }

  EditorApp app = window();
  // The line height depends on the font size, so it is noted before the change; a size applied
  // without new metrics would leave it equal.
  const float cell = app.line_height;
  EditorConfig config;
  config.font_size = 30;
  config.keymap_profile = KeymapProfile::Standard;
  config.wrap = true;
  config.basic_auto_line_numbers = false;
  config.show_menu_bar = false;
  apply_config(app, config);
  EXPECT_GT(app.line_height, cell);
  EXPECT_EQ(app.keymap_profile, 0);
  EXPECT_TRUE(app.wrap);
  EXPECT_FALSE(app.basic_auto_line_numbers);
  // The config asked for a hidden bar, yet the window keeps its own value. Applying a config also
  // does not bind the window to the file, so the mode stays 0.
  EXPECT_TRUE(app.show_menu_bar);
  EXPECT_EQ(app.persist_mode, 0);
}

TEST_F(LiveSettings, AThemeThatCannotLoadFallsBackWithOneWarningLine) {
  EditorApp app = window();
  EditorConfig config;
  config.theme = "no-such-theme";
  // The window is built before the capture starts, so the text holds just what `apply_config`
  // prints. Ending in a newline and holding exactly one of them makes it a single line.
  testing::internal::CaptureStderr();
  apply_config(app, config);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(app.theme.name, "neon-retro");
  EXPECT_TRUE(warning.starts_with("vessmer-editor: ")) << warning;
  EXPECT_TRUE(warning.ends_with("; using 'neon-retro'\n")) << warning;
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
}

TEST_F(LiveSettings, WriteThroughMergesIntoTheFileAndDropsTheSession) {
  write_config_text(R"({"show_menu_bar": false, "recent_files": ["/r.s"],
      "settings_page": "general", "windows": [{"tabs": []}], "unknown": 1, "wrap": false})");
  EditorApp app = window();
  load_config_or_default(app);
  EXPECT_EQ(app.persist_mode, 1);
  EXPECT_TRUE(app.show_menu_bar);  // the host decides the bar, not the file

  // The setter persists at once in mode 1, which `load_config_or_default` has set. The change is
  // laid over what the file holds at that moment, and the result is written in the fixed layout,
  // which has no room for `windows` or `unknown`.
  editor_app::set_wrap(app, true);
  auto read = parse_config(*config_text());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->wrap, true);
  // The window has the bar shown while the file says false. Keeping false proves that the write
  // starts from the file and not from the window's values.
  EXPECT_EQ(read->show_menu_bar, false);
  EXPECT_EQ(read->recent_files, std::vector<std::string>{"/r.s"});
  EXPECT_EQ(read->settings_page, "general");
  // Only the key the window changed is written; the others stay as the file had them.
  EXPECT_EQ(read->font_size, std::nullopt);
  EXPECT_EQ(read->keymap_profile, std::nullopt);
  EXPECT_EQ(read->theme, std::nullopt);
  EXPECT_EQ(read->help_page, std::nullopt);
  EXPECT_TRUE(read->windows.empty());
  EXPECT_EQ(config_text()->find("unknown"), std::string::npos);
}

TEST_F(LiveSettings, WriteThroughWithoutAFileCreatesIt) {
  EditorApp app = window();
  load_config_or_default(app);
  // Loading alone writes nothing; the file first appears when a setting changes.
  EXPECT_FALSE(config_text());
  editor_app::set_font_size(app, 18);
  // If the file is absent, the empty text is refused by `parse_config`, so the test stops at the
  // assertion below instead of reading an empty optional.
  auto read = parse_config(config_text().value_or(""));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->font_size, 18.0f);
  EXPECT_EQ(read->indent_width, std::nullopt);
  EXPECT_EQ(read->asm_extensions, std::nullopt);
  EXPECT_EQ(read->show_menu_bar, std::nullopt);
  EXPECT_EQ(read->settings_page, std::nullopt);
  EXPECT_TRUE(read->recent_files.empty());
  // The parsed record cannot tell an empty list from a missing key, so the text itself is
  // searched.
  EXPECT_NE(config_text()->find("\"recent_files\": []"), std::string::npos);
}

TEST_F(LiveSettings, TwoWritersOnOneFileEachKeepTheOthersKey) {
  write_config_text(R"({"font_size": 15, "indent_width": 4, "keymap_profile": "vim"})");
  EditorApp workbench = window();
  EditorApp editor = window();
  load_config_or_default(workbench);
  load_config_or_default(editor);

  // One sets the keymap and the indent, the other the text size; then the first quits, which
  // persists again with nothing new.
  editor_app::set_keymap_profile(workbench, 0);
  // Assigning the field directly does not go through a setter, so nothing is written until
  // `persist_config` is called.
  workbench.indent_width = 2;
  session::persist_config(workbench);
  editor_app::set_font_size(editor, 17);
  // The workbench still holds size 15 while the file now says 17. Its changes have to be judged
  // against what it last read or wrote itself; judged against the file, the 15 would look like a
  // change and undo the other window's 17.
  session::persist_config(workbench);

  auto read = parse_config(config_text().value_or(""));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->keymap_profile, KeymapProfile::Standard);
  EXPECT_EQ(read->indent_width, 2u);
  EXPECT_EQ(read->font_size, 17.0f);

  // A window that opens its settings page sees the other's size, and keeps it once it takes it.
  const editor_app::EditorSettings shown = file_settings(workbench);
  EXPECT_EQ(shown.font_size, 17.0f);
  EXPECT_EQ(shown.keymap_profile, 0);
  EXPECT_EQ(workbench.font_size, 15.0f) << "only the page reads the file";
}

TEST_F(LiveSettings, ADamagedFileIsNeverOverwritten) {
  const std::string damaged = R"({"font_size": 20, "wrap": tru)";
  write_config_text(damaged);
  EditorApp app = window();
  load_config_or_default(app);
  // The 20 stands before the fault and could be read, but one fault refuses the whole file, so the
  // default 15 remains.
  EXPECT_EQ(app.font_size, 15);
  editor_app::set_font_size(app, 22);
  EXPECT_EQ(app.font_size, 22);
  // The setter works in memory, but a merge needs a readable file to start from. Writing from
  // defaults instead would destroy settings the user could still repair by hand.
  EXPECT_EQ(config_text(), damaged);
}

// The modes differ in what a change does to the file: 0 does nothing, 1 writes at once, and 2 sets
// `config_dirty` and leaves the file alone.
TEST_F(LiveSettings, PersistModes) {
  EditorApp app = window();
  // Not yet bound to the file: nothing is written or marked.
  editor_app::set_font_size(app, 20);
  EXPECT_FALSE(config_text());
  EXPECT_FALSE(app.config_dirty);

  app.persist_mode = 2;
  editor_app::set_font_size(app, 21);
  EXPECT_FALSE(config_text());
  EXPECT_TRUE(app.config_dirty);

  app.persist_mode = 1;
  // Cleared by hand, so that the last check can show that mode 1 does not set the mark.
  app.config_dirty = false;
  // An unchanged size, or one past the top while at the top, persists nothing.
  editor_app::set_font_size(app, 21);
  EXPECT_FALSE(config_text());
  editor_app::set_font_size(app, 40);
  ASSERT_TRUE(config_text());
  // With the file gone, a write would show itself by bringing it back. The 41 is clamped to 40,
  // which equals the present size, so it counts as no change.
  std::filesystem::remove(config_path());
  editor_app::set_font_size(app, 41);
  EXPECT_FALSE(config_text());
  EXPECT_FALSE(app.config_dirty);
}

TEST_F(LiveSettings, TheNextEditorStartsWithWhatTheLastOneWrote) {
  EditorApp first = window();
  load_config_or_default(first);
  editor_app::set_keymap_profile(first, 0);
  // The default indent of 4 less 2 gives the 2 seen below. Both calls persist on their own, so the
  // first window needs no closing step before the second loads.
  editor_app::step_indent(first, -2);

  EditorApp second = window();
  load_config_or_default(second);
  EXPECT_EQ(second.keymap_profile, 0);
  EXPECT_EQ(second.indent_width, 2u);
}

}  // namespace live_settings_test
