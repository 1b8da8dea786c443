// Machine control without a machine: which keys map to which actions, the Machine menu's
// entries for each kind of target, the refusals for a missing project, target, hardware, host
// or etherload, the Power Off question, and the one request slot with its replies.
#include <gtest/gtest.h>

#include <fstream>

#include "tollix/src/app/machine/machine_control.hpp"
#include "tollix/src/app/menus.hpp"
#include "tollix/src/app/shortcuts.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/machines/c64u_remote.hpp"
#include "tollix/tests/app/support.hpp"

namespace machine_control_test {

using tollix_app::StatusLine;
using tollix_app::message::MachineAction;

// These tests check what machine control decides before a device is involved, comparing tables of
// kind and command pairs with the menu, the status line, the open question and the request slot.
// Actions and ticks go through the workbench's update function, as in the running program, and end
// in a refusal, a question or a request. No worker runs here: a test that needs a reply makes the
// channel itself and sends on it by hand, so each step takes exactly one tick. Expected key hints
// are looked up by menu label instead of being written out, and an unknown label gives an empty
// string.
std::string keys(std::string_view label) {
  return shortcuts::display_for_menu_item(label).value_or("");
}

// Nothing is written to the shared setup file here, so a C64 Ultimate has no host until a test
// adds one. That missing host is what stops an accepted action before it sends anything.
class MachineControl : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    wb().shared_setup_path = home_ / "shared-setup.json";
  }
  // The target gets no settings of its own, so a host or an etherload program could come only from
  // the shared setup.
  void open_target(const std::string& run_target) {
    project::Target target;
    target.name = "t";
    target.toolchain = "acme";
    target.run_target = run_target;
    target.entry = "main.asm";
    wb().project = project::OpenProject{home_ / "game",
                                        project::ProjectManifest{1, "game", "t", {target}, {}}};
    wb().active_target = "t";
  }
  void act(MachineAction action) {
    static_cast<void>(
        runner_.run(tollix_app::update(wb(), tollix_app::message::MachineAction{action})));
  }
  // A single tick with no waiting, since the tests place replies in the channel themselves and can
  // tell what one tick does.
  void tick() {
    static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::Tick{})));
  }
  StatusLine status() const { return wb_->status.value_or(StatusLine{}); }
};

TEST(MachineKeys, SevenKeysInEitherCaseAndNothingElse) {
  const struct {
    std::string key;
    std::optional<std::pair<int, int>> action;  // kind, command
  } cases[] = {
      {"4", {{3, 0}}},          {"b", {{0, 1}}},     {"B", {{0, 1}}},    {"c", {{0, 6}}},
      {"O", {{0, 5}}},          {"p", {{1, 0}}},     {"R", {{2, 0}}},    {"u", {{0, 2}}},
      {"5", std::nullopt},      {"t", std::nullopt}, {"", std::nullopt}, {"rr", std::nullopt},
      {"\u00e9", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto action = machine_control::action_for_key(c.key);
    // This has to be an ASSERT: the lines below read the expected pair, which is empty when no
    // action is wanted.
    ASSERT_EQ(action.has_value(), c.action.has_value()) << c.key;
    if (action) {
      EXPECT_EQ(action->kind, c.action->first) << c.key;
      EXPECT_EQ(action->command, c.action->second) << c.key;
    }
  }
}

// The low hex digit of the address picks the byte and an odd page inverts it: $000F gives 00,
// while $01FF, with the same digit on page 1, gives FF. $0302 gives 00 because $0002 gives FF.
TEST(PowerOnPattern, SixteenBytesInvertedOnOddPagesAndTheBlocksLeaveIoAlone) {
  const struct {
    std::uint16_t address;
    std::uint8_t byte;
  } cases[] = {
      {0x0000, 0x00}, {0x0002, 0xFF}, {0x0003, 0xFF}, {0x0004, 0x00},
      {0x0008, 0xFF}, {0x000F, 0x00}, {0x0100, 0xFF}, {0x0102, 0x00},
      {0x01FF, 0xFF}, {0x0200, 0x00}, {0x0302, 0x00}, {0xFFFF, 0xFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c64u_remote::pattern_byte(c.address), c.byte) << std::hex << c.address;
    // Ranges include both ends, so the same address twice means one byte.
    const std::vector<char> one = c64u_remote::power_on_pattern({c.address, c.address});
    ASSERT_EQ(one.size(), 1u);
    // A plain char may be signed, and FF would then compare as -1 without the cast.
    EXPECT_EQ(static_cast<std::uint8_t>(one[0]), c.byte) << std::hex << c.address;
  }
  const auto blocks = c64u_remote::fill_blocks(c64u_remote::kFillRanges);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].start, 0x0002);
  // $D000 is 53248, less the two bytes at $0000 and $0001 that the fill leaves out.
  EXPECT_EQ(blocks[0].bytes.size(), 53'246u) << "up to $CFFF";
  // The second block starts 4 KiB after the first one ends, so $D000-$DFFF is in neither of them.
  EXPECT_EQ(blocks[1].start, 0xE000);
  EXPECT_EQ(blocks[1].bytes.size(), 8'192u) << "up to $FFFF";
  // An end one below the start is how an empty inclusive range is written. Its length is 0 and
  // must not wrap round to nearly 64 KiB; the block itself is still returned, without bytes.
  const std::array<c64u_remote::AddressRange, 1> empty{{{0x0010, 0x000F}}};
  EXPECT_TRUE(c64u_remote::fill_blocks(empty).front().bytes.empty());
}

TEST_F(MachineControl, TheMenuHasTenEntriesEnabledForTheirHardware) {
  const struct {
    const char* what;
    std::optional<std::string> run_target;
    bool paused;
    bool c64u;
    bool mega65;
  } cases[] = {
      {"no project", std::nullopt, false, false, false},
      {"an emulator", "vice-x64sc", false, false, false},
      {"a C64 Ultimate", "c64-ultimate", false, true, false},
      {"a paused C64 Ultimate", "c64-ultimate", true, true, false},
      {"a MEGA65", "mega65-etherload", false, false, true},
  };
  for (const auto& c : cases) {
    // Clears what the previous row opened, so a row without a run target really has no project.
    wb().project.reset();
    wb().active_target.reset();
    if (c.run_target) open_target(*c.run_target);
    wb().machine_paused = c.paused;
    const menus::Menu menu = machine_control::machine_menu_view(wb());
    EXPECT_EQ(menu.title, "Machine");
    const struct {
      std::string label;
      std::string keys;
      std::pair<int, int> sends;
      // The ten entries are eight items and two separators. Pausing changes the label to Resume
      // but not the keys, so the hint is looked up under Pause in both states. Reset into MEGA65
      // mode shows Reset's keys, because that chord does the same on a MEGA65 target.
      bool enabled;
    } expected[] = {
        {"Reset", keys("Reset"), {0, 0}, c.c64u},
        {"Reboot", keys("Reboot"), {0, 1}, c.c64u},
        {"Menu Button", keys("Menu Button"), {0, 2}, c.c64u},
        {c.paused ? "Resume" : "Pause", keys("Pause"), {1, 0}, c.c64u},
        {"Clean Start", keys("Clean Start"), {0, 6}, c.c64u},
        {"", "", {}, false},
        {"Power Off\u2026", keys("Power Off\u2026"), {0, 5}, c.c64u},
        {"", "", {}, false},
        {"Reset \u2192 MEGA65 Mode", keys("Reset"), {3, 1}, c.mega65},
        {"Reset \u2192 C64 Mode", keys("Reset \u2192 C64 Mode"), {3, 0}, c.mega65},
    };
    // The loop indexes the expected table by menu position, so a differing length must stop the
    // test here.
    ASSERT_EQ(menu.entries.size(), std::size(expected)) << c.what;
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
      const auto* item =
          std::get_if<menu::MenuItem<tollix_app::WorkbenchMessage>>(&menu.entries[i]);
      // An empty label marks a separator, for which get_if has no menu item to point at and
      // returns null.
      if (expected[i].label.empty()) {
        EXPECT_EQ(item, nullptr) << c.what << ": a separator at " << i;
        continue;
      }
      ASSERT_NE(item, nullptr) << c.what << " " << i;
      EXPECT_EQ(item->label, expected[i].label) << c.what;
      EXPECT_EQ(item->hint.value_or(""), expected[i].keys) << c.what << " " << item->label;
      // Without this an item that lost its shortcut would pass, as the hint and the lookup would
      // both be empty.
      EXPECT_FALSE(expected[i].keys.empty()) << item->label << " has its keys";
      EXPECT_EQ(item->enabled, expected[i].enabled) << c.what << " " << item->label;
      const auto* sends = std::get_if<MachineAction>(&item->message);
      ASSERT_NE(sends, nullptr) << item->label;
      EXPECT_EQ((std::pair<int, int>(sends->kind, sends->command)), expected[i].sends)
          << item->label;
    }
    // The buttons are there for either kind of hardware, unlike the menu items, which are enabled
    // for one kind only.
    EXPECT_EQ(machine_control::machine_buttons_view(wb()).has_value(), c.c64u || c.mega65)
        << c.what;
  }
}

TEST_F(MachineControl, ActionsWithoutTheirHardwareOrSettingsAreRefusedWithOneLine) {
  const std::string open = shortcuts::display_for_chord("\u21E7\u2318O");
  const std::string switch_keys = shortcuts::display_for_chord("\u21E7\u2318T");
  // The hardware text brings its own article and the word "target" is added here, so "a C64
  // Ultimate" becomes "needs a C64 Ultimate target".
  const auto needs = [&](const std::string& label, const std::string& hardware) {
    return "Machine \u25B8 " + label + " needs " + hardware +
           " target \u2014 switch to one with Switch Target (" + switch_keys + ")";
  };
  const struct {
    std::optional<std::string> run_target;
    MachineAction action;
    std::string text;
  } cases[] = {
      {std::nullopt,
       {0, 1},
       "Machine \u25B8 Reboot needs a project with a C64 Ultimate target (" + open + ")"},
      {std::nullopt,
       {3, 1},
       "Machine \u25B8 Reset \u2192 MEGA65 Mode needs a project with a MEGA65 hardware target (" +
           open + ")"},
      {"mega65-etherload", {1, 0}, needs("Pause", "a C64 Ultimate")},
      {"mega65-etherload", {0, 5}, needs("Power Off", "a C64 Ultimate")},
      {"vice-x64sc", {2, 0}, needs("Reset", "a C64 Ultimate or MEGA65 hardware")},
      {"vice-x64sc", {3, 0}, needs("Reset \u2192 C64 Mode", "a MEGA65 hardware")},
      {"c64-ultimate", {3, 1}, needs("Reset \u2192 MEGA65 Mode", "a MEGA65 hardware")},
      {"c64-ultimate",
       {0, 0},
       "no C64 Ultimate host configured \u2014 add a default C64 Ultimate in the Settings \u25B8 "
       "Machine machine list, e.g. ultimate-64.local"},
      {"mega65-etherload",
       {2, 0},
       "no etherload configured \u2014 set it in Settings \u25B8 Machine, e.g. "},
  };
  for (const auto& c : cases) {
    wb().project.reset();
    wb().active_target.reset();
    if (c.run_target) open_target(*c.run_target);
    // An old status would otherwise let a row pass whose action set none.
    wb().status.reset();
    act(c.action);
    // Only the beginning is compared, because some texts go on with an example that the table
    // leaves out.
    EXPECT_TRUE(status().text.starts_with(c.text)) << status().text;
    EXPECT_EQ(status().level, tollix_app::kWarning) << c.text;
    EXPECT_FALSE(wb().machine_request) << c.text;
    // Power Off is refused before its question, so nobody is asked about a machine that the target
    // does not have.
    EXPECT_FALSE(wb().confirm) << c.text;
  }
  // A shared setup that cannot be read is the active target's own failure.
  open_target("c64-ultimate");
  const std::string broken = break_shared_setup();
  act({0, 3});
  // An unreadable setup is an error with its own text, where the missing settings above give only
  // a warning.
  EXPECT_EQ(status(), (StatusLine{broken, tollix_app::kError}));
}

TEST_F(MachineControl, PowerOffAsksFirstAndSendsNothingWithoutTheAnswer) {
  const tollix_app::ConfirmDialog question = machine_control::power_off_question("127.0.0.1:1");
  EXPECT_EQ(question.title, "Power off C64 Ultimate (127.0.0.1:1)?");
  EXPECT_EQ(question.body,
            "The C64 Ultimate switches off, and whatever it is running stops. Tollix cannot "
            "switch it back on \u2014 that takes the rocker switch on the machine.");
  EXPECT_EQ(question.confirm_label, "Power Off");
  // The dialog carries the action that accepting it will run, so the question alone decides what a
  // Yes does.
  EXPECT_TRUE(std::holds_alternative<tollix_app::confirm_action::PowerOff>(question.action));

  std::ofstream(wb().shared_setup_path)
      << R"({"machines": [{"id": "m1", "name": "Desk", "kind": "c64u", "address": "127.0.0.1:1"}],
            "defaults": {"c64u": "m1"}})";
  open_target("c64-ultimate");
  // The menu bar offers Power Off, since its question is drawn.
  const auto bar = menus::menu_bar_model(wb());
  const auto machine = std::ranges::find(bar, "Machine", [](const auto& m) { return m.title; });
  ASSERT_NE(machine, bar.end());
  // Separators count in the index: five items take 0 to 4, the first separator is 5 and Power Off
  // is 6.
  const auto* power_off =
      std::get_if<menu::MenuItem<tollix_app::WorkbenchMessage>>(&machine->entries[6]);
  ASSERT_NE(power_off, nullptr);
  EXPECT_EQ(power_off->label, "Power Off\u2026");
  EXPECT_TRUE(power_off->enabled);
  // Sends the item's own message, so the menu and the action are checked together and not just the
  // label.
  static_cast<void>(runner_.run(tollix_app::update(wb(), power_off->message)));
  ASSERT_TRUE(wb().confirm);
  // Equal titles show that the address from the setup file reached the question, since the title
  // contains it.
  EXPECT_EQ(wb().confirm->title, question.title);
  EXPECT_EQ(wb().confirm->confirm_label, "Power Off");
  EXPECT_FALSE(wb().machine_request) << "nothing is sent without the answer";
  // Cancelling the question sends nothing either.
  static_cast<void>(runner_.run(tollix_app::update(wb(), tollix_app::message::CancelConfirm{})));
  EXPECT_FALSE(wb().confirm);
  EXPECT_FALSE(wb().machine_request);
}

TEST_F(MachineControl, TheOneRequestSlotTakesEachReplyOnATick) {
  open_target("c64-ultimate");
  const struct {
    const char* what;
    std::optional<machine_jobs::MachineRequestReply> reply;  // none: the worker ended without
    bool paused_before;
    StatusLine status;
    bool paused_after;
  } cases[] = {
      {"paused", machine_jobs::MachineRequestReply{"paused", 0, true}, false, {"paused", 0}, true},
      {"unchanged",
       machine_jobs::MachineRequestReply{"menu", 0, std::nullopt},
       true,
       {"menu", 0},
       true},
      {"a failure",
       machine_jobs::MachineRequestReply{"refused", 2, std::nullopt},
       false,
       {"refused", 2},
       false},
      {"no reply",
       std::nullopt,
       true,
       {"C64 Ultimate: the request ended without a result", tollix_app::kError},
       true},
  };
  for (const auto& c : cases) {
    wb().machine_paused = c.paused_before;
    // Any value other than 0 would do; it makes the reset to 0 by begin_request visible.
    wb().idle_ticks = 500;
    // The test keeps the sending end in place of a worker, and the receiving end moves into the
    // request slot.
    auto [out, in] = jobs::channel<machine_jobs::MachineRequestReply>();
    machine_control::begin_request(wb(), "C64 Ultimate", "pausing C64 Ultimate\u2026",
                                   std::move(in));
    EXPECT_EQ(status(), (StatusLine{"pausing C64 Ultimate\u2026", tollix_app::kWarning}));
    EXPECT_EQ(wb().idle_ticks, 0u) << "the timer ticks fast while it runs";
    // An empty channel whose sender is still alive means the request is running, so this tick must
    // leave the slot taken.
    tick();
    EXPECT_TRUE(wb().machine_request) << c.what << ": nothing arrived yet";
    act({0, 2});
    EXPECT_EQ(status(), (StatusLine{"C64 Ultimate is still busy \u2014 pausing C64 Ultimate\u2026",
                                    tollix_app::kWarning}));
    if (c.reply) {
      out.send(*c.reply);
    } else {
      // Moving the sender into a local destroys it at the closing brace, which closes the channel
      // without a reply. The next tick must then free the slot, or every later action would be
      // answered as busy.
      auto dropped = std::move(out);
    }
    tick();
    EXPECT_FALSE(wb().machine_request) << c.what;
    EXPECT_EQ(status(), c.status) << c.what;
    // The reply's last field is optional: true sets the flag, while an empty one keeps whatever
    // was there, as does a request that ended without a reply.
    EXPECT_EQ(wb().machine_paused, c.paused_after) << c.what;
  }
  // The slot is free again: the next action goes ahead (and stops at the missing host).
  act({0, 2});
  EXPECT_TRUE(status().text.starts_with("no C64 Ultimate host configured")) << status().text;
}

// The match is exact on modifiers: Control and Alt with "p" reaches machine control, while Control
// alone or an added Shift does not. An unassigned letter with the right modifiers also leaves the
// status line untouched.
TEST_F(MachineControl, TheChordsReachMachineControlWithControlAndAltAlone) {
  open_target("mega65-etherload");
  const std::string switch_keys = shortcuts::display_for_chord("\u21E7\u2318T");
  const struct {
    std::string key;
    toolkit::Modifiers modifiers;
    std::string status;  // how the status line starts; empty: untouched
  } cases[] = {
      {"p",
       {.control = true, .alt = true},
       "Machine \u25B8 Pause needs a C64 Ultimate target \u2014 switch to one with Switch Target "
       "(" +
           switch_keys + ")"},
      // Reset's chord resets a MEGA65 into MEGA65 mode, here stopped by the missing etherload.
      {"r", {.control = true, .alt = true}, "no etherload configured"},
      {"P", {.shift = true, .control = true, .alt = true}, ""},
      {"p", {.control = true}, ""},
      {"x", {.control = true, .alt = true}, ""},
  };
  for (const auto& c : cases) {
    wb().status.reset();
    toolkit::KeyPressed press;
    press.key = toolkit::Key::character(c.key);
    // Both fields get the same character, so the Shift row carries a capital "P" in each of them.
    press.modified_key = press.key;
    press.modifiers = c.modifiers;
    static_cast<void>(runner_.run(tollix_app::update(
        wb(), tollix_app::message::Event{toolkit::Event{toolkit::KeyboardEvent{press}}})));
    // Every text starts with the empty string, so the untouched rows need this exact comparison to
    // check anything.
    if (c.status.empty()) {
      EXPECT_EQ(status().text, "") << c.key;
    } else {
      EXPECT_TRUE(status().text.starts_with(c.status)) << c.key << ": " << status().text;
    }
  }
}

}  // namespace machine_control_test
