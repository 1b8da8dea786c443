// The setup wizard's overlay and the setup chooser painted offscreen from wizard and chooser
// states the tests build: the tool search screen, the step marks and the summary line over
// constructed tool rows, the buttons and what each sends (a disabled one nothing), the step
// list beside the steps or above them by the window's width, the cards against the window and
// the UI scale, the chooser's two forms, and pictures of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/setup/setup_frame.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "tollix/tests/app/wizard_sources.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/os.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace setup_frame_view_test {

using Screen = toolkit::testing::Screen<tollix_app::WorkbenchMessage>;
using tollix_app::WorkbenchMessage;
namespace message = tollix_app::message;
namespace st = discovery::tool_state;
using tollix_test::painted;
using tollix_test::press_on;
using tollix_test::widest_frame;

// The window of the tests that set no other. It is wider than the 1000 at which the step list is
// shown beside the steps.
constexpr toolkit::Size kWindow{1024, 768};

// The state of each row of the kind's table by "tool/field"; the others are missing.
using States = std::map<std::string, discovery::ToolState>;
// Tool settings by "tool/field".
using Saved = std::map<std::string, std::string>;

const discovery::ToolState kOk = st::Ok{"/usr/bin/tool", "1.0"};
// This state and the next are the ones the summary line reports as needing a look.
const discovery::ToolState kNotIt = st::NotIt{"/usr/bin/tool", "something else"};
const discovery::ToolState kBroken = st::Broken{"/usr/bin/tool", "it crashed"};
// On the assembler's jar row this makes the Languages step wait; on the Java row alone it leaves
// the step open.
const discovery::ToolState kNoJava = st::NoJava{"/opt/KickAss.jar"};
const discovery::ToolState kBlocked = st::Blocked{"/Applications/x", "/Applications/x.app"};

// Walks the kind's own table and looks each row up in the states, so the rows keep the table's
// order whatever order a test lists them in. A key that names no row of the kind is dropped
// without a word: a misspelt one shows up as a row that is still missing.
setup::ToolRows rows_of(const std::string& kind, const States& states) {
  setup::ToolRows found{{}, kind};
  for (const setup::SetupToolRow& row : setup::setup_tool_rows(kind)) {
    const auto state = states.find(std::string(row.tool) + "/" + std::string(row.field));
    found.rows.push_back({row, state != states.end() ? state->second : st::Missing{},
                          discovery::known_tool(row.tool, row.field),
                          setup::version_note::Nothing{}});
  }
  return found;
}

// Splits each key at its first slash: "c64-ultimate/host" is stored under tool c64-ultimate, field
// host. Keys need that slash. Without one, npos + 1 wraps to 0 and the whole key serves as tool
// and as field.
settings::ToolSettings saved_of(const Saved& saved) {
  settings::ToolSettings out;
  for (const auto& [key, value] : saved) {
    const auto slash = key.find('/');
    out[key.substr(0, slash)][key.substr(slash + 1)] = zqm::json::Value(value);
  }
  return out;
}

template <class T>
bool is(const WorkbenchMessage& m) {
  return std::holds_alternative<T>(m);
}

// The colour of the mark drawn left of the step's title, on its first line: a long title wraps
// in the step list.
std::optional<toolkit::Color> mark_beside(Screen& screen, const std::string& title) {
  const auto drawn = painted(screen);
  // A wrapped title is painted as several runs, so the run looked for is one the title begins
  // with: "Test your first" would do for "Test your first program". Empty runs are skipped because
  // every title begins with an empty text.
  const auto text = std::ranges::find_if(drawn.texts, [&](const auto& run) {
    return !run.text.empty() && title.starts_with(run.text);
  });
  // No title gives no colour, and so does a title without a picture beside it. Either one fails
  // the comparison with the expected colour.
  if (text == drawn.texts.end()) return std::nullopt;
  for (const auto& picture : drawn.pictures) {
    const toolkit::Rect& r = picture.rect;
    // The picture has to start left of the text and reach its line: with the baseline at 100 and a
    // text size of 15, its top is at 100 or above and its bottom at 92.5 or below. Marks of the
    // lines above and below fall outside that band.
    if (r.x < text->baseline.x && r.y <= text->baseline.y &&
        r.y + r.height >= text->baseline.y - text->size / 2)
      return picture.tint;
  }
  return std::nullopt;
}

// Tests put a wizard or chooser straight into the workbench, paint the whole view with screen()
// and read the drawn texts or press the buttons. Only messages given to run() change the
// workbench; a press on a Screen just returns what it sent.
class SetupFrameView : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
    sources_ = std::make_shared<tollix_test::FakeSources>();
    // The fake sources are set through a free function, not on the workbench, so they would stay
    // in place for later tests if TearDown did not take them back.
    setup::use_sources_for_tests(sources_);
    wb().shared_setup_path = home_ / "shared.json";
    window(kWindow);
  }
  void TearDown() override {
    setup::use_sources_for_tests(nullptr);
    WorkbenchTest::TearDown();
  }
  // Changes only the workbench's idea of its size. screen() reads it for the layout and for the
  // painted area alike, so this has to come before the call to screen().
  void window(toolkit::Size size) {
    wb().window_width = size.width;
    wb().window_height = size.height;
  }
  // A wizard for the kind, its rows found unless it is still searching.
  setup::SetupWizard& open(const std::string& kind, std::optional<States> states = States{},
                           const Saved& saved = {}) {
    setup::SetupWizard wizard;
    wizard.kind = kind;
    // No states at all leaves the rows unset, which the view shows as a search still running. An
    // empty map means a finished search that found nothing, with each row missing.
    if (states) wizard.tool_rows = rows_of(kind, *states);
    wizard.saved = saved_of(saved);
    wb().setup_wizard = std::move(wizard);
    // The reference leads into the workbench, so a test can go on changing the wizard and see it
    // in the next screen(). It must not be used once the wizard is closed.
    return *wb().setup_wizard;
  }
  // The view is built from the workbench as it is at this moment. After a change to the state a
  // test needs a new Screen to see it.
  Screen screen() {
    return Screen(tollix_app::view(wb()),
                  {static_cast<float>(wb().window_width), static_cast<float>(wb().window_height)});
  }
  void run(WorkbenchMessage m) {
    // The update's task is run at once and each message it yields goes through update in turn,
    // depth first. The call returns when no follow-up message is left, so a test can check the
    // final state right after it.
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  toolkit::Color color(theme::Color token) const { return theme::to_toolkit(token); }

  std::shared_ptr<tollix_test::FakeSources> sources_;
};

TEST_F(SetupFrameView, TheSearchWaitsAloneAndItsFailureOffersTryAgainAndClose) {
  setup::SetupWizard& wizard = open("c64", std::nullopt);
  {
    Screen s = screen();
    EXPECT_TRUE(s.find_text("Setting up the Commodore 64"));
    EXPECT_TRUE(
        s.find_text("Looking for tools you already have, and checking that each one runs\u2026"));
    // While the search runs there is nothing to press: the retry and close buttons belong to the
    // failed search, and Search again to the steps.
    for (const char* absent : {"Try again", "Close (Esc)", "Search again"})
      EXPECT_FALSE(s.find_text(absent)) << absent;
    zqm_ui::testing::save_shot(s.image(), "wizard-c64-searching.png");
  }
  wizard.search_failed = true;
  // A running installation leaves Try again as it is.
  auto [sender, receiver] = jobs::channel<tool_jobs::InstallEvent>();
  // The sender stays in scope to the end of the test, so the channel still has its sending end
  // while the view is painted. Unlike Search again on the steps, Try again stays active during an
  // installation.
  wizard.install =
      tool_jobs::Installation{{}, 0, manifest::InstallPhase::Downloading, std::move(receiver)};
  Screen s = screen();
  const auto failed = tollix_test::drawn_text(s, "Tollix couldn't finish looking for your tools.");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->run.color, color(wb().theme.danger));
  EXPECT_TRUE(
      s.find_text("Nothing was changed. Try again, or set the paths in Settings \u25b8 Machine."));
  // Exactly one message is expected from each press, so a button that sent its message twice would
  // fail here as well.
  auto again = press_on(s, "Try again");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(is<message::RetryToolSearch>(again[0]));
  auto close = press_on(s, "Close (Esc)");
  ASSERT_EQ(close.size(), 1u);
  EXPECT_TRUE(is<message::CloseSetupWizard>(close[0]));
  zqm_ui::testing::save_shot(s.image(), "wizard-c64-search-failed.png");
}

TEST_F(SetupFrameView, TheSummaryLineTakesOneOfThreeForms) {
  enum Tone { Ok, Danger, Muted };
  const struct {
    const char* what;
    std::string kind;
    States states;
    Saved saved;
    std::string summary;
    Tone tone;
  } cases[] = {
      {"a row that is not the tool outweighs every ready one",
       "c64",
       {{"acme/program", kOk}, {"vice-x64sc/program", kOk}, {"petcat/program", kNotIt}},
       {},
       "Needs a look: petcat",
       Danger},
      {"every row that needs a look is named, in row order",
       "amiga",
       {{"vbcc/program", kBroken}, {"vasm/program", kNotIt}},
       {},
       "Needs a look: vasm (m68k, mot syntax), vbcc driver (vc)",
       Danger},
      {"two ready assemblers name their language once",
       "c64",
       {{"kickassembler/jar", kOk}, {"acme/program", kOk}},
       {},
       "Commodore 64: ready to write Assembly.",
       Ok},
      {"languages in the kind's order, then the emulator",
       "c64",
       {{"petcat/program", kOk}, {"acme/program", kOk}, {"vice-x64sc/program", kOk}},
       {},
       "Commodore 64: ready to write Assembly and BASIC \u00b7 emulator installed.",
       Ok},
      {"a saved host alone counts",
       "c64",
       {},
       {{"c64-ultimate/host", "u64.lan"}},
       "Commodore 64: C64 Ultimate host saved.",
       Ok},
      {"the Apollo's host, after the emulator",
       "amiga",
       {{"fs-uae/program", kOk}},
       {{"apollo/host", "v4.lan"}},
       "Amiga: emulator installed \u00b7 Apollo host saved.",
       Ok},
      {"the MEGA65's transport",
       "mega65",
       {{"mega65-etherload/program", kOk}},
       {},
       "MEGA65: hardware transport installed.",
       Ok},
      {"a blank host is no host",
       "c64",
       {},
       {{"c64-ultimate/host", "  "}},
       "Nothing set up yet \u2014 that is fine. One language is enough to start.",
       Muted},
      {"rows shown under another tool are not set up on their own",
       "mega65",
       {{"mega65-etherload/ftp", kOk}},
       {},
       "Nothing set up yet \u2014 that is fine. One language is enough to start.",
       Muted},
      {"a runtime is no language",
       "c64",
       {{"kickassembler/java", kOk}, {"kickassembler/jar", kNoJava}},
       {},
       "Nothing set up yet \u2014 that is fine. One language is enough to start.",
       Muted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case puts a new wizard in place of the last, so no rows or saved hosts carry over.
    open(c.kind, c.states, c.saved);
    Screen s = screen();
    const auto line = tollix_test::drawn_text(s, c.summary);
    ASSERT_TRUE(line);
    // The tone is checked along with the words: ready parts in the ok colour, a row that needs a
    // look in the danger colour, and the empty setup muted.
    const theme::Color tone = c.tone == Ok       ? wb().theme.ok
                              : c.tone == Danger ? wb().theme.danger
                                                 : wb().theme.muted;
    EXPECT_EQ(line->run.color, color(tone));
  }
}

TEST_F(SetupFrameView, EachStepIsMarkedFromItsOwnRowsAndSettings) {
  // Four marks, told apart by colour alone: muted for a step with nothing ready, ok for a finished
  // one, danger for one that needs a look, and attention for one waiting on something outside
  // Tollix, such as Java or a blocked download.
  enum Tone { Open, Done, Look, Waiting };
  using Marks = std::vector<std::pair<std::string, Tone>>;
  // A case lists just the steps it is about; the others are not looked at. The two WinUAE cases
  // differ in one setting: with config alone the Emulators step stays open, and deploy_dir on top
  // of it makes the step done.
  const struct {
    const char* what;
    std::string kind;
    States states;
    Saved saved;
    // Three values: empty for a check that was not run, true for one that passed, false for one
    // that failed.
    std::optional<bool> proof;  // the first program's check passed
    Marks marks;
  } cases[] = {
      {"nothing found",
       "c64",
       {},
       {},
       std::nullopt,
       {{"Languages", Open},
        {"Emulators", Open},
        {"Real hardware", Open},
        {"Test your first program", Open}}},
      {"a wrong tool marks its step only",
       "c64",
       {{"petcat/program", kNotIt}, {"vice-x64sc/program", kOk}},
       {},
       std::nullopt,
       {{"Languages", Look}, {"Emulators", Done}, {"Real hardware", Open}}},
      {"an assembler waiting for Java waits; Java missing alone does not",
       "c64",
       {{"kickassembler/jar", kNoJava}, {"kickassembler/java", kNoJava}},
       {},
       std::nullopt,
       {{"Languages", Waiting}}},
      {"a runtime without Java is just not there yet",
       "c64",
       {{"kickassembler/java", kNoJava}},
       {},
       std::nullopt,
       {{"Languages", Open}}},
      {"a blocked download waits",
       "amiga",
       {{"vasm/program", kBlocked}},
       {},
       std::nullopt,
       {{"Languages", Waiting}}},
      {"a saved host and a passed check",
       "c64",
       {},
       {{"c64-ultimate/host", "u64.lan"}},
       true,
       {{"Real hardware", Done}, {"Test your first program", Done}}},
      {"a failed check", "mega65", {}, {}, false, {{"Test your first program", Look}}},
      {"the Amiga's ready emulator without its Amiga set up",
       "amiga",
       {{"winuae/program", kOk}},
       {{"winuae/config", "a500.uae"}},
       std::nullopt,
       {{"Emulators", Open}}},
      {"the Amiga's ready emulator with its Amiga set up",
       "amiga",
       {{"winuae/program", kOk}},
       {{"winuae/config", "a500.uae"}, {"winuae/deploy_dir", "/amiga/dh0"}},
       std::nullopt,
       {{"Emulators", Done}}},
      {"the MEGA65's copy tool alone makes no transport",
       "mega65",
       {{"mega65-etherload/ftp", kOk}},
       {},
       std::nullopt,
       {{"Real hardware", Open}}},
      {"the MEGA65's transport",
       "mega65",
       {{"mega65-etherload/program", kOk}},
       {},
       std::nullopt,
       {{"Real hardware", Done}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setup::SetupWizard& wizard = open(c.kind, c.states, c.saved);
    if (c.proof) {
      // An outcome whose result is left at its default counts as a failed check. Only a
      // ProvenProgram put into the result makes the last step done.
      wizard.proof_result = verify::ProofOutcome{};
      if (*c.proof) wizard.proof_result->result = verify::ProvenProgram{"main.prg", 100};
    }
    // Marks stay the same on every step; the list is looked at from the last one.
    wizard.step = 3;
    Screen s = screen();
    for (const auto& [title, tone] : c.marks) {
      // A failure names the case and the step, since this trace is nested in the case's own.
      SCOPED_TRACE(title);
      const theme::ResolvedTheme& th = wb().theme;
      const theme::Color expected = tone == Open   ? th.muted
                                    : tone == Done ? th.ok
                                    : tone == Look ? th.danger
                                                   : th.attention;
      // A mark that was not drawn comes back empty and fails here too, not only one of the wrong
      // colour.
      EXPECT_EQ(mark_beside(s, title), color(expected));
    }
  }
}

TEST_F(SetupFrameView, TheButtonsMoveBetweenTheVisibleStepsAndLeave) {
  const struct {
    const char* what;
    std::uint8_t step;
    bool installing;
    std::vector<std::string> queued;
    std::vector<std::string> absent;
    // Steps count from 0 to 3. An empty value means the step has no such button, and the press is
    // left out for it.
    std::optional<std::uint8_t> back, next;  // the steps Back and Continue go to
    // The label of the leaving button depends on the queue: with mega65 and amiga waiting it names
    // MEGA65, the front one, and with an empty queue it says Close.
    std::string leave;
  } cases[] = {
      {"the first step has no Back", 0, false, {}, {"Back"}, std::nullopt, 1, "Close (Esc)"},
      {"a middle step goes both ways",
       1,
       false,
       {"mega65", "amiga"},
       {},
       0,
       2,
       "Next: MEGA65 (Esc)"},
      {"the last step has neither Continue nor Search again",
       3,
       false,
       {"amiga"},
       {"Search again"},
       2,
       std::nullopt,
       "Next: Amiga (Esc)"},
      {"an installation disables Search again", 2, true, {}, {}, 1, 3, "Close (Esc)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setup::SetupWizard& wizard = open("c64");
    wizard.step = c.step;
    wizard.remaining_kinds = c.queued;
    // Declared outside the block below so that the channel's sending end lives until the case is
    // over, not just until the installation is set up.
    std::optional<jobs::Sender<tool_jobs::InstallEvent>> sender;
    if (c.installing) {
      auto [events, receiver] = jobs::channel<tool_jobs::InstallEvent>();
      sender.emplace(std::move(events));
      wizard.install =
          tool_jobs::Installation{{}, 0, manifest::InstallPhase::Downloading, std::move(receiver)};
    }
    Screen s = screen();
    for (const std::string& text : c.absent) EXPECT_FALSE(s.find_text(text)) << text;
    // Gives the step a press leads to, or nothing if the press sent no message, several, or one of
    // another type. The comparisons below therefore fail on a wrong message as well as on a wrong
    // step.
    const auto goes_to = [&](const std::string& text) -> std::optional<std::uint8_t> {
      const auto sent = press_on(s, text);
      if (sent.size() != 1 || !is<message::SetWizardStep>(sent[0])) return std::nullopt;
      return std::get<message::SetWizardStep>(sent[0]).step;
    };
    if (c.back) {
      EXPECT_EQ(goes_to("Back"), c.back);
    }
    if (c.next) {
      // Indexed by the step Continue leads to, not by the current one: from step 0 the next is 1
      // and the button reads "Continue to Emulators".
      static constexpr const char* kTitles[] = {"Languages", "Emulators", "Real hardware",
                                                "Test your first program"};
      EXPECT_EQ(goes_to(std::string("Continue to ") + kTitles[*c.next]), c.next);
    }
    // The last step has no Search again, which its list of absent texts has already checked.
    if (c.step != 3) {
      const auto again = press_on(s, "Search again");
      // During an installation the button is still drawn, but pressing it sends nothing.
      EXPECT_EQ(again.size(), c.installing ? 0u : 1u) << "sent while installing: nothing";
      if (!again.empty()) {
        EXPECT_TRUE(is<message::RetryToolSearch>(again[0]));
      }
    }
    const auto leave = press_on(s, c.leave);
    ASSERT_EQ(leave.size(), 1u);
    // Next and Close send the same message. Whether another machine follows is not decided by the
    // button.
    EXPECT_TRUE(is<message::CloseSetupWizard>(leave[0]));
    // Every entry of the step list goes to its step, the current one too.
    EXPECT_EQ(goes_to("Real hardware"), 2);
    // One case stands on step 0 and another on step 2, so this press and the one before it each
    // meet the current step once.
    EXPECT_EQ(goes_to("Languages"), 0);
  }
}

TEST_F(SetupFrameView, TheHeaderNamesTheStepAndTheBodyCarriesTheNotices) {
  setup::SetupWizard& wizard = open("mega65");
  wizard.step = 2;
  // The notice carries its kind, and kError is what paints it in the danger colour. The manifest
  // line below is plain text and is painted muted.
  wizard.install_notice =
      tollix_app::StatusLine{"Could not install Xemu: no space left", tollix_app::kError};
  wizard.manifest_status_line = "Tool list 2026-11 in force";
  Screen s = screen();
  const auto title = tollix_test::drawn_text(s, "MEGA65 \u00b7 Real hardware");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->run.color, color(wb().theme.accent));
  EXPECT_TRUE(
      s.find_text("Optional: only if you own a MEGA65. You don't need it to write, build "
                  "or run programs on this PC."));
  const auto notice = tollix_test::drawn_text(s, "Could not install Xemu: no space left");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->run.color, color(wb().theme.danger));
  const auto manifest = tollix_test::drawn_text(s, "Tool list 2026-11 in force");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->run.color, color(wb().theme.muted));
  // Asked directly rather than through a painted view, as the text depends on nothing but the step
  // and the machine's name.
  EXPECT_EQ(setup::step_introduction(1, "Amiga"),
            "An emulator runs Amiga programs on this PC. One is enough.");
}

// The installation notice ends the scrolled body, out of sight in a low window with a large text
// size and every download offered; the scroll a new notice asks for brings it into view.
TEST_F(SetupFrameView, ANewInstallationNoticeIsScrolledIntoView) {
  window({1024, 480});
  wb().text_size = 24;
  setup::SetupWizard& wizard = open("amiga");
  // The Linux pins are used wherever the test runs, so the body offers the same downloads and has
  // the same length on each platform.
  const auto pins = manifest::linux_pins();
  wizard.pins.assign(pins.begin(), pins.end());
  wizard.step = 0;
  const std::string text = "could not download vasm 2.0f: curl: (6) Could not resolve host";
  wizard.install_notice = tollix_app::StatusLine{text, tollix_app::kError};
  Screen s = screen();
  const auto body = s.find(std::string(setup::kWizardBody));
  ASSERT_TRUE(body);
  // Out of sight: not drawn at all, or below the body's end.
  const auto before = tollix_test::drawn_text(s, text);
  // This is the premise of the test. If the notice could be seen already, finding it after the
  // scroll would prove nothing.
  EXPECT_TRUE(!before || before->run.baseline.y > body->y + body->height);

  // What the tick sends once the notice changed.
  const auto scroll = toolkit::operation::scroll_to_y(std::string(setup::kWizardBody),
                                                      std::numeric_limits<float>::max());
  // The operation goes to the Screen that is already painted, and that same one is read again
  // afterwards. The largest float lies past any content, so the scroll ends at the bottom of the
  // body, where the notice is.
  s.ui().operate(*scroll);
  const auto after = tollix_test::drawn_text(s, text);
  ASSERT_TRUE(after);
  // The body's rectangle was measured before the scroll and still holds, because scrolling moves
  // the content and not the frame around it.
  EXPECT_GT(after->run.baseline.y, body->y);
  EXPECT_LE(after->run.baseline.y, body->y + body->height);
  zqm_ui::testing::save_shot(s.image(), "wizard-amiga-install-notice-in-view.png");
}

// The two widths, 1000 and 899, lie on either side of the point where the layout changes.
TEST_F(SetupFrameView, TheStepListSitsBesideTheStepsOnAWideWindowAndAboveOnANarrowOne) {
  const struct {
    const char* name;
    toolkit::Size window;
    bool beside;
  } windows[] = {{"wizard-c64-wide.png", {1000, 700}, true},
                 {"wizard-c64-narrow.png", {899, 700}, false}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    window(w.window);
    // A ready and a wrong tool are given so that the saved pictures show a summary line and a mark
    // that needs a look.
    open("c64", States{{"acme/program", kOk}, {"petcat/program", kNotIt}});
    Screen s = screen();
    const auto languages = s.find_text("Languages");
    const auto emulators = s.find_text("Emulators");
    const auto title = s.find_text("Commodore 64 \u00b7 Languages");
    // The positions are compared with each other, so all three texts have to be there before any
    // of them is read.
    ASSERT_TRUE(languages && emulators && title);
    if (w.beside) {
      EXPECT_LT(languages->x + languages->width, title->x) << "the list is left of the header";
      EXPECT_GT(emulators->y, languages->y) << "one step under the other";
    } else {
      EXPECT_LT(languages->y + languages->height, title->y) << "the list is above the header";
      // The same y for both means one row; together with the greater x below, the steps run from
      // left to right.
      EXPECT_EQ(emulators->y, languages->y) << "the steps on one line";
      EXPECT_GT(emulators->x, languages->x);
    }
    zqm_ui::testing::save_shot(s.image(), w.name);
  }
}

// A card keeps 8 on each side of a narrow window: 500 - 16 = 484 and 400 - 16 = 384. A text size
// of 21 is 1.4 times the usual 15, and half of that excess makes the scale 1.2, so the steps' 720
// becomes 864.
TEST_F(SetupFrameView, TheCardsFitTheWindowAndGrowWithTheText) {
  const struct {
    const char* what;
    float text_size;
    toolkit::Size window;
    bool searching;
    float width;
  } cases[] = {
      {"the steps at their own width", 15, kWindow, false, 720},
      {"the steps on a window 500 wide", 15, {500, 700}, false, 484},
      {"half of a larger text's excess counts", 21, {1400, 1000}, false, 864},
      {"the search card", 15, kWindow, true, 620},
      {"the search card on a narrow window", 15, {400, 600}, true, 384},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wb().text_size = c.text_size;
    window(c.window);
    // The second branch is written as an optional so that both have a common type. Empty means
    // still searching, which gives the smaller search card.
    open("amiga", c.searching ? std::nullopt : std::optional<States>(States{}));
    Screen s = screen();
    // The card is recognised by its accent frame. The widest one is taken because smaller frames
    // in that colour may lie inside it.
    const auto card = widest_frame(s, color(wb().theme.accent));
    ASSERT_TRUE(card);
    EXPECT_FLOAT_EQ(card->width, c.width);
    if (!c.searching) {
      const float scale = c.text_size == 21 ? 1.2f : 1.0f;
      // At scale 1.2 the height is 620 x 1.2 = 744, which still fits the window's 1000 - 16 = 984.
      // The search card's height is left unchecked.
      EXPECT_FLOAT_EQ(card->height, std::min(c.window.height - 16, 620 * scale));
    }
  }
}

TEST_F(SetupFrameView, EveryKindShowsItsStepsInTheWindow) {
  // The kind is a string and not a plain character pointer because the picture's name is put
  // together from it.
  for (const std::string kind : {"c64", "mega65", "amiga"}) {
    SCOPED_TRACE(kind);
    open(kind, States{});
    Screen s = screen();
    for (const char* step : {"Languages", "Emulators", "Real hardware", "Test your first program"})
      EXPECT_TRUE(s.find_text(step)) << step;
    // A newly opened wizard stands on its first step, hence the name of the picture.
    zqm_ui::testing::save_shot(s.image(), "wizard-" + kind + "-languages.png");
  }
}

TEST_F(SetupFrameView, TheChooserGreetsAtFirstAndMarksWhatIsSetUpWhenReopened) {
  // The folder differs from machine to machine, so the expected text is worked out here, with no
  // folder chosen, instead of being written down.
  const std::string folder = os::path_text(folders::projects_dir(std::nullopt));
  const struct {
    const char* name;
    bool reopened;
    std::vector<std::string> ready;
    std::string title, introduction, dismiss;
  } forms[] = {
      {"chooser-first-start.png",
       false,
       {},
       "Welcome to Tollix",
       "Write your first program, then run it on an emulator or a real machine. Which machines "
       "would you like to set up?",
       "Later (Esc)"},
      {"chooser-reopened.png",
       true,
       {"c64", "amiga"},
       "Set Up Machines",
       "Tick the machines to set up. One you already set up can be walked again, to add an "
       "emulator or real hardware.",
       "Close (Esc)"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    // Both forms start from the same chooser. The list of ready machines and the flag are then set
    // on it, and the flag switches the title, the introduction and the dismiss button together.
    wb().setup_chooser = setup::first_start_chooser();
    wb().setup_chooser->ready = form.ready;
    wb().setup_chooser->set_up_machines_title = form.reopened;
    Screen s = screen();
    for (const std::string& text :
         {form.title, form.introduction, form.dismiss, "Your projects folder: " + folder,
          std::string("Write Assembly and BASIC, and run it here in an emulator or on a C64 "
                      "Ultimate.")})
      EXPECT_TRUE(s.find_text(text)) << text;
    // The whole run has to match, because the introduction of the reopened form contains the words
    // "already set up" too. One tag is expected for each ready machine: none at the first start,
    // two when reopened.
    const auto marked = std::ranges::count_if(
        painted(s).texts, [](const auto& run) { return run.text == "already set up"; });
    EXPECT_EQ(static_cast<std::size_t>(marked), form.ready.size());
    // The message is only looked at and not run, so the chooser is still open for the next press
    // and the picture.
    const auto dismissed = press_on(s, form.dismiss);
    ASSERT_EQ(dismissed.size(), 1u);
    EXPECT_TRUE(is<message::CloseSetupChooser>(dismissed[0]));
    const auto change = press_on(s, "Change\u2026");
    ASSERT_EQ(change.size(), 1u);
    EXPECT_TRUE(is<message::ChooseProjectsFolder>(change[0]));
    zqm_ui::testing::save_shot(s.image(), form.name);
  }
}

TEST_F(SetupFrameView, TheChooserStartsWithTheKindsInListOrderWhateverTheClicks) {
  wb().setup_chooser = setup::first_start_chooser();
  // Paints the current state afresh, presses, and runs what was sent through update. Each click
  // therefore sees the ticks left by the one before. The count returned tells a button that did
  // nothing from one that acted.
  const auto press = [&](const std::string& text) {
    Screen s = screen();
    auto sent = press_on(s, text);
    for (auto& m : sent) run(std::move(m));
    return sent.size();
  };
  EXPECT_EQ(press("Set up"), 0u) << "nothing ticked: Set up is drawn and does nothing";
  // The summary sentence toggles as the name does.
  EXPECT_EQ(press("Amiga"), 1u);
  EXPECT_EQ(press("Write Assembly and BASIC, and run it here in an emulator or on a C64 "
                  "Ultimate."),
            1u);
  // Amiga was ticked before the Commodore 64, yet the kinds keep their fixed order. A tick only
  // changes the flag beside the name.
  EXPECT_EQ(wb().setup_chooser->kinds,
            (setup::ChooserKinds{{"c64", true}, {"mega65", false}, {"amiga", true}}));
  zqm_ui::testing::save_shot(screen().image(), "chooser-ticked.png");
  // The same button now sends its one message: the chooser closes and the wizard opens on c64, the
  // first ticked kind, with amiga queued behind it.
  EXPECT_EQ(press("Set up"), 1u);
  EXPECT_FALSE(wb().setup_chooser);
  // The wizard is read in the next two lines, so the test has to stop here if none was opened.
  ASSERT_TRUE(wb().setup_wizard);
  EXPECT_EQ(wb().setup_wizard->kind, "c64");
  EXPECT_EQ(wb().setup_wizard->remaining_kinds, std::vector<std::string>{"amiga"});
}

TEST_F(SetupFrameView, TheWizardTakesTheChoosersPlaceUntilItCloses) {
  // Both are set at once, and the view has to paint the wizard alone.
  wb().setup_chooser = setup::first_start_chooser();
  open("mega65", std::nullopt);
  {
    Screen s = screen();
    EXPECT_TRUE(s.find_text("Setting up the MEGA65"));
    EXPECT_FALSE(s.find_text("Welcome to Tollix"));
  }
  // Closing the wizard leaves the chooser's state untouched, so the chooser is what the next
  // painting shows.
  run(message::CloseSetupWizard{});
  ASSERT_FALSE(wb().setup_wizard);
  Screen s = screen();
  EXPECT_TRUE(s.find_text("Welcome to Tollix"));
}

using SetupFrameViewAlone = tollix_test::WorkbenchTest;

// Runs on the plain workbench fixture, where neither a wizard nor a chooser has been put in place.
// Both views demand that the caller has checked this and end the process otherwise.
TEST_F(SetupFrameViewAlone, ReachedWithNothingOpenTheyStop) {
  // In this style the child process runs the test binary anew up to the death statement, instead
  // of going on from a fork of a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text is matched as a pattern against what the dying process writes to its error output, so
  // rewording the message in the view means changing it here too. The cast discards the view,
  // which is never returned.
  EXPECT_DEATH(static_cast<void>(setup::wizard_view(wb())),
               "wizard_view is only reached while the wizard is open");
  EXPECT_DEATH(static_cast<void>(setup::chooser_view(wb())),
               "chooser_view is only reached while the chooser is open");
}

}  // namespace setup_frame_view_test
