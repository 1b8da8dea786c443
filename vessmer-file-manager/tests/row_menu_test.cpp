// A row's context menu through the File Manager's messages on a real folder of every run kind:
// the entries each kind of row offers before and after its first bytes are read, what the
// enabled entries send, and how opening the menu treats the selection, late reads, a MEGA65
// card's files and the default application.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vessmer-file-manager/src/app/context/row_menu.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-file-manager/tests/screen_tasks.hpp"

namespace row_menu_test {

using app::Side;
using provider::LocationCapability;
using run_fixture::ScopedPath;
namespace message = app::message;
namespace context = app::context;

// One line an entry: "Label [shortcut] (second line)"; a disabled entry starts with "x ", a
// separator is "---".
std::string line(const run::RowMenuEntry& entry) {
  // A separator carries no item, so a null result here is what marks one.
  const auto* item = entry.item();
  if (!item) return "---";
  std::string out;
  // The availability is either Enabled, with a message and an optional detail, or Disabled, with a
  // reason. A null pointer therefore means disabled, and the std::get further down cannot miss.
  const auto* on = std::get_if<context_menu::Enabled<app::FileManagerMessage>>(&item->availability);
  if (!on) out += "x ";
  out += item->label;
  if (item->hint) out += " [" + *item->hint + "]";
  if (on && on->detail) out += " (" + *on->detail + ")";
  // A reason is printed for every disabled entry, so a full line reads "x Run [Ctrl+R] (Reading
  // the file…)": mark, label, hint, reason.
  if (!on) out += " (" + std::get<context_menu::Disabled>(item->availability).reason + ")";
  return out;
}

std::vector<std::string> lines(const std::vector<run::RowMenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(line(entry));
  return out;
}

// The message an enabled entry applies once chosen; none for a disabled one.
const app::FileManagerMessage* chosen(const run::RowMenuEntry& entry) {
  // Separators and disabled entries both give null, so a caller can walk a whole menu and skip
  // whatever cannot be chosen.
  const auto* item = entry.item();
  if (!item) return nullptr;
  const auto* on = std::get_if<context_menu::Enabled<app::FileManagerMessage>>(&item->availability);
  if (!on) return nullptr;
  // An enabled entry does not hold its effect directly. It holds an Open message whose ChooseItem
  // action wraps the real one, which lets the menu close before that one is applied. An entry
  // built any other way makes std::get throw and fails the test.
  const auto& open = std::get<message::Open>(on->message);
  // Hands out a pointer to the wrapped message and not a copy, so use it while the entries it came
  // from still exist.
  return &*std::get<context::ChooseItem>(open.action).message;
}

// The entries that end the menu of a file on this computer when both panes can take, rename and
// trash files. They do not depend on the file's kind, so the cases below spell out just what comes
// before them.
const std::vector<std::string> kHostFileTail = {
    "---", "Rename\u2026 [F2]", "Move to Trash [Delete]", "Copy to the Other Pane [F5]",
    "Move to the Other Pane [F6]"};

// Takes the head by value and appends to that copy, so a case can pass a braced list. The tail can
// be swapped for one with other hints.
std::vector<std::string> with_tail(std::vector<std::string> head,
                                   const std::vector<std::string>& tail = kHostFileTail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Adds a folder, a floppy image and an .exe to the files of the run fixture, and gives the tests
// two ways to look at a menu: as it stands now, or after the row's first bytes have been
// classified.
class RowMenu : public run_fixture::RunMessages {
 protected:
  // The files are written before a test calls boot_here, so they are on disk when the window
  // starts and lists the folder.
  RowMenu() {
    ::mkdir((root + "/games").c_str(), 0700);
    write("floppy.adf", std::string(901120, '\0'));
    // The two bytes are enough for this file, as its menu offers no run entry and refuses the
    // default app.
    write("setup.exe", "MZ");
  }

  // Stands in for boot() in these tests. With Trash present in both panes the expected text is
  // "Move to Trash" on every machine; a test that moves a pane to another location gets that
  // location's own capabilities instead.
  void boot_here() {
    boot();
    // The desktop's Trash is there or not by where the test runs; the menu reads the capability.
    pane(Side::Left).location.capabilities.insert(LocationCapability::Trash);
    pane(Side::Right).location.capabilities.insert(LocationCapability::Trash);
  }

  // A provider of the router that keeps its files in memory, listed in the left pane.
  std::shared_ptr<memory_provider::MemoryProvider> elsewhere(
      const std::string& id, provider::Capabilities capabilities,
      provider::LocationKind kind = provider::LocationKind::Retro) {
    // The capabilities given here decide which entries are enabled, so each test passes the
    // smallest set that shows its point.
    auto device = std::make_shared<memory_provider::MemoryProvider>(capabilities,
                                                                    provider::ProviderId{id}, kind);
    // Without this the router would not know the id, and reading a row's first bytes through it
    // would fail.
    router->register_provider(device);
    return device;
  }
  // Puts the device's root in the left pane directly, without the navigation messages. The pane
  // has to be at the location before the listing is applied, as the listing belongs to that
  // location.
  void show_left(memory_provider::MemoryProvider& device) {
    const provider::ProviderLocation where = on(device, "");
    pane::navigate_to(pane(Side::Left), where);
    pane::apply_listing(pane(Side::Left), *device.list(where.id));
  }
  // Builds the id from the device's root and the child path. It does not check that the file
  // exists or is listed, so add the file and call show_left first.
  [[nodiscard]] provider::EntryId row_of(memory_provider::MemoryProvider& device,
                                         const std::string& name) const {
    return {device.root(), memory_provider::MemoryProvider::child("", name)};
  }

  // Opens the menu on the row, as a secondary click does.
  void open_on(const provider::EntryId& id, Side side = Side::Left) {
    // Goes through send, so the read that the menu asks for is really started. Tests that must see
    // whether a read was asked for call file_manager_update themselves and inspect the task.
    send(message::Open{context::OpenOnRow{id, side}});
  }
  // The menu as it stands once its row's first bytes are read.
  std::vector<std::string> classified() {
    // The run state leaves Pending when the read's answer is applied, whether it succeeded or
    // failed. Requiring an open menu as well keeps the second half from reading an empty optional.
    EXPECT_TRUE(settle([&] {
      return fm().context_menu &&
             !std::holds_alternative<run::probe::Pending>(fm().context_menu->run_state);
    }));
    return menu_lines();
  }
  std::vector<std::string> menu_lines() {
    // A readable placeholder in place of a crash: a comparison with the expected lines then fails
    // and shows what happened.
    if (!fm().context_menu) return {"no menu"};
    return lines(fm().context_menu->items);
  }
};

// Compares whole menus, so an entry that is added, dropped or reordered fails the case for its
// kind. The double-click hint also moves with the kind: it sits on Open for a disk image, on the
// run entry for a program, and on the editor for plain text.
TEST_F(RowMenu, EachRowKindOffersItsEntriesOnceItsHeadIsRead) {
  // Puts the fixture's bin folder on the PATH for this scope, so that the emulators are found
  // whatever is installed on the machine.
  ScopedPath path(bin);
  boot_here();
  struct Case {
    const char* name;
    std::vector<std::string> menu;
  };
  // In these lines a note on an enabled entry says that choosing it leads somewhere else first,
  // such as to Set up, while the text after an "x" entry says why it cannot be chosen.
  const std::vector<Case> cases = {
      {"games", with_tail({"Open [double-click]", "Open with Default App"})},
      {"disk.d64",
       with_tail({"Open [double-click]", "Run in VICE [Ctrl+R]",
                  "Run on C64 Ultimate [Alt+double-click] (No C64 Ultimate saved yet \u2014 this "
                  "offers Set up\u2026)",
                  "Open in Hex Viewer", "Open with Default App"})},
      {"high.prg",
       with_tail({"Run in\u2026 [double-click] (Asks which machine it is for)",
                  "x Run on Machine (It loads at $C000, not at a C64's $0801 or a MEGA65's $2001, "
                  "so no machine is sure to run it)",
                  "Open in Hex Viewer", "Open with Default App"})},
      {"tune.sid",
       with_tail({"x Play in emulator [Ctrl+R] (Local SID playback is not configured)",
                  "Play on C64 Ultimate [Alt+double-click] (No C64 Ultimate saved yet \u2014 this "
                  "offers Set up\u2026)",
                  "Open in Hex Viewer", "Open with Default App [double-click]"})},
      {"floppy.adf",
       with_tail({"Open [double-click]", "Run in Amiberry [Ctrl+R]",
                  "x Run on Apollo (Running an Amiga disk image on the machine is not built yet)",
                  "Open in Hex Viewer", "Open with Default App"})},
      {"m65.prg",
       with_tail({"Run in Xemu [double-click]",
                  "Run on MEGA65 [Alt+double-click] (etherload is not set yet \u2014 this offers "
                  "Set up\u2026)",
                  "Open in Hex Viewer", "Open with Default App"})},
      // Amiberry is on the PATH, but an executable also needs its deploy settings.
      {"hunk",
       with_tail({"Run in Amiberry [double-click] (Amiberry is not set up yet \u2014 this offers "
                  "Set up\u2026)",
                  "Run on Apollo [Alt+double-click] (No Apollo saved yet \u2014 this offers Set "
                  "up\u2026)",
                  "Open in Hex Viewer", "Open with Default App"})},
      {"setup.exe",
       with_tail({"Open in Hex Viewer",
                  "x Open with Default App (Opening it would run it, and File Manager never "
                  "executes a file)"})},
      {"tool.sh",
       with_tail({"Open in Hex Viewer",
                  "x Open with Default App (Opening it would run it, and File Manager never "
                  "executes a file)"})},
      {"plain.txt",
       with_tail({"Open in Hex Viewer", "Open in Editor [double-click]", "Open with Default App"})},
  };
  // The menu is not closed between cases; opening it on the next row replaces the one before,
  // including its run state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_on(entry(root, c.name));
    EXPECT_EQ(classified(), c.menu);
  }
}

TEST_F(RowMenu, ADiskImageReadsItsHeadBeforeItOffersARun) {
  ScopedPath path(bin);
  boot_here();
  // Not followed by classified(), because the menu has to be seen while the read is still
  // unanswered.
  open_on(entry(root, "disk.d64"));
  // The read's answer waits in the loop until the next drain.
  EXPECT_EQ(menu_lines(),
            with_tail({"Open [double-click]", "x Run [Ctrl+R] (Reading the file\u2026)",
                       "Open in Hex Viewer", "Open with Default App"}));
  // Index 1 is the run entry, after Open. The generic "Run" has become "Run in VICE" now that the
  // image's kind is known.
  EXPECT_EQ(classified()[1], "Run in VICE [Ctrl+R]");

  // A read that failed says why, and the rest of the menu stays usable.
  const auto failed = run::row_menu_items(fm(), Side::Left, fm().context_menu->row,
                                          run::probe::Failed{"Permission denied"});
  // row_menu_items is handed the run state here, so a failed read can be shown without making a
  // real one fail. The text of the failure ends up in the entry's reason.
  EXPECT_EQ(line(failed[1]), "x Run [Ctrl+R] (Could not read it: Permission denied)");
  // An image that is none of the runnable kinds.
  const auto unknown =
      run::row_menu_items(fm(), Side::Left, fm().context_menu->row, run::probe::Known{});
  // An empty Known means the read succeeded but matched no runnable kind. That is a different
  // answer from Pending and Failed, so the entry gets a reason of its own.
  EXPECT_EQ(line(unknown[1]), "x Run [Ctrl+R] (Booting this kind of image is not built yet)");
}

// A host whose own keys come first (the workbench's F5 builds and runs) has those hints left
// out; the gestures and the keys it leaves stay.
TEST_F(RowMenu, AKeyTheHostTakesLosesItsHint) {
  ScopedPath path(bin);
  boot_here();
  // The predicate is asked with the stored spelling of a key, not the one on screen: claiming "⌘R"
  // removes the hint that otherwise reads "Ctrl+R". Comparing with the displayed text would leave
  // that hint in place.
  fm().host_takes_key = [](std::string_view stored) {
    return stored == "F5" || stored == "\u2318R";
  };
  open_on(entry(root, "disk.d64"));
  // F5 and the run key lose their hints but their entries stay enabled. F2, Delete, F6 and the two
  // double-click gestures are not claimed and keep theirs.
  EXPECT_EQ(classified(),
            with_tail({"Open [double-click]", "Run in VICE",
                       "Run on C64 Ultimate [Alt+double-click] (No C64 Ultimate saved yet \u2014 "
                       "this offers Set up\u2026)",
                       "Open in Hex Viewer", "Open with Default App"},
                      {"---", "Rename\u2026 [F2]", "Move to Trash [Delete]",
                       "Copy to the Other Pane", "Move to the Other Pane [F6]"}));
  const auto pending =
      run::row_menu_items(fm(), Side::Left, fm().context_menu->row, run::probe::Pending{});
  // The generic entry of the pending state is filtered too, so the hint does not flash up while
  // the file is being read.
  EXPECT_EQ(line(pending[1]), "x Run (Reading the file\u2026)");
}

// Holds the file and its classification fixed and varies the PATH and the setup, so any difference
// in the lines comes from those two.
TEST_F(RowMenu, TheSetupAndPathDecideTheNotes) {
  struct Case {
    const char* what;
    std::optional<std::string> path;
    std::string setup;
    std::vector<std::string> run_items;
  };
  // The two raw strings join into one JSON document. The default refers to the machine by its id,
  // "u", and not by its name, "Desk".
  const std::string ultimate =
      R"({"machines": [{"id": "u", "name": "Desk", "kind": "c64u", "address": "127.0.0.1"}],)"
      R"( "defaults": {"c64u": "u"}})";
  const std::vector<Case> cases = {
      {"VICE found, no default C64 Ultimate",
       bin,
       "{}",
       {"Run in VICE [double-click]",
        "Run on C64 Ultimate [Alt+double-click] (No C64 Ultimate saved yet \u2014 this offers "
        "Set up\u2026)"}},
      {"VICE found, a default C64 Ultimate",
       bin,
       ultimate,
       {"Run in VICE [double-click]", "Run on C64 Ultimate [Alt+double-click]"}},
      {"no VICE on the PATH",
       std::nullopt,
       ultimate,
       {"Run in VICE [double-click] (VICE is not set up yet \u2014 this offers Set up\u2026)",
        "Run on C64 Ultimate [Alt+double-click]"}},
      // An unreadable setup costs notes, never items.
      {"an unreadable setup",
       bin,
       "{not json",
       {"Run in VICE [double-click] (VICE is not set up yet \u2014 this offers Set up\u2026)",
        "Run on C64 Ultimate [Alt+double-click]"}},
  };
  // Booted once, ahead of the loop: the later cases show that a changed PATH and setup reach the
  // menu without a restart.
  boot_here();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one pass of the loop, so a case's PATH does not leak into the next. An empty
    // optional is the case in which no VICE is to be found.
    ScopedPath path(c.path);
    setup(c.setup);
    // Asks for the items with a ready-made classification, so no read is involved. 0x0801 is the
    // $0801 that the note on high.prg names as the C64's load address, which is why the C64
    // entries appear.
    const auto items = run::row_menu_items(
        fm(), Side::Left, *pane::entry_by_id(pane(Side::Left), entry(root, "game.prg")),
        run::probe::Known{0, 0x0801, false});
    const std::vector<std::string> all = lines(items);
    // Compares the first two lines, the emulator and the machine; the rest of the menu is covered
    // by the tests above.
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 2), c.run_items);
  }
}

// Goes through three kinds of location, each able to do less than the one before, to show that run
// entries depend on where the file is and the file operations on the capabilities of both panes.
TEST_F(RowMenu, FilesElsewhereRunAndOpenOnlyFromThisComputer) {
  using C = LocationCapability;
  ScopedPath path(bin);
  boot_here();
  // A C64 Ultimate's FTP file system: no host paths, no Trash.
  auto ultimate = elsewhere("ultimate:127.0.0.1", {C::Browse, C::Read, C::Write, C::Rename,
                                                   C::CopyInto, C::MoveInto, C::DeletePermanently});
  // Four bytes are enough for the menu to treat the file as a SID tune.
  ultimate->add("", "tune.sid", "PSID");
  show_left(*ultimate);
  open_on(row_of(*ultimate, "tune.sid"));
  // Without the Trash capability but with DeletePermanently, the same Delete key gets the label
  // "Delete permanently". The gesture hint is gone from the machine entry, as it cannot run from
  // here.
  EXPECT_EQ(classified(),
            (std::vector<std::string>{
                "x Play in emulator [Ctrl+R] (Local SID playback is not configured)",
                "x Run on C64 Ultimate (Only a file on this computer runs on a machine yet)",
                "Open in Hex Viewer",
                "x Open with Default App (Only a file on this computer opens in another app)",
                "---", "Rename\u2026 [F2]", "Delete permanently [Delete]",
                "Copy to the Other Pane [F5]", "Move to the Other Pane [F6]"}));

  // A location that only lists and reads, beside one that takes nothing.
  auto archive = elsewhere("archive", {C::Browse, C::Read}, provider::LocationKind::Image);
  // A program file starts with its load address, low byte first: 01 08 is $0801, so the file
  // counts as a C64 program and gets the VICE and Ultimate entries, though both are disabled here.
  archive->add("", "game.prg", std::string("\x01\x08\x0b\x08", 4));
  show_left(*archive);
  auto shelf = elsewhere("shelf", {C::Browse}, provider::LocationKind::Image);
  const provider::ProviderLocation shelf_root = on(*shelf, "");
  // The right pane is moved as well, because copy and move are judged by what the other pane
  // accepts. Its listing can stay empty, as nothing in it is looked at.
  pane::navigate_to(pane(Side::Right), shelf_root);
  pane::apply_listing(pane(Side::Right), {});
  open_on(row_of(*archive, "game.prg"));
  // Rename and delete are refused in the name of the pane that holds the row, copy and move in the
  // name of the one across from it. Taking the names from the locations keeps the expected text in
  // step with them.
  const std::string here = "'" + pane(Side::Left).location.name + "'";
  const std::string there = "'" + shelf_root.name + "'";
  EXPECT_EQ(classified(),
            (std::vector<std::string>{
                "x Run in VICE [double-click] (Only a file on this computer runs in an emulator "
                "yet)",
                "x Run on C64 Ultimate (Only a file on this computer runs on a machine yet)",
                "Open in Hex Viewer",
                "x Open with Default App (Only a file on this computer opens in another app)",
                "---", "x Rename\u2026 [F2] (" + here + " cannot rename.)",
                "x Delete [Delete] (" + here + " cannot delete.)",
                "x Copy to the Other Pane [F5] (" + there + " cannot take a copy.)",
                "x Move to the Other Pane [F6] (" + there + " cannot take a move.)"}));

  // A location that cannot read files offers no hex viewer and reads nothing.
  auto listing_only = elsewhere("listing", {C::Browse, C::Rename}, provider::LocationKind::Image);
  // The content could never show up in the menu, since this location lacks the Read capability.
  listing_only->add("", "notes.seq", "x");
  show_left(*listing_only);
  // Calls the update directly to get at the task it returns. An empty task proves that no read was
  // even asked for, which the menu alone would not show.
  const auto task = app::file_manager_update(
      fm(), message::Open{context::OpenOnRow{row_of(*listing_only, "notes.seq"), Side::Left}});
  EXPECT_TRUE(task.is_none());
  EXPECT_EQ(menu_lines()[0], "x Open in Hex Viewer (This location cannot read files)");
  // Index 3 because there is no run entry: hex viewer, default app, separator, rename. Rename
  // stays enabled, as being unable to read does not affect it.
  EXPECT_EQ(menu_lines()[3], "Rename\u2026 [F2]");
}

TEST_F(RowMenu, AMega65CardFileOpensTheMenuWithoutARead) {
  using C = LocationCapability;
  boot_here();
  // The card does have the Read capability, so the missing read below is not explained by a
  // location that cannot read, as it was for the listing-only one.
  auto card = elsewhere("mega65:127.0.0.1",
                        {C::Browse, C::Read, C::Write, C::CopyInto, C::DeletePermanently});
  card->add("", "game.prg", std::string("\x01\x08\x0b\x08", 4));
  show_left(*card);
  const auto task = app::file_manager_update(
      fm(), message::Open{context::OpenOnRow{row_of(*card, "game.prg"), Side::Left}});
  EXPECT_TRUE(task.is_none());
  ASSERT_TRUE(fm().context_menu);
  // The state is Known from the start, never Pending, so there is nothing to wait for and
  // classified() is not needed. The empty value gives no run entry, although the same bytes in the
  // archive above gave two.
  EXPECT_EQ(fm().context_menu->run_state, run::FileProbe(run::probe::Known{}));
  EXPECT_EQ(menu_lines()[0], "Open in Hex Viewer");
  EXPECT_EQ(menu_lines()[1],
            "x Open with Default App (Only a file on this computer opens in another app)");
}

// Checks the messages behind the labels: it unwraps each enabled entry, turns its message into a
// short word and compares the list, so a label wired to the wrong action shows up by name.
TEST_F(RowMenu, EnabledEntriesSendTheirMessagesWhenChosen) {
  ScopedPath path(bin);
  boot_here();
  const provider::EntryId disk = entry(root, "disk.d64");
  open_on(disk);
  // Called for its wait, not its result; before that the run entry is still disabled and would be
  // missing from the list.
  classified();
  // Refers to the items inside the open menu, so it must not be used after the message below has
  // closed that menu.
  const auto& items = fm().context_menu->items;
  std::vector<std::string> sent;
  for (const auto& item : items) {
    const app::FileManagerMessage* m = chosen(item);
    if (!m) continue;
    // Cuts the line back to its label in two steps, hint first and note second: "Run on C64
    // Ultimate [Alt+double-click] (No C64 Ultimate saved yet…)" becomes "Run on C64 Ultimate".
    // Where a marker is absent, find gives npos and substr keeps the whole text.
    std::string what = line(item).substr(0, line(item).find(" ["));
    what = what.substr(0, what.find(" ("));
    if (const auto* a = std::get_if<message::ActivateRow>(m)) {
      EXPECT_EQ(a->entry, disk);
      what += ": activate left";
    } else if (const auto* r = std::get_if<message::Run>(m)) {
      // Both run entries send the same message type and differ in the action inside, so the type
      // alone would not tell the emulator from the machine.
      what += std::holds_alternative<run::action::Run>(r->action) ? ": run" : ": run on machine";
    } else if (const auto* h = std::get_if<message::OpenHexViewer>(m)) {
      EXPECT_EQ(std::get<app::hex::OpenOn>(h->action).side, Side::Left);
      what += ": hex";
    } else if (const auto* o = std::get_if<message::Open>(m)) {
      EXPECT_EQ(std::get<context::OpenWithDefaultApp>(o->action).side, Side::Left);
      what += ": default app";
    } else if (std::holds_alternative<message::StartRename>(*m)) {
      what += ": rename";
    } else if (std::holds_alternative<message::StartDelete>(*m)) {
      what += ": delete";
    } else if (const auto* t = std::get_if<message::TransferToOtherPane>(m)) {
      // Copy and move share one message as well; operation 0 is the copy.
      what += t->operation == 0 ? ": copy" : ": move";
    }
    sent.push_back(what);
  }
  EXPECT_EQ(sent,
            (std::vector<std::string>{
                "Open: activate left", "Run in VICE: run", "Run on C64 Ultimate: run on machine",
                "Open in Hex Viewer: hex", "Open with Default App: default app",
                "Rename\u2026: rename", "Move to Trash: delete", "Copy to the Other Pane: copy",
                "Move to the Other Pane: move"}));

  // Choosing closes the menu first, then applies the message: here the rename dialog opens
  // on the row.
  const auto* rename = &items[items.size() - 4];
  // The row is picked by counting from the end, where rename, delete, copy and move are the last
  // four. This stops the test if that order changes, before a wrong entry is chosen.
  ASSERT_EQ(line(*rename), "Rename\u2026 [F2]");
  const auto* item = rename->item();
  // Sends the entry's own outer message, as a click does, and not the one chosen() unwraps; the
  // outer one is what closes the menu.
  send(std::get<context_menu::Enabled<app::FileManagerMessage>>(item->availability).message);
  EXPECT_FALSE(fm().context_menu);
  ASSERT_TRUE(fm().mutation_dialog);
  EXPECT_EQ(std::get<app::mutation::Rename>(*fm().mutation_dialog).name, "disk.d64");
}

// Sets up everything a secondary click has to change or keep: three selected rows, the other pane
// active, a menu-bar menu open and a known pointer position.
TEST_F(RowMenu, ASecondaryClickKeepsASelectionItFallsIn) {
  boot_here();
  pane::Pane& left = pane(Side::Left);
  pane::select_only(left, entry(root, "game.prg"));
  pane::toggle_selected(left, entry(root, "tune.sid"));
  pane::toggle_selected(left, entry(root, "plain.txt"));
  // Makes the right pane active so that the check for the left one below can fail; the click
  // itself has to bring the side back.
  app::make_active(fm(), Side::Right);
  fm().menu_bar_state = menu::Open{1, std::nullopt};
  // The message carries no position, so the menu takes its anchor from the pointer position stored
  // in the state.
  fm().cursor_position = {320, 240};

  open_on(entry(root, "tune.sid"));
  EXPECT_EQ(left.selected.size(), 3u);
  // The cursor moves to the clicked row although the selection stays as it was, so entries that
  // act on the cursor's row act on this one.
  EXPECT_EQ(left.cursor, entry(root, "tune.sid"));
  EXPECT_EQ(app::active_side(fm()), Side::Left);
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(fm().menu_bar_state));
  ASSERT_TRUE(fm().context_menu);
  EXPECT_EQ(fm().context_menu->anchor, (std::array<float, 2>{320, 240}));
  EXPECT_EQ(fm().context_menu->side, Side::Left);

  // Outside the selection the row becomes the whole selection.
  open_on(entry(root, "hunk"));
  EXPECT_EQ(left.selected.size(), 1u);
  EXPECT_TRUE(left.selected.contains(entry(root, "hunk")));
  EXPECT_EQ(left.cursor, entry(root, "hunk"));

  // A row that is no longer listed opens nothing and keeps the menu that is open.
  open_on(entry(root, "gone.prg"));
  ASSERT_TRUE(fm().context_menu);
  // The row still being "hunk" shows that the failed open left the earlier menu alone and did not
  // clear it.
  EXPECT_EQ(fm().context_menu->row.id, entry(root, "hunk"));
}

TEST_F(RowMenu, NoMenuOpensOverADialog) {
  boot_here();
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing and get the state as
    // their argument.
    void (*open)(app::FileManager&);
  };
  const Case cases[] = {
      {"the wait dialog", [](app::FileManager& fm) { fm.wait_dialog = true; }},
      {"an overlay", [](app::FileManager& fm) { fm.overlay = 3; }},
      {"a mutation dialog",
       [](app::FileManager& fm) { fm.mutation_dialog = app::mutation::Rename{}; }},
      {"the Go-to picker", [](app::FileManager& fm) { fm.picker_filter = ""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears all four blockers before each case, so the one that c.open sets is the only one in
    // force and a case cannot pass because of the case before it.
    fm().wait_dialog = false;
    fm().overlay = app::kNoOverlay;
    fm().mutation_dialog.reset();
    fm().picker_filter.reset();
    c.open(fm());
    const auto task = app::file_manager_update(
        fm(), message::Open{context::OpenOnRow{entry(root, "game.prg"), Side::Left}});
    // No menu and no read either: a read started here would answer later to a menu that was never
    // opened.
    EXPECT_TRUE(task.is_none());
    EXPECT_FALSE(fm().context_menu);
  }
}

TEST_F(RowMenu, AReadForAnotherRowChangesNothing) {
  ScopedPath path(bin);
  boot_here();
  const provider::EntryId game = entry(root, "game.prg");
  // The first read is left unanswered: the menu moves on before the loop drains it.
  open_on(game);
  // Opened without waiting for the first, so the answer for game.prg can arrive while the menu
  // already belongs to tune.sid.
  open_on(entry(root, "tune.sid"));
  const std::vector<std::string> tune = classified();
  // A copy and not a reference, or the comparison below would hold the menu against itself.
  const app::ContextMenu before = *fm().context_menu;
  // Delivers an answer for the earlier row by hand, so the test does not depend on when the real
  // one comes in. HeadRead names its row, and that is how the menu can tell it is not meant for
  // it.
  send(message::Open{context::HeadRead{game, std::string("\x01\x08\x0b\x08", 4)}});
  settle([] { return true; });
  ASSERT_TRUE(fm().context_menu);
  EXPECT_EQ(fm().context_menu->row, before.row);
  EXPECT_EQ(fm().context_menu->run_state, before.run_state);
  EXPECT_EQ(menu_lines(), tune);

  // Nor does one for a menu that closed.
  send(message::Open{context::CloseMenu{}});
  // This time the row is the one the menu was last open on, so it is the missing menu and not a
  // different row that makes the answer void. It must not open the menu again.
  send(message::Open{context::HeadRead{entry(root, "tune.sid"), std::string("PSID")}});
  EXPECT_FALSE(fm().context_menu);

  // Hover only while open.
  send(message::Open{context::HoverItem{2}});
  EXPECT_FALSE(fm().context_menu);
  open_on(game);
  // The same message as the one ignored a moment ago; the open menu is the difference, and now the
  // index is kept.
  send(message::Open{context::HoverItem{2}});
  EXPECT_EQ(fm().context_menu->hovered, std::optional<std::uint64_t>(2));
}

TEST_F(RowMenu, OpenWithDefaultAppTakesOnlyAHostFileItMayOpen) {
  boot_here();
  // Inside a disk image there is no path to hand the desktop: nothing at all.
  show_left(*device);
  // The message names a side and no row, so the file comes from that pane's cursor, which the test
  // therefore sets by hand.
  pane(Side::Left).cursor = row_of(*device, "games");
  // Remembered because earlier steps may have left notices; the checks compare against this count
  // and not against zero.
  const std::size_t notices = fm().notices.size();
  auto task =
      app::file_manager_update(fm(), message::Open{context::OpenWithDefaultApp{Side::Left}});
  EXPECT_TRUE(task.is_none());
  EXPECT_EQ(fm().notices.size(), notices);

  // A file that would run: one refusal notice, nothing started.
  pane::navigate_to(pane(Side::Left), at(root));
  // Brings the pane back to the real folder, listing included, as the cursor is about to be set on
  // a row of it.
  pane::apply_listing(pane(Side::Left), *local->list(at(root).id));
  pane(Side::Left).cursor = entry(root, "setup.exe");
  task = app::file_manager_update(fm(), message::Open{context::OpenWithDefaultApp{Side::Left}});
  // Counts the jobs in the task and does not just ask whether it is empty, since a refusal may
  // return a task for its notice. The task is handed over and not used again.
  EXPECT_EQ(screen_tasks::jobs_started(std::move(task)), 0);
  ASSERT_EQ(fm().notices.size(), notices + 1);
  EXPECT_EQ(fm().notices.back(),
            (app::Notice{"Did not open setup.exe. Opening it would run it, and File Manager "
                         "never executes a file.",
                         1}));

  // The opener's answers.
  send(message::Open{context::Opened{"a.pdf", std::nullopt}});
  send(message::Open{context::Opened{"b.pdf", "no application knows .pdf"}});
  // Two answers were sent, so the success is second from the end and the failure is last. The
  // number in each notice follows the outcome: 0 for opened, 1 for the refusal above, 2 for a
  // failure.
  EXPECT_EQ(fm().notices[fm().notices.size() - 2],
            (app::Notice{"Opened a.pdf in its default app.", 0}));
  EXPECT_EQ(fm().notices.back(),
            (app::Notice{"Could not open b.pdf: no application knows .pdf", 2}));
}

}  // namespace row_menu_test
