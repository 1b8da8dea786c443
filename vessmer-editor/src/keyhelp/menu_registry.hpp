// The editor's menu registry: seven menus of commands and separators, each command with its
// label, its shortcut in the Standard and in the Vim profile and the one-byte id by which the
// menu bar, the key routing and the keyboard help name it. Shortcuts are written as on macOS
// (⌘ ⇧ ⌥ ⌃ before the key); texts without ⌘ are written as typed (":w", "Ctrl+R", "F7").
// This is the one place a menu command's shortcut is written down.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keyhelp {

inline constexpr std::uint8_t kSeparator = 255;

struct MenuCommandDef {
  std::uint8_t id = kSeparator;
  std::string_view menu;
  std::string_view label;     // empty for a separator
  std::string_view standard;  // empty: no shortcut in that profile
  std::string_view vim;
};

inline constexpr std::array<std::string_view, 7> kMenuTitles = {
    "File", "Workspace", "Edit", "Selection", "Find", "View", "Tabs"};

// clang-format off
inline constexpr MenuCommandDef kMenuRegistry[] = {
    {0, "File", "New Window", "⇧⌘N", "⇧⌘N"},
    {2, "File", "Open…", "⌘O", "⌘O"},
    {3, "File", "Reload from Disk", "", ""},
    {kSeparator, "File", "", "", ""},
    {4, "File", "Save", "⌘S", ":w"},
    {5, "File", "Save As…", "⇧⌘S", ""},
    {kSeparator, "File", "", "", ""},
    {6, "File", "Close Pane", "⌘W", ":q"},
    {7, "File", "Quit", "", ""},

    {8, "Workspace", "New Workspace", "", ""},
    {9, "Workspace", "Rename Workspace…", "", ""},
    {14, "Workspace", "Previous Workspace", "", ""},
    {15, "Workspace", "Next Workspace", "", ""},
    {kSeparator, "Workspace", "", "", ""},
    {10, "Workspace", "Add Folder…", "", ""},
    {11, "Workspace", "Remove Selected Folder", "", ""},
    {12, "Workspace", "Move Folder Up", "", ""},
    {13, "Workspace", "Move Folder Down", "", ""},
    {kSeparator, "Workspace", "", "", ""},
    {16, "Workspace", "Refresh", "", ""},
    {23, "Workspace", "Reveal Active File", "", ""},
    {24, "Workspace", "Pin / Unpin Active File", "", ""},

    {25, "Edit", "Undo", "⌘Z", "u"},
    {26, "Edit", "Redo", "⇧⌘Z", "Ctrl+R"},
    {kSeparator, "Edit", "", "", ""},
    {27, "Edit", "Cut", "⌘X", "⌘X"},
    {28, "Edit", "Copy", "⌘C", "⌘C"},
    {29, "Edit", "Paste", "⌘V", "⌘V"},
    {kSeparator, "Edit", "", "", ""},
    {30, "Edit", "Indent", "Tab", ">"},
    {31, "Edit", "Outdent", "Shift+Tab", "<"},
    {kSeparator, "Edit", "", "", ""},
    {32, "Edit", "Complete Word", "Ctrl+P", "Ctrl+P"},
    {kSeparator, "Edit", "", "", ""},
    {33, "Edit", "Renumber BASIC Lines", "", ":renumber"},

    {34, "Selection", "Select All", "⌘A", "⌘A"},
    {35, "Selection", "Select Line", "⇧⌘L", "V"},

    {36, "Find", "Find…", "⌘F", "/"},
    {37, "Find", "Find Next", "⌘G", "n"},
    {38, "Find", "Find Previous", "⇧⌘G", "N"},
    {39, "Find", "Replace…", "⌥⌘F", ":s/"},
    {kSeparator, "Find", "", "", ""},
    {40, "Find", "Go to Line…", "⌘L", ""},
    {41, "Find", "Set Mark…", "⌥⌘M", "m{letter}"},
    {42, "Find", "Jump to Mark…", "⌥⌘J", "`{letter}"},

    {43, "View", "Split Left/Right", "⌘\\", ":vsp"},
    {44, "View", "Split Top/Bottom", "⇧⌘\\", ":sp"},
    {45, "View", "Next Pane", "⌥⌘→", "Ctrl+W"},
    {64, "View", "Third-Party Licences", "", ""},
    {65, "View", "About Vessmer Editor", "", ""},
    {kSeparator, "View", "", "", ""},
    {46, "View", "Markdown Preview", "", ":preview"},
    {kSeparator, "View", "", "", ""},
    {47, "View", "Git Diff", "⇧⌘D", ":gdiff"},
    {48, "View", "Git Diff (staged)", "", ":gdiff staged"},
    {49, "View", "Git Diff (unstaged)", "", ":gdiff unstaged"},
    {50, "View", "Next Change", "F7", "]c"},
    {51, "View", "Previous Change", "Shift+F7", "[c"},
    {52, "View", "Revert Change", "Alt+F7", "dc"},
    {kSeparator, "View", "", "", ""},
    {17, "View", "Compare Against…", "", ":compare"},
    {18, "View", "Next Changed File", "", ""},
    {19, "View", "Previous Changed File", "", ""},
    {20, "View", "Open Changed File", "", ""},
    {21, "View", "Refresh Comparison", "", ""},
    {22, "View", "Close Comparison", "", ""},
    {kSeparator, "View", "", "", ""},
    {53, "View", "Toggle Soft Wrap", "", ""},
    {kSeparator, "View", "", "", ""},
    {54, "View", "Toggle Fold", "", "za"},
    {55, "View", "Fold All", "", "zM"},
    {56, "View", "Unfold All", "", "zR"},
    {57, "View", "Next Fold", "", "zj"},
    {58, "View", "Previous Fold", "", "zk"},
    {kSeparator, "View", "", "", ""},
    {59, "View", "Zoom In", "⌘+", "⌘+"},
    {60, "View", "Zoom Out", "⌘-", "⌘-"},
    {61, "View", "Reset Zoom", "⌘0", "⌘0"},
    {kSeparator, "View", "", "", ""},
    {62, "View", "Settings…", "⌘,", "⌘,"},
    {63, "View", "Help", "⌘/", "⌘/"},

    {1, "Tabs", "New Tab", "⌘T", "⌘T"},
    {66, "Tabs", "Close Tab", "", ":tabc"},
    {67, "Tabs", "Next Tab", "⌘]", "⌘]"},
    {68, "Tabs", "Previous Tab", "⌘[", "⌘["},
    {kSeparator, "Tabs", "", "", ""},
    {70, "Tabs", "Group with Previous Tab", "", ""},
    {71, "Tabs", "Group with Next Tab", "", ""},
    {72, "Tabs", "Ungroup Tab", "", ""},
    {73, "Tabs", "Rename Group…", "", ""},
    {69, "Tabs", "Collapse / Expand Group", "", ""},
    {kSeparator, "Tabs", "", "", ""},
    {74, "Tabs", "Rename File…", "F2", "F2"},
    {75, "Tabs", "Tab Colour…", "", ""},
};
// clang-format on

// The registry entry of a command id; nullptr for 255 and unknown ids.
constexpr const MenuCommandDef* menu_command(std::uint8_t id) {
  if (id == kSeparator) return nullptr;
  for (const MenuCommandDef& def : kMenuRegistry) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

// A command's shortcut as written, for the help's rows that show exactly that shortcut.
// These search the registry by value: GCC's UBSan build refuses a pointer compared with
// nullptr inside a constant expression.
constexpr std::string_view standard_shortcut(std::uint8_t id) {
  if (id == kSeparator) return {};
  for (const MenuCommandDef& def : kMenuRegistry) {
    if (def.id == id) return def.standard;
  }
  return {};
}
constexpr std::string_view vim_shortcut(std::uint8_t id) {
  if (id == kSeparator) return {};
  for (const MenuCommandDef& def : kMenuRegistry) {
    if (def.id == id) return def.vim;
  }
  return {};
}

// A registry shortcut spelled for a platform: nothing without one; on macOS as written;
// elsewhere Next and Previous Tab read Ctrl+Tab and Ctrl+Shift+Tab, and every other text goes
// through the shortcut label rule (mode 1 for New Window, and for Cut, Copy, Paste and Select
// All in the Vim profile; mode 0 otherwise).
std::optional<std::string> spell_shortcut(const MenuCommandDef& def, bool vim_profile,
                                          bool ctrl_platform);

}  // namespace keyhelp

namespace editor_host {

enum class Platform : std::uint8_t { MacOS, Other };

// One command of the registry with its shortcuts as a platform spells them.
struct KeyBinding {
  std::string menu;
  std::string item;
  std::optional<std::string> standard;
  std::optional<std::string> vim;
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

// Every command of the registry in menu and item order (separators give no row, commands
// without shortcuts still do). Reads no editor state.
std::vector<KeyBinding> key_bindings(Platform platform);

}  // namespace editor_host
