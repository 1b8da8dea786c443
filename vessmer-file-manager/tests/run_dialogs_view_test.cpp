// The run dialogs drawn offscreen over two panes: what each kind says, the buttons it offers
// and the messages they send, the boot dialogs' configuration box six rows high at most that
// scrolls, and the mount questions at two text sizes. A picture of each is saved beside the
// test's log for people to look at.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/run/run_action.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/src/views/run_dialogs.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace run_dialogs_view_test {

namespace fs = std::filesystem;
namespace m = app::message;
namespace action = run::action;
namespace dialog = run::dialog;
using app::FileManager;
using app::FileManagerMessage;
using Screen = toolkit::testing::Screen<FileManagerMessage>;

// The path is used for the id and the name before it is moved into display, so that assignment has
// to stay last. For "/home/ada/amiga" the last slash is at 9 and the name starts at 10, "amiga";
// without a slash, npos + 1 wraps to 0 and the whole text is the name.
provider::ProviderLocation place(std::string path) {
  provider::ProviderLocation l;
  l.id = {{"local"}, path};
  l.name = path.substr(path.rfind('/') + 1);
  l.display = std::move(path);
  l.kind = provider::LocationKind::Local;
  return l;
}

// Puts a question on screen without any run behind it: no file is opened and both panes are empty.
// The overlay number and run_choice are set together, as they are when the app opens a question
// itself.
FileManager with_dialog(run::RunChoice open, float text_size = 15) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  fm.text_size = text_size;
  fm.left = pane::make(place("/home/ada/amiga"));
  pane::apply_listing(fm.left, {});
  fm.right = pane::make(place("/home/ada/c64"));
  pane::apply_listing(fm.right, {});
  fm.run.run_choice = std::move(open);
  fm.overlay = 5;
  return fm;
}

using root_view::drawn;

// Numbers start at 1 and indexes at 0, so configs(7) runs from A100 to A700 and index 5 is A600.
// Zero gives an empty list.
std::vector<fs::path> configs(int n) {
  std::vector<fs::path> out;
  for (int i = 1; i <= n; ++i) out.push_back("/home/ada/uae/A" + std::to_string(i) + "00.uae");
  return out;
}

// The title is fixed and names FS-UAE, whichever emulator is passed. Texts that do follow the
// emulator index, such as the one for an empty list, therefore show which index the view used.
run::RunChoice floppy(std::vector<fs::path> found, std::vector<fs::path> folders,
                      std::uint64_t selected = 0, std::uint8_t drive = 0,
                      std::uint8_t emulator = 3) {
  // After the dialog come the selected index, the drive and the emulator; all three are plain
  // numbers, so swapping two of them would still compile.
  return {dialog::FloppyBoot{{"/home/ada/amiga/game.adf", "game.adf", "Boot game.adf in FS-UAE",
                              std::move(found), std::move(folders)}},
          selected, drive, emulator};
}

// Here the last numbers are the mode, 0 for boot and 1 for attach, and the emulator, 4 for WinUAE
// unless a case says otherwise.
run::RunChoice hdf(std::vector<fs::path> found, std::vector<fs::path> folders,
                   std::uint64_t selected = 0, std::uint8_t mode = 0, std::uint8_t emulator = 4) {
  return {dialog::HdfBoot{{"/home/ada/amiga/work.hdf", "work.hdf", "Run work.hdf in WinUAE",
                           std::move(found), std::move(folders)}},
          selected, mode, emulator};
}

// Returns the dialog alone. Callers wrap it in a RunChoice and leave the other fields at their
// defaults, since the mount questions keep their choice in the dialog itself.
dialog::XemuMount xemu(bool mount_and_run) {
  return {{"/home/ada/c64/disk.d81", "disk.d81", "Open disk.d81 in Xemu", mount_and_run}};
}
dialog::UltimateMount ultimate(bool mount_and_run) {
  return {{"/home/ada/c64/disk.d64", "disk.d64", "Open disk.d64 on C64 Ultimate", mount_and_run}};
}

// Looked up as one whole text, so a changed word in the view fails the test, and its length is
// checked once more after the cases.
constexpr const char* kXemuExplanation =
    "Mount leaves native disk autoboot behavior alone. Mount and run asks Xemu to load and run "
    "the first program with RUN \"*\"; it does not execute AUTOBOOT.C65. Xemu uses your existing "
    "ROM and SD setup.";
constexpr const char* kUltimateExplanation =
    "Mount only leaves the C64 running. Mount and run resets it, loads the first program from "
    "drive 8 and asks BASIC to RUN. Loading can take a while; disks needing SYS are not "
    "supported by this loader.";

// Each case is drawn on a fresh screen and searched for its texts. The addresses show the expected
// form: 0xc000 is written $C000 and 0x0400 keeps its leading zero as $0400. An emulator index
// without a name of its own, like 9, is worded as VICE.
TEST(RunDialogs, EachKindSaysWhatItAsks) {
  const struct {
    const char* picture;
    run::RunChoice open;
    std::vector<std::string> shown;
    // Texts that must not be drawn, such as the drive row when there is no configuration to boot,
    // or a name with its extension: my.config.uae is listed as my.config, with the last extension
    // removed and the inner dot kept.
    std::vector<std::string> absent;
  } cases[] = {
      {"which_machine_c000",
       {dialog::WhichMachine{0, 0xc000, "/home/ada/c64/intro.prg", "intro.prg"}},
       {"Which machine?",
        "intro.prg loads at $C000 \u2014 not where a C64 ($0801) or a MEGA65 ($2001) BASIC "
        "program starts, so File Manager cannot tell which machine it is for.",
        "MEGA65 \u2014 Xemu", "C64 \u2014 VICE", "Cancel (Esc)"},
       {}},
      {"which_machine_0400",
       {dialog::WhichMachine{0, 0x0400, "/p/low.prg", "low.prg"}},
       {"low.prg loads at $0400 \u2014 not where a C64 ($0801) or a MEGA65 ($2001) BASIC program "
        "starts, so File Manager cannot tell which machine it is for."},
       {}},
      {"which_machine_d81",
       {dialog::WhichMachine{1, 0, "/home/ada/c64/disk.d81", "disk.d81"}},
       {"disk.d81 is a .d81: a C64 reads it through a 1581 drive, and the MEGA65 reads it "
        "natively.",
        "MEGA65 \u2014 Xemu", "C64 \u2014 VICE"},
       {}},
      {"emulator_not_set_up_3",
       {dialog::EmulatorNotSetUp{3, "FS-UAE was not found: set its program on the Machine page."}},
       {"Not set up", "This Amiga program runs in FS-UAE, and FS-UAE cannot start yet.",
        "FS-UAE was not found: set its program on the Machine page.", "Set up\u2026 (Return)",
        "Close (Esc)"},
       {}},
      {"emulator_not_set_up_9",
       {dialog::EmulatorNotSetUp{9, "emulator 9 is not an emulator"}},
       {"This C64 program runs in VICE, and VICE cannot start yet."},
       {}},
      {"emulator_not_set_up_1",
       {dialog::EmulatorNotSetUp{1, "xmega65 was not found"}},
       {"This MEGA65 program runs in Xemu, and Xemu cannot start yet."},
       {}},
      {"machine_not_set_up",
       {dialog::MachineNotSetUp{1, "No C64 Ultimate is saved."}},
       {"No machine",
        "Alt+double-click runs a program on the real machine, which is not set up yet.",
        "No C64 Ultimate is saved.", "Set up\u2026 (Return)", "Close (Esc)"},
       {}},
      {"floppy_boot_0",
       floppy({}, {}),
       {"Boot game.adf in FS-UAE",
        "No FS-UAE configuration (.fs-uae) was found. Save one in the emulator first \u2014 it "
        "decides the model, Kickstart and memory. Looked in: nowhere \u2014 set a config on the "
        "Emulators page so its folder is searched.",
        "Boot (Return)", "Cancel (Esc)"},
       {"Drive", "DF0"}},
      {"floppy_boot_0_two_folders",
       floppy({}, {"/home/ada/Documents/FS-UAE/Configurations", "/home/ada/uae"}, 0, 0, 4),
       {"No WinUAE configuration (.uae) was found. Save one in the emulator first \u2014 it "
        "decides the model, Kickstart and memory. Looked in: "
        "/home/ada/Documents/FS-UAE/Configurations, /home/ada/uae."},
       {}},
      {"floppy_boot_2",
       floppy({"/home/ada/uae/A1200.uae", "/home/ada/uae/my.config.uae"}, {"/home/ada/uae"}, 1, 2),
       {"Config \u2014 its model, Kickstart and memory boot the disk", "A1200", "my.config",
        "Drive", "DF0", "DF1", "DF2", "DF3",
        "DF0 boots this disk. DF1\u2013DF3 put it beside the config's own boot disk; a drive the "
        "config has switched off is switched on for this run.",
        "Boot (Return)"},
       {"A1200.uae", "Looked in"}},
      {"floppy_boot_9", floppy(configs(9), {"/home/ada/uae"}), {"A100", "A600"}, {}},
      {"hdf_boot_0",
       hdf({}, {"/home/ada/winuae/Configurations"}),
       {"Run work.hdf in WinUAE",
        "No WinUAE configuration (.uae) was found. Save one in WinUAE first \u2014 it decides "
        "the model, Kickstart and memory. Looked in: /home/ada/winuae/Configurations.",
        "Run (Return)", "Cancel (Esc)"},
       {"Boot from this disk"}},
      {"hdf_boot_0_nowhere",
       hdf({}, {}, 0, 0, 2),
       {"No Amiberry configuration (.uae) was found. Save one in Amiberry first \u2014 it decides "
        "the model, Kickstart and memory. Looked in: nowhere \u2014 set a config on the "
        "Emulators page so its folder is searched."},
       {}},
      {"hdf_boot_7",
       hdf(configs(7), {"/home/ada/uae"}, 2, 1, 2),
       {"Config \u2014 its model, Kickstart and memory", "A100", "A300", "Boot from this disk",
        "Attach to the config",
        "Boot keeps the config's drives mounted but non-bootable. Attach leaves its boot disk in "
        "charge.",
        "Run (Return)"},
       {}},
      {"xemu_mount",
       {xemu(false)},
       {"Open disk.d81 in Xemu", "Mount disk", "Mount and run first program",
        "External disk \u2014 device 8", kXemuExplanation, "Open (Return)", "Cancel (Esc)"},
       {}},
      {"ultimate_mount",
       {ultimate(true)},
       {"Open disk.d64 on C64 Ultimate", "Mount", "Mount and run", "Disk \u2014 drive A, device 8",
        kUltimateExplanation, "Open (Return)", "Cancel (Esc)"},
       {}},
  };
  // The drawing is checked with expectations and the saving with an assert, so one wrong text
  // neither hides the others nor prevents the picture from being saved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const FileManager fm = with_dialog(c.open);
    Screen screen(drawn(fm), {1100, 780});
    for (const auto& text : c.shown) EXPECT_TRUE(screen.find_text(text)) << text;
    for (const auto& text : c.absent) EXPECT_FALSE(screen.find_text(text)) << text;
    ASSERT_TRUE(
        zqm_ui::testing::save_shot(screen.image(), "fm_run_" + std::string(c.picture) + ".png"));
  }
  // Both explanations are the 197 characters they were written as.
  EXPECT_EQ(QString::fromUtf8(kXemuExplanation).size(), 197);
  // QString counts UTF-16 units; for plain ASCII text like this that is the number of characters.
  EXPECT_EQ(QString::fromUtf8(kUltimateExplanation).size(), 197);
}

TEST(RunDialogs, ButtonsSendTheirActions) {
  using Sent = std::function<bool(const FileManagerMessage&)>;
  // Turns a check on a run action into a check on a whole message. The inner check is captured by
  // value because the returned function outlives this call.
  auto run_of = [](auto check) -> Sent {
    return [check](const FileManagerMessage& msg) {
      const auto* run = std::get_if<m::Run>(&msg);
      // A message of another kind gives a null pointer and counts as a mismatch, so a wrong button
      // fails the expectation instead of throwing.
      return run != nullptr && check(run->action);
    };
  };
  // The argument only supplies the type A; its value is ignored. It suits actions without fields
  // to compare.
  auto is = [run_of]<class A>(A) {
    return run_of([](const run::RunAction& a) { return std::holds_alternative<A>(a); });
  };
  // Cancelling is not a run action: both Cancel and Close send the general message that closes a
  // dialog.
  const Sent close = [](const FileManagerMessage& msg) {
    return std::holds_alternative<m::CloseDialog>(msg);
  };
  // Choice 1 is the MEGA65 and 0 the C64, as the first two cases press them.
  auto machine = [run_of](std::uint8_t choice) {
    return run_of([choice](const run::RunAction& a) {
      const auto* c = std::get_if<action::MachineChosen>(&a);
      return c != nullptr && c->choice == choice;
    });
  };
  auto drive = [run_of](std::uint8_t n) {
    return run_of([n](const run::RunAction& a) {
      const auto* d = std::get_if<action::FloppyBootSelectDrive>(&a);
      return d != nullptr && d->drive == n;
    });
  };
  // The index counts from 0 in the order of the list: A500 is the second of two configurations, so
  // pressing it must send 1.
  auto floppy_config = [run_of](std::uint64_t i) {
    return run_of([i](const run::RunAction& a) {
      const auto* d = std::get_if<action::FloppyBootSelectConfig>(&a);
      return d != nullptr && d->index == i;
    });
  };
  auto hdf_config = [run_of](std::uint64_t i) {
    return run_of([i](const run::RunAction& a) {
      const auto* d = std::get_if<action::HdfBootSelectConfig>(&a);
      return d != nullptr && d->index == i;
    });
  };
  // Mode 0 boots from the hard-disk file and mode 1 attaches it to the configuration.
  auto hdf_mode = [run_of](std::uint8_t mode) {
    return run_of([mode](const run::RunAction& a) {
      const auto* d = std::get_if<action::HdfBootSelectMode>(&a);
      return d != nullptr && d->mode == mode;
    });
  };
  // Compares the flag as well as the type, since both buttons of the question send the same
  // action.
  auto xemu_mode = [run_of](bool flag) {
    return run_of([flag](const run::RunAction& a) {
      const auto* d = std::get_if<action::XemuMountSelectMode>(&a);
      return d != nullptr && d->mount_and_run == flag;
    });
  };
  auto ultimate_mode = [run_of](bool flag) {
    return run_of([flag](const run::RunAction& a) {
      const auto* d = std::get_if<action::UltimateMountSelectMode>(&a);
      return d != nullptr && d->mount_and_run == flag;
    });
  };
  const run::RunChoice which{dialog::WhichMachine{0, 0xc000, "/p/intro.prg", "intro.prg"}};
  const run::RunChoice two = floppy({"/u/A1200.uae", "/u/A500.uae"}, {"/u"});
  // Seven entries in a box six rows high: A600, pressed below, is the sixth and can be clicked
  // without scrolling.
  const run::RunChoice seven = hdf(configs(7), {"/u"});
  // Pairs the text to press with the check its message must pass. The choice already selected is
  // pressed too, for hdf boot and for the second Xemu mode: it still sends its message.
  const struct {
    const char* what;
    run::RunChoice open;
    const char* pressed;
    Sent sent;
  } cases[] = {
      {"MEGA65", which, "MEGA65 \u2014 Xemu", machine(1)},
      {"C64", which, "C64 \u2014 VICE", machine(0)},
      {"which cancelled", which, "Cancel (Esc)", close},
      {"set up an emulator",
       {dialog::EmulatorNotSetUp{2, "no amiberry"}},
       "Set up\u2026 (Return)",
       is(action::SetUpEmulator{})},
      {"emulator closed", {dialog::EmulatorNotSetUp{2, "no amiberry"}}, "Close (Esc)", close},
      {"set up a machine",
       {dialog::MachineNotSetUp{2, "No Apollo"}},
       "Set up\u2026 (Return)",
       is(action::SetUpMachine{})},
      {"machine closed", {dialog::MachineNotSetUp{2, "No Apollo"}}, "Close (Esc)", close},
      {"floppy configuration", two, "A500", floppy_config(1)},
      {"floppy drive", two, "DF3", drive(3)},
      {"floppy boot", two, "Boot (Return)", is(action::FloppyBootConfirm{})},
      {"floppy cancelled", two, "Cancel (Esc)", close},
      {"empty floppy cancelled", floppy({}, {}), "Cancel (Esc)", close},
      {"hdf configuration", seven, "A600", hdf_config(5)},
      {"hdf attach", seven, "Attach to the config", hdf_mode(1)},
      {"hdf boot", seven, "Boot from this disk", hdf_mode(0)},
      {"hdf run", seven, "Run (Return)", is(action::HdfBootConfirm{})},
      {"empty hdf cancelled", hdf({}, {}), "Cancel (Esc)", close},
      {"xemu mount only", {xemu(true)}, "Mount disk", xemu_mode(false)},
      {"xemu again its own choice", {xemu(true)}, "Mount and run first program", xemu_mode(true)},
      {"xemu open", {xemu(false)}, "Open (Return)", is(action::XemuMountConfirm{})},
      {"xemu cancelled", {xemu(false)}, "Cancel (Esc)", close},
      {"ultimate mount and run", {ultimate(false)}, "Mount and run", ultimate_mode(true)},
      {"ultimate open", {ultimate(false)}, "Open (Return)", is(action::UltimateMountConfirm{})},
      {"ultimate cancelled", {ultimate(true)}, "Cancel (Esc)", close},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileManager fm = with_dialog(c.open);
    Screen screen(drawn(fm), {1100, 780});
    ASSERT_TRUE(screen.click_text(c.pressed));
    const auto sent = screen.messages();
    // Exactly one message: a press that also set off something else would fail here. The assert
    // also guards the access to the first element below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(c.sent(sent[0]));
  }
}

TEST(RunDialogs, ABootWithoutASelectedConfigurationSendsNothing) {
  // Indexes count from 0, so with two configurations the selection 2 is the first one past the
  // end; 7 of three is far outside. An empty list leaves no valid index at all.
  const struct {
    const char* what;
    run::RunChoice open;
    const char* button;
  } cases[] = {
      {"floppy selection outside the list", floppy(configs(2), {"/u"}, 2), "Boot (Return)"},
      {"floppy without configurations", floppy({}, {}), "Boot (Return)"},
      {"hdf selection outside the list", hdf(configs(3), {"/u"}, 7), "Run (Return)"},
      {"hdf without configurations", hdf({}, {"/u"}), "Run (Return)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileManager fm = with_dialog(c.open);
    Screen screen(drawn(fm), {1100, 780});
    // Checked first because a button that is not drawn would send nothing either, and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(screen.find_text(c.button)) << "the button is drawn";
    // The result of the click is left aside; what counts is that no message comes out of it.
    screen.click_text(c.button);
    EXPECT_TRUE(screen.messages().empty());
  }
}

TEST(RunDialogs, TheConfigurationBoxIsSixRowsHighAtMostAndScrolls) {
  // At text size 15 a row is 38 high, so two rows make 76, while nine are cut to six rows and make
  // 228.
  EXPECT_FLOAT_EQ(view::config_list_height(15, 2), 2 * 38);
  EXPECT_FLOAT_EQ(view::config_list_height(15, 9), 6 * 38);
  // The row heights in these checks fit twice the text size plus 8: 15 gives 38, 8 gives 24 and 30
  // gives 68.
  EXPECT_FLOAT_EQ(view::config_list_height(8, 7), 6 * 24) << "never below the default scale";
  // At size 30 the box also grows by a factor of 1.5: 6 × 1.5 × 68 = 612.
  EXPECT_FLOAT_EQ(view::config_list_height(30, 7), 6 * 1.5f * 68);
  const struct {
    const char* what;
    run::RunChoice open;
    // The number of configurations, from which the name of the last one, the expected box height
    // and whether the list overflows are all worked out.
    int shown;
    // Checks the message for pressing the last row, whose index is one less than the count: 8 for
    // nine entries.
    std::function<bool(const run::RunAction&)> last;
  } cases[] = {
      {"nine floppy configurations", floppy(configs(9), {"/u"}), 9,
       [](const run::RunAction& a) {
         const auto* s = std::get_if<action::FloppyBootSelectConfig>(&a);
         return s != nullptr && s->index == 8;
       }},
      {"seven hard-disk configurations", hdf(configs(7), {"/u"}), 7,
       [](const run::RunAction& a) {
         const auto* s = std::get_if<action::HdfBootSelectConfig>(&a);
         return s != nullptr && s->index == 6;
       }},
      {"two floppy configurations", floppy(configs(2), {"/u"}), 2,
       [](const run::RunAction& a) {
         const auto* s = std::get_if<action::FloppyBootSelectConfig>(&a);
         return s != nullptr && s->index == 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileManager fm = with_dialog(c.open);
    Screen screen(drawn(fm), {1100, 780});
    const auto box = screen.find("fm-run-configs");
    ASSERT_TRUE(box);
    // The list inside the box's frame and padding of 4 on each side.
    EXPECT_FLOAT_EQ(box->height, view::config_list_height(15, c.shown) - 8);
    const std::string last = "A" + std::to_string(c.shown) + "00";
    // A text that is not found counts as a bottom edge of 0, which makes the overflow check below
    // fail for a long list.
    const auto bottom_of = [&](const std::string& text) {
      const auto at = screen.find_text(text);
      return at ? at->y + at->height : 0.0f;
    };
    // Comparing the two conditions tests both directions: seven or nine rows must reach past the
    // box, and two must not.
    EXPECT_EQ(bottom_of(last) > box->y + box->height, c.shown > 6) << "the list overflows";
    if (c.shown > 6) {
      // Forty lines is far more than the one or three rows that are hidden, so the list should
      // stop at its end with the last row in view.
      ASSERT_TRUE(screen.wheel_id("fm-run-configs", {toolkit::ScrollDelta::Unit::Lines, 0, -40}));
      EXPECT_LE(bottom_of(last), box->y + box->height) << "scrolled into the box";
      // Takes out whatever the wheel may have sent, so that the count after the click covers the
      // click alone.
      screen.messages();
    }
    // For a long list this presses the row where it stands after scrolling, so drawing and hit
    // testing have to agree on the offset.
    ASSERT_TRUE(screen.click_text(last));
    const auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto* run = std::get_if<m::Run>(&sent[0]);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(c.last(run->action));
    if (c.shown > 6) {
      // Saved after the click and only for the lists that scroll; the count in the name keeps the
      // two pictures apart.
      ASSERT_TRUE(zqm_ui::testing::save_shot(
          screen.image(), "fm_run_scrolled_" + std::to_string(c.shown) + ".png"));
    }
  }
}

TEST(RunDialogs, TheMountQuestionsStay640WideAtEveryTextSize) {
  // Size 15 is what with_dialog uses by default, and 30 doubles it. The card's width and the
  // title's left edge must be the same for both.
  for (const float size : {15.0f, 30.0f}) {
    for (const run::RunChoice& open :
         {run::RunChoice{xemu(true)}, run::RunChoice{ultimate(false)}}) {
      const FileManager fm = with_dialog(open, size);
      Screen screen(drawn(fm), {1100, 780});
      // Index 5 is the Xemu question; the only other one in this loop is the C64 Ultimate's.
      const auto title = screen.find_text(
          open.dialog.index() == 5 ? "Open disk.d81 in Xemu" : "Open disk.d64 on C64 Ultimate");
      ASSERT_TRUE(title) << size;
      // The card is centred: its padding of 24 starts at (1100 − 640) / 2.
      EXPECT_FLOAT_EQ(title->x, (1100 - 640) / 2 + 24) << size;
      const auto explanation =
          screen.find_text(open.dialog.index() == 5 ? kXemuExplanation : kUltimateExplanation);
      ASSERT_TRUE(explanation) << size;
      // Padding on both sides takes 2 × 24 = 48, which leaves 592 for the text. Larger letters
      // have to make more lines, not longer ones.
      EXPECT_LE(explanation->width, 640 - 48) << "it wraps inside the card";
      // Pictures at the default size already come from the test of what each kind says, so only
      // the large ones are saved here.
      if (size == 30) {
        ASSERT_TRUE(zqm_ui::testing::save_shot(
            screen.image(), "fm_run_mount_" + std::to_string(open.dialog.index()) + "_30.png"));
      }
    }
  }
}

TEST(RunDialogs, NoRunDialogDrawsNothing) {
  // The question is put in and then removed, so the overlay number still says a run dialog is open
  // while there is none. The view must cope with that state and draw no dialog.
  FileManager fm = with_dialog(run::RunChoice{ultimate(false)});
  fm.run.run_choice.reset();
  Screen screen(drawn(fm), {1100, 780});
  // This button stands in for the whole dialog: the C64 Ultimate question shows it when it is
  // drawn, as the cases above check.
  EXPECT_FALSE(screen.find_text("Cancel (Esc)"));
}

}  // namespace run_dialogs_view_test
