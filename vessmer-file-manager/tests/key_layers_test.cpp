// What a key means in each layer of the File Manager, one table per layer of the state, the
// key and its modifiers to what the walk decides, and what carrying it out changes: the
// picker's highlight at its ends, a folder opened and entered with Arrow Right, Ctrl+Q's close
// request, the context menu's keys and F10 in the own window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/keys/key_handling.hpp"
#include "vessmer-file-manager/src/app/keys/key_layers.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/app/update.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "zqm-core/src/ui/context_menu.hpp"

namespace key_layers_test {

namespace m = app::message;
using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using provider::EntryKind;
using toolkit::Key;
using toolkit::NamedKey;
using Arrange = std::function<void(FileManager&)>;

// Turns what a key press decides into short texts and compares them with tables, then carries key
// presses out and looks at the changed state. In the first half a table row arranges a fresh File
// Manager, asks for the decision and has it described by two visitors, one for decisions and one
// for the messages inside them. In the second half the keys go through the real handler one after
// another on one File Manager, so the order of the presses matters. The layers checked run from
// the menu bar switch and the wait dialog down through Ctrl+Q, the picker, mutation dialogs, menus
// and overlays to the panes.
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kShift = app::kShift;
constexpr std::uint32_t kCtrl = app::kCtrl;
constexpr std::uint32_t kAlt = app::kAlt;

Key named(NamedKey k) {
  return Key::named(k);
}
Key ch(std::string text) {
  return Key::character(std::move(text));
}

const char* side_name(Side side) {
  return side == Side::Right ? "right" : "left";
}

// The decided message, with the payload the tables care about.
struct Said {
  std::string operator()(const m::Quit&) const { return "Quit"; }
  std::string operator()(const m::KeepOpen&) const { return "KeepOpen"; }
  std::string operator()(const m::ToggleMenuBar& x) const {
    return std::string("ToggleMenuBar ") + (x.show ? "show" : "hide");
  }
  std::string operator()(const m::PickerChoose& x) const {
    return "PickerChoose " + x.place.provider + ":" + x.place.path;
  }
  std::string operator()(const m::ClosePicker&) const { return "ClosePicker"; }
  std::string operator()(const m::ConfirmMutation&) const { return "ConfirmMutation"; }
  std::string operator()(const m::CancelMutation&) const { return "CancelMutation"; }
  std::string operator()(const m::NextTheme&) const { return "NextTheme"; }
  std::string operator()(const m::ShowDialog& x) const {
    // Dialogs are told apart by number alone, so Ctrl+, reads "ShowDialog 1" and Ctrl+Shift+H
    // reads "ShowDialog 0".
    return "ShowDialog " + std::to_string(x.dialog);
  }
  std::string operator()(const m::TextSize& x) const {
    return "TextSize " + std::to_string(x.step);
  }
  std::string operator()(const m::Run& x) const {
    // The action is shown by its index(), so expected texts such as "Run 1" or "Run 18" have to be
    // updated when that index changes.
    return "Run " + std::to_string(x.action.index());
  }
  std::string operator()(const m::GoBack& x) const {
    return std::string("GoBack ") + side_name(x.side);
  }
  std::string operator()(const m::GoForward& x) const {
    return std::string("GoForward ") + side_name(x.side);
  }
  std::string operator()(const m::OpenGoToPicker& x) const {
    return std::string("OpenGoToPicker ") + side_name(x.side);
  }
  std::string operator()(const m::ToggleBookmark& x) const {
    return std::string("ToggleBookmark ") + side_name(x.side);
  }
  std::string operator()(const m::SelectAll& x) const {
    return std::string("SelectAll ") + side_name(x.side);
  }
  std::string operator()(const m::ActivateRow& x) const {
    return std::string("ActivateRow ") + side_name(x.side) + " " + x.entry.opaque;
  }
  std::string operator()(const m::ToggleExpand& x) const {
    return std::string("ToggleExpand ") + side_name(x.side) + " " + x.folder.opaque;
  }
  std::string operator()(const m::GoParent& x) const {
    return std::string("GoParent ") + side_name(x.side);
  }
  std::string operator()(const m::StartDelete& x) const {
    return std::string("StartDelete ") + side_name(x.side);
  }
  std::string operator()(const m::StartRename& x) const {
    return std::string("StartRename ") + side_name(x.side);
  }
  std::string operator()(const m::StartNew& x) const {
    return std::string("StartNew ") + side_name(x.side) + " " + std::to_string(x.kind);
  }
  std::string operator()(const m::TransferToOtherPane& x) const {
    return std::string("TransferToOtherPane ") + side_name(x.side) + " " +
           std::to_string(x.operation);
  }
  std::string operator()(const m::RemoveSavedMachine&) const { return "RemoveSavedMachine"; }
  std::string operator()(const m::ConfirmDisconnect&) const { return "ConfirmDisconnect"; }
  std::string operator()(const m::ConfirmDisconnectRemoteMount&) const {
    return "ConfirmDisconnectRemoteMount";
  }
  std::string operator()(const m::ConnectUltimate& x) const {
    // The suffix lets a table row tell connecting and saving from connecting alone; Enter in the
    // connections dialog is expected to give the form with " save".
    return std::string("ConnectUltimate") + (x.save ? " save" : "");
  }
  std::string operator()(const m::ConnectApollo& x) const {
    return std::string("ConnectApollo") + (x.save ? " save" : "");
  }
  std::string operator()(const m::ConnectMega65& x) const {
    return std::string("ConnectMega65") + (x.save ? " save" : "");
  }
  std::string operator()(const m::ConnectSshfs&) const { return "ConnectSshfs"; }
  std::string operator()(const m::CancelMachineEdit&) const { return "CancelMachineEdit"; }
  std::string operator()(const m::CancelDisconnect&) const { return "CancelDisconnect"; }
  std::string operator()(const m::CloseDialog&) const { return "CloseDialog"; }
  // Catches the messages without an overload of their own, since an exact non-template overload is
  // preferred. It prints the position in the message variant, so an unexpected message shows up in
  // a failed row as a number instead of stopping the build.
  template <class Other>
  std::string operator()(const Other&) const {
    return "message " +
           std::to_string(toolkit::alternative_position<Other, app::FileManagerMessageVariant>);
  }
};

// Puts the ids in one text in their given order, so a row checks the order of the Tab walk as well
// as its members. Two ids "a" and "b" give "a,b", and an empty list gives an empty text.
std::string joined(const std::vector<toolkit::WidgetId>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

const char* cursor_to(key_layers::CursorTo to) {
  switch (to) {
    case key_layers::CursorTo::Down:
      return "down";
    case key_layers::CursorTo::Up:
      return "up";
    case key_layers::CursorTo::First:
      return "first";
    case key_layers::CursorTo::Last:
      return "last";
  }
  // Reached only by a value outside the four cases; the switch has no default, so a compiler can
  // warn when a new value is not handled.
  return "?";
}

// There is no catch-all here, unlike in the message visitor: std::visit needs an overload for each
// alternative, so a new kind of decision does not compile until it gets a text of its own.
struct Describe {
  std::string operator()(const key_layers::PassOn&) const { return "pass"; }
  std::string operator()(const key_layers::Nothing&) const { return "nothing"; }
  std::string operator()(const key_layers::Send& s) const {
    // The visit goes through the message's underlying variant type. The reveal mark is added only
    // when set, which is what separates closing a folder, "ToggleExpand left /w/src +reveal", from
    // opening it, "ToggleExpand left /w/src".
    return std::visit(Said{}, static_cast<const app::FileManagerMessageVariant&>(s.message)) +
           (s.reveal ? " +reveal" : "");
  }
  std::string operator()(const key_layers::CycleInputs& c) const {
    return std::string(c.backwards ? "cycle back " : "cycle ") + joined(c.ids);
  }
  std::string operator()(const key_layers::CycleAnyFocus& c) const {
    return c.backwards ? "cycle any back" : "cycle any";
  }
  std::string operator()(const key_layers::StepPicker& s) const {
    // Just the sign of the step is shown, so the tables do not check its size; the highlight tests
    // further down check how far it moves.
    return s.step > 0 ? "picker down" : "picker up";
  }
  std::string operator()(const key_layers::MoveCursor& c) const {
    return std::string(c.extend ? "extend " : "cursor ") + cursor_to(c.to);
  }
  std::string operator()(const key_layers::SwitchSide&) const { return "switch side"; }
  std::string operator()(const key_layers::OpenFirstMenu& o) const {
    return o.show_bar ? "show bar, open menu 0" : "open menu 0";
  }
  std::string operator()(const key_layers::ToMenuBar&) const { return "menu bar"; }
  std::string operator()(const key_layers::ToContextMenu&) const { return "context menu"; }
  std::string operator()(const key_layers::ToHexViewer&) const { return "hex viewer"; }
};

// The state is passed as const, so asking for a decision carries nothing out. Tests that need the
// effect of a key use press or handle_key instead.
std::string decided(const FileManager& fm, Key key, std::uint32_t modifiers) {
  return std::visit(Describe{}, key_layers::decide(fm, {std::move(key), modifiers}));
}

// The left pane of /w: a folder "src" holding "main.s", a file, a disk image and a link; the
// right pane of /r with one file. The cursor is on the left's first row.
const provider::ProviderLocation kWork = [] {
  provider::ProviderLocation l;
  l.id = {{"local"}, "/w"};
  l.display = "/w";
  return l;
}();
// Its path differs from the left pane's, so an entry id in an expected text also shows which pane
// the message was made from.
const provider::ProviderLocation kRight = [] {
  provider::ProviderLocation l;
  l.id = {{"local"}, "/r"};
  l.display = "/r";
  return l;
}();

provider::ProviderEntry entry(const provider::ProviderLocation& in, std::string path,
                              EntryKind kind) {
  provider::ProviderEntry e;
  e.id = {in.id, path};
  // The name is what follows the last slash: in "/w/src/main.s" that slash is at index 6 and the
  // name starts at 7, giving "main.s". With no slash rfind gives npos, npos + 1 wraps to 0, and
  // the whole path becomes the name.
  e.name = e.display_name = path.substr(path.rfind('/') + 1);
  e.kind = kind;
  return e;
}

// These constants are built at start-up in the order they are defined in this file, so kWork has
// to stay above them; otherwise they would copy its id before it was filled in.
const auto kSrc = entry(kWork, "/w/src", EntryKind::Directory);
const auto kMain = entry(kWork, "/w/src/main.s", EntryKind::File);
const auto kGame = entry(kWork, "/w/game.prg", EntryKind::File);
const auto kDisk = entry(kWork, "/w/disk.d64", EntryKind::DiskImage);
const auto kLink = entry(kWork, "/w/latest", EntryKind::Symlink);

FileManager panes() {
  FileManager fm;
  fm.left = pane::make(kWork);
  // The rows are expected in this order: End reaches the link, and Arrow Up from there reaches the
  // disk image. The cursor tests below depend on it.
  pane::apply_listing(fm.left, {kSrc, kGame, kDisk, kLink});
  pane::select_only(fm.left, kSrc.id);
  fm.right = pane::make(kRight);
  pane::apply_listing(fm.right, {entry(kRight, "/r/x.txt", EntryKind::File)});
  // The right pane gets a cursor of its own, so making it active is enough for Enter to act on
  // /r/x.txt.
  pane::select_only(fm.right, fm.right.entries[0].id);
  return fm;
}

// Selecting one entry also puts the cursor on it, and the cursor is what Enter and the arrow keys
// act on. It works on the left pane only.
void cursor_on(FileManager& fm, const provider::ProviderEntry& e) {
  pane::select_only(fm.left, e.id);
}

// Both steps are needed for a folder that can be entered: the first marks it as open, the second
// gives it the child row that Arrow Right then moves down to.
void src_open(FileManager& fm) {
  pane::expand(fm.left, kSrc.id);
  pane::set_children(fm.left, kSrc.id, {kMain});
}

// Four places make three picker rows, because /home/ada/work is both a bookmark and a recent and
// is listed once. The rows are 0 for the local bookmark, 1 for the ultimate one and 2 for
// D:\Retro\games; the picker tests count on these numbers.
void places_kept(FileManager& fm) {
  fm.config.bookmarks = {{"local", "/home/ada/work"}, {"ultimate:192.168.1.64", "/Usb0"}};
  fm.config.recents = {{"local", "/home/ada/work"}, {"local", "D:\\Retro\\games"}};
}

void picker_open(FileManager& fm) {
  places_kept(fm);
  // An empty filter is not the same as none: the picker is open while the filter holds a value,
  // even an empty one, and closed when it holds nothing.
  fm.picker_filter = "";
}

// As the rows below use them, kind 0 is a new file, 1 a new folder and 2 a new disk image. The
// format matters for the image: 0 is a D64, 1 a D81 and 2 an ADF, which has no disk id.
app::mutation::New new_dialog(std::uint8_t kind, std::uint8_t format = 0) {
  app::mutation::New d;
  d.kind = kind;
  d.format = format;
  return d;
}

// Taking the type from the field lets a row pass either a retro target or a remote mount, and
// keeps this helper in step when the field's type changes.
app::DisconnectConfirm question(decltype(app::DisconnectConfirm::target) target) {
  app::DisconnectConfirm q;
  q.target = std::move(target);
  return q;
}

// Overlay 5 and the stored choice belong together: with the overlay alone Enter is expected to do
// nothing, as the row for run setup without a dialog shows.
void run_choice(FileManager& fm, run::RunDialog dialog) {
  fm.overlay = 5;
  fm.run.run_choice = run::RunChoice{std::move(dialog)};
}

struct Case {
  const char* what;
  // Rows that need just the plain panes leave this empty.
  Arrange setup;
  Key key;
  std::uint32_t modifiers;
  std::string expected;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Each row starts from new panes, so no row sees what an earlier one arranged and rows can be
    // moved or removed freely.
    FileManager fm = panes();
    // Calling an empty std::function would throw, and many rows have no setup.
    if (c.setup) c.setup(fm);
    EXPECT_EQ(decided(fm, c.key, c.modifiers), c.expected) << c.what;
  }
}

const Arrange kOwnWindow = [](FileManager& fm) { fm.surface = app::SurfaceKind::OwnWindow; };
const Arrange kWait = [](FileManager& fm) { fm.wait_dialog = true; };
const Arrange kPicker = picker_open;

// Ranks the two topmost layers: the bar switch works even over the wait dialog, and the wait
// dialog keeps keys from the picker and from Ctrl+Q. The letter is given as both "M" and "m", so
// its case must not matter.
TEST(KeyLayers, TheMenuBarSwitchAndTheWaitDialog) {
  check({
      {"Ctrl+Shift+M hides the own window's bar", kOwnWindow, ch("M"), kCtrl | kShift,
       "ToggleMenuBar hide"},
      {"and shows it again",
       [](FileManager& fm) {
         kOwnWindow(fm);
         // The message carries the new setting, the opposite of the present one: false here gives
         // "show", while the untouched configuration of the first row counts as shown and gives
         // "hide".
         fm.config.show_menu_bar = false;
       },
       ch("m"), kCtrl | kShift, "ToggleMenuBar show"},
      {"even over the wait dialog",
       [](FileManager& fm) {
         kOwnWindow(fm);
         kWait(fm);
       },
       ch("M"), kCtrl | kShift, "ToggleMenuBar hide"},
      {"a pane has no bar of its own", kWait, ch("M"), kCtrl | kShift, "nothing"},
      {"Escape keeps the File Manager open", kWait, named(NamedKey::Escape), kNone, "KeepOpen"},
      {"Ctrl+Q does not quit under the wait dialog", kWait, ch("q"), kCtrl, "nothing"},
      {"Enter does nothing", kWait, named(NamedKey::Enter), kNone, "nothing"},
      {"the wait dialog is over the picker",
       [](FileManager& fm) {
         kWait(fm);
         kPicker(fm);
       },
       named(NamedKey::Tab), kNone, "nothing"},
  });
}

TEST(KeyLayers, TabWalksTheInputsOfTheOpenDialog) {
  // The dialog is captured by value, because the returned function runs later, when the argument
  // is gone.
  const auto mutation = [](app::MutationDialog d) {
    return [d](FileManager& fm) { fm.mutation_dialog = d; };
  };
  const auto connections = [](std::uint8_t tab) {
    return [tab](FileManager& fm) {
      fm.overlay = 2;
      fm.connections_tab = tab;
    };
  };
  // Shift turns the direction round but leaves the list as it is, so "cycle back" rows name the
  // inputs in the same order as forward ones. A dialog without inputs gives "nothing": Tab is
  // still kept from the panes behind it.
  check({
      {"the picker's filter", kPicker, named(NamedKey::Tab), kNone, "cycle fm-picker-filter"},
      {"a new file's name", mutation(new_dialog(0)), named(NamedKey::Tab), kNone,
       "cycle fm-mutation-name"},
      {"a new folder's name", mutation(new_dialog(1)), named(NamedKey::Tab), kShift,
       "cycle back fm-mutation-name"},
      {"Rename", mutation(app::mutation::Rename{}), named(NamedKey::Tab), kNone,
       "cycle fm-mutation-name"},
      {"an ADF has no disk id", mutation(new_dialog(2, 2)), named(NamedKey::Tab), kShift,
       "cycle back fm-mutation-name,fm-disk-name"},
      {"a D64", mutation(new_dialog(2, 0)), named(NamedKey::Tab), kShift,
       "cycle back fm-mutation-name,fm-disk-name,fm-disk-id"},
      {"a D81", mutation(new_dialog(2, 1)), named(NamedKey::Tab), kNone,
       "cycle fm-mutation-name,fm-disk-name,fm-disk-id"},
      {"Delete has none", mutation(app::mutation::Delete{}), named(NamedKey::Tab), kNone,
       "nothing"},
      {"Copy has none", mutation(app::mutation::Transfer{}), named(NamedKey::Tab), kShift,
       "nothing"},
      {"remote folders", connections(0), named(NamedKey::Tab), kNone,
       "cycle fm-sshfs-remote,fm-sshfs-mount-point"},
      {"C64 Ultimate", connections(1), named(NamedKey::Tab), kNone, "cycle fm-retro-host"},
      {"Apollo", connections(2), named(NamedKey::Tab), kNone,
       "cycle fm-apollo-host,fm-apollo-drawer"},
      {"MEGA65", connections(3), named(NamedKey::Tab), kNone,
       "cycle fm-mega65-tool,fm-mega65-address,fm-mega65-etherload"},
      {"behind the disconnect question",
       [](FileManager& fm) {
         fm.overlay = 2;
         // Tab 0 would offer the two remote folder inputs; the open question takes them out of
         // reach.
         fm.disconnect_confirm = question(app::disconnect::RetroTarget{"u"});
       },
       named(NamedKey::Tab), kNone, "nothing"},
      {"behind the MEGA65 warning",
       [](FileManager& fm) {
         fm.overlay = 2;
         fm.connections_tab = 3;
         // Without the warning these settings are those of the MEGA65 row above, which walks three
         // inputs. The warning alone makes the list empty.
         fm.mega65_warning = 1;
       },
       named(NamedKey::Tab), kNone, "nothing"},
      {"the keyboard help", [](FileManager& fm) { fm.overlay = 0; }, named(NamedKey::Tab), kNone,
       "nothing"},
      {"the own window walks every focusable widget",
       [&](FileManager& fm) {
         // In the own window the walk is not limited to the dialog's inputs, so the decision
         // carries no ids and the dialog's kind makes no difference.
         kOwnWindow(fm);
         fm.mutation_dialog = new_dialog(0);
       },
       named(NamedKey::Tab), kShift, "cycle any back"},
      {"even where the list is empty",
       [&](FileManager& fm) {
         kOwnWindow(fm);
         fm.mutation_dialog = app::mutation::Delete{};
       },
       named(NamedKey::Tab), kNone, "cycle any"},
      {"over the panes Tab switches sides", {}, named(NamedKey::Tab), kNone, "switch side"},
  });
}

// Shift and Alt beside Ctrl do not matter, and neither does the letter's case. The dialog rows
// show that the check comes before the layers that would otherwise swallow the key; without Ctrl,
// Q falls through to the panes and means nothing.
TEST(KeyLayers, CtrlQQuitsBelowTheWaitDialog) {
  check({
      {"over the panes", {}, ch("q"), kCtrl, "Quit"},
      {"with Shift", {}, ch("Q"), kCtrl | kShift, "Quit"},
      {"in the picker", kPicker, ch("q"), kCtrl, "Quit"},
      {"in a mutation dialog", [](FileManager& fm) { fm.mutation_dialog = new_dialog(0); }, ch("q"),
       kCtrl, "Quit"},
      {"in an overlay", [](FileManager& fm) { fm.overlay = 3; }, ch("q"), kCtrl, "Quit"},
      {"with Ctrl and Alt", {}, ch("q"), kCtrl | kAlt, "Quit"},
      {"Q alone is no shortcut", {}, ch("q"), kNone, "nothing"},
  });
}

TEST(KeyLayers, ThePickerTakesEveryKey) {
  const auto selected = [](std::uint64_t row, std::string filter = "") {
    return [row, filter](FileManager& fm) {
      // The picker has to be opened first, since opening it sets the filter to empty and would
      // wipe out the one given here.
      picker_open(fm);
      fm.picker_filter = filter;
      fm.picker_selected = row;
    };
  };
  // The highlight counts rows of the filtered list, not of the full one. "  GAMES " is trimmed and
  // folded to "games", which leaves one place, so row 0 is now D:\Retro\games, the place that is
  // row 2 without a filter. Row 3, or row 0 of an empty list, has no place, and Enter then sends
  // nothing.
  check({
      {"Enter on the first bookmark", selected(0), named(NamedKey::Enter), kNone,
       "PickerChoose local:/home/ada/work"},
      {"the recent that is a bookmark is left out", selected(2), named(NamedKey::Enter), kNone,
       "PickerChoose local:D:\\Retro\\games"},
      {"a trimmed, folded filter", selected(0, "  GAMES "), named(NamedKey::Enter), kNone,
       "PickerChoose local:D:\\Retro\\games"},
      {"a highlight past the list", selected(3), named(NamedKey::Enter), kNone, "nothing"},
      {"nothing matching", selected(0, "zzz"), named(NamedKey::Enter), kNone, "nothing"},
      {"Arrow Down", selected(0), named(NamedKey::ArrowDown), kNone, "picker down"},
      {"Arrow Up", selected(1), named(NamedKey::ArrowUp), kNone, "picker up"},
      {"Escape", selected(0), named(NamedKey::Escape), kNone, "ClosePicker"},
      {"Ctrl+B does not open it again", selected(0), ch("b"), kCtrl, "nothing"},
      {"Ctrl+R does not run", selected(0), ch("r"), kCtrl, "nothing"},
      {"F5 does not copy", selected(0), named(NamedKey::F5), kNone, "nothing"},
      {"it is over a mutation dialog",
       [&](FileManager& fm) {
         selected(0)(fm);
         fm.mutation_dialog = new_dialog(0);
       },
       named(NamedKey::Escape), kNone, "ClosePicker"},
  });
}

// Keys that mean something over the panes, such as F2 and Ctrl+=, end here as "nothing" instead of
// passing on. Alt is ignored for Enter, as it is in the panes.
TEST(KeyLayers, AMutationDialogTakesEveryKey) {
  const Arrange open = [](FileManager& fm) { fm.mutation_dialog = app::mutation::Rename{}; };
  check({
      {"Enter confirms", open, named(NamedKey::Enter), kNone, "ConfirmMutation"},
      {"Alt+Enter confirms too", open, named(NamedKey::Enter), kAlt, "ConfirmMutation"},
      {"Escape cancels", open, named(NamedKey::Escape), kNone, "CancelMutation"},
      {"F2 does not rename again", open, named(NamedKey::F2), kNone, "nothing"},
      {"Ctrl+= does not grow the text", open, ch("="), kCtrl, "nothing"},
      {"it is over an overlay",
       [&](FileManager& fm) {
         open(fm);
         fm.overlay = 0;
       },
       named(NamedKey::Escape), kNone, "CancelMutation"},
  });
}

TEST(KeyLayers, TheOpenMenuAndTheContextMenuTakeTheKeysBelowTheDialogs) {
  // An empty menu is enough here: being present is what makes this layer take the keys, whatever
  // its items are.
  const Arrange open = [](FileManager& fm) { fm.context_menu = app::ContextMenu{}; };
  const Arrange menu_open = [](FileManager& fm) {
    fm.surface = app::SurfaceKind::OwnWindow;
    // The last field is true in the menu that F10 opens and false here, so the rows show that the
    // bar takes the keys of an open menu in either case.
    fm.menu_bar_state = menu::Open{2, 1, false};
  };
  check({
      {"an arrow in the open menu", menu_open, named(NamedKey::ArrowDown), kNone, "menu bar"},
      {"Tab in the open menu", menu_open, named(NamedKey::Tab), kNone, "menu bar"},
      {"Ctrl+B in the open menu", menu_open, ch("b"), kCtrl, "menu bar"},
      {"a focused title takes the keys too",
       [](FileManager& fm) { fm.menu_bar_state = menu::TitleFocused{1}; }, named(NamedKey::Enter),
       kNone, "menu bar"},
      {"the menu is over the context menu",
       [&](FileManager& fm) {
         // Both menus are set at once and are separate parts of the state, so the result comes
         // from the order of the layers and not from the order of these two lines.
         menu_open(fm);
         open(fm);
       },
       named(NamedKey::Escape), kNone, "menu bar"},
      {"the picker is over the menu",
       [&](FileManager& fm) {
         menu_open(fm);
         picker_open(fm);
       },
       named(NamedKey::Escape), kNone, "ClosePicker"},
      {"an arrow", open, named(NamedKey::ArrowDown), kNone, "context menu"},
      {"a letter", open, ch("x"), kNone, "context menu"},
      {"Ctrl+Q still quits", open, ch("q"), kCtrl, "Quit"},
      {"a mutation dialog comes first",
       [&](FileManager& fm) {
         open(fm);
         fm.mutation_dialog = app::mutation::Rename{};
       },
       named(NamedKey::Escape), kNone, "CancelMutation"},
  });
}

// These shortcuts lie between the dialogs and the overlays: they work over the keyboard help and
// the hex viewer, but the picker and mutation tests expect nothing from Ctrl+R and Ctrl+=. With
// Ctrl and Alt together only T has a meaning among these rows, and Ctrl+B stays with the panes.
TEST(KeyLayers, CtrlShortcutsActOverThePanesAndTheOverlays) {
  const Arrange help = [](FileManager& fm) { fm.overlay = 0; };
  const Arrange hex = [](FileManager& fm) { fm.overlay = 6; };
  check({
      {"Ctrl+Alt+T", {}, ch("t"), kCtrl | kAlt, "NextTheme"},
      {"Ctrl+Alt+T in an overlay", help, ch("T"), kCtrl | kAlt, "NextTheme"},
      {"Ctrl+Alt with another key", {}, ch("b"), kCtrl | kAlt, "nothing"},
      {"Ctrl+Alt with a named key", {}, named(NamedKey::Enter), kCtrl | kAlt, "nothing"},
      {"Ctrl+,", {}, ch(","), kCtrl, "ShowDialog 1"},
      {"Ctrl+Shift+H", {}, ch("H"), kCtrl | kShift, "ShowDialog 0"},
      {"Ctrl+H without Shift", {}, ch("h"), kCtrl, "nothing"},
      {"Ctrl+=", {}, ch("="), kCtrl, "TextSize 0"},
      {"Ctrl++", {}, ch("+"), kCtrl | kShift, "TextSize 0"},
      {"Ctrl+-", {}, ch("-"), kCtrl, "TextSize 1"},
      {"Ctrl+0", {}, ch("0"), kCtrl, "TextSize 2"},
      {"Ctrl+R runs", {}, ch("r"), kCtrl, "Run 1"},
      {"Ctrl+Shift+R does nothing", {}, ch("R"), kCtrl | kShift, "nothing"},
      {"Ctrl+R in the hex viewer", hex, ch("r"), kCtrl, "Run 1"},
      {"Ctrl+= in the keyboard help", help, ch("="), kCtrl, "TextSize 0"},
      {"Ctrl+B is the panes' only", help, ch("b"), kCtrl, "nothing"},
  });
}

TEST(KeyLayers, ThePanesKeys) {
  const Arrange on_game = [](FileManager& fm) { cursor_on(fm, kGame); };
  const Arrange on_disk = [](FileManager& fm) { cursor_on(fm, kDisk); };
  const Arrange on_link = [](FileManager& fm) { cursor_on(fm, kLink); };
  // The messages take their side from this flag, and the cursor they use is that side's.
  const Arrange right = [](FileManager& fm) { fm.active_right = true; };
  // Alt counts as no modifier for Enter and Arrow Down, but turns Arrow Left and Right into back
  // and forward. Ctrl with a named key such as Enter or Arrow Down does nothing, and a Ctrl
  // shortcut has to be a single character, so "bb" is not taken for "b". A link is not activated,
  // and Arrow Left closes only the open folder under the cursor.
  check({
      {"Enter on a folder", {}, named(NamedKey::Enter), kNone, "ActivateRow left /w/src"},
      {"Enter on a file", on_game, named(NamedKey::Enter), kNone, "ActivateRow left /w/game.prg"},
      {"Enter on a disk image", on_disk, named(NamedKey::Enter), kNone,
       "ActivateRow left /w/disk.d64"},
      {"Enter on a link", on_link, named(NamedKey::Enter), kNone, "nothing"},
      {"Enter without a cursor", [](FileManager& fm) { fm.left.cursor.reset(); },
       named(NamedKey::Enter), kNone, "nothing"},
      {"Alt+Enter as Enter", on_game, named(NamedKey::Enter), kAlt, "ActivateRow left /w/game.prg"},
      {"Ctrl+Enter", on_game, named(NamedKey::Enter), kCtrl, "nothing"},
      {"Enter on the right", right, named(NamedKey::Enter), kNone, "ActivateRow right /r/x.txt"},
      {"Arrow Down", {}, named(NamedKey::ArrowDown), kNone, "cursor down"},
      {"Shift+Arrow Up", {}, named(NamedKey::ArrowUp), kShift, "extend up"},
      {"Alt+Arrow Down as Arrow Down", {}, named(NamedKey::ArrowDown), kAlt, "cursor down"},
      {"Home", {}, named(NamedKey::Home), kNone, "cursor first"},
      {"Shift+End", {}, named(NamedKey::End), kShift, "extend last"},
      {"Arrow Left on a closed folder", {}, named(NamedKey::ArrowLeft), kNone, "nothing"},
      {"Arrow Left on an open folder", src_open, named(NamedKey::ArrowLeft), kNone,
       "ToggleExpand left /w/src +reveal"},
      {"Arrow Left on a file", on_game, named(NamedKey::ArrowLeft), kNone, "nothing"},
      {"Arrow Right on a closed folder",
       {},
       named(NamedKey::ArrowRight),
       kNone,
       "ToggleExpand left /w/src"},
      {"Arrow Right on an open folder", src_open, named(NamedKey::ArrowRight), kNone,
       "cursor down"},
      {"Arrow Right on a file", on_game, named(NamedKey::ArrowRight), kNone, "nothing"},
      {"Alt+Arrow Left", {}, named(NamedKey::ArrowLeft), kAlt, "GoBack left"},
      {"Alt+Arrow Right on the right", right, named(NamedKey::ArrowRight), kAlt, "GoForward right"},
      {"Backspace", {}, named(NamedKey::Backspace), kNone, "GoParent left"},
      {"Delete", {}, named(NamedKey::Delete), kNone, "StartDelete left"},
      {"F2", {}, named(NamedKey::F2), kNone, "StartRename left"},
      {"F4", right, named(NamedKey::F4), kNone, "StartNew right 0"},
      {"F5", {}, named(NamedKey::F5), kNone, "TransferToOtherPane left 0"},
      {"F6", {}, named(NamedKey::F6), kNone, "TransferToOtherPane left 1"},
      {"F7", {}, named(NamedKey::F7), kNone, "StartNew left 1"},
      {"Escape", {}, named(NamedKey::Escape), kNone, "nothing"},
      {"a letter", {}, ch("x"), kNone, "nothing"},
      {"Ctrl+B", right, ch("B"), kCtrl, "OpenGoToPicker right"},
      {"Ctrl+D", {}, ch("d"), kCtrl, "ToggleBookmark left"},
      {"Ctrl+A", {}, ch("a"), kCtrl, "SelectAll left"},
      {"Ctrl+Z", {}, ch("z"), kCtrl, "nothing"},
      {"Ctrl+Arrow Down", {}, named(NamedKey::ArrowDown), kCtrl, "nothing"},
      {"Ctrl with a two-letter text", {}, ch("bb"), kCtrl, "nothing"},
      {"F10 in a pane", {}, named(NamedKey::F10), kNone, "nothing"},
      {"F10 in the own window", kOwnWindow, named(NamedKey::F10), kNone, "open menu 0"},
      {"F10 with the bar hidden",
       [&](FileManager& fm) {
         kOwnWindow(fm);
         // F10 has to show the bar before a menu can drop from it, so the decision carries both
         // steps.
         fm.config.show_menu_bar = false;
       },
       named(NamedKey::F10), kNone, "show bar, open menu 0"},
  });
}

TEST(KeyLayers, TheOtherOverlaysTakeEnterAndEscape) {
  const auto at = [](std::uint8_t overlay) {
    return [overlay](FileManager& fm) { fm.overlay = overlay; };
  };
  const auto connections = [](std::uint8_t tab) {
    return [tab](FileManager& fm) {
      fm.overlay = 2;
      fm.connections_tab = tab;
    };
  };
  const Arrange reviewing = [](FileManager& fm) {
    fm.overlay = 2;
    // The disconnect question is set as well on purpose: with both present, Enter and Escape have
    // to answer the review, and the question waits behind it.
    fm.machine_review = setup_store::SetupMachine{};
    fm.disconnect_confirm = question(app::disconnect::RetroTarget{"u"});
  };
  const Arrange retro = [](FileManager& fm) {
    fm.overlay = 2;
    fm.disconnect_confirm = question(app::disconnect::RetroTarget{"u"});
  };
  const Arrange mount = [](FileManager& fm) {
    fm.overlay = 2;
    // The kind of target picks the message: a retro target gives ConfirmDisconnect, a remote mount
    // ConfirmDisconnectRemoteMount. Escape is the same cancel message whatever the target.
    fm.disconnect_confirm = question(app::disconnect::RemoteMount{});
  };
  // The lambda has the name of the namespace run, yet run:: still finds the namespace, because a
  // name before :: is looked up among namespaces and types and passes over variables.
  const auto run = [](run::RunDialog dialog) {
    return [dialog](FileManager& fm) { run_choice(fm, dialog); };
  };
  // Enter follows what the overlay shows, so the same overlay 2 gives eight different results
  // here, depending on the review, the question and the tab. Escape first leaves the innermost of
  // these and otherwise closes the dialog. Choosing a machine has no default answer, so Enter does
  // nothing there.
  check({
      {"Enter removes the reviewed machine first", reviewing, named(NamedKey::Enter), kNone,
       "RemoveSavedMachine"},
      {"Escape leaves the review", reviewing, named(NamedKey::Escape), kNone, "CancelMachineEdit"},
      {"Enter disconnects a retro target", retro, named(NamedKey::Enter), kNone,
       "ConfirmDisconnect"},
      {"Enter disconnects a remote mount", mount, named(NamedKey::Enter), kNone,
       "ConfirmDisconnectRemoteMount"},
      {"Escape keeps the connection", mount, named(NamedKey::Escape), kNone, "CancelDisconnect"},
      {"which machine", run(run::dialog::WhichMachine{}), named(NamedKey::Enter), kNone, "nothing"},
      {"an emulator to set up", run(run::dialog::EmulatorNotSetUp{}), named(NamedKey::Enter), kNone,
       "Run 4"},
      {"a machine to set up", run(run::dialog::MachineNotSetUp{}), named(NamedKey::Enter), kNone,
       "Run 5"},
      {"a floppy boot", run(run::dialog::FloppyBoot{}), named(NamedKey::Enter), kNone, "Run 18"},
      {"a hard-disk boot", run(run::dialog::HdfBoot{}), named(NamedKey::Enter), kNone, "Run 21"},
      {"a Xemu mount", run(run::dialog::XemuMount{}), named(NamedKey::Enter), kNone, "Run 23"},
      {"a C64 Ultimate mount", run(run::dialog::UltimateMount{}), named(NamedKey::Enter), kNone,
       "Run 25"},
      {"run setup without a dialog", at(5), named(NamedKey::Enter), kNone, "nothing"},
      {"Escape closes the run setup", run(run::dialog::HdfBoot{}), named(NamedKey::Escape), kNone,
       "CloseDialog"},
      {"remote folders", connections(0), named(NamedKey::Enter), kNone, "ConnectSshfs"},
      {"C64 Ultimate", connections(1), named(NamedKey::Enter), kNone, "ConnectUltimate save"},
      {"Apollo", connections(2), named(NamedKey::Enter), kNone, "ConnectApollo save"},
      {"MEGA65", connections(3), named(NamedKey::Enter), kNone, "ConnectMega65 save"},
      {"Enter in the keyboard help", at(0), named(NamedKey::Enter), kNone, "nothing"},
      {"Escape closes the keyboard help", at(0), named(NamedKey::Escape), kNone, "CloseDialog"},
      {"the hex viewer's keys are its own first", at(6), named(NamedKey::Escape), kNone,
       "hex viewer"},
      {"the panes' keys are not the overlays'", at(4), named(NamedKey::Backspace), kNone,
       "nothing"},
      {"nor Tab", at(4), named(NamedKey::Tab), kNone, "nothing"},
  });
}

// --- carried out ---------------------------------------------------------------------------

void press(FileManager& fm, Key key, std::uint32_t modifiers = kNone) {
  // The returned task is dropped, so later answers do not arrive by themselves: a test that needs
  // them, such as a folder's children, hands them in as a message.
  static_cast<void>(app::handle_key(fm, key, modifiers));
}

TEST(KeysCarriedOut, ThePickerHighlightStopsAtBothEnds) {
  struct Step {
    const char* filter;
    std::uint64_t from;
    NamedKey key;
    std::uint64_t to;
  };
  const Step steps[] = {
      {"zzz", 0, NamedKey::ArrowDown, 0},  // an empty list
      {"", 0, NamedKey::ArrowUp, 0},
      {"", 0, NamedKey::ArrowDown, 1},
      {"", 2, NamedKey::ArrowDown, 2},  // three rows
      {"", 2, NamedKey::ArrowUp, 1},
      {"", 7, NamedKey::ArrowDown, 2},  // a stale highlight comes back to the last row
  };
  for (const Step& s : steps) {
    FileManager fm = panes();
    picker_open(fm);
    fm.picker_filter = s.filter;
    fm.picker_selected = s.from;
    // A task comes back even when the highlight cannot move, as in the empty list or at either
    // end.
    EXPECT_FALSE(app::handle_key(fm, named(s.key), kNone).is_none()) << "the highlight is revealed";
    // A stale 7 is not stepped on to 8 but brought back to 2, the last of the three rows. An empty
    // list has no last row, and the highlight stays at 0 there.
    EXPECT_EQ(fm.picker_selected, s.to) << s.filter << " " << s.from;
    EXPECT_EQ(fm.picker_filter, s.filter) << "the filter stays";
  }
}

TEST(KeysCarriedOut, ArrowRightOpensAFolderThenEntersIt) {
  FileManager fm = panes();
  press(fm, named(NamedKey::ArrowRight));
  // The folder counts as open at once, before its children are known.
  EXPECT_TRUE(fm.left.expanded.contains(kSrc.id));
  EXPECT_EQ(fm.left.cursor, kSrc.id) << "opening leaves the cursor";
  // Stands in for the answer to the listing request that the first press led to. Without it the
  // open folder would have no child row, and the next Arrow Right could not reach main.s.
  static_cast<void>(
      app::file_manager_update(fm, m::ChildrenListed{Side::Left, 0, app::Entries{kMain}, kSrc.id}));
  press(fm, named(NamedKey::ArrowRight));
  EXPECT_EQ(fm.left.cursor, kMain.id);
  press(fm, named(NamedKey::ArrowLeft));
  EXPECT_EQ(fm.left.cursor, kMain.id) << "a file does not close its folder";
  // Arrow Left closes the folder only from its own row, so the cursor has to go back up from
  // main.s to src first.
  press(fm, named(NamedKey::ArrowUp));
  press(fm, named(NamedKey::ArrowLeft));
  EXPECT_FALSE(fm.left.expanded.contains(kSrc.id));
}

TEST(KeysCarriedOut, CursorKeysTabAndModifiers) {
  FileManager fm = panes();
  press(fm, named(NamedKey::End));
  EXPECT_EQ(fm.left.cursor, kLink.id);
  press(fm, named(NamedKey::ArrowUp), kShift);
  EXPECT_EQ(fm.left.cursor, kDisk.id);
  // The selection runs from the row where Shift was first used, the link, to the cursor, so it
  // holds both rows.
  EXPECT_EQ(fm.left.selected, (pane::EntrySet{kDisk.id, kLink.id}));
  EXPECT_EQ(fm.modifiers, kShift) << "the key's modifiers are kept for the update";
  // The range still starts at the link, the last row, so going to the first row takes in the four
  // rows of the left pane.
  press(fm, named(NamedKey::Home), kShift);
  EXPECT_EQ(fm.left.selected.size(), 4u);
  press(fm, named(NamedKey::Tab));
  EXPECT_TRUE(fm.active_right);
  // Pressing without modifiers overwrites the Shift kept from the key before, so a later update
  // does not take it as still held.
  EXPECT_EQ(fm.modifiers, kNone);
  press(fm, named(NamedKey::Tab));
  EXPECT_FALSE(fm.active_right);
}

TEST(KeysCarriedOut, CtrlQAsksToCloseUnlessTheWaitDialogIsShown) {
  FileManager fm = panes();
  // With the picker open the request also proves that Ctrl+Q is taken before the picker sees it.
  picker_open(fm);
  press(fm, ch("q"), kCtrl);
  ASSERT_EQ(fm.host_requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::host_request::Close>(fm.host_requests.front()));
  // Emptied so that the next check speaks only of the press made under the wait dialog.
  fm.host_requests.clear();
  fm.wait_dialog = true;
  press(fm, ch("q"), kCtrl);
  EXPECT_TRUE(fm.host_requests.empty());
  // Escape does two things: it takes the dialog down and tells the host that the close it is
  // waiting for is called off.
  press(fm, named(NamedKey::Escape));
  EXPECT_FALSE(fm.wait_dialog);
  ASSERT_EQ(fm.host_requests.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::host_request::CloseCancelled>(fm.host_requests.front()));
}

TEST(KeysCarriedOut, TheContextMenuMovesChoosesAndCloses) {
  const auto menu = [] {
    app::ContextMenu c;
    using Entry = context_menu::ContextMenuEntry<FileManagerMessage>;
    // The disabled item sits between two enabled ones, so stepping from 0 to 2 shows that it is
    // passed over. The messages change different parts of the state, which tells which item was
    // fired.
    c.items = {
        Entry::enabled("Show hidden files", std::nullopt, std::nullopt,
                       m::ToggleHiddenFiles{Side::Left}),
        Entry::disabled("Run", std::nullopt, "Nothing to run."),
        Entry::enabled("Open the picker", std::nullopt, std::nullopt,
                       m::OpenGoToPicker{Side::Right}),
    };
    return c;
  };
  FileManager fm = panes();
  fm.context_menu = menu();
  press(fm, named(NamedKey::ArrowDown));
  ASSERT_TRUE(fm.context_menu);
  // A new menu has no highlighted item, so the first Arrow Down lands on item 0 and not on item 1.
  EXPECT_EQ(fm.context_menu->hovered, 0u);
  press(fm, named(NamedKey::ArrowDown));
  EXPECT_EQ(fm.context_menu->hovered, 2u) << "the disabled item is stepped over";
  press(fm, ch("x"));
  EXPECT_EQ(fm.context_menu->hovered, 2u);
  press(fm, named(NamedKey::ArrowDown), kShift);
  EXPECT_EQ(fm.context_menu->hovered, 0u) << "it wraps, whatever the modifiers";
  press(fm, named(NamedKey::Enter));
  EXPECT_FALSE(fm.context_menu) << "choosing closes the menu";
  EXPECT_TRUE(fm.left.show_hidden) << "and applies the item's message";

  // Choosing took the first menu away, so the second half needs a new one.
  fm.context_menu = menu();
  // Set by hand, because the arrow keys pass over a disabled item and could not bring the
  // highlight here.
  fm.context_menu->hovered = 1;
  press(fm, named(NamedKey::Enter));
  EXPECT_TRUE(fm.context_menu) << "a disabled item does nothing";
  press(fm, named(NamedKey::Escape));
  EXPECT_FALSE(fm.context_menu);
  // One toggle turned this on, so a second one, from the disabled item or from Escape, would have
  // turned it off again.
  EXPECT_TRUE(fm.left.show_hidden);
}

TEST(KeysCarriedOut, TheOpenMenuMovesAndFiresItsItems) {
  FileManager fm = panes();
  fm.surface = app::SurfaceKind::OwnWindow;
  press(fm, named(NamedKey::F10));
  press(fm, named(NamedKey::ArrowLeft));
  // Menu 0 steps left to menu 4, the last one. No item is highlighted yet, so the following Arrow
  // Down goes to the first item of Help.
  EXPECT_EQ(fm.menu_bar_state, (menu::MenuState{menu::Open{4, std::nullopt, true}}))
      << "Left from File goes round to Help, still the keys' menu";
  press(fm, named(NamedKey::ArrowDown));
  // Sent between Arrow Down and Enter, so the Enter below also shows that this key did not move
  // the highlight.
  press(fm, ch("b"), kCtrl);
  EXPECT_FALSE(fm.picker_filter) << "the open menu keeps the panes' keys";
  press(fm, named(NamedKey::Enter));
  EXPECT_EQ(fm.overlay, 0) << "Help ▸ Keyboard Shortcuts";
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(fm.menu_bar_state));
  // The help overlay is open now, and F10 belongs to the layer below it. It has to be closed by
  // Escape before F10 opens a menu again.
  press(fm, named(NamedKey::F10));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(fm.menu_bar_state)) << "F10 is the panes' key";
  press(fm, named(NamedKey::Escape));
  EXPECT_EQ(fm.overlay, app::kNoOverlay);
  press(fm, named(NamedKey::F10));
  press(fm, named(NamedKey::Escape));
  // Escape goes back one level at a time: from the drop-down to its title, which keeps the keys,
  // and with the second press from the title to a closed bar.
  EXPECT_EQ(fm.menu_bar_state, (menu::MenuState{menu::TitleFocused{0}}));
  press(fm, named(NamedKey::Escape));
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(fm.menu_bar_state));
  EXPECT_EQ(fm.overlay, app::kNoOverlay) << "the bar took both";
}

TEST(KeysCarriedOut, TheHexViewerScrollsByItsKeysAndClosesOnEscape) {
  const struct {
    const char* what;
    app::HexViewer viewer;
  } viewers[] = {
      {"a loaded dump", {4096, "game.prg", app::hex_content::Loaded{std::string(4096, 'x'), true}}},
      {"a dump still reading", {std::nullopt, "game.prg", app::hex_content::Reading{}}},
  };
  for (const auto& v : viewers) {
    // The two viewers differ in how PageDown behaves and in nothing else checked here, so this one
    // flag serves both.
    const bool loaded = std::holds_alternative<app::hex_content::Loaded>(v.viewer.content);
    FileManager fm = panes();
    fm.overlay = 6;
    fm.hex_viewer = v.viewer;
    // A loaded dump answers with a task that scrolls; while the file is still being read there is
    // nothing to scroll, and no task comes back.
    EXPECT_EQ(app::handle_key(fm, named(NamedKey::PageDown), kNone).is_none(), !loaded) << v.what;
    EXPECT_TRUE(app::handle_key(fm, named(NamedKey::ArrowRight), kNone).is_none()) << v.what;
    press(fm, named(NamedKey::Enter));
    // Enter must not close the viewer, and checking it before Escape makes sure that Escape is
    // what closes it.
    EXPECT_EQ(fm.overlay, 6) << v.what;
    press(fm, named(NamedKey::Escape));
    EXPECT_EQ(fm.overlay, app::kNoOverlay) << v.what << ": Escape closes the viewer";
    // The viewer's content goes with the overlay, so a closed viewer does not hold on to the bytes
    // it showed.
    EXPECT_FALSE(fm.hex_viewer) << v.what;
  }
}

TEST(KeysCarriedOut, F10OpensTheOwnWindowsFirstMenu) {
  FileManager fm = panes();
  fm.surface = app::SurfaceKind::OwnWindow;
  fm.config.show_menu_bar = false;
  press(fm, named(NamedKey::F10));
  // The setting itself is changed, so the bar is not shown for the time of the open menu alone.
  EXPECT_EQ(fm.config.show_menu_bar, true);
  EXPECT_EQ(fm.menu_bar_state, (menu::MenuState{menu::Open{0, std::nullopt, true}}))
      << "the keys' own drop-down";
}

}  // namespace key_layers_test
