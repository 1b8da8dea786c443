/*
 * Describes the menu bar as constant tables whose labels, enabled tests and actions are functions
 * of the current state. menu_model evaluates the labels and tests for display and gives each item
 * a message with its table position, not its action. When such a position comes back, menu_action
 * tests the entry again and only then builds the real message. Both walk the same tables, so
 * separators count as positions too. menu_bar joins the model to the keyboard by passing it to the
 * shared key navigation.
 */
#include "vessmer-file-manager/src/app/keys/menu_model.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/places/places.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/run/open_refusal.hpp"
#include "zqm-core/src/keys.hpp"

namespace view {
namespace {

namespace m = app::message;
using app::FileManager;
using app::FileManagerMessage;
using provider::EntryKind;
using provider::LocationCapability;
using provider::LocationKind;

// --- what the entries ask of the state --------------------------------------------------------

const pane::Pane& active(const FileManager& fm) {
  return app::pane_of(fm, app::active_side(fm));
}
const pane::Pane& other(const FileManager& fm) {
  return app::pane_of(fm, fm.active_right ? app::Side::Left : app::Side::Right);
}
app::Side side(const FileManager& fm) {
  return app::active_side(fm);
}

// Takes a pane rather than the whole state because the transfer entries ask about the pane that is
// not active.
bool can(const pane::Pane& pane, LocationCapability code) {
  return pane.location.capabilities.contains(code);
}
bool can(const FileManager& fm, LocationCapability code) {
  return can(active(fm), code);
}

const provider::ProviderEntry* cursor_entry(const FileManager& fm) {
  const pane::Pane& pane = active(fm);
  // Null both without a cursor and when the cursor's id finds no entry, so callers need a single
  // test.
  return pane.cursor ? pane::entry_by_id(pane, *pane.cursor) : nullptr;
}
bool cursor_is_file(const FileManager& fm) {
  const provider::ProviderEntry* entry = cursor_entry(fm);
  // Relies on the order of EntryKind: each kind placed before Directory counts as a file, so where
  // a new enumerator goes decides whether Run and the hex viewer are offered for it.
  return entry != nullptr && entry->kind < EntryKind::Directory;
}
bool has_target(const pane::Pane& pane) {
  // The cursor alone is enough, so Copy, Move and Delete are offered without a selection.
  return !pane.selected.empty() || pane.cursor.has_value();
}

// The location's provider is the local one, its id text equal byte for byte.
bool on_this_computer(const FileManager& fm) {
  // Without a local provider the answer is no, and the null test has to come before id() is
  // called.
  return fm.local_provider != nullptr &&
         active(fm).location.id.provider.text == fm.local_provider->id().text;
}
LocationKind kind(const FileManager& fm) {
  return active(fm).location.kind;
}

// The cursor entry has a path on this computer that may be handed to its default application.
bool opens_with_default_app(const FileManager& fm) {
  const provider::ProviderEntry* entry = cursor_entry(fm);
  if (entry == nullptr || fm.router == nullptr) return false;
  // The provider is looked up from the entry's own id, not from the pane. A missing row, router,
  // provider or host path disables the item, and so does a refusal for the path; the shared_ptr
  // holds the provider during the host_path call.
  const std::shared_ptr<provider::Provider> issuer = fm.router->get(entry->id.location.provider);
  if (issuer == nullptr) return false;
  const std::optional<std::filesystem::path> path = issuer->host_path(entry->id);
  return path && !run::open_refusal(*path);
}

bool bookmarked(const FileManager& fm) {
  const std::optional<config::Place> place = places::place_of_location(active(fm).location.id);
  // A location that has no Place form cannot be bookmarked and counts as not bookmarked.
  return place && std::ranges::find(fm.config.bookmarks, *place) != fm.config.bookmarks.end();
}

bool any_listed(const pane::Pane& pane) {
  // With hidden files off, a folder whose entries are all hidden has nothing listed, so Select All
  // is disabled there; with them on, one entry of either sort is enough.
  return !pane.entries.empty() &&
         (pane.show_hidden ||
          std::ranges::any_of(pane.entries,
                              [](const provider::ProviderEntry& e) { return !e.hidden; }));
}

// --- the table --------------------------------------------------------------------------------

using Spec = MenuEntrySpec;

// The null label is what marks a separator, and both menu_model and menu_action test for it before
// using an entry.
constexpr Spec kSeparator{};

bool always(const FileManager&) {
  return true;
}

// A constant label.
template <const char* Text>
std::string_view fixed(const FileManager&) {
  // The text is a template argument, so each label is a function of its own with nothing captured.
  // A string literal cannot be such an argument, which is why the texts are named arrays.
  return Text;
}

// Labels as constant arrays, so that each entry's label function stays a plain pointer.
constexpr char kNewFile[] = "New File\u2026";
constexpr char kNewFolder[] = "New Folder\u2026";
constexpr char kNewDiskImage[] = "New Disk Image\u2026";
constexpr char kRun[] = "Run";
constexpr char kRunOnMachine[] = "Run on Machine";
constexpr char kOpenInHexViewer[] = "Open in Hex Viewer";
constexpr char kOpenWithDefaultApp[] = "Open with Default App";
constexpr char kRename[] = "Rename\u2026";
constexpr char kQuit[] = "Quit";
constexpr char kCopyToOther[] = "Copy to the Other Pane";
constexpr char kMoveToOther[] = "Move to the Other Pane";
constexpr char kSelectAll[] = "Select All";
constexpr char kBack[] = "Back";
constexpr char kForward[] = "Forward";
constexpr char kParentFolder[] = "Parent Folder";
constexpr char kGoToPicker[] = "Go to Bookmark or Recent\u2026";
constexpr char kConnections[] = "Connections\u2026";
constexpr char kDisconnectRemote[] = "Disconnect Remote Mount\u2026";
constexpr char kDisconnectRetro[] = "Disconnect Retro Target\u2026";
constexpr char kSwapSides[] = "Swap Sides";
constexpr char kHideMenuBar[] = "Hide Menu Bar";
constexpr char kLargerText[] = "Larger Text";
constexpr char kSmallerText[] = "Smaller Text";
constexpr char kDefaultTextSize[] = "Default Text Size";
constexpr char kNextTheme[] = "Next Theme";
constexpr char kKeyboardShortcuts[] = "Keyboard Shortcuts";
constexpr char kSettings[] = "Settings\u2026";
constexpr char kLicences[] = "Third-Party Licences";
constexpr char kAbout[] = "About Vessmer File Manager";

// Each entry gives label, enabled test, action and shortcut, in that order. The shortcut is only
// text for the hint: the keys themselves are matched in key_layers, so changing a key means
// changing both places. An entry's index is what a chosen item reports, and separators take an
// index as well.
constexpr Spec kFile[] = {
    {fixed<kNewFile>,
     [](const FileManager& fm) { return can(fm, LocationCapability::NewEmptyFile); },
     [](const FileManager& fm) -> FileManagerMessage {
       // The second value selects what is made: 0 a file, 1 a folder, 2 a disk image. F4 and F7
       // send the first two from the panes.
       return m::StartNew{side(fm), 0};
     },
     "F4"},
    {fixed<kNewFolder>,
     [](const FileManager& fm) { return can(fm, LocationCapability::NewFolder); },
     [](const FileManager& fm) -> FileManagerMessage {
       return m::StartNew{side(fm), 1};
     },
     "F7"},
    {fixed<kNewDiskImage>,
     [](const FileManager& fm) {
       // Being able to create files is not enough here: the provider must be the local one and the
       // location itself of kind Local.
       return on_this_computer(fm) && kind(fm) == LocationKind::Local &&
              can(fm, LocationCapability::NewEmptyFile);
     },
     [](const FileManager& fm) -> FileManagerMessage {
       return m::StartNew{side(fm), 2};
     },
     std::nullopt},
    kSeparator,
    {fixed<kRun>, [](const FileManager& fm) { return on_this_computer(fm) && cursor_is_file(fm); },
     [](const FileManager&) -> FileManagerMessage { return m::Run{run::action::Run{}}; },
     "\u2318R"},
    {fixed<kRunOnMachine>,
     [](const FileManager& fm) { return on_this_computer(fm) && cursor_is_file(fm); },
     [](const FileManager&) -> FileManagerMessage { return m::Run{run::action::RunOnMachine{}}; },
     std::nullopt},
    {fixed<kOpenInHexViewer>,
     [](const FileManager& fm) { return cursor_is_file(fm) && can(fm, LocationCapability::Read); },
     [](const FileManager& fm) -> FileManagerMessage {
       return m::OpenHexViewer{app::hex::OpenOn{side(fm)}};
     },
     std::nullopt},
    {fixed<kOpenWithDefaultApp>, opens_with_default_app,
     [](const FileManager& fm) -> FileManagerMessage {
       return m::Open{app::context::OpenWithDefaultApp{side(fm)}};
     },
     std::nullopt},
    kSeparator,
    {fixed<kRename>,
     [](const FileManager& fm) {
       // Looks at the cursor row alone, so a selection without a cursor on a listed row does not
       // enable Rename.
       return cursor_entry(fm) != nullptr && can(fm, LocationCapability::Rename);
     },
     [](const FileManager& fm) -> FileManagerMessage { return m::StartRename{side(fm)}; }, "F2"},
    // This build's trash is the desktop's Trash, not a Recycle Bin.
    {[](const FileManager& fm) -> std::string_view {
       // Trash wins where the location offers both ways. The plain "Delete" appears only when it
       // offers neither, and the test below then disables the item.
       if (can(fm, LocationCapability::Trash)) return "Move to Trash";
       if (can(fm, LocationCapability::DeletePermanently)) return "Delete permanently";
       return "Delete";
     },
     [](const FileManager& fm) {
       return has_target(active(fm)) && (can(fm, LocationCapability::Trash) ||
                                         can(fm, LocationCapability::DeletePermanently));
     },
     [](const FileManager& fm) -> FileManagerMessage { return m::StartDelete{side(fm)}; },
     "Delete"},
    kSeparator,
    {fixed<kQuit>, always, [](const FileManager&) -> FileManagerMessage { return m::Quit{}; },
     "\u2318Q"},
};

constexpr Spec kEdit[] = {
    {fixed<kCopyToOther>,
     [](const FileManager& fm) {
       // The target is sought in the active pane but the capability in the other one, since that
       // is where the entries arrive.
       return has_target(active(fm)) && can(other(fm), LocationCapability::CopyInto);
     },
     [](const FileManager& fm) -> FileManagerMessage {
       return m::TransferToOtherPane{side(fm), 0};
     },
     "F5"},
    {fixed<kMoveToOther>,
     [](const FileManager& fm) {
       // Moving is asked for separately, so a pane that accepts copies but not moves disables only
       // this item.
       return has_target(active(fm)) && can(other(fm), LocationCapability::MoveInto);
     },
     [](const FileManager& fm) -> FileManagerMessage {
       return m::TransferToOtherPane{side(fm), 1};
     },
     "F6"},
    kSeparator,
    {fixed<kSelectAll>, [](const FileManager& fm) { return any_listed(active(fm)); },
     [](const FileManager& fm) -> FileManagerMessage { return m::SelectAll{side(fm)}; }, "\u2318A"},
};

constexpr Spec kGo[] = {
    {fixed<kBack>, [](const FileManager& fm) { return !active(fm).back.empty(); },
     [](const FileManager& fm) -> FileManagerMessage { return m::GoBack{side(fm)}; },
     "\u2325\u2190"},
    {fixed<kForward>, [](const FileManager& fm) { return !active(fm).forward.empty(); },
     [](const FileManager& fm) -> FileManagerMessage { return m::GoForward{side(fm)}; },
     "\u2325\u2192"},
    {fixed<kParentFolder>, always,
     [](const FileManager& fm) -> FileManagerMessage { return m::GoParent{side(fm)}; },
     "Backspace"},
    kSeparator,
    {fixed<kGoToPicker>, always,
     [](const FileManager& fm) -> FileManagerMessage { return m::OpenGoToPicker{side(fm)}; },
     "\u2318B"},
    {[](const FileManager& fm) -> std::string_view {
       // The label follows the same lookup that finds the bookmark, so it names what the toggle
       // would do now.
       return bookmarked(fm) ? "Remove Bookmark" : "Bookmark This Folder";
     },
     [](const FileManager& fm) {
       // Disabled while the configuration has a read error, and at a location with no Place form
       // to store.
       return !fm.config_read_error && places::place_of_location(active(fm).location.id);
     },
     [](const FileManager& fm) -> FileManagerMessage { return m::ToggleBookmark{side(fm)}; },
     "\u2318D"},
    kSeparator,
    {fixed<kConnections>, always,
     [](const FileManager& fm) -> FileManagerMessage { return m::OpenConnections{side(fm)}; },
     std::nullopt},
    {fixed<kDisconnectRemote>,
     [](const FileManager& fm) { return kind(fm) == LocationKind::Remote; },
     [](const FileManager&) -> FileManagerMessage { return m::DisconnectRemoteMount{}; },
     std::nullopt},
    {fixed<kDisconnectRetro>, [](const FileManager& fm) { return kind(fm) == LocationKind::Retro; },
     [](const FileManager&) -> FileManagerMessage { return m::DisconnectRetroTarget{}; },
     std::nullopt},
};

constexpr Spec kView[] = {
    {fixed<kSwapSides>, always,
     [](const FileManager&) -> FileManagerMessage { return m::SwapSides{}; }, std::nullopt},
    {[](const FileManager& fm) -> std::string_view {
       // The label names the effect of choosing the item, not the present state: while hidden
       // files are shown it reads "Hide Hidden Files".
       return active(fm).show_hidden ? "Hide Hidden Files" : "Show Hidden Files";
     },
     always,
     [](const FileManager& fm) -> FileManagerMessage { return m::ToggleHiddenFiles{side(fm)}; },
     std::nullopt},
    {[](const FileManager& fm) -> std::string_view {
       return fm.notices_hidden ? "Show Notices & Transfers" : "Hide Notices & Transfers";
     },
     always, [](const FileManager&) -> FileManagerMessage { return m::ToggleNoticesPanel{}; },
     std::nullopt},
    {fixed<kHideMenuBar>, always,
     [](const FileManager&) -> FileManagerMessage { return m::ToggleMenuBar{false}; },
     "\u21e7\u2318M"},
    kSeparator,
    {fixed<kLargerText>, [](const FileManager& fm) { return fm.text_size < 40; },
     [](const FileManager&) -> FileManagerMessage { return m::TextSize{0}; }, "\u2318+"},
    // The minus sign, not the hyphen.
    {fixed<kSmallerText>, [](const FileManager& fm) { return fm.text_size > 8; },
     [](const FileManager&) -> FileManagerMessage { return m::TextSize{1}; }, "\u2318\u2212"},
    {fixed<kDefaultTextSize>, [](const FileManager& fm) { return fm.text_size != 15; },
     [](const FileManager&) -> FileManagerMessage { return m::TextSize{2}; }, "\u23180"},
    kSeparator,
    {fixed<kNextTheme>, [](const FileManager& fm) { return fm.theme_names.size() >= 2; },
     [](const FileManager&) -> FileManagerMessage { return m::NextTheme{}; }, "\u2303\u2318T"},
};

constexpr Spec kHelp[] = {
    {fixed<kKeyboardShortcuts>, always,
     [](const FileManager&) -> FileManagerMessage { return m::ShowDialog{0}; }, "\u21e7\u2318H"},
    {fixed<kSettings>, always,
     [](const FileManager&) -> FileManagerMessage { return m::ShowDialog{1}; }, "\u2318,"},
    kSeparator,
    {fixed<kLicences>, always,
     [](const FileManager&) -> FileManagerMessage { return m::ShowDialog{4}; }, std::nullopt},
    {fixed<kAbout>, always,
     [](const FileManager&) -> FileManagerMessage { return m::ShowDialog{3}; }, std::nullopt},
};

}  // namespace

// The order sets the menu indices, File being 0 and Help 4, and F10 opens index 0. Another menu
// needs the array size raised as well.
const std::array<MenuSpec, 5> MENUS = {{
    {"File", kFile},
    {"Edit", kEdit},
    {"Go", kGo},
    {"View", kView},
    {"Help", kHelp},
}};

MenuModel menu_model(const FileManager& fm) {
  MenuModel menus;
  menus.reserve(MENUS.size());
  for (std::size_t mi = 0; mi < MENUS.size(); ++mi) {
    const MenuSpec& spec = MENUS[mi];
    // The reference stays valid while the entries are filled, because nothing is added to menus
    // until the next round.
    auto& out = menus.emplace_back(menu::Menu<FileManagerMessage>{spec.title, std::nullopt, {}});
    out.entries.reserve(spec.entries.size());
    for (std::size_t ei = 0; ei < spec.entries.size(); ++ei) {
      const MenuEntrySpec& entry = spec.entries[ei];
      if (entry.label == nullptr) {
        // Separators are added too, which keeps model and table positions equal: in File the first
        // one is entry 3, so Run is entry 4 in both.
        out.entries.emplace_back(menu::Separator{});
        continue;
      }
      std::optional<std::string> hint;
      if (entry.shortcut) hint = keys::key_hint_text(*entry.shortcut);
      // Only the position is stored; the action runs on choice, so it uses the side that is active
      // then.
      out.entries.emplace_back(menu::MenuItem<FileManagerMessage>{
          entry.label(fm), std::move(hint), m::MenuItemChosen{mi, ei}, entry.enabled(fm)});
    }
  }
  return menus;
}

std::optional<FileManagerMessage> menu_action(const FileManager& fm, std::uint64_t menu,
                                              std::uint64_t item) {
  // The indices are unsigned, so an upper bound is the whole range check.
  if (menu >= MENUS.size()) return std::nullopt;
  const std::span<const MenuEntrySpec> entries = MENUS[menu].entries;
  if (item >= entries.size()) return std::nullopt;
  const MenuEntrySpec& entry = entries[item];
  // The null test comes first because a separator sets no enabled function to call. Asking enabled
  // again matters since the state may have changed after the menu was built, and a disabled item
  // then yields no message.
  if (entry.label == nullptr || !entry.enabled(fm)) return std::nullopt;
  return entry.action(fm);
}

std::optional<FileManagerMessage> menu_bar(FileManager& fm, const toolkit::Key& key) {
  // Built anew for each key, so the navigation works with the labels and enabled flags of the
  // current state.
  const MenuModel menus = menu_model(fm);
  return menu::key_navigation(fm.menu_bar_state, menus, key);
}

}  // namespace view
