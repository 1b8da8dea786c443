// Executing plans with a fake emulator installed under the emulators' names on PATH: what it
// records against the plan, the one-program rule with its process group, polling, deploying
// into a folder the emulated machine shares, and the remote form's hand-over.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/execute/task_scan.hpp"
#include "vessmer-run/src/run/emulator_launchers.hpp"
#include "vessmer-run/tests/run/fake_emulators.hpp"
#include "vessmer-run/tests/run/launch_fixtures.hpp"

namespace run_executor_test {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;
using run_test::ScopedVariables;
using run_test::TableSettings;

extern "C" char** environ;

std::set<std::string> own_environment() {
  std::set<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) entries.insert(*e);
  return entries;
}

using run_test::alive;
using run_test::eventually;
using run_test::Record;
using run_test::RunExecutorTest;

TEST_F(RunExecutorTest, TheFakeRecordsWhatEveryPlanSays) {
  const std::string artifact = work() + "/main file.prg";
  const std::string image = work() + "/disk.d81";
  const struct {
    const char* what;
    const char* variable;
    std::function<run::PlanResult(const run::LaunchSettings&)> plan;
  } rows[] = {
      {"vice c64-prg", "X64SC",
       [&](const run::LaunchSettings& s) {
         return run::plan_for_destination({artifact, "c64-prg", "vice-x64sc", work(), "", {}}, s);
       }},
      {"vice c64-image", "X64SC",
       [&](const run::LaunchSettings& s) {
         return run::plan_for_destination({artifact, "c64-image", "vice-x64sc", work(), "", {}}, s);
       }},
      {"vice c64-crt", "X64SC",
       [&](const run::LaunchSettings& s) {
         return run::plan_for_destination({artifact, "c64-crt", "vice-x64sc", work(), "", {}}, s);
       }},
      {"xemu mega65-prg", "XMEGA65",
       [&](const run::LaunchSettings& s) {
         return run::plan_for_destination({artifact, "mega65-prg", "xemu-xmega65", work(), "", {}},
                                          s);
       }},
      {"xemu mount", "XMEGA65",
       [&](const run::LaunchSettings& s) { return run::plan_xemu_disk(s, image, false); }},
      {"xemu mount-and-run", "XMEGA65",
       [&](const run::LaunchSettings& s) { return run::plan_xemu_disk(s, image, true); }},
  };
  install("emulator-from-variable");
  const std::string from_variable = bin() + "/emulator-from-variable";
  const TableSettings settings;
  for (const auto& row : rows) {
    for (const std::optional<std::string>& variable :
         {std::optional<std::string>(from_variable), std::optional<std::string>(""),
          std::optional<std::string>()}) {
      const ScopedVariables set({{row.variable, variable}});
      const std::string what = std::string(row.what) + " with " + row.variable + " " +
                               (variable ? "\"" + *variable + "\"" : "unset");
      const run::PlanResult plan = row.plan(settings);
      ASSERT_TRUE(plan) << what << ": " << plan.error();
      const run::ProcessPlan process = std::get<run::Spawn>(*plan).process;
      EXPECT_EQ(process.program.find('/') != std::string::npos, variable && !variable->empty())
          << what << ": " << process.program;
      ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor_, *plan)))
          << what;
      const Record record = record_of(running_pid());
      EXPECT_EQ(record.arguments, process.arguments) << what;
      EXPECT_EQ(record.folder, process.working_folder.native()) << what;
      EXPECT_EQ(record.input, "/dev/null") << what;
      EXPECT_EQ(record.environment, own_environment()) << what;
    }
  }
}

TEST_F(RunExecutorTest, EnvironmentPairsGoOnTopAndProgramsAreFoundHere) {
  const std::string relative = fs::relative(bin() + "/x64sc", fs::current_path()).native();
  ASSERT_NE(relative.find('/'), std::string::npos);
  const run::ProcessPlan plan{relative, {"-warp"}, work(), {{"VICE_DEBUG", "1"}, {"HOME", "/h"}}};
  ASSERT_TRUE(run::spawn_plan(executor_, plan)) << "relative to this process's folder";
  std::set<std::string> expected = own_environment();
  std::erase_if(expected, [](const std::string& e) { return e.starts_with("HOME="); });
  expected.insert({"VICE_DEBUG=1", "HOME=/h"});
  EXPECT_EQ(record_of(running_pid()).environment, expected);
  EXPECT_EQ(plan.program, relative) << "the plan keeps the program as planned";

  const struct {
    run::ProcessPlan plan;
    std::string error;
  } failures[] = {
      {{"no-such-emulator", {}, work(), {}},
       "failed to start no-such-emulator: no-such-emulator was not found on PATH"},
      {{"x64sc", {}, work() + "/gone", {}},
       "failed to start x64sc: cannot enter " + work() + "/gone: No such file or directory"},
      // Not the working folder's x64sc: a relative name is read against this process's folder.
      {{"./x64sc", {}, bin(), {}},
       "failed to start ./x64sc: " + (fs::current_path() / "./x64sc").native() +
           ": No such file or directory"},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(run::spawn_plan(executor_, c.plan), std::unexpected(c.error));
    EXPECT_FALSE(executor_.running) << "the previous program was stopped first";
  }
}

TEST_F(RunExecutorTest, ASecondSpawnEndsTheFirstAndItsGrandchildFirst) {
  mode("linger");
  const run::RunPlan plan = run::Spawn{{"x64sc", {"one"}, work(), {}}};
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor_, plan)));
  const pid_t first = running_pid();
  const pid_t grandchild = record_of(first).grandchild;
  ASSERT_TRUE(alive(first) && alive(grandchild));
  mode("exit");
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor_, plan)));
  EXPECT_FALSE(alive(first));
  EXPECT_FALSE(alive(grandchild)) << "gone before the next program started";
  EXPECT_NE(running_pid(), first);
}

TEST_F(RunExecutorTest, AProgramThatFailsAsItStartsIsReportedOnce) {
  using namespace std::chrono_literals;
  const struct {
    const char* mode;
    std::chrono::seconds ran_before;  // how long before the poll it is taken to have started
    std::optional<std::string> said;
  } cases[] = {
      {"fail", 0s, "x64sc exited at once: exit code 1"},
      {"exit", 0s, std::nullopt},  // a clean exit says nothing
      {"fail", 4s, std::nullopt},  // one that ran a while ended as its user chose
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.ran_before.count()));
    mode(c.mode);
    executor_.failed_start.reset();
    ASSERT_TRUE(std::holds_alternative<run::Started>(
        run::execute_plan(executor_, run::Spawn{{"x64sc", {}, work(), {}}})));
    executor_.running_since -= c.ran_before;
    ASSERT_TRUE(eventually([&] {
      run::poll(executor_);
      return !executor_.running;
    }));
    EXPECT_EQ(executor_.failed_start, c.said);
    EXPECT_FALSE(executor_.result) << "no worker's report";
    run::poll(executor_);
    EXPECT_EQ(executor_.failed_start, c.said) << "said once, and kept until taken";
  }
}

TEST_F(RunExecutorTest, PollForgetsAnExitedLeaderAndEndsWhatItLeft) {
  mode("leave");
  ASSERT_TRUE(run::spawn_plan(executor_, {"xmega65", {}, work(), {}}));
  const pid_t leader = running_pid();
  const pid_t grandchild = record_of(leader).grandchild;
  run::poll(executor_);
  ASSERT_TRUE(eventually([&] {
    run::poll(executor_);
    return !executor_.running;
  }));
  EXPECT_FALSE(alive(grandchild));

  mode("linger");
  ASSERT_TRUE(run::spawn_plan(executor_, {"xmega65", {}, work(), {}}));
  const Record lingering = record_of(running_pid());
  run::poll(executor_);
  EXPECT_TRUE(executor_.running) << "still running";
  executor_.result = std::string("kept");
  run::stop(executor_);
  EXPECT_FALSE(executor_.running);
  EXPECT_FALSE(alive(lingering.grandchild));
  EXPECT_EQ(executor_.result, std::string("kept"));
}

class DeployTest : public RunExecutorTest {
 protected:
  DeployTest() {
    // The running check looks at every process of this user: a name of this test process's
    // own keeps the deploys of tests running beside it from counting as its emulator.
    install(emulator());
    fs::create_directories(folder());
    write_text(executable(), std::string("\0\0\x03\xf3 hunk", 9));
    fs::permissions(executable(), fs::perms::owner_all);
  }
  std::string folder() const { return root_ / "volume"; }
  std::string executable() const { return work() + "/game"; }
  static std::string emulator() { return "uae-" + std::to_string(::getpid()); }
  run::Deploy plan(std::string command, std::string program = emulator()) const {
    return run::Deploy{executable(), folder(), std::move(command),
                       run::ProcessPlan{std::move(program), {"-s"}, folder(), {}}};
  }
  run::RunOutcome deploy(const run::Deploy& d) { return run::execute_plan(executor_, d); }
  static std::string failure(const run::RunOutcome& outcome) {
    const auto* failed = std::get_if<run::RunFailed>(&outcome);
    return failed ? failed->text : "(no failure)";
  }
};

TEST_F(DeployTest, TheCommandIsOneLineOfAtMost118Bytes) {
  const std::string longest(118, 'c');
  const run::RunOutcome first = deploy(plan(longest));
  ASSERT_TRUE(std::holds_alternative<run::Started>(first)) << failure(first);
  EXPECT_EQ(read_text(folder() + "/deploy.txt"), longest + "\n");
  EXPECT_EQ(fs::file_size(folder() + "/deploy.txt"), 119u);
  EXPECT_EQ(read_text(folder() + "/game"), read_text(executable()));
  EXPECT_EQ(fs::status(folder() + "/game").permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(folder() + "/deploy.txt.tmp"));

  const pid_t emulator = running_pid();
  fs::remove(folder() + "/game");
  const struct {
    std::string command;
    std::string error;
  } refused[] = {
      {longest + "c",
       "the deploy command is 119 bytes; varadad accepts at most 118: " + longest + "c"},
      {"game\nrun", "the deploy command must be one non-empty line"},
      {"game\r", "the deploy command must be one non-empty line"},
      {"", "the deploy command must be one non-empty line"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(failure(deploy(plan(c.command))), c.error);
    EXPECT_FALSE(fs::exists(folder() + "/game")) << "nothing copied";
    EXPECT_EQ(read_text(folder() + "/deploy.txt"), longest + "\n") << "nothing written";
    EXPECT_EQ(running_pid(), emulator) << "nothing stopped";
  }
  run::Deploy nameless = plan("game");
  nameless.executable = work() + "/";
  EXPECT_EQ(failure(deploy(nameless)), "artifact has no file name: " + work() + "/");
  run::Deploy nowhere = plan("game");
  nowhere.deploy_folder = root_ / "unmounted";
  EXPECT_EQ(failure(deploy(nowhere)),
            "the deploy directory does not exist: " + (root_ / "unmounted") +
                " \u2014 fix it in Settings \u25B8 Machine");
}

TEST_F(DeployTest, LinksPlantedInTheFolderAreReplacedNeverWrittenThrough) {
  const std::string outside = work() + "/precious";
  write_text(outside, "keep me");
  fs::create_symlink(outside, folder() + "/deploy.txt.tmp");
  fs::create_symlink(outside, folder() + "/game");
  fs::create_symlink(outside, folder() + "/deploy.txt");
  ASSERT_TRUE(std::holds_alternative<run::Started>(deploy(plan("game -x"))));
  EXPECT_EQ(read_text(outside), "keep me");
  for (const char* name : {"game", "deploy.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder() + "/" + name))) << name;
  }
  EXPECT_EQ(read_text(folder() + "/game"), read_text(executable()));
  EXPECT_EQ(read_text(folder() + "/deploy.txt"), "game -x\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder() + "/deploy.txt.tmp")));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) ++entries;
  EXPECT_EQ(entries, 2u) << "no temporary left behind";
}

TEST_F(DeployTest, AnExecutableAlreadyInTheFolderIsLeftAsItIs) {
  const std::string inside = folder() + "/game";
  fs::copy_file(executable(), inside);
  const struct {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"the same path", [] {}},
      {"a hard link",
       [&] {
         fs::remove(inside);
         fs::create_hard_link(executable(), inside);
       }},
  };
  for (const auto& c : cases) {
    c.prepare();
    run::Deploy d = plan("game");
    if (std::string(c.what) == "the same path") d.executable = inside;
    const std::string before = read_text(d.executable);
    struct stat old {};
    ::stat(inside.c_str(), &old);
    ASSERT_FALSE(std::holds_alternative<run::RunFailed>(deploy(d))) << c.what;
    struct stat now {};
    ::stat(inside.c_str(), &now);
    EXPECT_EQ(now.st_ino, old.st_ino) << c.what << ": not copied";
    EXPECT_EQ(read_text(inside), before) << c.what;
    EXPECT_EQ(read_text(folder() + "/deploy.txt"), "game\n") << c.what;
  }
}

TEST_F(DeployTest, AnEmulatorAlreadyRunningUnderTheNameGetsOnlyTheFiles) {
  // Names of this test process's own, as the fixture's emulator: the same case in another run,
  // or an Amiberry the user has open, is not the one this case started and stopped.
  const std::string own = "-" + std::to_string(::getpid());
  const std::string lower = "amiberry" + own, mixed = "AmiBerry" + own;
  const std::string upper = "AMIBERRY" + own, long_name = "an-emulator-with-a-long-name" + own;
  for (const std::string& name : {lower, mixed, long_name}) install(name);
  const struct {
    std::string running;  // installed and started under this name
    std::string launch;   // the deploy's launch program
    std::string emulator;
  } cases[] = {
      {lower, lower, lower},
      {lower, bin() + "/" + upper, upper},
      {mixed, lower, lower},
      {long_name, long_name, long_name},
  };
  for (const auto& c : cases) {
    mode("linger");
    run::RunExecutor other;
    ASSERT_TRUE(run::spawn_plan(other, {c.running, {}, work(), {}}));
    (void)record_of(other.running->pid());
    mode("exit");
    const std::size_t before = std::distance(fs::directory_iterator(records()), {});
    const run::RunOutcome outcome = deploy(plan("game", c.launch));
    const auto* running = std::get_if<run::AlreadyRunning>(&outcome);
    ASSERT_NE(running, nullptr) << c.launch << ": " << failure(outcome);
    EXPECT_EQ(running->emulator, c.emulator);
    EXPECT_EQ(running->deployed, folder() + "/game");
    EXPECT_FALSE(executor_.running) << "nothing started";
    EXPECT_EQ(std::distance(fs::directory_iterator(records()), {}), before);
    EXPECT_EQ(read_text(folder() + "/deploy.txt"), "game\n");
    run::stop(other);
    EXPECT_FALSE(run::image_running(c.running));
  }
  EXPECT_FALSE(run::image_running(""));
}

TEST_F(RunExecutorTest, RemotePlansStopTheProgramAndHandOverToTheWorker) {
  mode("linger");
  ASSERT_TRUE(run::spawn_plan(executor_, {"x64sc", {}, work(), {}}));
  const pid_t grandchild = record_of(running_pid()).grandchild;
  const run::Remote remote{work() + "/missing.prg", "C64 Ultimate", run::RunPrg{"10.0.0.9", {}}};
  EXPECT_EQ(std::get<run::RunFailed>(run::execute_plan(executor_, remote)).text,
            "cannot read " + work() + "/missing.prg: No such file or directory");
  EXPECT_FALSE(executor_.running) << "stopped although nothing was sent";
  EXPECT_FALSE(alive(grandchild));

  write_text(work() + "/main.prg", "\x01\x08");
  run::Remote readable = remote;
  readable.artifact = work() + "/main.prg";
  executor_.result = std::string("an old report");
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor_, readable)));
  EXPECT_FALSE(executor_.result.has_value());
  ASSERT_TRUE(eventually([&] {
    run::poll(executor_);
    return executor_.result.has_value();
  }));
  const run::RunReport report = *executor_.result;
  EXPECT_FALSE(report.has_value());
  EXPECT_TRUE(report.error().starts_with("C64 Ultimate: ")) << report.error();
  EXPECT_FALSE(executor_.worker);
  run::poll(executor_);
  EXPECT_EQ(executor_.result, report) << "stored once";

  run::refuse_next_worker_for_tests("Resource temporarily unavailable");
  EXPECT_EQ(std::get<run::RunFailed>(run::execute_plan(executor_, readable)).text,
            "cannot start the run worker: Resource temporarily unavailable");
  EXPECT_FALSE(executor_.worker);
}

}  // namespace run_executor_test
