// One run of the tool through the stand-in: the argument vector it gets, its output whole and
// undamaged, a tool that cannot start, and one that never ends.
#include "vessmer-transfer/src/mega65ftp/driver.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"
#include "vessmer-transfer/tests/mega65ftp_describe.hpp"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace mega65_ftp {
namespace mega65ftp_run_test {

using ::testing::ElementsAre;
using transfer_test::describe;
using transfer_test::FakeMega65Ftp;

bool in_procfs(const std::string& pid) {
  struct stat st {};
  return !pid.empty() && ::stat(("/proc/" + pid).c_str(), &st) == 0;
}

TEST(Mega65FtpRun, ArgumentsReachTheToolAsBytes) {
  FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  // A command holding byte E9 (é written one byte per character) is passed on intact.
  const auto output = run(fake.tool(), {"cd \"/\"", "mkdir \"caf\xE9\""}, false);
  ASSERT_TRUE(output) << describe(output.error());
  EXPECT_TRUE(output->success);
  EXPECT_THAT(fake.runs(),
              ElementsAre(ElementsAre("-d", fake.folder() + "/sd.img", "-n", "-c", "cd \"/\"", "-c",
                                      "mkdir \"caf\xE9\"", "-c", "exit")));
  struct stat st {};
  EXPECT_EQ(::stat((fake.card() + "/caf\xE9").c_str(), &st), 0);
}

TEST(Mega65FtpRun, OutputArrivesWholeAsLatin1WhileBothPipesFill) {
  FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  // Far more than a pipe holds, on both streams at once: a reader that waits for the end
  // before draining would hang here.
  fake.behave("flood 3000000\nstdout high \xE9\xFF\nstderr done\nexit 3\n");
  const auto output = run(fake.tool(), {}, false);
  ASSERT_TRUE(output) << describe(output.error());
  EXPECT_FALSE(output->success);
  EXPECT_EQ(output->stdout_text.size(), 3000000u + std::string("high \u00E9\u00FF\n").size());
  EXPECT_TRUE(output->stdout_text.ends_with("high \u00E9\u00FF\n"));
  EXPECT_EQ(output->stderr_text.size(), 3000000u + 5);
  EXPECT_EQ(describe(judge_output(*output)).substr(0, 12), "ToolFailed: ");
}

TEST(Mega65FtpRun, AProgramThatCannotStart) {
  FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  const std::string missing = fake.folder() + "/absent/mega65_ftp";
  Mega65FtpTool tool = fake.tool();
  tool.program = missing;
  EXPECT_EQ(describe(run(tool, {}, false)), "StartFailed: cannot start " + missing + ": " +
                                                missing + ": No such file or directory");
  tool.program = fake.card();
  EXPECT_EQ(describe(run(tool, {}, false)), "StartFailed: cannot start " + fake.card() + ": " +
                                                fake.card() + " is a folder, not a program");
}

TEST(Mega65FtpRun, AHangingToolAndItsGrandchildAreStoppedAtTheLimit) {
  FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  fake.behave("grandchild\n");
  // Orphans come to this process, not to init (which on some machines never reaps them), so
  // the test can tell a dead grandchild it reaps from a live one.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  Mega65FtpTool tool = fake.tool();
  tool.limit = {2, 500'000'000};
  const auto start = std::chrono::steady_clock::now();
  const auto output = run(tool, {"dir"}, false);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(describe(output), "NoVerdict: mega65_ftp gave no verdict within 2s and was stopped");
  // The grandchild keeps both pipes open: only killing the whole group ends the run in time.
  // The half second counts, and is not rounded up to a whole one; the rest is room for a
  // loaded test run.
  EXPECT_GE(took, std::chrono::milliseconds(2500));
  EXPECT_LT(took, std::chrono::milliseconds(2900));
  const std::string leader = fake.read(fake.folder() + "/leader.pid");
  const std::string grandchild = fake.read(fake.folder() + "/grandchild.pid");
  ASSERT_FALSE(leader.empty());
  ASSERT_FALSE(grandchild.empty());
  EXPECT_FALSE(in_procfs(leader)) << "the tool was not reaped";
  // A killed grandchild is an orphan to reap; a live one stays in procfs.
  const pid_t orphan = std::stoi(grandchild);
  for (int i = 0; i < 50 && ::waitpid(orphan, nullptr, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_FALSE(in_procfs(grandchild)) << "the grandchild outlived the run";
}

}  // namespace mega65ftp_run_test
}  // namespace mega65_ftp
