// The setup wizard's machine checks without a network: what ping's output comes to, which
// datagrams are announcements and how heard senders are named, the checks that end before any
// traffic, and the wizard's saves into a real shared setup file with the poll's answers.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "tollix/src/machines/mega65_connection.hpp"
#include "tollix/tests/app/machine_setup_fixture.hpp"

namespace machine_checks_test {

namespace fs = std::filesystem;
namespace cr = machines::connection_result;
namespace dr = machines::drawer_result;
namespace message = tollix_app::message;
using machines::ConnectionTestResult;
using machines::DrawerCheckResult;
using mega65_connection::HeardSender;
using tollix_app::StatusLine;
using tollix_test::failure;
using tollix_test::info;
using MachineSetup = tollix_test::MachineSetup;

// The canned outputs for a ping that got through or timed out are this header, perhaps some lines,
// and the statistics below. With nothing between the two the expected answer is "no reply", so
// neither part may ever be picked as the reason.
constexpr const char* kPingHeader = "PING 10.9.0.7 (10.9.0.7) 56(84) bytes of data.\n";
// Begins with an empty line, as ping's own summary does, so each output that ends with it also
// checks that blank lines are skipped.
constexpr const char* kPingStatistics =
    "\n--- 10.9.0.7 ping statistics ---\n"
    "3 packets transmitted, 0 received, +3 errors, 100% packet loss, time 2047ms\n"
    "pipe 3\n";

// A reply needs both a successful run and a ttl in the output; either one alone gives NoAnswer.
// The text of NoAnswer is then the second line left between header and statistics, or the only
// one, or else standard error, or else "no reply".
TEST(PingResult, AReplyOrTheLineThatSaysWhyNot) {
  const std::string replies = std::string(kPingHeader) +
                              "64 bytes from 10.9.0.7: icmp_seq=1 ttl=64 time=0.04 ms\n" +
                              kPingStatistics;
  // The three lines differ only in icmp_seq, so the expected text shows which was picked: seq=2,
  // the middle one, and not the first or last.
  const std::string unreachable = std::string(kPingHeader) +
                                  "From 10.9.0.1 icmp_seq=1 Destination Host Unreachable\n"
                                  "From 10.9.0.1 icmp_seq=2 Destination Host Unreachable\n"
                                  "From 10.9.0.1 icmp_seq=3 Destination Host Unreachable\n" +
                                  kPingStatistics;
  // One row is what ping left behind and the answer it comes to. Output and error are kept apart
  // because standard error is consulted only when the output yields no line.
  const struct {
    const char* what;
    bool success;
    std::string output;
    std::string error;
    ConnectionTestResult expected;
  } cases[] = {
      {"a reply", true, replies, "", cr::Answered{"a ping reply"}},
      {"success without a ttl is no reply", true, std::string(kPingHeader) + kPingStatistics, "",
       cr::NoAnswer{"no reply"}},
      {"a ttl from a failed run is a line, not a reply", false, replies, "",
       cr::NoAnswer{"64 bytes from 10.9.0.7: icmp_seq=1 ttl=64 time=0.04 ms"}},
      {"unreachable: the second of its lines", false, unreachable, "",
       cr::NoAnswer{"From 10.9.0.1 icmp_seq=2 Destination Host Unreachable"}},
      {"a silent time-out", false, std::string(kPingHeader) + kPingStatistics, "",
       cr::NoAnswer{"no reply"}},
      {"one line left, trimmed, CR LF ends", false,
       std::string(kPingHeader) + "\r\n   \r\n  From 10.9.0.1: Frag needed\r\n" + kPingStatistics,
       "", cr::NoAnswer{"From 10.9.0.1: Frag needed"}},
      {"an unknown host speaks on standard error", false, "",
       "ping: nowhere.invalid: Name or service not known\n",
       cr::NoAnswer{"ping: nowhere.invalid: Name or service not known"}},
      {"standard error only when the output says nothing", false, unreachable, "ping: warning\n",
       cr::NoAnswer{"From 10.9.0.1 icmp_seq=2 Destination Host Unreachable"}},
      {"broken UTF-8 replaced", false, "From \xff\xfe host\n", "",
       cr::NoAnswer{"From \xEF\xBF\xBD\xEF\xBF\xBD host"}},
      {"nothing at all", false, "", "", cr::NoAnswer{"no reply"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(machines::ping_result(c.success, c.output, c.error), c.expected) << c.what;
}

// The order of the checks is part of what is tested. A blank address wins over an unsuitable
// target, so "vice-x64sc" with blanks gives NoHost, while "mega65-etherload" with an address gets
// as far as being told it has no test. A host starting with a dash is refused because ping would
// read it as an option; " -t " is trimmed first and quoted as "-t".
TEST(ConnectionTest, ChecksThatEndBeforeAnyTraffic) {
  // No row needs a password: the one C64 Ultimate row ends at its missing host.
  const std::optional<platform::Secret> no_password;
  const struct {
    const char* target;
    // An address that was never saved and one made of blanks must both end as NoHost.
    std::optional<std::string> address;
    ConnectionTestResult expected;
  } cases[] = {
      {"c64-ultimate", std::nullopt, cr::NoHost{}},
      {"apollo", std::string(" \t "), cr::NoHost{}},
      {"vice-x64sc", std::string("   "), cr::NoHost{}},
      {"apollo", std::string(" -t "), cr::NotTested{"\"-t\" is not a host name"}},
      {"apollo", std::string("-c9\n"), cr::NotTested{"\"-c9\" is not a host name"}},
      {"mega65-etherload", std::string("fe80::1%eth0"),
       cr::NotTested{"Tollix has no connection test for mega65-etherload"}},
  };
  for (const auto& c : cases) {
    // An absent address prints as "(none)", so a failing row can still be told from the others.
    EXPECT_EQ(machines::connection_test(c.target, c.address, no_password), c.expected)
        << c.target << " " << c.address.value_or("(none)");
  }

  // Nothing listens at 127.0.0.1 here either: a drawer without a volume fails first.
  const struct {
    // The host is judged before the drawer: two blanks with "Sources" has both faults and reports
    // NoHost. The volume is the text before the colon, so "Sources" has none and ":Sources" has an
    // empty one, and both fail with the trimmed drawer in the message.
    std::optional<std::string> address;
    const char* drawer;
    DrawerCheckResult expected;
  } drawers[] = {
      {std::nullopt, "Personal:Sources", dr::NoHost{}},
      {std::string("  "), "Sources", dr::NoHost{}},
      {std::string("127.0.0.1"), " Sources ",
       dr::Failed{"\"Sources\" names no volume \u2014 a drawer looks like Personal:Sources"}},
      {std::string("127.0.0.1"), ":Sources",
       dr::Failed{"\":Sources\" names no volume \u2014 a drawer looks like Personal:Sources"}},
  };
  for (const auto& c : drawers)
    EXPECT_EQ(machines::apollo_connection_test(c.address, c.drawer), c.expected) << c.drawer;
}

// Both the bytes and the address family decide; the right six bytes over IPv4 do not count.
TEST(Mega65Announcement, ExactlyTheSixLowerCaseBytesFromIpv6) {
  const struct {
    // A view with its own length, since length is what several rows are about. The row with a zero
    // byte gives 7 explicitly; built from the bare literal, the view would stop at the zero and
    // hold "mega65", which does count.
    std::string_view bytes;
    int family;
    bool counts;
  } cases[] = {
      {"mega65", AF_INET6, true},    {"MEGA65", AF_INET6, false},
      {"mega65\n", AF_INET6, false},  // what a 7-byte buffer holds of any longer datagram too
      {"mega6", AF_INET6, false},    {std::string_view("mega65\0", 7), AF_INET6, false},
      {"mega65", AF_INET, false},    {"", AF_INET6, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mega65_connection::is_announcement(c.bytes, c.family), c.counts) << c.bytes;
}

// Makes a sender from readable text. The interface index is passed apart because inet_pton takes
// no "%interface" suffix, and the check is EXPECT because ASSERT cannot be used in a function that
// returns a value.
HeardSender sender(std::string_view address, std::uint32_t scope) {
  HeardSender heard;
  in6_addr raw{};
  // The view is copied into a string first, as inet_pton needs a terminating zero that a
  // string_view does not promise.
  EXPECT_EQ(::inet_pton(AF_INET6, std::string(address).c_str(), &raw), 1) << address;
  // The sixteen bytes are in network order, so comparing them from the front compares the
  // addresses by value.
  std::copy(std::begin(raw.s6_addr), std::end(raw.s6_addr), heard.address.begin());
  heard.scope_id = scope;
  return heard;
}

// Order follows the address bytes and not the text: fe80::2 comes before fe80::10 because 0x02 is
// less than 0x10, though as strings they would sort the other way round.
TEST(Mega65Announcement, SendersInAddressOrderNamedByTheirInterface) {
  const std::vector<mega65_connection::NetworkInterface> interfaces = {
      {1, "lo"}, {7, "veth0"}, {9, "wlan0"}};
  // Seven senders go in and five texts come out: the repeated fe80::2 on interface 7 merges with
  // the first, and the one on interface 3 has no name to be given. The long upper-case spelling
  // comes out as fe80::1.
  mega65_connection::HeardSet heard = {
      sender("fe80::2", 7),
      sender("fe80::10", 7),
      sender("FE80:0:0:0:0:0:0:1", 9),
      sender("fe80::2", 7),  // the same machine again
      sender("fe80::3", 3),  // an interface that is not listed
      sender("2001:db8:0:0:1:0:0:1", 1),
      sender("2001:db8:0:1:1:1:1:1", 1),
  };
  // The interface name is appended to the 2001:db8 addresses too, not only to link-local ones.
  EXPECT_EQ(mega65_connection::sender_texts(heard, interfaces),
            (std::vector<std::string>{"2001:db8::1:0:0:1%lo",     // the first of two equal runs
                                      "2001:db8:0:1:1:1:1:1%lo",  // a lone zero group stays
                                      "fe80::1%wlan0", "fe80::2%veth0", "fe80::10%veth0"}));

  // One link-local address on two links is two machines.
  heard = {sender("fe80::2", 9), sender("fe80::2", 7)};
  // The senders are given with interface 9 first and come out with interface 7 first, so equal
  // addresses still have a fixed order.
  EXPECT_EQ(mega65_connection::sender_texts(heard, interfaces),
            (std::vector<std::string>{"fe80::2%veth0", "fe80::2%wlan0"}));
  // Without any interface no sender can be named, and an unnamed one is dropped, so the list is
  // empty.
  EXPECT_TRUE(mega65_connection::sender_texts(heard, {}).empty());
}

// The system's table ends at the row whose index is 0, not at the first null name. Row 2 has a
// null name and row 3 an empty one; both are passed over, and veth0 behind them must still be
// found.
TEST(Mega65Announcement, InterfacesWithoutANameDropOut) {
  // Writable arrays, because if_nameindex holds its names as plain char pointers, which a string
  // literal cannot initialise.
  char lo[] = "lo";
  char none[] = "";
  char veth[] = "veth0";
  const struct ::if_nameindex rows[] = {{1, lo}, {2, nullptr}, {3, none}, {4, veth}, {0, nullptr}};
  EXPECT_EQ(mega65_connection::interface_names(rows),
            (std::vector<mega65_connection::NetworkInterface>{{1, "lo"}, {4, "veth0"}}));
  // if_nameindex returns null when it fails, and that must read as no interfaces.
  EXPECT_TRUE(mega65_connection::interface_names(nullptr).empty());
}

// Check results describe the host they were made against. A save that changes the address
// therefore drops them, while one that changes nothing, or is refused, keeps them.
TEST_F(MachineSetup, SavingTheHostWritesOnlyAChangedOneAndForgetsItsChecks) {
  open("c64");
  // Blanks around a host, none saved yet: the trimmed host adopts a C64 Ultimate.
  wizard().connection_result = cr::Answered{"Ultimate API 0.1"};
  // A drawer result is planted in a C64 wizard as well, to show that a changed host clears both
  // results whatever the machine kind.
  wizard().drawer_result = dr::DrawerFound{};
  run(message::EditWizardHost{"  u64.lan \t"});
  run(message::SaveWizardHost{});
  EXPECT_EQ(wizard().host_text, "u64.lan");
  EXPECT_EQ(status(), info("C64 Ultimate: Tollix will deploy to u64.lan"));
  EXPECT_FALSE(wizard().connection_result);
  EXPECT_FALSE(wizard().drawer_result);
  ASSERT_TRUE(default_of(setup_store::MachineKind::c64u));
  EXPECT_EQ(default_of(setup_store::MachineKind::c64u)->address, "u64.lan");
  EXPECT_EQ(settings_map::get_str_alt(wizard(), "c64-ultimate", "host"), "u64.lan")
      << "the saved settings read again";

  // The same host once trimmed: nothing written, results kept, no status.
  const std::string bytes = file_bytes();
  // Cleared so that the check below can tell that no new status was set; the one from the first
  // save would otherwise still stand.
  wb().status.reset();
  wizard().connection_result = cr::Answered{"Ultimate API 0.1"};
  run(message::EditWizardHost{" u64.lan "});
  // Called directly for its return value. True means that the typed host is the saved one, even
  // when there was nothing to write.
  EXPECT_TRUE(machine_settings::save_wizard_host(wb()));
  EXPECT_EQ(wizard().host_text, "u64.lan");
  EXPECT_EQ(file_bytes(), bytes);
  EXPECT_TRUE(wizard().connection_result);
  EXPECT_FALSE(wb().status);

  // A C64 Ultimate keeps an address: an empty host is refused by the shared setup, and the
  // typed text and the results stay.
  run(message::EditWizardHost{""});
  // False leaves the wizard as it was typed: the empty text is not replaced by the saved host, and
  // the file keeps its bytes.
  EXPECT_FALSE(machine_settings::save_wizard_host(wb()));
  EXPECT_EQ(status(), failure("a C64 Ultimate needs an address"));
  EXPECT_EQ(wizard().host_text, "");
  EXPECT_TRUE(wizard().connection_result);
  EXPECT_EQ(file_bytes(), bytes);

  // An Apollo's wizard saves the Apollo's host; a MEGA65's has no host.
  open("amiga");
  run(message::EditWizardHost{"vampire.lan"});
  run(message::SaveWizardHost{});
  EXPECT_EQ(status(), info("Apollo: Tollix will deploy to vampire.lan"));
  EXPECT_EQ(default_of(setup_store::MachineKind::apollo)->address, "vampire.lan");
  // Nor is an Apollo's host ever cleared: its machine keeps the address.
  run(message::EditWizardHost{"  "});
  // Two blanks are trimmed to nothing and refused like an empty host, so the saved address
  // survives.
  EXPECT_FALSE(machine_settings::save_wizard_host(wb()));
  EXPECT_EQ(status(), failure("a Apollo needs an address"));
  EXPECT_EQ(default_of(setup_store::MachineKind::apollo)->address, "vampire.lan");
  open("mega65");
  wb().status.reset();
  run(message::EditWizardHost{"nowhere"});
  // The one refusal here without a message: false is returned and the status, emptied just above,
  // stays empty.
  EXPECT_FALSE(machine_settings::save_wizard_host(wb()));
  EXPECT_FALSE(wb().status);
}

// A drawer passes two gates: its own form first, then the shared setup, which wants a machine with
// an address. The error text tells which gate stopped it.
TEST_F(MachineSetup, TheDeployDrawerNeedsItsVolume) {
  open("amiga");
  const struct {
    const char* typed;
    std::optional<StatusLine> refused;
  } refusals[] = {
      {"Sources", failure("A deploy drawer starts with its volume, like Personal:Sources \u2014 "
                          "got Sources")},
      {" :Sources ", failure("A deploy drawer starts with its volume, like Personal:Sources "
                             "\u2014 got :Sources")},
  };
  for (const auto& c : refusals) {
    run(message::EditWizardApolloDrawer{c.typed});
    EXPECT_FALSE(machine_settings::validate_apollo_drawer(wb())) << c.typed;
    EXPECT_EQ(status(), *c.refused);
    // No setup file exists in this test until an Apollo is added, so its absence proves that the
    // refusal came before any write.
    EXPECT_FALSE(fs::exists(wb().shared_setup_path)) << "nothing written";
  }
  // No Apollo yet: the shared setup adopts none without an address, and the text stays typed.
  run(message::EditWizardApolloDrawer{"Work:Code"});
  // "Work:Code" is well formed, so this refusal comes from the second gate.
  EXPECT_FALSE(machine_settings::validate_apollo_drawer(wb()));
  EXPECT_EQ(status(), failure("a Apollo needs an address"));
  EXPECT_EQ(wizard().drawer_text, "Work:Code");
  EXPECT_FALSE(default_of(setup_store::MachineKind::apollo));

  // Supplies the address that was wanting, so the same drawer is accepted in the first row below.
  add_machine(setup_store::MachineKind::apollo, "Vampire", "vampire.lan");
  const struct {
    const char* typed;
    StatusLine said;
    // What the file holds afterwards. An empty text stores no drawer at all, and the status names
    // the default that then applies.
    std::optional<std::string> stored;
  } accepted[] = {
      {" Work:Code ", info("Apollo: deploys go to Work:Code"), "Work:Code"},
      {"Work:", info("Apollo: deploys go to Work:"), "Work:"},
      {"", info("Apollo: deploys go to Personal:Sources (Tollix's default)"), std::nullopt},
  };
  for (const auto& c : accepted) {
    // Planted anew for each row, since each row changes the stored drawer: from none to
    // "Work:Code", to "Work:", and back to none. The result must be gone every time.
    wizard().drawer_result = dr::DrawerFound{};
    run(message::EditWizardApolloDrawer{c.typed});
    EXPECT_TRUE(machine_settings::validate_apollo_drawer(wb())) << c.typed;
    EXPECT_EQ(status(), c.said);
    EXPECT_EQ(default_of(setup_store::MachineKind::apollo)->drawer, c.stored);
    // The text field is set to what was stored, so " Work:Code " loses its blanks, and with
    // nothing stored it is empty.
    EXPECT_EQ(wizard().drawer_text, c.stored.value_or(""));
    EXPECT_FALSE(wizard().drawer_result);
  }
}

// Unlike the host save, this one does not compare with the saved address first. A blank address is
// also allowed here and means automatic discovery.
TEST_F(MachineSetup, TheMega65AddressIsWrittenEveryTime) {
  open("mega65");
  // The list of machines heard does not depend on which address is saved, so saving one must not
  // clear it.
  wizard().network_result = std::vector<std::string>{"fe80::2%veth0"};
  run(message::EditWizardMega65Address{" fe80::2%veth0 "});
  run(message::SaveMega65Address{});
  EXPECT_EQ(status(), info("MEGA65: Tollix will deploy to fe80::2%veth0"));
  EXPECT_EQ(wizard().address_text, "fe80::2%veth0");
  EXPECT_EQ(default_of(setup_store::MachineKind::mega65)->address, "fe80::2%veth0");
  EXPECT_TRUE(wizard().network_result) << "the network check is left alone";

  // Unchanged, it is still written: a file made unreadable meanwhile shows it.
  std::ofstream(wb().shared_setup_path) << "[]";
  run(message::SaveMega65Address{});
  // Had the unchanged address been skipped, the info status of the first save would still be
  // standing; the error level proves that the file was opened again.
  EXPECT_EQ(status().level, tollix_app::kError);
  EXPECT_TRUE(status().text.starts_with("the setup file ")) << status().text;
  // The unreadable file has to go, or the next save would fail in the same way; that save then
  // starts without a file.
  fs::remove(wb().shared_setup_path);

  // This single message fills in the address, opens the manual field and saves; no separate save
  // message follows.
  run(message::UseFoundMega65Address{"fe80::3%veth0"});
  EXPECT_TRUE(wizard().manual_address_open);
  EXPECT_EQ(default_of(setup_store::MachineKind::mega65)->address, "fe80::3%veth0");
  run(message::EditWizardMega65Address{"  "});
  run(message::SaveMega65Address{});
  EXPECT_EQ(status(), info("MEGA65: back to finding the machine on the network automatically"));
  // The machine itself stays as the default and only its address is removed, which is why the two
  // are checked apart.
  ASSERT_TRUE(default_of(setup_store::MachineKind::mega65));
  EXPECT_FALSE(default_of(setup_store::MachineKind::mega65)->address);
}

// Settings are grouped under adapter names, not machine kinds: the c64u machine appears as
// "c64-ultimate" and a mega65 would appear as "mega65-etherload".
TEST_F(MachineSetup, SavedSettingsCarryTheDefaultMachines) {
  add_machine(setup_store::MachineKind::c64u, "Desk", "u64.lan");
  add_machine(setup_store::MachineKind::mega65, "Blue", std::nullopt);
  auto saved = setup::reload_from_shared_setup(wb().shared_setup_path);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["c64-ultimate"]["host"], zqm::json::Value("u64.lan"));
  // A field the machine does not have is left out, not written as null or as empty text.
  EXPECT_FALSE((*saved)["c64-ultimate"].contains("drawer"));
  EXPECT_FALSE(saved->contains("mega65-etherload"))
      << "a default machine without an address removes the field, and the empty section";
  EXPECT_FALSE(saved->contains("apollo")) << "no default Apollo";

  // The error comes back as text. The file is still readable at this point, so only the adapter
  // name can be the cause.
  EXPECT_EQ(setup::set_machine_field(wb().shared_setup_path, "vice-x64sc", "host", "x"),
            "unknown hardware adapter: vice-x64sc");
  std::ofstream(wb().shared_setup_path) << "[]";
  // The file is valid JSON but a list, and that must be reported as an error, not read as empty
  // settings.
  EXPECT_FALSE(setup::reload_from_shared_setup(wb().shared_setup_path));
}

// A job is running as long as its slot in the wizard holds a receiver. The test plants receivers
// of its own and keeps the senders, so it decides when a job answers and can see when the wizard
// has let go of it.
TEST_F(MachineSetup, ChecksStartOnlyWhereTheyCanAndOneAtATime) {
  open("mega65");
  wb().status.reset();
  run(message::TestWizardConnection{});
  EXPECT_FALSE(wizard().connection_test);
  EXPECT_FALSE(wb().status) << "a MEGA65 has no connection test";

  // A running test is not started again; a changed host drops it, and its answer is lost.
  open("c64");
  run(message::EditWizardHost{"u64.lan"});
  run(message::SaveWizardHost{});
  // Taken after the save, so that the test message sent while a job runs can be shown to write
  // nothing for an unchanged host.
  const std::string saved = file_bytes();
  auto [sender, receiver] = jobs::channel<ConnectionTestResult>();
  wizard().connection_test = std::move(receiver);
  run(message::TestWizardConnection{});
  // The planted receiver is still in place: had it been replaced, the send further down would say
  // nothing about the changed host.
  ASSERT_TRUE(wizard().connection_test) << "the test of the saved host is left to answer";
  EXPECT_EQ(file_bytes(), saved);
  run(message::EditWizardHost{"u64b.lan"});
  run(message::SaveWizardHost{});
  EXPECT_FALSE(wizard().connection_test);
  // A send fails once the receiver is gone, which is how the test sees that the job was dropped
  // and not merely hidden.
  EXPECT_FALSE(sender.send(cr::Answered{"Ultimate API 0.1"}));
  setup::poll_jobs(wb());
  // Polling after the late answer shows that a result for u64.lan cannot turn up beside u64b.lan.
  EXPECT_FALSE(wizard().connection_result);

  // A machine with a password and no keychain: nothing starts, the status says why.
  write_setup(R"({"machines": [{"id": "m1", "name": "Desk", "kind": "c64u", "address": )"
              R"("u64.lan", "has_password": true}], "defaults": {"c64u": "m1"}})");
  open("c64");
  run(message::TestWizardConnection{});
  // The password is fetched before the worker starts, so a failure there leaves the slot empty.
  EXPECT_FALSE(wizard().connection_test);
  EXPECT_EQ(status(), failure("Desk password: no system keychain to keep the password in: "
                              "this platform has no supported keychain"));
  // Test connection saves a changed host first, also while a test of the old one runs, which
  // it drops; the new host's test then needs the password too.
  auto [old_sender, old_test] = jobs::channel<ConnectionTestResult>();
  wizard().connection_test = std::move(old_test);
  wb().status.reset();
  run(message::EditWizardHost{"desk.lan"});
  run(message::TestWizardConnection{});
  EXPECT_EQ(default_of(setup_store::MachineKind::c64u)->address, "desk.lan");
  EXPECT_FALSE(old_sender.send(cr::Answered{"Ultimate API 0.1"})) << "the old host's test dropped";
  // The slot would be empty even if only the password had failed; it is the refused send above
  // that shows the old test was dropped.
  EXPECT_FALSE(wizard().connection_test);
  EXPECT_EQ(status(), failure("Desk password: no system keychain to keep the password in: "
                              "this platform has no supported keychain"));
  // The drawer check asks the Apollo for no password; with no Apollo saved it has no host.
  run(message::CheckApolloDrawer{});
  // The check starts even without a host. The missing host is reported by the job as its answer,
  // not as a refusal to start.
  ASSERT_TRUE(wizard().drawer_check);
  // An upper limit, so that a worker that never answers fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wizard().drawer_check && std::chrono::steady_clock::now() < deadline) {
    // Answers reach the wizard only through this call; without it the slot would stay full until
    // the deadline.
    setup::poll_jobs(wb());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(wizard().drawer_result, DrawerCheckResult(dr::NoHost{}));
  // Check drawer saves host and drawer first, also while a check runs: a changed drawer drops
  // the old check and starts one for the drawer saved.
  open("amiga");
  add_machine(setup_store::MachineKind::apollo, "Vampire", "127.0.0.1");
  // The same address as the saved one, so the host save changes nothing and only the new drawer
  // can be what drops the planted check.
  run(message::EditWizardHost{"127.0.0.1"});
  auto [drawer_sender, old_check] = jobs::channel<DrawerCheckResult>();
  wizard().drawer_check = std::move(old_check);
  run(message::EditWizardApolloDrawer{"Work:Code"});
  run(message::CheckApolloDrawer{});
  EXPECT_EQ(default_of(setup_store::MachineKind::apollo)->drawer, "Work:Code");
  EXPECT_FALSE(drawer_sender.send(dr::DrawerFound{})) << "the old drawer's check dropped";
  // Together with the failed send this shows a replacement: the old receiver is gone and the slot
  // holds another.
  EXPECT_TRUE(wizard().drawer_check) << "the saved drawer's check runs";

  // The proof build needs the search's rows first.
  run(message::CheckSetupTools{});
  // Nothing may start without a configured tool, and the user gets a warning here, not an error.
  EXPECT_FALSE(wizard().proof_build);
  EXPECT_EQ(status(), (StatusLine{"no build tool is configured for this machine yet \u2014 "
                                  "nothing to prove",
                                  tollix_app::kWarning}));
}

// A job without an answer can mean two things: its sender still lives and it is working, or its
// sender is gone and no answer will come. Polling has to wait in the first case and report in the
// second, or the wizard would show a running check for ever.
TEST_F(MachineSetup, AWorkerThatEndsWithoutAnsweringSaysSoOnTheNextTick) {
  open("c64");
  {
    // Each pair holds the sender first and the receiver second. Only the receiver is moved into
    // the wizard, so the sender lives on in the pair until the block ends.
    auto network = jobs::channel<machine_jobs::NetworkCheckAnswer>();
    auto connection = jobs::channel<ConnectionTestResult>();
    auto drawer = jobs::channel<DrawerCheckResult>();
    auto proof = jobs::channel<verify::ProofOutcome>();
    wizard().network_check = std::move(network.second);
    wizard().connection_test = std::move(connection.second);
    wizard().drawer_check = std::move(drawer.second);
    project::Target target;
    target.name = "c64-acme";
    // The job carries its target and sample name beside the receiver, so a proof that ends without
    // an outcome can still be labelled.
    wizard().proof_build = setup::ProofJob{target, std::move(proof.second), "c64-acme-hello"};
    setup::poll_jobs(wb());
    EXPECT_TRUE(wizard().network_check && wizard().connection_test && wizard().drawer_check &&
                wizard().proof_build)
        << "workers still running: nothing yet";
  }  // every sender dropped
  setup::poll_jobs(wb());
  EXPECT_FALSE(wizard().network_check || wizard().connection_test || wizard().drawer_check ||
               wizard().proof_build);
  // Each kind of job reports the silence in its own answer type: an unexpected string here,
  // NotTested for the connection, Failed for the drawer and an error inside the proof result.
  EXPECT_EQ(wizard().network_result, machine_jobs::NetworkCheckAnswer(std::unexpected(std::string(
                                         "the network check stopped without answering"))));
  EXPECT_EQ(wizard().connection_result,
            ConnectionTestResult(cr::NotTested{"the connection test stopped without answering"}));
  EXPECT_EQ(wizard().drawer_result,
            DrawerCheckResult(dr::Failed{"the drawer check stopped without answering"}));
  ASSERT_TRUE(wizard().proof_result);
  // Both names come from the planted job, as the worker delivered nothing.
  EXPECT_EQ(wizard().proof_result->target_name, "c64-acme");
  EXPECT_EQ(wizard().proof_result->sample, "c64-acme-hello");
  EXPECT_EQ(wizard().proof_result->result.error(), "the proof build stopped without answering");

  // An answer is taken once, and the slot empties.
  auto [sender, receiver] = jobs::channel<DrawerCheckResult>();
  wizard().drawer_check = std::move(receiver);
  // The sender stays alive through the poll, so the slot empties because an answer was taken and
  // not because the channel closed.
  ASSERT_TRUE(sender.send(dr::VolumeMissing{"Games", {"Work", "System"}}));
  setup::poll_jobs(wb());
  EXPECT_FALSE(wizard().drawer_check);
  // The volumes keep the order in which they were sent, Work before System; polling does not sort
  // them.
  EXPECT_EQ(wizard().drawer_result,
            DrawerCheckResult(dr::VolumeMissing{"Games", {"Work", "System"}}));
}

}  // namespace machine_checks_test
