#include "tollix/src/app/shortcuts.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/message.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"

namespace shortcuts_test {

using shortcuts::Platform;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;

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

// The Explorer's keys act on its selection, so they need its focus; every other key works
// wherever the focus is.
TEST(ShortcutTable, OnlyTheExplorerKeysNeedTheirPanelsFocus) {
  for (const shortcuts::ShortcutRow& row : shortcuts::rows())
    EXPECT_EQ(row.global, row.group != "Explorer") << row.label;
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

// The command a key press answered with, written out so that two answers compare as text.
std::string described(const std::optional<WorkbenchMessage>& answer) {
  if (!answer) return "nothing";
  const WorkbenchMessage& m = *answer;
  if (const auto* a = std::get_if<message::MachineAction>(&m))
    return "MachineAction " + std::to_string(a->kind) + "/" + std::to_string(a->command);
  if (const auto* n = std::get_if<message::NudgeSplit>(&m))
    return "NudgeSplit " + std::to_string(n->steps) + " on " + std::to_string(n->split);
  if (const auto* o = std::get_if<message::OpenSettings>(&m))
    return "OpenSettings " + std::to_string(o->page);
  if (const auto* f = std::get_if<message::SetSidebarFocus>(&m))
    return f->focused ? "SetSidebarFocus true" : "SetSidebarFocus false";
  if (const auto* p = std::get_if<message::ShowSidebarPanel>(&m))
    return "ShowSidebarPanel " + std::to_string(p->panel);
  if (const auto* p = std::get_if<message::ToggleSidebarPanel>(&m))
    return "ToggleSidebarPanel " + std::to_string(p->panel);
  const std::pair<bool, const char*> plain[] = {
      {std::holds_alternative<message::CycleTheme>(m), "CycleTheme"},
      {std::holds_alternative<message::Run>(m), "Run"},
      {std::holds_alternative<message::BuildAndRun>(m), "BuildAndRun"},
      {std::holds_alternative<message::NextDiagnostic>(m), "NextDiagnostic"},
      {std::holds_alternative<message::ToggleBottomPanel>(m), "ToggleBottomPanel"},
      {std::holds_alternative<message::Build>(m), "Build"},
      {std::holds_alternative<message::SearchInFiles>(m), "SearchInFiles"},
      {std::holds_alternative<message::ToggleKeyboardShortcuts>(m), "ToggleKeyboardShortcuts"},
      {std::holds_alternative<message::OpenNewProjectDialog>(m), "OpenNewProjectDialog"},
      {std::holds_alternative<message::OpenProjectFolder>(m), "OpenProjectFolder"},
      {std::holds_alternative<message::SwitchTarget>(m), "SwitchTarget"},
  };
  for (const auto& [held, name] : plain) {
    if (held) return name;
  }
  return "message #" + std::to_string(m.index());
}

WorkbenchMessage machine(std::string_view key) {
  return *machine_control::action_for_key(key);
}

// Chords as the keyboard help writes them ("Ctrl+Alt+Shift+ArrowUp", "Super" for the logo
// key); the key's text is what the layout gives with those modifiers.
TEST(WindowsShortcut, EveryBindingAndWhatFallsBesideIt) {
  struct Case {
    const char* chord;
    std::optional<WorkbenchMessage> answer;
  };
  const Case cases[] = {
      // Ctrl+Alt with a character: the theme, then the Machine keys, Shift never held.
      {"Ctrl+Alt+t", message::CycleTheme{}},
      {"Ctrl+Alt+T", message::CycleTheme{}},
      {"Ctrl+Alt+Shift+T", std::nullopt},
      {"Ctrl+Alt+Shift+t", std::nullopt},
      {"Ctrl+Alt+4", machine("4")},
      {"Ctrl+Alt+b", machine("b")},
      {"Ctrl+Alt+B", machine("b")},
      {"Ctrl+Alt+c", machine("c")},
      {"Ctrl+Alt+o", machine("o")},
      {"Ctrl+Alt+p", machine("p")},
      {"Ctrl+Alt+r", machine("r")},
      {"Ctrl+Alt+u", machine("u")},
      {"Ctrl+Alt+Shift+R", std::nullopt},
      {"Ctrl+Alt+x", std::nullopt},
      {"Ctrl+Alt+j", std::nullopt},
      // The logo key does not stop a Ctrl+Alt chord.
      {"Ctrl+Alt+Super+T", message::CycleTheme{}},
      // Ctrl+Alt with an arrow: Left and Right without Shift, Down and Up with it.
      {"Ctrl+Alt+ArrowLeft", message::NudgeSplit{-1, 0}},
      {"Ctrl+Alt+ArrowRight", message::NudgeSplit{+1, 0}},
      {"Ctrl+Alt+Shift+ArrowDown", message::NudgeSplit{-1, 2}},
      {"Ctrl+Alt+Shift+ArrowUp", message::NudgeSplit{+1, 2}},
      {"Ctrl+Alt+ArrowUp", std::nullopt},
      {"Ctrl+Alt+ArrowDown", std::nullopt},
      {"Ctrl+Alt+Shift+ArrowLeft", std::nullopt},
      {"Ctrl+Alt+Shift+ArrowRight", std::nullopt},
      {"Ctrl+Alt+F5", std::nullopt},
      {"Ctrl+Alt+Enter", std::nullopt},
      // The function keys, neither Alt nor the logo key held.
      {"F5", message::BuildAndRun{}},
      {"Ctrl+F5", message::Run{}},
      {"Shift+F5", std::nullopt},
      {"Ctrl+Shift+F5", std::nullopt},
      {"Alt+F5", std::nullopt},
      {"Super+F5", std::nullopt},
      {"F8", message::NextDiagnostic{}},
      {"Ctrl+F8", std::nullopt},
      {"Shift+F8", std::nullopt},
      {"Super+F8", std::nullopt},
      {"F6", std::nullopt},
      // Ctrl alone: exact texts.
      {"Ctrl+,", message::OpenSettings{255}},
      {"Ctrl+j", message::ToggleBottomPanel{}},
      {"Ctrl+J", std::nullopt},
      {"Ctrl+Shift+J", std::nullopt},
      {"Ctrl+1", message::SetSidebarFocus{false}},
      {"Ctrl+2", std::nullopt},
      {"Ctrl+b", std::nullopt},
      // Ctrl+Shift with a letter in either case.
      {"Ctrl+Shift+B", message::Build{}},
      {"Ctrl+Shift+b", message::Build{}},
      {"Ctrl+Shift+D", message::ToggleSidebarPanel{1}},
      {"Ctrl+Shift+E", message::ToggleSidebarPanel{0}},
      {"Ctrl+Shift+F", message::SearchInFiles{}},
      {"Ctrl+Shift+H", message::ToggleKeyboardShortcuts{}},
      {"Ctrl+Shift+L", message::ToggleSidebarPanel{2}},
      {"Ctrl+Shift+N", message::OpenNewProjectDialog{}},
      {"Ctrl+Shift+O", message::OpenProjectFolder{}},
      {"Ctrl+Shift+T", message::SwitchTarget{}},
      {"Ctrl+Shift+t", message::SwitchTarget{}},
      {"Ctrl+Shift+X", std::nullopt},
      {"Ctrl+Shift+,", std::nullopt},
      // The logo key or Alt beside Ctrl (without the other) stops every such chord.
      {"Super+Ctrl+Shift+F", std::nullopt},
      {"Super+Ctrl+j", std::nullopt},
      {"Alt+Shift+F", std::nullopt},
      {"Alt+t", std::nullopt},
      // Without Ctrl a letter is typing.
      {"Shift+B", std::nullopt},
      {"b", std::nullopt},
      {",", std::nullopt},
      // A text of more than one byte never matches, whatever it begins with.
      {"Ctrl+Alt+\u00E9", std::nullopt},
      {"Ctrl+Alt+tt", std::nullopt},
      {"Ctrl+Shift+\u00C9", std::nullopt},
      {"Ctrl+Shift+Bx", std::nullopt},
      {"Ctrl+jj", std::nullopt},
  };
  for (const Case& c : cases) {
    const toolkit::KeyPressed key = editor_app::parse_chord(c.chord);
    EXPECT_EQ(described(shortcuts::windows_shortcut(key)), described(c.answer)) << c.chord;
  }
}

// A key the table shows beside a menu command does something when pressed: read back from its
// Windows text (a letter without Shift types its lower case), it answers with a command.
TEST(WindowsShortcut, EveryShownWindowsKeyAnswers) {
  for (const shortcuts::ShortcutRow& row : shortcuts::rows()) {
    if (!row.global) continue;  // the sidebar's own keys
    const std::optional<std::string> text = shortcuts::display_text(row, Platform::Windows);
    if (!text) continue;
    toolkit::KeyPressed key = editor_app::parse_chord(*text);
    if (const std::string* c = key.key.as_character(); c && !key.modifiers.shift)
      key.key = toolkit::Key::character(std::string(1, static_cast<char>(std::tolower(c->at(0)))));
    EXPECT_NE(described(shortcuts::windows_shortcut(key)), "nothing") << row.label << ": " << *text;
  }
}

}  // namespace shortcuts_test
