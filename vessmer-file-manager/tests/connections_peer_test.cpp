// The Connections dialog's messages against the machines' stand-ins, the File Manager in the
// real loop with a real shared setup and settings file: the C64 Ultimate of the FTP tests on
// its own port 21 (in a private network namespace with only loopback), the Apollo file server
// without volumes, the stand-in mega65_ftp behind the MEGA65 warning, a disconnect held back
// by a copy, and a machine's password removed from a real keyring.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/app/connections/connections.hpp"
#include "vessmer-file-manager/src/app/connections/shared_machines.hpp"
#include "vessmer-file-manager/src/app/navigation/navigation.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"

namespace connections_peer_test {

using app::Side;
using setup_store::MachineKind;
namespace message = app::message;

// There is no O_CREAT, so the path must exist already, as the /proc/self files do. The whole text
// goes out in one write, because the kernel takes an id map in a single write and refuses a
// second. A short write counts as failure.
bool write_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return done;
}

// Moves this process into user and network namespaces of its own, where only loopback is up
// and this user may take port 21 as the device does. Runs before any thread starts (each test
// is a process of its own); answers why it could not, or nothing.
std::string enter_private_network() {
  // Both ids are read before unshare. In a new user namespace without a map, getuid and getgid
  // answer the overflow ids, and the maps below would then name the wrong outside user.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  // Asking for both in one call makes the new user namespace own the new network namespace, so
  // this process gains the rights over it without being root. The call fails with EINVAL once the
  // process has a second thread.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
    return std::string("unshare: ") + std::strerror(errno);
  // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
  // The maps cover one id each, so uid 1000 gives "0 1000 1": id 0 inside is 1000 outside. The ||
  // stops at the first failure, whose errno is then reported.
  if (!write_file("/proc/self/setgroups", "deny") ||
      !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
    return std::string("id maps: ") + std::strerror(errno);
  // The socket only carries the interface ioctls; no datagram is sent through it.
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq lo{};
  std::strcpy(lo.ifr_name, "lo");
  const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &lo) == 0 &&
                  (lo.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &lo) == 0);
  if (s >= 0) ::close(s);
  if (!up) return std::string("loopback: ") + std::strerror(errno);
  ::setenv("ULTIMATE_STANDIN_PORT", "21", 1);
  return {};
}

// The work is done in a constructor so that it can come before other bases and members are built.
// A constructor cannot use ASSERT, so the reason is kept here until SetUp can report it.
struct PrivateNetwork {
  PrivateNetwork() : failure(enter_private_network()) {}
  std::string failure;
};

class Connect : public PrivateNetwork, public fm_loop::FileManagerLoop {
 protected:
  // A fatal failure here makes gtest skip the test body, so a machine without user namespaces
  // reports the reason and not a string of failed connects. Each test then starts with game.prg on
  // the device and the dialog open for the left pane.
  void SetUp() override {
    ASSERT_EQ(failure, "");
    ASSERT_EQ(ultimate.server.failure(), "");
    ASSERT_EQ(ultimate.server.port(), 21u);
    platform::testing::write_text(ultimate.host_path("/game.prg"), "ab");
    boot();
    send(message::OpenConnections{Side::Left});
  }
  std::string setup() { return local_fixture::real(folder.path()) + "/setup.json"; }
  std::string settings() { return local_fixture::real(folder.path()) + "/config.json"; }
  // Reads the file itself, not the app's snapshot, so a test sees what was really written. A
  // failed load marks the test as failed and answers an empty list, which lets the remaining
  // checks run.
  std::vector<setup_store::SetupMachine> in_setup() {
    auto loaded = setup_store::load(setup());
    EXPECT_TRUE(loaded) << loaded.error().text();
    return loaded ? setup_store::machines(*loaded) : std::vector<setup_store::SetupMachine>{};
  }
  std::string last_notice() { return fm().notices.empty() ? "" : fm().notices.back().text; }
  // This waits for the end of a connect, not for its success: connect_busy clears after a failure
  // too, so callers look at connect_error next.
  bool connected() {
    return settle([&] { return !fm().connect_busy; });
  }
  // The busy flag must be up as soon as the message returns, with the answer arriving later
  // through the loop. An ASSERT in this helper ends the helper alone; the calling test goes on.
  void connect_ultimate(const std::string& host, bool save) {
    send(message::UltimateHostChanged{host});
    send(message::ConnectUltimate{save});
    EXPECT_TRUE(fm().connect_busy);
    ASSERT_TRUE(connected());
    ASSERT_FALSE(fm().connect_error.has_value()) << fm().connect_error->text;
  }
  // Keeps the order of connected_targets, so back() is the target connected last.
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& t : fm().connected_targets) out.push_back(t.provider_id);
    return out;
  }

  // Declared as a member so that it is built after both bases, when the namespace and the port
  // setting are in place.
  ultimate_fixture::FtpStandin ultimate;
};

TEST_F(Connect, SaveAndConnectRemembersTheUltimateOnceWhateverTheLetterCase) {
  send(message::MachineNameChanged{0, "Desk"});
  connect_ultimate("localhost", true);
  EXPECT_EQ(fm().overlay, app::kNoOverlay);
  EXPECT_EQ(keys(), std::vector<std::string>{"ultimate:localhost"});
  const auto device_root = fm().connected_targets[0].root;
  EXPECT_EQ(pane(Side::Left).location, device_root);
  EXPECT_EQ(names(Side::Left), std::vector<std::string>{"game.prg"});
  EXPECT_EQ(last_notice(),
            "Connected " + fm().connected_targets[0].detail + " at '" + device_root.display + "'.");
  auto saved = in_setup();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "Desk");
  EXPECT_EQ(saved[0].kind, "c64u");
  EXPECT_EQ(saved[0].address, "localhost");
  // The snapshot is already up to date after the save, without the dialog being opened again.
  ASSERT_EQ(fm().saved_machines, saved);
  EXPECT_EQ(fm().default_machine_ids.at("c64u"), saved[0].id);

  // Connecting again keeps one target; the host in other letter case is the same machine,
  // whose row now opens what is connected.
  send(message::OpenConnections{Side::Left});
  connect_ultimate("localhost", true);
  EXPECT_EQ(keys(), std::vector<std::string>{"ultimate:localhost"});
  send(message::OpenConnections{Side::Right});
  // Blanks around the host are dropped but its letter case is kept, so "  LOCALHOST " yields the
  // key "ultimate:LOCALHOST" and a second target. The shared setup compares without regard to case
  // and stays at one machine.
  connect_ultimate("  LOCALHOST ", true);
  EXPECT_EQ(keys(), (std::vector<std::string>{"ultimate:localhost", "ultimate:LOCALHOST"}));
  EXPECT_EQ(in_setup().size(), 1u);
  ASSERT_NE(machines::find_connected(fm(), fm().saved_machines[0]), nullptr);

  // Connect once saves nothing.
  const std::string bytes = platform::testing::read_text(setup());
  send(message::OpenConnections{Side::Right});
  connect_ultimate("127.0.0.1", false);
  // Comparing bytes also catches a rewrite that leaves the list of machines the same.
  EXPECT_EQ(platform::testing::read_text(setup()), bytes);
  EXPECT_EQ(keys().back(), "ultimate:127.0.0.1");

  // A saved machine that is connected opens its target in the active pane.
  pane::navigate_to(pane(Side::Right), at(root));
  send(message::OpenConnections{Side::Right});
  send(message::ConnectSavedMachine{saved[0].id});
  EXPECT_EQ(fm().overlay, app::kNoOverlay);
  // Only the prefix is checked, because both "ultimate:localhost" and "ultimate:LOCALHOST" stand
  // for this saved machine and either may be opened.
  ASSERT_TRUE(
      settle([&] { return pane(Side::Right).location.id.provider.text.starts_with("ultimate:"); }));
}

TEST_F(Connect, AnApolloWithoutVolumesSaysSoInTheDialogAndTheLog) {
  transfer_test::ApolloServer apollo(43);
  ASSERT_EQ(apollo.failure(), "");
  send(message::ConnectionsTab{2});
  send(message::ApolloHostChanged{apollo.address()});
  // The connect asks to be saved, yet the setup must stay empty below: a machine is remembered
  // only after its connect has succeeded.
  send(message::ConnectApollo{true});
  ASSERT_TRUE(connected());
  ASSERT_TRUE(fm().connect_error.has_value());
  EXPECT_EQ(fm().connect_error->level, 2);
  // The same text goes to the dialog and to the log, and the dialog stays open so that the host
  // can be corrected.
  EXPECT_EQ(last_notice(), fm().connect_error->text);
  EXPECT_EQ(fm().overlay, app::kConnectionsOverlay);
  EXPECT_TRUE(fm().connected_targets.empty());
  EXPECT_TRUE(in_setup().empty());
  EXPECT_EQ(fm().connect_error->text,
            apollo.address() +
                " answered, but reported no mounted volumes \u2014 there is nothing to browse.");
}

TEST_F(Connect, TheMega65WarningAnsweredStopAskingConnectsAndRemembersTheTool) {
  transfer_test::FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  platform::testing::write_text(fake.card() + "/DEMO.PRG", "ab");
  send(message::ConnectionsTab{3});
  // The blanks around the path must be gone from the stored setting, which is compared with the
  // bare path at the end.
  send(message::Mega65ToolChanged{" " + fake.program() + " "});
  // A blank address counts as none, which gives the key "mega65:discovered" and a saved machine
  // without an address.
  send(message::Mega65AddressChanged{"   "});
  send(message::ConnectMega65{true});
  // The waiting warning carries the save choice of the held connect: 1 for ConnectMega65{true}, 0
  // for {false}. The answer can thus resume the connect as it was asked for.
  EXPECT_EQ(fm().mega65_warning, 1);
  send(message::ConfirmMega65Warning{true});
  ASSERT_TRUE(connected());
  ASSERT_FALSE(fm().connect_error.has_value()) << fm().connect_error->text;
  // Read back from disk, since the flag in memory alone would not outlast this run.
  EXPECT_TRUE(config::load(settings()).config.mega65->connect_warning_seen);
  EXPECT_EQ(keys(), std::vector<std::string>{"mega65:discovered"});
  EXPECT_EQ(names(Side::Left), std::vector<std::string>{"DEMO.PRG"});
  auto saved = in_setup();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "MEGA65");
  EXPECT_EQ(saved[0].address, std::nullopt);
  auto loaded = setup_store::load(setup());
  EXPECT_EQ(setup_store::tool_setting(*loaded, "mega65-etherload", "ftp"), fake.program());
  // The address went nowhere: the tool was asked to find the machine.
  for (const auto& run : fake.runs()) EXPECT_EQ(std::ranges::count(run, "-i"), 0);
}

TEST_F(Connect, ADisconnectWaitsForTheQueueThenSendsBothPanesHome) {
  connect_ultimate("localhost", false);
  // Copied, not referenced: the entry leaves connected_targets at the disconnect, and its detail
  // is still needed for the last notice.
  const app::ConnectedTarget target = fm().connected_targets[0];
  const auto root = target.root;
  // A copy from the memory device into the Ultimate, held after its first chunk.
  device->faults.held_reads = {"elite.prg"};
  pane::navigate_to(pane(Side::Right), on(*device, games()));
  // The listing is handed over under the right pane's current navigation generation, so that the
  // click below finds elite.prg among the pane's rows.
  send(message::Reloaded{Side::Right, fm().nav_generation[1],
                         device->list({device->id(), games()}).value()});
  send(message::RowClicked{
      Side::Right,
      {{device->id(), games()}, memory_provider::MemoryProvider::child(games(), "elite.prg")}});
  send(message::TransferToOtherPane{Side::Right, 0});
  ASSERT_TRUE(fm().mutation_dialog.has_value());
  send(message::ConfirmMutation{});
  // The approval request must be answered before the copy can become active, so the predicate
  // answers whatever is pending and ticks the queue on each pass.
  ASSERT_TRUE(settle([&] {
    while (auto request = app::next_host_request(fm()))
      if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
        app::answer_approval(fm(), asked->id, std::nullopt);
    send(message::QueueTick{});
    return queue::is_active(*fm().queue);
  }));
  send(message::FocusSide{Side::Left});
  send(message::DisconnectRetroTarget{});
  ASSERT_TRUE(fm().disconnect_confirm.has_value());
  send(message::ConfirmDisconnect{});
  // The refusal leaves the question open with its reason in it, and the target stays connected.
  ASSERT_TRUE(fm().disconnect_confirm.has_value());
  ASSERT_TRUE(fm().disconnect_confirm->error.has_value());
  EXPECT_EQ(fm().disconnect_confirm->error->text,
            "Wait for or cancel every queued operation before disconnecting.");
  EXPECT_EQ(fm().disconnect_confirm->error->level, 1);
  EXPECT_EQ(keys(), std::vector<std::string>{"ultimate:localhost"});

  // Lets the held read go on, so the copy can finish.
  device->faults.release->store(true);
  // Both conditions are needed, since the refusal speaks of every queued operation and not just
  // the running one.
  ASSERT_TRUE(settle([&] {
    send(message::QueueTick{});
    return !queue::is_active(*fm().queue) && queue::queued_count(*fm().queue) == 0;
  }));
  EXPECT_EQ(platform::testing::read_text(ultimate.host_path("/elite.prg")), "ab");
  // Both panes on the device, then disconnected: both at home, the provider gone.
  pane::navigate_to(pane(Side::Right), root);
  // The question left open by the refusal is answered again; no new DisconnectRetroTarget is sent.
  send(message::ConfirmDisconnect{});
  EXPECT_FALSE(fm().disconnect_confirm.has_value());
  EXPECT_TRUE(fm().connected_targets.empty());
  EXPECT_FALSE(router->contains(provider::ProviderId{"ultimate:localhost"}));
  const auto home = app::home_or_root(*local);
  EXPECT_EQ(pane(Side::Left).location, home);
  EXPECT_EQ(pane(Side::Right).location, home);
  // The history must be dropped as well, or going back would lead to a provider that the router no
  // longer has.
  EXPECT_TRUE(pane(Side::Left).back.empty());
  EXPECT_EQ(last_notice(), "Disconnected " + target.detail + " ('localhost').");
  ASSERT_TRUE(settle([&] { return !loading(Side::Left) && !loading(Side::Right); }));
}

// Not in a namespace of its own: the keyring's session bus is reached by an abstract socket.
class KeyringRemoval : public fm_loop::FileManagerLoop {};

TEST_F(KeyringRemoval, AMachineWithAPasswordLeavesTheKeyringWithIt) {
  if (!keychain::secret_service_available(2000))
    GTEST_SKIP() << "no Secret Service on this session bus (run under scripts/with-keyring)";
  auto keys = keychain::secret_service();
  // The app and the test share one keychain object. The hook has to be set before boot, which
  // reads it.
  adjust_boot = [keys](app::BootInputs& inputs) { inputs.keychain = keys; };
  boot();
  const std::string setup = local_fixture::real(folder.path()) + "/setup.json";
  // The machine and its password are written straight to the stores before the dialog opens, so
  // the app learns of them only by reading. The password is filed under the machine's id.
  auto adopted = setup_store::update(setup, [](setup_store::SetupDocument& d) {
    return setup_store::adopt_machine(d, MachineKind::c64u, "desk.local", "Desk");
  });
  ASSERT_TRUE(adopted) << adopted.error().text();
  auto stored = setup_store::set_machine_password(setup, *keys, adopted->id,
                                                  platform::Secret(std::string("hunter2")));
  ASSERT_TRUE(stored) << stored.error().text();
  // There are two layers here: value() unwraps the keychain call's own result, and has_value tells
  // whether a password is stored.
  ASSERT_TRUE(keys->get_password(adopted->id).value().has_value());
  send(message::OpenConnections{Side::Left});
  send(message::EditSavedMachine{adopted->id});
  ASSERT_TRUE(fm().machine_review.has_value());
  EXPECT_TRUE(fm().machine_review->has_password);
  send(message::RemoveSavedMachine{});
  EXPECT_EQ(fm().notices.back().text, "Removed shared machine 'Desk'.");
  // The record and the password must go together, so both stores are read again.
  EXPECT_FALSE(keys->get_password(adopted->id).value().has_value());
  EXPECT_TRUE(setup_store::machines(*setup_store::load(setup)).empty());
}

}  // namespace connections_peer_test
