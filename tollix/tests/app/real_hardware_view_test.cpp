// The Real hardware step painted offscreen over wizards built here: every connection and drawer
// result line of the C64 Ultimate and the Apollo with and without a saved host, the buttons
// that go quiet while their job runs, the saved-setting lines, the MEGA65's look-ups and its
// manual address form, a heard address that stays only an offer until it is used, and pictures
// of the three machines' steps.
#include "tollix/src/app/setup/real_hardware_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/setup/wizard_steps_view.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/tests/app/machine_setup_fixture.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/view_probes.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace real_hardware_view_test {

namespace cr = machines::connection_result;
namespace dr = machines::drawer_result;
namespace message = tollix_app::message;
namespace st = discovery::tool_state;
using tollix_app::Element;
using tollix_app::WorkbenchMessage;
using tollix_test::press_on;
using tollix_test::Screen;

// What a line means, apart from its colour. RealHardware::color turns it into the theme's colour,
// where Warning is accent_3.
enum class Tone { Muted, Ok, Warning, Danger };

// Besides being called directly, a form such as is<message::SaveWizardHost> is stored in a
// std::function in the typing test, so the parameter stays the plain message variant.
template <class T>
bool is(const WorkbenchMessage& m) {
  return std::holds_alternative<T>(m);
}

// The kind's rows in table order, all missing but those given.
setup::ToolRows rows_of(const std::string& kind,
                        const std::vector<std::pair<std::string, discovery::ToolState>>& states) {
  setup::ToolRows found{{}, kind};
  for (const setup::SetupToolRow& row : setup::setup_tool_rows(kind)) {
    discovery::ToolState state = st::Missing{};
    for (const auto& [key, given] : states) {
      // Keys are the tool and the field joined by a slash, such as "mega65-etherload/program". A
      // key that matches no row of the kind has no effect, and if a key is given twice the later
      // state wins.
      if (key == std::string(row.tool) + "/" + std::string(row.field)) state = given;
    }
    found.rows.push_back(
        {row, state, discovery::known_tool(row.tool, row.field), setup::version_note::Nothing{}});
  }
  return found;
}

// Counts text runs that equal the whole text, so a sentence that merely contains it does not
// count. "Personal:Sources" as a placeholder is therefore told apart from "Tollix's default:
// Personal:Sources.".
long drawn_count(Screen& screen, const std::string& text) {
  const auto runs = tollix_test::painted(screen).texts;
  return std::ranges::count(runs, text, &toolkit::RecordingPainter::TextRun::text);
}

// Whether the text is painted, as a text or as an input's value or placeholder.
bool shows(Screen& screen, const std::string& text) {
  return drawn_count(screen, text) > 0;
}

// The painted texts that begin with the prefix.
std::vector<std::string> drawn_with_prefix(Screen& screen, std::string_view prefix) {
  // Finds lines by how they begin, so a test can also notice one it did not expect, which an exact
  // search could not.
  std::vector<std::string> out;
  for (const auto& run : tollix_test::painted(screen).texts) {
    if (run.text.starts_with(prefix)) out.push_back(run.text);
  }
  return out;
}

class RealHardware : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    // The toolkit's GUI is made ready before the workbench fixture sets itself up.
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
  }
  // A wizard of the kind on its Real hardware step, its rows found, with these tool settings
  // ("tool/field" to value).
  setup::SetupWizard wizard(
      const std::string& kind, const std::vector<std::pair<std::string, std::string>>& saved = {},
      const std::vector<std::pair<std::string, discovery::ToolState>>& states = {}) {
    setup::SetupWizard w;
    w.kind = kind;
    // The window picks its page from this number, and 2 is the Real hardware step. step() below
    // names the page itself and does not depend on it.
    w.step = 2;
    w.tool_rows = rows_of(kind, states);
    for (const auto& [key, value] : saved) {
      // Splits at the slash into the tool and its field, so "apollo/host" becomes
      // saved["apollo"]["host"]. Only saved settings are filled in here; the texts typed into the
      // inputs are separate fields that a test sets itself when it needs them.
      const auto slash = key.find('/');
      w.saved[key.substr(0, slash)][key.substr(slash + 1)] = zqm::json::Value(value);
    }
    return w;
  }
  // The step's body alone, on a page tall enough for all of it.
  Screen step(const setup::SetupWizard& w) {
    // Leaves out the window around the step, so the texts counted here come from the step alone
    // and a button such as Save is not confused with one elsewhere.
    return Screen(
        Element(toolkit::container(
                    setup::setup_steps_view(wb(), w, *w.tool_rows, setup::SetupStep::RealHardware))
                    .padding(toolkit::Padding::all(16))
                    .width(toolkit::Length::fill())
                    .height(toolkit::Length::fill())
                    .style(view_styles::background(wb().theme.bg))),
        {2200, 1300});
  }
  // The whole window with the wizard open.
  Screen window(setup::SetupWizard w, toolkit::Size size = {1024, 900}) {
    // The wizard is moved into the workbench, so the caller's own is used up unless it is taken
    // back, as picture does. The width and height are set to the painted size so that the layout
    // is worked out for the same window.
    wb().setup_wizard = std::move(w);
    wb().window_width = size.width;
    wb().window_height = size.height;
    return Screen(tollix_app::view(wb()), size);
  }
  // A picture of the wizard in the window, for people to look at; the wizard comes back.
  void picture(setup::SetupWizard& w, const std::string& name) {
    {
      // The inner block ends the screen before the wizard it was drawn from is moved out of the
      // workbench again.
      Screen s = window(std::move(w));
      zqm_ui::testing::save_shot(s.image(), name);
    }
    // Moving it back keeps what the wizard holds, including the receiver of a running job, and the
    // reset leaves the workbench without an open wizard for what follows.
    w = std::move(*wb().setup_wizard);
    wb().setup_wizard.reset();
  }
  toolkit::Color color(Tone tone) {
    const theme::ResolvedTheme& th = wb().theme;
    switch (tone) {
      case Tone::Ok:
        return theme::to_toolkit(th.ok);
      case Tone::Warning:
        return theme::to_toolkit(th.accent_3);
      case Tone::Danger:
        return theme::to_toolkit(th.danger);
      // Muted leaves the switch and takes the return below, which also gives the function a value
      // on each path.
      case Tone::Muted:
        break;
    }
    return theme::to_toolkit(th.muted);
  }
  // The line is drawn once, in the tone's colour.
  void expect_line(Screen& screen, const std::string& text, Tone tone) {
    const auto drawn = tollix_test::drawn_text(screen, text);
    // A failed ASSERT leaves only this helper and not the test that called it, so the remaining
    // lines of a case are still looked at. It also has to come before the run's colour is read.
    ASSERT_TRUE(drawn) << "missing: " << text;
    EXPECT_EQ(drawn->run.color, color(tone)) << text;
    EXPECT_EQ(drawn_count(screen, text), 1) << text;
  }
};

// The result chooses the sentence, and the saved host fills the name where the sentence has one.
// Without a host that place stays empty, which gives " answered, but said no: port closed.". The
// Ultimate's success line names the machine instead, so it reads the same with and without a host.
// In the last case the answer contains braces, which must not be filled in a second time.
TEST_F(RealHardware, EveryConnectionResultReadsForItsMachineWithAndWithoutASavedHost) {
  const struct {
    std::string kind;
    std::string host;  // saved; empty for none
    machines::ConnectionTestResult result;
    std::string line;
    Tone tone;
  } cases[] = {
      {"c64", "", cr::NoHost{},
       "No host saved, so there is nothing to test yet. Type the C64 Ultimate's name or address "
       "above.",
       Tone::Muted},
      {"amiga", "", cr::NoHost{},
       "No host saved, so there is nothing to test yet. Type the Apollo's name or address above.",
       Tone::Muted},
      {"c64", "u64.local", cr::Answered{"Ultimate API 0.1"},
       "Your C64 Ultimate answered (Ultimate API 0.1). Only a deploy shows whether a program "
       "runs.",
       Tone::Ok},
      {"c64", "", cr::Answered{"Ultimate API 0.1"},
       "Your C64 Ultimate answered (Ultimate API 0.1). Only a deploy shows whether a program "
       "runs.",
       Tone::Ok},
      {"amiga", "vampire.lan", cr::Answered{"a ping reply"},
       "vampire.lan answered (a ping reply). The Apollo is on the network; only a deploy shows "
       "whether ApolloExplorer is running.",
       Tone::Ok},
      {"amiga", "", cr::Answered{"a ping reply"},
       " answered (a ping reply). The Apollo is on the network; only a deploy shows whether "
       "ApolloExplorer is running.",
       Tone::Ok},
      {"c64", "u64.local", cr::NoAnswer{"connection timed out"},
       "No answer from u64.local (connection timed out). Is the C64 Ultimate on, on the same "
       "network as this PC, and is Tollix allowed on the local network?",
       Tone::Warning},
      {"amiga", "", cr::NoAnswer{"no reply"},
       "No answer from  (no reply). Is the Apollo on, on the same network as this PC, and is "
       "Tollix allowed on the local network?",
       Tone::Warning},
      {"c64", "u64.local", cr::Refused{"HTTP 403 Forbidden"},
       "u64.local answered, but said no: HTTP 403 Forbidden.", Tone::Danger},
      {"amiga", "", cr::Refused{"port closed"}, " answered, but said no: port closed.",
       Tone::Danger},
      {"amiga", "vampire.lan", cr::NotTested{"ping is not installed"},
       "The test itself could not run: ping is not installed", Tone::Danger},
      {"c64", "", cr::NotTested{"no thread"}, "The test itself could not run: no thread",
       Tone::Danger},
      // A machine's answer is shown as it came, braces and all.
      {"c64", "u64.local", cr::Answered{"{host} {name}"},
       "Your C64 Ultimate answered ({host} {name}). Only a deploy shows whether a program runs.",
       Tone::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string tool = c.kind == "c64" ? "c64-ultimate" : "apollo";
    // No setting at all is saved when the host is empty, instead of saving an empty one. The typed
    // text is kept equal to the saved host here; the test of the status lines is where the two
    // differ.
    auto w = c.host.empty() ? wizard(c.kind) : wizard(c.kind, {{tool + "/host", c.host}});
    w.host_text = c.host;
    w.connection_result = c.result;
    Screen s = step(w);
    expect_line(s, c.line, c.tone);
  }
}

// A found or missing drawer is named from the saved setting, or from the default when that is
// absent or blank. A missing volume is named from the result instead, and the volumes it lists are
// joined with a comma and a space.
TEST_F(RealHardware, EveryDrawerResultNamesTheSavedDrawerOrTheDefault) {
  const struct {
    std::optional<std::string> drawer;  // saved
    machines::DrawerCheckResult result;
    std::string line;
    Tone tone;
  } cases[] = {
      {std::nullopt, dr::NoHost{},
       "Save the Apollo's host above first: the check asks the machine.", Tone::Muted},
      {"Work:Code", dr::DrawerFound{}, "Work:Code is there.", Tone::Ok},
      {std::nullopt, dr::DrawerFound{}, "Personal:Sources is there.", Tone::Ok},
      // Only white space is no drawer.
      {"  \t", dr::DrawerFound{}, "Personal:Sources is there.", Tone::Ok},
      {"Games:New", dr::VolumeMissing{"Games", {"Work", "System", "Personal"}},
       "The Apollo has no volume called Games:. It has Work, System, Personal.", Tone::Warning},
      {"Games:New", dr::VolumeMissing{"Games", {"Work"}},
       "The Apollo has no volume called Games:. It has Work.", Tone::Warning},
      {"Work:Code", dr::DrawerMissing{},
       "Work:Code does not exist on the Apollo. Create it there, or type the drawer varadad "
       "watches.",
       Tone::Warning},
      {std::nullopt, dr::DrawerMissing{},
       "Personal:Sources does not exist on the Apollo. Create it there, or type the drawer "
       "varadad watches.",
       Tone::Warning},
      {std::nullopt, dr::NotListening{},
       "The Apollo answered, but ApolloExplorer is not listening. Start it on the Amiga and "
       "check again.",
       Tone::Warning},
      {"Work:Code", dr::NoAnswer{"connection refused"},
       "No answer from the Apollo (connection refused). Is it on and on this network?",
       Tone::Warning},
      {std::nullopt, dr::Failed{"no thread"}, "The check itself could not run: no thread",
       Tone::Danger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The host is saved in each case, even the one whose result is NoHost, so the sentence is
    // shown to follow the result and not a fresh look at the settings.
    std::vector<std::pair<std::string, std::string>> saved{{"apollo/host", "vampire.lan"}};
    if (c.drawer) saved.emplace_back("apollo/drawer", *c.drawer);
    auto w = wizard("amiga", saved);
    w.drawer_result = c.result;
    Screen s = step(w);
    expect_line(s, c.line, c.tone);
  }
}

TEST_F(RealHardware, TheStatusLinesDescribeTheSavedSettingsNotTheTypedText) {
  // Nothing saved: no result lines, the default drawer, and the Apollo's second introduction.
  {
    // A drawer of three spaces counts as none, so the line about the default appears and not one
    // that says "Saved:".
    auto w = wizard("amiga", {{"apollo/drawer", "   "}});
    // Typing a host is not saving it: the input shows typed.lan while the status line goes on
    // saying that no host is saved.
    w.host_text = "typed.lan";
    Screen s = step(w);
    expect_line(s, "No host saved yet.", Tone::Muted);
    expect_line(s, "Tollix's default: Personal:Sources.", Tone::Muted);
    EXPECT_TRUE(shows(s, "Your Apollo"));
    EXPECT_TRUE(shows(s, "typed.lan")) << "the input shows what was typed";
    EXPECT_FALSE(shows(s, "e.g. 192.168.1.50")) << "no placeholder over text";
    EXPECT_TRUE(shows(s,
                      "ApolloExplorer must be running on the Amiga: Tollix sends your "
                      "program through it when you deploy."));
    EXPECT_TRUE(shows(s, "Personal:Sources")) << "the drawer's placeholder";
    // Both labels belong to running jobs, and this wizard holds no receiver for either.
    EXPECT_FALSE(shows(s, "Testing\u2026") || shows(s, "Checking\u2026"));
    picture(w, "wizard-amiga-hardware-empty.png");
  }
  // Saved values, with other texts typed over them.
  {
    // The saved host has a space on each side, and the line below shows it trimmed: "Saved:
    // vampire.lan.".
    auto w = wizard("amiga", {{"apollo/host", " vampire.lan "}, {"apollo/drawer", "Work:Code"}});
    w.host_text = "other.lan";
    w.drawer_text = "Work:Other";
    Screen s = step(w);
    expect_line(s, "Saved: vampire.lan. Settings \u25b8 Machine shows the same setting.",
                Tone::Muted);
    expect_line(s, "Saved: Work:Code. Settings \u25b8 Machine shows the same setting.",
                Tone::Muted);
    EXPECT_TRUE(shows(s, "other.lan") && shows(s, "Work:Other"));
  }
  // The C64 ends after its host: no drawer, no ApolloExplorer.
  auto w = wizard("c64", {{"apollo/drawer", "Work:Code"}});
  Screen s = step(w);
  EXPECT_TRUE(shows(s, "Your C64 Ultimate"));
  EXPECT_TRUE(shows(s, "e.g. c64u.local"));
  EXPECT_TRUE(
      shows(s, "Turn the machine on and connect it to the same Wi-Fi or network as this PC."));
  for (const char* absent : {"Deploy drawer", "Check drawer", "Tollix's default: Personal:Sources.",
                             "Saved: Work:Code. Settings \u25b8 Machine shows the same setting."})
    EXPECT_FALSE(shows(s, absent)) << absent;
  // One Save belongs to the host. The Apollo's step has a second one for its drawer, which the
  // next test presses by its index.
  EXPECT_EQ(drawn_count(s, "Save"), 1);
}

TEST_F(RealHardware, TestAndCheckSendUntilTheirJobRunsAndThenNothing) {
  const struct {
    const char* idle;
    const char* running;
  } buttons[] = {{"Test connection", "Testing\u2026"}, {"Check drawer", "Checking\u2026"}};
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running" : "idle");
    auto w = wizard("amiga", {{"apollo/host", "vampire.lan"}});
    // The channels are made in both rounds and their senders live until the round ends. Nothing is
    // sent on them; what marks a job as running is that the wizard holds the receiving end.
    auto connection = jobs::channel<machines::ConnectionTestResult>();
    auto drawer = jobs::channel<machines::DrawerCheckResult>();
    if (running) {
      w.connection_test = std::move(connection.second);
      w.drawer_check = std::move(drawer.second);
    }
    Screen s = step(w);
    for (const auto& b : buttons) {
      // The two labels take each other's place, so the one that belongs to the other state must
      // not be drawn at all.
      EXPECT_FALSE(shows(s, running ? b.idle : b.running));
      const auto sent = press_on(s, running ? b.running : b.idle);
      if (running) {
        // A press on the running label is tried for real, because a button that only looked quiet
        // could still start a second job.
        EXPECT_TRUE(sent.empty()) << b.running << " sent something";
        continue;
      }
      ASSERT_EQ(sent.size(), 1u) << b.idle;
      EXPECT_TRUE(std::string(b.idle) == "Test connection"
                      ? is<message::TestWizardConnection>(sent[0])
                      : is<message::CheckApolloDrawer>(sent[0]));
    }
    // Saving stays possible while a job runs: the host row's Save, then the drawer's.
    auto host_save = press_on(s, "Save", 0);
    ASSERT_EQ(host_save.size(), 1u);
    EXPECT_TRUE(is<message::SaveWizardHost>(host_save[0]));
    auto drawer_save = press_on(s, "Save", 1);
    ASSERT_EQ(drawer_save.size(), 1u);
    // The drawer's Save sends a message to validate the text, where the host's Save sends one to
    // save it, so the two buttons are not interchangeable.
    EXPECT_TRUE(is<message::ValidateApolloDrawer>(drawer_save[0]));
    if (running) picture(w, "wizard-amiga-hardware-running.png");
  }
}

// The inputs are found by their placeholders, which works because nothing has been typed yet. For
// the Apollo that is the drawer's input, since the host's is of the same sort as the C64's.
TEST_F(RealHardware, TypingEditsTheTextAndEnterSavesIt) {
  const struct {
    std::string kind;
    std::string placeholder;
    std::function<bool(const WorkbenchMessage&)> edited;  // carries "a"
    std::function<bool(const WorkbenchMessage&)> saved;
  } inputs[] = {
      {"c64", "e.g. c64u.local",
       [](const WorkbenchMessage& m) {
         return is<message::EditWizardHost>(m) && std::get<message::EditWizardHost>(m).text == "a";
       },
       is<message::SaveWizardHost>},
      {"amiga", "Personal:Sources",
       [](const WorkbenchMessage& m) {
         return is<message::EditWizardApolloDrawer>(m) &&
                std::get<message::EditWizardApolloDrawer>(m).text == "a";
       },
       is<message::ValidateApolloDrawer>},
      {"mega65", "fe80::1234:56ff:fe78:9abc%en0",
       [](const WorkbenchMessage& m) {
         return is<message::EditWizardMega65Address>(m) &&
                std::get<message::EditWizardMega65Address>(m).text == "a";
       },
       is<message::SaveMega65Address>},
  };
  for (const auto& c : inputs) {
    SCOPED_TRACE(c.placeholder);
    auto w = wizard(c.kind);
    // Needed only for the MEGA65, whose address input is drawn just while the manual form is open.
    // It is set for the other kinds as well to keep the loop simple.
    w.manual_address_open = true;
    Screen s = step(w);
    const auto at = tollix_test::drawn_text(s, c.placeholder);
    ASSERT_TRUE(at);
    // The baseline is the line the letters stand on, so a point 2 to the right and 4 up falls on
    // the text itself and puts the focus in its input.
    s.click({at->run.baseline.x + 2, at->run.baseline.y - 4});
    // Drops whatever the click sent, so that the messages read next come from the typing.
    s.take_messages();
    s.type("a");
    auto typed = s.messages();
    ASSERT_FALSE(typed.empty());
    // Only the last message is looked at, as a key press may send others before the edit. Enter
    // below is held to exactly one message.
    EXPECT_TRUE(c.edited(typed.back())) << typed.back().index();
    s.key(toolkit::NamedKey::Enter);
    auto entered = s.messages();
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_TRUE(c.saved(entered[0]));
  }
}

TEST_F(RealHardware, TheMega65sLookUpShowsWhatWasHeard) {
  using Lookup = mega65_connection::ListenResult;
  // The look-up has three outcomes besides not having run: a list with addresses, an empty list,
  // and an error. An empty list is a muted line and an error a red one, so quiet machines are not
  // reported as a failure. A null shot means that no picture is saved.
  const struct {
    const char* what;
    bool listening;
    std::optional<Lookup> lookup;
    std::vector<std::pair<std::string, Tone>> lines;
    std::vector<std::string> heard;
    const char* shot;
  } cases[] = {
      {"before any look-up", false, std::nullopt, {}, {}, "wizard-mega65-hardware.png"},
      {"while listening", true, std::nullopt, {}, {}, "wizard-mega65-hardware-listening.png"},
      {"nothing heard",
       false,
       Lookup(std::vector<std::string>{}),
       {{"Nothing answered in three seconds. That's not an error: the MEGA65 may be off, on "
         "another network, or quiet. Deploying still tries.",
         Tone::Muted}},
       {},
       "wizard-mega65-hardware-nothing-heard.png"},
      {"two heard, in the order heard",
       false,
       Lookup(std::vector<std::string>{"fe80::9%eth0", "fe80::2%wlan0"}),
       {{"Found a MEGA65 on the network. Only a deploy shows whether a transfer works.", Tone::Ok}},
       {"fe80::9%eth0", "fe80::2%wlan0"},
       nullptr},
      {"a failed look-up",
       false,
       Lookup(std::unexpected(std::string("no interface could join the group"))),
       {{"The check itself could not run: no interface could join the group", Tone::Danger}},
       {},
       "wizard-mega65-hardware-failed.png"},
  };
  // The two fixed sentences, used to check that a case shows none but its own. The failure line is
  // not among them because its ending changes with the reason.
  const std::vector<std::string> every_line = {
      "Nothing answered in three seconds. That's not an error: the MEGA65 may be off, on "
      "another network, or quiet. Deploying still tries.",
      "Found a MEGA65 on the network. Only a deploy shows whether a transfer works."};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = wizard("mega65");
    auto listener = jobs::channel<machine_jobs::NetworkCheckAnswer>();
    // Holding the receiver is what makes the step show that it is listening. The listening case
    // has no result yet, so neither sentence may appear.
    if (c.listening) w.network_check = std::move(listener.second);
    w.network_result = c.lookup;
    Screen s = step(w);
    // The hint about network access is expected in each state, also after machines were heard,
    // because the look-up does not replace it.
    expect_line(s,
                "Turn the MEGA65 on and connect it to the same network as this PC. Then press "
                "SHIFT + \u00a3 on the MEGA65 to switch on its network access; without it, Tollix "
                "can't reach the machine.",
                Tone::Warning);
    EXPECT_TRUE(shows(s, "Finding your machine"));
    for (const auto& [text, tone] : c.lines) expect_line(s, text, tone);
    for (const std::string& text : every_line) {
      // For "nothing heard" the first sentence is listed and so skipped here, and the second must
      // be absent. Before a look-up both must be absent.
      if (std::ranges::none_of(c.lines, [&](const auto& l) { return l.first == text; })) {
        EXPECT_FALSE(shows(s, text)) << text;
      }
    }
    EXPECT_FALSE(shows(s, c.listening ? "Look for my MEGA65" : "Listening for a MEGA65\u2026"));
    const auto look =
        press_on(s, c.listening ? "Listening for a MEGA65\u2026" : "Look for my MEGA65");
    // While listening the button keeps its place under its other label and sends nothing, so a
    // second look-up cannot be started from it.
    EXPECT_EQ(look.size(), c.listening ? 0u : 1u);
    if (!look.empty()) {
      EXPECT_TRUE(is<message::ListenForMega65>(look[0]));
    }

    // One button per address heard, each carrying its own.
    EXPECT_EQ(drawn_count(s, "Use this address"), static_cast<long>(c.heard.size()));
    for (std::size_t i = 0; i < c.heard.size(); ++i) {
      EXPECT_TRUE(shows(s, c.heard[i]));
      // The buttons have the same label, so they are told apart by their index, which has to
      // follow the order heard. For the second one the message must carry fe80::2%wlan0 and not
      // the first address.
      const auto used = press_on(s, "Use this address", i);
      ASSERT_EQ(used.size(), 1u);
      ASSERT_TRUE(is<message::UseFoundMega65Address>(used[0]));
      EXPECT_EQ(std::get<message::UseFoundMega65Address>(used[0]).address, c.heard[i]);
    }
    // The transport tools' two cards, mega65_ftp's too.
    for (const char* card :
         {"Transport tools", "Send a program to your MEGA65", "Copy files to its SD card"})
      EXPECT_TRUE(shows(s, card)) << card;
    if (c.shot) picture(w, c.shot);
  }
}

// A saved address turns automatic discovery off, so with the form hidden a warning has to say so.
// With the form open the same fact becomes a muted line that tells how to go back. White space
// alone counts as no address and brings no warning.
TEST_F(RealHardware, TheManualAddressFormShowsOrHidesWithAndWithoutASavedAddress) {
  const struct {
    const char* what;
    bool open;
    std::optional<std::string> saved;
    std::vector<std::pair<std::string, Tone>> lines;
    std::vector<std::string> shown, absent;
    std::string toggle;
  } cases[] = {
      {"hidden, nothing saved: only its button",
       false,
       std::nullopt,
       {},
       {},
       {"Manual address", "Hide the manual address", "fe80::1234:56ff:fe78:9abc%en0"},
       "Set the address by hand\u2026"},
      {"hidden with a saved address, which it names",
       false,
       "fe80::2%eth0",
       {{"A manual address is set: fe80::2%eth0. Automatic discovery is not used.", Tone::Warning}},
       {},
       {"Manual address", "Hide the manual address"},
       "Set the address by hand\u2026"},
      {"hidden with only white space saved",
       false,
       " \t ",
       {},
       {},
       {"Manual address"},
       "Set the address by hand\u2026"},
      {"shown, nothing saved",
       true,
       std::nullopt,
       {{"Empty: Tollix finds the machine by itself (recommended).", Tone::Muted}},
       {"Manual address", "fe80::1234:56ff:fe78:9abc%en0"},
       {"Set the address by hand\u2026"},
       "Hide the manual address"},
      {"shown with a saved address",
       true,
       "fe80::2%eth0",
       {{"Saved: fe80::2%eth0. Clear it and press Save to go back to automatic.", Tone::Muted}},
       {"Manual address", "fe80::2%eth0"},
       {"Set the address by hand\u2026",
        "A manual address is set: fe80::2%eth0. Automatic discovery is not used."},
       "Hide the manual address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto w =
        c.saved ? wizard("mega65", {{"mega65-etherload/address", *c.saved}}) : wizard("mega65");
    w.manual_address_open = c.open;
    // The input is filled as well as the setting, because the form draws the typed text and the
    // status line the saved one.
    if (c.saved) w.address_text = *c.saved;
    Screen s = step(w);
    // The saved-address lines are exactly those listed.
    std::vector<std::string> expected;
    for (const auto& [text, tone] : c.lines) {
      expect_line(s, text, tone);
      expected.push_back(text);
    }
    std::vector<std::string> drawn;
    // Collects by beginning and compares the whole list, so a second or wrong status line fails
    // even if the expected one is there. With the form open and nothing saved, for instance, only
    // the line that begins with "Empty: " may be found.
    for (const char* prefix : {"A manual address is set", "Saved: ", "Empty: "})
      std::ranges::copy(drawn_with_prefix(s, prefix), std::back_inserter(drawn));
    EXPECT_EQ(drawn, expected);
    for (const std::string& text : c.shown) EXPECT_TRUE(shows(s, text)) << text;
    for (const std::string& text : c.absent) EXPECT_FALSE(shows(s, text)) << text;
    const auto toggled = press_on(s, c.toggle);
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_TRUE(is<message::ToggleManualMega65Address>(toggled[0]));
    // The form's Save exists only while the form is open. Pressing the toggle just before sends a
    // message but does not change the wizard, so the same screen can still be used.
    if (c.open) {
      const auto saved = press_on(s, "Save");
      ASSERT_EQ(saved.size(), 1u);
      EXPECT_TRUE(is<message::SaveMega65Address>(saved[0]));
    }
  }
}

// The wizard reading and writing a real shared setup file.
class RealHardwareSaved : public tollix_test::MachineSetup {
 protected:
  void SetUp() override {
    toolkit::testing::ensure_gui();
    MachineSetup::SetUp();
  }
  // Draws the workbench's own wizard as it stands, without moving one in, because these tests
  // change it by running messages. A screen shows the state from when it was made, so a new one is
  // taken after a change.
  Screen window() {
    wb().window_width = 1024;
    wb().window_height = 1100;
    return Screen(tollix_app::view(wb()), {1024, 1100});
  }
};

TEST_F(RealHardwareSaved, AHeardAddressIsOnlyOfferedUntilTheUserPicksIt) {
  open("mega65");
  // Puts in rows that are all missing, so the step does not depend on which tools the computer
  // running the test has.
  wizard().tool_rows = rows_of("mega65", {});
  wizard().step = 2;
  // Cleared so that a status seen after the look-up can only have come from handling its answer.
  wb().status.reset();
  // A look-up hears two machines; anyone on the network could have announced either.
  auto [sender, receiver] = jobs::channel<machine_jobs::NetworkCheckAnswer>();
  wizard().network_check = std::move(receiver);
  // The answer is put in the channel before the poll, so no thread or waiting is needed: poll_jobs
  // finds it ready and moves it into network_result.
  ASSERT_TRUE(sender.send(std::vector<std::string>{"fe80::9%eth0", "fe80::2%wlan0"}));
  setup::poll_jobs(wb());
  ASSERT_TRUE(wizard().network_result);
  {
    Screen s = window();
    EXPECT_TRUE(s.messages().empty()) << "drawing the answer sends nothing";
    EXPECT_TRUE(shows(s, "fe80::9%eth0") && shows(s, "fe80::2%wlan0"));
  }
  // From here on come the places that a pick would change: the shared file, the setting, the typed
  // text, the open form and the status line. Hearing an address must leave them alone, or a deploy
  // could go to a machine nobody chose.
  EXPECT_FALSE(std::filesystem::exists(wb().shared_setup_path)) << "nothing written";
  EXPECT_FALSE(settings_map::get_str_alt(wizard(), "mega65-etherload", "address"));
  EXPECT_EQ(wizard().address_text, "");
  EXPECT_FALSE(wizard().manual_address_open);
  EXPECT_FALSE(wb().status);

  // The second one, used: saved, in the form, which opens on it.
  {
    Screen s = window();
    // Index 1 is the second address heard. Picking that one shows that the choice is followed,
    // where the first could also have come from a habit of taking the top entry.
    auto used = press_on(s, "Use this address", 1);
    ASSERT_EQ(used.size(), 1u);
    // Pressing only yields the message; running it is what saves the address and opens the form.
    run(std::move(used[0]));
  }
  // The address is kept with the default machine of the MEGA65 kind in the shared setup, so it is
  // looked up there and not only in the wizard.
  EXPECT_EQ(default_of(setup_store::MachineKind::mega65)->address, "fe80::2%wlan0");
  EXPECT_EQ(status(), tollix_test::info("MEGA65: Tollix will deploy to fe80::2%wlan0"));
  Screen s = window();
  EXPECT_TRUE(shows(s, "Saved: fe80::2%wlan0. Clear it and press Save to go back to automatic."));
  EXPECT_TRUE(shows(s, "Hide the manual address"));
  zqm_ui::testing::save_shot(s.image(), "wizard-mega65-hardware-used.png");

  // Cleared and saved: back to finding the machine.
  run(message::EditWizardMega65Address{""});
  // Save takes the text as last edited, so the edit has to run first. An empty text removes the
  // address instead of storing an empty one, which is why the check below expects no value.
  run(message::SaveMega65Address{});
  EXPECT_FALSE(default_of(setup_store::MachineKind::mega65)->address);
  Screen cleared = window();
  EXPECT_TRUE(shows(cleared, "Empty: Tollix finds the machine by itself (recommended)."));
}

// Saves images of complete windows in typical states. Only a title or a single line is checked in
// each, as the exact texts and colours are covered by the tests above.
TEST_F(RealHardware, PicturesOfEachMachinesStep) {
  {
    auto w = wizard("c64", {{"c64-ultimate/host", "u64.local"}});
    w.host_text = "u64.local";
    w.connection_result = cr::Answered{"Ultimate API 0.1"};
    Screen s = window(std::move(w));
    EXPECT_TRUE(shows(s, "Commodore 64 \u00b7 Real hardware"));
    zqm_ui::testing::save_shot(s.image(), "wizard-c64-hardware.png");
  }
  {
    // The saved drawer is on a volume that the result reports missing, so the picture has a good
    // connection line and a warning about the drawer together.
    auto w = wizard("amiga", {{"apollo/host", "vampire.lan"}, {"apollo/drawer", "Games:New"}});
    w.host_text = "vampire.lan";
    w.drawer_text = "Games:New";
    w.connection_result = cr::Answered{"a ping reply"};
    w.drawer_result = dr::VolumeMissing{"Games", {"Work", "System", "Personal"}};
    Screen s = window(std::move(w));
    EXPECT_TRUE(shows(s, "Amiga \u00b7 Real hardware"));
    zqm_ui::testing::save_shot(s.image(), "wizard-amiga-hardware.png");
  }
  {
    // As the window first shows it, before a look-up.
    Screen s = window(wizard("mega65"), {1024, 768});
    EXPECT_TRUE(shows(s, "Look for my MEGA65"));
    zqm_ui::testing::save_shot(s.image(), "wizard-mega65-hardware-window.png");
  }
  {
    // After a look-up that heard nothing, with the manual address form opened.
    auto w = wizard("mega65");
    // An empty list is a finished look-up that heard nothing, which differs from leaving the
    // result unset as in the picture before.
    w.network_result = std::vector<std::string>{};
    w.manual_address_open = true;
    Screen s = window(std::move(w), {1024, 768});
    EXPECT_TRUE(shows(s, "Empty: Tollix finds the machine by itself (recommended)."));
    zqm_ui::testing::save_shot(s.image(), "wizard-mega65-hardware-manual-window.png");
  }
  // The saved address is one of the two heard, and etherload is found while the kind's other rows
  // stay missing, so offers, the open form and both kinds of tool card appear in one picture.
  auto w = wizard("mega65", {{"mega65-etherload/address", "fe80::9%eth0"}},
                  {{"mega65-etherload/program", st::Ok{"/opt/m65connect/etherload", "2.5"}}});
  w.network_result = std::vector<std::string>{"fe80::9%eth0", "fe80::2%wlan0"};
  w.manual_address_open = true;
  w.address_text = "fe80::9%eth0";
  // Taller than the other MEGA65 windows, to make room for the heard addresses and the open form
  // in one image.
  Screen s = window(std::move(w), {1024, 1300});
  EXPECT_TRUE(shows(s, "MEGA65 \u00b7 Real hardware"));
  zqm_ui::testing::save_shot(s.image(), "wizard-mega65-hardware-heard.png");
}

}  // namespace real_hardware_view_test
