// The editor's keys and mouse gestures as data: one record per line of the keyboard help, in
// the help's order, with the command a key runs where it runs one. The help is built from
// this table alone, and the key dispatchers name their commands by the same ids, so a key is
// written down once.
//
// Key texts are written as the help shows them on macOS: shortcuts with the modifier symbols
// ⌘ ⇧ ⌥ ⌃, which `keys::shortcut_label` spells with Ctrl, Shift and Alt elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keyhelp {

enum class Category : std::uint8_t {
  General = 0,
  TabStrip = 1,
  Windows = 2,
  Workspace = 3,
  Review = 4,
  Standard = 5,
  Vim = 6,
};
inline constexpr std::size_t kCategoryCount = 7;

// The shown name and the slug that names the category's scroll area.
std::string_view category_name(Category category);
std::string_view category_slug(Category category);

// How the key text reaches the help: as written, or through the shortcut label function with
// a mode (mode 1 under the Vim profile and 0 under the standard one for the last).
enum class Spelling : std::uint8_t { AsWritten, Label0, Label1, Label1UnderVim };

// Where a record is shown.
enum class Shown : std::uint8_t { Always, OnMac, WithCtrl, StandardProfile, VimProfile };

struct KeyBinding {
  Category category = Category::General;
  std::string_view keys;
  Spelling spelling = Spelling::AsWritten;
  std::string_view description;
  Shown shown = Shown::Always;
  // The ids of the commands the keys run, space-separated in the order of the key text;
  // empty for gestures and notes.
  std::string_view commands;
};

// Every record, category by category, each category in the help's order.
std::span<const KeyBinding> key_bindings();

// Whether the record belongs to the help of this platform and profile.
bool shown_for(const KeyBinding& binding, bool ctrl_shortcuts, bool vim_profile);
// The key text as the help shows it.
std::string key_label(const KeyBinding& binding, bool ctrl_shortcuts, bool vim_profile);

// The first record of the category shown here whose commands include the id; nullptr when
// none does.
const KeyBinding* binding_for(Category category, std::string_view command, bool ctrl_shortcuts,
                              bool vim_profile);

struct HelpRow {
  std::string keys;
  std::string_view description;
  friend bool operator==(const HelpRow&, const HelpRow&) = default;
};
// The rows of one category for this platform and profile.
std::vector<HelpRow> help_rows(Category category, bool ctrl_shortcuts, bool vim_profile);

}  // namespace keyhelp
