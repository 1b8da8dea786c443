// The File Manager's menus as the state makes them: the labels and enabled states of the entries
// per location and state, the shortcut texts shown, the item messages that name only positions,
// a choice looked up again when it arrives, and the bar's keyboard navigation over the model.
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"

namespace menu_model_test {

namespace m = app::message;
using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using provider::Capabilities;
using provider::EntryKind;
using provider::LocationCapability;
using provider::LocationKind;
using Item = menu::MenuItem<FileManagerMessage>;

// Builds a location whose id pairs the provider with the full path and whose name is the part
// after the last slash, so "/home/ada/src" is named "src". The path is copied into each field
// because later lines still read it.
provider::ProviderLocation location(std::string provider, std::string path, LocationKind kind,
                                    Capabilities caps) {
  provider::ProviderLocation l;
  l.id = {{std::move(provider)}, path};
  l.name = path.substr(path.rfind('/') + 1);
  l.display = path;
  l.capabilities = caps;
  l.kind = kind;
  return l;
}

// Makes an entry that belongs to the given location. Its id holds the location's id and the full
// path, such as "/home/ada/src/main.s", so the same file name in the two panes gives two different
// ids. The name is moved from last, after the id and the display name have taken their copies.
provider::ProviderEntry entry(const provider::ProviderLocation& in, std::string name,
                              EntryKind kind, bool hidden = false) {
  provider::ProviderEntry e;
  e.id = {in.id, in.display + "/" + name};
  e.display_name = name;
  e.name = std::move(name);
  e.kind = kind;
  e.hidden = hidden;
  return e;
}

// The two extremes the cases start from. A pane with kNone accepts nothing, and kAll holds every
// capability the cases below take away, so a case that narrows the set shows the effect of the
// missing ones.
const Capabilities kNone{};
const Capabilities kAll{LocationCapability::Browse,       LocationCapability::NewFolder,
                        LocationCapability::NewEmptyFile, LocationCapability::Read,
                        LocationCapability::Write,        LocationCapability::Rename,
                        LocationCapability::CopyInto,     LocationCapability::MoveInto,
                        LocationCapability::Trash,        LocationCapability::DeletePermanently};

// Both panes on a local folder that allows everything, listing a file, a disk image, a folder
// and a hidden file; the cursor on nothing.
FileManager two_panes() {
  FileManager fm;
  // The state and the router share this one provider. Its id "local" matches the provider text of
  // both panes' locations, and several cases below change only that text to see an entry become
  // disabled.
  fm.local_provider = std::make_shared<local::LocalProvider>(provider::ProviderId{"local"});
  fm.router = std::make_shared<router::ProviderRouter>(fm.local_provider);
  for (Side side : {Side::Left, Side::Right}) {
    const auto here = location("local", side == Side::Left ? "/home/ada/src" : "/home/ada/out",
                               LocationKind::Local, kAll);
    pane::Pane& pane = app::pane_of(fm, side);
    // The whole pane is replaced here, so the listing has to be applied afterwards or it would be
    // lost.
    pane = pane::make(here);
    pane::apply_listing(
        pane,
        {entry(here, "main.s", EntryKind::File), entry(here, "game.d64", EntryKind::DiskImage),
         entry(here, "lib", EntryKind::Directory), entry(here, ".notes", EntryKind::File, true)});
  }
  // Two names are enough to enable Next Theme; a case below cuts the list to one and expects the
  // entry disabled.
  fm.theme_names = {"amber", "neon-retro"};
  return fm;
}

// Puts the active pane's cursor on the entry of that name by taking its id. Tests that want the
// right pane must set active_right first. A name that isn't listed leaves the cursor as it was and
// reports nothing.
void cursor_on(FileManager& fm, std::string_view name) {
  pane::Pane& pane = app::pane_of(fm, app::active_side(fm));
  for (const auto& e : pane.entries)
    if (e.name == name) pane.cursor = e.id;
}

// Gives the item at a position, counting separators as positions too; std::get throws if the
// position holds a separator. The result refers into the model, so a temporary model may be used
// only within the same expression.
const Item& item_at(const view::MenuModel& menus, std::size_t menu, std::size_t entry) {
  return std::get<Item>(menus.at(menu).entries.at(entry));
}

// Checks the shape of the whole table, then that every item's message repeats its own two indexes.
// The other tests address entries by these numbers, so adding or moving an entry means changing
// the positions throughout.
TEST(MenuModel, FiveMenusOfItemsThatSendTheirPositions) {
  const FileManager fm = two_panes();
  const view::MenuModel menus = view::menu_model(fm);
  struct Shape {
    std::string_view title;
    // Counts separators as well as items: File has 13 positions, three of them separators, which
    // is why Quit is entry 12 and not 9.
    std::size_t entries;
    std::vector<std::size_t> separators;
  };
  const Shape shapes[] = {{"File", 13, {3, 8, 11}},
                          {"Edit", 4, {2}},
                          {"Go", 10, {3, 6}},
                          {"View", 10, {4, 8}},
                          {"Help", 5, {2}}};
  // Must stop the test on a mismatch, because the loop uses the same index for the model and for
  // the expected shapes.
  ASSERT_EQ(menus.size(), std::size(shapes));
  for (std::size_t mi = 0; mi < menus.size(); ++mi) {
    const Shape& shape = shapes[mi];
    EXPECT_EQ(menus[mi].title, shape.title);
    ASSERT_EQ(menus[mi].entries.size(), shape.entries) << shape.title;
    for (std::size_t ei = 0; ei < shape.entries; ++ei) {
      const auto& e = menus[mi].entries[ei];
      const bool separator = std::ranges::find(shape.separators, ei) != shape.separators.end();
      // Stops the test when an item and a separator are confused, since std::get below would throw
      // on the wrong kind.
      ASSERT_EQ(std::holds_alternative<menu::Separator>(e), separator) << shape.title << " " << ei;
      // A separator has no message to check, yet it still uses up an index, so the item after it
      // carries a number one higher than the separator's.
      if (separator) continue;
      const auto* chosen = std::get_if<m::MenuItemChosen>(&std::get<Item>(e).message);
      ASSERT_TRUE(chosen) << shape.title << " " << ei;
      EXPECT_EQ(chosen->menu, mi);
      EXPECT_EQ(chosen->item, ei);
    }
  }
}

TEST(MenuModel, ShortcutsAreShownWithThisPlatformsModifierNames) {
  // The state is a temporary that is gone after this statement, so the model has to stand on its
  // own when the loop reads it.
  const view::MenuModel menus = view::menu_model(two_panes());
  struct Case {
    std::size_t menu, entry;
    std::string_view label;
    // An entry without a shortcut is expected to have no hint at all, which differs from a hint
    // with empty text.
    std::optional<std::string> hint;
  };
  // Labels that depend on the state appear here as the unchanged two-pane state gives them: "Move
  // to Trash" because the location has the Trash capability, "Hide Menu Bar" because the bar is
  // shown. The sign in the Smaller Text hint is U+2212, the minus sign, and a plain hyphen would
  // not compare equal.
  const Case cases[] = {
      {0, 0, "New File\u2026", "F4"},
      {0, 2, "New Disk Image\u2026", std::nullopt},
      {0, 4, "Run", "Ctrl+R"},
      {0, 10, "Move to Trash", "Delete"},
      {0, 12, "Quit", "Ctrl+Q"},
      {1, 3, "Select All", "Ctrl+A"},
      {2, 0, "Back", "Alt+\u2190"},
      {2, 1, "Forward", "Alt+\u2192"},
      {2, 2, "Parent Folder", "Backspace"},
      {2, 4, "Go to Bookmark or Recent\u2026", "Ctrl+B"},
      {2, 5, "Bookmark This Folder", "Ctrl+D"},
      {3, 3, "Hide Menu Bar", "Ctrl+Shift+M"},
      {3, 5, "Larger Text", "Ctrl++"},
      {3, 6, "Smaller Text", "Ctrl+\u2212"},
      {3, 7, "Default Text Size", "Ctrl+0"},
      {3, 9, "Next Theme", "Ctrl+Alt+T"},
      {4, 0, "Keyboard Shortcuts", "Ctrl+Shift+H"},
      {4, 1, "Settings\u2026", "Ctrl+,"},
      {4, 4, "About Vessmer File Manager", std::nullopt},
  };
  for (const Case& c : cases) {
    const Item& item = item_at(menus, c.menu, c.entry);
    EXPECT_EQ(item.label, c.label) << c.menu << " " << c.entry;
    EXPECT_EQ(item.hint, c.hint) << c.label;
  }
}

// One entry's label and enabled state after a change to the two-pane state.
struct StateCase {
  const char* what;
  // Runs on a freshly made state before the model is built, so it may alter either pane or any
  // setting without affecting the next case.
  std::function<void(FileManager&)> change;
  std::size_t menu, entry;
  std::string_view label;
  bool enabled;
};

// Runs one case from a new two-pane state and compares three things: the label, the enabled flag,
// and whether menu_action yields a message. The last must agree with the flag, so an entry drawn
// enabled but refused when chosen, or the reverse, fails here.
void check(const StateCase& c) {
  FileManager fm = two_panes();
  c.change(fm);
  const view::MenuModel menus = view::menu_model(fm);
  const Item& item = item_at(menus, c.menu, c.entry);
  EXPECT_EQ(item.label, c.label) << c.what;
  EXPECT_EQ(item.enabled, c.enabled) << c.what;
  // A choice checks the same test again.
  EXPECT_EQ(view::menu_action(fm, c.menu, c.entry).has_value(), c.enabled) << c.what;
}

// Replaces the left pane's whole capability set instead of adding to it. Left is the active pane
// in a new two-pane state, so this is the location the File entries are judged by.
void with_caps(FileManager& fm, Capabilities caps) {
  fm.left.location.capabilities = caps;
}
// Changes the kind and leaves the capabilities at kAll, so an entry that becomes disabled does so
// because of the kind alone.
void in_image(FileManager& fm) {
  fm.left.location.kind = LocationKind::Image;
}

// Goes through the File menu by position. Entry 10 is the one whose label changes with the
// capabilities: with Trash it reads "Move to Trash", with only DeletePermanently it reads "Delete
// permanently", and with neither it reads "Delete" and is disabled. Run and Run on Machine are
// entries 4 and 5, and both need a cursor on something that can be run.
TEST(MenuModel, FileEntriesFollowTheLocationAndTheCursor) {
  const auto none = [](FileManager&) {};
  const StateCase cases[] = {
      {"new file where files can be made", none, 0, 0, "New File\u2026", true},
      {"new file where they cannot",
       [](FileManager& fm) { with_caps(fm, {LocationCapability::NewFolder}); }, 0, 0,
       "New File\u2026", false},
      {"new folder", [](FileManager& fm) { with_caps(fm, {LocationCapability::NewFolder}); }, 0, 1,
       "New Folder\u2026", true},
      {"new disk image on a local folder", none, 0, 2, "New Disk Image\u2026", true},
      {"never inside a disk image, even where it makes files", in_image, 0, 2,
       "New Disk Image\u2026", false},
      {"nor on another computer's provider",
       [](FileManager& fm) { fm.left.location.id.provider.text = "local-other"; }, 0, 2,
       "New Disk Image\u2026", false},
      {"run without a cursor", none, 0, 4, "Run", false},
      {"run on a file", [](FileManager& fm) { cursor_on(fm, "main.s"); }, 0, 4, "Run", true},
      {"run on a disk image", [](FileManager& fm) { cursor_on(fm, "game.d64"); }, 0, 5,
       "Run on Machine", true},
      {"run on a folder", [](FileManager& fm) { cursor_on(fm, "lib"); }, 0, 4, "Run", false},
      {"run on a file of another provider",
       [](FileManager& fm) {
         // The cursor goes on a file that can be run before the provider changes. The entries keep
         // their "local" ids, so the pane's location is the only thing that differs from the
         // enabled case.
         cursor_on(fm, "main.s");
         fm.left.location.id.provider.text = "ultimate";
       },
       0, 5, "Run on Machine", false},
      {"a cursor whose entry left the listing",
       [](FileManager& fm) {
         // The cursor is set while the entry is still listed and then the listing is emptied,
         // which leaves a cursor id that matches no entry. Run must treat that like no cursor.
         cursor_on(fm, "main.s");
         fm.left.entries.clear();
       },
       0, 4, "Run", false},
      {"hex viewer without a cursor", none, 0, 6, "Open in Hex Viewer", false},
      {"hex viewer on a readable file", [](FileManager& fm) { cursor_on(fm, "main.s"); }, 0, 6,
       "Open in Hex Viewer", true},
      {"hex viewer where nothing can be read",
       [](FileManager& fm) {
         // The same file as in the enabled case above, with Read gone from the set, so only the
         // missing capability can disable the entry.
         cursor_on(fm, "main.s");
         with_caps(fm, {LocationCapability::Browse});
       },
       0, 6, "Open in Hex Viewer", false},
      {"default app without a cursor", none, 0, 7, "Open with Default App", false},
      {"rename without a cursor", none, 0, 9, "Rename\u2026", false},
      {"rename on a folder", [](FileManager& fm) { cursor_on(fm, "lib"); }, 0, 9, "Rename\u2026",
       true},
      {"rename where names are fixed",
       [](FileManager& fm) {
         cursor_on(fm, "lib");
         with_caps(fm, {LocationCapability::Browse});
       },
       0, 9, "Rename\u2026", false},
      {"delete with nothing to delete", none, 0, 10, "Move to Trash", false},
      {"delete a selection without a cursor",
       [](FileManager& fm) { fm.left.selected.insert(fm.left.entries[0].id); }, 0, 10,
       "Move to Trash", true},
      {"delete where there is no trash",
       [](FileManager& fm) {
         // A cursor on an entry and the permanent kind of deletion alone: the entry stays enabled,
         // but its label must warn that the trash is not used.
         cursor_on(fm, "lib");
         with_caps(fm, {LocationCapability::DeletePermanently});
       },
       0, 10, "Delete permanently", true},
      {"delete where nothing can be deleted",
       [](FileManager& fm) {
         cursor_on(fm, "lib");
         with_caps(fm, {LocationCapability::Browse});
       },
       0, 10, "Delete", false},
      {"quit", none, 0, 12, "Quit", true},
  };
  for (const StateCase& c : cases) check(c);
}

// Covers the other four menus. Text size shows the edges: Larger is enabled at 39.5 and disabled
// at 40, Smaller is enabled at 8.5 and disabled at 8, and Default Text Size is disabled only when
// the size is already the default, 15 in an unchanged state.
TEST(MenuModel, EditGoViewAndHelpEntriesFollowTheState) {
  const auto none = [](FileManager&) {};
  // Marks every entry of the left pane hidden, so the pane is not empty but shows nothing. Select
  // All must then depend on show_hidden, as the two cases using this check.
  const auto hidden_only = [](FileManager& fm) {
    for (auto& e : fm.left.entries) e.hidden = true;
  };
  const StateCase cases[] = {
      {"copy without a target", none, 1, 0, "Copy to the Other Pane", false},
      {"copy a cursor row", [](FileManager& fm) { cursor_on(fm, "lib"); }, 1, 0,
       "Copy to the Other Pane", true},
      {"copy into a pane that takes no copies",
       [](FileManager& fm) {
         cursor_on(fm, "lib");
         // The target takes moves but no copies. The same set is used for the Move entry in the
         // next case, which must be enabled, so the two entries are shown to test different
         // capabilities.
         fm.right.location.capabilities = {LocationCapability::MoveInto};
       },
       1, 0, "Copy to the Other Pane", false},
      {"move into a pane that takes moves",
       [](FileManager& fm) {
         cursor_on(fm, "lib");
         fm.right.location.capabilities = {LocationCapability::MoveInto};
       },
       1, 1, "Move to the Other Pane", true},
      {"the right pane active copies into the left",
       [](FileManager& fm) {
         // Has to come before cursor_on, which follows the active side. With the right pane active
         // the left one becomes the target, and emptying the left pane's capabilities must disable
         // Copy.
         fm.active_right = true;
         cursor_on(fm, "lib");
         fm.left.location.capabilities = kNone;
       },
       1, 0, "Copy to the Other Pane", false},
      {"select all", none, 1, 3, "Select All", true},
      {"select all in an empty pane", [](FileManager& fm) { fm.left.entries.clear(); }, 1, 3,
       "Select All", false},
      {"select all over hidden entries only", hidden_only, 1, 3, "Select All", false},
      {"select all over hidden entries shown",
       [&](FileManager& fm) {
         hidden_only(fm);
         fm.left.show_hidden = true;
       },
       1, 3, "Select All", true},
      {"back without history", none, 2, 0, "Back", false},
      {"back with history", [](FileManager& fm) { fm.left.back.push_back(fm.right.location); }, 2,
       0, "Back", true},
      {"forward with history",
       [](FileManager& fm) { fm.left.forward.push_back(fm.right.location); }, 2, 1, "Forward",
       true},
      {"parent always", none, 2, 2, "Parent Folder", true},
      {"bookmark a folder", none, 2, 5, "Bookmark This Folder", true},
      {"a bookmarked folder",
       [](FileManager& fm) {
         // A bookmark matches by provider and path together. This pair equals the left pane's id,
         // so the label turns into Remove Bookmark; the next case keeps the path, changes the
         // provider and expects no match.
         fm.config.bookmarks.push_back({"local", "/home/ada/src"});
       },
       2, 5, "Remove Bookmark", true},
      {"another provider's folder of the same path is not bookmarked",
       [](FileManager& fm) {
         fm.config.bookmarks.push_back({"ultimate", "/home/ada/src"});
       },
       2, 5, "Bookmark This Folder", true},
      {"no bookmarks while the settings could not be read",
       [](FileManager& fm) { fm.config_read_error = "EOF at line 1 column 1"; }, 2, 5,
       "Bookmark This Folder", false},
      {"no bookmark of a path that is not UTF-8",
       [](FileManager& fm) { fm.left.location.id.opaque = "/home/\xff"; }, 2, 5,
       "Bookmark This Folder", false},
      {"connections always", none, 2, 7, "Connections\u2026", true},
      {"disconnect a remote mount on a local folder", none, 2, 8, "Disconnect Remote Mount\u2026",
       false},
      {"disconnect a remote mount",
       [](FileManager& fm) { fm.left.location.kind = LocationKind::Remote; }, 2, 8,
       "Disconnect Remote Mount\u2026", true},
      {"disconnect a retro target",
       [](FileManager& fm) { fm.left.location.kind = LocationKind::Retro; }, 2, 9,
       "Disconnect Retro Target\u2026", true},
      {"hidden files shown", [](FileManager& fm) { fm.left.show_hidden = true; }, 3, 1,
       "Hide Hidden Files", true},
      {"hidden files hidden", none, 3, 1, "Show Hidden Files", true},
      {"the other pane's hidden files do not count",
       [](FileManager& fm) { fm.right.show_hidden = true; }, 3, 1, "Show Hidden Files", true},
      {"notices shown", none, 3, 2, "Hide Notices & Transfers", true},
      {"notices hidden", [](FileManager& fm) { fm.notices_hidden = true; }, 3, 2,
       "Show Notices & Transfers", true},
      {"larger at 39.5", [](FileManager& fm) { fm.text_size = 39.5f; }, 3, 5, "Larger Text", true},
      {"larger at 40", [](FileManager& fm) { fm.text_size = 40; }, 3, 5, "Larger Text", false},
      {"smaller at 8", [](FileManager& fm) { fm.text_size = 8; }, 3, 6, "Smaller Text", false},
      {"smaller at 8.5", [](FileManager& fm) { fm.text_size = 8.5f; }, 3, 6, "Smaller Text", true},
      {"default at 15", none, 3, 7, "Default Text Size", false},
      {"default at 16", [](FileManager& fm) { fm.text_size = 16; }, 3, 7, "Default Text Size",
       true},
      {"next theme over two names", none, 3, 9, "Next Theme", true},
      {"next theme over one name", [](FileManager& fm) { fm.theme_names = {"amber"}; }, 3, 9,
       "Next Theme", false},
      {"licences", none, 4, 3, "Third-Party Licences", true},
  };
  for (const StateCase& c : cases) check(c);
}

// Uses real files, because the entry depends on what the host file is and not only on the listing.
// Both files can be read, but the one with execute permission must not be offered to the default
// app.
TEST(MenuModel, DefaultAppOnlyForAHostFileThatMayBeOpened) {
  platform::testing::TempFolder folder;
  platform::testing::write_text(folder.path() + "/notes.txt", "hello");
  platform::testing::write_text(folder.path() + "/tool.sh", "#!/bin/sh\n");
  // Mode 0755 sets the execute bits. If the call failed, the script could pass for an ordinary
  // file and the case would test nothing, so the test stops here.
  ASSERT_EQ(::chmod((folder.path() + "/tool.sh").c_str(), 0755), 0);
  FileManager fm = two_panes();
  // The location and the rows come from the router, so the entries carry ids that it can trace
  // back to files on disk.
  auto here = fm.router->location({{"local"}, folder.path()});
  ASSERT_TRUE(here) << here.error().message;
  auto rows = fm.router->list(here->id);
  ASSERT_TRUE(rows) << rows.error().message;
  fm.left = pane::make(*here);
  pane::apply_listing(fm.left, *rows);
  struct Case {
    std::string_view cursor;
    bool enabled;
  };
  for (const Case& c : {Case{"notes.txt", true}, Case{"tool.sh", false}}) {
    cursor_on(fm, c.cursor);
    EXPECT_EQ(item_at(view::menu_model(fm), 0, 7).enabled, c.enabled) << c.cursor;
    const auto chosen = view::menu_action(fm, 0, 7);
    // Has to be fatal: the lines below dereference the result for the enabled case, while the
    // disabled case ends at the check that follows.
    ASSERT_EQ(chosen.has_value(), c.enabled) << c.cursor;
    if (!chosen) continue;
    const auto* open = std::get_if<m::Open>(&*chosen);
    ASSERT_TRUE(open);
    EXPECT_TRUE(std::holds_alternative<app::context::OpenWithDefaultApp>(open->action));
  }
  // An entry no provider of the router issued has no host file.
  fm.left.location.id.provider.text = "gone";
  // The entries' ids are rewritten along with the pane's location, and the cursor is set again
  // afterwards so that it takes the rewritten id. The file notes.txt was enabled a moment ago, so
  // only the unknown provider can disable it now.
  for (auto& e : fm.left.entries) e.id.location.provider.text = "gone";
  cursor_on(fm, "notes.txt");
  EXPECT_FALSE(item_at(view::menu_model(fm), 0, 7).enabled);
}

TEST(MenuAction, PositionsOutsideTheTableOrSeparatorsYieldNothing) {
  const FileManager fm = two_panes();
  struct Case {
    std::uint64_t menu, item;
  };
  // The menus are numbered 0 to 4, so menu 5 is the first one too many. File has 13 positions and
  // Help has 5, which makes {0, 13} and {4, 5} one past their ends. {0, 3} and {3, 4} are
  // separators, and {9, 99} is wrong in both numbers.
  for (const Case& c : {Case{5, 0}, Case{0, 13}, Case{4, 5}, Case{0, 3}, Case{3, 4}, Case{9, 99}})
    EXPECT_FALSE(view::menu_action(fm, c.menu, c.item)) << c.menu << " " << c.item;
}

TEST(MenuAction, MessagesCarryTheActiveSideWhenChosen) {
  FileManager fm = two_panes();
  fm.active_right = true;
  cursor_on(fm, "lib");
  // Back is among the entries checked for a side, and it yields a message only when the active
  // pane has history.
  fm.right.back.push_back(fm.left.location);
  // Returns the side of the chosen entry's message, or nothing when the entry yields no message or
  // its message has no side member. Either way the comparison with Right fails, so a disabled
  // entry can't pass unnoticed. The cast to the base variant is what std::visit is given to work
  // on.
  const auto side_of = [&](std::uint64_t menu, std::uint64_t item) -> std::optional<Side> {
    const auto chosen = view::menu_action(fm, menu, item);
    if (!chosen) return std::nullopt;
    return std::visit(
        [](const auto& message) -> std::optional<Side> {
          if constexpr (requires { message.side; })
            return message.side;
          else
            return std::nullopt;
        },
        static_cast<const app::FileManagerMessageVariant&>(*chosen));
  };
  struct Case {
    std::uint64_t menu, item;
  };
  const Case sided[] = {{0, 0}, {0, 1}, {0, 2}, {0, 9}, {0, 10}, {1, 0}, {1, 1},
                        {1, 3}, {2, 0}, {2, 2}, {2, 4}, {2, 5},  {2, 7}, {3, 1}};
  for (const Case& c : sided) EXPECT_EQ(side_of(c.menu, c.item), Side::Right) << c.menu << c.item;
  // Gives the message's tag as a number. The result of menu_action is dereferenced without a
  // check, so this may be used only for entries that are enabled in the current state.
  const auto kind = [&](std::uint64_t menu, std::uint64_t item) {
    return static_cast<int>(app::tag(*view::menu_action(fm, menu, item)));
  };
  // These numbers are the ones the messages carry: kind 2 for a new disk image, operation 1 for a
  // move, step 0 for larger text, dialog 4 for the licences and 3 for About. ToggleMenuBar carries
  // false because the bar is shown, so choosing the entry hides it.
  EXPECT_EQ(std::get<m::StartNew>(*view::menu_action(fm, 0, 2)).kind, 2);
  EXPECT_EQ(std::get<m::TransferToOtherPane>(*view::menu_action(fm, 1, 1)).operation, 1);
  EXPECT_EQ(std::get<m::TextSize>(*view::menu_action(fm, 3, 5)).step, 0);
  EXPECT_EQ(std::get<m::ToggleMenuBar>(*view::menu_action(fm, 3, 3)).show, false);
  EXPECT_EQ(std::get<m::ShowDialog>(*view::menu_action(fm, 4, 3)).dialog, 4);
  EXPECT_EQ(std::get<m::ShowDialog>(*view::menu_action(fm, 4, 4)).dialog, 3);
  EXPECT_EQ(kind(0, 12), app::tag(m::Quit{}));
  EXPECT_EQ(kind(3, 0), app::tag(m::SwapSides{}));
  EXPECT_EQ(kind(3, 9), app::tag(m::NextTheme{}));
  // The cursor moves from the folder to a file, since Run on Machine and the hex viewer are both
  // disabled on a folder.
  cursor_on(fm, "main.s");
  const auto run = view::menu_action(fm, 0, 5);
  ASSERT_TRUE(run);
  EXPECT_TRUE(std::holds_alternative<run::action::RunOnMachine>(std::get<m::Run>(*run).action));
  const auto hex = view::menu_action(fm, 0, 6);
  ASSERT_TRUE(hex);
  const auto& open = std::get<app::hex::OpenOn>(std::get<m::OpenHexViewer>(*hex).action);
  EXPECT_EQ(open.side, Side::Right);
}

// The model drawn when the menu opened says Back is enabled, but menu_action judges the state as
// it is at the moment of the choice. Clearing the history in between must therefore make the same
// position yield nothing.
TEST(MenuAction, AnEntryDisabledSinceTheMenuOpenedYieldsNothing) {
  FileManager fm = two_panes();
  fm.left.back.push_back(fm.right.location);
  ASSERT_TRUE(item_at(view::menu_model(fm), 2, 0).enabled) << "Back, as the menu opened";
  fm.left.back.clear();
  EXPECT_FALSE(view::menu_action(fm, 2, 0));
}

// Sends keys one after another to the same state. Each call to menu_bar changes menu_bar_state
// itself and returns a message only when an item fires, so the order of the steps matters: every
// expectation depends on the state the previous key left.
TEST(MenuBarKeys, NavigateTheModelAndFireThePositionOfTheHighlight) {
  using toolkit::Key;
  using toolkit::NamedKey;
  FileManager fm = two_panes();
  menu::open_from_keys(fm.menu_bar_state, 0);
  // File opened from the keys: Down highlights New File…, Right moves to Edit, still the keys'.
  EXPECT_FALSE(view::menu_bar(fm, Key::named(NamedKey::ArrowDown)));
  EXPECT_EQ(fm.menu_bar_state, menu::MenuState(menu::Open{0, 0, true}));
  EXPECT_FALSE(view::menu_bar(fm, Key::named(NamedKey::ArrowRight)));
  // Moving to another menu drops the highlight, so the next Down starts from the top of Edit and
  // not from File's position.
  EXPECT_EQ(fm.menu_bar_state, menu::MenuState(menu::Open{1, std::nullopt, true}));
  // Edit's copy and move need a target: Down skips them to Select All.
  EXPECT_FALSE(view::menu_bar(fm, Key::named(NamedKey::ArrowDown)));
  // Without a cursor in the pane, entries 0 and 1 are disabled and 2 is a separator, so the
  // highlight lands on 3.
  EXPECT_EQ(fm.menu_bar_state, menu::MenuState(menu::Open{1, 3, true}));
  // Enter doesn't select anything itself: it returns the position of the highlight, and the bar is
  // already closed when the message comes out.
  const auto fired = view::menu_bar(fm, Key::named(NamedKey::Enter));
  ASSERT_TRUE(fired);
  const auto* chosen = std::get_if<m::MenuItemChosen>(&*fired);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->menu, 1u);
  EXPECT_EQ(chosen->item, 3u);
  EXPECT_EQ(fm.menu_bar_state, menu::MenuState(menu::Closed{}));
}

}  // namespace menu_model_test
