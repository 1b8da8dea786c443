// Runs on real machines from end to end, as the File Manager makes them: the setup file in the
// home folder names the machines, their passwords live in a gnome-keyring (scripts/with-keyring
// starts one on a private session bus, in a temporary HOME), the launch settings answer from
// that file and the keychain alone, and the plans are carried out through the executor against
// loopback stand-ins of a C64 Ultimate and an Apollo file server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vessmer-run/src/c64u/c64u_plan.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/src/setup/setup_passwords.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace machines_end_to_end_test {

namespace fs = std::filesystem;
using machine_test::UltimateServer;
using platform::Secret;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;
using run::RunReport;
using setup_store::MachineKind;
using transfer_test::path_requests;
using transfer_test::tree;
using namespace std::chrono_literals;

// The stand-in's password, kept for the default C64 Ultimate; the other machine at the same
// address has an old one the device rejects.
constexpr const char* kPassword = "desk-secret-64";
constexpr const char* kStale = "stale-secret-64";
// A password no HTTP header can carry.
constexpr const char* kBroken = "broken\r\nX-Injected: secret-64";

RunReport fail(std::string text) {
  return std::unexpected(std::move(text));
}

std::string said(const RunReport& report) {
  return report ? "success: " + *report : "error: " + report.error();
}

// Every password of these tests ends in "secret-64".
bool holds_a_password(std::string_view text) {
  return text.find("secret-64") != std::string_view::npos;
}

class Machines : public testing::Test {
 protected:
  void SetUp() override {
    // The setup file of the home folder and the session's keychain are written: only ever
    // those of the private session with-keyring makes.
    ASSERT_NE(std::getenv("WITH_KEYRING_INSIDE"), nullptr)
        << "run this program under scripts/with-keyring";
    path_ = setup_store::default_path();
    ASSERT_TRUE(path_.string().starts_with(std::getenv("HOME"))) << path_;
    fs::remove(path_);
  }
  void TearDown() override {
    for (const std::string& id : ids_) static_cast<void>(keys_->delete_password(id));
    fs::remove(path_);
  }

  // A named machine written to the setup file, its password stored in the keychain.
  void add(MachineKind kind, const std::string& name, const std::string& address,
           std::optional<std::string> drawer = std::nullopt,
           std::optional<std::string> password = std::nullopt) {
    auto id = setup_store::update(path_, [&](setup_store::SetupDocument& d) {
      return setup_store::add_machine(d, kind, name, address);
    });
    ASSERT_TRUE(id) << id.error().text();
    ids_.push_back(*id);
    if (drawer) {
      auto set = setup_store::update_document(path_, [&](setup_store::SetupDocument& d) {
        return setup_store::set_machine_drawer(d, *id, *drawer);
      });
      ASSERT_TRUE(set) << set.error().text();
    }
    if (password) {
      auto stored = setup_store::set_machine_password(path_, *keys_, *id, Secret(*password));
      ASSERT_TRUE(stored) << stored.error().text();
    }
  }

  [[nodiscard]] setup_store::SetupLaunchSettings settings(
      const std::optional<std::string>& machine) const {
    auto loaded = setup_store::SetupLaunchSettings::load(path_, *keys_, machine, "Machine");
    EXPECT_TRUE(loaded) << loaded.error();
    return std::move(*loaded);
  }

  // Executes the plan and polls as the interface does until the worker's report arrives.
  static RunReport run_until_reported(const run::RunPlan& plan) {
    run::RunExecutor executor;
    const run::RunOutcome outcome = run::execute_plan(executor, plan);
    if (const auto* failed = std::get_if<run::RunFailed>(&outcome)) {
      return fail("not started: " + failed->text);
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!executor.result && std::chrono::steady_clock::now() < deadline) {
      run::poll(executor);
      std::this_thread::sleep_for(10ms);
    }
    return executor.result ? *executor.result : fail("no report within 30 s");
  }

  std::shared_ptr<keychain::Keychain> keys_ = keychain::secret_service();
  fs::path path_;
  std::vector<std::string> ids_;
};

// ---- C64 Ultimate ----

enum class Script { none, refuse_mount, refuse_loader };

TEST_F(Machines, C64UltimateRunsWithThePasswordFromTheKeychain) {
  const UltimateServer server(kPassword);
  ASSERT_EQ(server.failure(), "");
  const std::string host = server.host();
  add(MachineKind::c64u, "Desk U64", host, std::nullopt, kPassword);  // the default
  add(MachineKind::c64u, "Old U64", host, std::nullopt, kStale);
  add(MachineKind::c64u, "Odd U64", host, std::nullopt, kBroken);

  const TempFolder folder;
  const std::string prg = folder / "game.prg";
  const std::string crt = folder / "game.crt";
  const std::string sid = folder / "tune.sid";
  const std::string d64 = folder / "disk.d64";
  write_text(prg, std::string("\x01\x08\x0B\x08\x0A\x00\x99\x22HI\x22\x00\x00\x00", 15));
  write_text(crt, "C64 CARTRIDGE   cart");
  write_text(sid, "PSIDtune");
  write_text(d64, std::string(174848, '\0'));

  const std::string rejected =
      "C64 Ultimate: the device rejected the network password \u2014 check it in Preferences";
  const std::string mounted_and_running = "mounted on C64 Ultimate (" + host +
                                          "); loading the first program from drive 8 can take a "
                                          "while";
  const std::string mount = "POST /v1/drives/a:mount?type=d64 | 174848 | ";
  const std::string loader = "POST /v1/runners:run_prg | 83 | ";
  struct Case {
    const char* what;
    std::string file;  // a .d64 is mounted and run; the rest run as c64-<extension>
    std::optional<std::string> machine;
    Script script;
    RunReport report;
    std::vector<std::string> requests;  // method and path | body length | X-Password
  };
  const Case cases[] = {
      {"a program on the default machine",
       prg,
       std::nullopt,
       Script::none,
       "running on C64 Ultimate (" + host + ")",
       {"POST /v1/runners:run_prg | 15 | matches"}},
      {"a cartridge",
       crt,
       std::nullopt,
       Script::none,
       "CRT sent to C64 Ultimate (" + host + "); accepted by the API",
       {"POST /v1/runners:run_crt | 20 | matches"}},
      {"a tune",
       sid,
       std::nullopt,
       Script::none,
       "SID sent to C64 Ultimate (" + host + "); accepted by the API",
       {"POST /v1/runners:sidplay | 8 | matches"}},
      {"a d64 mounted and run: the image, then the 83-byte loader",
       d64,
       std::nullopt,
       Script::none,
       mounted_and_running,
       {mount + "matches", loader + "matches"}},
      {"a machine chosen by name, blanks and case aside, whose password the device rejects",
       prg,
       "  old u64 ",
       Script::none,
       fail(rejected),
       {"POST /v1/runners:run_prg | 15 | differs"}},
      {"a mount the device rejects for its password sends no loader",
       d64,
       "Old U64",
       Script::none,
       fail(rejected),
       {mount + "differs"}},
      {"a password with a line break is refused before anything is sent",
       prg,
       "Odd U64",
       Script::none,
       fail("C64 Ultimate: cannot send the request: the X-Password header holds a control "
            "character"),
       {}},
      {"a mount the device refuses sends no loader",
       d64,
       std::nullopt,
       Script::refuse_mount,
       fail("C64 Ultimate: no disk drive is enabled"),
       {mount + "matches"}},
      {"a loader refused after a good mount is reported, the image left mounted",
       d64,
       std::nullopt,
       Script::refuse_loader,
       fail("C64 Ultimate: the machine is busy"),
       {mount + "matches", loader + "matches"}},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.script == Script::refuse_mount) {
      server.reply_next(400, R"({"errors":["no disk drive is enabled"]})");
    }
    if (c.script == Script::refuse_loader) {
      server.reply_after(1, 500, R"({"errors":["the machine is busy"]})");
    }
    const setup_store::SetupLaunchSettings launch = settings(c.machine);
    const std::string extension = fs::path(c.file).extension().string().substr(1);
    const run::PlanResult plan =
        extension == "d64" ? c64u::plan_mount(launch, c.file, true)
                           : run::plan_for_destination({c.file, "c64-" + extension, "c64-ultimate",
                                                        folder.path(), "", c.machine},
                                                       launch);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_FALSE(holds_a_password(testing::PrintToString(*plan)));

    const RunReport report = run_until_reported(*plan);
    EXPECT_EQ(said(report), said(c.report));
    EXPECT_FALSE(holds_a_password(said(report)));

    const auto requests = server.requests();
    const auto passwords = server.passwords();
    std::vector<std::string> heard;
    for (std::size_t i = seen; i < requests.size(); ++i) {
      heard.push_back(requests[i] + " | " + passwords[i]);
    }
    EXPECT_EQ(heard, c.requests);
    seen = requests.size();
  }
  EXPECT_FALSE(holds_a_password(server.log()));
  EXPECT_FALSE(holds_a_password(read_text(path_.string())));
}

TEST_F(Machines, APasswordTheKeychainLostStopsThePlanning) {
  add(MachineKind::c64u, "Desk U64", "127.0.0.1:1", std::nullopt, kPassword);
  ASSERT_TRUE(keys_->delete_password(ids_.back()));
  const TempFolder folder;
  const auto plan = c64u::plan_mount(settings(std::nullopt), folder / "disk.d64", true);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(),
            "Desk U64 password: the keychain has no password for \u201cDesk U64\u201d \u2014 set "
            "it again in its settings");
}

// ---- Apollo ----

TEST_F(Machines, ApolloDeployFromTheSetupFile) {
  transfer_test::ApolloServer server(181);
  ASSERT_EQ(server.failure(), "");
  fs::create_directories(server.root() / "Personal" / "Sources");
  fs::create_directories(server.root() / "Work");
  add(MachineKind::apollo, "Vampire", server.address(), "Personal:Sources");
  add(MachineKind::apollo, "Games box", server.address(), "Games:dev");

  const TempFolder folder;
  fs::create_directories(folder / "build");
  const std::string executable = folder / "build/game";
  const std::string bytes("\x00\x00\x03\xF3hunks", 9);
  write_text(executable, bytes);
  run::RunRequest request{executable, "amiga-exe", "apollo", folder.path(), "  -v  ", std::nullopt};

  const run::PlanResult plan = run::plan_for_destination(request, settings(std::nullopt));
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(*plan,
            run::RunPlan(run::Remote{executable, "Apollo",
                                     run::ApolloDeploy{server.address(), "Personal:Sources/game",
                                                       "Personal:Sources/deploy.txt", "game -v"}}));
  const std::string notified = said("9 bytes on Apollo (" + server.address() +
                                    ") at Personal:Sources/game \u2014 varadad notified");
  // The volumes after a deploy of these bytes.
  const auto deployed = [](const std::string& executable_bytes) {
    return "Personal/\n"
           "Personal/Sources/\n"
           "Personal/Sources/deploy.txt = game -v\n\n"
           "Personal/Sources/game = " +
           executable_bytes +
           "\n"
           "Work/\n";
  };
  EXPECT_EQ(said(run_until_reported(*plan)), notified);
  EXPECT_EQ(tree(server.root()), deployed(bytes));

  // Edit, build and run again: the same plan replaces both files.
  const std::string rebuilt("\x00\x00\x03\xF3hunk2", 9);
  write_text(executable, rebuilt);
  EXPECT_EQ(said(run_until_reported(*plan)), notified);
  EXPECT_EQ(tree(server.root()), deployed(rebuilt));
  // Two deletes and four uploads, all of the plan's two paths, each after a look at the drawer.
  const std::string list = "20 length=17 path=Personal:Sources";
  const std::string put_game = "23 path=Personal:Sources/game";
  const std::string put_deploy = "23 path=Personal:Sources/deploy.txt";
  std::vector<std::string> requests{list, put_game, list, put_deploy};
  requests.insert(requests.end(), {list, "24 type=-3 path=Personal:Sources/game", put_game, list,
                                   "24 type=-3 path=Personal:Sources/deploy.txt", put_deploy});
  EXPECT_EQ(path_requests(server.take_log()), requests);

  // A drawer on a volume the machine lacks: refused before anything is written.
  const std::string before = tree(server.root());
  (void)server.take_log();
  request.machine = "Games box";
  const run::PlanResult wrong = run::plan_for_destination(request, settings(std::nullopt));
  ASSERT_TRUE(wrong) << wrong.error();
  EXPECT_EQ(said(run_until_reported(*wrong)),
            said(fail("Apollo: no volume named Games: on the machine \u2014 it has Personal, Work "
                      "(a wrong volume would freeze the server behind a system requester)")));
  EXPECT_EQ(path_requests(server.take_log()), std::vector<std::string>{});
  EXPECT_EQ(tree(server.root()), before);
}

}  // namespace machines_end_to_end_test
