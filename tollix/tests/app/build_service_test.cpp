// The build service on real projects: New Project's ACME entries built by the real acme,
// ACME's errors placed in their files, and the service's own failures before and after the
// tool runs, with small fake tools where acme cannot show them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/tests/app/acme_samples.hpp"
#include "tollix/tests/app/fake_tools.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace build_service_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using build::BuildStatus;
using build::Severity;

// Each test gets a new project folder, build state and process slot. A test that builds several
// times does so on the same state_, so its generation runs on from one build to the next.
class BuildService : public testing::Test {
 protected:
  fs::path folder() const { return folder_.path(); }
  // The name may hold slashes: its parent folders are made first. "build/main.prg/keep" therefore
  // turns build/main.prg itself into a folder, which one of the failure tests needs.
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((folder() / name).parent_path());
    platform::testing::write_text(folder_ / name, text);
  }
  // A fake tool inside the project, named relative to it as a target's command would.
  void tool(const std::string& name, const std::string& body) {
    // The body runs under sh with the command line's words as its arguments. With the command
    // "tools/fake {output}", "$1" is the artifact's path.
    write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod((folder_ / name).c_str(), 0700);
  }
  // Returns a new target by value, so a test can change its command, source roots or settings
  // without touching the next case.
  project::ActiveTarget context(const std::string& machine = "c64") const {
    return tollix_test::acme_context(folder(), machine);
  }
  // Starts the build and polls as the workbench's tick does, at most ten seconds.
  void build(project::ActiveTarget ctx) {
    // A fatal assertion leaves only this helper, not the test that called it, so the caller's own
    // checks still run after a refused start.
    ASSERT_TRUE(build::start(state_, std::move(ctx), slot_));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // A build that already failed inside start is no longer Running, so the loop is skipped.
    // Otherwise finish is asked every 2 ms until it takes over the worker's answer.
    while (state_.status == BuildStatus::Running && std::chrono::steady_clock::now() < deadline) {
      if (build::finish(state_)) break;
      std::this_thread::sleep_for(2ms);
    }
    // Besides an outcome, the state must have let go of its job. Otherwise the next build on the
    // same state_ would be refused, as OneBuildAtATimeAndClearingKeepsTheCount shows for a running
    // one.
    ASSERT_NE(state_.status, BuildStatus::Running) << "the build never finished";
    EXPECT_FALSE(state_.running);
    EXPECT_FALSE(state_.job);
  }
  // Comparing the whole list checks the number and the order of the diagnostics along with their
  // texts, so an extra message fails a test too.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const build::Diagnostic& d : state_.diagnostics) out.push_back(d.message);
    return out;
  }
  std::string bytes(const std::string& name) const {
    return platform::testing::read_text(folder_ / name);
  }

  // Members are destroyed in reverse order, so the project folder goes last, after the slot and
  // the state.
  platform::testing::TempFolder folder_;
  build::BuildState state_;
  // The same slot is handed to each start, which lets a test watch running and end the tool from
  // outside while the build state is still waiting.
  std::shared_ptr<build::RunningProcessSlot> slot_ = std::make_shared<build::RunningProcessSlot>();
};

TEST_F(BuildService, NewProjectsAcmeEntriesBuildTheirPrograms) {
  const struct {
    const char* machine;
    const char* source;
    // The length is fixed at 20 in the comparison below, so a row with a program of another size
    // needs that number changed too.
    const char* program;  // 20 bytes, NULs among them
    const char* kind;
  } rows[] = {
      {"c64", tollix_test::kC64AcmeMain,
       "\x01\x08\x0B\x08\x0A\x00\x9E\x32\x30\x36\x31\x00\x00\x00\xEE\x20\xD0\x4C\x0D\x08",
       "c64-prg"},
      {"mega65", tollix_test::kMega65AcmeMain,
       "\x01\x20\x0B\x20\x0A\x00\x9E\x38\x32\x30\x35\x00\x00\x00\xEE\x20\xD0\x4C\x0D\x20",
       "mega65-prg"},
  };
  std::uint64_t generation = 0;
  for (const auto& row : rows) {
    // The second row overwrites the first one's source and builds over its artifact, so the byte
    // comparison also shows that the program was really replaced.
    write("main.asm", row.source);
    build(context(row.machine));
    EXPECT_EQ(state_.status, BuildStatus::Succeeded) << row.machine << ": " << state_.output;
    EXPECT_TRUE(state_.diagnostics.empty()) << row.machine;
    // The explicit length matters: a string made from the bare pointer would end at the first NUL,
    // after five bytes.
    EXPECT_EQ(bytes("build/main.prg"), std::string(row.program, 20)) << row.machine;
    EXPECT_EQ(state_.artifacts,
              (std::vector<build::Artifact>{{folder() / "build/main.prg", row.kind}}));
    // Counted up before the comparison: 1 is expected after the first row and 2 after the second.
    EXPECT_EQ(state_.generation, ++generation);
  }
}

TEST_F(BuildService, AcmeErrorsNameTheirFileAndLine) {
  // A stale upstart: one more digit moves start on by a byte; the guard's line fails.
  std::string stale = tollix_test::kC64AcmeMain;
  // The quotes are part of the search, so six characters go and seven come in. The start address
  // moves from 2061 to 2062, which is the 0x80e in the expected message.
  stale.replace(stale.find("\"2061\""), 6, "\"20610\"");
  write("main.asm", stale);
  // Without an earlier program in place, its absence after the failed build would prove nothing;
  // this way it shows that the build removed it.
  write("build/main.prg", "an old program");
  build(context());
  EXPECT_EQ(state_.status, BuildStatus::Failed);
  // Fatal, because front() on an empty list would be undefined.
  ASSERT_EQ(state_.diagnostics.size(), 1u) << state_.output;
  const build::Diagnostic& guard = state_.diagnostics.front();
  EXPECT_EQ(guard.message, "!error: upstart SYS address is stale; start is now 2062 (0x80e)");
  EXPECT_EQ(guard.file, folder() / "main.asm");
  EXPECT_EQ(guard.line, 16u);
  EXPECT_EQ(guard.severity, Severity::Error);
  EXPECT_FALSE(fs::exists(folder() / "build/main.prg")) << "the old program is gone";
  EXPECT_TRUE(state_.artifacts.empty());

  // A file found through an include search path is named where it is, not where ACME's
  // message would point; a warning there keeps its severity.
  write("main.asm", "!src \"inc.asm\"\n!src \"near.asm\"\n");
  write("lib/inc.asm", "!warn \"careful\"\n!error \"boom\"\n");
  write("near.asm", "!error \"here\"\n");
  project::ActiveTarget ctx = context();
  // The root is relative to the project, and the expected path is still the full one,
  // folder()/lib/inc.asm. near.asm is in no root and resolves against the project folder.
  ctx.target.source_roots = {"lib"};
  build(ctx);
  ASSERT_EQ(state_.diagnostics.size(), 3u) << state_.output;
  EXPECT_EQ(state_.diagnostics[0].file, folder() / "lib/inc.asm");
  EXPECT_EQ(state_.diagnostics[0].severity, Severity::Warning);
  EXPECT_EQ(state_.diagnostics[1].file, folder() / "lib/inc.asm");
  EXPECT_EQ(state_.diagnostics[1].line, 2u);
  EXPECT_EQ(state_.diagnostics[2].file, folder() / "near.asm") << "the project's own file";

  // A command-line error of acme's is an Error without a file.
  ctx.target.command = "{program} --frobnicate {entry}";
  // build takes its context by value, so ctx still has its source root and needs only the new
  // command for this second run.
  build(ctx);
  EXPECT_EQ(messages(), std::vector<std::string>{"Unknown option (--frobnicate)."});
  // file is optional: a message that names no source has nullopt there, not an empty path.
  EXPECT_EQ(state_.diagnostics.front().file, std::nullopt);
}

// Debian's acme reached through a recording wrapper from each place a program can be named:
// the target, the shared setup, the copy the workbench installed, and PATH; an installed copy
// that vanished stops the build with the Settings page to fix it on.
TEST_F(BuildService, AcmeIsTheProgramTheTargetTheSharedSetupOrPathName) {
  write("main.asm", tollix_test::kC64AcmeMain);
  const tollix_test::ScopedEnv env{"ACME", "PATH"};
  const platform::testing::TempFolder tools;
  // The log and the wrappers live in a folder of their own, outside the project that is being
  // built.
  const std::string log = tools / "ran.log";
  // Each wrapper logs its own name and then becomes the real acme through its absolute path. PATH
  // is narrowed below to the folder with the bin/acme wrapper, so a plain "exec acme" there would
  // start the wrapper again without end.
  const auto wrapper = [&](const std::string& name) {
    fs::create_directories(fs::path(tools / name).parent_path());
    const std::string path = tools / name;
    platform::testing::write_text(
        path, "#!/bin/sh\necho " + name + " >> " + log + "\nexec /usr/bin/acme \"$@\"\n");
    ::chmod(path.c_str(), 0700);
    return path;
  };
  const std::string own = wrapper("own-acme");
  const std::string shared = wrapper("shared-acme");
  const std::string installed = wrapper("installed-acme");
  const std::string on_path = wrapper("bin/acme");
  // Only a path: no file is made there, which is what an installed copy that has vanished looks
  // like.
  const std::string gone = tools / "vanished-acme";
  // A target keeps its tool settings as a JSON object per tool, here {"program": value}; the
  // shared and the installed paths go into ctx.setup through their setters instead.
  const auto field = [](const std::string& key, const std::string& value) {
    return zqm::json::Value(zqm::json::Object{{key, zqm::json::Value(value)}});
  };
  const struct {
    const char* what;
    std::optional<std::string> target;
    std::optional<std::string> shared;
    std::optional<std::string> managed;
    // The prefix "acme: " tells the two uses apart: with it the text is the expected message,
    // without it the name expected in the log.
    std::string ran;  // the wrapper that ran, or the build's one message
  } cases[] = {
      {"the target's own", own, shared, installed, "own-acme"},
      {"the shared setup's, over an installed copy", std::nullopt, shared, installed,
       "shared-acme"},
      {"a blank target value falls to the installed copy", "  ", std::nullopt, installed,
       "installed-acme"},
      {"the installed copy", std::nullopt, std::nullopt, installed, "installed-acme"},
      {"an installed copy that vanished", std::nullopt, std::nullopt, gone,
       "acme: Tollix installed it at " + gone +
           ", which no longer exists \u2014 reinstall it in Tollix or set its path in Settings "
           "\u25B8 Machine"},
      {"nothing named: acme on PATH", std::nullopt, std::nullopt, std::nullopt, "bin/acme"},
  };
  ::setenv("PATH", (tools / "bin").c_str(), 1);
  for (const auto& c : cases) {
    // The log is appended to, so it must go before each case, or the names of earlier runs would
    // still be in it. Removing a log that does not exist yet is no error.
    fs::remove(log);
    project::ActiveTarget ctx = context();
    // An unset optional leaves its place out altogether. That differs from the blank value "  ",
    // which is stored and still has to count as no choice.
    if (c.target) ctx.target.settings["acme"] = field("program", *c.target);
    if (c.shared) setup_store::set_tool_field(ctx.setup, "acme", "program", *c.shared);
    if (c.managed) setup_store::set_managed_field(ctx.setup, "acme", "program", *c.managed);
    build(std::move(ctx));
    if (c.ran.starts_with("acme: ")) {
      EXPECT_EQ(state_.status, BuildStatus::Failed) << c.what;
      EXPECT_EQ(messages(), std::vector<std::string>{c.ran}) << c.what;
      EXPECT_FALSE(fs::exists(log)) << c.what << ": nothing ran";
      continue;
    }
    EXPECT_EQ(state_.status, BuildStatus::Succeeded) << c.what << ": " << state_.output;
    // Equality with a single line shows that this wrapper ran, that it ran once and that no other
    // one did.
    EXPECT_EQ(platform::testing::read_text(log), c.ran + "\n") << c.what;
    EXPECT_EQ(bytes("build/main.prg").size(), 20u) << c.what;
  }
}

TEST_F(BuildService, FailuresBeforeTheToolRuns) {
  write("main.asm", tollix_test::kC64AcmeMain);
  const std::string own = "tollix";
  project::ActiveTarget unknown = context();
  // The quote inside the name shows that the message escapes it: ka"ss is reported as "ka\"ss".
  unknown.target.toolchain = "ka\"ss";
  // start is called directly in this test because these failures are already in the state when it
  // returns, with nothing to poll for.
  build::start(state_, unknown, slot_);
  EXPECT_EQ(state_.status, BuildStatus::Failed);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"no toolchain adapter registered for \"ka\\\"ss\""});
  EXPECT_EQ(state_.diagnostics.front().source, own);
  EXPECT_EQ(state_.generation, 1u) << "the attempt counts";

  project::ActiveTarget bad_line = context();
  bad_line.target.command = "{program} -o{includes}";
  // Two roots expand {includes} to two words, which cannot be joined to the -o in front of it.
  bad_line.target.source_roots = {"a", "b"};
  build::start(state_, bad_line, slot_);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"{includes} expands to 2 words, so it cannot sit inside "
                                     "\"-o{includes}\"; give it a word of its own"});

  // An artifact that cannot be removed (a folder with something in it) stops the build.
  write("build/main.prg/keep", "x");
  build::start(state_, context(), slot_);
  // Exactly one diagnostic, so the messages of the two attempts before are gone: a new start
  // replaces the list.
  ASSERT_EQ(state_.diagnostics.size(), 1u);
  EXPECT_EQ(state_.diagnostics.front().message, "cannot remove the previous " +
                                                    (folder() / "build/main.prg").string() +
                                                    " before building: Directory not empty");
  // The folder has to go completely, because the next step writes a plain file under the same
  // name, "build".
  fs::remove_all(folder() / "build");

  // The build folder cannot be made where a file stands.
  write("build", "a file");
  build::start(state_, context(), slot_);
  // rfind from position 0 can match only at the very start, so this is a prefix test; the rest of
  // the message is left open.
  EXPECT_EQ(state_.diagnostics.front().message.rfind("cannot create build directory: ", 0), 0u)
      << state_.diagnostics.front().message;
  // Four starts and four failures: an attempt counts even when no tool ever ran.
  EXPECT_EQ(state_.generation, 4u);
}

TEST_F(BuildService, WhatTheToolLeavesDecidesTheOutcome) {
  const std::string artifact = (folder() / "build/main.prg").string();
  // Shared by the two cases where the tool exits with 0 but leaves no regular file: nothing at
  // all, or a folder in its place.
  const std::string not_written =
      "the tool exited successfully but " + artifact +
      " was not written \u2014 the command line must produce the artifact at {output} "
      "(Settings \u25B8 Target \u25B8 Command line, Reset to default restores the factory line)";
  // Three things decide together: the exit status, the diagnostics and the artifact. An Error line
  // fails a build that exited with 0 and wrote its file, while a warning does not. The file that
  // ": >" makes is empty and still counts as written.
  const struct {
    const char* what;
    const char* body;
    BuildStatus status;
    std::vector<std::string> messages;
  } cases[] = {
      {"exit 0 without the artifact", "echo assembled; exit 0", BuildStatus::Failed, {not_written}},
      {"a folder where the artifact should be",
       "mkdir -p \"$1\"",
       BuildStatus::Failed,
       {not_written}},
      {"exit 0 with an Error line", "echo 'Error: no'; : > \"$1\"", BuildStatus::Failed, {"no"}},
      {"exit 1 with output that parses to nothing",
       "echo '  it broke  '; exit 1",
       BuildStatus::Failed,
       {"it broke"}},
      {"exit 1 with only warnings",
       "echo 'Warning - odd' >&2; exit 1",
       BuildStatus::Failed,
       {"odd"}},
      {"exit 0 with a warning and the artifact",
       "echo 'Warning - odd'; : > \"$1\"",
       BuildStatus::Succeeded,
       {"odd"}},
      {"ended by a signal without output",
       "kill -9 $$",
       BuildStatus::Failed,
       {"tools/fake exited with signal: 9 and no output"}},
      {"exit 0xC0000005 without output",
       "exit 133",
       BuildStatus::Failed,
       {"tools/fake exited with exit code: 133 and no output"}},
      // The grandchild holds both pipes open; the build still ends when the tool does.
      {"a sleeping grandchild", ": > \"$1\"; sleep 60 &", BuildStatus::Succeeded, {}},
  };
  for (const auto& c : cases) {
    tool("tools/fake", c.body);
    project::ActiveTarget ctx = context();
    ctx.target.command = "tools/fake {output}";  // relative to the project folder
    const auto began = std::chrono::steady_clock::now();
    build(ctx);
    // The sleeping grandchild lives for 60 seconds, so a build that waited for its pipes to close
    // would go far past this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << c.what;
    EXPECT_EQ(state_.status, c.status) << c.what << ": " << state_.output;
    EXPECT_EQ(messages(), c.messages) << c.what;
    // Checks both directions: a failed build lists no artifact, and a successful one lists at
    // least one.
    EXPECT_EQ(state_.artifacts.empty(), c.status != BuildStatus::Succeeded) << c.what;
    EXPECT_FALSE(slot_->running.load()) << c.what;
    // Clears what the case left, such as the folder at the artifact's path. The next tool can
    // still write to "$1" because the service makes the build folder again.
    fs::remove_all(folder() / "build");
  }
}

// An ACME stand-in that floods standard error with warnings before the error that fails it.
TEST_F(BuildService, AFloodOfOutputKeepsItsEndAndSaysWhatWasLeftOut) {
  // One warning is 59 bytes with its line feed, so 320000 of them make 18880000 bytes on standard
  // error. The error comes last and is found only if the end of the stream is kept.
  tool("tools/fake",
       "yes 'Warning - File main.asm, line 1 (Zone <untitled>): careful' | head -n 320000 >&2\n"
       "echo 'Error - File main.asm, line 3 (Zone <untitled>): Value not defined.' >&2\n"
       "exit 1");
  project::ActiveTarget ctx = context();
  ctx.target.command = "tools/fake {output}";
  build(ctx);
  EXPECT_EQ(state_.status, BuildStatus::Failed);
  ASSERT_FALSE(state_.diagnostics.empty());
  // The note about the cut comes before the tool's own diagnostics and carries the service's name
  // as its source.
  const build::Diagnostic& note = state_.diagnostics.front();
  EXPECT_EQ(note.source, "tollix");
  EXPECT_EQ(note.severity, Severity::Warning);
  EXPECT_TRUE(note.message.starts_with("the tool's output was cut: ")) << note.message;
  // Finds the first diagnostic with severity Error; what comes before it in the list are warnings.
  const auto error =
      std::ranges::find(state_.diagnostics, Severity::Error, &build::Diagnostic::severity);
  ASSERT_NE(error, state_.diagnostics.end()) << "the error that failed the build is listed";
  EXPECT_EQ(error->message, "Value not defined.");
  EXPECT_EQ(error->line, 3u);
  EXPECT_TRUE(state_.diagnostics.back().message.ends_with(" more diagnostics are not listed"))
      << "at most " << build::kDiagnosticLimit;
  // The two extra places are for the note about the cut at the front and the count of unlisted
  // diagnostics at the back.
  EXPECT_LE(state_.diagnostics.size(), build::kDiagnosticLimit + 2);
  // The bound depends on the constant alone, so the text stays this small however much the tool
  // writes.
  EXPECT_LT(state_.output.size(), 4 * build::kKeptOfStream);
  // The marker is followed by a line feed and the start of a warning, so the kept end does not
  // begin in the middle of a line.
  EXPECT_NE(state_.output.find(" bytes left out \u2026]\nWarning - File"), std::string::npos)
      << "the cut falls between whole lines";
}

TEST_F(BuildService, StandardErrorStartsOnALineOfItsOwnAndAMessageIsBounded) {
  const std::string error = "Error - File main.asm, line 2 (Zone <untitled>): bad";
  const std::string long_message(5'000, 'y');
  // Joined directly, the first case would read "assemblingError - File ...", and the error would
  // not start its line. In the second case the x's form one line without an end, so no whole line
  // of it can be kept and all 50000000 bytes are counted as left out. In the third the ellipsis is
  // added after kMessageLimit bytes, not counted within them.
  const struct {
    const char* what;
    std::string body;
    std::vector<std::string> messages;
  } cases[] = {
      {"output without a final line feed",
       "printf assembling; echo '" + error + "' >&2; exit 1",
       {"bad"}},
      {"one line far past what is kept",
       "head -c 50000000 /dev/zero | tr '\\0' x; echo '" + error + "' >&2; exit 1",
       {"the tool's output was cut: 50000000 bytes left out between its start and its end", "bad"}},
      {"one long message",
       "echo 'Error: " + long_message + "'; exit 1",
       {long_message.substr(0, build::kMessageLimit) + "\u2026"}},
  };
  for (const auto& c : cases) {
    tool("tools/fake", c.body);
    project::ActiveTarget ctx = context();
    ctx.target.command = "tools/fake {output}";
    build(ctx);
    EXPECT_EQ(state_.status, BuildStatus::Failed) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
}

TEST_F(BuildService, OneBuildAtATimeAndClearingKeepsTheCount) {
  // The tool sleeps far longer than the 10 second deadline below, so the build can end in time
  // only by being killed.
  tool("tools/slow", "sleep 60");
  project::ActiveTarget ctx = context();
  ctx.target.command = "tools/slow";
  ASSERT_TRUE(build::start(state_, ctx, slot_));
  ASSERT_EQ(state_.status, BuildStatus::Running);
  // A refused start or clear changes nothing: the generation stays at 1 and the first build goes
  // on.
  EXPECT_FALSE(build::start(state_, ctx, slot_));
  EXPECT_FALSE(build::clear_output(state_));
  EXPECT_EQ(state_.generation, 1u);
  EXPECT_FALSE(build::finish(state_)) << "not arrived yet";

  // Ending the run through the slot reaches the tool; the build fails and frees the state.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // start returns before the tool has necessarily been launched. Without this wait the kill could
  // come too early and find no process in the slot.
  while (!slot_->running.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(build::kill_running(*slot_));
  // Uses the same deadline as the wait above, so both together take at most ten seconds.
  while (!build::finish(state_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(state_.status, BuildStatus::Failed);
  EXPECT_TRUE(build::clear_output(state_));
  EXPECT_EQ(state_.status, BuildStatus::Idle);
  EXPECT_TRUE(state_.diagnostics.empty());
  // Clearing empties the diagnostics and returns to Idle but does not set the count back, so a
  // generation number is not used twice.
  EXPECT_EQ(state_.generation, 1u);

  // A state dropped while its build runs: the late answer goes nowhere.
  {
    // The state lives only to the end of this block, while its tool still sleeps for 0.2 seconds.
    build::BuildState dropped;
    tool("tools/quick", "sleep 0.2");
    ctx.target.command = "tools/quick";
    ASSERT_TRUE(build::start(dropped, ctx, slot_));
  }
  // Outlasts the tool, so its answer arrives while the test is still running and not after the
  // fixture has gone.
  std::this_thread::sleep_for(400ms);
}

TEST_F(BuildService, AWorkerThatCannotStartFailsTheBuild) {
  write("main.asm", tollix_test::kC64AcmeMain);
  // Makes the next start of a worker fail with this text, which then appears in the diagnostic.
  jobs::refuse_next_spawn_for_tests("no threads left");
  // True although the build failed: the result says that the attempt was accepted, and the status
  // tells how it ended.
  ASSERT_TRUE(build::start(state_, context(), slot_));
  EXPECT_EQ(state_.status, BuildStatus::Failed);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"could not start a background job: no threads left"});
  EXPECT_FALSE(state_.running);
}

}  // namespace build_service_test
