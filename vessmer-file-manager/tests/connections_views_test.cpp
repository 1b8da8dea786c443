// The Connections dialog drawn offscreen over two panes: each section with connected targets
// and saved machines, the empty states, the MEGA65 warning, both confirmations and an
// unreadable shared setup, with the messages their controls send. A picture of each state is
// saved beside the test's log for people to look at.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/views/connections.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace connections_views_test {

using app::FileManager;
using app::FileManagerMessage;
using provider::LocationKind;
using setup_store::SetupMachine;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;

// Builds the location the panes and connected targets share in these tests. One path string serves
// as id path, name and display, so it is copied into the first two and moved only in the last use;
// moving it earlier would leave the later fields with an emptied string.
provider::ProviderLocation place(std::string provider, std::string path, LocationKind kind) {
  provider::ProviderLocation l;
  l.id = {{std::move(provider)}, path};
  l.name = path;
  l.display = std::move(path);
  l.kind = kind;
  l.capabilities = {provider::LocationCapability::Browse, provider::LocationCapability::Read,
                    provider::LocationCapability::Write};
  return l;
}

// Both panes start here in dialog_on(). It is a Local location, so a state that needs a pane on a
// device has to move or replace a pane itself.
const auto kHome = place("local", "/home/ada", LocationKind::Local);

// The root is built with the fixed provider "x", not with the key. Code that looks a target up by
// its key must therefore use provider_id, the first field, since the root's own id never repeats
// it.
app::ConnectedTarget target(std::string key, std::string address, std::string title,
                            std::string display) {
  return {std::move(key), std::move(address), std::move(title),
          place("x", std::move(display), LocationKind::Retro)};
}

// A null address stands for a MEGA65 left to automatic discovery. The password flag is set after
// the aggregate is built, because only the first four members are given there; the password itself
// is never part of the state, just whether one exists.
SetupMachine saved(std::string id, std::string name, std::string kind,
                   std::optional<std::string> address, bool password = false) {
  SetupMachine machine{std::move(id), std::move(name), std::move(kind), std::move(address)};
  machine.has_password = password;
  return machine;
}

// The base state for every test that draws: nothing saved, nothing connected, no error. The tab
// values used below are 0 for SSHFS, 1 for C64 Ultimate, 2 for Apollo and 3 for MEGA65. Both panes
// get an empty listing, so no file name behind the dialog can be taken for one of the texts a test
// looks for.
FileManager dialog_on(std::uint8_t tab) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  fm.left = pane::make(kHome);
  pane::apply_listing(fm.left, {});
  fm.right = pane::make(kHome);
  pane::apply_listing(fm.right, {});
  fm.overlay = 2;
  fm.connections_tab = tab;
  return fm;
}

// Two C64 Ultimates connected, one of them saved (in other letter case) as the default, and a
// saved one that is not connected; an Apollo and a MEGA65 saved and connected alike.
FileManager with_machines(std::uint8_t tab) {
  FileManager fm = dialog_on(tab);
  // The spellings matter. "DESK.local" differs from the connected "desk.local" only in case, and
  // "fe80::1" differs the same way from the connected "FE80::1", yet the tests expect the first
  // pair to match and the second not to. Only m2 has a password, which the removal text depends
  // on.
  fm.saved_machines = {
      saved("m1", "Desk", "c64u", "DESK.local"), saved("m2", "Attic", "c64u", "attic.local", true),
      saved("m3", "Vampire", "apollo", "vampire"), saved("m4", "Card", "mega65", std::nullopt),
      saved("m5", "Lab", "mega65", "fe80::1")};
  // Keyed by machine kind, with a machine id as the value. Apollo has no entry, so no row of that
  // section is a default one.
  fm.default_machine_ids = {{"c64u", "m1"}, {"mega65", "m4"}};
  fm.connected_targets = {
      target("ultimate:desk.local", "desk.local", "Ultimate 64 Elite", "desk.local:/"),
      target("ultimate:127.0.0.1", "127.0.0.1", "Ultimate-II+", "127.0.0.1:/"),
      target("apollo:vampire", "vampire", "ApolloExplorer 1.2", "vampire:"),
      target("mega65:discovered", "MEGA65 SD card", "MEGA65 SD card", "MEGA65 SD card:/"),
      target("mega65:FE80::1", "MEGA65 SD card", "MEGA65 SD card", "FE80::1:/")};
  // Draft and saved value start equal, which means there is no drawer change to save until a test
  // edits the draft.
  fm.drawer_draft = fm.drawer_saved = "Work:Code";
  return fm;
}

using root_view::drawn;

// Scrolls the section to its end, where the form's buttons are.
void to_end(Screen& screen) {
  // A failed ASSERT returns from this helper alone, so the calling test carries on and then fails
  // at its next lookup. The distance of 200 lines is meant to exceed any section, so the scroll
  // stops at the end.
  ASSERT_TRUE(
      screen.wheel_id("fm-connections-scroll", {toolkit::ScrollDelta::Unit::Lines, 0, -200}));
}

void save(Screen& screen, const std::string& name) {
  ASSERT_TRUE(zqm_ui::testing::save_shot(screen.image(), "fm_connections_" + name + ".png"));
}

TEST(ConnectionsDialog, TheBoxesFollowTheWindowHeight) {
  // Windows of 100 and 300 both expect 160, which pins a lower limit; 500 expects 260 and 800
  // expects 400. EXPECT_EQ compares the floats exactly, so any new pair needs a height the
  // function hits without rounding.
  const std::pair<float, float> cases[] = {{300, 160}, {500, 260}, {800, 400}, {100, 160}};
  for (auto [window, height] : cases) EXPECT_EQ(view::connections_body_height(window), height);
}

TEST(ConnectionsDialog, EachStateShowsWhatItSays) {
  const char* kUltimateLine =
      "A C64 Ultimate on the network, over its anonymous FTP. Saved machines are shared with "
      "Tollix; nothing on the device is touched until you act.";
  // Each row builds its own FileManager through a function, so a change made for one picture
  // cannot leak into the next. The picture name also labels the failures of its row.
  const struct {
    const char* picture;
    std::function<FileManager()> state;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"ultimate",
       [] { return with_machines(1); },
       {kUltimateLine, "Ultimate 64 Elite", "Ultimate-II+", "Desk \u00b7 default", "Attic",
        "DESK.local", "Connect host", "Save & Connect", "Connect once", "Name (optional)"},
       {"No saved C64 Ultimate machines yet.", "Disconnect current\u2026", "Vampire"}},
      {"ultimate_empty",
       [] { return dialog_on(1); },
       {"No saved C64 Ultimate machines yet.", "Connect host"},
       {"Remember", "Open"}},
      {"apollo",
       [] { return with_machines(2); },
       {"Apollo / Vampire", "ApolloExplorer 1.2", "Vampire", "vampire", "Save & Connect",
        "Deploy drawer \u2014 where varadad runs what Alt+double-click sends (first saved Apollo)"},
       {"No saved Apollo machines yet.", "Remember", "Desk"}},
      {"apollo_empty", [] { return dialog_on(2); }, {"No saved Apollo machines yet."}, {}},
      {"mega65",
       [] { return with_machines(3); },
       {"MEGA65", "Card \u00b7 default", "automatic discovery", "Lab", "fe80::1",
        "mega65_ftp \u2014 the vendor tool inside M65Connect.app",
        "Address \u2014 empty lets the tool find the machine itself",
        "etherload \u2014 runs a program on the MEGA65 (Alt+double-click); it resets the machine"},
       {"Connecting takes the machine over"}},
      {"mega65_empty", [] { return dialog_on(3); }, {"MEGA65", "Save & Connect"}, {"yet."}},
      {"mega65_warning",
       [] {
         // Any of the values used here other than kMega65WarningHidden shows the warning, and it
         // replaces the section: the tool line and the saved machines are expected to be gone
         // while it is up.
         FileManager fm = with_machines(3);
         fm.mega65_warning = 1;
         return fm;
       },
       {"Connecting takes the machine over", "Connect", "Connect, stop asking", "Cancel"},
       {"mega65_ftp \u2014 the vendor tool inside M65Connect.app", "Card \u00b7 default"}},
      {"sshfs",
       [] {
         // A pending removal and a connect error are set on purpose. The SSHFS section must show
         // neither, although both would have something to say in a device section.
         FileManager fm = with_machines(0);
         fm.machine_review = saved("m1", "Desk", "c64u", "DESK.local");
         fm.connect_error = app::Notice{"A failure", 2};
         return fm;
       },
       {"SSHFS is not available in this build.", "SSHFS", "C64 Ultimate", "Apollo", "MEGA65"},
       {"Remove \u201cDesk\u201d?", "A failure"}},
      {"remove_confirmation",
       [] {
         // Removal and disconnection are both pending, and only the removal question may appear.
         // The machine is a C64 Ultimate while the MEGA65 tab is open, so the question must not
         // depend on the section that is showing.
         FileManager fm = with_machines(3);
         fm.machine_review = saved("m2", "Attic", "c64u", "attic.local", true);
         fm.disconnect_confirm = app::DisconnectConfirm{
             app::disconnect::RetroTarget{"ultimate:desk.local"}, std::nullopt};
         return fm;
       },
       {"Remove \u201cAttic\u201d?",
        "Removes \u201cAttic\u201d from File Manager and Tollix. Its keychain password is removed "
        "too.",
        "Remove", "Cancel (Esc)"},
       {"Disconnect Ultimate 64 Elite ('desk.local')?", "MEGA65 SD card"}},
      {"disconnect_confirmation",
       [] {
         // The confirmation carries only the target's key. The title and address in the question
         // have to come from the matching entry in connected_targets, so the key must equal that
         // entry's provider_id.
         FileManager fm = with_machines(1);
         fm.disconnect_confirm =
             app::DisconnectConfirm{app::disconnect::RetroTarget{"ultimate:desk.local"},
                                    app::Notice{"Wait for or cancel every queued operation before "
                                                "disconnecting.",
                                                1}};
         return fm;
       },
       {"Disconnect Ultimate 64 Elite ('desk.local')?",
        "Panes inside it return to your home folder. Nothing on the device changes.",
        "Wait for or cancel every queued operation before disconnecting.", "Disconnect"},
       {"Connect host"}},
      {"unreadable_setup",
       [] {
         // Both lists are emptied so that the "No saved" text would be due if the setup had been
         // readable, as in the ultimate_empty row. The error has to take its place.
         FileManager fm = with_machines(1);
         fm.saved_machines.clear();
         fm.connected_targets.clear();
         fm.setup_error = "setup file /home/ada/.config/vessmer-labs/config.json is unreadable";
         return fm;
       },
       {"setup file /home/ada/.config/vessmer-labs/config.json is unreadable"},
       {"No saved C64 Ultimate machines yet."}},
      {"connecting",
       [] {
         FileManager fm = with_machines(1);
         fm.connect_busy = true;
         fm.ultimate_host_input = "desk.local";
         // With both panes at home the "Disconnect current" button is absent, as the first row
         // checks. Moving the left pane into a device root is what brings it up here.
         pane::navigate_to(fm.left, fm.connected_targets[0].root);
         return fm;
       },
       {"Connecting\u2026", "Disconnect current\u2026"},
       {"Save & Connect"}},
  };
  for (const auto& c : cases) {
    FileManager fm = c.state();
    Screen screen(drawn(fm), {1100, 780});
    // EXPECT rather than ASSERT, so one run reports every wrong text of a state and still saves
    // its picture.
    for (const auto& text : c.shown)
      EXPECT_TRUE(screen.find_text(text)) << c.picture << ": " << text;
    for (const auto& text : c.absent)
      EXPECT_FALSE(screen.find_text(text)) << c.picture << ": " << text;
    save(screen, c.picture);
  }
  // With the shared setup unreadable every device section lists that text alone.
  for (std::uint8_t tab : {1, 2, 3}) {
    FileManager fm = dialog_on(tab);
    fm.setup_error = "the setup is unreadable";
    Screen screen(drawn(fm), {1100, 780});
    // The cast is needed because a std::uint8_t streams as a character, which would print an
    // unreadable control code instead of the tab number.
    EXPECT_TRUE(screen.find_text("the setup is unreadable")) << int(tab);
    EXPECT_FALSE(screen.find_text("machines yet.")) << int(tab);
  }
}

// Each row leaves one target in the section without a saved counterpart, presses its Remember and
// checks that the message carries that target's address. A wrong match between saved and connected
// machines shows up as a missing button or a wrong address.
TEST(ConnectionsDialog, RememberShowsOnlyForATargetNoSavedMachineStandsFor) {
  const struct {
    std::uint8_t tab;
    std::function<void(FileManager&)> arrange;
    std::function<bool(const FileManagerMessage&)> remembers;
  } cases[] = {
      // Desk is saved in other letter case; only 127.0.0.1 offers Remember.
      {1, [](FileManager&) {},
       [](const FileManagerMessage& msg) {
         auto* r = std::get_if<m::SaveUltimateMachine>(&msg);
         return r && r->address == "127.0.0.1";
       }},
      // The MEGA65 saved as "fe80::1" does not cover "mega65:FE80::1".
      {3, [](FileManager&) {},
       [](const FileManagerMessage& msg) {
         auto* r = std::get_if<m::SaveMega65Machine>(&msg);
         return r && r->address == std::optional<std::string>("FE80::1");
       }},
      // Without a saved MEGA65 that has no address, the discovered one sends none.
      {3,
       [](FileManager& fm) {
         // Two removals are needed. Without m4 nothing saved stands for the discovered machine,
         // and m5 stays to show that a saved machine with an address does not cover it. Dropping
         // the FE80::1 target leaves just one Remember to press.
         std::erase_if(fm.saved_machines, [](const SetupMachine& s) { return s.id == "m4"; });
         std::erase_if(fm.connected_targets, [](const app::ConnectedTarget& t) {
           return t.provider_id != "mega65:discovered";
         });
       },
       [](const FileManagerMessage& msg) {
         auto* r = std::get_if<m::SaveMega65Machine>(&msg);
         return r && !r->address;
       }},
  };
  for (const auto& c : cases) {
    FileManager fm = with_machines(c.tab);
    c.arrange(fm);
    Screen screen(drawn(fm), {1100, 780});
    ASSERT_TRUE(screen.click_text("Remember")) << int(c.tab);
    auto sent = screen.messages();
    // ASSERT, because sent[0] is read next and an empty list would make that undefined.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(c.remembers(sent[0])) << int(c.tab);
  }
}

// Messages are collected but never applied to the state, so the tab stays on C64 Ultimate after
// the Apollo click and the later clicks still find its controls. Six clicks give five messages in
// click order, as the one on the Attic row sends nothing.
TEST(ConnectionsDialog, ControlsSendTheirMessages) {
  FileManager fm = with_machines(1);
  {
    Screen screen(drawn(fm), {1100, 780});
    ASSERT_TRUE(screen.click_text("Apollo"));
    ASSERT_TRUE(screen.click_text("Attic"));  // the row itself does nothing
    // Both saved rows have this button; the click is expected to reach the first, Desk, which is
    // why the message below must carry "m1".
    ASSERT_TRUE(screen.click_text("Remove\u2026"));
    to_end(screen);
    ASSERT_TRUE(screen.click_text("Connect once"));
    ASSERT_TRUE(screen.click_text("Save & Connect"));
    ASSERT_TRUE(screen.click_text("Close (Esc)"));
    auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(std::get<m::ConnectionsTab>(sent[0]).tab, 2);
    EXPECT_EQ(std::get<m::EditSavedMachine>(sent[1]).id, "m1");
    // The two form buttons send the same message type and differ only in the save flag. std::get
    // throws if the type is another one, which also fails the test.
    EXPECT_FALSE(std::get<m::ConnectUltimate>(sent[2]).save);
    EXPECT_TRUE(std::get<m::ConnectUltimate>(sent[3]).save);
    EXPECT_TRUE(std::holds_alternative<m::CloseDialog>(sent[4]));
  }
  // Open on the saved row of a connected machine, Connect on the other; both by id.
  {
    Screen screen(drawn(fm), {1100, 780});
    // Desk is connected and offers Open instead, so the row that offers Connect is Attic.
    ASSERT_TRUE(screen.click_text("Connect"));
    auto sent = screen.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<m::ConnectSavedMachine>(sent[0]).id, "m2");
  }
  // While connecting the connect buttons and the host field send nothing.
  fm.connect_busy = true;
  {
    Screen screen(drawn(fm), {1100, 780});
    to_end(screen);
    // A true result says only that the label was found and clicked. Whether the control answered
    // is decided by the messages checked at the end of the block.
    ASSERT_TRUE(screen.click_text("Connect once"));
    ASSERT_TRUE(screen.click_text("Connecting\u2026"));
    // The click comes first so that the typed letter goes to the host field; a field still
    // accepting input would then send UltimateHostChanged.
    ASSERT_TRUE(screen.click_id("fm-retro-host"));
    screen.type("x");
    for (const auto& msg : screen.messages())
      EXPECT_FALSE(std::holds_alternative<m::ConnectUltimate>(msg) ||
                   std::holds_alternative<m::UltimateHostChanged>(msg))
          << msg.index();
  }
}

// Clicks every button labelled `text` in view and returns what they sent.
std::vector<FileManagerMessage> press_every(Screen& screen, std::string_view text) {
  // The whole text must be equal, so "Connect" does not press "Connect, stop asking". The click
  // lands in the middle of the visible part, which still hits a button that is partly scrolled out
  // of view.
  for (const auto& seen : screen.visit())
    if (seen.text == text)
      screen.click(
          {seen.visible.x + seen.visible.width / 2, seen.visible.y + seen.visible.height / 2});
  return screen.messages();
}

// One connect at a time: while one runs a saved machine's Connect and the MEGA65 warning's two
// Connects send nothing, and a connected machine's Open and the warning's Cancel still do.
TEST(ConnectionsDialog, WhileConnectingOnlyOpeningAndCancellingAnswer) {
  const struct {
    std::uint8_t tab;
    int warning;
    const char* label;
    std::function<bool(const FileManagerMessage&)> sent;  // what it sends while idle
    bool while_busy;
  } cases[] = {
      {1, app::kMega65WarningHidden, "Connect",
       [](const FileManagerMessage& msg) {
         auto* c = std::get_if<m::ConnectSavedMachine>(&msg);
         return c && c->id == "m2";
       },
       false},
      {1, app::kMega65WarningHidden, "Open",
       [](const FileManagerMessage& msg) {
         auto* c = std::get_if<m::ConnectSavedMachine>(&msg);
         return c && c->id == "m1";
       },
       true},
      {3, 0, "Connect",
       [](const FileManagerMessage& msg) {
         auto* c = std::get_if<m::ConfirmMega65Warning>(&msg);
         return c && !c->dont_show_again;
       },
       false},
      {3, 1, "Connect, stop asking",
       [](const FileManagerMessage& msg) {
         auto* c = std::get_if<m::ConfirmMega65Warning>(&msg);
         return c && c->dont_show_again;
       },
       false},
      {3, 1, "Cancel",
       [](const FileManagerMessage& msg) {
         return std::holds_alternative<m::CancelMega65Warning>(msg);
       },
       true},
  };
  // Every control is pressed idle and busy. The idle run proves that the label really reaches the
  // expected control, without which silence while busy would prove nothing.
  for (const auto& c : cases) {
    for (bool busy : {false, true}) {
      FileManager fm = with_machines(c.tab);
      fm.mega65_warning = static_cast<std::uint8_t>(c.warning);
      fm.connect_busy = busy;
      Screen screen(drawn(fm), {1100, 780});
      const auto sent = press_every(screen, c.label);
      const bool answered = std::ranges::any_of(sent, c.sent);
      // Idle, the right side is true for every row. Busy, it equals while_busy: Open gives false
      // || true and must answer, while Connect gives false || false and must not.
      EXPECT_EQ(answered, !busy || c.while_busy) << c.label << (busy ? " while connecting" : "");
      if (busy && !c.while_busy) {
        // Stricter than the check above: a blocked control may not send any other message either.
        EXPECT_TRUE(sent.empty()) << c.label;
      }
      if (busy) save(screen, "connecting_tab_" + std::to_string(c.tab));
    }
  }
}

TEST(ConnectionsDialog, TheDeployDrawerSavesOnlyWhatChanged) {
  FileManager fm = with_machines(2);
  {
    Screen screen(drawn(fm), {1100, 780});
    to_end(screen);
    // Draft and saved drawer are equal here, so neither the button nor Enter in the field may send
    // anything.
    ASSERT_TRUE(screen.click_text("Save"));
    ASSERT_TRUE(screen.click_id("fm-apollo-drawer"));
    screen.key(toolkit::NamedKey::Enter);
    EXPECT_TRUE(screen.messages().empty());
  }
  // Only the last letter differs from the saved "Work:Code". The length is the same, so the change
  // can be noticed only by comparing the contents.
  fm.drawer_draft = "Work:Codf";
  Screen screen(drawn(fm), {1100, 780});
  to_end(screen);
  ASSERT_TRUE(screen.click_text("Save"));
  ASSERT_TRUE(screen.click_id("fm-apollo-drawer"));
  screen.key(toolkit::NamedKey::Enter);
  auto sent = screen.messages();
  // One message from the button and one from Enter. The first does not update the saved value in
  // this state, so the draft still counts as changed when Enter is pressed.
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& msg : sent)
    EXPECT_TRUE(
        std::holds_alternative<run::action::SaveVaradaDrawer>(std::get<m::Run>(msg).action));
}

// The narrowest window the workbench gives the dialog: all three connect buttons of each device
// section keep their whole labels inside the card, side by side or on a line of their own.
TEST(ConnectionsDialog, TheConnectButtonsKeepTheirWholeLabelsInANarrowWindow) {
  constexpr toolkit::Size kNarrow{640, 480};
  for (std::uint8_t tab : {1, 2, 3}) {
    FileManager fm = dialog_on(tab);
    // The state holds its own window size, which has to agree with the size the screen is drawn
    // at.
    fm.window_size = {kNarrow.width, kNarrow.height};
    // A pane on a device is needed for "Disconnect current" to appear. The same Ultimate location
    // serves all three tabs, so the button does not depend on the pane's device matching the open
    // section.
    fm.left = pane::make(place("ultimate", "desk.local:/", LocationKind::Retro));
    pane::apply_listing(fm.left, {});
    Screen screen(drawn(fm), kNarrow);
    to_end(screen);
    // This local hides the save() helper for the rest of the loop body, which is why the picture
    // below is written through save_shot directly.
    const auto save = screen.find_text("Save & Connect");
    const auto once = screen.find_text("Connect once");
    const auto disconnect = screen.find_text("Disconnect current\u2026");
    // All three must be found before their widths are read, since dereferencing an empty result is
    // undefined.
    ASSERT_TRUE(save && once && disconnect) << "tab " << int(tab);
    // Hack gives every character one advance: a whole label is as wide as its length says.
    const float advance = once->width / 12;
    // "Connect once" has 12 characters and "Save & Connect" 14. If the first measured 96, one
    // advance would be 8 and this label should be 112 wide; a shortened label would come out
    // narrower. The next check counts 19, with the ellipsis as a single character.
    EXPECT_NEAR(save->width, 14 * advance, 1) << "tab " << int(tab);
    EXPECT_NEAR(disconnect->width, 19 * advance, 1) << "tab " << int(tab);
    // The card is 592 wide in the middle of the window, with a padding of 24.
    const float card_right = (kNarrow.width + 592) / 2 - 24;
    // For the 640 wide window the limit is (640 + 592) / 2 - 24 = 592, so each label must end at
    // or before x = 592.
    for (const auto& label : {*save, *once, *disconnect})
      EXPECT_LE(label.x + label.width, card_right) << "tab " << int(tab);
    zqm_ui::testing::save_shot(screen.image(),
                               "connections-narrow-tab-" + std::to_string(tab) + ".png");
  }
}

}  // namespace connections_views_test
