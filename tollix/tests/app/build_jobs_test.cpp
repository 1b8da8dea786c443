// Build tools run to their end through the build job: what they print, how they fail, and the
// handle that ends them; the proof build's scratch folders; the asset transfer's time limit.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/build/verify.hpp"
#include "tollix/src/machines/machine_jobs.hpp"

namespace build_jobs_test {

using namespace std::chrono_literals;

// Runs small shell scripts in place of build tools and checks the text, the success flag and the
// process handle that come back. Tests that need only the result call run_command and wait for it;
// those concerned with the job's state or with ending the tool use start_invocation and poll
// finish() until it has taken the answer, with a deadline so that a hang becomes a failure. The
// remaining tests need no tool: they check the proof folders, the transfer's time limit and the
// machine jobs, whose answers are read from a channel the test holds.
class BuildTool : public testing::Test {
 protected:
  // A tool that runs the shell script's body.
  std::string tool(const std::string& name, const std::string& body) {
    const std::string path = folder_ / name;
    // The body runs under /bin/sh. The file also needs its execute bit, set next, before it can be
    // started by its path.
    platform::testing::write_text(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
  }
  // Runs the program without arguments or extra environment, in the temporary folder. The slot has
  // to be empty afterwards, whether the tool ran or never started, so that a later kill cannot
  // reach a process that is already gone.
  build::ToolRunOutput run(const std::string& program) {
    build::RunningProcessSlot slot;
    build::ToolRunOutput out = build::run_command({program, {}, folder_.path(), {}}, slot);
    EXPECT_FALSE(slot.running.load()) << "the handle is taken back out";
    return out;
  }
  platform::testing::TempFolder folder_;
};

// The text is ordered by stream and not by time: the first row writes err before out, yet out
// comes first. Output of nothing but blanks counts as none, and only a failure gets the "no
// output" sentence; a quiet success stays empty.
TEST_F(BuildTool, OutputThenErrorAndWhetherItSucceeded) {
  const struct {
    const char* name;
    const char* body;
    const char* text;  // "{}" stands for the program's path
    // In the last row the byte written as octal 377 is not valid UTF-8 and becomes the replacement
    // character. Its literal is split before the "b", which would otherwise be read as one more
    // hex digit.
    bool success;
  } cases[] = {
      // Standard error starts a line of its own after output that ends without one.
      {"both", "printf err >&2; printf out", "out\nerr", true},
      {"quiet-success", "exit 0", "", true},
      {"quiet-failure", "exit 2", "{} exited with exit code: 2 and no output", false},
      {"blank-failure", "printf '\\n  \\n\\t\\n'; exit 1",
       "{} exited with exit code: 1 and no output", false},
      {"error-only", "echo 'main.asm(3): bad' >&2; exit 1", "main.asm(3): bad\n", false},
      {"signalled", "kill -9 $$", "{} exited with signal: 9 and no output", false},
      {"not-utf8", "printf 'a\\377b'",
       "a\xEF\xBF\xBD"
       "b",
       true},
  };
  for (const auto& c : cases) {
    const std::string program = tool(c.name, c.body);
    std::string text = c.text;
    // The path differs from run to run, so the expected text gets it only now, once the script has
    // been written.
    if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, program);
    const build::ToolRunOutput out = run(program);
    EXPECT_EQ(out.text, text) << c.name;
    EXPECT_EQ(out.success, c.success) << c.name;
  }
}

TEST_F(BuildTool, ArgumentsFolderAndEnvironmentReachTheTool) {
  // Each argument is printed with a bar after it, so the empty third one still shows, as the
  // second of two bars in a row.
  const std::string program =
      tool("echo", "printf '%s|' \"$@\"; printf '%s|%s' \"$PWD\" \"$TOLLIX_X\"");
  build::RunningProcessSlot slot;
  // The arguments hold a space, a shell substitution and an empty string, the cases that joining
  // them into one command line would spoil. The variable is given twice to show that the later
  // value, 2, wins.
  const build::ToolRunOutput out = build::run_command({program,
                                                       {"a b", "$(touch pwned)", ""},
                                                       folder_.path(),
                                                       {{"TOLLIX_X", "1"}, {"TOLLIX_X", "2"}}},
                                                      slot);
  EXPECT_EQ(out.text, "a b|$(touch pwned)||" + folder_.path() + "|2");
  // The tool ran in this folder, so a shell that expanded the substitution would have left the
  // file here.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "pwned"));
}

// The megabyte is more than a pipe normally holds. A reader that waited for the end of standard
// output first would leave the tool blocked on its error pipe, and neither side would go on.
TEST_F(BuildTool, AToolThatFillsItsErrorPipeFailsWithItsOutputAndDoesNotHang) {
  // 1 MB on standard error while standard output stays open: both pipes are drained.
  const std::string program =
      tool("noisy", "head -c 1048576 /dev/zero | tr '\\0' x >&2; echo done; exit 3");
  const auto started = std::chrono::steady_clock::now();
  build::BuildState state;
  ASSERT_TRUE(build::start_invocation(state, {program, {}, folder_.path(), {}},
                                      std::make_shared<build::RunningProcessSlot>()));
  EXPECT_EQ(state.status, build::BuildStatus::Running);
  // finish() returns false while the worker is still busy and true once its answer has been moved
  // into the state.
  while (!build::finish(state)) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, 20s) << "the build hung";
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(state.status, build::BuildStatus::Failed);
  // "done" and its newline are 5 bytes, followed by the 1048576 bytes from standard error, so
  // nothing was cut off.
  EXPECT_EQ(state.output.size(), std::size_t{5} + 1048576);
  EXPECT_TRUE(state.output.starts_with("done\nxxx"));
  EXPECT_FALSE(state.job) << "a new build may start";
}

TEST_F(BuildTool, AMissingProgramFailsToStartAndLeavesNoHandle) {
  const std::string program = folder_ / "no-such-tool";
  // run() also checks that the slot is empty, which covers the handle for a program that never
  // started.
  const build::ToolRunOutput out = run(program);
  EXPECT_FALSE(out.success);
  EXPECT_TRUE(out.text.starts_with("failed to start " + program + ": ")) << out.text;
  EXPECT_NE(out.text.find("No such file or directory"), std::string::npos) << out.text;
}

TEST_F(BuildTool, EndingTheToolThroughItsHandleFailsTheBuild) {
  // exec makes the sleep take the shell's place, so the kill hits it directly. As a child of the
  // shell it would survive and hold the output pipe open for 30 seconds, past the limit below.
  const std::string program = tool("sleepy", "echo started; exec sleep 30");
  // Shared between the worker, which puts the process in, and the test, which takes it out.
  auto slot = std::make_shared<build::RunningProcessSlot>();
  build::BuildState state;
  ASSERT_TRUE(build::start_invocation(state, {program, {}, folder_.path(), {}}, slot));
  const auto started = std::chrono::steady_clock::now();
  // The tool is started on the worker's side, so there is nothing to kill until its handle appears
  // in the slot.
  while (!slot->running.load()) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, 10s);
    std::this_thread::sleep_for(1ms);
  }
  // The call takes the handle out of the slot as it ends the tool, which is why the second call
  // finds nothing and returns false.
  EXPECT_TRUE(build::kill_running(*slot));
  EXPECT_FALSE(build::kill_running(*slot)) << "taken once";
  while (!build::finish(state)) {
    ASSERT_LT(std::chrono::steady_clock::now() - started, 10s) << "the kill did not end it";
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(state.status, build::BuildStatus::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(ProofScratch, EachProofGetsAPrivateFolderOfItsOwn) {
  const auto first = verify::scratch_dir();
  const auto second = verify::scratch_dir();
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*first, *second);
  for (const auto& folder : {*first, *second}) {
    // The process id keeps test runs apart, and whatever follows the last dash has to tell proofs
    // of the same process apart.
    EXPECT_TRUE(folder.filename().string().starts_with("vessmer-tollix-proof-" +
                                                       std::to_string(::getpid()) + "-"));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masked to the permission bits, since st_mode also holds the file type. Only the owner may
    // list, enter or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Removes an empty folder only, which is enough because nothing has been written into it.
    std::filesystem::remove(folder);
  }
}

// The limit is 60 seconds plus the whole-number quotient of the size and 50000: 99999 bytes give 1
// and so 61 seconds, 500000 give 10 and so 70.
TEST(AssetTimeLimit, SixtySecondsAndOneForEveryFull50000Bytes) {
  const struct {
    std::uint64_t total;
    long seconds;
  } cases[] = {
      {0, 60},      {120, 60},     {49'999, 60},  {50'000, 61},
      {60'000, 61}, {120'000, 62}, {500'000, 70}, {99'999, 61},
  };
  for (const auto& c : cases)
    EXPECT_EQ(machine_jobs::asset_time_limit(c.total).count(), c.seconds) << c.total;
}

// The job functions are called directly on the test's thread, so the answer is already in the
// channel when they return and one try_receive is enough.
TEST(MachineJobs, EachAnswersOnceAndAResetLeavesThePausedStateAlone) {
  auto [reset_out, reset_in] = jobs::channel<machine_jobs::MachineRequestReply>();
  machine_jobs::mega65_reset(reset_out, "/usr/bin/etherload", {"-r"}, machine_jobs::ResetMode::C64);
  auto reset = reset_in.try_receive();
  ASSERT_TRUE(reset.value);
  EXPECT_EQ(reset.value->level, 2);  // no etherload at that path: a failure, never a success
  EXPECT_TRUE(reset.value->text.starts_with(
      "Reset \u2192 C64 Mode failed: MEGA65: failed to start /usr/bin/etherload: "))
      << reset.value->text;
  EXPECT_FALSE(reset.value->paused);
  // The sender is still in scope here, so the channel is open and merely has nothing more in it.
  EXPECT_EQ(reset_in.try_receive().poll, jobs::Poll::Empty) << "one answer";

  auto [c64u_out, c64u_in] = jobs::channel<machine_jobs::MachineRequestReply>();
  // Nothing listens on port 1: the connection is refused at once.
  machine_jobs::c64u_request(c64u_out, "127.0.0.1:1", platform::Secret(std::string("secret")),
                             machine_jobs::MachineCommand::Pause);
  auto c64u = c64u_in.try_receive();
  ASSERT_TRUE(c64u.value);
  EXPECT_EQ(c64u.value->level, 2);
  EXPECT_TRUE(c64u.value->text.starts_with("C64 Ultimate (127.0.0.1:1) refused Pause: "))
      << c64u.value->text;
  EXPECT_FALSE(c64u.value->paused) << "a refusal before anything was sent changes nothing";
  // The password given to the request is the word "secret", so finding that word anywhere in the
  // message would mean it had leaked.
  EXPECT_EQ(c64u.value->text.find("secret"), std::string::npos) << "the password is never shown";

  // Nothing listens on port 1 either: the C64 Ultimate's advice, and never the password.
  auto [test_out, test_in] = jobs::channel<machines::ConnectionTestResult>();
  machine_jobs::connection_test(test_out, "c64-ultimate", std::string("127.0.0.1:1"),
                                platform::Secret(std::string("secret")));
  auto tested = test_in.try_receive();
  ASSERT_TRUE(tested.value);
  // Yields null when the result is of another kind, hence the assertion before the text is read.
  const auto* refused = std::get_if<machines::connection_result::Refused>(&*tested.value);
  ASSERT_NE(refused, nullptr);
  EXPECT_NE(refused->text.find("\"Web Remote Control Service\""), std::string::npos);
  EXPECT_EQ(refused->text.find("secret"), std::string::npos);
  EXPECT_EQ(test_in.try_receive().poll, jobs::Poll::Empty) << "one answer";

  auto [drawer_out, drawer_in] = jobs::channel<machines::DrawerCheckResult>();
  // Without a host there is nothing to connect to, so the check answers NoHost and does not report
  // a failed connection.
  machine_jobs::apollo_drawer_check(drawer_out, "Personal:Sources", std::nullopt);
  auto drawer = drawer_in.try_receive();
  ASSERT_TRUE(drawer.value);
  EXPECT_EQ(*drawer.value, machines::DrawerCheckResult(machines::drawer_result::NoHost{}));
}

}  // namespace build_jobs_test
