// The run actions end to end through the File Manager's messages on a real folder tree: which
// file goes to which emulator or machine, what the workbench's host receives, the dialogs a run
// reaches, the refusals, and a File Manager with its own window starting a recording emulator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-run/src/execute/run_executor.hpp"
#include "vessmer-run/src/setup/keychain.hpp"

namespace run_messages_test {

using app::Side;
namespace message = app::message;
namespace host_request = app::host_request;
namespace action = run::action;
namespace dialog = run::dialog;

using run_fixture::RunMessages;
using run_fixture::ScopedPath;

// Exercises the route from a run message to its outcome: a plan queued for the host, a dialog in
// run_choice, a notice, or a started process. Tests set PATH and setup.json, call boot(), then use
// run_on or open, which send the message and wait until a notice, dialog or request appears. The
// tests share no state, but rows of a table share one File Manager, so a dialog left open or a
// request left queued would end the next row's wait too early. Loops therefore reset run_choice
// and drain the requests.
TEST_F(RunMessages, TheWorkbenchHostReceivesEachPlanWithItsStatus) {
  // Must be a named object, since its destructor restores PATH. With bin as the whole PATH,
  // emulators installed on the computer are not found.
  ScopedPath path(bin);
  setup(R"({"machines": [{"id": "u", "name": "Desk", "kind": "c64u", "address": "127.0.0.1"},)"
        R"( {"id": "a", "name": "Vampire", "kind": "apollo", "address": "127.0.0.1",)"
        R"( "drawer": "Work:dev"}], "defaults": {"c64u": "u", "apollo": "a"},)"
        R"( "tools": {"mega65-etherload": {"program": ")" +
        bin +
        R"(/x64sc"},)"
        R"( "amiberry": {"config": ")" +
        root + R"(/plain.txt", "deploy_dir": ")" + root + R"(/docs"}}})");
  boot();
  struct Case {
    const char* file;
    bool on_machine;
    std::string status;
  };
  // Files with the same extension part ways by their first bytes: game.prg starts 01 08, load
  // address $0801, and goes to VICE, while m65.prg starts 01 20, $2001, and goes to Xemu. The hunk
  // file has no extension at all.
  const std::vector<Case> cases = {
      {"game.prg", false, "VICE \u2014 game.prg"},
      {"m65.prg", false, "Xemu \u2014 m65.prg"},
      {"hunk", false, "Amiberry \u2014 hunk"},
      {"disk.d64", false, "VICE \u2014 disk.d64"},
      {"game.crt", false, "VICE \u2014 game.crt"},
      {"game.prg", true, "C64 Ultimate \u2014 game.prg"},
      {"game.crt", true, "C64 Ultimate \u2014 game.crt"},
      {"tune.sid", true, "C64 Ultimate \u2014 tune.sid"},
      {"m65.prg", true, "MEGA65 \u2014 m65.prg"},
      {"hunk", true, "Apollo \u2014 hunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.on_machine ? " on the machine" : ""));
    // Counted before the run, so that a notice posted along with the plan shows up as a
    // difference.
    const std::size_t notices = fm().notices.size();
    // settle_after stops at once when a dialog is open, so a leftover one would let the checks run
    // before the file's head has been read.
    fm().run.run_choice.reset();
    run_on(c.file,
           c.on_machine ? run::RunAction(action::RunOnMachine{}) : run::RunAction(action::Run{}));
    // Drains the queue as it checks, and gives "requests: 2" rather than a status if a run queued
    // two plans.
    EXPECT_EQ(queued_status(), c.status);
    // The host reports the run: the File Manager posts nothing for a queued plan.
    EXPECT_EQ(fm().notices.size(), notices) << last_notice();
    EXPECT_FALSE(fm().run.run_choice.has_value());
  }

  // A disk image on the machine asks how the C64 Ultimate mounts it, starting on the mode
  // remembered; a D81 answered with Xemu asks how Xemu mounts it.
  struct Mount {
    const char* file;
    std::optional<std::string> ultimate_mode, d81_mode;
    bool on_machine;
    // The position of the expected dialog in the variant: 6 is UltimateMount and 5 is XemuMount.
    std::size_t kind;
    std::string title;
    bool mount_and_run;
  };
  // The images hold the same sixteen zero bytes, so their names alone tell them apart. With no
  // remembered mode, or with "mount", the dialog starts on plain mounting; "mount-and-run" sets
  // the flag.
  const std::vector<Mount> mounts = {
      {"disk.d64", std::nullopt, std::nullopt, true, 6, "Open disk.d64 on C64 Ultimate", false},
      {"disk.d81", "mount-and-run", std::nullopt, true, 6, "Open disk.d81 on C64 Ultimate", true},
      {"disk.d64", "mount", std::nullopt, true, 6, "Open disk.d64 on C64 Ultimate", false},
      {"disk.d81", std::nullopt, "mount-and-run", false, 5, "Open disk.d81 in Xemu", true},
      {"disk.d81", std::nullopt, "mount", false, 5, "Open disk.d81 in Xemu", false},
  };
  for (const Mount& m : mounts) {
    SCOPED_TRACE(m.title);
    // Replaces the whole section, so a mode remembered for one row cannot reach the next.
    fm().config.run =
        config::RunSettings{.d81_mode = m.d81_mode, .ultimate_disk_mode = m.ultimate_mode};
    fm().run.run_choice.reset();
    run_on(m.file,
           m.on_machine ? run::RunAction(action::RunOnMachine{}) : run::RunAction(action::Run{}));
    // Run on a D81 first opens the which-machine question; answer 1 is Xemu and puts the mount
    // dialog in its place.
    if (!m.on_machine) send(message::Run{action::MachineChosen{1}});
    ASSERT_TRUE(fm().run.run_choice.has_value());
    // Fatal on a mismatch, because std::get below would throw on another alternative.
    ASSERT_EQ(fm().run.run_choice->dialog.index(), m.kind);
    // The two dialogs share the base MountChoice; the casts give both branches one type, so the
    // checks are written once.
    const auto& mount = m.kind == 6
                            ? static_cast<const dialog::MountChoice&>(
                                  std::get<dialog::UltimateMount>(fm().run.run_choice->dialog))
                            : static_cast<const dialog::MountChoice&>(
                                  std::get<dialog::XemuMount>(fm().run.run_choice->dialog));
    EXPECT_EQ(mount.title, m.title);
    EXPECT_EQ(mount.mount_and_run, m.mount_and_run);
    EXPECT_EQ(mount.path, root + "/" + m.file);
  }
}

TEST_F(RunMessages, RunsThatStopAtADialogANoticeOrNothing) {
  ScopedPath path(bin);
  boot();
  // A program loading at $C000 asks which machine runs it, closing an open row menu.
  const std::size_t before = fm().notices.size();
  // Opened by hand, so that the run has a menu to close.
  fm().context_menu = app::ContextMenu{};
  run_on("high.prg", action::Run{});
  EXPECT_FALSE(fm().context_menu) << "the row menu gives way to the question";
  ASSERT_TRUE(fm().run.run_choice.has_value());
  const auto* which = std::get_if<dialog::WhichMachine>(&fm().run.run_choice->dialog);
  ASSERT_NE(which, nullptr);
  // The first two bytes of high.prg are 00 c0, low byte first, which makes $C000.
  EXPECT_EQ(which->load_address, 0xc000);
  EXPECT_EQ(which->disk_image, 0);
  EXPECT_EQ(fm().overlay, 5) << "the question is shown";
  EXPECT_EQ(fm().notices.size(), before) << last_notice();
  // Answering it plans the chosen emulator; an unknown answer only closes it.
  send(message::Run{action::MachineChosen{1}});
  EXPECT_EQ(queued_status(), "Xemu \u2014 high.prg");
  EXPECT_FALSE(fm().run.run_choice.has_value());
  run_on("disk.d81", action::Run{});
  ASSERT_TRUE(fm().run.run_choice.has_value());
  // 1 marks the question as being about a disk image; for the program above it was 0.
  EXPECT_EQ(std::get<dialog::WhichMachine>(fm().run.run_choice->dialog).disk_image, 1);
  send(message::Run{action::MachineChosen{7}});
  EXPECT_FALSE(fm().run.run_choice.has_value());
  EXPECT_TRUE(drain_requests().empty());

  // A SID tune has no emulator; a text file runs nothing and says nothing.
  run_on("tune.sid", action::Run{});
  EXPECT_EQ(last_notice(),
            "SID playback in an emulator is not set up. Use Run on C64 Ultimate (\u2325Return) to "
            "play it on the machine.");
  const std::size_t notices = fm().notices.size();
  // Sent without run_on, whose wait ends on a notice, dialog or request, and none is expected
  // here.
  pane(Side::Left).cursor = entry(root, "plain.txt");
  send(message::Run{action::Run{}});
  // The condition never holds, so this spends the full 200 ms and gives a late notice or request
  // time to arrive before the checks.
  settle([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(fm().notices.size(), notices);
  EXPECT_TRUE(drain_requests().empty());

  // On a machine: a $C000 program is refused, disk images go to the C64 Ultimate's mount.
  run_on("high.prg", action::RunOnMachine{});
  // Level 1 is used for refusals such as this one; runs that were tried and failed carry level 2
  // in the tests below.
  EXPECT_EQ(fm().notices.back().level, 1);
  EXPECT_TRUE(last_notice().starts_with("Did not run high.prg on a machine. ")) << last_notice();
  run_on("disk.g64", action::RunOnMachine{});
  EXPECT_EQ(last_notice(),
            "Could not mount disk.g64: .g64 mounting is refused: the C64 Ultimate firmware 1.1.0 "
            "mount mapping is broken");
}

TEST_F(RunMessages, OpeningAFileInTheWorkbench) {
  ScopedPath path(bin);
  boot();
  // Plain text goes to the host's editor; a folder row still navigates.
  open("plain.txt");
  auto requests = drain_requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto* editor = std::get_if<host_request::OpenInEditor>(&requests[0]);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->path, root + "/plain.txt");
  // A program opens in its emulator, as Run would.
  open("game.prg");
  EXPECT_EQ(queued_status(), "VICE \u2014 game.prg");
  // An executable script opens in the editor, which runs nothing; an executable that is not
  // text is refused its default application.
  open("tool.sh");
  // The script has its execute bit set, yet it takes the same route as plain.txt: being text
  // decides.
  requests = drain_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(std::get<host_request::OpenInEditor>(requests[0]).path, root + "/tool.sh");
  // Its content is the start of an ELF header and its execute bit is set, so it is neither text
  // for the editor nor harmless to hand on.
  open("tool.bin");
  EXPECT_EQ(last_notice(),
            "Did not open tool.bin. Opening it would run it, and File Manager never executes a "
            "file.");
  EXPECT_TRUE(drain_requests().empty());
  // Sent directly rather than through open(), because entering a folder produces none of the
  // things settle_after waits for; the pane's location is watched instead.
  send(message::ActivateRow{Side::Left, entry(root, "docs")});
  EXPECT_TRUE(settle([&] { return pane(Side::Left).location.id == at(root + "/docs").id; }));
}

TEST_F(RunMessages, ADiskImageRowIsBrowsedWhereRunRunsIt) {
  ScopedPath path(bin);
  boot();
  // The fixture's image is too short to list: the browse is tried and refused, nothing runs.
  open("disk.d64");
  EXPECT_TRUE(last_notice().starts_with("invalid disk image " + root + "/disk.d64"))
      << last_notice();
  EXPECT_TRUE(drain_requests().empty());
  EXPECT_FALSE(fm().run.run_choice);
  // The same sixteen bytes that could not be listed are still planned for VICE, so Run does not
  // depend on the image being browsable.
  run_on("disk.d64", action::Run{});
  EXPECT_EQ(queued_status(), "VICE \u2014 disk.d64");
}

TEST_F(RunMessages, NothingIsSetUp) {
  ScopedPath path(std::nullopt);  // no PATH: no emulator can be found
  boot();
  struct Case {
    const char* file;
    bool on_machine;
    std::size_t kind;
    std::uint8_t number;  // the emulator index or the machine number
  };
  // Kind 1 is EmulatorNotSetUp and kind 2 MachineNotSetUp. Emulators count from 0 (VICE, Xemu,
  // Amiberry) and machines from 1 (C64 Ultimate, Apollo, MEGA65), so hunk gives 2 in both. The
  // disk image gets the set-up dialog here, not the mount question it gets with a machine
  // configured.
  const std::vector<Case> cases = {
      {"game.prg", false, 1, 0}, {"m65.prg", false, 1, 1}, {"hunk", false, 1, 2},
      {"game.prg", true, 2, 1},  {"m65.prg", true, 2, 3},  {"hunk", true, 2, 2},
      {"disk.d64", true, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.on_machine ? " on the machine" : ""));
    fm().run.run_choice.reset();
    run_on(c.file,
           c.on_machine ? run::RunAction(action::RunOnMachine{}) : run::RunAction(action::Run{}));
    ASSERT_TRUE(fm().run.run_choice.has_value());
    // Needed besides the get_if blocks below: each is skipped for another dialog, so a wrong kind
    // would otherwise pass unseen.
    EXPECT_EQ(fm().run.run_choice->dialog.index(), c.kind);
    if (const auto* e = std::get_if<dialog::EmulatorNotSetUp>(&fm().run.run_choice->dialog)) {
      EXPECT_EQ(e->emulator, c.number);
      EXPECT_FALSE(e->message.empty());
    }
    if (const auto* m = std::get_if<dialog::MachineNotSetUp>(&fm().run.run_choice->dialog)) {
      EXPECT_EQ(m->machine, c.number);
    }
    EXPECT_TRUE(drain_requests().empty());
  }
  // Its "Set up…" asks the host for the machine's settings.
  const std::vector<std::pair<std::uint8_t, std::string>> keys = {
      {1, "c64-ultimate"}, {2, "apollo"}, {3, "mega65-etherload"}};
  for (const auto& [machine, key] : keys) {
    // The dialog is planted directly, so the button's message is tested for each machine without a
    // run leading to it.
    fm().run.run_choice = run::RunChoice{dialog::MachineNotSetUp{machine, "not set up"}};
    send(message::Run{action::SetUpMachine{}});
    EXPECT_FALSE(fm().run.run_choice.has_value());
    auto requests = drain_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::get<host_request::OpenMachineSettings>(requests[0]).target, key);
  }
}

// Alt with a double-click or Return sends a file to the machine, a disk image too; a folder
// still opens.
TEST_F(RunMessages, ActivatingARowWithAltHeldSendsItToTheMachine) {
  // With no emulator and no machine to be found, the dialog tells which way a file went: without
  // Alt, game.prg would report a missing emulator and disk.d64 would be browsed.
  ScopedPath path(std::nullopt);
  boot();
  // Sent once; the held modifier stays in force for the files and for the folder at the end.
  send(message::ModifiersChanged{app::kAlt});
  for (const char* file : {"game.prg", "disk.d64"}) {
    SCOPED_TRACE(file);
    fm().run.run_choice.reset();
    open(file);
    ASSERT_TRUE(fm().run.run_choice.has_value());
    const auto* asked = std::get_if<dialog::MachineNotSetUp>(&fm().run.run_choice->dialog);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->machine, 1);
  }
  send(message::ActivateRow{Side::Left, entry(root, "docs")});
  EXPECT_TRUE(settle([&] { return pane(Side::Left).location.id == at(root + "/docs").id; }));
}

TEST_F(RunMessages, AChoiceForADialogThatIsNotOpenChangesNothing) {
  boot();
  // A default dialog whose choice starts at 0, so a message applied to the wrong dialog would show
  // as 2 or 1.
  fm().run.run_choice = run::RunChoice{dialog::XemuMount{}};
  send(message::Run{action::FloppyBootSelectDrive{2}});
  send(message::Run{action::HdfBootSelectMode{1}});
  EXPECT_EQ(fm().run.run_choice->choice, 0);
  // The mount dialogs keep their mode in mount_and_run, not in the choice number the boot dialogs
  // use.
  send(message::Run{action::XemuMountSelectMode{true}});
  EXPECT_TRUE(std::get<dialog::XemuMount>(fm().run.run_choice->dialog).mount_and_run);
  fm().run.run_choice = run::RunChoice{dialog::HdfBoot{}};
  // The same message that was ignored above now finds its own dialog and sets the choice.
  send(message::Run{action::HdfBootSelectMode{1}});
  EXPECT_EQ(fm().run.run_choice->choice, 1);
}

TEST_F(RunMessages, AFileNotOnThisComputerIsRefusedByIntent) {
  boot(on(*device, games()));
  const std::string shown = pane(Side::Left).location.display;
  // Built by hand from the location and the child's identity, since entry(root, name) names files
  // in the folder on disk.
  const provider::EntryId elite{on(*device, games()).id,
                                memory_provider::MemoryProvider::child(games(), "elite.prg")};
  struct Case {
    run::RunAction what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {action::Run{}, "Did not open elite.prg: it is stored on " + shown +
                          ". Only a file stored on this computer can be opened or run so far."},
      {action::RunOnMachine{}, "Did not send elite.prg: it is stored on " + shown +
                                   ". Only a file stored on this computer can be sent to a "
                                   "machine so far."},
  };
  for (const Case& c : cases) {
    pane(Side::Left).cursor = elite;
    // No wait follows, so the refusal has to be posted while the message itself is handled.
    send(message::Run{c.what});
    EXPECT_EQ(last_notice(), c.text);
    EXPECT_EQ(fm().notices.back().level, 1);
  }
}

TEST_F(RunMessages, AFileManagerWithItsOwnWindowStartsTheEmulator) {
  ScopedPath path(bin);
  surface = app::SurfaceKind::OwnWindow;
  boot();
  run_on("game.prg", action::Run{});
  EXPECT_EQ(last_notice(), "Started VICE with game.prg");
  EXPECT_TRUE(drain_requests().empty());
  // The stand-in got the program's path among its arguments.
  EXPECT_TRUE(settle([&] { return std::filesystem::exists(bin + "/x64sc.args"); }));
  // Waiting for existence is not enough: the shell creates the file for its redirection before
  // printf fills it, so the content is waited for separately.
  EXPECT_TRUE(settle([&] {
    return platform::testing::read_text(bin + "/x64sc.args").find(root + "/game.prg") !=
           std::string::npos;
  }));
  // The executor's tick reaps it; a poll with no report posts nothing.
  const std::size_t notices = fm().notices.size();
  send(message::Run{action::PollExecutor{}});
  EXPECT_EQ(fm().notices.size(), notices);

  // One that fails as it starts says so: its streams go nowhere.
  platform::testing::write_text(bin + "/x64sc", "#!/bin/sh\necho 'no ROMs found' >&2\nexit 1\n");
  ::chmod((bin + "/x64sc").c_str(), 0700);
  run_on("game.prg", action::Run{});
  // Each pass sends the poll itself, as the exit is noticed by polling; running empties once the
  // process has ended.
  EXPECT_TRUE(settle([&] {
    send(message::Run{action::PollExecutor{}});
    return !fm().run.run_executor->running;
  }));
  // The exit code is the script's own exit 1, and the line it wrote to stderr is absent from the
  // notice.
  EXPECT_EQ(last_notice(), "x64sc exited at once: exit code 1");
  EXPECT_EQ(fm().notices.back().level, 2);
}

// The worker's report goes out under the latest remote run's name, or none when no run set one.
TEST_F(RunMessages, APolledReportIsToldUnderThePendingName) {
  // The reports are written straight into run_executor, which a File Manager with its own window
  // holds.
  surface = app::SurfaceKind::OwnWindow;
  boot();
  struct Case {
    std::optional<std::string> pending;
    run::RunReport report;
    std::string notice;
    std::uint8_t level;
  };
  // A value becomes "name: text" at level 0, and an error becomes "Could not run name: text" at
  // level 2. With no pending name the name is empty and the punctuation stays, as in ": running on
  // C64 Ultimate".
  const std::vector<Case> cases = {
      {"game.prg", "running on C64 Ultimate", "game.prg: running on C64 Ultimate", 0},
      {std::nullopt, "running on C64 Ultimate", ": running on C64 Ultimate", 0},
      {"hunk", std::unexpected("no volume named Work:"),
       "Could not run hunk: no volume named Work:", 2},
      {std::nullopt, std::unexpected("refused"), "Could not run : refused", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    fm().run.pending_remote_run = c.pending;
    fm().run.run_executor->result = c.report;
    send(message::Run{action::PollExecutor{}});
    EXPECT_EQ(last_notice(), c.notice);
    EXPECT_EQ(fm().notices.back().level, c.level);
    // One poll uses up both the name and the report, so a later poll cannot post the report again
    // or put it under an old name.
    EXPECT_FALSE(fm().run.pending_remote_run || fm().run.run_executor->result);
  }
}

}  // namespace run_messages_test

namespace run_messages_test {

// Adds emulator configurations to the fixture, plus a floppy and a hard-disk image, so that Run
// reaches the boot dialogs. setup.json names one configuration per emulator, and the folder around
// it supplies the dialog's list.
class BootDialogs : public RunMessages {
 protected:
  BootDialogs() {
    const std::string configs = root + "/../configs";
    // The empty entry comes first because mkdir does not create missing parents.
    for (const char* sub : {"", "/fs", "/am"}) ::mkdir((configs + sub).c_str(), 0700);
    // b is written before a, and notes.txt lies beside them, so the list checked later shows both
    // sorting and filtering.
    for (const char* file : {"/fs/b.fs-uae", "/fs/a.fs-uae", "/fs/notes.txt", "/am/x.uae"})
      platform::testing::write_text(configs + file, "");
    fs_a = configs + "/fs/a.fs-uae";
    fs_b = configs + "/fs/b.fs-uae";
    am_x = configs + "/am/x.uae";
    setup(R"({"tools": {"fs-uae": {"config": ")" + fs_b + R"("}, "amiberry": {"config": ")" + am_x +
          R"("}}})");
    write("game.adf", std::string(16, '\0'));
    write("work.hdf", std::string(16, '\0'));
  }
  std::string fs_a, fs_b, am_x;
};

TEST_F(BootDialogs, TheDialogStartsOnTheRememberedChoices) {
  ScopedPath path(bin);
  boot();
  struct Case {
    const char* what;
    const char* file;
    std::optional<config::RunSettings> run;
    std::size_t kind;
    std::string title;
    // An index into the dialog's list of configurations, not a path.
    std::uint64_t selected;
    std::uint8_t choice;
    std::uint8_t emulator;
  };
  using RS = config::RunSettings;
  // With fs_b and df3 remembered, the list a, b gives configuration 1, the drive gives choice 3,
  // and FS-UAE is emulator 3. Without a remembered configuration the selection is 0, although
  // setup.json names fs_b. Values match exactly and drives end at df3; anything else, such as
  // "DF3", "df4" or "Attach", falls back to choice 0 without a notice being needed. For a
  // hard-disk file, choice 1 is attach.
  const std::vector<Case> cases = {
      {"no run section", "game.adf", std::nullopt, 3, "Boot game.adf in Amiberry", 0, 0, 2},
      {"FS-UAE, its second configuration, DF3", "game.adf",
       RS{.floppy_emulator = "fs-uae", .floppy_config = fs_b, .floppy_drive = "df3"}, 3,
       "Boot game.adf in FS-UAE", 1, 3, 3},
      {"a drive named in capitals", "game.adf",
       RS{.floppy_emulator = "fs-uae", .floppy_drive = "DF3"}, 3, "Boot game.adf in FS-UAE", 0, 0,
       3},
      {"no fifth drive", "game.adf", RS{.floppy_drive = "df4"}, 3, "Boot game.adf in Amiberry", 0,
       0, 2},
      {"a hard-disk file never boots in FS-UAE", "work.hdf", RS{.floppy_emulator = "fs-uae"}, 4,
       "Run work.hdf in Amiberry", 0, 0, 2},
      {"attach", "work.hdf", RS{.hdf_mode = "attach"}, 4, "Run work.hdf in Amiberry", 0, 1, 2},
      {"Attach is not attach", "work.hdf", RS{.hdf_mode = "Attach"}, 4, "Run work.hdf in Amiberry",
       0, 0, 2},
      {"a configuration no longer found", "work.hdf", RS{.hdf_config = fs_a + ".gone"}, 4,
       "Run work.hdf in Amiberry", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned whole, so the first row really has no section and later rows inherit nothing.
    fm().config.run = c.run;
    fm().run.run_choice.reset();
    run_on(c.file, action::Run{});
    ASSERT_TRUE(fm().run.run_choice.has_value());
    const run::RunChoice& open = *fm().run.run_choice;
    ASSERT_EQ(open.dialog.index(), c.kind);
    const auto& boot =
        c.kind == 3
            ? static_cast<const dialog::BootChoice&>(std::get<dialog::FloppyBoot>(open.dialog))
            : static_cast<const dialog::BootChoice&>(std::get<dialog::HdfBoot>(open.dialog));
    EXPECT_EQ(boot.title, c.title);
    EXPECT_EQ(open.selected_config, c.selected);
    EXPECT_EQ(open.choice, c.choice);
    EXPECT_EQ(open.emulator, c.emulator);
    EXPECT_EQ(fm().overlay, 5);
  }
  // FS-UAE's configurations in name order, from the folder its setting names.
  fm().config.run = config::RunSettings{.floppy_emulator = "fs-uae"};
  fm().run.run_choice.reset();
  run_on("game.adf", action::Run{});
  ASSERT_TRUE(fm().run.run_choice.has_value());
  const auto& floppy = std::get<dialog::FloppyBoot>(fm().run.run_choice->dialog);
  // Both files appear although the setting names just fs_b, and notes.txt is left out.
  EXPECT_EQ(floppy.configurations, (std::vector<std::filesystem::path>{fs_a, fs_b}));
}

TEST_F(BootDialogs, AnUnreadableSetupOrAMissingEmulator) {
  ScopedPath path(std::nullopt);
  boot();
  run_on("game.adf", action::Run{});
  ASSERT_TRUE(fm().run.run_choice.has_value());
  const auto* missing = std::get_if<dialog::EmulatorNotSetUp>(&fm().run.run_choice->dialog);
  ASSERT_NE(missing, nullptr);
  // With no floppy emulator remembered the default is Amiberry, number 2, so that is the one
  // reported missing.
  EXPECT_EQ(missing->emulator, 2);
  fm().run.run_choice.reset();
  // Written after boot() and still noticed, so a run reads the setup afresh. PATH is still unset,
  // yet no missing-emulator dialog opens: the unreadable setup is reported first.
  setup("{not json");
  run_on("work.hdf", action::Run{});
  EXPECT_FALSE(fm().run.run_choice.has_value());
  EXPECT_TRUE(last_notice().starts_with("Could not run work.hdf: ")) << last_notice();
  EXPECT_EQ(fm().notices.back().level, 2);
}

}  // namespace run_messages_test
