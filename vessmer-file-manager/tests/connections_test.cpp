// The Connections dialog's updates over a File Manager in the real loop, with its shared setup
// and settings file in a temporary folder: which saved machine stands for which target, the
// snapshot and the write gate, the forms' refusals and the busy guard, the MEGA65 warning, the
// two-step removal against another writer and a keychain that refuses, the remote-mount rows
// this build never mounts, and the C64 Ultimate's disk mount texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/app/connections/connections.hpp"
#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"
#include "vessmer-file-manager/src/app/run/run_selected.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/fm_setup/fm_setup.hpp"
#include "vessmer-file-manager/src/machines/targets.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace connections_test {

using app::FileManagerMessage;
using app::Side;
using setup_store::MachineKind;
using setup_store::SetupMachine;
namespace message = app::message;

// The id and the name are fixed because the matching tables vary only the kind and the address. A
// nullopt address stands for a machine saved without one.
SetupMachine machine(std::string kind, std::optional<std::string> address) {
  return SetupMachine{"m1", "Desk", std::move(kind), std::move(address)};
}

// A key is a prefix for the kind, a colon and the address: c64u goes with "ultimate", the other
// kinds with their own names. "C64U.local" and "c64u.LOCAL" agree once A-Z are folded. Without an
// address only a mega65 matches, and only "discovered". An address may hold colons itself, as
// fe80::1 does.
TEST(SavedMachineTargets, KeysMatchByKindPrefixAndAsciiCaseOfTheAddress) {
  const struct {
    SetupMachine machine;
    const char* key;
    bool matches;
  } cases[] = {
      {machine("c64u", "C64U.local"), "ultimate:c64u.LOCAL", true},
      {machine("c64u", "c64u.local"), "ultimate: c64u.local", false},  // no trimming
      {machine("c64u", "c64u.local"), "apollo:c64u.local", false},
      {machine("c64u", std::nullopt), "ultimate:", false},
      {machine("apollo", "Vampire"), "apollo:vampire", true},
      {machine("apollo", std::nullopt), "apollo:discovered", false},
      {machine("mega65", std::nullopt), "mega65:discovered", true},
      {machine("mega65", std::nullopt), "mega65:10.0.0.7", false},
      {machine("mega65", "fe80::1"), "mega65:FE80::1", true},
      {machine("c64u", "caf\xc3\xa9"), "ultimate:CAF\xc3\x89", false},  // only A-Z fold
  };
  for (const auto& c : cases)
    EXPECT_EQ(machines::key_matches(c.machine, c.key), c.matches) << c.key;
}

// For a MEGA65 the address comes from the key, as the one passed along may be the display text
// "MEGA65 SD card". It is compared exactly, so FE80::1 does not cover fe80::1, although
// key_matches would accept that pair. The c64u row still ignores case, and a different kind never
// covers, even at an equal address.
TEST(SavedMachineTargets, ASavedMachineCoversATargetAsTheRememberButtonNeedsIt) {
  const struct {
    SetupMachine machine;
    MachineKind kind;
    const char* key;
    const char* address;
    bool covered;
  } cases[] = {
      {machine("c64u", "C64U"), MachineKind::c64u, "ultimate:c64u", "c64u", true},
      {machine("c64u", "c64u"), MachineKind::apollo, "apollo:c64u", "c64u", false},
      {machine("mega65", "FE80::1"), MachineKind::mega65, "mega65:fe80::1", "MEGA65 SD card",
       false},
      {machine("mega65", "fe80::1"), MachineKind::mega65, "mega65:fe80::1", "MEGA65 SD card", true},
      {machine("mega65", std::nullopt), MachineKind::mega65, "mega65:discovered", "", true},
      {machine("mega65", "fe80::1"), MachineKind::mega65, "mega65:discovered", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(machines::covers(c.machine, c.kind, c.key, c.address), c.covered) << c.key;
  // "discovered" is a marker and not a host, so it reads as no address.
  EXPECT_EQ(machines::mega65_key_address("mega65:discovered"), std::nullopt);
  EXPECT_EQ(machines::mega65_key_address("mega65:10.0.0.7"), "10.0.0.7");
}

// A keychain that answers every deletion as told and keeps nothing.
class TellingKeychain final : public keychain::Keychain {
 public:
  // With nullopt each deletion succeeds; with a text each one fails as Refused carrying that text.
  explicit TellingKeychain(std::optional<std::string> refusal) : refusal_(std::move(refusal)) {}
  std::expected<std::optional<platform::Secret>, keychain::PasswordError> get_password(
      std::string_view) const override {
    // No password is ever reported here, so a test that needs a machine with one sets the flag in
    // the setup file instead.
    return std::nullopt;
  }
  std::expected<void, keychain::PasswordError> delete_password(std::string_view) const override {
    if (refusal_) return std::unexpected(keychain::PasswordError(keychain::Refused{*refusal_}));
    return {};
  }
  std::expected<std::vector<std::string>, keychain::PasswordError> store_password(
      std::string_view, const platform::Secret&) const override {
    return std::vector<std::string>{};
  }

 private:
  std::optional<std::string> refusal_;
};

// Nothing here needs a server: connected machines are memory devices, and answers or state are put
// in by hand. The setup file is often edited behind the app's back, which the app notices only
// when it next reads it.
class Connections : public fm_loop::FileManagerLoop {
 protected:
  std::string setup() { return local_fixture::real(folder.path()) + "/setup.json"; }
  std::string settings() { return local_fixture::real(folder.path()) + "/config.json"; }
  // Adopts a machine of whichever kind is given, with no tool path to store. It answers the new
  // id, or marks the test as failed and answers an empty one. The app's snapshot is not refreshed.
  std::string remembered(MachineKind kind, std::optional<std::string> address, std::string name) {
    auto adopted = fm_setup::mega65_ftp_tool(setup(), kind, name, address, std::nullopt);
    EXPECT_TRUE(adopted) << adopted.error().text();
    return adopted ? adopted->id : std::string();
  }
  // Edits the file through the store, as another program sharing the setup would, leaving the
  // app's own state untouched.
  void change(const std::function<
              std::expected<void, setup_store::SetupError>(setup_store::SetupDocument&)>& edit) {
    auto done = setup_store::update_document(setup(), edit);
    ASSERT_TRUE(done) << done.error().text();
  }
  // A file that cannot be loaded reads as no names and does not fail the test, so an empty answer
  // alone does not prove that the file is intact.
  std::vector<std::string> names_in_setup() {
    std::vector<std::string> out;
    auto loaded = setup_store::load(setup());
    if (loaded)
      for (const auto& m : setup_store::machines(*loaded)) out.push_back(m.name);
    return out;
  }
  std::string last_notice() { return fm().notices.empty() ? "" : fm().notices.back().text; }
  // A device kept in memory standing for a connected retro machine.
  provider::ProviderLocation retro_device(const std::string& id) {
    // The Retro kind and the given id make the device pass for a connected machine. It must be
    // registered with the router before a pane can navigate to it by that id.
    auto device = std::make_shared<memory_provider::MemoryProvider>(
        memory_provider::MemoryProvider::all_capabilities(), provider::ProviderId{id},
        provider::LocationKind::Retro);
    router->register_provider(device);
    devices.push_back(device);
    return *device->location({device->id(), ""});
  }
  // Holds the devices for as long as the fixture lives.
  std::vector<std::shared_ptr<memory_provider::MemoryProvider>> devices;
};

TEST_F(Connections, TheSnapshotReadsTheSharedSetupAndKeepsTheFieldsWhenItCannot) {
  boot();
  const std::string desk = remembered(MachineKind::c64u, "desk.local", "Desk");
  remembered(MachineKind::mega65, "10.0.0.7", "MEGA65");
  remembered(MachineKind::apollo, "vampire", "Vampire");
  change([](setup_store::SetupDocument& d) -> std::expected<void, setup_store::SetupError> {
    setup_store::set_tool_field(d, "mega65-etherload", "ftp", "   ");
    setup_store::set_managed_field(d, "mega65-etherload", "ftp", "/opt/m65/mega65_ftp");
    // Vampire is the only apollo machine in the file, so it is the default one, and the drawer
    // shown in the dialog is read from it.
    const auto apollo = setup_store::default_machine(d, MachineKind::apollo);
    return setup_store::set_machine_drawer(d, apollo->id, "Work:Code");
  });
  send(message::OpenConnections{Side::Left});
  EXPECT_EQ(fm().overlay, app::kConnectionsOverlay);
  ASSERT_EQ(fm().saved_machines.size(), 3u);
  EXPECT_EQ(fm().default_machine_ids.at("c64u"), desk);
  EXPECT_FALSE(fm().setup_error.has_value());
  // A blank user setting counts as unset: the installed location shows.
  EXPECT_EQ(fm().mega65_tool_input, "/opt/m65/mega65_ftp");
  // Taken from the saved MEGA65, since nothing has been typed yet.
  EXPECT_EQ(fm().mega65_address_input, "10.0.0.7");
  EXPECT_EQ(fm().drawer_saved, "Work:Code");
  EXPECT_EQ(fm().drawer_draft, "Work:Code");
  // No etherload anywhere and nothing at the vendor's location: empty.
  EXPECT_EQ(fm().etherload_draft, "");

  platform::testing::write_text(setup(), "{ not json");
  // Typed text makes the difference visible: a failed read must empty the lists of machines but
  // leave the user's input alone.
  fm().mega65_tool_input = "typed";
  send(message::OpenConnections{Side::Left});
  EXPECT_TRUE(fm().saved_machines.empty());
  EXPECT_TRUE(fm().default_machine_ids.empty());
  ASSERT_TRUE(fm().setup_error.has_value());
  // The message has to name the file, so that the user knows which one to repair.
  EXPECT_NE(fm().setup_error->find(setup()), std::string::npos) << *fm().setup_error;
  EXPECT_EQ(fm().mega65_tool_input, "typed");
}

// Each reason for not writing the shared setup must stop a connect that asks to be saved before it
// starts, and must show up both in the form and as the setup error.
TEST_F(Connections, TheGateSaysWhyTheSharedSetupMayNotBeWritten) {
  const struct {
    const char* what;
    std::function<void(app::FileManager&)> arrange;
    std::string reason;
  } cases[] = {
      {"read-only surface", [](app::FileManager& fm) { fm.surface = app::SurfaceKind::ReadOnly; },
       "This File Manager surface may not save shared setup."},
      {"unreadable settings", [](app::FileManager& fm) { fm.config_read_error = "bad bytes"; },
       "Could not read '" + settings() + "': bad bytes. Legacy connections were left in place."},
      {"failed migration", [](app::FileManager& fm) { fm.migration_error = "the move failed"; },
       "the move failed"},
  };
  boot();
  for (const auto& c : cases) {
    app::FileManager& state = fm();
    // All cases share one booted File Manager, so the surface is kept here and put back at the end
    // of the round. The two error fields are simply cleared, because a clean boot leaves them
    // unset.
    const auto surface = state.surface;
    c.arrange(state);
    // A filled-in host makes sure that the refusal comes from the gate and not from the
    // blank-field check.
    fm().ultimate_host_input = "desk.local";
    send(message::ConnectUltimate{true});
    // The refusal comes before any connecting, not after it when the machine would be saved.
    EXPECT_FALSE(fm().connect_busy) << c.what;
    ASSERT_TRUE(fm().connect_error.has_value()) << c.what;
    EXPECT_EQ(fm().connect_error->text, c.reason) << c.what;
    EXPECT_EQ(fm().connect_error->level, 2) << c.what;
    EXPECT_EQ(fm().setup_error, c.reason) << c.what;
    // Remember refuses alike and leaves the file alone.
    send(message::SaveUltimateMachine{"desk.local"});
    EXPECT_TRUE(names_in_setup().empty()) << c.what;
    state.surface = surface;
    state.config_read_error.reset();
    state.migration_error.reset();
  }
  // These refusals belong to the dialog alone; none of them reaches the log.
  EXPECT_TRUE(fm().notices.empty());
}

TEST_F(Connections, TheHelpMenusRequestOpensOnTheLastSectionAndClosesWhenOpen) {
  boot();
  remembered(MachineKind::c64u, "desk.local", "Desk");
  fm().connections_tab = 3;
  // A leftover removal question must not be there when the dialog opens again.
  fm().machine_review = machine("c64u", "x");
  send(message::ShowDialog{app::kConnectionsOverlay});
  EXPECT_EQ(fm().overlay, app::kConnectionsOverlay);
  EXPECT_EQ(fm().connections_tab, 3);
  EXPECT_FALSE(fm().machine_review.has_value());
  ASSERT_EQ(fm().saved_machines.size(), 1u);
  // Sent again it closes, and the snapshot is not read for that.
  remembered(MachineKind::apollo, "vampire", "Vampire");
  // The file now holds two machines while the snapshot keeps one, which shows that closing did not
  // read it again.
  send(message::ShowDialog{app::kConnectionsOverlay});
  EXPECT_EQ(fm().overlay, app::kNoOverlay);
  EXPECT_EQ(fm().saved_machines.size(), 1u);
  EXPECT_TRUE(fm().notices.empty());
}

TEST_F(Connections, FormsRefuseBlankFieldsAndIgnoreEditsWhileAConnectRuns) {
  boot();
  send(message::OpenConnections{Side::Left});
  const struct {
    FileManagerMessage connect;
    const char* text;
  } blanks[] = {
      {message::ConnectUltimate{true}, "Type the Ultimate's host name or address."},
      {message::ConnectApollo{false}, "Type the Apollo's host name or address."},
      {message::ConnectMega65{true}, "Point this at mega65_ftp, inside M65Connect.app."},
  };
  // Each field gets a different kind of blank, so a check for the empty string alone would not
  // pass.
  fm().ultimate_host_input = "  ";
  fm().apollo_host_input = "\t";
  fm().mega65_tool_input = " ";
  for (const auto& c : blanks) {
    send(c.connect);
    ASSERT_TRUE(fm().connect_error.has_value()) << c.text;
    EXPECT_EQ(fm().connect_error->text, c.text);
    EXPECT_EQ(fm().connect_error->level, 1);
  }
  EXPECT_TRUE(fm().notices.empty());

  // Set by hand, with no connect behind it that would ever clear it, so the flag stays up until
  // the test lowers it.
  fm().connect_busy = true;
  for (FileManagerMessage edit : std::vector<FileManagerMessage>{
           message::UltimateHostChanged{"x"}, message::ApolloHostChanged{"x"},
           message::Mega65ToolChanged{"x"}, message::Mega65AddressChanged{"x"},
           message::MachineNameChanged{0, "x"}, message::MachineNameChanged{1, "x"},
           message::MachineNameChanged{2, "x"}})
    send(std::move(edit));
  EXPECT_EQ(fm().ultimate_host_input, "  ");
  EXPECT_EQ(fm().apollo_host_input, "\t");
  EXPECT_EQ(fm().mega65_tool_input, " ");
  // The joined text is empty only if all three names are.
  EXPECT_EQ(fm().ultimate_name_input + fm().mega65_name_input + fm().apollo_name_input, "");
  fm().connect_error.reset();
  // The Apollo host is still a tab, which would normally give the blank-field error. No error
  // appears, so the busy check comes before the field check.
  send(message::ConnectApollo{false});
  EXPECT_FALSE(fm().connect_error.has_value());
  fm().connect_busy = false;
  send(message::MachineNameChanged{0, "Desk"});
  send(message::MachineNameChanged{1, "Card"});
  // Index 0 is the Ultimate's name and 1 the MEGA65's; 7 lands in the Apollo's field, just as 2
  // does in other tests.
  send(message::MachineNameChanged{7, "Amiga"});
  EXPECT_EQ(fm().ultimate_name_input, "Desk");
  EXPECT_EQ(fm().mega65_name_input, "Card");
  EXPECT_EQ(fm().apollo_name_input, "Amiga");
}

TEST_F(Connections, TheMega65WarningHoldsTheConnectAndRemembersStopAsking) {
  boot();
  // No such program exists, so the connect started further down ends in an error without needing a
  // machine.
  fm().mega65_tool_input = "/nowhere/mega65_ftp";
  send(message::ConnectMega65{true});
  // The value keeps the save choice while the warning waits, and no connect has begun yet.
  EXPECT_EQ(fm().mega65_warning, 1);
  EXPECT_FALSE(fm().connect_busy);
  send(message::CancelMega65Warning{});
  EXPECT_EQ(fm().mega65_warning, app::kMega65WarningHidden);
  // An answer with nothing waiting does nothing.
  send(message::ConfirmMega65Warning{true});
  EXPECT_FALSE(fm().connect_busy);
  EXPECT_FALSE(fm().config.mega65.has_value());

  send(message::ConnectMega65{false});
  // 0 is a waiting warning too, for a connect that is not to be saved; only kMega65WarningHidden
  // means that none is shown.
  EXPECT_EQ(fm().mega65_warning, 0);
  send(message::ConfirmMega65Warning{true});
  EXPECT_EQ(fm().mega65_warning, app::kMega65WarningHidden);
  EXPECT_TRUE(fm().config.mega65->connect_warning_seen);
  // A fresh load proves that the choice reached the settings file and not just memory.
  auto loaded = config::load(settings());
  ASSERT_TRUE(loaded.config.mega65.has_value());
  EXPECT_TRUE(loaded.config.mega65->connect_warning_seen);
  // The tool is missing: the connect fails in the dialog and the log.
  ASSERT_TRUE(settle([&] { return !fm().connect_busy; }));
  ASSERT_TRUE(fm().connect_error.has_value());
  EXPECT_EQ(fm().connect_error->level, 2);
  EXPECT_EQ(last_notice(), fm().connect_error->text);
  // Asked no more.
  send(message::ConnectMega65{false});
  EXPECT_EQ(fm().mega65_warning, app::kMega65WarningHidden);
  // The connect starts straight away this time, since the warning has been answered for good.
  EXPECT_TRUE(fm().connect_busy);
  // Let the connect finish, so none is left running when the fixture is torn down.
  ASSERT_TRUE(settle([&] { return !fm().connect_busy; }));
}

TEST_F(Connections, StopAskingWithAnUnreadableSettingsFileStillConnectsButStoresNothing) {
  platform::testing::write_text(settings(), "{ broken");
  // The read error is also passed in through the boot inputs, because it is this recorded error,
  // and not the file, that the app consults before it writes.
  adjust_boot = [](app::BootInputs& inputs) { inputs.config_read_error = "broken"; };
  boot();
  fm().mega65_tool_input = "/nowhere/mega65_ftp";
  send(message::ConnectMega65{false});
  send(message::ConfirmMega65Warning{true});
  EXPECT_TRUE(fm().connect_busy);
  // The flag is not set in memory either, so the warning will be asked again.
  EXPECT_FALSE(fm().config.mega65 && fm().config.mega65->connect_warning_seen);
  // Writing now would replace the user's damaged but perhaps repairable file with defaults.
  EXPECT_EQ(platform::testing::read_text(settings()), "{ broken");
  ASSERT_TRUE(settle([&] { return !fm().connect_busy; }));
}

// One connect at a time: while one runs, a saved machine's Connect and the MEGA65 warning's
// answer start nothing and leave the fields the running connect's answer reads; opening a
// connected machine and cancelling the warning still work.
TEST_F(Connections, WhileAConnectRunsNoSavedMachineOrWarningStartsAnother) {
  boot();
  const std::string attic = remembered(MachineKind::c64u, "attic.local", "Attic");
  const std::string card = remembered(MachineKind::mega65, "10.0.0.7", "Card");
  const std::string vampire = remembered(MachineKind::apollo, "vampire", "Vampire");
  const std::string desk = remembered(MachineKind::c64u, "desk.local", "Desk");
  const auto root = retro_device("ultimate:desk.local");
  // Only Desk gets a connected target. Attic, Card and Vampire would each have to start a connect
  // of their own, one for every kind of machine.
  fm().connected_targets.push_back({"ultimate:desk.local", "desk.local", "Ultimate 64", root});
  send(message::OpenConnections{Side::Left});
  fm().connect_busy = true;
  // None of these texts equals a saved address, so a refused connect that still filled in its form
  // would be noticed below.
  fm().ultimate_host_input = "typed.local";
  fm().apollo_host_input = "amiga.local";
  fm().mega65_address_input = "fe80::1";
  fm().mega65_tool_input = "/opt/m65/mega65_ftp";
  // Raised by hand, as though a MEGA65 connect had been held back before the other one began.
  fm().mega65_warning = 1;
  for (FileManagerMessage m : std::vector<FileManagerMessage>{
           message::ConnectSavedMachine{attic}, message::ConnectSavedMachine{card},
           message::ConnectSavedMachine{vampire}, message::ConfirmMega65Warning{false},
           message::ConfirmMega65Warning{true}}) {
    // Read before the message is moved away, so that a failure can still tell which message it
    // was.
    const std::size_t kind = m.index();
    // The update is called directly, not through send, because the point is the returned task:
    // none may be handed to the loop.
    EXPECT_TRUE(app::file_manager_update(fm(), std::move(m)).is_none()) << kind;
  }
  EXPECT_TRUE(fm().connect_busy);
  EXPECT_EQ(fm().ultimate_host_input, "typed.local");
  EXPECT_EQ(fm().apollo_host_input, "amiga.local");
  EXPECT_EQ(fm().mega65_address_input, "fe80::1");
  EXPECT_EQ(fm().mega65_tool_input, "/opt/m65/mega65_ftp");
  EXPECT_EQ(fm().mega65_warning, 1) << "the warning waits for the running connect";
  EXPECT_FALSE(fm().config.mega65 && fm().config.mega65->connect_warning_seen);

  // Desk is connected already, so this only navigates and needs no connect of its own.
  send(message::ConnectSavedMachine{desk});
  ASSERT_TRUE(settle([&] { return pane(Side::Left).location.id == root.id; }));
  send(message::CancelMega65Warning{});
  EXPECT_EQ(fm().mega65_warning, app::kMega65WarningHidden);
  EXPECT_TRUE(fm().connect_busy);
}

// The section follows the provider of the pane the dialog is opened for: 0 for a remote mount, 1
// for an Ultimate, 2 for an Apollo, 3 for a MEGA65.
TEST_F(Connections, OpeningPicksTheSectionOfTheActivePanesPlace) {
  const struct {
    std::string provider;
    std::uint8_t tab;
  } cases[] = {{"apollo:vampire", 2}, {"mega65:discovered", 3}, {"ultimate:desk", 1}, {"mount", 0}};
  boot();
  for (const auto& c : cases) {
    // Put back to 1 in each round, so a section left over from the case before cannot pass for the
    // right answer.
    fm().connections_tab = 1;
    if (c.provider == "mount") {
      pane::navigate_to(pane(Side::Right), on(*remote, ""));
    } else {
      pane::navigate_to(pane(Side::Right), retro_device(c.provider));
    }
    send(message::OpenConnections{Side::Right});
    EXPECT_EQ(fm().connections_tab, c.tab) << c.provider;
    // Opening for a side also makes that pane the active one.
    EXPECT_TRUE(fm().active_right);
  }
  // A host folder keeps the section last shown; opening drops both confirmations.
  fm().connections_tab = 2;
  fm().machine_review = machine("c64u", "x");
  // The target does not exist, which does not matter here: the question is dropped, not answered.
  fm().disconnect_confirm =
      app::DisconnectConfirm{app::disconnect::RetroTarget{"ultimate:x"}, std::nullopt};
  send(message::OpenConnections{Side::Left});
  EXPECT_EQ(fm().connections_tab, 2);
  EXPECT_FALSE(fm().machine_review.has_value());
  EXPECT_FALSE(fm().disconnect_confirm.has_value());
  EXPECT_FALSE(fm().active_right);
  // Changing the section drops them too.
  fm().machine_review = machine("c64u", "x");
  send(message::ConnectionsTab{3});
  EXPECT_EQ(fm().connections_tab, 3);
  EXPECT_FALSE(fm().machine_review.has_value());
}

TEST_F(Connections, RememberReusesAMachineAtTheSameAddressAndWritesNothing) {
  boot();
  send(message::OpenConnections{Side::Left});
  send(message::SaveUltimateMachine{"desk.local"});
  send(message::SaveApolloMachine{"vampire"});
  // Without an address there is no host to name the machine after, so it is called "MEGA65".
  send(message::SaveMega65Machine{std::nullopt});
  EXPECT_EQ(names_in_setup(), (std::vector<std::string>{"desk.local", "vampire", "MEGA65"}));
  ASSERT_EQ(fm().saved_machines.size(), 3u);
  EXPECT_EQ(fm().saved_machines[2].address, std::nullopt);
  // The inode is noted because equal bytes would not reveal a file replaced by an identical copy;
  // a replacement by rename gets a new inode.
  struct stat before {};
  ASSERT_EQ(::stat(setup().c_str(), &before), 0);
  const std::string bytes = platform::testing::read_text(setup());
  // Differs from the saved "desk.local" in letter case only, so it is the same machine and there
  // is nothing to write.
  send(message::SaveUltimateMachine{"DESK.Local"});
  EXPECT_EQ(platform::testing::read_text(setup()), bytes);
  struct stat after {};
  ASSERT_EQ(::stat(setup().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced
  EXPECT_TRUE(fm().notices.empty());
}

// The answer of a finished connect is sent by hand, so no Apollo server is needed. A typed name
// wins once its blanks are trimmed, so " Amiga " is saved as "Amiga"; a name of blanks alone falls
// back to the host, "attic".
TEST_F(Connections, ASavedConnectionIsNamedAsTypedElseAfterItsHost) {
  boot();
  const struct {
    const char* host;
    const char* typed;
    const char* saved;
  } cases[] = {
      {"vampire", "", "vampire"}, {"attic", "   ", "attic"}, {"cellar", " Amiga ", "Amiga"}};
  for (const auto& c : cases) {
    const auto root = retro_device(std::string("apollo:") + c.host);
    send(message::MachineNameChanged{2, c.typed});
    send(message::ApolloConnected{
        Side::Left, true,
        app::ConnectedRoot{{root.id.provider.text, c.host, "ApolloExplorer", root}, {root, {}}}});
    // New machines are appended, so the last name is the one just saved.
    EXPECT_EQ(names_in_setup().back(), c.saved) << c.host;
  }
  EXPECT_EQ(fm().connected_targets.size(), 3u);
  // The pane follows the newest connection.
  EXPECT_EQ(pane(Side::Left).location, fm().connected_targets.back().root);
  EXPECT_EQ(last_notice(),
            "Connected ApolloExplorer at '" + fm().connected_targets.back().root.display + "'.");
  // Connected once, nothing is saved.
  const auto root = retro_device("apollo:garage");
  // The save flag is false here: the target is connected, but the setup keeps its three names.
  send(message::ApolloConnected{
      Side::Left, false,
      app::ConnectedRoot{{root.id.provider.text, "garage", "ApolloExplorer", root}, {root, {}}}});
  EXPECT_EQ(names_in_setup().size(), 3u);
}

TEST_F(Connections, ARemovalReadsTheMachineAgainAndRefusesWhenAnotherWriterChangedIt) {
  adjust_boot = [](app::BootInputs& inputs) {
    // This keychain allows every deletion, so only the changed record can stand in the way.
    inputs.keychain = std::make_shared<TellingKeychain>(std::nullopt);
  };
  boot();
  const std::string id = remembered(MachineKind::c64u, "desk.local", "Desk");
  send(message::OpenConnections{Side::Left});
  send(message::EditSavedMachine{id});
  ASSERT_TRUE(fm().machine_review.has_value());
  EXPECT_EQ(fm().machine_review->name, "Desk");
  // The rename happens after the question was put, so the user has agreed to remove "Desk" while
  // the file now says "Study".
  change(
      [&](setup_store::SetupDocument& d) { return setup_store::rename_machine(d, id, "Study"); });
  send(message::RemoveSavedMachine{});
  EXPECT_EQ(last_notice(), "The shared machine changed. Review the removal again.");
  EXPECT_EQ(fm().notices.back().level, 1);
  // The question stays open but shows the new name. Only a second answer, given with "Study" on
  // screen, removes the machine.
  ASSERT_TRUE(fm().machine_review.has_value());
  EXPECT_EQ(fm().machine_review->name, "Study");
  EXPECT_EQ(names_in_setup(), std::vector<std::string>{"Study"});
  send(message::RemoveSavedMachine{});
  EXPECT_EQ(last_notice(), "Removed shared machine 'Study'.");
  EXPECT_FALSE(fm().machine_review.has_value());
  EXPECT_TRUE(names_in_setup().empty());
  EXPECT_TRUE(fm().saved_machines.empty());

  // Gone elsewhere: the store's text, and the confirmation stays until dismissed.
  const std::string again = remembered(MachineKind::apollo, "vampire", "Vampire");
  send(message::EditSavedMachine{again});
  // Here the record vanishes between question and answer, so there is no newer version left to
  // show for review.
  auto removed = setup_store::remove_machine_record(setup(), again);
  ASSERT_TRUE(removed);
  send(message::RemoveSavedMachine{});
  EXPECT_EQ(last_notice(), "the setup file has no machine with id " + again);
  EXPECT_EQ(fm().notices.back().level, 2);
  // The question is kept after this error, so it has to be dismissed by hand.
  EXPECT_TRUE(fm().machine_review.has_value());
  send(message::CancelMachineEdit{});
  EXPECT_FALSE(fm().machine_review.has_value());
  // Asking about a machine that is not there leaves no confirmation.
  send(message::EditSavedMachine{"m404"});
  EXPECT_EQ(last_notice(), "the setup file has no machine with id m404");
  EXPECT_FALSE(fm().machine_review.has_value());
}

TEST_F(Connections, AKeychainThatRefusesLeavesTheMachineWithItsPassword) {
  adjust_boot = [](app::BootInputs& inputs) {
    inputs.keychain = std::make_shared<TellingKeychain>("The collection is locked.");
  };
  boot();
  const std::string id = remembered(MachineKind::c64u, "desk.local", "Desk");
  // Only the flag in the setup is set. It is enough to make the removal go to the keychain first.
  change([&](setup_store::SetupDocument& d) { return setup_store::set_has_password(d, id, true); });
  send(message::OpenConnections{Side::Left});
  send(message::EditSavedMachine{id});
  send(message::RemoveSavedMachine{});
  // The keychain's reason is put in parentheses without its full stop: "The collection is locked."
  // becomes "(The collection is locked)".
  EXPECT_EQ(last_notice(),
            "Nothing was removed: the system keychain would not let File Manager delete the "
            "password of \u201cDesk\u201d (The collection is locked). Tollix set it, so remove the "
            "machine there: Settings \u25b8 Machine.");
  EXPECT_EQ(fm().notices.back().level, 2);
  // The password is deleted before the record. In the other order a refusal would leave a password
  // in the keychain with no machine belonging to it.
  EXPECT_EQ(names_in_setup(), std::vector<std::string>{"Desk"});
  EXPECT_FALSE(fm().machine_review.has_value());
}

TEST_F(Connections, WithoutAKeychainAMachineWithAPasswordStays) {
  // An unsupported keychain must not count as one with nothing to delete: the setup says that
  // there is a password, so the removal stops.
  adjust_boot = [](app::BootInputs& inputs) { inputs.keychain = keychain::unsupported(); };
  boot();
  const std::string id = remembered(MachineKind::c64u, "desk.local", "Desk");
  change([&](setup_store::SetupDocument& d) { return setup_store::set_has_password(d, id, true); });
  send(message::EditSavedMachine{id});
  send(message::RemoveSavedMachine{});
  EXPECT_EQ(last_notice(),
            "no system keychain to keep the password in: " + std::string(keychain::kUnsupported));
  EXPECT_EQ(names_in_setup(), std::vector<std::string>{"Desk"});
}

TEST_F(Connections, ASavedMachineThatIsConnectedOpensItsTargetWithoutTouchingTheFields) {
  boot();
  const std::string id = remembered(MachineKind::c64u, "Desk.Local", "Desk");
  const auto root = retro_device("ultimate:desk.local");
  // The key is in lower case while the machine was saved as "Desk.Local", so the two meet only
  // through the case-blind match.
  fm().connected_targets.push_back({"ultimate:desk.local", "desk.local", "Ultimate 64", root});
  send(message::OpenConnections{Side::Left});
  fm().ultimate_host_input = "typed";
  send(message::ConnectSavedMachine{id});
  EXPECT_EQ(fm().overlay, app::kNoOverlay);
  EXPECT_EQ(fm().ultimate_host_input, "typed");
  // Only the id is compared, which is what names the place.
  ASSERT_TRUE(settle([&] { return pane(Side::Left).location.id == root.id; }));
  EXPECT_FALSE(fm().connect_busy);
  // A connected target's own Open does the same from the right pane; an unknown key nothing.
  send(message::OpenConnections{Side::Right});
  send(message::OpenConnectedTarget{"ultimate:elsewhere"});
  // An unknown key does not close the dialog; only a target that was found does.
  EXPECT_EQ(fm().overlay, app::kConnectionsOverlay);
  send(message::OpenConnectedTarget{"ultimate:desk.local"});
  EXPECT_EQ(fm().overlay, app::kNoOverlay);
  ASSERT_TRUE(settle([&] { return pane(Side::Right).location.id == root.id; }));

  // Not connected: its address fills the form and it connects once.
  const std::string apollo = remembered(MachineKind::apollo, "127.0.0.1", "Amiga");
  // A saved machine is connected without being saved again. How the connect ends is left open; the
  // test only waits for it and checks that the names are unchanged.
  send(message::ConnectSavedMachine{apollo});
  EXPECT_EQ(fm().apollo_host_input, "127.0.0.1");
  EXPECT_TRUE(fm().connect_busy);
  ASSERT_TRUE(settle([&] { return !fm().connect_busy; }));
  EXPECT_EQ(names_in_setup(), (std::vector<std::string>{"Desk", "Amiga"}));
  // The error is shown in the form, since no connect was started that could report it.
  send(message::ConnectSavedMachine{"m404"});
  ASSERT_TRUE(fm().connect_error.has_value());
  EXPECT_EQ(fm().connect_error->text, "the setup file has no machine with id m404");
}

TEST_F(Connections, DisconnectingAskesOnlyForAConnectedTarget) {
  boot();
  // The panes are still in host folders after boot, so there is nothing to disconnect.
  send(message::DisconnectRetroTarget{});
  EXPECT_EQ(last_notice(), "The active pane is not inside a retro target.");
  EXPECT_EQ(fm().notices.back().level, 1);
  EXPECT_FALSE(fm().disconnect_confirm.has_value());
  // A question whose target went away meanwhile only closes.
  fm().disconnect_confirm =
      app::DisconnectConfirm{app::disconnect::RetroTarget{"ultimate:x"}, std::nullopt};
  send(message::ConfirmDisconnect{});
  EXPECT_FALSE(fm().disconnect_confirm.has_value());
  // An answer without a question must be harmless, for example when it is sent twice.
  send(message::ConfirmDisconnect{});  // none open
  fm().disconnect_confirm =
      app::DisconnectConfirm{app::disconnect::RetroTarget{"ultimate:x"}, std::nullopt};
  send(message::CancelDisconnect{});
  EXPECT_FALSE(fm().disconnect_confirm.has_value());
}

// Go ▸ Disconnect Retro Target… has only the dialog to ask in: it opens on the target's section.
TEST_F(Connections, DisconnectingFromTheGoMenuAsksInTheTargetsSection) {
  boot();
  const struct {
    std::string key;
    std::uint8_t tab;
  } cases[] = {{"apollo:vampire", 2}, {"mega65:discovered", 3}, {"ultimate:desk", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto root = retro_device(c.key);
    fm().connected_targets.push_back({c.key, "desk", "Machine", root});
    pane::navigate_to(pane(Side::Right), root);
    // The dialog is closed and the section set to 0, which none of the cases expects, so both must
    // be changed by the message itself.
    fm().overlay = app::kNoOverlay;
    fm().connections_tab = 0;
    send(message::FocusSide{Side::Right});
    send(message::DisconnectRetroTarget{});
    EXPECT_EQ(fm().overlay, app::kConnectionsOverlay);
    EXPECT_EQ(fm().connections_tab, c.tab);
    ASSERT_TRUE(fm().disconnect_confirm.has_value());
    // The question keeps the provider id, so it still means the same target if the active pane
    // moves on.
    EXPECT_EQ(std::get<app::disconnect::RetroTarget>(fm().disconnect_confirm->target).provider_id,
              c.key);
  }
  // The dialog's own button asks in the section it shows.
  send(message::ConnectionsTab{3});
  send(message::DisconnectRetroTarget{});
  EXPECT_EQ(fm().connections_tab, 3);
  EXPECT_TRUE(fm().disconnect_confirm.has_value());
}

TEST_F(Connections, RemoteMountRowsListButNothingIsMounted) {
  boot();
  // Set in memory only. The settings file does not exist yet, which makes the first write easy to
  // detect.
  fm().config.sshfs_connections = {{"ada@host:/src", "/mnt/src"}, {"ada@host:/doc", "/mnt/doc"}};
  send(message::OpenConnections{Side::Left});
  // One flag for each saved connection, false because neither is mounted.
  EXPECT_EQ(fm().sshfs_rows, (std::vector<bool>{false, false}));
  // Connecting is inert; a saved row only fills the inputs.
  send(message::ConnectSavedSshfs{1});
  EXPECT_EQ(fm().sshfs_remote_input, "ada@host:/doc");
  EXPECT_EQ(fm().sshfs_mount_point_input, "/mnt/doc");
  EXPECT_FALSE(fm().sshfs_busy);
  // Index 9 is past the two rows, so both messages are ignored and no settings file appears.
  send(message::ConnectSavedSshfs{9});
  send(message::RemoveSshfsConnection{9});
  EXPECT_EQ(fm().config.sshfs_connections.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(settings()));
  // A real removal shortens the rows along with the list and writes the settings at once.
  send(message::RemoveSshfsConnection{0});
  EXPECT_EQ(fm().config.sshfs_connections.size(), 1u);
  EXPECT_EQ(fm().sshfs_rows, std::vector<bool>{false});
  EXPECT_TRUE(std::filesystem::exists(settings()));
  fm().config_read_error = "broken";
  // The row stays in memory as well, so the list does not show a removal that was never stored.
  send(message::RemoveSshfsConnection{0});
  EXPECT_EQ(last_notice(), "The unreadable config will not be overwritten.");
  EXPECT_EQ(fm().config.sshfs_connections.size(), 1u);

  send(message::DisconnectRemoteMount{});
  EXPECT_EQ(last_notice(), "The active pane is not inside a remote mount.");
  EXPECT_EQ(fm().notices.back().level, 1);
  pane::navigate_to(pane(Side::Left), on(*remote, ""));
  // The pane is in a mount this time, so the refusal is a different one, and no question is raised
  // that could be confirmed.
  send(message::DisconnectRemoteMount{});
  EXPECT_EQ(last_notice(), "Location belongs to a different provider");
  EXPECT_EQ(fm().notices.back().level, 2);
  EXPECT_FALSE(fm().disconnect_confirm.has_value());
}

// The extension is lower-cased to choose the action, while the notice keeps the name as given:
// "tape.TAP" is refused as ".tap". A name without a dot has an empty extension, which leaves a
// bare "." in the text.
TEST_F(Connections, TheUltimatesMountTextsGoByTheLowerCasedExtension) {
  boot();
  const struct {
    const char* name;
    std::optional<std::string> notice;
  } cases[] = {
      {"GAME.D64", std::nullopt},
      {"game.g64",
       "Could not mount game.g64: .g64 mounting is refused: the C64 Ultimate firmware 1.1.0 "
       "mount mapping is broken"},
      {"game", "Could not mount game: . has no supported C64 Ultimate disk mount action"},
      {"tape.TAP",
       "Could not mount tape.TAP: .tap has no supported C64 Ultimate disk mount action"},
  };
  for (const auto& c : cases) {
    // Dialog, choice and notices are cleared for every case, so a result from the one before
    // cannot satisfy the checks.
    fm().overlay = app::kNoOverlay;
    fm().run.run_choice.reset();
    fm().notices.clear();
    run::ultimate_mount_plan(fm(), root + "/" + c.name, c.name);
    if (c.notice) {
      EXPECT_EQ(last_notice(), *c.notice);
      EXPECT_EQ(fm().notices.back().level, 2);
      EXPECT_EQ(fm().overlay, app::kNoOverlay);
    } else {
      // A disk that can be mounted is not mounted at once; it raises a choice for the user to
      // confirm.
      ASSERT_TRUE(fm().run.run_choice.has_value());
      const auto* mount = std::get_if<run::dialog::UltimateMount>(&fm().run.run_choice->dialog);
      ASSERT_NE(mount, nullptr);
      EXPECT_EQ(mount->title, "Open GAME.D64 on C64 Ultimate");
      // Running the disk after mounting is offered but not chosen beforehand.
      EXPECT_FALSE(mount->mount_and_run);
      // Other notices are allowed here; only a refusal to mount is ruled out.
      EXPECT_FALSE(last_notice().starts_with("Could not mount")) << last_notice();
    }
  }
}

}  // namespace connections_test
