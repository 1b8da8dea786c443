// The workbench's keyboard shortcuts, written down once. Chords are stored in Mac notation
// (⌘ ⇧ ⌥ ⌃ before the key) and spelt for a platform only when shown: the menus, the manual and
// the keyboard reference all read their keys from this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace shortcuts {

enum class Platform : std::uint8_t { MacOs, Linux, Windows };

// The keys this program acts on are the Windows ones even where it runs on Linux, so every
// run-time caller shows the Windows spelling; the Linux form is there for comparison only.
constexpr Platform kBuildPlatform = Platform::Windows;

// Which words the Mac modifiers become when a chord is translated.
enum class ModifierStyle : std::uint8_t { Ctrl = 0, CtrlShift = 1, CtrlAlt = 2 };

// What a row shows on Windows.
struct FromChord {};  // the chord translated like on the other platforms
struct Text {         // a fixed key text instead
  std::string_view text;
};
struct Unassigned {};  // no key on Windows
using WindowsKey = std::variant<FromChord, Text, Unassigned>;

// One registry row; every text is static and borrowed.
struct ShortcutRow {
  WindowsKey windows;
  std::string_view group;
  std::string_view label;  // exactly as the menu shows it, "…" included
  std::string_view chord;  // Mac notation; named keys as words ("F2", "Del")
  bool global;             // works wherever the focus is; the Explorer's keys need its focus
  ModifierStyle style;     // used on Linux, and with Ctrl for CtrlShift on Windows
};

// The whole table in display order, each group's rows together.
[[nodiscard]] std::span<const ShortcutRow> rows();
// The groups in table order, each once.
[[nodiscard]] std::span<const std::string_view> group_names();

// Exact byte matches; a chord or label without a row is a broken invariant.
[[nodiscard]] const ShortcutRow& lookup_chord(std::string_view chord);
[[nodiscard]] const ShortcutRow& lookup_menu_item(std::string_view label);

// The row's key on the platform, nothing when it has none there.
[[nodiscard]] std::optional<std::string> display_text(const ShortcutRow& row, Platform platform);
// The build platform's key of the chord's row, "—" when it has none: for texts that must
// always name something.
[[nodiscard]] std::string display_for_chord(std::string_view chord);
// The build platform's key of the label's row, for menu hints.
[[nodiscard]] std::optional<std::string> display_for_menu_item(std::string_view label);

// The one-line note under a group of keys in the keyboard reference.
[[nodiscard]] std::string context_help(std::string_view context);

}  // namespace shortcuts
