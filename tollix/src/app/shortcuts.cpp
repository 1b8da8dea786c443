#include "tollix/src/app/shortcuts.hpp"

#include <array>
#include <cctype>
#include <cstddef>

#include "platform/src/invariant.hpp"
#include "tollix/src/app/machine_control.hpp"
#include "tollix/src/app/message.hpp"
#include "zqm-core/src/keys.hpp"

namespace shortcuts {
namespace {

using enum ModifierStyle;

constexpr std::array<ShortcutRow, 26> kRows{{
    {FromChord{}, "Project", "New Project\u2026", "\u21E7\u2318N", CtrlShift},
    {FromChord{}, "Project", "Open Project\u2026", "\u21E7\u2318O", CtrlShift},
    {FromChord{}, "Project", "Switch Target", "\u21E7\u2318T", CtrlShift},
    {FromChord{}, "Project", "Settings\u2026", "\u2318,", CtrlShift},
    {Text{"Ctrl+Shift+B"}, "Build", "Build", "\u2318B", CtrlShift},
    {Text{"Ctrl+F5"}, "Build", "Run", "\u2318R", CtrlShift},
    {Text{"F5"}, "Build", "Build and Run", "\u21E7\u2318R", CtrlShift},
    {Unassigned{}, "Build", "Use Active File as Entry", "\u21E7\u2318B", CtrlShift},
    {Text{"F8"}, "Build", "Next Diagnostic", "\u2318E", CtrlShift},
    {FromChord{}, "Window", "Show Files", "\u21E7\u2318E", CtrlShift},
    {FromChord{}, "Window", "Show Docs", "\u21E7\u2318D", CtrlShift},
    {FromChord{}, "Window", "Show Outline", "\u21E7\u2318L", CtrlShift},
    {FromChord{}, "Window", "Search in Files\u2026", "\u21E7\u2318F", CtrlShift},
    {Text{"Ctrl+J"}, "Window", "Show Bottom Panel", "\u21E7\u2318J", CtrlShift},
    {FromChord{}, "Window", "Focus Editor", "\u23181", CtrlShift},
    {FromChord{}, "Window", "Cycle Theme", "\u2303\u2318T", CtrlAlt},
    {FromChord{}, "Machine", "Reset", "\u2303\u2318R", CtrlAlt},
    {FromChord{}, "Machine", "Reboot", "\u2303\u2318B", CtrlAlt},
    {FromChord{}, "Machine", "Menu Button", "\u2303\u2318U", CtrlAlt},
    {FromChord{}, "Machine", "Pause", "\u2303\u2318P", CtrlAlt},
    {FromChord{}, "Machine", "Clean Start", "\u2303\u2318C", CtrlAlt},
    {FromChord{}, "Machine", "Power Off\u2026", "\u2303\u2318O", CtrlAlt},
    {FromChord{}, "Machine", "Reset \u2192 C64 Mode", "\u2303\u23184", CtrlAlt},
    {FromChord{}, "Explorer", "Rename\u2026", "F2", CtrlShift},
    {FromChord{}, "Explorer", "Delete\u2026", "Del", CtrlShift},
    {FromChord{}, "Help", "Keyboard Shortcuts\u2026", "\u21E7\u2318H", CtrlShift},
}};

// Each label and chord once, and a group never comes back after another began: the
// lookups and the grouped listings rely on both, so a bad edit of the table fails to build.
consteval bool rows_are_consistent() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    for (std::size_t j = i + 1; j < kRows.size(); ++j) {
      if (kRows[i].label == kRows[j].label || kRows[i].chord == kRows[j].chord) return false;
      if (kRows[i].group == kRows[j].group && kRows[j - 1].group != kRows[i].group) return false;
    }
  }
  return true;
}
static_assert(rows_are_consistent());

consteval std::size_t group_count() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (i == 0 || kRows[i].group != kRows[i - 1].group) ++count;
  }
  return count;
}

constexpr auto kGroups = [] {
  std::array<std::string_view, group_count()> groups{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (i == 0 || kRows[i].group != kRows[i - 1].group) groups[next++] = kRows[i].group;
  }
  return groups;
}();

unsigned style_number(ModifierStyle style) {
  return static_cast<unsigned>(style);
}

using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;
using toolkit::NamedKey;

// The split axes a nudge moves.
constexpr std::uint8_t kSidebarSplit = 0;
constexpr std::uint8_t kBottomPanelSplit = 2;

// Ctrl+Alt with a character key: the theme and the Machine menu's keys, Shift not held.
std::optional<WorkbenchMessage> control_alt_character(const std::string& text, bool shift) {
  if (shift) return std::nullopt;
  if (text == "t" || text == "T") return message::CycleTheme{};
  if (auto action = machine_control::action_for_key(text)) return *action;
  return std::nullopt;
}

// Ctrl+Alt with an arrow: Left and Right move the sidebar's edge without Shift, Down and Up the
// bottom panel's with it.
std::optional<WorkbenchMessage> control_alt_named(NamedKey key, bool shift) {
  switch (key) {
    case NamedKey::ArrowLeft:
      if (!shift) return message::NudgeSplit{-1, kSidebarSplit};
      break;
    case NamedKey::ArrowRight:
      if (!shift) return message::NudgeSplit{+1, kSidebarSplit};
      break;
    case NamedKey::ArrowDown:
      if (shift) return message::NudgeSplit{-1, kBottomPanelSplit};
      break;
    case NamedKey::ArrowUp:
      if (shift) return message::NudgeSplit{+1, kBottomPanelSplit};
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Ctrl alone with a character key: exact texts.
std::optional<WorkbenchMessage> control_character(const std::string& text) {
  if (text == ",") return message::OpenSettings{255};  // at the page shown last
  if (text == "j") return message::ToggleBottomPanel{};
  if (text == "1") return message::SetSidebarFocus{false};
  return std::nullopt;
}

// Ctrl+Shift with a letter, in either case.
std::optional<WorkbenchMessage> control_shift_character(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'b':
      return message::Build{};
    case 'd':
      return message::ShowSidebarPanel{1};
    case 'e':
      return message::ShowSidebarPanel{0};
    case 'f':
      return message::SearchInFiles{};
    case 'h':
      return message::ToggleKeyboardShortcuts{};
    case 'l':
      return message::ShowSidebarPanel{2};
    case 'n':
      return message::OpenNewProjectDialog{};
    case 'o':
      return message::OpenProjectFolder{};
    case 't':
      return message::SwitchTarget{};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::span<const ShortcutRow> rows() {
  return kRows;
}

std::span<const std::string_view> group_names() {
  return kGroups;
}

const ShortcutRow& lookup_chord(std::string_view chord) {
  for (const ShortcutRow& row : kRows) {
    if (row.chord == chord) return row;
  }
  const std::string what = "no shortcut registered for chord " + std::string(chord);
  ZQM_INVARIANT(false, what.c_str());
}

const ShortcutRow& lookup_menu_item(std::string_view label) {
  for (const ShortcutRow& row : kRows) {
    if (row.label == label) return row;
  }
  const std::string what = "no shortcut registered for menu item " + std::string(label);
  ZQM_INVARIANT(false, what.c_str());
}

std::optional<std::string> display_text(const ShortcutRow& row, Platform platform) {
  switch (platform) {
    case Platform::MacOs:
      return keys::shortcut_label(false, style_number(row.style), row.chord);
    case Platform::Linux:
      return keys::shortcut_label(true, style_number(row.style), row.chord);
    case Platform::Windows:
      break;
  }
  if (const auto* text = std::get_if<Text>(&row.windows)) return std::string(text->text);
  if (std::holds_alternative<Unassigned>(row.windows)) return std::nullopt;
  // On Windows a Ctrl+Shift row loses its Shift: ⌘, reads Ctrl+, there, Ctrl+Shift+, on Linux.
  const ModifierStyle style = row.style == CtrlShift ? Ctrl : row.style;
  return keys::shortcut_label(true, style_number(style), row.chord);
}

std::string display_for_chord(std::string_view chord) {
  return display_text(lookup_chord(chord), kBuildPlatform).value_or("\u2014");
}

std::optional<std::string> display_for_menu_item(std::string_view label) {
  return display_text(lookup_menu_item(label), kBuildPlatform);
}

std::string context_help(std::string_view context) {
  if (context == "Explorer") return "These work while the file tree has focus.";
  return "Editor keys (motions, editing, search): Edit \u25B8 Help, or " +
         keys::shortcut_label(true, 0, "\u2318/") + " with a project open.";
}

std::optional<WorkbenchMessage> windows_shortcut(const toolkit::KeyPressed& key) {
  const toolkit::Modifiers& held = key.modifiers;
  // A character counts only as one byte: no text beyond ASCII names a command.
  const std::string* text = key.key.as_character();
  if (text != nullptr && text->size() != 1) text = nullptr;
  const NamedKey* named = key.key.as_named();

  if (held.control && held.alt) {
    if (text != nullptr) return control_alt_character(*text, held.shift);
    if (named != nullptr) return control_alt_named(*named, held.shift);
    return std::nullopt;
  }
  if (held.alt || held.logo) return std::nullopt;
  if (named != nullptr) {
    if (*named == NamedKey::F5 && !held.shift) {
      if (held.control) return message::Run{};
      return message::BuildAndRun{};
    }
    if (*named == NamedKey::F8 && !held.control && !held.shift) return message::NextDiagnostic{};
    return std::nullopt;
  }
  if (text == nullptr || !held.control) return std::nullopt;
  if (held.shift) return control_shift_character(text->front());
  return control_character(*text);
}

}  // namespace shortcuts
