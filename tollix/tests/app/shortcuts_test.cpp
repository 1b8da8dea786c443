#include "tollix/src/app/shortcuts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace shortcuts_test {

using shortcuts::Platform;

TEST(ShortcutTable, EveryRowAndItsTextsOnEachPlatform) {
  struct Case {
    std::string_view group;
    std::string_view label;
    std::string_view chord;
    std::optional<std::string> on_windows;
    std::string on_linux;
  };
  const Case cases[] = {
      {"Project", "New Project…", "⇧⌘N", "Ctrl+Shift+N", "Ctrl+Shift+Alt+N"},
      {"Project", "Open Project…", "⇧⌘O", "Ctrl+Shift+O", "Ctrl+Shift+Alt+O"},
      {"Project", "Switch Target", "⇧⌘T", "Ctrl+Shift+T", "Ctrl+Shift+Alt+T"},
      {"Project", "Settings…", "⌘,", "Ctrl+,", "Ctrl+Shift+,"},
      {"Build", "Build", "⌘B", "Ctrl+Shift+B", "Ctrl+Shift+B"},
      {"Build", "Run", "⌘R", "Ctrl+F5", "Ctrl+Shift+R"},
      {"Build", "Build and Run", "⇧⌘R", "F5", "Ctrl+Shift+Alt+R"},
      {"Build", "Use Active File as Entry", "⇧⌘B", std::nullopt, "Ctrl+Shift+Alt+B"},
      {"Build", "Next Diagnostic", "⌘E", "F8", "Ctrl+Shift+E"},
      {"Window", "Show Files", "⇧⌘E", "Ctrl+Shift+E", "Ctrl+Shift+Alt+E"},
      {"Window", "Show Docs", "⇧⌘D", "Ctrl+Shift+D", "Ctrl+Shift+Alt+D"},
      {"Window", "Show Outline", "⇧⌘L", "Ctrl+Shift+L", "Ctrl+Shift+Alt+L"},
      {"Window", "Search in Files…", "⇧⌘F", "Ctrl+Shift+F", "Ctrl+Shift+Alt+F"},
      {"Window", "Show Bottom Panel", "⇧⌘J", "Ctrl+J", "Ctrl+Shift+Alt+J"},
      {"Window", "Focus Editor", "⌘1", "Ctrl+1", "Ctrl+Shift+1"},
      {"Window", "Cycle Theme", "⌃⌘T", "Ctrl+Alt+T", "Ctrl+Alt+T"},
      {"Machine", "Reset", "⌃⌘R", "Ctrl+Alt+R", "Ctrl+Alt+R"},
      {"Machine", "Reboot", "⌃⌘B", "Ctrl+Alt+B", "Ctrl+Alt+B"},
      {"Machine", "Menu Button", "⌃⌘U", "Ctrl+Alt+U", "Ctrl+Alt+U"},
      {"Machine", "Pause", "⌃⌘P", "Ctrl+Alt+P", "Ctrl+Alt+P"},
      {"Machine", "Clean Start", "⌃⌘C", "Ctrl+Alt+C", "Ctrl+Alt+C"},
      {"Machine", "Power Off…", "⌃⌘O", "Ctrl+Alt+O", "Ctrl+Alt+O"},
      {"Machine", "Reset → C64 Mode", "⌃⌘4", "Ctrl+Alt+4", "Ctrl+Alt+4"},
      {"Explorer", "Rename…", "F2", "F2", "F2"},
      {"Explorer", "Delete…", "Del", "Del", "Del"},
      {"Help", "Keyboard Shortcuts…", "⇧⌘H", "Ctrl+Shift+H", "Ctrl+Shift+Alt+H"},
  };
  const auto rows = shortcuts::rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    const shortcuts::ShortcutRow& row = rows[i];
    SCOPED_TRACE(c.label);
    EXPECT_EQ(row.group, c.group);
    EXPECT_EQ(row.label, c.label);
    EXPECT_EQ(row.chord, c.chord);
    EXPECT_EQ(shortcuts::display_text(row, Platform::Windows), c.on_windows);
    EXPECT_EQ(shortcuts::display_text(row, Platform::Linux), c.on_linux);
    // macOS shows the chord as written.
    EXPECT_EQ(shortcuts::display_text(row, Platform::MacOs), std::string(c.chord));
    // Both lookups land on this very row, so no chord or label is shadowed by another.
    EXPECT_EQ(&shortcuts::lookup_chord(c.chord), &row);
    EXPECT_EQ(&shortcuts::lookup_menu_item(c.label), &row);
  }
}

TEST(ShortcutTable, GroupsInTableOrderEachOnce) {
  const auto names = shortcuts::group_names();
  EXPECT_EQ(
      std::vector<std::string_view>(names.begin(), names.end()),
      (std::vector<std::string_view>{"Project", "Build", "Window", "Machine", "Explorer", "Help"}));
}

TEST(ShortcutLookup, ModifierFormsOfOneKeyAreDifferentRows) {
  EXPECT_EQ(shortcuts::lookup_chord("⌘R").label, "Run");
  EXPECT_EQ(shortcuts::lookup_chord("⌃⌘R").label, "Reset");
  EXPECT_EQ(shortcuts::lookup_chord("⇧⌘R").label, "Build and Run");
}

TEST(ShortcutDisplay, RunTimeCallersGetTheWindowsForm) {
  // A row's own Windows text wins over translating its chord (⌘B alone would read Ctrl+B).
  EXPECT_EQ(shortcuts::display_for_menu_item("Build"), "Ctrl+Shift+B");
  EXPECT_EQ(shortcuts::display_for_chord("⌘B"), "Ctrl+Shift+B");
  EXPECT_EQ(shortcuts::display_for_menu_item("Settings…"), "Ctrl+,");
  EXPECT_EQ(shortcuts::display_for_chord("⌃⌘4"), "Ctrl+Alt+4");
  EXPECT_EQ(shortcuts::display_for_chord("F2"), "F2");
  // Unassigned on Windows: nothing for a menu hint, an em dash where a text needs a key.
  EXPECT_EQ(shortcuts::display_for_menu_item("Use Active File as Entry"), std::nullopt);
  EXPECT_EQ(shortcuts::display_for_chord("⇧⌘B"), "—");
}

TEST(ShortcutContextHelp, ExactContextNames) {
  const std::string editor_note =
      "Editor keys (motions, editing, search): Edit ▸ Help, or Ctrl+/ with a project open.";
  EXPECT_EQ(shortcuts::context_help("Explorer"), "These work while the file tree has focus.");
  EXPECT_EQ(shortcuts::context_help("explorer"), editor_note);
  EXPECT_EQ(shortcuts::context_help("Build"), editor_note);
  EXPECT_EQ(shortcuts::context_help(""), editor_note);
}

TEST(ShortcutLookupDeathTest, UnregisteredChordOrLabelStops) {
  EXPECT_DEATH((void)shortcuts::lookup_chord("⌘Z"), "no shortcut registered for chord ⌘Z");
  EXPECT_DEATH((void)shortcuts::display_for_chord("⌘r"), "no shortcut registered for chord ⌘r");
  // Three dots are not the menu's "…".
  EXPECT_DEATH((void)shortcuts::lookup_menu_item("New Project..."),
               "no shortcut registered for menu item New Project\\.\\.\\.");
  EXPECT_DEATH((void)shortcuts::display_for_menu_item("Build "),
               "no shortcut registered for menu item Build ");
}

}  // namespace shortcuts_test
