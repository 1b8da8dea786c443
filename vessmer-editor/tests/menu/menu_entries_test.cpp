// The editor's menus as the bar draws them and a host merges them: which items each state
// enables, what the shortcut hints read, which items an embedded editor leaves out, and the
// keys of a closed, open or focused bar through the editor's own key entry.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/keyhelp/menu_registry.hpp"
#include "vessmer-editor/src/keyhelp/menus.hpp"
#include "vessmer-editor/tests/explorer/explorer_support.hpp"
#include "vessmer-editor/tests/keys/keys_fixture.hpp"
#include "vessmer-editor/tests/menu/menu_world.hpp"

namespace menu_test {
namespace menu_entries_test {

using Menus = std::vector<menu::Menu<EditorMessage>>;
using Item = menu::MenuItem<EditorMessage>;
using Labels = std::vector<std::string_view>;
using explorer_test::Bound;

// Searches the menus in order and returns the first item whose label matches exactly, including a
// trailing "…"; separators are skipped. The pointer reaches into the menus passed in, so they must
// outlive it. Null means that the label is absent, which callers keep apart from disabled.
const Item* find_item(const Menus& menus, std::string_view label) {
  for (const auto& m : menus) {
    for (const auto& entry : m.entries) {
      const auto* item = std::get_if<Item>(&entry);
      if (item != nullptr && item->label == label) return item;
    }
  }
  return nullptr;
}

// Throws if the item carries another kind of message, so a drawn item that isn't a menu command
// fails the test.
std::uint8_t command_of(const Item& item) {
  return std::get<message::MenuAction>(item.message).command;
}

// "—" for a separator.
Labels labels_of(const menu::Menu<EditorMessage>& m) {
  Labels out;
  for (const auto& entry : m.entries) {
    const auto* item = std::get_if<Item>(&entry);
    out.push_back(item != nullptr ? item->label : "—");
  }
  return out;
}

const menu::Menu<EditorMessage>& menu_titled(const Menus& menus, std::string_view title) {
  for (const auto& m : menus)
    if (m.title == title) return m;
  // Records the failure without stopping, then hands back the first menu so that the caller still
  // has a valid reference. The list must therefore hold at least one menu.
  ADD_FAILURE() << "no menu " << title;
  return menus.front();
}

// The profile belongs to the app and the mode to the focused pane, so both are set. In the cases
// below, profile 0 is Standard and 1 is Vim, and mode 0 is Normal and 1 is Insert.
void set_vim_mode(World& w, std::uint8_t profile, std::uint8_t mode) {
  w.app.keymap_profile = profile;
  focused_leaf_mut(w.app).mode = mode;
}

TEST(MenuEntries, EnabledItemsFollowTheState) {
  // A case lists the items its state is meant to decide; an item in neither list isn't checked.
  // Each label must exist even when it is expected to be disabled.
  struct Case {
    const char* name;
    Kind kind;
    void (*setup)(World&);
    Labels on;
    Labels off;
    Labels menus_off;  // every item of these menus disabled
  };
  const Case cases[] = {
      {"host tab",
       Kind::Text,
       [](World& w) { (void)open_host_tab(w.app, "files", "Files"); },
       {"New Window", "Open…", "Close Pane", "Quit", "Compare Against…", "Zoom In", "Zoom Out",
        "Reset Zoom", "Settings…", "Help", "New Tab", "Close Tab", "Next Tab", "Previous Tab",
        "Group with Previous Tab", "Tab Colour…"},
       {"Reload from Disk",
        "Save",
        "Save As…",
        "Split Left/Right",
        "Split Top/Bottom",
        "Next Pane",
        "Markdown Preview",
        "Git Diff",
        "Git Diff (staged)",
        "Git Diff (unstaged)",
        "Next Change",
        "Previous Change",
        "Revert Change",
        "Toggle Soft Wrap",
        "Toggle Fold",
        "Fold All",
        "Unfold All",
        "Next Fold",
        "Previous Fold",
        "Rename File…",
        "Group with Next Tab",
        "Ungroup Tab"},
       {"Edit", "Selection", "Find"}},
      {"read-only text",
       Kind::Text,
       [](World& w) { w.doc().read_only = true; },
       {"Copy", "Select All", "Select Line", "Find…", "Find Next", "Find Previous", "Go to Line…",
        "Set Mark…", "Jump to Mark…", "Git Diff", "Git Diff (staged)", "Git Diff (unstaged)",
        "Reload from Disk"},
       {"Undo", "Redo", "Cut", "Paste", "Indent", "Outdent", "Replace…", "Complete Word",
        "Renumber BASIC Lines", "Save", "Save As…"},
       {}},
      {"byte document with a file, another document dirty",
       Kind::Bytes,
       [](World& w) {
         // The unsaved edit goes into a second document, and Reload from Disk must stay enabled
         // for the focused one. Together with the "text with unsaved edits" case this shows that
         // the rule looks at the document's own edits, not at those of others.
         const DocumentId other = add_text_document(w.app, app_fixture::text_of(""), "/tmp/o");
         app_fixture::edit(w.app, other);
       },
       {"Reload from Disk", "Reveal Active File", "Rename File…"},
       {"Copy", "Find…", "Select All", "Save", "Undo", "Git Diff", "Toggle Fold"},
       {}},
      {"text with unsaved edits",
       Kind::Text,
       [](World& w) { app_fixture::edit(w.app, w.document); },
       {"Save", "Save As…", "Undo"},
       {"Reload from Disk"},
       {}},
      {"Vim Normal mode",
       Kind::Text,
       [](World& w) { set_vim_mode(w, 1, 0); },
       {"Undo"},
       {"Complete Word"},
       {}},
      {"Vim Insert mode",
       Kind::Text,
       [](World& w) { set_vim_mode(w, 1, 1); },
       {"Complete Word"},
       {},
       {}},
      {"Standard profile in Normal mode",
       Kind::Text,
       [](World& w) { set_vim_mode(w, 0, 0); },
       {"Complete Word"},
       {"Renumber BASIC Lines"},
       {}},
      {"detected as BASIC",
       Kind::Text,
       [](World& w) { w.doc().language = vessmer_text::lang::by_id("basic"); },
       {"Renumber BASIC Lines"},
       {},
       {}},
      {"a .txt file set to BASIC 65",
       Kind::Text,
       [](World& w) { w.doc().syntax_choice = syntax_choice::Language{"basic-65"}; },
       {"Renumber BASIC Lines"},
       {},
       {}},
      {"BASIC detected but set to plain",
       Kind::Text,
       [](World& w) {
         // Detection and the user's choice are set to disagree. The choice wins, so Renumber is
         // off, just as a chosen BASIC dialect turns it on in the case before without any
         // detection.
         w.doc().language = vessmer_text::lang::by_id("basic");
         w.doc().syntax_choice = syntax_choice::Plain{};
       },
       {},
       {"Renumber BASIC Lines"},
       {}},
      {"one tab",
       Kind::Text,
       [](World& w) { (void)w.app.tabs.remove(1); },
       {"New Tab", "Close Tab"},
       {"Next Tab", "Previous Tab", "Group with Previous Tab", "Group with Next Tab"},
       {}},
      {"first of two tabs active",
       Kind::Text,
       [](World&) {},
       {"Next Tab", "Previous Tab", "Group with Next Tab"},
       {"Group with Previous Tab", "Ungroup Tab", "Rename Group…", "Collapse / Expand Group"},
       {}},
      {"last of two tabs active",
       Kind::Text,
       [](World& w) { w.app.tabs.activate(1); },
       {"Group with Previous Tab"},
       {"Group with Next Tab"},
       {}},
      {"grouped tab",
       Kind::Text,
       [](World& w) { w.pick(71); },
       {"Ungroup Tab", "Rename Group…", "Collapse / Expand Group"},
       {},
       {}},
      {"no workspace",
       Kind::Text,
       [](World&) {},
       {},
       {"Rename Workspace…", "Add Folder…", "Remove Selected Folder", "Move Folder Up",
        "Move Folder Down", "Refresh"},
       {}},
      {"workspace with nothing selected",
       Kind::Text,
       [](World& w) { w.app.workspace = Workspace{}; },
       {"Rename Workspace…", "Previous Workspace", "Add Folder…", "Refresh"},
       {"Remove Selected Folder", "Move Folder Up", "Move Folder Down"},
       {}},
      {"workspace with a root selected",
       Kind::Text,
       [](World& w) {
         // With two roots the selected one is at an end of the list, yet both Move Folder Up and
         // Move Folder Down are expected to be enabled. The rule asks whether a root is selected,
         // not whether it has room to move.
         w.app.workspace = Bound({{1, "/w"}, {2, "/v"}}).ws;
       },
       {"Remove Selected Folder", "Move Folder Up", "Move Folder Down"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(c.kind);
    // The setup has to run before the menus are built, because the entries hold the enabled flags
    // worked out from the app at that moment.
    c.setup(w);
    const Menus menus = editor_menu::menu_entries(w.app);
    for (const std::string_view label : c.on) {
      const Item* item = find_item(menus, label);
      // Guards the dereference below. Being fatal in the test body, it ends the whole test, so the
      // cases after a missing label don't run.
      ASSERT_NE(item, nullptr) << label;
      EXPECT_TRUE(item->enabled) << label;
    }
    for (const std::string_view label : c.off) {
      const Item* item = find_item(menus, label);
      ASSERT_NE(item, nullptr) << label;
      EXPECT_FALSE(item->enabled) << label;
    }
    for (const std::string_view title : c.menus_off) {
      // This goes over separators as well as items, so is_enabled_item has to be false for a
      // separator too.
      for (const auto& entry : menu_titled(menus, title).entries)
        EXPECT_FALSE(menu::is_enabled_item(entry)) << title;
    }
  }
}

// A host file operation holding the document's path stops the commands from running, not the
// menus from showing each item's own rule.
TEST(MenuEntries, ALeaseLeavesEveryRuleAsItIs) {
  World w(Kind::Text);
  // Built before the lease is set, as the list that the held menus are compared with.
  const Menus free = editor_menu::menu_entries(w.app);
  external_write::set_leases(w.app, {Path("/tmp/menu-test")});
  // Without this the comparison could pass simply because the lease missed the document.
  ASSERT_TRUE(external_write::is_document_leased(w.app, w.document));
  const Menus held = editor_menu::menu_entries(w.app);
  // Equal sizes are required before both lists are read with the same index, here for the menus
  // and below for the entries of each.
  ASSERT_EQ(held.size(), free.size());
  for (std::size_t m = 0; m < held.size(); ++m) {
    ASSERT_EQ(held[m].entries.size(), free[m].entries.size());
    for (std::size_t k = 0; k < held[m].entries.size(); ++k) {
      EXPECT_EQ(menu::is_enabled_item(held[m].entries[k]),
                menu::is_enabled_item(free[m].entries[k]))
          << held[m].title << " " << k;
    }
  }
  EXPECT_TRUE(find_item(held, "Save")->enabled);
  // Taken again so that unchanged() measures the pick alone and not the lease set since the world
  // was made.
  w.before = w.snapshot();
  // Command 4 is Save. It was enabled just above, yet picking it must do nothing while the path is
  // held, so the refusal lies in running the command and not in the menu.
  w.pick(4);
  EXPECT_TRUE(w.unchanged());
}

TEST(MenuEntries, HintsInTheCtrlNotation) {
  struct Case {
    std::uint8_t profile;
    std::string_view label;
    // No value means that the item shows no shortcut under that profile, as with Save As under
    // Vim, where Standard shows Ctrl+Shift+S.
    std::optional<std::string> hint;
  };
  // Several labels appear under both profiles because the hint follows the active keymap: Copy
  // reads Ctrl+C in Standard and Ctrl+Shift+C in Vim, and Vim's hint for Save is the typed command
  // ":w". In "Ctrl++" the second plus is the key itself.
  const Case cases[] = {
      {0, "New Window", "Ctrl+Shift+Alt+N"},
      {1, "New Window", "Ctrl+Shift+Alt+N"},
      {0, "Copy", "Ctrl+C"},
      {1, "Copy", "Ctrl+Shift+C"},
      {0, "Next Tab", "Ctrl+Tab"},
      {1, "Next Tab", "Ctrl+Tab"},
      {1, "Previous Tab", "Ctrl+Shift+Tab"},
      {0, "Zoom In", "Ctrl++"},
      {1, "Save", ":w"},
      {0, "Save As…", "Ctrl+Shift+S"},
      {1, "Save As…", std::nullopt},
      {0, "Reload from Disk", std::nullopt},
      {1, "Next Pane", "Ctrl+W"},
      {0, "Next Pane", "Ctrl+Alt+→"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.profile == 1 ? " vim" : " standard"));
    World w(Kind::Text);
    w.app.keymap_profile = c.profile;
    const Menus menus = editor_menu::menu_entries(w.app);
    const Item* item = find_item(menus, c.label);
    ASSERT_NE(item, nullptr);
    // Comparing the optionals keeps a missing hint apart from an empty one.
    EXPECT_EQ(item->hint, c.hint);
  }
}

// The bar, the keys and a host all walk the same list: the drawn entries and the key
// navigation's entries agree item for item, and each item sends its own command.
TEST(MenuEntries, AboutAndLicencesOnlyForAnOwnerThatSavesItsSettings) {
  // The two lists differ by the legal items, which come right after Next Pane and before the first
  // separator. Comparing just the start of the View menu is enough to fix their place.
  const Labels embedded_view_start = {"Split Left/Right", "Split Top/Bottom", "Next Pane", "—",
                                      "Markdown Preview"};
  const Labels owner_view_start = {"Split Left/Right",     "Split Top/Bottom",     "Next Pane",
                                   "Third-Party Licences", "About Vessmer Editor", "—",
                                   "Markdown Preview"};
  struct Case {
    std::uint8_t mode;
    bool offers_legal_pages;  // the editor's own window, saving through
    // The expected outcome: mode 2 is enough by itself, while mode 1 needs offers_legal_pages as
    // well. Modes 0 and 1 without that flag count as embedded.
    bool owner;
  };
  for (const Case& c :
       {Case{0, false, false}, Case{1, false, false}, Case{2, false, true}, Case{1, true, true}}) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.offers_legal_pages ? " own window" : ""));
    World w(Kind::Text);
    w.app.persist_mode = c.mode;
    w.app.offers_legal_pages = c.offers_legal_pages;
    const Menus menus = editor_menu::menu_entries(w.app);
    const editor_menu::CommandMenus commands = editor_menu::command_menus(w.app);
    ASSERT_EQ(menus.size(), 7u);
    const Labels view = labels_of(menu_titled(menus, "View"));
    const Labels& start = c.owner ? owner_view_start : embedded_view_start;
    // The range below takes start.size() entries from view, so view must be at least that long.
    ASSERT_GE(view.size(), start.size());
    EXPECT_EQ(Labels(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(start.size())),
              start);
    // Two more entries for an owner, exactly the two legal items, so they bring no separator of
    // their own.
    EXPECT_EQ(view.size(), c.owner ? 36u : 34u);

    std::size_t items = 0;
    for (std::size_t m = 0; m < menus.size(); ++m) {
      EXPECT_EQ(menus[m].title, commands[m].title);
      EXPECT_FALSE(menus[m].prefix.has_value());
      ASSERT_EQ(menus[m].entries.size(), commands[m].entries.size());
      for (std::size_t k = 0; k < menus[m].entries.size(); ++k) {
        const auto* drawn = std::get_if<Item>(&menus[m].entries[k]);
        const auto* walked = std::get_if<menu::MenuItem<std::uint8_t>>(&commands[m].entries[k]);
        // Both lists must have a separator in the same place or an item in the same place. After
        // this, one null check covers both pointers.
        ASSERT_EQ(drawn == nullptr, walked == nullptr);
        if (drawn == nullptr) continue;
        ++items;
        EXPECT_EQ(drawn->label, walked->label);
        EXPECT_EQ(command_of(*drawn), walked->message);
        // The registry entry for the command must carry the label that is drawn, which ties the
        // label to the id and not just to its place in the menu.
        EXPECT_EQ(keyhelp::menu_command(walked->message)->label, drawn->label);
        EXPECT_EQ(drawn->hint, walked->hint);
        EXPECT_EQ(drawn->enabled, walked->enabled);
      }
    }
    // Separators aren't counted. 76 equals the number of command ids, 0 to 75, and an embedded
    // editor has 74 because commands 64 and 65 are left out.
    EXPECT_EQ(items, c.owner ? 76u : 74u);
    if (c.owner) {
      const Item* about = find_item(menus, "About Vessmer Editor");
      ASSERT_NE(about, nullptr);
      EXPECT_TRUE(about->enabled);
      EXPECT_EQ(command_of(*about), 65);
    }
  }
}

// --- keys --------------------------------------------------------------------------------------

using keys_test::char_key;
using keys_test::named_key;
using toolkit::NamedKey;

enum class Window { Basic, HostTab, HiddenBar };

// A Standard-profile window over one BASIC document "alpha beta", caret at its start. Its Edit
// menu: 0 Undo, 1 Redo, 2 —, 3 Cut, 4 Copy, 5 Paste, 6 —, 7 Indent, 8 Outdent, 9 —,
// 10 Complete Word, 11 —, 12 Renumber BASIC Lines.
EditorApp key_window(Window setup) {
  EditorApp app = keys_test::window();
  // BASIC keeps Renumber, entry 12, enabled. In a document of another language it would be
  // disabled, and the cases where ArrowUp ends on 12 would stop elsewhere. This is set before the
  // host tab opens, while the focused pane still shows the text document.
  app.documents.at(focused_leaf(app).document).language = vessmer_text::lang::by_id("basic");
  if (setup == Window::HostTab) (void)open_host_tab(app, "files", "Files");
  if (setup == Window::HiddenBar) app.show_menu_bar = false;
  return app;
}

// Puts the bar in a state, sends one key through the editor's key entry, then checks both the new
// state and the text. A key is handled either by the bar or by the document, and looking at both
// shows which one took it.
TEST(MenuKeys, EachKeyFromEachBarState) {
  using menu::Closed;
  using menu::Open;
  using menu::TitleFocused;
  const auto down = named_key(NamedKey::ArrowDown);
  const auto up = named_key(NamedKey::ArrowUp);
  const auto left = named_key(NamedKey::ArrowLeft);
  const auto right = named_key(NamedKey::ArrowRight);
  const auto enter = named_key(NamedKey::Enter);
  const auto escape = named_key(NamedKey::Escape);
  const auto f10 = named_key(NamedKey::F10);
  const auto x = char_key("x");
  // Indent puts four spaces before the line that holds the caret.
  const std::string kIndented = "    alpha beta";
  struct Case {
    const char* name;
    menu::MenuState from;
    toolkit::KeyPressed key;
    menu::MenuState to;
    // Rows that leave this out expect the text to stay as it was, so a key meant for the bar that
    // also reaches the document fails the case.
    std::string text = "alpha beta";
    Window window = Window::Basic;
  };
  // In Open, the first number is the menu and the second the highlighted entry; menu 2 is Edit.
  // Arrows pass over separators, so ArrowUp from 7 lands on 5, and they wrap between 0 and 12.
  // Moving sideways wraps between menus 0 and 6 and drops the highlight. Enter or ArrowDown on a
  // focused title opens the menu with its first choosable entry highlighted, or with none when
  // nothing can be chosen, as on a host tab.
  const Case cases[] = {
      // Closed: the keys are the document's, except F10.
      {"closed F10", Closed{}, f10, TitleFocused{0}},
      {"closed F10, bar hidden", Closed{}, f10, Closed{}, "alpha beta", Window::HiddenBar},
      {"closed Enter", Closed{}, enter, Closed{}, "\nalpha beta"},
      {"closed ArrowDown", Closed{}, down, Closed{}},
      {"closed Escape", Closed{}, escape, Closed{}},
      {"closed character", Closed{}, x, Closed{}, "xalpha beta"},
      // Open, nothing highlighted.
      {"open Enter", Open{2, std::nullopt}, enter, Open{2, std::nullopt}},
      {"open ArrowDown", Open{2, std::nullopt}, down, Open{2, 0}},
      {"open ArrowUp", Open{2, std::nullopt}, up, Open{2, 12}},
      {"open ArrowLeft", Open{2, std::nullopt}, left, Open{1, std::nullopt}},
      {"open ArrowRight", Open{2, std::nullopt}, right, Open{3, std::nullopt}},
      {"open ArrowRight on the last", Open{6, std::nullopt}, right, Open{0, std::nullopt}},
      {"open ArrowLeft on the first", Open{0, std::nullopt}, left, Open{6, std::nullopt}},
      {"open Escape", Open{2, std::nullopt}, escape, TitleFocused{2}},
      {"open F10", Open{2, std::nullopt}, f10, Closed{}},
      {"open character", Open{2, std::nullopt}, x, Open{2, std::nullopt}},
      // Open with Indent highlighted.
      {"highlighted Enter", Open{2, 7}, enter, Closed{}, kIndented},
      {"highlighted ArrowDown", Open{2, 7}, down, Open{2, 8}},
      {"highlighted ArrowUp", Open{2, 7}, up, Open{2, 5}},
      {"highlighted ArrowUp past the top", Open{2, 0}, up, Open{2, 12}},
      {"highlighted ArrowDown past the end", Open{2, 12}, down, Open{2, 0}},
      {"highlighted ArrowLeft", Open{2, 7}, left, Open{1, std::nullopt}},
      {"highlighted ArrowRight", Open{2, 7}, right, Open{3, std::nullopt}},
      {"highlighted Escape", Open{2, 7}, escape, TitleFocused{2}},
      {"highlighted F10", Open{2, 7}, f10, Closed{}},
      {"highlighted character", Open{2, 7}, x, Open{2, 7}},
      // A highlight on a separator chooses nothing.
      {"separator Enter", Open{2, 2}, enter, Open{2, 2}},
      // Title focused.
      {"focused Enter", TitleFocused{2}, enter, Open{2, 0}},
      {"focused ArrowDown", TitleFocused{2}, down, Open{2, 0}},
      {"focused ArrowUp", TitleFocused{2}, up, TitleFocused{2}},
      {"focused ArrowLeft", TitleFocused{2}, left, TitleFocused{1}},
      {"focused ArrowLeft on the first", TitleFocused{0}, left, TitleFocused{6}},
      {"focused ArrowRight", TitleFocused{2}, right, TitleFocused{3}},
      {"focused ArrowRight on the last", TitleFocused{6}, right, TitleFocused{0}},
      {"focused Escape", TitleFocused{2}, escape, Closed{}},
      {"focused F10", TitleFocused{2}, f10, Closed{}},
      {"focused character", TitleFocused{2}, x, TitleFocused{2}},
      // Edit on a host tab: nothing in it can be chosen.
      {"host tab ArrowDown", Open{2, std::nullopt}, down, Open{2, std::nullopt}, "alpha beta",
       Window::HostTab},
      {"host tab ArrowUp", Open{2, std::nullopt}, up, Open{2, std::nullopt}, "alpha beta",
       Window::HostTab},
      {"host tab Enter on the title", TitleFocused{2}, enter, Open{2, std::nullopt}, "alpha beta",
       Window::HostTab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorApp app = key_window(c.window);
    // A fixed id is used because on a host tab the focused pane no longer leads to the text
    // document.
    const DocumentId document = 1;  // the window's first document
    // The state is set directly and not reached through earlier keys, so each case depends on a
    // single key press and can start from a highlight that the arrows never give, such as the
    // separator at 2.
    app.menu = c.from;
    (void)keys_test::key(app, c.key);
    EXPECT_EQ(app.menu, c.to);
    EXPECT_EQ(app_fixture::text(app, document), c.text);
  }
}

}  // namespace menu_entries_test
}  // namespace menu_test
