// The setup wizard's tool rows, cards and its Languages and Emulators steps painted offscreen
// over wizards built here: each state's line and marks, downloads shared by several rows,
// installs in progress and what they disable, blocked tools, the ready tools' settings, the
// Amiga's choice of emulator, the real tool search over Debian's acme and Java 17, and a picture
// of both steps for every kind.
#include "tollix/src/app/setup/wizard_steps_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/discovery/tools/discovery.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/tests/app/fake_tools.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "tollix/tests/app/wizard_screens.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace wizard_steps_view_test {

namespace fs = std::filesystem;
namespace st = discovery::tool_state;
namespace message = tollix_app::message;
using setup::WizardToolRow;
using setup_wizard::ToolRole;
using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using tollix_test::Screen;
using wizard_screens::kind_rows;
using wizard_screens::same_rgb;

// The icon numbers expected from setup::state_mark, written out here rather than taken from the
// view, so a change of numbering there has to be repeated here.
constexpr std::uint8_t kEmptyCircle = 47;
constexpr std::uint8_t kCircleCheck = 48;
constexpr std::uint8_t kCircleAlert = 49;

// The row of the tool that gets a card (not its runtime or front end).
const WizardToolRow& row_of(const std::vector<WizardToolRow>& rows, std::string_view tool) {
  for (const auto& row : rows) {
    // The id alone does not settle it: KickAssembler's Java runtime row carries the same tool id
    // as KickAssembler itself. The comparison rests on the order of ToolRole's enumerators, where
    // the roles with a card have the values up to 2; inserting or reordering roles changes which
    // row is found.
    if (row.setup_row.tool == tool && static_cast<int>(row.setup_row.role) <= 2) return row;
  }
  ADD_FAILURE() << "no row " << tool;
  // ADD_FAILURE does not stop the test, so a reference still has to be returned; rows must
  // therefore not be empty. The reference points into the caller's vector and lasts no longer than
  // its elements.
  return rows.front();
}

// An installation of the pin at a phase; its events never come.
tool_jobs::Installation installing(const manifest::ToolPin& pin, std::uint64_t bytes,
                                   manifest::InstallPhase phase) {
  // Only the receiver is handed on; the sender ends with this function. The given phase and byte
  // count are thus what the view has to draw.
  auto [sender, receiver] = jobs::channel<tool_jobs::InstallEvent>();
  return tool_jobs::Installation{pin, bytes, phase, std::move(receiver)};
}

// Adds to the shared wizard screens a page with chosen cards alone, so that a test can count what
// two cards share without the rest of the step around them.
class WizardSteps : public wizard_screens::WizardScreens {
 protected:
  // The cards of the rows, in this order, sharing one offer set.
  Screen cards_screen(const setup::SetupWizard& w, const std::vector<std::string_view>& tools) {
    // One set for the whole column: the first card that offers a download or an Allow button
    // claims it, and later cards leave it out. With a new set per card the shared VICE button
    // would show twice. The order of `tools` therefore decides which row owns the button.
    setup::OfferSet offers;
    auto column = toolkit::column<WorkbenchMessage>().spacing(18);
    for (const auto tool : tools)
      column.push(
          setup::tool_card(wb(), w, w.tool_rows->rows, row_of(w.tool_rows->rows, tool), offers));
    return Screen(on_page(Element(std::move(column))), {1300, 1400});
  }
};

// Each case is checked twice: first the plain functions for the line and the mark, then the colour
// of that line on a painted step. The other rows stay Missing.
TEST_F(WizardSteps, EveryStateHasItsLineIconAndColours) {
  const auto& th = wb().theme;
  struct Case {
    std::string tool;  // of the C64's rows
    discovery::ToolState state;
    std::string line;
    std::uint8_t icon;
    theme::Color icon_color;
    theme::Color line_color;
  };
  const std::vector<Case> cases = {
      {"acme", st::Ok{"/usr/bin/acme", std::nullopt},
       "Ready \u2014 ACME assembler is installed and runs", kCircleCheck, th.ok, th.ok},
      {"acme", st::Ok{"/usr/bin/acme", "0.97"}, "Ready \u2014 ACME assembler 0.97", kCircleCheck,
       th.ok, th.ok},
      {"vice-x64sc", st::Found{"/opt/x64sc", "x64sc cannot be asked for its version"},
       "Installed \u2014 x64sc cannot be asked for its version", kCircleCheck, th.ok, th.ok},
      {"acme", st::NotIt{"/usr/bin/true", ""},
       "That file ran, and it is not this tool. Choose another one.", kCircleAlert, th.danger,
       th.danger},
      {"petcat", st::Broken{"/opt/petcat", "it crashed"},
       "Found it, but it would not run: it crashed", kCircleAlert, th.danger, th.danger},
      {"kickassembler", st::NoJava{"/opt/KickAss.jar"}, "Waiting for the Java runtime below.",
       kCircleAlert, th.attention, th.attention},
      {"java", st::NoJava{}, "Java is not installed on this PC.", kEmptyCircle, th.muted, th.muted},
      {"java", st::TooOld{"/usr/bin/java", "17.0.13"},
       "Java 17 is older than Java 21, the version Tollix is tested with.", kEmptyCircle, th.muted,
       th.muted},
      {"java", st::TooOld{"/usr/bin/java", "abc"},
       "Tollix cannot tell which Java \u201cabc\u201d is, and it is tested with Java 21 or newer.",
       kEmptyCircle, th.muted, th.muted},
      {"java", st::TooOld{"/usr/bin/java", std::nullopt},
       "Tollix cannot tell which Java this is, and it is tested with Java 21 or newer.",
       kEmptyCircle, th.muted, th.muted},
      {"vice-x64sc", st::Blocked{"/Applications/VICE.app/x64sc", "/Applications/VICE.app"},
       "macOS blocked this tool because it was downloaded in a web browser.", kCircleAlert,
       th.attention, th.attention},
      {"acme", st::Missing{}, "Not set up yet.", kEmptyCircle, th.muted, th.muted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto rows = kind_rows("c64", {});
    WizardToolRow* row = nullptr;
    for (auto& r : rows) {
      // The Java runtime is the KickAssembler tool's runtime row.
      const bool runtime = c.tool == "java";
      // The runtime row is picked by its role because its tool id is KickAssembler's, so a search
      // for "java" would find nothing. The other branch leaves runtime rows out for the same
      // reason: "kickassembler" must give the assembler's row and not its Java.
      if ((runtime && r.setup_row.role == ToolRole::Runtime) ||
          (!runtime && r.setup_row.tool == c.tool && r.setup_row.role != ToolRole::Runtime))
        row = &r;
    }
    ASSERT_NE(row, nullptr);
    // Set before wizard() gets its copy of the rows below; a later change through this pointer
    // would not reach the painted step.
    row->state = c.state;
    EXPECT_EQ(setup::tool_state_line(*row), c.line);
    const setup::StateMark mark = setup::state_mark(*row, th);
    EXPECT_EQ(mark.icon, c.icon);
    EXPECT_EQ(mark.icon_color, c.icon_color);
    EXPECT_EQ(mark.line_color, c.line_color);

    // Drawn: on a card in the state line's colour, under a companion header muted unless the
    // tool failed.
    const auto w = wizard("c64", rows);
    // VICE x64sc is the one tool among these cases that belongs to the Emulators step; the others
    // are drawn under Languages.
    auto screen = step_screen(
        w, c.tool == "vice-x64sc" ? setup::SetupStep::Emulators : setup::SetupStep::Languages);
    const auto drawn = color_of(screen, c.line);
    ASSERT_TRUE(drawn);
    const bool failed = c.line_color == th.danger;
    // A card's line keeps its own colour, so a ready ACME expects th.ok. Java is drawn as
    // KickAssembler's companion, so its lines expect th.muted. color_of reads the first run of the
    // text, which is enough where several rows share the line "Not set up yet."
    EXPECT_TRUE(same_rgb(*drawn, c.tool == "java" && !failed ? th.muted : c.line_color));
  }
}

// petcat and x64sc come in the same VICE archive, so one download serves both rows. The test
// follows the button as the first row is missing, then ready, then both are installed.
TEST_F(WizardSteps, TheC64sViceArchiveIsOfferedOnceOnTheFirstRowThatNeedsIt) {
  const auto w = wizard("c64", kind_rows("c64", {}));
  auto screen = cards_screen(w, {"petcat", "vice-x64sc"});
  EXPECT_EQ(count(screen, "Download VICE 3.9"), 1);
  // The host is read from the pin table, so a new download address there does not break the
  // expected text; the tool names in brackets are the rows the archive serves.
  const std::string from =
      "VICE 3.9 (petcat, VICE x64sc) \u00b7 from " +
      std::string(manifest::url_host(manifest::find_pin(w.pins, "vice-x64sc", "program")->url));
  EXPECT_EQ(count(screen, from), 1);
  EXPECT_EQ(count(screen, "Choose installed tool\u2026"), 2) << "the second row keeps its own";
  const auto sent = click(screen, "Download VICE 3.9");
  ASSERT_EQ(sent.size(), 1u);
  const auto* install = std::get_if<message::InstallTool>(&sent[0]);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->tool, "petcat") << "the row that shows the button";

  // A ready row never offers one; an installed setting is not offered again.
  auto ready = wizard("c64", kind_rows("c64", {{"petcat", st::Ok{"/usr/bin/petcat", "3.9"}}}));
  auto ready_screen = cards_screen(ready, {"petcat", "vice-x64sc"});
  // Still one button, though petcat is ready: the claim is then free for x64sc, the next card that
  // needs the archive.
  EXPECT_EQ(count(ready_screen, "Download VICE 3.9"), 1);
  EXPECT_EQ(click(ready_screen, "Download VICE 3.9").size(), 1u);
  auto installed = wizard("c64", kind_rows("c64", {}));
  // The rows stay Missing here, so the missing button follows from these tool and field pairs and
  // not from a row's state. Both pairs are needed: a row left out could still offer the archive.
  installed.installed_tools = {{"petcat", "program"}, {"vice-x64sc", "program"}};
  auto installed_screen = cards_screen(installed, {"petcat", "vice-x64sc"});
  EXPECT_EQ(count(installed_screen, "Download VICE 3.9"), 0);
}

// One wizard serves all the cases; its pin sizes and its installation are replaced in each round
// before the cards are built.
TEST_F(WizardSteps, InstallPhasesShowTheirTextAndProgressAndHoldEveryRowButton) {
  const auto& th = wb().theme;
  auto w = wizard("c64", kind_rows("c64", {}));
  // A copy, because the loop below rewrites the sizes inside w.pins; its url stays the key by
  // which the archive's pins are found.
  const manifest::ToolPin vice = *manifest::find_pin(w.pins, "vice-x64sc", "program");
  struct Case {
    manifest::InstallPhase phase;
    std::uint64_t bytes;
    std::uint64_t size;
    std::string text;
    double fraction;
  };
  // Sizes are shown in millions of bytes: 12'300'000 reads 12.3, and 5'000 reads 0.0. The share is
  // held between its ends: unpacking at 50'000'000 of 43'900'000 expects 1 and not 1.14, and a
  // size of 0 expects 0 rather than a division by zero.
  const std::vector<Case> cases = {
      {manifest::InstallPhase::Downloading, 12'300'000, 43'900'000,
       "Downloading VICE 3.9 \u2014 12.3 of 43.9 MB", 12.3 / 43.9},
      {manifest::InstallPhase::Verifying, 43'900'000, 43'900'000, "Verifying VICE 3.9\u2026", 1},
      {manifest::InstallPhase::Unpacking, 50'000'000, 43'900'000, "Unpacking VICE 3.9\u2026", 1},
      {manifest::InstallPhase::Building, 0, 43'900'000, "Building VICE 3.9 on this PC\u2026", 0},
      {manifest::InstallPhase::Downloading, 5'000, 0, "Downloading VICE 3.9 \u2014 0.0 of 0.0 MB",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    manifest::ToolPin pin = vice;
    pin.bytes = c.size;
    // Every pin with the archive's url gets the size, as petcat and x64sc each have a pin of their
    // own for it. Changing one alone would leave the table and the running installation with
    // different sizes.
    for (auto& p : w.pins) {
      if (p.url == vice.url) p.bytes = c.size;
    }
    w.install = installing(pin, c.bytes, c.phase);
    // petcat stands before x64sc so that it owns the download's text, and KickAssembler is there
    // as a tool outside the archive, whose buttons must be held as well.
    auto screen = cards_screen(w, {"kickassembler", "petcat", "vice-x64sc"});
    EXPECT_EQ(count(screen, c.text), 1) << "on the row that offered the download";
    EXPECT_EQ(count(screen, "Download VICE 3.9"), 0);

    // Both rows of the archive show the bar: the accent share of a surface_2 track.
    const auto painting = tollix_test::painted(screen);
    std::vector<float> tracks;
    std::vector<float> bars;
    for (const auto& fill : painting.fills) {
      // The progress bars are told from the page's other fills by their height of 6 pixels, then
      // track from bar by colour. A new height or colour in the view has to be followed here, or
      // the lists come out empty.
      if (std::abs(fill.rect.height - 6) > 0.01f) continue;
      if (same_rgb(fill.color, th.surface_2)) tracks.push_back(fill.rect.width);
      if (same_rgb(fill.color, th.accent)) bars.push_back(fill.rect.width);
    }
    // One track for petcat and one for x64sc; KickAssembler has none, as its own download is not
    // running.
    ASSERT_EQ(tracks.size(), 2u);
    if (c.fraction == 0) {
      EXPECT_TRUE(bars.empty()) << "an empty bar";
    } else {
      ASSERT_EQ(bars.size(), 2u);
      // Fills are recorded in drawing order, so index 0 is the same row in both lists. For 12.3 of
      // 43.9 MB the bar must be about 0.28 of its track, with 0.01 left for rounding.
      EXPECT_NEAR(bars[0] / tracks[0], c.fraction, 0.01);
    }

    // Nothing that changes a tool setting answers meanwhile.
    for (std::size_t nth = 0; nth < 3; ++nth)
      EXPECT_TRUE(click(screen, "Choose installed tool\u2026", nth).empty());
    EXPECT_TRUE(click(screen, "Download KickAssembler 5.25").empty());
  }
}

// Both programs lie in one bundle, so one Allow button covers them, named after the bundle's
// folder and sent for the first row, as with shared downloads.
TEST_F(WizardSteps, BlockedToolsInOneBundleShareOneAllowButton) {
  const st::Blocked in_vice{"/Applications/VICE.app/Contents/MacOS/x64sc",
                            "/Applications/VICE.app"};
  const st::Blocked petcat_in_vice{"/Applications/VICE.app/Contents/MacOS/petcat",
                                   "/Applications/VICE.app"};
  auto w = wizard("c64", kind_rows("c64", {{"petcat", petcat_in_vice}, {"vice-x64sc", in_vice}}));
  auto screen = cards_screen(w, {"petcat", "vice-x64sc"});
  EXPECT_EQ(count(screen, "Allow VICE's tools"), 1);
  const auto sent = click(screen, "Allow VICE's tools");
  ASSERT_EQ(sent.size(), 1u);
  const auto* allow = std::get_if<message::AllowDownloadedTool>(&sent[0]);
  ASSERT_NE(allow, nullptr);
  EXPECT_EQ(allow->tool, "petcat");

  // A folder whose name is not text cannot be shared: each row keeps its button.
  const std::string odd = "/Applications/V\xff.app";
  auto odd_rows = kind_rows("c64", {{"petcat", st::Blocked{odd + "/petcat", odd}},
                                    {"vice-x64sc", st::Blocked{odd + "/x64sc", odd}}});
  auto odd_wizard = wizard("c64", odd_rows);
  auto odd_screen = cards_screen(odd_wizard, {"petcat", "vice-x64sc"});
  // Counted by prefix, since the test does not settle which name such a button shows.
  EXPECT_EQ(std::ranges::count_if(texts(odd_screen),
                                  [](const std::string& t) { return t.starts_with("Allow "); }),
            2);

  // The notice of the last allow stands under its row; an install holds the button.
  w.allow_notice = setup::AllowNotice{"Could not remove the flag", "petcat", "program", false};
  // The installation is ACME's, which has nothing to do with the VICE bundle: the button is held
  // during it all the same.
  w.install = installing(*manifest::find_pin(w.pins, "acme", "program"), 0,
                         manifest::InstallPhase::Downloading);
  // The view is built from the wizard when the screen is made, so changes to w need a new screen;
  // the earlier one still shows the old state.
  auto held = cards_screen(w, {"petcat", "vice-x64sc"});
  EXPECT_TRUE(same_rgb(*color_of(held, "Could not remove the flag"), wb().theme.danger));
  EXPECT_TRUE(click(held, "Allow VICE's tools").empty());
}

TEST_F(WizardSteps, KickAssemblersJavaRowNamesTheOldJavaAndAHandPickedOne) {
  auto w = wizard("c64", kind_rows("c64", {{"kickassembler", st::NoJava{"/opt/KickAss.jar"}}}));
  // kind_rows gives states by tool id, so the runtime row also received KickAssembler's NoJava. It
  // is told apart by its role and set to the old Java here.
  for (auto& row : w.tool_rows->rows) {
    if (row.setup_row.role == ToolRole::Runtime) row.state = st::TooOld{"/usr/bin/java", "17.0.13"};
  }
  // Only the jar is marked as installed. KickAssembler's download must go while Java's, a
  // different field of the same tool, stays on offer.
  w.installed_tools = {{"kickassembler", "jar"}};
  const std::string hand_note =
      "This Java is set in Settings \u25b8 Machine, so Tollix uses it even once Temurin 21 is "
      "installed. Clear that path, or choose a newer Java.";
  // ACME's card is included to show that the Java line is not repeated under a tool that does not
  // need it.
  auto screen = cards_screen(w, {"kickassembler", "acme"});
  EXPECT_EQ(count(screen, "Needs: Java runtime"), 1) << "under KickAssembler only";
  EXPECT_EQ(count(screen, "Java 17 is older than Java 21, the version Tollix is tested with."), 1);
  EXPECT_TRUE(has_prefix(screen, "Download Temurin JRE 21"));
  EXPECT_FALSE(has_prefix(screen, "Download KickAssembler")) << "installed, waiting for Java";
  EXPECT_EQ(count(screen, hand_note), 0);

  // Saved settings are kept by tool and then field, so this is a path chosen for KickAssembler's
  // Java. Nothing else changes between the two screens, so the note on the second one comes from
  // this value alone.
  w.saved["kickassembler"]["java"] =
      zqm::json::Value(std::string("/usr/lib/jvm/java-17-openjdk-amd64/bin/java"));
  auto by_hand = cards_screen(w, {"kickassembler"});
  EXPECT_EQ(count(by_hand, hand_note), 1);
}

// One wizard is taken through four situations: ready with nothing set, held by an installation,
// one field set by hand, and the emulator missing. A screen is built anew after each change.
TEST_F(WizardSteps, AReadyEmulatorShowsItsNotesFieldsAndOpenButton) {
  const std::string winuae_note =
      "WinUAE comes without a Kickstart ROM or AmigaOS. Open it, set up your Amiga, add the "
      "folder Tollix deploys to as a hard drive and save a .uae file, then choose that file and "
      "the folder below.";
  auto w = wizard("amiga", kind_rows("amiga", {{"winuae", st::Found{"/opt/winuae", "a note"}}}));
  w.chosen_emulator = "winuae";
  auto screen = step_screen(w, setup::SetupStep::Emulators);
  // The braces make a list of one element type, which is why the note is passed as c_str() among
  // the literals.
  for (const std::string text :
       {"Installed \u2014 a note", "/opt/winuae", winuae_note.c_str(), "Open emulator",
        "WinUAE config (.uae)", "Deploy directory (mounted volume)"}) {
    EXPECT_EQ(count(screen, text), 1) << text;
  }
  EXPECT_TRUE(has_prefix(screen, "Still needed after installing WinUAE: "));
  // One line for the config file and one for the deploy folder, both still unset.
  EXPECT_EQ(count(screen, "Not set \u2014 \u25b6 Run needs this."), 2);
  EXPECT_FALSE(has_prefix(screen, "Download WinUAE"));
  // "Choose folder" belongs to the deploy directory; the config has "Choose file". The field in
  // the message shows that the two are not mixed up.
  auto sent = click(screen, "Choose folder\u2026");
  ASSERT_EQ(sent.size(), 1u);
  const auto* pick = std::get_if<message::PickMachineFile>(&sent[0]);
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->field, "deploy_dir");
  EXPECT_EQ(pick->kind, "amiga");
  ASSERT_EQ(click(screen, "Open emulator").size(), 1u);

  // During an install the choosers wait; the emulator still opens.
  w.install = installing(*manifest::find_pin(w.pins, "vasm", "program"), 0,
                         manifest::InstallPhase::Downloading);
  auto held = step_screen(w, setup::SetupStep::Emulators);
  EXPECT_TRUE(click(held, "Choose file\u2026").empty());
  EXPECT_TRUE(click(held, "Choose folder\u2026").empty());
  EXPECT_EQ(click(held, "Open emulator").size(), 1u);

  // A value set by hand is shown and wins over the download.
  w.install.reset();
  w.saved["winuae"]["config"] = zqm::json::Value(std::string("/home/me/a500.uae"));
  auto set = step_screen(w, setup::SetupStep::Emulators);
  EXPECT_TRUE(same_rgb(*color_of(set, "/home/me/a500.uae"), wb().theme.ok));

  // Missing: the note stays, without the button and the fields.
  w.tool_rows->rows = kind_rows("amiga", {});
  auto missing = step_screen(w, setup::SetupStep::Emulators);
  EXPECT_EQ(count(missing, winuae_note), 1);
  EXPECT_EQ(count(missing, "Open emulator"), 0);
  EXPECT_EQ(count(missing, "WinUAE config (.uae)"), 0);
  EXPECT_TRUE(has_prefix(missing, "Download WinUAE"));
}

// The headers are a second field, "ndk", on the vbcc row. The compiler is ready throughout; what
// changes is whether that field counts as installed.
TEST_F(WizardSteps, AReadyVbccOffersTheHeadersUntilTheWorkbenchInstalledThem) {
  auto w = wizard("amiga", kind_rows("amiga", {{"vbcc", st::Ok{"/opt/vbcc/bin/vc"}}}));
  auto offered = step_screen(w, setup::SetupStep::Languages);
  EXPECT_TRUE(same_rgb(*color_of(offered, "Not set."), wb().theme.muted));
  EXPECT_TRUE(has_prefix(offered, "Download the AmigaOS NDK"));
  EXPECT_TRUE(has_prefix(offered, "AmigaOS NDK 3.2 headers 3.2R4 \u00b7 from "));
  const auto sent = click(offered, "Choose folder\u2026");
  ASSERT_EQ(sent.size(), 1u);
  // std::get throws when the message is of another kind, which fails the test.
  EXPECT_EQ(std::get<message::PickMachineFile>(sent[0]).field, "ndk");

  w.installed_tools = {{"vbcc", "ndk"}};
  auto installed = step_screen(w, setup::SetupStep::Languages);
  // Only the start is compared; what follows the dash is not settled here.
  EXPECT_TRUE(has_prefix(installed, "Installed by Tollix \u2014 "));
  EXPECT_FALSE(has_prefix(installed, "Download the AmigaOS NDK"));
  EXPECT_FALSE(has_prefix(installed, "AmigaOS NDK 3.2 headers 3.2R4 \u00b7 from "));
}

TEST_F(WizardSteps, ToolsBuiltFromSourceWaitForWhatBuildsThem) {
  auto w = wizard("mega65", kind_rows("mega65", {}));
  // Replaces the Windows table that wizard() filled in, where the offer need not be a build from
  // source.
  const auto pins = manifest::linux_pins();  // ACME comes as sources here
  w.pins.assign(pins.begin(), pins.end());
  auto can_build = step_screen(w, setup::SetupStep::Languages);
  EXPECT_TRUE(has_prefix(can_build, "Download & build ACME"));

  // A text here says why nothing can be built. It is shown as the reason, and the build buttons
  // go.
  w.build_prerequisite = "this computer has no C compiler";
  auto cannot = step_screen(w, setup::SetupStep::Languages);
  // The prefix names no tool, so it covers any build offer on the step and not ACME's alone.
  EXPECT_FALSE(has_prefix(cannot, "Download & build "));
  EXPECT_TRUE(same_rgb(*color_of(cannot, "this computer has no C compiler"), wb().theme.accent_3));
  // One each for ACME and petcat, the two language cards of the MEGA65: a tool already on the
  // computer needs no compiler.
  EXPECT_EQ(count(cannot, "Choose installed tool\u2026"), 2) << "the rows stay choosable";
}

// Beside a long Download label the buttons keep their labels on one line each, the row
// flowing onto a further line where the card is too narrow, at the window's smallest size and
// at the largest text size.
TEST_F(WizardSteps, AmigaLanguageActionsKeepTheirLabelsWhole) {
  auto w = wizard("amiga", kind_rows("amiga", {}));
  const auto pins = manifest::linux_pins();
  w.pins.assign(pins.begin(), pins.end());
  const struct {
    float text_size;
    toolkit::Size size;
    const char* shot;
  } cases[] = {
      {15, {1024, 768}, "wizard-amiga-languages-vbcc-missing-1024.png"},
      {40, {1024, 768}, "wizard-amiga-languages-vbcc-missing-largest.png"},
      {40, {700, 768}, "wizard-amiga-languages-vbcc-missing-largest-narrow.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    // The size belongs to the workbench that the view reads, so it must be set before the screen
    // is built. It stays until the next round sets another.
    wb().text_size = c.text_size;
    auto screen = step_screen(w, setup::SetupStep::Languages, c.size);
    zqm_ui::testing::save_shot(screen.image(), c.shot);
    // A wrapped label is recorded as one run per line and would no longer equal the whole text, so
    // finding it twice, for vasm and vbcc, shows that neither was broken. The prefix below asks
    // the same of the Download label's opening words.
    EXPECT_EQ(count(screen, "Choose installed tool\u2026"), 2);
    EXPECT_TRUE(has_prefix(screen, "Download & build the Amiga C toolchain"));
  }
}

// The step shows a card for one emulator and a button for each. The cases cover who is shown: a
// known choice wins even when it is not ready, otherwise the first ready one, otherwise the first
// in the table.
TEST_F(WizardSteps, TheAmigaChoosesBetweenItsEmulators) {
  const std::string fs_uae_note =
      "FS-UAE includes the free AROS ROM. Choose a .fs-uae config and the folder it mounts "
      "below: the config must mount that folder as a hard drive (hard_drive_0), and the Amiga "
      "must run varadad to start what Tollix copies there. Kickstart and AmigaOS are not "
      "included.";
  const auto& th = wb().theme;
  struct Case {
    std::string what;
    std::optional<std::string> chosen;
    std::vector<std::pair<std::string, discovery::ToolState>> states;
    std::string shown;  // whose button is in accent
  };
  const std::vector<Case> cases = {
      {"the first ready one",
       std::nullopt,
       {{"fs-uae", st::Ok{"/usr/bin/fs-uae", "3.2.35"}}},
       "FS-UAE"},
      {"the chosen one", "winuae", {{"fs-uae", st::Ok{"/usr/bin/fs-uae", "3.2.35"}}}, "WinUAE"},
      {"an unknown choice falls back", "uae-x", {{"fs-uae", st::Ok{"/usr/bin/fs-uae"}}}, "FS-UAE"},
      {"none ready: the first", std::nullopt, {}, "WinUAE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wizard("amiga", kind_rows("amiga", c.states));
    w.chosen_emulator = c.chosen;
    auto screen = step_screen(w, setup::SetupStep::Emulators);
    // The shown emulator's name is drawn twice, on its button and on its card, the other's once.
    // With FS-UAE shown, "WinUAE" is thus expected once.
    EXPECT_EQ(count(screen, "WinUAE"), c.shown == "WinUAE" ? 2 : 1)
        << "one button each, and the name on the card; the Launcher none";
    EXPECT_EQ(count(screen, "FS-UAE Launcher"), 0);
    const std::string other = c.shown == "WinUAE" ? "FS-UAE" : "WinUAE";
    // color_of takes the first run of a name, here the one on the button.
    EXPECT_TRUE(same_rgb(*color_of(screen, c.shown), th.accent));
    EXPECT_TRUE(same_rgb(*color_of(screen, other), th.fg));
    // The note wraps over lines: its words, all of them and in order.
    std::string shown;
    // The lines are joined with a space in place of each break, so "and the" followed by "folder
    // it" reads "and the folder it" and the note can be searched for as a whole.
    for (const std::string& text : texts(screen)) shown += text + " ";
    EXPECT_EQ(shown.contains(fs_uae_note), c.shown == "FS-UAE") << shown;
    if (c.shown == "FS-UAE") {
      EXPECT_EQ(count(screen, "Optional: A window to set the Amiga up"), 1);
    }
    // The button of the emulator not shown must send a choice with the tool's id, "winuae" or
    // "fs-uae", and not the name drawn on it.
    const auto sent = click(screen, other);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<message::ChooseWizardEmulator>(sent[0]).tool,
              other == "WinUAE" ? "winuae" : "fs-uae");
  }
}

TEST_F(WizardSteps, EachKindsLanguagesAndEmulatorsSteps) {
  struct Case {
    std::string kind;
    std::vector<std::string> languages;  // card titles' display names
    std::vector<std::string> emulators;
    std::vector<std::pair<std::string, discovery::ToolState>> states;
  };
  const std::vector<Case> cases = {
      {"c64",
       {"KickAssembler", "ACME assembler", "petcat"},
       {"VICE x64sc"},
       {{"acme", st::Ok{"/usr/bin/acme", "0.97"}}, {"kickassembler", st::NoJava{"/opt/k.jar"}}}},
      {"mega65",
       {"ACME assembler", "petcat"},
       {"Xemu xmega65"},
       {{"acme", st::Ok{"/usr/bin/acme"}}}},
      {"amiga",
       {"vasm (m68k, mot syntax)", "vbcc driver (vc)"},
       {"WinUAE", "FS-UAE"},
       {{"vbcc", st::Ok{"/opt/vbcc/bin/vc"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto w = wizard(c.kind, kind_rows(c.kind, c.states));
    for (const auto step : {setup::SetupStep::Languages, setup::SetupStep::Emulators}) {
      auto screen = step_screen(w, step);
      const auto& names = step == setup::SetupStep::Languages ? c.languages : c.emulators;
      // At least once and not exactly once, because on the Amiga the shown emulator's name stands
      // on both a button and a card.
      for (const std::string& name : names) EXPECT_GE(count(screen, name), 1) << name;
      // The comparison is with the whole text, so the line "Needs: Java runtime" under
      // KickAssembler does not count.
      EXPECT_EQ(count(screen, "Java runtime"), 0) << "the runtime has no card of its own";
      // The frame narrowed: long notes wrap (looked at in the picture).
      auto narrow = step_screen(w, step, {640, 1400});
      // Kind, step and width are all part of the name, as in "wizard-c64-languages-narrow.png";
      // without one of them a later picture would replace an earlier one.
      zqm_ui::testing::save_shot(
          narrow.image(), "wizard-" + c.kind +
                              (step == setup::SetupStep::Languages ? "-languages-narrow.png"
                                                                   : "-emulators-narrow.png"));
      zqm_ui::testing::save_shot(
          screen.image(),
          "wizard-" + c.kind +
              (step == setup::SetupStep::Languages ? "-languages.png" : "-emulators.png"));
    }
  }
}

// Runs the real programs instead of states written by hand, so it depends on the computer. The two
// paths are asserted first: where one is absent the test fails with the name of what to install,
// and is not skipped.
TEST_F(WizardSteps, TheRealSearchOverDebiansAcmeAndJava17) {
  ASSERT_TRUE(fs::exists("/usr/bin/acme")) << "acme is installed by setup";
  ASSERT_TRUE(fs::exists("/usr/lib/jvm/java-17-openjdk-amd64/bin/java"))
      << "openjdk-17-jre-headless is installed by setup";
  platform::testing::TempFolder temp;
  // The search sees a folder with links to these two programs and nothing else from the PATH, so
  // other tools on the computer do not change the rows.
  const auto found = wizard_screens::search_with(
      temp.path(),
      {{"acme", "/usr/bin/acme"}, {"java", "/usr/lib/jvm/java-17-openjdk-amd64/bin/java"}});
  auto w = wizard("c64", setup::tool_rows(found, "c64"));
  const auto pins = manifest::builtin_pins();  // this system's own table
  w.pins.assign(pins.begin(), pins.end());
  auto screen = step_screen(w, setup::SetupStep::Languages);
  // The version is left open after "0.", so that another ACME release of that series passes.
  EXPECT_TRUE(has_prefix(screen, "Ready \u2014 ACME assembler 0."));
  const bool has_kickassembler = std::ranges::any_of(
      w.tool_rows->rows, [](const auto& r) { return r.setup_row.tool == "kickassembler"; });
  // Java is shown as KickAssembler's companion, so its lines can be expected only when the table
  // has that row. The linked Java 17 must then be reported as too old.
  if (has_kickassembler) {
    EXPECT_EQ(count(screen, "Needs: Java runtime"), 1);
    EXPECT_EQ(count(screen, "Java 17 is older than Java 21, the version Tollix is tested with."),
              1);
  }
  zqm_ui::testing::save_shot(screen.image(), "wizard-c64-languages-found.png");
}

}  // namespace wizard_steps_view_test
