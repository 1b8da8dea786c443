/*
 * Checks how child programs are found, started, fed, limited and ended. Most tests describe a
 * child as a Command, often a short shell script, and give it to run, which collects its output
 * and status, or to spawn, which returns a handle the test controls. The scripts print process
 * ids, descriptors or numbered lines, from which the tests judge what happened inside the child.
 * Two rules recur: a child and what it started end together as one group, and the child gets only
 * the streams, environment and signal state meant for it. Time bounds are kept far below the
 * length of the sleeps, so a call that waited for a sleep would fail.
 */
#include "platform/src/process.hpp"

#include "platform/tests/temp_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace process_test {

using namespace std::chrono_literals;
using platform::Environment;
using platform::OsErrorKind;
using platform::process::Command;
using platform::process::RunEnd;
using platform::process::RunOptions;
using platform::process::Stream;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The shell is named by its full path, so these tests do not depend on the search along PATH. The
// script travels as a single argument after -c and needs no quoting.
Command shell(std::string script) {
  Command command;
  command.program = "/bin/sh";
  command.arguments = {"-c", std::move(script)};
  return command;
}

// A process is gone once /proc no longer lists it or only as a zombie waiting for its reaper.
bool gone_soon(pid_t pid) {
  auto until = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < until) {
    std::string stat = platform::testing::read_text("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may hold spaces or parentheses itself, so the
    // last closing one is taken. The state letter follows two characters later: in "123 (sh) Z 1"
    // the parenthesis is at index 7 and the Z at 9.
    std::size_t paren = stat.rfind(')');
    // An empty text means that the stat file could not be read, which is taken as the process
    // being gone.
    if (stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z")) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The first line a child writes to a pipe, read with a time limit.
pid_t read_pid_line(int fd) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + 3s;
  // Waits in slices of 100 ms so that the overall limit is checked even if no byte comes. Reading
  // one byte at a time leaves what follows the line break in the pipe.
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 100) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    line += c;
  }
  // std::stol stops at the line break. Without any digit it throws, which fails the calling test.
  return static_cast<pid_t>(std::stol(line));
}

TEST(ChildGroup, DroppingTheHandleKillsTheToolAndWhatItStarted) {
  // $! is the pid of the background sleep, a grandchild of this process. The second sleep keeps
  // the shell itself alive, so both must be killed for the test to pass.
  Command command = shell("sleep 100 & echo $!; sleep 100");
  command.output = Stream::Pipe;
  auto child = platform::process::spawn(command);
  ASSERT_TRUE(child.has_value()) << child.error().message;
  platform::UniqueFd output = child->take_output();
  pid_t grandchild = read_pid_line(output.get());
  // Both pids are needed before the handle goes. Moving it into a local of the inner scope makes
  // its destructor run at the closing brace, after which neither process may remain.
  pid_t leader = child->pid();
  { auto dropped = std::move(*child); }
  EXPECT_TRUE(gone_soon(grandchild));
  EXPECT_TRUE(gone_soon(leader));
}

TEST(ChildGroup, TimeOutKillsTheWholeGroupAndKeepsTheOutput) {
  // Long enough for a loaded machine's shell to have written the pid when the limit strikes.
  RunOptions options;
  options.time_limit = 1s;
  auto started = std::chrono::steady_clock::now();
  auto result = platform::process::run(shell("sleep 100 & echo $!; sleep 100"), options);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The pid is parsed from this output further down, so it must not be empty. It also shows that
  // what was written before the kill is still delivered.
  ASSERT_FALSE(result->output.empty()) << "the shell wrote nothing within the limit";
  EXPECT_EQ(result->end, RunEnd::TimedOut);
  // No term_grace is set here, and the group ends by SIGKILL.
  EXPECT_EQ(result->status.signal, SIGKILL);
  EXPECT_TRUE(gone_soon(static_cast<pid_t>(std::stol(result->output))));
}

// With a grace the group gets SIGTERM at the limit and SIGKILL only if it is still there
// afterwards. The first script traps the request and leaves with its own code 3; its sleep runs in
// the background because a shell handles a trap at once during wait, but only after a foreground
// command has ended. The second script ignores the request, and ignored signals stay ignored
// across exec, so its sleep survives too. In both cases the run still reports a time-out.
TEST(ChildGroup, AtTheLimitAGroupAskedToEndFirstMayCleanUpAndIsKilledAfterTheGrace) {
  // A shell that answers the request, and one that ignores it (as its sleep does, inherited).
  const struct {
    const char* script;
    const char* said;
    std::optional<int> exit_code;
    std::optional<int> signal;
  } cases[] = {
      {"trap 'echo cleaned; exit 3' TERM; echo ready; sleep 100 & wait", "ready\ncleaned\n", 3,
       std::nullopt},
      {"trap '' TERM; echo ready; sleep 100", "ready\n", std::nullopt, SIGKILL},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.time_limit = 1s;
    options.term_grace = 1s;
    auto started = std::chrono::steady_clock::now();
    auto result = platform::process::run(shell(c.script), options);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s) << c.script;
    EXPECT_EQ(result->end, RunEnd::TimedOut) << c.script;
    EXPECT_EQ(result->output, c.said) << c.script;
    EXPECT_EQ(result->status.exit_code, c.exit_code) << c.script;
    EXPECT_EQ(result->status.signal, c.signal) << c.script;
  }
}

TEST(ChildGroup, AnOwnSessionLeavesTheTerminalAndStillEndsAsOneGroup) {
  // Fields 1, 5 and 6 of the shell's stat line: its pid, group and session.
  const std::string script =
      "read -r pid rest < /proc/$$/stat; set -- $rest; "
      "echo $pid $4 $5; sleep 100 & echo $!; sleep 100";
  // The script's read takes the first field as pid and leaves the rest to be split by set. The
  // command name is then $1, the state $2 and the parent $3, which makes $4 the group and $5 the
  // session.
  for (const bool own_session : {false, true}) {
    Command command = shell(script);
    command.own_session = own_session;
    RunOptions options;
    options.time_limit = 1s;
    auto result = platform::process::run(std::move(command), options);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    std::istringstream lines(result->output);
    pid_t pid = 0, group = 0, session = 0, sleeper = 0;
    ASSERT_TRUE(lines >> pid >> group >> session >> sleeper) << result->output;
    EXPECT_EQ(group, pid) << "a group of its own either way";
    // A session leader's session id equals its pid. Without the option the child stays in the
    // session it inherited, although it already leads its own group.
    EXPECT_EQ(session == pid, own_session) << "session leader only when asked";
    if (own_session) {
      EXPECT_NE(session, ::getsid(0));
    }
    // Leaving the session must not weaken the clean-up: the limit still reaches the sleep started
    // in the background.
    EXPECT_EQ(result->end, RunEnd::TimedOut);
    EXPECT_TRUE(gone_soon(sleeper)) << "what it started ends with it";
  }
}

TEST(ChildGroup, WhatAFinishedToolLeftRunningEndsWithTheRun) {
  auto started = std::chrono::steady_clock::now();
  // The background sleep keeps the output pipe open: the run must not wait for it.
  auto result = platform::process::run(shell("sleep 100 & echo $!"), {});
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // The shell itself ended normally, so this is neither a time-out nor a stop, even though its
  // background sleep had to be killed.
  EXPECT_EQ(result->end, RunEnd::Finished);
  EXPECT_EQ(result->status.exit_code, 0);
  EXPECT_TRUE(gone_soon(static_cast<pid_t>(std::stol(result->output))));
}

TEST(ChildGroup, AStopRequestFromAnotherThreadEndsTheRun) {
  std::stop_source stop;
  RunOptions options;
  options.stop = stop.get_token();
  // The pause lets the run get under way, so that the request normally meets a run already waiting
  // for its child.
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  auto started = std::chrono::steady_clock::now();
  auto result = platform::process::run(shell("sleep 100"), options);
  // Joined before the first assertion: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable would terminate the whole test program.
  stopper.join();
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(result->end, RunEnd::Stopped);
  EXPECT_EQ(result->status.signal, SIGKILL);
}

TEST(ChildGroup, TheChildDiesWithTheThreadThatStartedIt) {
  // Kept outside the thread, so the handle outlives it. The child's end is then caused by the
  // thread ending and not by the handle being destroyed.
  std::optional<platform::process::Child> child;
  std::thread starter([&] {
    auto spawned = platform::process::spawn(shell("sleep 100"));
    if (spawned) child.emplace(std::move(*spawned));
  });
  starter.join();
  ASSERT_TRUE(child.has_value());
  auto ended = child->wait_until(std::chrono::steady_clock::now() + 3s);
  ASSERT_TRUE(ended.has_value()) << ended.error().message;
  // The outer value tells whether waiting worked, the inner one whether the child ended before the
  // deadline. Both are needed before the status is read.
  ASSERT_TRUE(ended->has_value());
  EXPECT_EQ((*ended)->signal, SIGKILL);
}

TEST(ChildWait, DeadlinePassesWhileTheChildRunsThenKillEndsIt) {
  auto child = platform::process::spawn(shell("sleep 100"));
  ASSERT_TRUE(child.has_value()) << child.error().message;
  // Reaching the deadline is no error: the result holds a value, and the optional inside it is
  // empty. try_wait gives the same answer without waiting.
  auto early = child->wait_until(std::chrono::steady_clock::now() + 50ms);
  ASSERT_TRUE(early.has_value());
  EXPECT_FALSE(early->has_value());
  EXPECT_FALSE(child->try_wait().value().has_value());
  child->kill_group();
  auto status = child->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGKILL);
  // A child ended by a signal has no exit code, so callers cannot mistake the kill for an ordinary
  // exit.
  EXPECT_FALSE(status->exit_code.has_value());
}

TEST(ChildStatus, ExitCodeAndSignalAreReportedApart) {
  struct Case {
    const char* script;
    std::optional<int> code;
    std::optional<int> signal;
    const char* described;
  };
  // In the last two scripts the shell sends the signal to itself, as $$ is its own pid.
  const Case cases[] = {
      {"exit 0", 0, {}, "exit code 0"},
      {"exit 3", 3, {}, "exit code 3"},
      {"kill -TERM $$", {}, SIGTERM, "signal 15 (Terminated)"},
      {"kill -KILL $$", {}, SIGKILL, "signal 9 (Killed)"},
  };
  for (const Case& c : cases) {
    auto result = platform::process::run(shell(c.script), {});
    ASSERT_TRUE(result.has_value()) << c.script;
    EXPECT_EQ(result->status.exit_code, c.code) << c.script;
    EXPECT_EQ(result->status.signal, c.signal) << c.script;
    EXPECT_EQ(result->status.describe(), c.described);
    // An empty code compares unequal to 0, so a child ended by a signal must not count as having
    // succeeded.
    EXPECT_EQ(result->status.succeeded(), c.code == 0) << c.script;
  }
}

TEST(ChildOutput, BothStreamsBeyondAPipeBufferAtOnceDoNotDeadlock) {
  // Each stream carries 1 MiB, far more than a pipe holds by default on Linux. Reading one stream
  // to its end before the other would leave a writer blocked on the full pipe. The closing wait
  // keeps the shell alive until the background writer is done; otherwise that writer would be
  // ended with the run and its bytes would fall short.
  auto result = platform::process::run(
      shell("head -c 1048576 /dev/zero >&2 & head -c 1048576 /dev/zero; wait"), {});
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->output.size(), 1048576u);
  EXPECT_EQ(result->error.size(), 1048576u);
  EXPECT_FALSE(result->output_truncated);
  EXPECT_FALSE(result->error_truncated);
}

TEST(ChildOutput, EachStreamIsCutAtItsBoundAndSaysSo) {
  RunOptions options;
  options.output_limit = 1000;
  // Exactly the length of "abc", which shows that a stream filling its bound to the last byte does
  // not count as cut.
  options.error_limit = 3;
  auto result =
      platform::process::run(shell("head -c 1048576 /dev/zero; printf abc >&2; exit 4"), options);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->output.size(), 1000u);
  EXPECT_TRUE(result->output_truncated);
  // Reading goes on past the bound, and the surplus is counted and dropped: 1,048,576 less 1,000
  // leaves 1,047,576. That is why the child never blocks and reaches its own exit code.
  EXPECT_EQ(result->output_left_out, 1048576u - 1000u);
  EXPECT_EQ(result->error, "abc");
  EXPECT_FALSE(result->error_truncated);
  EXPECT_EQ(result->error_left_out, 0u);
  EXPECT_EQ(result->status.exit_code, 4);  // the child was not stopped by the bound
}

TEST(ChildOutput, AStreamPastItsStartAndTailKeepsBothAndCountsTheMiddle) {
  // Numbered lines, so what was kept shows where it came from; 588,895 bytes in all.
  const std::string script = "seq 1 100000; echo last >&2";
  // The numbers by length, each with its line break: 9 of 2 bytes, 90 of 3, 900 of 4, 9,000 of 5,
  // 90,000 of 6 and the last one of 7, together 588,895.
  constexpr std::size_t kAll = 588'895;
  const struct {
    std::size_t limit, tail;
    std::string start, end;
  } cases[] = {
      {6, 10, "1\n2\n3\n", "99\n100000\n"},
      {6, 0, "1\n2\n3\n", ""},
      {1 << 20, 10, "1\n2\n3\n", "99999\n100000\n"},  // short enough to keep whole
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.output_limit = c.limit;
    options.output_tail = c.tail;
    options.error_limit = 2;
    options.error_tail = 2;  // "last\n" is one byte too long for both
    auto result = platform::process::run(shell(script), options);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // With limit 6 and tail 10, 16 bytes are kept and 588,879 left out. In the third case the
    // limit alone exceeds the total, so min yields the total and nothing is left out.
    const std::uint64_t left_out = kAll - std::min(kAll, c.limit + c.tail);
    if (left_out > 0) {
      // The two kept parts are joined directly, with no mark in between. Only the counter tells
      // that a middle is missing.
      EXPECT_EQ(result->output, c.start + c.end) << c.limit << " " << c.tail;
    }
    EXPECT_TRUE(result->output.starts_with(c.start));
    EXPECT_TRUE(result->output.ends_with(c.end));
    EXPECT_EQ(result->output.size() + left_out, kAll);
    EXPECT_EQ(result->output_left_out, left_out);
    EXPECT_EQ(result->output_truncated, left_out > 0);
    // The 5 bytes of "last" and its line break keep "la" from the start and "t" with the line
    // break from the end. The one byte dropped is the "s".
    EXPECT_EQ(result->error, "lat\n");
    EXPECT_EQ(result->error_left_out, 1u);
    EXPECT_TRUE(result->error_truncated);
  }
}

TEST(ChildInput, FedBytesArriveAndOtherwiseInputIsEmpty) {
  RunOptions fed;
  fed.input = "hello\n";
  auto echoed = platform::process::run(shell("cat"), fed);
  ASSERT_TRUE(echoed.has_value());
  EXPECT_EQ(echoed->output, "hello\n");

  // cat ends only at the end of its input. With no input given it must see that end at once and
  // not wait on an inherited terminal.
  auto empty = platform::process::run(shell("cat"), {});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->output, "");
  EXPECT_EQ(empty->end, RunEnd::Finished);

  // A child that never reads a large feed must not break the parent with SIGPIPE.
  RunOptions unread;
  // 4 MiB is more than the pipe takes in, so part of the feed is still unwritten when the shell
  // exits. The failing write must not turn the run into an error either.
  unread.input = std::string(4 << 20, 'x');
  auto ignored = platform::process::run(shell("exit 0"), unread);
  ASSERT_TRUE(ignored.has_value());
  EXPECT_EQ(ignored->status.exit_code, 0);
}

TEST(ChildSetup, EnvironmentIsTheGivenCopyAndTheFolderIsEntered) {
  TempFolder folder;
  Command command;
  command.program = "/usr/bin/env";
  // env prints its whole environment, so output of exactly one line proves that no variable of the
  // parent came along.
  command.environment = Environment::none().set("ONLY", "this");
  auto env = platform::process::run(command, {});
  ASSERT_TRUE(env.has_value()) << env.error().message;
  EXPECT_EQ(env->output, "ONLY=this\n");

  Command pwd = shell("pwd -P");
  pwd.working_folder = folder.path();
  auto where = platform::process::run(pwd, {});
  ASSERT_TRUE(where.has_value());
  char real[4096];
  // pwd -P prints the path with links resolved. The expected path is resolved the same way, since
  // the temporary folder may itself lie behind a link.
  ASSERT_NE(::realpath(folder.path().c_str(), real), nullptr);
  EXPECT_EQ(where->output, std::string(real) + "\n");

  // The program exists and only the folder is missing. The error must name the folder, so that the
  // failure is not taken for a missing shell.
  pwd.working_folder = folder / "missing";
  auto refused = platform::process::run(pwd, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, OsErrorKind::NotFound);
  EXPECT_EQ(refused.error().message,
            "cannot enter " + folder / "missing" + ": No such file or directory");
}

// A file-size limit stops a file at the limit with a failed write, not a dead child, and bounds
// only files: the same bytes still go down a pipe. A limit above the parent's own is the
// parent's.
TEST(ChildSetup, AFileSizeLimitFailsTheWriteThatWouldPassIt) {
  TempFolder folder;
  Command command =
      shell("head -c 100000 /dev/zero > big; echo \"file $?\"; head -c 100000 /dev/zero");
  command.working_folder = folder.path();
  // The script writes 100,000 bytes to a file and then the same number to its output. The file
  // stops at 4,096 bytes and head fails with status 1, printed as "file 1"; the output still
  // arrives in full, 7 bytes for that line and 100,000 after it.
  command.file_size_limit = 4096;
  auto limited = platform::process::run(command, {});
  ASSERT_TRUE(limited.has_value()) << limited.error().message;
  EXPECT_EQ(limited->status.exit_code, 0) << "the child was not killed by the limit";
  EXPECT_TRUE(limited->output.starts_with("file 1\n")) << limited->output.substr(0, 20);
  EXPECT_EQ(limited->output.size(), std::string("file 1\n").size() + 100000);
  EXPECT_EQ(std::filesystem::file_size(folder / "big"), 4096u);
  EXPECT_NE(limited->error.find("File too large"), std::string::npos) << limited->error;

  // The largest value is above whatever limit the parent has and must be accepted, not fail the
  // start. The script's redirection empties "big" first, so its size afterwards comes from this
  // run alone.
  command.file_size_limit = std::numeric_limits<std::uint64_t>::max();
  auto unlimited = platform::process::run(command, {});
  ASSERT_TRUE(unlimited.has_value()) << unlimited.error().message;
  EXPECT_TRUE(unlimited->output.starts_with("file 0\n"));
  EXPECT_EQ(std::filesystem::file_size(folder / "big"), 100000u);
}

// Does nothing on purpose: the test compares the handler's address, and a handler is needed to
// have a signal that is caught and not ignored.
void on_user_signal(int) {}

// The child prepares itself (signal dispositions, mask, folder) in memory it shares with the
// parent until it executes the program: what it changes must be its own, and its program must
// start with every signal at its default and none blocked.
TEST(ChildSetup, TheChildsPreparationLeavesTheParentAsItWas) {
  struct sigaction handled {
  }, ignored{}, was_usr1{}, was_usr2{};
  handled.sa_handler = on_user_signal;
  ignored.sa_handler = SIG_IGN;
  // One signal is caught and another both ignored and blocked. Across exec a caught signal returns
  // to its default by itself, but an ignored one stays ignored and the mask is kept, so SIGUSR2
  // shows whether the child really resets them.
  ASSERT_EQ(::sigaction(SIGUSR1, &handled, &was_usr1), 0);
  ASSERT_EQ(::sigaction(SIGUSR2, &ignored, &was_usr2), 0);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old_mask), 0);
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);

  TempFolder folder;
  Command command;
  command.program = "/bin/cat";
  command.arguments = {"/proc/self/status"};
  command.working_folder = folder.path();
  // cat prints its own status file, so the text shows the signal state with which the program
  // itself runs. The error is checked only at the end, after the parent's state has been put back.
  auto status = platform::process::run(command, {});

  // The present handlers are read before the old ones are restored, and the mask is fetched by the
  // very call that restores it. Restoring before the checks keeps a failure here from changing the
  // signals for later tests.
  struct sigaction usr1 {
  }, usr2{};
  ::sigaction(SIGUSR1, nullptr, &usr1);
  ::sigaction(SIGUSR2, nullptr, &usr2);
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, &old_mask, &mask);
  ::sigaction(SIGUSR1, &was_usr1, nullptr);
  ::sigaction(SIGUSR2, &was_usr2, nullptr);
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);

  EXPECT_EQ(usr1.sa_handler, &on_user_signal);
  EXPECT_EQ(usr2.sa_handler, SIG_IGN);
  EXPECT_TRUE(sigismember(&mask, SIGUSR2));
  EXPECT_STREQ(after, here);
  ASSERT_TRUE(status.has_value()) << status.error().message;
  // The kernel prints each set as 16 hex digits with one bit per signal, so all zeros means that
  // no signal is blocked, or ignored in the check below.
  EXPECT_NE(status->output.find("SigBlk:\t0000000000000000\n"), std::string::npos)
      << status->output;
  EXPECT_NE(status->output.find("SigIgn:\t0000000000000000\n"), std::string::npos)
      << status->output;
}

TEST(ChildSetup, ParentEndsOfThePipesAreCloseOnExec) {
  Command command = shell("cat");
  // Only a piped stream gives the parent an end to take, so all three are piped to have three
  // valid descriptors to check.
  command.input = command.output = command.error = Stream::Pipe;
  auto child = platform::process::spawn(command);
  ASSERT_TRUE(child.has_value());
  platform::UniqueFd ends[] = {child->take_input(), child->take_output(), child->take_error()};
  for (const platform::UniqueFd& fd : ends) {
    ASSERT_TRUE(fd.valid());
    EXPECT_TRUE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC);
  }
}

std::set<int> open_descriptors() {
  std::set<int> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      int fd = std::atoi(entry->d_name);
      // Listing the folder opens a descriptor of its own, which would otherwise be counted
      // although it is closed before the function returns.
      if (fd == own) continue;
      fds.insert(fd);
    }
    ::closedir(dir);
  }
  return fds;
}

TEST(ChildSetup, AChildInheritsNoDescriptorBeyondItsStreams) {
  // Not even what this process was given without close-on-exec: a pipe end held by a program
  // it starts keeps that pipe's reader waiting for as long as the program runs.
  const std::set<int> expected = {0, 1, 2};
  int inherited[2];
  // Plain pipe sets no close-on-exec flag, so these two ends would pass into a child unless the
  // start closes them itself.
  ASSERT_EQ(::pipe(inherited), 0);
  const platform::UniqueFd inherited_read(inherited[0]), inherited_write(inherited[1]);
  Command busy = shell("sleep 100");
  busy.input = busy.output = busy.error = Stream::Pipe;
  auto other = platform::process::spawn(busy);
  ASSERT_TRUE(other.has_value());
  TempFolder folder;
  auto temp = platform::files::create_hidden_temp(folder.path(), "held");
  ASSERT_TRUE(temp.has_value());
  // Makes sure that there is something to leak: two ends of the plain pipe, three parent ends of
  // the busy child's streams and the temporary file make six beyond the standard three.
  ASSERT_GE(open_descriptors().size(), expected.size() + 6);  // four pipes and a file

  std::stop_source stop;
  RunOptions options;
  options.stop = stop.get_token();
  options.input = "";
  // $$ is the pid of the started shell, so the names listed are the descriptors open in the child.
  // Each is a plain number on its own line, ready for std::stoi.
  auto listed = platform::process::run(shell("ls /proc/$$/fd"), options);
  ASSERT_TRUE(listed.has_value()) << listed.error().message;
  std::set<int> seen;
  std::istringstream lines(listed->output);
  for (std::string line; std::getline(lines, line);) seen.insert(std::stoi(line));
  EXPECT_EQ(seen, expected);
}

TEST(ChildSetup, AMissingProgramIsReportedWithoutStartingAnything) {
  Command command;
  command.program = "tollix-no-such-tool";
  auto child = platform::process::spawn(command);
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error().kind, OsErrorKind::NotFound);
  EXPECT_EQ(child.error().message, "tollix-no-such-tool was not found on PATH");
}

TEST(ChildSetup, AProgramTheSystemCannotExecuteIsReportedWithItsPath) {
  TempFolder folder;
  // The execute bit is set below, so the file passes the search for a program and fails only when
  // the system tries to execute it. That late failure must still come back from spawn as an error,
  // not as a child that ended.
  write_text(folder / "garbage", "not a program at all");
  ::chmod((folder / "garbage").c_str(), 0755);
  Command command;
  command.program = folder / "garbage";
  auto child = platform::process::spawn(command);
  ASSERT_FALSE(child.has_value());
  EXPECT_EQ(child.error().message, "cannot execute " + folder / "garbage" + ": Exec format error");
}

TEST(EnvironmentCopy, SetReplacesUnsetRemovesAndEmptyCountsAsSetButNotNonEmpty) {
  Environment env = Environment::none().set("A", "1").set("B", "").set("AB", "2");
  env.set("A", "3");
  // Setting an existing name replaces its value in place, so A stays first. Names are compared
  // whole: neither setting nor unsetting A touches AB.
  EXPECT_EQ(env.entries(), (std::vector<std::string>{"A=3", "B=", "AB=2"}));
  EXPECT_EQ(env.get("A"), "3");
  EXPECT_EQ(env.get("B"), "");
  EXPECT_FALSE(env.get_non_empty("B").has_value());
  EXPECT_FALSE(env.get("C").has_value());
  env.unset("A");
  EXPECT_EQ(env.entries(), (std::vector<std::string>{"B=", "AB=2"}));
  EXPECT_TRUE(Environment::current().get("PATH").has_value());
}

// Builds two folders that each hold an executable "tool", so a test can tell by the path which one
// was chosen. The first also holds "plain", a file without the execute bit.
class ProgramResolution : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(bin_path.c_str(), 0700);
    ::mkdir(other_path.c_str(), 0700);
    for (const std::string& path : {bin("tool"), other("tool")}) {
      write_text(path, "#!/bin/sh\n");
      ::chmod(path.c_str(), 0755);
    }
    write_text(bin("plain"), "not a program");
    ::chmod((bin("plain")).c_str(), 0644);
  }

  std::string bin(std::string_view name) const { return platform::files::join(bin_path, name); }
  std::string other(std::string_view name) const { return platform::files::join(other_path, name); }

  // Declared before the two paths, because members are initialised in the order of declaration and
  // both paths are built from it.
  TempFolder folder;
  std::string bin_path = folder / "bin";
  std::string other_path = folder / "other";
};

TEST_F(ProgramResolution, AbsolutePathsAreCheckedAndBareNamesSearchAbsoluteEntriesOnly) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // A relative entry that does lead to the tool from here: it must still not count.
  std::string relative;
  // Climbs out of the current folder by its number of components. bin_path then follows without
  // its leading slash, so that it continues the relative path.
  for (std::size_t i = 0; i < platform::files::components(cwd).size() - 1; ++i) relative += "../";
  relative += bin_path.substr(1);

  struct Case {
    std::string program;
    std::string path_variable;
    std::optional<std::string> found;
    OsErrorKind kind = OsErrorKind::Other;
  };
  // The same file fails differently by how it is named: given by its path, "plain" is a permission
  // error, but as a bare name it is passed over and the search ends in not found. A relative path
  // with a slash is invalid and is not tried against PATH. Empty entries, which a shell would read
  // as the current folder, are skipped like relative ones.
  const Case cases[] = {
      {bin("tool"), "", bin("tool")},
      {"tool", bin_path + ":" + other_path, bin("tool")},
      {"tool", other_path + ":" + bin_path, other("tool")},
      {"tool", "::" + relative + ":" + other_path, other("tool")},
      {"tool", relative, {}, OsErrorKind::NotFound},
      {"plain", bin_path, {}, OsErrorKind::NotFound},
      {bin("plain"), "", {}, OsErrorKind::PermissionDenied},
      {bin_path, "", {}, OsErrorKind::IsAFolder},
      {bin("missing"), "", {}, OsErrorKind::NotFound},
      {"bin/tool", bin_path, {}, OsErrorKind::InvalidInput},
      {"", bin_path, {}, OsErrorKind::InvalidInput},
  };
  for (const Case& c : cases) {
    Environment env = Environment::none().set("PATH", c.path_variable);
    // PATH is taken from the environment passed in, not from that of the test process.
    auto resolved = platform::process::resolve_program(c.program, env);
    if (c.found) {
      ASSERT_TRUE(resolved.has_value()) << c.program << ": " << resolved.error().message;
      EXPECT_EQ(*resolved, *c.found);
    } else {
      ASSERT_FALSE(resolved.has_value()) << c.program << " with PATH=" << c.path_variable;
      EXPECT_EQ(resolved.error().kind, c.kind) << c.program << ": " << resolved.error().message;
    }
  }
}

TEST_F(ProgramResolution, FindOnPathTakesTheFirstProgramFileOfThatName) {
  ::mkdir((folder / "named").c_str(), 0700);
  ::mkdir((folder / "named/tool").c_str(), 0700);
  ::mkdir((folder / "link").c_str(), 0700);
  // One link leads to a real program and one to nothing. The first must be returned under the
  // link's own path, not its target's, because some programs act according to the name they are
  // called by.
  ASSERT_EQ(::symlink(bin("tool").c_str(), (folder / "link/tool").c_str()), 0);
  ASSERT_EQ(::symlink((folder / "missing").c_str(), (folder / "link/dangling").c_str()), 0);
  // The value is the text of PATH itself, and a missing value is a case of its own. Here no error
  // kinds are told apart: whatever cannot be used gives an empty result.
  const struct {
    const char* what;
    std::string name;
    std::optional<std::string> value;
    std::optional<std::string> found;
  } cases[] = {
      {"no value", "tool", std::nullopt, std::nullopt},
      {"an empty value", "tool", "", std::nullopt},
      {"a folder of that name and a file without the execute bit are passed over", "tool",
       folder / "named" + ":" + folder / "bin/plain-folder" + ":" + other_path, other("tool")},
      {"the first of two", "tool", bin_path + ":" + other_path, bin("tool")},
      {"empty and relative entries are skipped", "tool", "::.:bin:" + other_path, other("tool")},
      {"a link is followed and named as found", "tool", folder / "link", folder / "link/tool"},
      {"a dangling link is nothing", "dangling", folder / "link", std::nullopt},
      {"a trailing slash is not doubled", "tool", bin_path + "/", bin("tool")},
      {"not executable", "plain", bin_path, std::nullopt},
      {"a name with a slash is not a bare name", "bin/tool", folder.path(), std::nullopt},
      {"an empty name", "", bin_path, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::process::find_on_path(c.name, c.value), c.found) << c.what;
}

TEST_F(ProgramResolution, SettingThenEnvironmentVariableThenDefaultName) {
  Environment env = Environment::none().set("PATH", bin_path);
  using platform::process::ProgramSources;
  // The sources hold the configured setting, the name of a variable to look up and the default
  // name, tried in that order.
  struct Case {
    ProgramSources sources;
    std::optional<std::string> variable;
    std::optional<std::string> found;
  };
  // An empty setting or variable passes the choice on to the next source. In the first case all
  // three would give a program, and the setting wins.
  const Case cases[] = {
      {{other("tool"), "TOOL", "tool"}, bin("tool"), other("tool")},
      {{"", "TOOL", "tool"}, other("tool"), other("tool")},
      {{"", "TOOL", "tool"}, "", bin("tool")},
      {{"", "TOOL", "tool"}, {}, bin("tool")},
      // A setting that names nothing is reported, not replaced by what PATH holds.
      {{other("missing"), "TOOL", "tool"}, {}, {}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that TOOL set by one case does not reach the next.
    Environment with = env;
    if (c.variable) with.set("TOOL", *c.variable);
    auto found = platform::process::find_program(c.sources, with);
    EXPECT_EQ(found.has_value(), c.found.has_value()) << c.sources.setting;
    // Compares paths only when both sides have one; the check above has already reported a
    // mismatch.
    if (found && c.found) {
      EXPECT_EQ(*found, *c.found);
    }
  }
}

}  // namespace process_test
