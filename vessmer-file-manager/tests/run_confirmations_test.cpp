// The boot and mount questions answered through the File Manager's messages on real files:
// what each answer plans and where the plan goes, the notice it leaves, the choice the settings
// file remembers for the next question, and the answers that must do nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "zqm-core/src/config.hpp"

namespace run_confirmations_test {

namespace fs = std::filesystem;
namespace message = app::message;
namespace action = run::action;
namespace dialog = run::dialog;
using platform::testing::read_text;
using run_fixture::RunMessages;
using run_fixture::ScopedPath;

// Two WinUAE configurations and one of Amiberry's, a recording WinUAE beside the other
// stand-ins, an ADF, an HDF and a C64 Ultimate that is never reached.
class Confirmations : public RunMessages {
 protected:
  // Everything is on disk before any test calls boot, so a test can still change the setup or the
  // boot inputs first.
  Confirmations() {
    // The ".." stays in the text of the path. Remembered settings are compared with a500 as it is
    // spelled here, so they have to keep this spelling too.
    configs = root + "/../configs";
    // The empty suffix comes first because mkdir creates one level at a time: configs must exist
    // before its subfolders.
    for (const char* sub : {"", "/amiberry", "/empty"}) ::mkdir((configs + sub).c_str(), 0700);
    // WinUAE's configurations beside its program: only Amiberry's is set, so Amiberry is the
    // Amiga emulator until the run settings choose WinUAE.
    ::mkdir((bin + "/Configurations").c_str(), 0700);
    // These two are the list a WinUAE question offers, in this order: index 0 is A1200 and index 1
    // is A4000.
    a1200 = bin + "/Configurations/A1200.uae";
    a4000 = bin + "/Configurations/A4000.uae";
    a500 = configs + "/amiberry/A500.uae";
    // The hard-disk test compares A1200 with this exact text at its end to show that a boot leaves
    // the chosen configuration alone.
    for (const std::string& file : {a1200, a4000, a500})
      platform::testing::write_text(file, "cpu_model=68020\n");
    // The script writes its arguments one a line to its own path plus ".args", since printf
    // repeats its format for each argument. Started as bin/winuae64 with -f and a path, it leaves
    // bin/winuae64.args holding two lines.
    platform::testing::write_text(bin + "/winuae64",
                                  std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"));
    ::chmod((bin + "/winuae64").c_str(), 0700);
    write_setup(configs + "/amiberry/A500.uae");
    write("game.adf", std::string(16, '\0'));
    write("work.hdf", std::string(16, '\0'));
  }

  // Hands over a complete setup each time, so a later call replaces the earlier one and brings
  // back what a test broke. more_tools is spliced in before the winuae entry, so it must be empty
  // or end with a comma.
  void write_setup(const std::string& amiberry_config, const std::string& more_tools = "") {
    setup(R"({"machines": [{"id": "u", "name": "Desk", "kind": "c64u", "address": "127.0.0.1:9"}],)"
          R"( "defaults": {"c64u": "u"}, "tools": {)" +
          more_tools + R"("winuae": {"program": ")" + bin +
          R"(/winuae64"}, "amiberry": {"config": ")" + amiberry_config + R"("}}})");
  }

  // The run dialog open now, or nothing.
  [[nodiscard]] std::optional<std::size_t> open_kind() {
    // The number is the position of the dialog in its variant: 3 is the floppy boot, 4 the
    // hard-disk boot and 5 the Xemu mount. Reordering the variant's alternatives changes the
    // numbers these tests expect.
    if (!fm().run.run_choice) return std::nullopt;
    return fm().run.run_choice->dialog.index();
  }
  // What the stand-in of that name was started with, one argument a line, once it was.
  std::string arguments_of(const std::string& program) {
    const std::string record = bin + "/" + program + ".args";
    // The program runs on its own time, and the shell creates the file before printf fills it, so
    // both existence and content are awaited. A record left by an earlier run satisfies this at
    // once; remove it before starting the same program again.
    settle([&] { return fs::exists(record) && !read_text(record).empty(); });
    return read_text(record);
  }
  // Reads the file itself, so a check on it shows that a choice was saved and not just held in
  // memory.
  [[nodiscard]] std::string settings_file() {
    return read_text(local_fixture::real(folder.path()) + "/config.json");
  }

  std::string configs, a1200, a4000, a500;
};

TEST_F(Confirmations, AnAdfBootsInDriveOneWithA1200AndTheNextQuestionStartsThere) {
  ScopedPath path(bin);
  // With this surface the app starts the emulator itself and leaves a "Started" notice; the tests
  // that do not set it look for a queued plan instead. It is set before boot, which takes it as an
  // input.
  surface = app::SurfaceKind::OwnWindow;
  boot();
  // Done after boot, on the live settings. Without it the question would be for Amiberry and would
  // offer A500.
  fm().config.run.emplace().floppy_emulator = "winuae";
  run_on("game.adf", action::Run{});
  // An assert, because the lines below reach into run_choice, which is empty when no question is
  // open.
  ASSERT_EQ(open_kind(), 3u);
  EXPECT_EQ(fm().overlay, 5);
  EXPECT_EQ(std::get<dialog::FloppyBoot>(fm().run.run_choice->dialog).configurations,
            (std::vector<fs::path>{a1200, a4000}));
  // Selects the second configuration and then the first again, so the run must use the last
  // selection, A1200.
  send(message::Run{action::FloppyBootSelectConfig{1}});
  send(message::Run{action::FloppyBootSelectConfig{0}});
  send(message::Run{action::FloppyBootSelectDrive{1}});
  // The same field holds the drive number for a floppy question and the boot or attach mode for a
  // hard-disk one. Here 1 is DF1.
  EXPECT_EQ(fm().run.run_choice->choice, 1);
  send(message::Run{action::FloppyBootConfirm{}});

  EXPECT_EQ(last_notice(), "Started WinUAE with game.adf in DF1 (A1200)");
  // Level 0 marks a plain success; the failure test below expects 2.
  EXPECT_EQ(fm().notices.back().level, 0);
  EXPECT_FALSE(open_kind().has_value());
  EXPECT_EQ(fm().overlay, app::kNoOverlay);
  // The whole command line is pinned, order included. DF1 needs two drives, so the count is 1 + 1
  // = 2, floppy1type=0 switches the second one on, and -1 puts the disk in it.
  EXPECT_EQ(arguments_of("winuae64"), "-f\n" + a1200 +
                                          "\n-s\nnr_floppies=2\n-s\nfloppy1type=0\n-1\n" + root +
                                          "/game.adf\n-s\nfloppy_speed=0\n-s\nuse_gui=no\n");
  ASSERT_TRUE(fm().config.run.has_value());
  // The message carries the number 1, the settings the text "df1"; the question opened below has
  // to turn it back into 1.
  EXPECT_EQ(fm().config.run->floppy_drive, "df1");
  EXPECT_EQ(fm().config.run->floppy_config, a1200);
  EXPECT_NE(settings_file().find("\"floppy_drive\": \"df1\""), std::string::npos)
      << settings_file();

  // Opened a second time and left unanswered: it shows where the question starts, before any
  // select message.
  run_on("game.adf", action::Run{});
  ASSERT_EQ(open_kind(), 3u);
  EXPECT_EQ(fm().run.run_choice->choice, 1) << "the next question opens on DF1";
  EXPECT_EQ(fm().run.run_choice->selected_config, 0u);
}

TEST_F(Confirmations, TheWorkbenchGetsEachAnswerAsAPlanAndTheChoiceIsRemembered) {
  ScopedPath path(bin);
  boot();
  // One row for each confirmation: the file, the answers in the order they are sent, the queued
  // status and the settings expected afterwards.
  struct Case {
    const char* what;
    const char* file;
    std::vector<run::RunAction> answers;  // after Run or Run on Machine
    bool on_machine;
    std::string status;
    // Turns the settings from before the case into those expected after it. Comparing the whole
    // result also catches a confirmation that changes a field belonging to another dialog.
    std::function<config::RunSettings(const config::RunSettings&)> remembered;
  };
  // The cases share one session, so the settings pile up: the hard-disk case still has to find the
  // floppy drive "df2" from the case before it.
  const std::vector<Case> cases = {
      {"a floppy in DF2",
       "game.adf",
       {action::FloppyBootSelectDrive{2}, action::FloppyBootConfirm{}},
       false,
       "Amiberry \u2014 game.adf",
       [&](config::RunSettings r) {
         // A500 is the single configuration in Amiberry's folder, so it is remembered without a
         // select message being sent.
         r.floppy_config = a500, r.floppy_drive = "df2";
         return r;
       }},
      {"a hard-disk file attached",
       "work.hdf",
       {action::HdfBootSelectMode{1}, action::HdfBootConfirm{}},
       false,
       "Amiberry \u2014 work.hdf",
       [&](config::RunSettings r) {
         // Mode 1 is stored as the word "attach" and mode 0 as "boot".
         r.hdf_config = a500, r.hdf_mode = "attach";
         return r;
       }},
      {"a D81 mounted and run in Xemu",
       "disk.d81",
       {action::MachineChosen{1}, action::XemuMountSelectMode{true}, action::XemuMountConfirm{}},
       false,
       "Xemu \u2014 disk.d81",
       [](config::RunSettings r) {
         // A D81 asks for the machine first; MachineChosen{1} picks the MEGA65 and leads to the
         // Xemu question. Only the mount mode is remembered, not the machine.
         r.d81_mode = "mount-and-run";
         return r;
       }},
      {"a D64 mounted on the C64 Ultimate",
       "disk.d64",
       {action::UltimateMountSelectMode{true}, action::UltimateMountSelectMode{false},
        action::UltimateMountConfirm{}},
       true,
       "C64 Ultimate \u2014 disk.d64",
       [](config::RunSettings r) {
         // The answers choose mount and run and then plain mount, so the last one decides what is
         // stored.
         r.ultimate_disk_mode = "mount";
         return r;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the question opens. The first case has no run settings yet and starts from
    // default ones.
    const config::RunSettings before = fm().config.run.value_or(config::RunSettings{});
    // Both branches are wrapped in RunAction because the two actions are different types and the
    // conditional needs a common one.
    run_on(c.file,
           c.on_machine ? run::RunAction(action::RunOnMachine{}) : run::RunAction(action::Run{}));
    ASSERT_TRUE(open_kind().has_value());
    // Counted once the question is open, so that just the notices caused by the answers can break
    // the comparison below.
    const std::size_t notices = fm().notices.size();
    for (const run::RunAction& answer : c.answers) send(message::Run{answer});
    EXPECT_EQ(queued_status(), c.status);
    EXPECT_EQ(fm().notices.size(), notices) << "the host reports a queued run: " << last_notice();
    EXPECT_FALSE(open_kind().has_value());
    EXPECT_EQ(fm().overlay, app::kNoOverlay);
    EXPECT_EQ(fm().config.run, c.remembered(before));
  }
  EXPECT_NE(settings_file().find("\"ultimate_disk_mode\": \"mount\""), std::string::npos)
      << settings_file();
}

TEST_F(Confirmations, AnswersThatMustDoNothing) {
  ScopedPath path(bin);
  // None.uae is never created; its path merely points Amiberry at the empty folder. Written before
  // boot, like the rest of the setup.
  write_setup(configs + "/empty/none.uae");  // a folder without configurations
  boot();
  run_on("game.adf", action::Run{});
  ASSERT_EQ(open_kind(), 3u);
  EXPECT_TRUE(std::get<dialog::FloppyBoot>(fm().run.run_choice->dialog).configurations.empty());
  // Index 0 is already outside an empty list, so nothing gets selected and the confirm that
  // follows has nothing to boot.
  send(message::Run{action::FloppyBootSelectConfig{0}});
  send(message::Run{action::FloppyBootConfirm{}});
  EXPECT_EQ(open_kind(), 3u) << "the question stays open";
  // Clears the question directly rather than through a message, so that the hard-disk question
  // starts from none.
  fm().run.run_choice.reset();
  run_on("work.hdf", action::Run{});
  ASSERT_EQ(open_kind(), 4u);
  send(message::Run{action::HdfBootConfirm{}});
  EXPECT_EQ(open_kind(), 4u) << "the question stays open";
  EXPECT_EQ(fm().overlay, 5);
  EXPECT_TRUE(drain_requests().empty());
  // The run settings are still absent, not merely unchanged: an ignored confirm must not even
  // create them.
  EXPECT_FALSE(fm().config.run.has_value());

  // A configuration beyond the list is not selected; a confirm for another dialog is ignored.
  fm().run.run_choice = run::RunChoice{
      dialog::FloppyBoot{{root + "/game.adf", "game.adf", "Boot", {a500, a1200}, {}}}, 1, 0, 2};
  // The list holds two entries, so 2 is the first index past its end and the selection stays at 1.
  // The next message carries a valid index but belongs to the hard-disk dialog.
  send(message::Run{action::FloppyBootSelectConfig{2}});
  send(message::Run{action::HdfBootSelectConfig{0}});
  EXPECT_EQ(fm().run.run_choice->selected_config, 1u);
  // The other dialogs' confirms, wrapped so that the braced list has a single element type. The
  // floppy question must still be open after each.
  for (const run::RunAction& other :
       {run::RunAction(action::HdfBootConfirm{}), run::RunAction(action::XemuMountConfirm{}),
        run::RunAction(action::UltimateMountConfirm{})}) {
    send(message::Run{other});
    EXPECT_EQ(open_kind(), 3u);
  }
  EXPECT_TRUE(drain_requests().empty());
}

TEST_F(Confirmations, TheFloppyPlannerFollowsTheEmulatorIndex) {
  ScopedPath path(bin);
  boot();
  // The mapping under test: 3 is FS-UAE, 4 is WinUAE, and 0, 1 and 2 all come out as Amiberry.
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0, "Amiberry"}, {1, "Amiberry"}, {2, "Amiberry"}, {3, "FS-UAE"}, {4, "WinUAE"}};
  for (const auto& [emulator, name] : cases) {
    SCOPED_TRACE(name + " for " + std::to_string(emulator));
    // Placed directly in the state, which allows emulator indexes whatever the setup would choose.
    // The numbers after the dialog are the selected configuration, the drive and the emulator.
    fm().run.run_choice = run::RunChoice{
        dialog::FloppyBoot{{root + "/game.adf", "game.adf", "Boot", {a500}, {}}}, 0, 0, emulator};
    // A confirm closes the question, so each round puts in a new one before sending it.
    send(message::Run{action::FloppyBootConfirm{}});
    EXPECT_EQ(queued_status(), name + " \u2014 game.adf");
  }
}

TEST_F(Confirmations, FailuresAreNoticedAndRememberNothing) {
  ScopedPath path(bin);
  boot();
  // Each row opens a question under a good setup, spoils one thing and then confirms, so that the
  // failure falls in the planning and not in the opening.
  struct Case {
    const char* what;
    const char* file;
    bool on_machine;
    std::vector<run::RunAction> opening;  // the answers that lead to the confirmation
    std::function<void()> break_it;       // once the question is open
    run::RunAction confirm;
    // Just the start of the notice; the reason after it is not pinned, only required to be there.
    std::string notice;
  };
  // Between them the rows spoil the setup text, a configuration file, an emulator's program and
  // the saved machine, one for each of the four confirmations.
  const std::vector<Case> cases = {
      {"the shared setup became unreadable",
       "game.adf",
       false,
       {},
       [&] { setup("{not json"); },
       action::FloppyBootConfirm{},
       "Could not boot game.adf: "},
      {"the configuration is gone",
       "work.hdf",
       false,
       {},
       [&] { fs::remove(a500); },
       action::HdfBootConfirm{},
       "Could not run work.hdf in Amiberry: "},
      {"no Xemu any more",
       "disk.d81",
       false,
       {action::MachineChosen{1}},
       [&] { write_setup(a500, R"("xemu-xmega65": {"program": ")" + bin + R"(/gone"}, )"); },
       action::XemuMountConfirm{},
       "Could not run disk.d81 in Xemu: "},
      {"no C64 Ultimate any more",
       "disk.d64",
       true,
       {},
       [&] { setup("{}"); },
       action::UltimateMountConfirm{},
       "Could not mount disk.d64: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous round broke: the setup is replaced as a whole, and A500 is written
    // again because one case deletes it.
    write_setup(a500);
    platform::testing::write_text(a500, "cpu_model=68000\n");
    run_on(c.file,
           c.on_machine ? run::RunAction(action::RunOnMachine{}) : run::RunAction(action::Run{}));
    for (const run::RunAction& answer : c.opening) send(message::Run{answer});
    ASSERT_TRUE(open_kind().has_value());
    // Must come after the question is open and before the confirm; earlier, the run might never
    // reach the question.
    c.break_it();
    send(message::Run{c.confirm});
    EXPECT_TRUE(last_notice().starts_with(c.notice)) << last_notice();
    EXPECT_GT(last_notice().size(), c.notice.size()) << "the reason follows";
    EXPECT_EQ(fm().notices.back().level, 2);
    EXPECT_FALSE(open_kind().has_value()) << "the question closed before planning";
    EXPECT_TRUE(drain_requests().empty());
    // Nothing in this test creates run settings, so their absence after each round shows that a
    // failed answer was not remembered.
    EXPECT_FALSE(fm().config.run.has_value());
  }
}

TEST_F(Confirmations, AnUnreadableSettingsFileStopsOnlyTheRemembering) {
  ScopedPath path(bin);
  surface = app::SurfaceKind::OwnWindow;
  // Assigned before boot, which applies it to the inputs. The read error is handed in as an input,
  // so the test does not depend on how a parser would word it.
  adjust_boot = [this](app::BootInputs& inputs) {
    inputs.surface = surface;
    inputs.keychain = keychain::unsupported();
    inputs.config_read_error = "line 1: not JSON";
  };
  // Broken on purpose, with text the last check compares. Saving a choice over it would destroy
  // what the user could still repair.
  platform::testing::write_text(local_fixture::real(folder.path()) + "/config.json", "{broken");
  boot();
  run_on("game.adf", action::Run{});
  ASSERT_EQ(open_kind(), 3u);
  send(message::Run{action::FloppyBootConfirm{}});
  // The run itself goes ahead with the defaults: Amiberry, DF0 and its one configuration.
  EXPECT_EQ(last_notice(), "Started Amiberry with game.adf in DF0 (A500)");
  EXPECT_FALSE(fm().config.run.has_value());
  EXPECT_EQ(settings_file(), "{broken");
}

TEST_F(Confirmations, AHardDiskFileAttachedThenBootedBesideTheSettingsFile) {
  ScopedPath path(bin);
  surface = app::SurfaceKind::OwnWindow;
  boot();
  fm().config.run.emplace().floppy_emulator = "winuae";
  // Booting from the hard-disk file writes a configuration of its own beside config.json;
  // attaching uses the chosen one as it is.
  const fs::path derived = local_fixture::real(folder.path()) + "/winuae-hdf-boot.uae";
  struct Case {
    std::uint8_t mode;
    std::string notice;
    std::string config;  // the configuration WinUAE starts on
  };
  // Attach has to come first: the derived file must not exist after it, and a boot before it would
  // have left one behind.
  const std::vector<Case> cases = {
      {1, "Started WinUAE with work.hdf (Attach)", a1200},
      {0, "Started WinUAE with work.hdf (Boot)", derived.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    // Without this the second round would read the arguments recorded by the first, as
    // arguments_of returns as soon as the record has content.
    fs::remove(bin + "/winuae64.args");
    run_on("work.hdf", action::Run{});
    ASSERT_EQ(open_kind(), 4u);
    send(message::Run{action::HdfBootSelectMode{c.mode}});
    send(message::Run{action::HdfBootConfirm{}});
    EXPECT_EQ(last_notice(), c.notice);
    const std::string arguments = arguments_of("winuae64");
    EXPECT_TRUE(arguments.starts_with("-f\n" + c.config + "\n")) << arguments;
    // True for the boot round alone, where the derived file is what WinUAE is started on.
    EXPECT_EQ(fs::exists(derived), c.mode == 0);
    EXPECT_EQ(fm().config.run->hdf_mode, c.mode == 0 ? "boot" : "attach");
    // The settings keep the configuration the user picked even when the emulator ran on the
    // derived one, so the next question can find it in its list.
    EXPECT_EQ(fm().config.run->hdf_config, a1200);
  }
  // The derived file names the hard-disk file, which is how a boot passes the disk on.
  EXPECT_NE(read_text(derived).find(root + "/work.hdf"), std::string::npos);
  EXPECT_EQ(read_text(a1200), "cpu_model=68020\n") << "the chosen configuration is kept";
}

TEST_F(Confirmations, WithoutAHomeFolderAHardDiskFileIsOnlyAttached) {
  ScopedPath path(bin);
  surface = app::SurfaceKind::OwnWindow;
  adjust_boot = [this](app::BootInputs& inputs) {
    inputs.surface = surface;
    inputs.keychain = keychain::unsupported();
    // Without a settings path there is no folder for the derived configuration either. Mode 0
    // needs that file and fails; mode 1 does not and starts as usual.
    inputs.config_path = std::nullopt;
  };
  boot();
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {0, "Could not run work.hdf in Amiberry: " + std::string(config::no_home_status())},
      {1, "Started Amiberry with work.hdf (Attach)"},
  };
  // The failing mode goes first, so the attach also shows that a failed boot does not get in the
  // way of the next question.
  for (const auto& [mode, notice] : cases) {
    SCOPED_TRACE(notice);
    run_on("work.hdf", action::Run{});
    ASSERT_EQ(open_kind(), 4u);
    send(message::Run{action::HdfBootSelectMode{mode}});
    send(message::Run{action::HdfBootConfirm{}});
    EXPECT_EQ(last_notice(), notice);
  }
  // A relative path here means the working folder, which is where the file would land if a missing
  // folder were treated as an empty one.
  EXPECT_FALSE(fs::exists("amiberry-hdf-boot.uae")) << "nothing in the current folder";
}

TEST_F(Confirmations, AD81MountedAndRunInXemu) {
  ScopedPath path(bin);
  surface = app::SurfaceKind::OwnWindow;
  boot();
  run_on("disk.d81", action::Run{});
  // Without this answer the question open is the one about the machine, not the mount.
  send(message::Run{action::MachineChosen{1}});
  ASSERT_EQ(open_kind(), 5u);
  send(message::Run{action::XemuMountSelectMode{true}});
  send(message::Run{action::XemuMountConfirm{}});
  EXPECT_EQ(last_notice(), "Started Xemu with disk.d81 (Mount and run first program)");
  const std::string arguments = arguments_of("xmega65");
  // Looks for the disk's path alone and leaves the other arguments open, unlike the WinUAE test
  // above.
  EXPECT_NE(arguments.find(root + "/disk.d81"), std::string::npos) << arguments;
  EXPECT_EQ(fm().config.run->d81_mode, "mount-and-run");
  // The next one starts on it; answered with Mount it says so.
  run_on("disk.d81", action::Run{});
  // The machine is asked for again: the remembered mode does not skip that question.
  send(message::Run{action::MachineChosen{1}});
  ASSERT_EQ(open_kind(), 5u);
  EXPECT_TRUE(std::get<dialog::XemuMount>(fm().run.run_choice->dialog).mount_and_run);
  send(message::Run{action::XemuMountSelectMode{false}});
  send(message::Run{action::XemuMountConfirm{}});
  EXPECT_EQ(last_notice(), "Started Xemu with disk.d81 (Mount)");
  EXPECT_EQ(fm().config.run->d81_mode, "mount");
}

}  // namespace run_confirmations_test
