// The wizard's "Test your first program" step painted offscreen over wizards built here: which
// sample the ready languages make the first program and the buttons that choose another, the
// check's button and status line, the keys and the emulator its help names, the closing lines,
// the messages each control sends, and the real proof build with Debian's acme followed by Copy
// and Open into a projects folder of the test's own.
#include "tollix/src/app/setup/first_program_view.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/shortcuts/shortcut_table.hpp"
#include "tollix/tests/app/wizard_screens.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace first_program_view_test {

namespace fs = std::filesystem;
namespace st = discovery::tool_state;
namespace message = tollix_app::message;
using tollix_app::WorkbenchMessage;
using tollix_test::Screen;
using wizard_screens::kind_rows;
using wizard_screens::same_rgb;
using States = std::vector<std::pair<std::string, discovery::ToolState>>;

// A text drawn above the language buttons. The tests expect it once when there is a choice and not
// at all when a single language is ready.
constexpr std::string_view kHeading = "Which language for your first program?";
// Fixed key texts passed straight to the view, so the expected sentences below do not depend on
// the shortcut table. One test further down compares the table's own keys separately.
const setup::FirstProgramKeys kKeys{"Ctrl+B", "Ctrl+R"};

// Adds two helpers to the wizard fixture: one paints this step alone, the other reads a help tip.
// Clicks on these screens only return the messages a control sends. Nothing applies them, so the
// wizard stays as the test built it until the test changes it or runs an update itself.
class FirstProgram : public wizard_screens::WizardScreens {
 protected:
  // Dereferences w.tool_rows, so the wizard must already hold its rows. The screen shows the
  // wizard as it was at this call; after a change to the wizard or the workbench a test has to
  // paint a new one.
  Screen first_screen(const setup::SetupWizard& w, const setup::FirstProgramKeys& keys = kKeys) {
    return Screen(on_page(setup::first_program_view(wb(), w, *w.tool_rows, keys)), {1300, 1000});
  }
  // The text of the n-th help tip on the screen once a click pinned it open; each wrapped line
  // keeps the space it broke at.
  static std::string help_of(Screen& screen, std::size_t nth) {
    // The tip is found by difference: whatever the screen holds after the click beyond the earlier
    // number of texts belongs to the tip. With 12 texts before and 15 after, entries 12 to 14 are
    // joined. This relies on the tip being painted after the rest of the page.
    const std::vector<std::string> before = texts(screen);
    click(screen, "?", nth);
    const std::vector<std::string> after = texts(screen);
    std::string joined;
    for (std::size_t i = before.size(); i < after.size(); ++i) joined += after[i];
    // Without this click the tip would still be among the earlier texts at the next call, and the
    // difference taken there would be wrong. The point lies in the corner, away from the controls.
    screen.click({1, 1});  // closes it again
    return joined;
  }
};

// Each row gives the tool states and an optional earlier choice, then the sentences and buttons
// that must follow. With KickAssembler, ACME and petcat ready and nothing chosen, KickAssembler's
// sample is introduced and its button is lit. Choosing petcat where ACME and petcat are ready
// moves both to BASIC.
TEST_F(FirstProgram, TheReadyLanguagesPickTheSampleAndOfferTheOthers) {
  const auto& th = wb().theme;
  struct Case {
    std::string what;
    std::string kind;
    States states;
    std::optional<std::string> chosen;
    std::string introduction;
    std::string lesson;
    std::vector<std::pair<std::string, std::string>> buttons;  // label, tool; none: no choice
    std::string lit;                                           // the label drawn in accent
  };
  // The path is only a label in the rows: these cases paint the step and run no tool, so nothing
  // has to exist there.
  const auto ok = [](const char* path) { return discovery::ToolState{st::Ok{path}}; };
  const std::vector<Case> cases = {
      {"one ready language: no choice to make",
       "c64",
       {{"acme", ok("/usr/bin/acme")}},
       std::nullopt,
       "Your first program is in Assembly \u2014 c64-acme-hello.",
       "It teaches one thing \u2014 the BASIC upstart KickAssembler writes for you, laid out by "
       "hand.",
       {},
       ""},
      {"the C64's two assemblers are told apart by their tools; the row order decides",
       "c64",
       {{"kickassembler", ok("/opt/KickAss.jar")},
        {"acme", ok("/usr/bin/acme")},
        {"petcat", ok("/usr/bin/petcat")}},
       std::nullopt,
       "Your first program is in Assembly \u2014 c64-asm-hello.",
       "It teaches one thing \u2014 why a PRG needs a BASIC upstart (BasicUpstart2).",
       {{"Assembly \u00b7 KickAssembler", "kickassembler"},
        {"Assembly \u00b7 ACME assembler", "acme"},
        {"BASIC", "petcat"}},
       "Assembly \u00b7 KickAssembler"},
      {"the chosen language",
       "c64",
       {{"acme", ok("/usr/bin/acme")}, {"petcat", ok("/usr/bin/petcat")}},
       "petcat",
       "Your first program is in BASIC \u2014 c64-basic-hello.",
       "It teaches one thing \u2014 petcat turns readable BASIC text into a PRG.",
       {{"Assembly \u00b7 ACME assembler", "acme"}, {"BASIC", "petcat"}},
       "BASIC"},
      {"a chosen language that is no longer ready is ignored",
       "c64",
       {{"acme", ok("/usr/bin/acme")}, {"petcat", ok("/usr/bin/petcat")}},
       "kickassembler",
       "Your first program is in Assembly \u2014 c64-acme-hello.",
       "It teaches one thing \u2014 the BASIC upstart KickAssembler writes for you, laid out by "
       "hand.",
       {{"Assembly \u00b7 ACME assembler", "acme"}, {"BASIC", "petcat"}},
       "Assembly \u00b7 ACME assembler"},
      {"a found tool counts as ready",
       "mega65",
       {{"petcat", discovery::ToolState{st::Found{"/opt/petcat", "no banner yet"}}}},
       std::nullopt,
       "Your first program is in BASIC 65 \u2014 mega65-basic-hello.",
       "It teaches one thing \u2014 petcat -w65 turns BASIC 65 into a $2001 PRG.",
       {},
       ""},
      {"the Amiga's two languages have titles of their own",
       "amiga",
       {{"vasm", ok("/opt/vasmm68k_mot")}, {"vbcc", ok("/opt/vbcc/bin/vc")}},
       "vbcc",
       "Your first program is in C \u2014 amiga-c-hello.",
       "It teaches one thing \u2014 vbcc links the C runtime into an Amiga executable.",
       {{"Assembly", "vasm"}, {"C", "vbcc"}},
       "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wizard(c.kind, kind_rows(c.kind, c.states));
    // The choice is a tool's name, not a language's title, because two C64 tools share the title
    // Assembly. It may name a tool that is not ready, and the view must then fall back to the
    // first ready row.
    w.language = c.chosen;
    auto screen = first_screen(w);
    EXPECT_EQ(count(screen, c.introduction), 1);
    EXPECT_EQ(count(screen, c.lesson), 1);
    // An empty button list stands for exactly one ready language, where neither the question nor
    // its buttons may appear.
    EXPECT_EQ(count(screen, kHeading), c.buttons.empty() ? 0 : 1);
    for (const auto& [label, tool] : c.buttons) {
      SCOPED_TRACE(label);
      // The introduction also contains words such as BASIC, so a count of one holds only because
      // whole texts are compared, not parts of them.
      ASSERT_EQ(count(screen, label), 1);
      // Exactly one label per row equals lit. The others must be drawn in the plain foreground, so
      // a view that lit two buttons would fail here.
      EXPECT_TRUE(same_rgb(*color_of(screen, label), label == c.lit ? th.accent : th.fg));
      // One screen serves all the labels: the message is collected but not applied, so a click on
      // the first button does not move the highlight before the second is checked.
      const auto sent = click(screen, label);
      ASSERT_EQ(sent.size(), 1u);
      // std::get throws when the variant holds another message, which fails the test. The message
      // must carry the tool's name, as the label alone is drawn for people.
      EXPECT_EQ(std::get<message::ChooseWizardLanguage>(sent[0]).language, tool);
    }
    // The loop above checks nothing when the list is empty, so the absence of buttons is checked
    // here against labels the other rows use.
    if (c.buttons.empty()) {
      for (const char* label : {"Assembly", "BASIC", "BASIC 65", "Assembly \u00b7 ACME assembler"})
        EXPECT_EQ(count(screen, label), 0) << label;
    }
  }
}

// A language counts only if its tool can be used. A broken assembler, a jar without Java, and a
// ready emulator beside a broken assembler all leave the step without a sample.
TEST_F(FirstProgram, WithoutAReadyLanguageTheStepSendsBackToLanguages) {
  const std::vector<States> cases = {
      {},
      {{"acme", st::Broken{"/usr/bin/acme", "it crashed"}},
       {"vice-x64sc", st::Ok{"/usr/bin/x64sc"}}},
      {{"kickassembler", st::NoJava{"/opt/KickAss.jar"}}},
  };
  for (const States& states : cases) {
    auto screen = first_screen(wizard("c64", kind_rows("c64", states)));
    // Compares the complete list of texts, so this also proves that the check, Open and Copy
    // buttons are gone, not just that the hint is there.
    EXPECT_EQ(texts(screen), (std::vector<std::string>{
                                 "No language is set up yet.",
                                 "Go back to Languages and install one. Any one is enough."}));
    EXPECT_TRUE(same_rgb(*color_of(screen, "No language is set up yet."), wb().theme.fg));
  }
  // A wizard that has no tool rows for this kind has no first program either.
  auto w = wizard("c64", kind_rows("amiga", {{"vasm", st::Ok{"/opt/vasm"}}}));
  // The rows now claim to be for the C64 but still hold the Amiga's tools. vasm is ready, yet it
  // must not be offered, because it is no language of the wizard's machine.
  w.tool_rows->kind = "c64";
  auto screen = first_screen(w);
  EXPECT_EQ(count(screen, "No language is set up yet."), 1);
}

// The running job and the last result are separate fields and can both be set. The running line
// wins, so an old success is not read as the outcome of the new check.
TEST_F(FirstProgram, TheCheckRestsWhileItRunsAndThenShowsItsResult) {
  const auto& th = wb().theme;
  const auto ready = kind_rows("c64", {{"acme", st::Ok{"/usr/bin/acme"}}});
  struct Case {
    std::string what;
    bool running;
    std::optional<verify::ProofOutcome> result;
    std::optional<std::string> line;
    theme::Color color;
  };
  const std::vector<Case> cases = {
      {"never checked", false, std::nullopt, std::nullopt, th.fg},
      {"running", true, std::nullopt, "Building c64-acme-hello with your tools\u2026", th.muted},
      {"a result is hidden while the next check runs", true,
       verify::ProofOutcome{"c64-acme", verify::ProvenProgram{"main.prg", 40}, "c64-acme-hello"},
       "Building c64-acme-hello with your tools\u2026", th.muted},
      {"built", false,
       verify::ProofOutcome{"c64-acme", verify::ProvenProgram{"main.prg", 40}, "c64-acme-hello"},
       "Built c64-acme from the c64-acme-hello sample: main.prg, 40 bytes. This toolchain works.",
       th.ok},
      {"failed", false,
       verify::ProofOutcome{"c64-acme", std::unexpected(std::string("acme exited with status 1")),
                            "c64-acme-hello"},
       "The c64-acme-hello sample did not build \u2014 acme exited with status 1", th.danger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wizard("c64", ready);
    // Only the sample's name is filled in, as the line needs nothing else. No build is started;
    // the mere presence of the job makes the step count as running.
    if (c.running) w.proof_build = setup::ProofJob{{}, {}, "c64-acme-hello"};
    w.proof_result = c.result;
    auto screen = first_screen(w);
    const auto all = texts(screen);
    // Finds the button and not the section title, since "1. Check the tools (optional)" is a
    // different whole text. The entry after it is the next one painted, which is how the line's
    // place is checked.
    const auto check = std::ranges::find(all, "Check the tools");
    ASSERT_NE(check, all.end());
    // Without a line, the title of the second section must follow the button directly, so no
    // leftover or empty status text sits between them.
    if (c.line) {
      ASSERT_NE(check + 1, all.end());
      EXPECT_EQ(*(check + 1), *c.line) << "the line sits under the button";
      EXPECT_TRUE(same_rgb(*color_of(screen, *c.line), c.color));
    } else {
      EXPECT_EQ(*(check + 1), "2. Open it and start writing");
    }
    EXPECT_TRUE(same_rgb(*color_of(screen, "1. Check the tools (optional)"), th.accent));
    const auto sent = click(screen, "Check the tools");
    // The button is still drawn while a check runs, but a click on it must send nothing at all.
    // Otherwise it sends one message without a sample name.
    if (c.running) {
      EXPECT_TRUE(sent.empty()) << "one check at a time";
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_TRUE(std::holds_alternative<message::CheckSetupTools>(sent[0]));
    }
  }
}

// The second tip depends on the emulator. An explicit choice is kept even when it is not ready:
// with WinUAE chosen and FS-UAE ready, the help says an emulator is still needed. With no choice,
// the first ready one is named.
TEST_F(FirstProgram, TheHelpNamesTheKeysAndTheEmulatorThatRuns) {
  struct Case {
    std::string what;
    std::string kind;
    States states;
    std::optional<std::string> chosen_emulator;
    setup::FirstProgramKeys keys;
    std::string check_help;
    std::string open_help;
  };
  // Shared by the rows that use Ctrl+B, because the check's help depends on the Build key and not
  // on the emulator.
  const std::string check_ctrl_b =
      "Builds a throwaway copy with your tools, then deletes it. Nothing is saved; you only find "
      "out whether Ctrl+B will work.";
  const std::vector<Case> cases = {
      {"VICE ready",
       "c64",
       {{"acme", st::Ok{"/usr/bin/acme"}}, {"vice-x64sc", st::Ok{"/usr/bin/x64sc"}}},
       std::nullopt,
       kKeys,
       check_ctrl_b,
       "In the editor, Ctrl+B builds your copy and Ctrl+R runs it in VICE x64sc."},
      {"no emulator ready",
       "c64",
       {{"acme", st::Ok{"/usr/bin/acme"}}},
       std::nullopt,
       kKeys,
       check_ctrl_b,
       "In the editor, Ctrl+B builds your copy and Ctrl+R runs it once an emulator is installed "
       "(Emulators)."},
      {"the chosen emulator is not ready, another one is",
       "amiga",
       {{"vasm", st::Ok{"/opt/vasm"}}, {"fs-uae", st::Ok{"/usr/bin/fs-uae"}}},
       "winuae",
       kKeys,
       check_ctrl_b,
       "In the editor, Ctrl+B builds your copy and Ctrl+R runs it once an emulator is installed "
       "(Emulators)."},
      {"none chosen: the first ready one",
       "amiga",
       {{"vasm", st::Ok{"/opt/vasm"}}, {"fs-uae", st::Ok{"/usr/bin/fs-uae"}}},
       std::nullopt,
       kKeys,
       check_ctrl_b,
       "In the editor, Ctrl+B builds your copy and Ctrl+R runs it in FS-UAE."},
      {"keys without a text",
       "c64",
       {{"acme", st::Ok{"/usr/bin/acme"}}, {"vice-x64sc", st::Ok{"/usr/bin/x64sc"}}},
       std::nullopt,
       {std::nullopt, std::nullopt},
       "Builds a throwaway copy with your tools, then deletes it. Nothing is saved; you only find "
       "out whether \u2014 will work.",
       "In the editor, \u2014 builds your copy and \u2014 runs it in VICE x64sc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wizard(c.kind, kind_rows(c.kind, c.states));
    w.chosen_emulator = c.chosen_emulator;
    auto screen = first_screen(w, c.keys);
    // Tip 0 belongs to the check and tip 1 to Open, in the order they are painted. Both are read
    // from one screen, which works because help_of closes the first tip before it returns.
    EXPECT_EQ(help_of(screen, 0), c.check_help);
    EXPECT_EQ(help_of(screen, 1), c.open_help);
  }
  // The keys the workbench itself names are its Build and Run keys.
  const setup::FirstProgramKeys keys = setup::first_program_keys();
  // Compared with the shortcut table and not with a literal, so changing a key binding does not
  // break the test while the two still agree.
  EXPECT_EQ(keys.build, shortcuts::display_for_menu_item("Build"));
  EXPECT_EQ(keys.run, shortcuts::display_for_menu_item("Run"));
}

TEST_F(FirstProgram, OpenCopyAndTheProjectsFolderSendTheirMessages) {
  // Must be set before the screen is painted, because the folder is written into the sentence
  // above the buttons. The folder need not exist, as no message is carried out here.
  wb().projects_dir = (home_ / "my projects").string();
  auto w = wizard("c64", kind_rows("c64", {{"acme", st::Ok{"/usr/bin/acme"}}}));
  auto screen = first_screen(w);
  // The same conversion is used for the expected text, so the comparison does not depend on how
  // the platform writes paths.
  const std::string folder = os::path_text(home_ / "my projects");
  EXPECT_EQ(count(screen, "Open copies c64-acme-hello to " + folder +
                              ", opens it, and closes this setup. Copy only copies it, and this "
                              "setup stays open."),
            1);
  // Open and Copy both carry the sample's name but are distinct message types, so std::get also
  // proves that the two buttons are not swapped.
  auto sent = click(screen, "Open c64-acme-hello in the editor");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<message::OpenSample>(sent[0]).sample, "c64-acme-hello");
  sent = click(screen, "Copy c64-acme-hello to your projects folder");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<message::CopyToProjectsFolder>(sent[0]).sample, "c64-acme-hello");
  sent = click(screen, "Change projects folder\u2026");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<message::ChooseProjectsFolder>(sent[0]));
  EXPECT_TRUE(same_rgb(*color_of(screen, "Open c64-acme-hello in the editor"), wb().theme.accent));
  EXPECT_TRUE(
      same_rgb(*color_of(screen, "Copy c64-acme-hello to your projects folder"), wb().theme.fg));

  // Unset, the folder is the default one.
  wb().projects_dir.reset();
  auto by_default = first_screen(w);
  // The comma after the folder is part of the prefix. Without it, a longer path that merely starts
  // with the default folder would match as well.
  EXPECT_TRUE(has_prefix(by_default, "Open copies c64-acme-hello to " +
                                         os::path_text(folders::projects_dir(std::nullopt)) +
                                         ", "));
}

// Up to three lines follow the Copy button, in a fixed order: the notice, the saved paths, the
// machines left. Each is dropped when it has nothing to say. While the wizard is still searching
// there is no count of saved paths, so that line is missing.
TEST_F(FirstProgram, TheClosingLinesSayWhatWasSavedAndWhatIsLeft) {
  const auto& th = wb().theme;
  // The common tail of the line about machines left. The names in front of it come from the
  // machine kinds: amiga becomes Amiga, while the unknown zx81 is shown as it was given.
  const std::string left =
      ". Copy keeps this setup open for them; Open closes it, and File \u25b8 Set Up "
      "Machines\u2026 "
      "brings it back.";
  // The phase carries the number of paths written: Steps{0} gives the "already saved" wording,
  // Steps{1} the singular with "it", and Steps{3} the plural with "them".
  struct Case {
    std::string what;
    std::optional<tollix_app::StatusLine> notice;
    setup::WizardPhase phase;
    std::vector<std::string> remaining;
    setup::FirstProgramKeys keys;
    // The texts after the Open and Copy buttons, each with its colour.
    std::vector<std::pair<std::string, theme::Color>> lines;
  };
  const std::vector<Case> cases = {
      {"nothing to report", std::nullopt, setup::wizard_phase::Searching{}, {}, kKeys, {}},
      {"no path written",
       std::nullopt,
       setup::wizard_phase::Steps{0},
       {},
       kKeys,
       {{"Your tool paths were already saved.", th.muted}}},
      {"one path",
       std::nullopt,
       setup::wizard_phase::Steps{1},
       {},
       kKeys,
       {{"Saved 1 tool path, so Ctrl+B finds it outside this walk too.", th.muted}}},
      {"several paths, and Build without a key",
       std::nullopt,
       setup::wizard_phase::Steps{3},
       {},
       {std::nullopt, "Ctrl+R"},
       {{"Saved 3 tool paths, so \u2014 finds them outside this walk too.", th.muted}}},
      {"one machine left",
       tollix_app::StatusLine{"Copied to /p/c64-acme-hello", tollix_app::kInfo},
       setup::wizard_phase::Steps{2},
       {"mega65"},
       kKeys,
       {{"Copied to /p/c64-acme-hello", th.fg},
        {"Saved 2 tool paths, so Ctrl+B finds them outside this walk too.", th.muted},
        {"Still to set up: MEGA65" + left, th.accent_3}}},
      {"two machines left, one of them unknown",
       tollix_app::StatusLine{"Could not copy c64-acme-hello: disk full", tollix_app::kError},
       setup::wizard_phase::Searching{},
       {"amiga", "zx81"},
       kKeys,
       {{"Could not copy c64-acme-hello: disk full", th.danger},
        {"Still to set up: Amiga, zx81" + left, th.accent_3}}},
      {"a notice that asks for attention",
       tollix_app::StatusLine{"Look here", tollix_app::kWarning},
       setup::wizard_phase::Searching{},
       {},
       kKeys,
       {{"Look here", th.attention}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wizard("c64", kind_rows("c64", {{"acme", st::Ok{"/usr/bin/acme"}}}));
    w.sample_notice = c.notice;
    w.phase = c.phase;
    w.remaining_kinds = c.remaining;
    auto screen = first_screen(w, c.keys);
    const auto all = texts(screen);
    const auto copy = std::ranges::find(all, "Copy c64-acme-hello to your projects folder");
    ASSERT_NE(copy, all.end());
    // Everything painted after the Copy button is counted, so an extra line fails even when the
    // expected ones are right. It also means that the other controls must be painted before that
    // button.
    EXPECT_EQ(std::vector<std::string>(copy + 1, all.end()).size(), c.lines.size());
    // Stops at the shorter of the two lists. A missing line is then reported by the count above,
    // and the loop does not read past the end.
    for (std::size_t i = 0; i < c.lines.size() && copy + 1 + i != all.end(); ++i) {
      EXPECT_EQ(*(copy + 1 + i), c.lines[i].first);
      EXPECT_TRUE(same_rgb(*color_of(screen, c.lines[i].first), c.lines[i].second));
    }
  }
}

// Mostly writes images for a person to look at. The wizards cover a successful check with two
// languages, a failed check, and no language at all, each at a wide and a narrow size.
TEST_F(FirstProgram, PicturesOfTheStep) {
  const auto& th = wb().theme;
  auto two = wizard("c64", kind_rows("c64", {{"acme", st::Ok{"/usr/bin/acme", "0.97"}},
                                             {"petcat", st::Ok{"/usr/bin/petcat"}},
                                             {"vice-x64sc", st::Ok{"/usr/bin/x64sc"}}}));
  two.proof_result =
      verify::ProofOutcome{"c64-acme", verify::ProvenProgram{"main.prg", 325}, "c64-acme-hello"};
  two.phase = setup::wizard_phase::Steps{2};
  two.remaining_kinds = {"mega65", "amiga"};
  two.sample_notice = tollix_app::StatusLine{"Copied to /home/me/Documents/Tollix/c64-acme-hello"};
  auto one = wizard("mega65", kind_rows("mega65", {{"acme", st::Ok{"/usr/bin/acme"}}}));
  one.proof_result = verify::ProofOutcome{
      "mega65-assembly",
      std::unexpected(std::string("main.asm:20: the SYS address in the upstart is stale")),
      "mega65-asm-hello"};
  one.phase = setup::wizard_phase::Steps{0};
  auto none = wizard("amiga", kind_rows("amiga", {}));
  // The list holds pointers, so the wizards themselves are not copied and are still usable after
  // the loop.
  for (auto [w, name] : {std::pair{&two, "two-languages-built"}, std::pair{&one, "one-failed"},
                         std::pair{&none, "no-language"}}) {
    for (const auto& [size, suffix] : {std::pair{toolkit::Size{1300, 1000}, ""},
                                       std::pair{toolkit::Size{640, 1000}, "-narrow"}}) {
      // Goes through the view that selects a step, where first_screen calls the step's own view.
      // The pictures therefore also cover that selection.
      auto screen = Screen(
          on_page(setup::setup_steps_view(wb(), *w, *w->tool_rows, setup::SetupStep::FirstProgram)),
          size);
      zqm_ui::testing::save_shot(screen.image(),
                                 "wizard-first-program-" + std::string(name) + suffix + ".png");
    }
  }
  auto screen = first_screen(one);
  EXPECT_TRUE(same_rgb(*color_of(screen, "Check the tools"), th.accent));

  // The step in the wizard's frame, in a window of the size the workbench opens with.
  wb().window_width = 1024;
  // The workbench's size and the screen's size below are given separately and must agree, or the
  // layout would be made for another window than the one painted.
  wb().window_height = 768;
  auto framed = wizard("c64", kind_rows("c64", {{"acme", st::Ok{"/usr/bin/acme", "0.97"}}}));
  framed.step = 3;
  framed.phase = setup::wizard_phase::Steps{1};
  framed.proof_result =
      verify::ProofOutcome{"c64-acme", verify::ProvenProgram{"main.prg", 150}, "c64-acme-hello"};
  // The wizard is moved into the workbench, where the full view finds it. The local one must not
  // be used after this.
  wb().setup_wizard = std::move(framed);
  auto window = Screen(tollix_app::view(wb()), {1024, 768});
  zqm_ui::testing::save_shot(window.image(), "wizard-c64-first-program-window.png");
}

// The C64 ACME sample built by the real acme through the step's button, then copied twice and
// opened, into a projects folder of the test's own.
TEST_F(FirstProgram, TheRealAcmeBuildsTheSampleAndItIsCopiedAndOpened) {
  // Fails the test, and does not skip it, when the assembler is absent: the build below runs this
  // very program.
  ASSERT_TRUE(fs::exists("/usr/bin/acme")) << "acme is installed by setup";
  platform::testing::TempFolder temp;
  const fs::path root = temp.path();
  const auto found = wizard_screens::search_with(root, {{"acme", "/usr/bin/acme"}});
  // Both paths point into the temporary folder, so saved setup data and copied samples stay out of
  // the user's own folders.
  wb().shared_setup_path = root / "shared-setup.json";
  wb().projects_dir = (root / "projects").string();
  wb().setup_wizard = wizard("c64", setup::tool_rows(found, "c64"));
  wb().setup_wizard->phase = setup::wizard_phase::Steps{1};
  wb().setup_wizard->step = 3;
  // Paints afresh on each call, because the press before it changed the wizard. The message goes
  // through update, the runner carries out the work that returns, and feed hands on what comes of
  // it. A failed ASSERT in here leaves only the lambda, so the checks after each press stand on
  // their own.
  const auto press = [&](std::string_view label) {
    auto screen = first_screen(*wb().setup_wizard);
    auto sent = click(screen, label);
    ASSERT_EQ(sent.size(), 1u) << label;
    feed(runner_.run(tollix_app::update(wb(), std::move(sent[0]))));
  };

  press("Check the tools");
  // The job has to exist straight after the press. If it could not start, the status text explains
  // why.
  ASSERT_TRUE(wb().setup_wizard->proof_build) << (wb().status ? wb().status->text : "");
  {
    auto running = first_screen(*wb().setup_wizard);
    EXPECT_EQ(count(running, "Building c64-acme-hello with your tools\u2026"), 1);
    EXPECT_TRUE(click(running, "Check the tools").empty());
  }
  // The update refuses a second check while one runs, too: the running job stays as it is.
  wb().setup_wizard->proof_build->target.name = "the running one";
  feed(runner_.run(tollix_app::update(wb(), message::CheckSetupTools{})));
  ASSERT_TRUE(wb().setup_wizard->proof_build);
  EXPECT_EQ(wb().setup_wizard->proof_build->target.name, "the running one");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polling is what ends the job: poll_jobs clears proof_build once the build is done. The
  // deadline keeps a stuck build from hanging the test, and the check after the loop then fails
  // for want of a result.
  while (wb().setup_wizard->proof_build && std::chrono::steady_clock::now() < deadline) {
    setup::poll_jobs(wb());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(wb().setup_wizard->proof_result);
  // A reference into the wizard in the workbench. Open destroys that wizard, so the outcome is
  // used only before that press.
  const verify::ProofOutcome& outcome = *wb().setup_wizard->proof_result;
  ASSERT_TRUE(outcome.result) << outcome.result.error();
  // A PRG file begins with a two-byte load address, so two bytes alone would be a program without
  // any code.
  EXPECT_GT(outcome.result->size, 2u) << "a load address and code";
  auto built = first_screen(*wb().setup_wizard);
  // The size is taken from the outcome, so the sentence is checked against the real build without
  // fixing a number that changes with the sample.
  EXPECT_EQ(
      count(built, "Built c64-acme from the c64-acme-hello sample: main.prg, " +
                       std::to_string(outcome.result->size) + " bytes. This toolchain works."),
      1);
  zqm_ui::testing::save_shot(built.image(), "wizard-first-program-real-acme.png");

  const fs::path copy = root / "projects" / "c64-acme-hello";
  press("Copy c64-acme-hello to your projects folder");
  EXPECT_TRUE(fs::exists(copy / "vessmer-project.json"));
  EXPECT_TRUE(fs::exists(copy / "main.asm"));
  auto copied = first_screen(*wb().setup_wizard);
  EXPECT_EQ(count(copied, "Copied to " + os::path_text(copy)), 1);
  // The second press must find the existing copy and say so. It may neither make a numbered folder
  // beside it nor report a fresh copy.
  press("Copy c64-acme-hello to your projects folder");
  auto again = first_screen(*wb().setup_wizard);
  EXPECT_EQ(count(again, "Already in your projects folder: " + os::path_text(copy)), 1);
  EXPECT_FALSE(fs::exists(root / "projects" / "c64-acme-hello-2"));

  press("Open c64-acme-hello in the editor");
  EXPECT_FALSE(wb().setup_wizard) << "Open closes the setup";
  ASSERT_TRUE(wb().project);
  // The canonical path is compared because the temporary folder may be reached through a symbolic
  // link, and the same folder would then have two spellings.
  EXPECT_EQ(wb().project->folder, fs::canonical(copy)) << "the copy made before is opened";
  EXPECT_FALSE(fs::exists(root / "projects" / "c64-acme-hello-2"));
}

}  // namespace first_program_view_test
