// The menu registry's key-binding table for hosts, the menus the keyboard walks, and the
// clipboard chords that run menu commands.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-editor/tests/keys/keys_fixture.hpp"

namespace keys_test {
namespace key_bindings_test {

using editor_host::KeyBinding;
using editor_host::Platform;
using Opt = std::optional<std::string>;

// Finds a row by its menu label and returns a reference into the given table. The table has to
// outlive the result, so callers keep it in a local, and the label has to be in it.
const KeyBinding& row(const std::vector<KeyBinding>& rows, std::string_view item) {
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const KeyBinding& b) { return b.item == item; });
  EXPECT_NE(found, rows.end()) << item;
  return *found;
}

TEST(KeyBindings, OneRowPerCommandInMenuOrder) {
  const auto rows = editor_host::key_bindings(Platform::Other);
  EXPECT_EQ(rows.size(), 76u);
  std::map<std::string, std::size_t> per_menu;
  std::vector<std::string> menu_order;
  for (const KeyBinding& b : rows) {
    // A name is added only when it differs from the row before. If the Edit rows stood in two
    // places, Edit would be listed twice and the comparison below would fail.
    if (menu_order.empty() || menu_order.back() != b.menu) menu_order.push_back(b.menu);
    ++per_menu[b.menu];
  }
  EXPECT_EQ(menu_order, (std::vector<std::string>{"File", "Workspace", "Edit", "Selection", "Find",
                                                  "View", "Tabs"}))
      << "each menu's rows stand together";
  EXPECT_EQ(per_menu, (std::map<std::string, std::size_t>{{"File", 7},
                                                          {"Workspace", 11},
                                                          {"Edit", 9},
                                                          {"Selection", 2},
                                                          {"Find", 7},
                                                          {"View", 29},
                                                          {"Tabs", 11}}));
  EXPECT_EQ(rows.front().item, "New Window");
  EXPECT_EQ(rows.back().item, "Tab Colour…");

  std::set<int> ids;
  std::size_t separators = 0;
  // The rows leave separators out, so the registry itself is read here. Separators share one id
  // and have no label, while a command's id must be used once.
  for (const auto& def : keyhelp::kMenuRegistry) {
    if (def.id == keyhelp::kSeparator) {
      ++separators;
      EXPECT_TRUE(def.label.empty());
    } else {
      EXPECT_TRUE(ids.insert(def.id).second) << "id " << int(def.id) << " once";
    }
  }
  // 76 different ids with 75 as the highest fill the range from 0 without a gap. The set is
  // sorted, so its last element is the highest.
  EXPECT_EQ(ids.size(), 76u);
  EXPECT_EQ(*ids.rbegin(), 75);
  EXPECT_EQ(separators, 18u);
}

TEST(KeyBindings, SpelledForThePlatform) {
  // An empty optional means the command has no key in that profile, as with "Save As…" in Vim. The
  // two columns are independent: Save is Ctrl+S in one and :w in the other.
  struct Case {
    const char* item;
    Opt standard;
    Opt vim;
  };
  const std::vector<Case> other = {
      {"Save", "Ctrl+S", ":w"},
      {"Open…", "Ctrl+O", "Ctrl+O"},
      {"Save As…", "Ctrl+Shift+S", std::nullopt},
      {"Replace…", "Ctrl+Alt+F", ":s/"},
      {"Next Pane", "Ctrl+Alt+→", "Ctrl+W"},
      {"New Window", "Ctrl+Shift+Alt+N", "Ctrl+Shift+Alt+N"},
      {"Cut", "Ctrl+X", "Ctrl+Shift+X"},
      {"Copy", "Ctrl+C", "Ctrl+Shift+C"},
      {"Paste", "Ctrl+V", "Ctrl+Shift+V"},
      {"Select All", "Ctrl+A", "Ctrl+Shift+A"},
      {"Select Line", "Ctrl+Shift+L", "V"},
      {"Next Tab", "Ctrl+Tab", "Ctrl+Tab"},
      {"Previous Tab", "Ctrl+Shift+Tab", "Ctrl+Shift+Tab"},
      {"Complete Word", "Ctrl+P", "Ctrl+P"},
      {"Split Top/Bottom", "Ctrl+Shift+\\", ":sp"},
      {"Zoom In", "Ctrl++", "Ctrl++"},
      {"Rename File…", "F2", "F2"},
      {"Quit", std::nullopt, std::nullopt},
      {"Reload from Disk", std::nullopt, std::nullopt},
  };
  const auto rows = editor_host::key_bindings(Platform::Other);
  for (const Case& c : other) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(row(rows, c.item).standard, c.standard);
    EXPECT_EQ(row(rows, c.item).vim, c.vim);
  }
  // Covers all 11 Workspace commands: none has a key in either profile.
  for (const KeyBinding& b : rows) {
    if (b.menu == "Workspace") {
      EXPECT_FALSE(b.standard || b.vim) << b.item;
    }
  }

  // The command symbol does not replace Ctrl everywhere. Save becomes ⌘S, but Complete Word stays
  // Ctrl+P on macOS, and Previous Tab has a different key altogether.
  const auto mac = editor_host::key_bindings(Platform::MacOS);
  EXPECT_EQ(row(mac, "Save").standard, Opt("⌘S"));
  EXPECT_EQ(row(mac, "Previous Tab").vim, Opt("⌘["));
  EXPECT_EQ(row(mac, "Complete Word").standard, Opt("Ctrl+P"));
}

TEST(MenuChords, ClipboardChords) {
  struct Case {
    std::uint8_t profile;
    std::uint8_t mode;
    const char* text;
    Modifiers mods;
    std::optional<std::uint8_t> command;
  };
  // The order of the fields is shift, control, alt, logo, so this is Ctrl with Alt.
  const Modifiers ctrl_alt{false, true, true, false};
  // The letters X, C, V and A stand for commands 27, 28, 29 and 34. Ctrl+Shift with the letter
  // matches in both profiles, even in Normal mode. Ctrl alone matches only in Vim outside Normal
  // mode, because there the letter is Vim's and in Standard the editing handler's. Two letters in
  // one text do not match.
  const std::vector<Case> cases = {
      {kProfileVim, 0, "c", kCtrl, std::nullopt},  // Normal mode: Vim's own key
      {kProfileVim, 4, "c", kCtrl, 28},
      {kProfileVim, 5, "x", kCtrl, 27},
      {kProfileVim, 4, "x", ctrl_alt, std::nullopt},
      {kProfileVim, 0, "v", kCtrl, std::nullopt},
      {kProfileVim, 1, "v", kCtrl, 29},
      {kProfileVim, 0, "C", kCtrlShift, 28},
      {kProfileStandard, 0, "c", kCtrl, std::nullopt},  // the editing handler's
      {kProfileStandard, 0, "A", kCtrlShift, 34},
      {kProfileStandard, 0, "b", kCtrlShift, std::nullopt},
      {kProfileStandard, 0, "cc", kCtrlShift, std::nullopt},
      {kProfileStandard, 0, "c", kLogo, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " profile " + std::to_string(c.profile) + " mode " +
                 std::to_string(c.mode));
    // The first argument says that Ctrl is the command modifier, which is why the Logo case in the
    // table finds nothing.
    EXPECT_EQ(editor_menu::matches_key_event(true, c.profile, c.mode, c.text, c.mods), c.command);
  }
  // Where the command modifier is Logo, Logo with the letter is the chord.
  EXPECT_EQ(editor_menu::matches_key_event(false, kProfileStandard, 0, "x", kLogo),
            std::optional<std::uint8_t>(27));
  // The reverse of the check above: with Logo as the command modifier, Ctrl with the letter is no
  // longer the chord.
  EXPECT_EQ(editor_menu::matches_key_event(false, kProfileStandard, 0, "x", kCtrl), std::nullopt);
}

TEST(MenuKeys, DisabledItemsAreNotReached) {
  EditorApp app = window();
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  app.menu = menu::Open{2, std::nullopt};  // Edit: nothing runs on a host tab
  // With no enabled item there is nothing to highlight. The arrows must end rather than search on,
  // and Enter must neither run a command nor close the menu.
  for (NamedKey k : {NamedKey::ArrowDown, NamedKey::ArrowUp, NamedKey::Enter}) {
    EXPECT_EQ(editor_menu::update(app, named_key(k)), std::nullopt);
    EXPECT_EQ(app.menu, (menu::MenuState{menu::Open{2, std::nullopt}}));
  }

  EditorApp doc = window();
  doc.menu = menu::Open{2, std::nullopt};
  // With nothing highlighted, up starts from the end of the list. The index counts separators too:
  // Edit has 9 commands, yet Complete Word is item 10.
  static_cast<void>(editor_menu::update(doc, named_key(NamedKey::ArrowUp)));
  EXPECT_EQ(doc.menu, (menu::MenuState{menu::Open{2, 10}}))
      << "the last enabled item, Complete Word: Renumber needs a BASIC document";
  // The disabled item after Complete Word is skipped on the way down as well.
  static_cast<void>(editor_menu::update(doc, named_key(NamedKey::ArrowDown)));
  EXPECT_EQ(doc.menu, (menu::MenuState{menu::Open{2, 0}})) << "wrapping to Undo";
  // Escape steps out one level at a time: the first closes the list and leaves its title focused,
  // the second leaves the menu bar.
  static_cast<void>(editor_menu::update(doc, named_key(NamedKey::Escape)));
  EXPECT_EQ(doc.menu, menu::MenuState{menu::TitleFocused{2}});
  static_cast<void>(editor_menu::update(doc, named_key(NamedKey::Escape)));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(doc.menu));
}

}  // namespace key_bindings_test
}  // namespace keys_test
