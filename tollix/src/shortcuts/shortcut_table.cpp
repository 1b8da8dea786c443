/*
 * Holds the fixed table of menu shortcuts and answers questions about it: the rows and their
 * groups in display order, a row by chord or label, and a row's key as text for a platform. The
 * table is constant data that is checked and grouped while compiling, so nothing is set up at run
 * time and the returned views and references stay valid for the whole run. A menu hint goes from
 * label to row to text, and a text that quotes a key goes from chord to row to text. Both end in
 * display_text, where the platform differences are settled.
 */
#include "tollix/src/shortcuts/shortcut_table.hpp"

#include <array>
#include <cstddef>

#include "platform/src/invariant.hpp"
#include "zqm-core/src/keys.hpp"

namespace shortcuts {
namespace {

using enum ModifierStyle;

// The size must follow the rows: a row too many does not compile, while a size too large leaves a
// row of empty texts at the end, which would show up as a nameless seventh group.
constexpr std::array<ShortcutRow, 26> kRows{{
    {FromChord{}, "Project", "New Project\u2026", "\u21E7\u2318N", true, CtrlShift},
    {FromChord{}, "Project", "Open Project\u2026", "\u21E7\u2318O", true, CtrlShift},
    {FromChord{}, "Project", "Switch Target", "\u21E7\u2318T", true, CtrlShift},
    {FromChord{}, "Project", "Settings\u2026", "\u2318,", true, CtrlShift},
    {Text{"Ctrl+Shift+B"}, "Build", "Build", "\u2318B", true, CtrlShift},
    {Text{"Ctrl+F5"}, "Build", "Run", "\u2318R", true, CtrlShift},
    {Text{"F5"}, "Build", "Build and Run", "\u21E7\u2318R", true, CtrlShift},
    {Unassigned{}, "Build", "Use Active File as Entry", "\u21E7\u2318B", true, CtrlShift},
    {Text{"F8"}, "Build", "Next Diagnostic", "\u2318E", true, CtrlShift},
    {FromChord{}, "Window", "Show Files", "\u21E7\u2318E", true, CtrlShift},
    {FromChord{}, "Window", "Show Docs", "\u21E7\u2318D", true, CtrlShift},
    {FromChord{}, "Window", "Show Outline", "\u21E7\u2318L", true, CtrlShift},
    {FromChord{}, "Window", "Search in Files\u2026", "\u21E7\u2318F", true, CtrlShift},
    {Text{"Ctrl+J"}, "Window", "Show Bottom Panel", "\u21E7\u2318J", true, CtrlShift},
    {FromChord{}, "Window", "Focus Editor", "\u23181", true, CtrlShift},
    {FromChord{}, "Window", "Cycle Theme", "\u2303\u2318T", true, CtrlAlt},
    {FromChord{}, "Machine", "Reset", "\u2303\u2318R", true, CtrlAlt},
    {FromChord{}, "Machine", "Reboot", "\u2303\u2318B", true, CtrlAlt},
    {FromChord{}, "Machine", "Menu Button", "\u2303\u2318U", true, CtrlAlt},
    {FromChord{}, "Machine", "Pause", "\u2303\u2318P", true, CtrlAlt},
    {FromChord{}, "Machine", "Clean Start", "\u2303\u2318C", true, CtrlAlt},
    {FromChord{}, "Machine", "Power Off\u2026", "\u2303\u2318O", true, CtrlAlt},
    {FromChord{}, "Machine", "Reset \u2192 C64 Mode", "\u2303\u23184", true, CtrlAlt},
    {FromChord{}, "Explorer", "Rename\u2026", "F2", false, CtrlShift},
    {FromChord{}, "Explorer", "Delete\u2026", "Del", false, CtrlShift},
    {FromChord{}, "Help", "Keyboard Shortcuts\u2026", "\u21E7\u2318H", true, CtrlShift},
}};

// Each label and chord once, and a group never comes back after another began: the
// lookups and the grouped listings rely on both, so a bad edit of the table fails to build.
consteval bool rows_are_consistent() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    for (std::size_t j = i + 1; j < kRows.size(); ++j) {
      if (kRows[i].label == kRows[j].label || kRows[i].chord == kRows[j].chord) return false;
      // Two rows of one group need the row just before the later one in that group too. With
      // groups A, B, A the pair 0 and 2 finds B at row 1, and the check fails.
      if (kRows[i].group == kRows[j].group && kRows[j - 1].group != kRows[i].group) return false;
    }
  }
  return true;
}
static_assert(rows_are_consistent());

// Counts the rows that start a group, which equals the number of groups only because a group's
// rows stand together; the present table gives 6.
consteval std::size_t group_count() {
  std::size_t count = 0;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (i == 0 || kRows[i].group != kRows[i - 1].group) ++count;
  }
  return count;
}

// Applies the same test for a group's first row as group_count, so next ends exactly at the
// array's size and no slot stays empty.
constexpr auto kGroups = [] {
  std::array<std::string_view, group_count()> groups{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (i == 0 || kRows[i].group != kRows[i - 1].group) groups[next++] = kRows[i].group;
  }
  return groups;
}();

// The key translation takes the style as a plain number, so the values given in ModifierStyle are
// part of that call and must not be renumbered here alone.
unsigned style_number(ModifierStyle style) {
  return static_cast<unsigned>(style);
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
  // The message is kept in a named string so that its characters outlive the call taking the
  // pointer. No row is left to return, so control must not come back from the invariant.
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

// The chord "⌘B" shows both paths: on Linux it is translated with the row's CtrlShift style, while
// on Windows the row's fixed text "Ctrl+Shift+B" is returned and the chord is not read.
std::optional<std::string> display_text(const ShortcutRow& row, Platform platform) {
  switch (platform) {
    case Platform::MacOs:
      return keys::shortcut_label(false, style_number(row.style), row.chord);
    case Platform::Linux:
      return keys::shortcut_label(true, style_number(row.style), row.chord);
    // Leaves the switch because the row's windows member counts on this platform alone.
    case Platform::Windows:
      break;
  }
  if (const auto* text = std::get_if<Text>(&row.windows)) return std::string(text->text);
  if (std::holds_alternative<Unassigned>(row.windows)) return std::nullopt;
  // On Windows a Ctrl+Shift row loses its Shift: ⌘, reads Ctrl+, there, Ctrl+Shift+, on Linux.
  const ModifierStyle style = row.style == CtrlShift ? Ctrl : row.style;
  return keys::shortcut_label(true, style_number(style), row.chord);
}

// For "⇧⌘B", whose row is Unassigned, this gives the dash where display_for_menu_item gives
// nothing.
std::string display_for_chord(std::string_view chord) {
  return display_text(lookup_chord(chord), kBuildPlatform).value_or("\u2014");
}

std::optional<std::string> display_for_menu_item(std::string_view label) {
  return display_text(lookup_menu_item(label), kBuildPlatform);
}

std::string context_help(std::string_view context) {
  if (context == "Explorer") return "These work while the file tree has focus.";
  // Any context other than "Explorer" gets this text, unknown names included. Its chord has no row
  // in the table, so it is translated directly with style 0, plain Ctrl; lookup_chord would break
  // the invariant.
  return "Editor keys (motions, editing, search): Edit \u25B8 Help, or " +
         keys::shortcut_label(true, 0, "\u2318/") + " with a project open.";
}

}  // namespace shortcuts
