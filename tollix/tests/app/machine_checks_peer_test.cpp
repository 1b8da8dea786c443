// The setup wizard's machine checks against machines that answer: the C64 Ultimate and Apollo
// stand-ins on loopback, and, in private network namespaces (`unshare -rn`), the real ping and
// MEGA65 announcers written in Python over a veth pair. A namespace test runs this program again
// inside the namespace with TOLLIX_NETNS_INSIDE set; that run makes the checks and its status
// tells the outer one. Where user namespaces are refused those tests are skipped.
#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/process.hpp"
#include "tollix/src/app/message.hpp"
#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/machines/connection_test.hpp"
#include "tollix/src/machines/mega65_connection.hpp"
#include "tollix/tests/app/machine_setup_fixture.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace machine_checks_peer_test {

namespace fs = std::filesystem;
namespace cr = machines::connection_result;
namespace dr = machines::drawer_result;
namespace message = tollix_app::message;
namespace process = platform::process;
using machines::ConnectionTestResult;
using machines::DrawerCheckResult;
using namespace std::chrono_literals;
using tollix_test::info;
using Clock = std::chrono::steady_clock;

constexpr const char* kInside = "TOLLIX_NETNS_INSIDE";
constexpr const char* kScenario = "TOLLIX_NETNS_SCENARIO";
constexpr const char* kPassword = "letmein";
constexpr const char* kAdvice =
    "the machine is on the network, but nothing is listening for Tollix \u2014 turn on \"Web "
    "Remote Control Service\" in its network settings";

bool inside() {
  return std::getenv(kInside) != nullptr;
}

// Why this system makes no private network namespace for us, or nothing.
std::optional<std::string> namespaces_refused() {
  process::Command command;
  command.program = "unshare";
  command.arguments = {"-rn", "true"};
  auto run = process::run(std::move(command), {.time_limit = 20s});
  if (!run) return run.error().message;
  if (run->status.exit_code != 0) return "unshare -rn refused: " + run->error;
  return std::nullopt;
}

struct InsideRun {
  bool passed = false;
  std::string output;
  bool unsupported = false;  // the scenario cannot be set up on this kernel; the output says why
};

// The namespace script's status for a scenario this kernel cannot set up.
constexpr int kUnsupported = 77;

// This test again, inside a new namespace with the scenario's senders beside it.
InsideRun run_inside(const std::string& scenario) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  process::Command command;
  command.program = "unshare";
  command.arguments = {
      "-rn",
      "python3",
      std::string(TOLLIX_APP_TEST_DIR) + "/mega65_netns.py",
      scenario,
      "--",
      fs::read_symlink("/proc/self/exe").string(),
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  command.environment.set(kInside, "1");
  command.environment.set(kScenario, scenario);
  auto run = process::run(std::move(command), {.time_limit = 90s});
  if (!run) return {false, run.error().message};
  if (run->status.exit_code == kUnsupported) return {false, run->error, true};
  // A filter that matched nothing would pass as well.
  const bool ran = run->output.find("[  PASSED  ] 1 test.") != std::string::npos;
  return {run->status.exit_code == 0 && ran, run->output + run->error};
}

// Runs every scenario inside a namespace of its own, all at once; each inside run judges itself.
void judge_inside(const std::vector<std::string>& scenarios) {
  if (auto refused = namespaces_refused())
    GTEST_SKIP() << "user namespaces are refused here: " << *refused;
  std::vector<std::future<InsideRun>> runs;
  for (const std::string& scenario : scenarios)
    runs.push_back(std::async(std::launch::async, run_inside, scenario));
  std::string unsupported;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const InsideRun run = runs[i].get();
    if (run.unsupported) {
      unsupported += "\n" + scenarios[i] + ": " + run.output;
      continue;
    }
    EXPECT_TRUE(run.passed) << scenarios[i] << ":\n" << run.output;
  }
  if (!unsupported.empty() && !::testing::Test::HasFailure())
    GTEST_SKIP() << "the other scenarios passed; not set up on this kernel:" << unsupported;
}

// ---- The MEGA65 listener ----

struct ListenCase {
  const char* scenario;
  std::vector<std::string> heard;
  std::optional<std::string> failure;
};

const ListenCase kListenCases[] = {
    {"quiet", {}, std::nullopt},
    {"upper", {}, std::nullopt},
    {"seven", {}, std::nullopt},
    {"long", {}, std::nullopt},
    {"ipv4", {}, std::nullopt},
    {"repeat", {"fe80::2%mv0"}, std::nullopt},
    {"two", {"fe80::2%mv0", "fe80::3%mv0"}, std::nullopt},
    {"flood", {"fe80::3%mv0"}, std::nullopt},
    // Hundreds of source ports of one machine are still one machine.
    {"ports", {"fe80::2%mv0", "fe80::3%mv0"}, std::nullopt},
    {"taken",
     {},
     "Could not listen for the MEGA65: Address already in use. Close any other Ethernet transfer "
     "tool and try again."},
    {"no-join",
     {},
     "No network interface could listen for IPv6 announcements. Check this PC's network "
     "connection and firewall permissions."},
    {"no-table", {}, "Could not list network interfaces: Too many open files"},
};

// Leaves the process one free descriptor, the lowest, for as long as it lives: the listener's
// socket takes it, and the system's interface table, read through a socket of its own, cannot
// be read.
class OneDescriptorLeft {
 public:
  OneDescriptorLeft() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    int lowest = -1;
    for (int fd = 0;; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) continue;
      if (lowest < 0) {
        lowest = fd;
        continue;
      }
      rlimit limit = before_;
      limit.rlim_cur = static_cast<rlim_t>(fd);
      ::setrlimit(RLIMIT_NOFILE, &limit);
      return;
    }
  }
  ~OneDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  OneDescriptorLeft(const OneDescriptorLeft&) = delete;
  OneDescriptorLeft& operator=(const OneDescriptorLeft&) = delete;

 private:
  rlimit before_{};
};

TEST(Mega65Listener, HearsEachMachineOnceWithinItsThreeSeconds) {
  if (!inside()) {
    std::vector<std::string> scenarios;
    for (const ListenCase& c : kListenCases) scenarios.emplace_back(c.scenario);
    judge_inside(scenarios);
    return;
  }
  const std::string scenario = std::getenv(kScenario);
  const ListenCase* c = nullptr;
  for (const ListenCase& row : kListenCases) {
    if (row.scenario == scenario) c = &row;
  }
  ASSERT_NE(c, nullptr) << scenario;
  const auto started = Clock::now();
  const mega65_connection::ListenResult result = [&] {
    std::optional<OneDescriptorLeft> limited;
    if (scenario == "no-table") limited.emplace();
    return mega65_connection::listen_for_mega65();
  }();
  const auto took = Clock::now() - started;
  if (c->failure) {
    ASSERT_FALSE(result) << "heard " << result->size();
    EXPECT_EQ(result.error(), *c->failure);
    EXPECT_LT(took, 2s) << "a failure to listen is reported at once";
    return;
  }
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, c->heard);
  // The window is three seconds from the start; generous bounds, as the machine may be loaded.
  // The flood runs for ten seconds, so a window it stretched would end after that.
  EXPECT_GE(took, 2900ms);
  EXPECT_LT(took, 8s);
}

// ---- Ping ----

TEST(ConnectionTest, PingsTheApolloThreeTimes) {
  if (!inside()) {
    judge_inside({"quiet"});
    return;
  }
  EXPECT_EQ(machines::connection_test("apollo", std::string(" 127.0.0.1 "), std::nullopt),
            ConnectionTestResult(cr::Answered{"a ping reply"}));
  // Nobody holds 10.9.0.7 on mv0's link: the neighbour lookup fails and ping says so.
  EXPECT_EQ(
      machines::connection_test("apollo", std::string("10.9.0.7"), std::nullopt),
      ConnectionTestResult(cr::NoAnswer{"From 10.9.0.1 icmp_seq=2 Destination Host Unreachable"}));
  // No route at all: ping ends with its reason on standard error.
  const auto unroutable =
      machines::connection_test("apollo", std::string("10.8.0.7"), std::nullopt);
  const auto* no_answer = std::get_if<cr::NoAnswer>(&unroutable);
  ASSERT_NE(no_answer, nullptr);
  EXPECT_NE(no_answer->text.find("unreachable"), std::string::npos) << no_answer->text;
}

// ---- The C64 Ultimate ----

class UltimateAtHand : public tollix_test::MachineSetup {
 protected:
  void start_ultimate(std::vector<std::string> extra = {}) {
    std::string folder = (fs::temp_directory_path() / "tollix-ultimate-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    std::vector<std::string> arguments = {"4", kPassword, (folder_ / "requests.log").string(),
                                          (folder_ / "next-reply").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    server_.emplace("ultimate_standin.py", std::move(arguments));
    ASSERT_EQ(server_->failure(), "");
    host_ = "127.0.0.1:" + std::to_string(server_->port());
  }
  void TearDown() override {
    server_.reset();
    if (!folder_.empty()) fs::remove_all(folder_);
    MachineSetup::TearDown();
  }
  std::string requests() { return transfer_test::take_new_log(folder_ / "requests.log", seen_); }
  // Ticks until the connection test has answered, or twenty seconds pass.
  void tick_until_tested() {
    const auto deadline = Clock::now() + 20s;
    while (wizard().connection_test && Clock::now() < deadline) {
      run(message::Tick{});
      if (wizard().connection_test) {
        EXPECT_FALSE(wizard().connection_result) << "no answer while it runs";
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  fs::path folder_;
  std::optional<transfer_test::Standin> server_;
  std::string host_;
  std::size_t seen_ = 0;
};

TEST_F(UltimateAtHand, TheConnectionTestAsksForTheApiVersion) {
  start_ultimate();
  const std::optional<platform::Secret> password = platform::Secret(std::string(kPassword));
  const ConnectionTestResult answered =
      machines::connection_test("c64-ultimate", "  " + host_ + " ", password);
  const auto* version = std::get_if<cr::Answered>(&answered);
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(version->text.starts_with("Ultimate API ")) << version->text;
  EXPECT_NE(requests().find("GET /v1/version"), std::string::npos);

  // A blank password sends none, which this device refuses.
  EXPECT_EQ(machines::connection_test("c64-ultimate", host_, platform::Secret(std::string("   "))),
            ConnectionTestResult(cr::Refused{
                "the device rejected the network password \u2014 check it in Preferences"}));
  EXPECT_EQ(machines::connection_test("c64-ultimate", std::string("127.0.0.1:1"), password),
            ConnectionTestResult(cr::Refused{kAdvice}));
}

TEST_F(UltimateAtHand, AMachineThatNeverAnswersIsNoAnswerWithinItsTimeOuts) {
  start_ultimate({"20000"});  // every request held for twenty seconds
  const auto started = Clock::now();
  const ConnectionTestResult held =
      machines::connection_test("c64-ultimate", host_, platform::Secret(std::string(kPassword)));
  const auto took = Clock::now() - started;
  const auto* no_answer = std::get_if<cr::NoAnswer>(&held);
  ASSERT_NE(no_answer, nullptr);
  EXPECT_TRUE(no_answer->text.starts_with("the request was sent, but no answer came back"))
      << no_answer->text;
  // Three seconds of read time-out; a generous bound for a loaded machine.
  EXPECT_LT(took, 10s);
}

TEST_F(UltimateAtHand, AC64WizardSavesItsHostAndTestsIt) {
  start_ultimate();
  open("c64");
  run(message::EditWizardHost{" " + host_ + " "});
  run(message::TestWizardConnection{});
  // The host was saved first, and the test runs on a worker.
  EXPECT_EQ(status(), info("C64 Ultimate: Tollix will deploy to " + host_));
  ASSERT_TRUE(default_of(setup_store::MachineKind::c64u));
  EXPECT_EQ(default_of(setup_store::MachineKind::c64u)->address, host_);
  EXPECT_EQ(wizard().host_text, host_);
  ASSERT_TRUE(wizard().connection_test);
  tick_until_tested();
  ASSERT_TRUE(wizard().connection_result);
  // The saved machine has no password, and this device wants one.
  EXPECT_EQ(*wizard().connection_result,
            ConnectionTestResult(cr::Refused{
                "the device rejected the network password \u2014 check it in Preferences"}));
  EXPECT_NE(requests().find("GET /v1/version"), std::string::npos);

  // Another host: saved, and the machine there is not listening.
  run(message::EditWizardHost{"127.0.0.1:1"});
  run(message::TestWizardConnection{});
  EXPECT_FALSE(wizard().connection_result) << "a new start clears the old result";
  tick_until_tested();
  EXPECT_EQ(wizard().connection_result, ConnectionTestResult(cr::Refused{kAdvice}));
  EXPECT_EQ(default_of(setup_store::MachineKind::c64u)->address, "127.0.0.1:1");
}

// ---- The Apollo ----

class ApolloAtHand : public tollix_test::MachineSetup {
 protected:
  void tick_until_checked() {
    const auto deadline = Clock::now() + 20s;
    while (wizard().drawer_check && Clock::now() < deadline) {
      run(message::Tick{});
      if (wizard().drawer_check) {
        EXPECT_FALSE(wizard().drawer_result) << "no answer while it runs";
      }
      std::this_thread::sleep_for(5ms);
    }
  }
};

TEST_F(ApolloAtHand, TheDrawerCheckListsTheVolumesAndThenTheDrawer) {
  transfer_test::ApolloServer server(61);
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(server.root() / "Work" / "Code");
  fs::create_directories(server.root() / "System");
  const std::optional<std::string> host = server.address();
  const struct {
    const char* drawer;
    DrawerCheckResult expected;
    const char* listed;  // the drawer asked for, when one is
  } cases[] = {
      {"Work:Code", dr::DrawerFound{}, "Work:Code"},
      {" work:Code// ", dr::DrawerFound{}, "work:Code"},
      {"Work:Nope", dr::DrawerMissing{}, "Work:Nope"},
      {"Games:Code", dr::VolumeMissing{"Games", {"System", "Work"}}, nullptr},
  };
  for (const auto& c : cases) {
    static_cast<void>(server.take_log());
    const DrawerCheckResult got = machines::apollo_connection_test(host, c.drawer);
    if (const auto* missing = std::get_if<dr::VolumeMissing>(&got)) {
      // The stand-in lists its folders in the file system's order.
      auto volumes = missing->volumes;
      std::sort(volumes.begin(), volumes.end());
      EXPECT_EQ(DrawerCheckResult(dr::VolumeMissing{missing->volume, volumes}), c.expected);
    } else {
      EXPECT_EQ(got, c.expected) << c.drawer;
    }
    const std::string log = server.take_log();
    if (c.listed) {
      EXPECT_NE((log + "\n").find(std::string(" path=") + c.listed + "\n"), std::string::npos)
          << c.drawer << "\n"
          << log;
    }
  }
}

TEST_F(ApolloAtHand, AnApolloThatIsNotServingIsToldApart) {
  // Nothing listens at the file server's port there: refused at once.
  EXPECT_EQ(machines::apollo_connection_test(std::string("127.0.0.249"), "Work:Code"),
            DrawerCheckResult(dr::NotListening{}));
  transfer_test::ApolloServer silent(62, "silent");
  ASSERT_EQ(silent.failure(), "");
  const DrawerCheckResult stalled = machines::apollo_connection_test(silent.address(), "Work:Code");
  const auto* no_answer = std::get_if<dr::NoAnswer>(&stalled);
  ASSERT_NE(no_answer, nullptr);
  EXPECT_NE(no_answer->text.find(transfer_test::kStalledTail), std::string::npos)
      << no_answer->text;
}

TEST_F(ApolloAtHand, AnAmigaWizardSavesHostAndDrawerAndChecksTheDrawer) {
  transfer_test::ApolloServer server(63);
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(server.root() / "Work" / "Code");
  open("amiga");
  run(message::EditWizardHost{server.address()});
  // No drawer saved: the default one is checked.
  run(message::CheckApolloDrawer{});
  EXPECT_EQ(default_of(setup_store::MachineKind::apollo)->address, server.address());
  ASSERT_TRUE(wizard().drawer_check);
  tick_until_checked();
  EXPECT_EQ(wizard().drawer_result, DrawerCheckResult(dr::VolumeMissing{"Personal", {"Work"}}));

  run(message::EditWizardApolloDrawer{"Work:Code"});
  run(message::CheckApolloDrawer{});
  EXPECT_EQ(status(), info("Apollo: deploys go to Work:Code"));
  EXPECT_EQ(default_of(setup_store::MachineKind::apollo)->drawer, "Work:Code");
  EXPECT_FALSE(wizard().drawer_result);
  tick_until_checked();
  EXPECT_EQ(wizard().drawer_result, DrawerCheckResult(dr::DrawerFound{}));
  EXPECT_EQ(settings_map::get_str_alt(wizard(), "apollo", "drawer"), "Work:Code");
}

// ---- The MEGA65 ----

TEST_F(UltimateAtHand, AMega65WizardHearsTwoMachinesAndSavesOnlyTheOneUsed) {
  if (!inside()) {
    judge_inside({"two"});
    return;
  }
  open("mega65");
  run(message::ListenForMega65{});
  ASSERT_TRUE(wizard().network_check);
  run(message::ListenForMega65{});  // one at a time
  const auto deadline = Clock::now() + 20s;
  while (wizard().network_check && Clock::now() < deadline) {
    run(message::Tick{});
    if (wizard().network_check) {
      EXPECT_FALSE(wizard().network_result);
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(wizard().network_result);
  ASSERT_TRUE(*wizard().network_result) << wizard().network_result->error();
  EXPECT_EQ(**wizard().network_result, (std::vector<std::string>{"fe80::2%mv0", "fe80::3%mv0"}));
  EXPECT_FALSE(fs::exists(wb().shared_setup_path)) << "hearing a machine saves nothing";

  run(message::UseFoundMega65Address{"fe80::3%mv0"});
  EXPECT_EQ(wizard().address_text, "fe80::3%mv0");
  EXPECT_TRUE(wizard().manual_address_open);
  EXPECT_EQ(status(), info("MEGA65: Tollix will deploy to fe80::3%mv0"));
  ASSERT_TRUE(default_of(setup_store::MachineKind::mega65));
  EXPECT_EQ(default_of(setup_store::MachineKind::mega65)->address, "fe80::3%mv0");
  EXPECT_EQ(settings_map::get_str_alt(wizard(), "mega65-etherload", "address"), "fe80::3%mv0");
}

}  // namespace machine_checks_peer_test
