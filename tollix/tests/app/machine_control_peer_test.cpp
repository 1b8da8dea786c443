// Machine control end to end against stand-ins: the workbench's actions on a loopback C64
// Ultimate (its 64 KiB, its command words in order, its X-Password check, a screen that comes
// back wrong, a machine that drops the connection when switched off) and MEGA65 resets through
// a stand-in etherload that records its arguments.
#include <gtest/gtest.h>

#include <fstream>

#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/machines/c64u_remote.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"

namespace machine_control_peer_test {

using tollix_app::StatusLine;
using tollix_app::message::MachineAction;
namespace fs = std::filesystem;

constexpr MachineAction kReset{0, 0};
constexpr MachineAction kMenuButton{0, 2};
constexpr MachineAction kCleanStart{0, 6};
constexpr MachineAction kPowerOff{0, 5};
// Kind 1 is a toggle: the paused flag picks the word, so false sends "pause" and true sends
// "resume".
constexpr MachineAction kTogglePause{1, 0};
// Kind 2 follows the active target: on a C64 Ultimate it sends the same words as kReset, on a
// MEGA65 it does what kMega65Mode does.
constexpr MachineAction kResetAny{2, 0};
// For kind 3 the command is the mode: 1 ends up as etherload's -5 and 0 as its -4.
constexpr MachineAction kMega65Mode{3, 1};
constexpr MachineAction kC64Mode{3, 0};

class MachineControlPeer : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // The fixture keeps its own handle on the keychain, so ultimate_at can add a password after
    // the workbench has been given it.
    keychain_ = std::make_shared<setup_test::MemoryKeychain>();
    wb().keychain = keychain_;
    wb().shared_setup_path = home_ / "shared-setup.json";
  }

  // A project whose one target runs on `run_target`, its own settings as given.
  void open_target(const std::string& run_target, zqm::json::Object settings = {}) {
    project::Target target;
    target.name = "hardware";
    // Only the etherload run target gives a mega65 machine; any other name falls back to c64.
    target.machine = run_target == "mega65-etherload" ? "mega65" : "c64";
    target.toolchain = "acme";
    target.run_target = run_target;
    target.entry = "main.asm";
    // The settings sit under the run target's own name, for example {"host": ...} under
    // "c64-ultimate". With none given the key is left out altogether.
    if (!settings.empty()) target.settings[run_target] = zqm::json::Value(std::move(settings));
    wb().project = project::OpenProject{
        home_ / "game", project::ProjectManifest{1, "game", "hardware", {target}, {}}};
    // This must equal the target's name above, since the active target is named by string.
    wb().active_target = "hardware";
  }
  // The temporary stream truncates the file and closes at the end of the statement, so a second
  // call replaces the whole setup and the text is on disk before the next action.
  void write_setup(const std::string& text) { std::ofstream(wb().shared_setup_path) << text; }
  // One C64 Ultimate, the default of its kind, at the stand-in's address, its password in the
  // keychain.
  void ultimate_at(const std::string& host, const std::string& password) {
    // The flag continues the JSON right after the address's closing quote, which is why it begins
    // with a comma: the entry ends in "address": "HOST", "has_password": true.
    const std::string flag = password.empty() ? "" : R"(, "has_password": true)";
    write_setup(setup_test::setup_file(
        {setup_test::machine("m1", "Desk", "c64u", R"(, "address": ")" + host + "\"" + flag)},
        R"({"c64u": "m1"})"));
    // An empty password leaves an earlier keychain entry in place. After "guess" and then "", the
    // keychain still holds "guess" under m1, and only the missing has_password flag says that
    // there is none to send.
    if (!password.empty()) keychain_->passwords["m1"] = password;
  }

  void act(MachineAction action) {
    static_cast<void>(
        runner_.run(tollix_app::update(wb(), tollix_app::message::MachineAction{action})));
  }
  // Ticks until the running request has answered.
  bool settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wb().machine_request) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // A reply is taken from the request slot only when a Tick is handled, so waiting without
      // ticking would run into the deadline.
      static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // With no status set this yields a default line, so a comparison fails with readable values
  // instead of reading an empty optional.
  StatusLine status() const { return wb_->status.value_or(StatusLine{}); }
  // The Power Off question answered Yes, as the confirmation dialog sends it.
  void accept_power_off(const std::string& host) {
    // Puts the question in place directly rather than through the menu, so the host in it is the
    // caller's and no Power Off action is needed first.
    wb().confirm = machine_control::power_off_question(host);
    static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::AcceptConfirm{})));
  }

  std::shared_ptr<setup_test::MemoryKeychain> keychain_;
};

std::string done(const std::string& what) {
  return "C64 Ultimate " + what;
}

// The command words sent since `seen` requests: "PUT /v1/machine:reset | 0" is "reset".
std::vector<std::string> words_since(const machine_test::UltimateServer& server,
                                     std::size_t& seen) {
  const std::vector<std::string> all = server.requests();
  const std::string put = "PUT /v1/machine:";
  std::vector<std::string> words;
  // The prefix is 16 characters long, so in "PUT /v1/machine:reset | 0" the search starts at 16,
  // finds the space at 21 and takes 5 characters. Starting at 0 would find the space after PUT
  // instead. Requests with another method or path are skipped.
  for (std::size_t i = seen; i < all.size(); ++i) {
    if (all[i].starts_with(put))
      words.push_back(all[i].substr(put.size(), all[i].find(' ', put.size()) - put.size()));
  }
  // Moves past every request, skipped ones included, so the next call reports only what came
  // later.
  seen = all.size();
  return words;
}

TEST_F(MachineControlPeer, EachCommandSendsItsWordsAndSetsThePausedState) {
  const machine_test::UltimateServer server("letmein");
  ASSERT_EQ(server.failure(), "");
  ultimate_at(server.host(), "letmein");
  open_target("c64-ultimate");
  const std::string host = server.host();
  const struct {
    MachineAction action;
    bool paused_before;
    std::vector<std::string> words;
    std::string text;
    bool paused_after;
  } cases[] = {
      {kTogglePause, false, {"pause"}, done("paused (" + host + ")"), true},
      {kMenuButton,
       true,
       {"menu_button"},
       done("menu button pressed (" + host + ") \u2014 press it again to leave the menu"),
       true},
      {kTogglePause, true, {"resume"}, done("resumed (" + host + ")"), false},
      {kMenuButton,
       false,
       {"menu_button"},
       done("menu button pressed (" + host + ") \u2014 press it again to leave the menu"),
       false},
      // A reset always resumes, paused or not.
      {kReset, true, {"reset", "resume"}, done("reset (" + host + ")"), false},
      {kResetAny, false, {"reset", "resume"}, done("reset (" + host + ")"), false},
      {MachineAction{0, 1}, true, {"reboot"}, done("rebooted (" + host + ")"), false},
  };
  // Nothing has been sent before the loop, so the first row counts from the start of the server's
  // record. The later rows share that server and rely on this index to see only their own words.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    // Gives each row its own starting state, whatever the row before left behind.
    wb().machine_paused = c.paused_before;
    act(c.action);
    EXPECT_EQ(status().level, tollix_app::kWarning) << c.text << ": the progress text first";
    ASSERT_TRUE(settle()) << c.text;
    EXPECT_EQ(status(), (StatusLine{c.text, tollix_app::kInfo}));
    EXPECT_EQ(wb().machine_paused, c.paused_after) << c.text;
    EXPECT_EQ(words_since(server, seen), c.words) << c.text;
  }
  for (const std::string& heard : server.passwords()) EXPECT_EQ(heard, "matches");
  EXPECT_EQ(server.log().find("letmein"), std::string::npos) << "no password lands in a log";
  EXPECT_EQ(status().text.find("letmein"), std::string::npos);
}

TEST_F(MachineControlPeer, AWrongPasswordIsRefusedAndNonePassesNoHeader) {
  const machine_test::UltimateServer server("letmein");
  ASSERT_EQ(server.failure(), "");
  ultimate_at(server.host(), "guess");
  open_target("c64-ultimate");
  accept_power_off(server.host());
  ASSERT_TRUE(settle());
  EXPECT_EQ(status().level, tollix_app::kError);
  EXPECT_TRUE(status().text.starts_with("C64 Ultimate (" + server.host() + ") refused Power Off: "))
      << status().text;
  EXPECT_EQ(status().text.find("guess"), std::string::npos);
  EXPECT_FALSE(wb().machine_paused);
  // Exactly one entry: a refused password is not tried again.
  EXPECT_EQ(server.passwords(), std::vector<std::string>{"differs"});

  ultimate_at(server.host(), "");
  act(kTogglePause);
  ASSERT_TRUE(settle());
  // Only the last entry counts here, as "differs" from the first half is still at the front of the
  // list.
  EXPECT_EQ(server.passwords().back(), "none") << "no password, no header";
}

// A project's target may name a host of its own: the default machine's password does not go
// there, and the device's refusal says why; the machine's own address, named by the target,
// still gets it.
TEST_F(MachineControlPeer, AHostTheTargetNamesGetsNoPasswordOfTheMachine) {
  // Both servers expect the same password, so one sent to the wrong host would show up there as
  // "matches" rather than "none".
  const machine_test::UltimateServer desk("letmein");
  const machine_test::UltimateServer elsewhere("letmein");
  ASSERT_EQ(desk.failure(), "");
  ASSERT_EQ(elsewhere.failure(), "");
  ultimate_at(desk.host(), "letmein");
  zqm::json::Object own{{"host", zqm::json::Value(elsewhere.host())}};
  open_target("c64-ultimate", own);
  act(kReset);
  ASSERT_TRUE(settle());
  // A single entry also shows that the refused reset was not followed by its resume.
  EXPECT_EQ(elsewhere.passwords(), std::vector<std::string>{"none"}) << elsewhere.log();
  EXPECT_TRUE(desk.requests().empty());
  EXPECT_EQ(status(),
            (StatusLine{"C64 Ultimate (" + elsewhere.host() +
                            ") refused Reset: the device refused the request without a password "
                            "\u2014 the target names its own host, and passwords go only to a "
                            "named machine's address",
                        tollix_app::kError}));

  // The spaces around the address show that it is trimmed before it is compared with the machine's
  // own, and that the request still reaches it.
  zqm::json::Object same{{"host", zqm::json::Value(" " + desk.host() + " ")}};
  open_target("c64-ultimate", same);
  act(kReset);
  ASSERT_TRUE(settle());
  EXPECT_EQ(status(), (StatusLine{done("reset (" + desk.host() + ")"), tollix_app::kInfo}));
  // Two entries for one action, because a reset sends "reset" and then "resume".
  EXPECT_EQ(desk.passwords(), (std::vector<std::string>{"matches", "matches"}));
}

TEST_F(MachineControlPeer, PowerOffOnAMachineThatDropsTheConnectionIsDone) {
  const machine_test::UltimateServer server("", 0, {"--drop-poweroff"});
  ASSERT_EQ(server.failure(), "");
  ultimate_at(server.host(), "");
  open_target("c64-ultimate");
  // Starts as paused so that the false checked below can only come from the power off.
  wb().machine_paused = true;
  accept_power_off(server.host());
  ASSERT_TRUE(settle());
  EXPECT_EQ(status(), (StatusLine{done("powered off (" + server.host() +
                                       ") \u2014 switching it on again takes the rocker"),
                                  tollix_app::kInfo}));
  EXPECT_FALSE(wb().machine_paused);
  // The lost connection counts as the answer, so the command goes out once and is not repeated.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"PUT /v1/machine:poweroff | 0"});
}

// The first block holds 53246 bytes from $0002 and so ends at $CFFF; the second holds 8192 from
// $E000 and ends at $FFFF, leaving $D000-$DFFF unwritten. Reading 40958 bytes from $0002 covers up
// to $9FFF, and 4096 from $C000 up to $CFFF. A mismatch that survives the second fill ends the
// sequence there: $C000 is not read, and neither reset nor resume is sent, so the machine stays
// paused.
TEST_F(MachineControlPeer, CleanStartFillsVerifiesAndRefillsOnce) {
  const struct {
    std::vector<std::string> switches;
    std::string text;
    bool paused;
    std::vector<std::string> requests;
  } cases[] = {
      {{"--corrupt-once"},
       "clean start (HOST): power-on RAM written and verified, then reset",
       false,
       {"PUT /v1/machine:pause | 0", "POST /v1/machine:writemem?address=0002 | 53246",
        "POST /v1/machine:writemem?address=E000 | 8192",
        "GET /v1/machine:readmem?address=0002&length=40958 | 0",
        // The whole block that holds the range goes again, then one more look.
        "POST /v1/machine:writemem?address=0002 | 53246",
        "GET /v1/machine:readmem?address=0002&length=40958 | 0",
        "GET /v1/machine:readmem?address=C000&length=4096 | 0", "PUT /v1/machine:reset | 0",
        "PUT /v1/machine:resume | 0"}},
      {{"--corrupt-always"},
       "(HOST) refused Clean Start: $0400 read back 20, not 00, after a second fill \u2014 not "
       "reset; the machine is paused \u2014 Reset or Clean Start again",
       true,
       {"PUT /v1/machine:pause | 0", "POST /v1/machine:writemem?address=0002 | 53246",
        "POST /v1/machine:writemem?address=E000 | 8192",
        "GET /v1/machine:readmem?address=0002&length=40958 | 0",
        "POST /v1/machine:writemem?address=0002 | 53246",
        "GET /v1/machine:readmem?address=0002&length=40958 | 0"}},
  };
  for (const auto& c : cases) {
    // Each row needs its own server, since the switches are given at its start and the full
    // request list is compared.
    const machine_test::UltimateServer server("", 0, c.switches);
    ASSERT_EQ(server.failure(), "");
    ultimate_at(server.host(), "");
    open_target("c64-ultimate");
    wb().machine_paused = false;
    act(kCleanStart);
    EXPECT_EQ(status(), (StatusLine{"clean-starting C64 Ultimate\u2026", tollix_app::kWarning}));
    ASSERT_TRUE(settle()) << c.switches[0];
    std::string text = "C64 Ultimate " + c.text;
    // The address is known only once the server runs, so the rows carry HOST instead. Every row
    // must contain it: replace throws when find comes back with npos.
    text.replace(text.find("HOST"), 4, server.host());
    EXPECT_EQ(status(), (StatusLine{text, c.paused ? tollix_app::kError : tollix_app::kInfo}));
    EXPECT_EQ(wb().machine_paused, c.paused) << c.switches[0];
    EXPECT_EQ(server.requests(), c.requests) << c.switches[0];
  }
}

TEST_F(MachineControlPeer, ACleanStartWhosePauseIsRefusedLeavesThePausedStateAlone) {
  const machine_test::UltimateServer server("");
  ASSERT_EQ(server.failure(), "");
  ultimate_at(server.host(), "");
  open_target("c64-ultimate");
  for (const bool paused : {false, true}) {
    wb().machine_paused = paused;
    // The canned reply goes to the next request, which for a clean start is the pause.
    server.reply_next(400, R"({"errors":["machine busy"]})");
    act(kCleanStart);
    ASSERT_TRUE(settle());
    EXPECT_EQ(status().level, tollix_app::kError);
    EXPECT_TRUE(
        status().text.starts_with("C64 Ultimate (" + server.host() + ") refused Clean Start: "))
        << status().text;
    // The pause did not take, so the text must not tell the user that the machine is paused, even
    // when the flag was already true.
    EXPECT_EQ(status().text.find("the machine is paused"), std::string::npos) << status().text;
    EXPECT_EQ(wb().machine_paused, paused);
  }
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{"PUT /v1/machine:pause | 0", "PUT /v1/machine:pause | 0"}))
      << "nothing after the refused pause";
}

TEST_F(MachineControlPeer, ASecondActionWhileOneRunsGetsTheBusyText) {
  // Each request is held a second, long enough to ask again meanwhile.
  const machine_test::UltimateServer server("", 1000);
  ASSERT_EQ(server.failure(), "");
  ultimate_at(server.host(), "");
  open_target("c64-ultimate");
  // A reset makes two requests of a second each, so the slot stays taken for about two seconds
  // while the loop below runs.
  act(kReset);
  ASSERT_TRUE(wb().machine_request);
  const StatusLine busy{"C64 Ultimate is still busy \u2014 resetting C64 Ultimate\u2026",
                        tollix_app::kWarning};
  // The busy check comes before any other: Power Off does not get as far as its question, and the
  // MEGA65 actions get this text rather than the one about needing another target.
  for (MachineAction again : {kReset, kTogglePause, kPowerOff, kMega65Mode, kC64Mode}) {
    act(again);
    EXPECT_EQ(status(), busy) << int(again.kind) << "/" << int(again.command);
    EXPECT_FALSE(wb().confirm) << "nothing else happens";
  }
  ASSERT_TRUE(settle());
  EXPECT_EQ(status().text, done("reset (" + server.host() + ")"));
  EXPECT_EQ(server.peak(), 1) << "the machine never had two requests at once";
}

TEST_F(MachineControlPeer, Mega65ResetsRunEtherloadWithTheAddressAndTheMode) {
  const platform::testing::TempFolder bin;
  const std::string log = bin / "etherload.log";
  // The tool is a one-line script. The fake gets "armed" and the log path first, then through "$@"
  // whatever the workbench passed, which is the part compared below.
  const std::string tool = machine_test::write_tool(
      bin, "etherload",
      "exec python3 " VESSMER_RUN_TEST_DIR "/etherload/fake_etherload.py armed " + log + " \"$@\"");
  write_setup(setup_test::setup_file(
      {setup_test::machine("m2", "Bench", "mega65", R"(, "address": "10.0.0.65")")},
      R"({"mega65": "m2"})", R"({"mega65-etherload": {"program": ")" + tool + R"("}})"));
  open_target("mega65-etherload");
  wb().machine_paused = true;
  const struct {
    MachineAction action;
    std::string progress;
    std::string arguments;
  } cases[] = {
      {kMega65Mode, "resetting MEGA65 into MEGA65 mode\u2026", "-i 10.0.0.65 -5"},
      {kC64Mode, "resetting MEGA65 into C64 mode\u2026", "-i 10.0.0.65 -4"},
      // Reset's own chord on a MEGA65 target.
      {kResetAny, "resetting MEGA65 into MEGA65 mode\u2026", "-i 10.0.0.65 -5"},
  };
  for (const auto& c : cases) {
    // Removes the previous row's record, so a run that never started the tool cannot match old
    // text. On the first pass there is no file, and remove just returns false.
    fs::remove(log);
    act(c.action);
    EXPECT_EQ(status(), (StatusLine{c.progress, tollix_app::kWarning}));
    ASSERT_TRUE(settle()) << c.progress;
    EXPECT_EQ(status().level, tollix_app::kInfo) << status().text;
    // The whole file is compared, so a second run of the tool that added a line would fail here.
    EXPECT_EQ(platform::testing::read_text(log), c.arguments + "\n");
    EXPECT_TRUE(wb().machine_paused) << "a MEGA65 reset leaves the paused state";
  }
}

}  // namespace machine_control_peer_test
