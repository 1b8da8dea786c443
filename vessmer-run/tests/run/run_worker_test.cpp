// The run worker's actions against loopback stand-ins: a C64 Ultimate, an Apollo file server,
// and tools written as shell scripts; the tool run's limits and output judgement; and the
// turns that keep two actions for one device from overlapping on it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "vessmer-run/src/apollo_deploy/apollo_deploy.hpp"
#include "vessmer-run/src/execute/execute.hpp"
#include "vessmer-run/src/execute/run_worker.hpp"
#include "vessmer-run/tests/run/machine_fixtures.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace run_worker_test {

namespace fs = std::filesystem;
using machine_test::UltimateServer;
using machine_test::write_tool;
using platform::Secret;
using platform::testing::TempFolder;
using run::RunReport;
using namespace std::chrono_literals;

// The device's password in the tests that need one. It is also the text searched for in the
// server's log, so it must not occur there by chance.
constexpr const char* kPassword = "u64-pass";
const std::string kLabel = "C64 Ultimate";

// Lets the tables hold an expected failure beside plain strings, which convert to successful
// reports.
RunReport fail(std::string text) {
  return std::unexpected(std::move(text));
}

// A report as a failing comparison shows it.
std::string said(const RunReport& report) {
  // The prefix keeps the two outcomes apart: without it, a failure would compare equal to a
  // success with the same text.
  return report ? "success: " + *report : "error: " + report.error();
}

// ---- C64 Ultimate ----

TEST(UltimateWorker, EachActionSendsItsRequestsAndReportsOnce) {
  UltimateServer server(kPassword);
  ASSERT_EQ(server.failure(), "");
  const std::string host = server.host();
  const std::optional<Secret> password{Secret(std::string(kPassword))};
  // Two bytes and four letters make 6, the number after the bar in the expected requests. The r
  // directly after \x08 is not a hex digit, so it does not join the escape.
  const std::string program = "\x01\x08rest";
  struct Case {
    const char* what;
    run::RemoteAction action;
    RunReport report;
    std::vector<std::string> requests;
  };
  // In a Mount, the third value asks for the program to be run as well and the fourth picks the
  // image type: 2 is sent as d81 and 0 as d64. Only the mount that runs makes a second request.
  // The wrong password still shows as a request, as it is the device that turns it down.
  const Case cases[] = {
      {"a program",
       run::RunPrg{host, password},
       "running on C64 Ultimate (" + host + ")",
       {"POST /v1/runners:run_prg | 6"}},
      {"a cartridge",
       run::RunCrt{host, password},
       "CRT sent to C64 Ultimate (" + host + "); accepted by the API",
       {"POST /v1/runners:run_crt | 6"}},
      {"a tune",
       run::PlaySid{host, password},
       "SID sent to C64 Ultimate (" + host + "); accepted by the API",
       {"POST /v1/runners:sidplay | 6"}},
      {"a mount",
       run::Mount{host, password, false, 2},
       "mounted on drive A of C64 Ultimate (" + host + ")",
       {"POST /v1/drives/a:mount?type=d81 | 6"}},
      {"a mount that runs: the image, then the 83-byte loader",
       run::Mount{host, password, true, 0},
       "mounted on C64 Ultimate (" + host +
           "); loading the first program from drive 8 can take a while",
       {"POST /v1/drives/a:mount?type=d64 | 6", "POST /v1/runners:run_prg | 83"}},
      {"a wrong password",
       run::RunPrg{host, Secret(std::string("nope"))},
       fail("C64 Ultimate: the device rejected the network password \u2014 check it in "
            "Preferences"),
       {"POST /v1/runners:run_prg | 6"}},
  };
  // The server's list grows over the whole test. This counts the entries already compared, so that
  // each case is held only against the requests it made itself.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(said(run::worker(program, kLabel, c.action)), said(c.report)) << c.what;
    const auto requests = server.requests();
    EXPECT_EQ(std::vector(requests.begin() + static_cast<long>(seen), requests.end()), c.requests)
        << c.what;
    seen = requests.size();
  }
  // The password is sent in the cases above but must not turn up in the log text.
  EXPECT_EQ(server.log().find(kPassword), std::string::npos);
}

TEST(UltimateWorker, AFailedMountSendsNoLoader) {
  UltimateServer server("");
  ASSERT_EQ(server.failure(), "");
  // Only the next request gets this reply, which is the mount. The device's own error text then
  // becomes the report, after the label.
  server.reply_next(400, R"({"errors":["no such image type"]})");
  EXPECT_EQ(said(run::worker("image", kLabel, run::Mount{server.host(), std::nullopt, true, 0})),
            said(fail("C64 Ultimate: no such image type")));
  // The list is compared whole, so a loader sent after the failed mount would show as a second
  // entry. Running it would start whatever the drive held before.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"POST /v1/drives/a:mount?type=d64 | 5"});
}

// The report is the status line's text: a device's error with an escape sequence and a line
// feed stays one line, and the sentence after the line feed cannot pass for a report of ours.
TEST(UltimateWorker, ADevicesRefusalReportsOnOneLine) {
  UltimateServer server("", 0, {"--control-text"});
  ASSERT_EQ(server.failure(), "");
  const std::string host = server.host();
  // The escape character becomes U+FFFD and the line feed a space. What followed the line feed
  // therefore stays on the same line, behind the "C64 Ultimate:" label.
  const RunReport refused = fail("C64 Ultimate: \uFFFD[2Kdrive busy program started");
  const struct {
    const char* what;
    run::RemoteAction action;
  } cases[] = {
      {"a program", run::RunPrg{host, std::nullopt}},
      {"a cartridge", run::RunCrt{host, std::nullopt}},
      {"a tune", run::PlaySid{host, std::nullopt}},
      {"a mount that runs", run::Mount{host, std::nullopt, true, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(said(run::worker("\x01\x08\x60", kLabel, c.action)), said(refused)) << c.what;
  }
}

// A request that went without the machine's password, because the target names a host of its
// own, is refused with that reason; a refusal of a request that had none to send is not.
TEST(UltimateWorker, ARefusalWithThePasswordKeptBackSaysWhy) {
  UltimateServer server(kPassword);
  ASSERT_EQ(server.failure(), "");
  const std::string host = server.host();
  const RunReport kept_back = fail(
      "C64 Ultimate: the device refused the request without a password \u2014 the target "
      "names its own host, and passwords go only to a named machine's address");
  const RunReport rejected =
      fail("C64 Ultimate: the device rejected the network password \u2014 check it in Preferences");
  // The last flag marks a password that was held back; in a Mount it comes after the image type.
  // The last row sends the same kind of request without the flag and gets the ordinary rejection,
  // so the reason comes from the action and not from the device's answer.
  const struct {
    const char* what;
    run::RemoteAction action;
    RunReport report;
  } cases[] = {
      {"a program", run::RunPrg{host, std::nullopt, true}, kept_back},
      {"a cartridge", run::RunCrt{host, std::nullopt, true}, kept_back},
      {"a tune", run::PlaySid{host, std::nullopt, true}, kept_back},
      {"a mount", run::Mount{host, std::nullopt, false, 0, true}, kept_back},
      {"nothing kept back", run::RunPrg{host, std::nullopt}, rejected},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(said(run::worker("\x01\x08\x60", kLabel, c.action)), said(c.report)) << c.what;
  }
  // No password may have gone out in any of the requests, the ones marked as kept back included:
  // the flag changes the report and not what is sent.
  for (const std::string& heard : server.passwords()) EXPECT_EQ(heard, "none");
}

TEST(UltimateWorker, TheLoaderIsTheDocumentedProgram) {
  const std::string_view loader = run::c64_loader();
  // ASSERT, because the substr calls below throw if their start lies past the end. The size also
  // fixes the tail: the typed text starts at 2 + 26 + 50 = 78, which leaves 83 - 78 = 5 bytes,
  // exactly the length of "*RUN\r".
  ASSERT_EQ(loader.size(), 83u);
  // The length is given because the text contains zero bytes, where a plain literal would end
  // early. The literal is split before 2061, or those digits would be read as part of the \x9E
  // escape. 2061 is $080D, and 2 + ($080D - $0801) = 14, so the jump goes to the first byte after
  // the part compared here.
  EXPECT_EQ(loader.substr(0, 14), std::string_view("\x01\x08\x0B\x08\x0A\x00\x9E"
                                                   "2061\x00\x00\x00",
                                                   14));
  // SETNAM's name at $036E and the typed text after it: the copy moves $081B.. to $033C.., so
  // $036E is file offset 2 + ($081B - $0801) + ($036E - $033C).
  EXPECT_EQ(loader.substr(2 + 0x1A + 0x32), "*RUN\r");
  EXPECT_EQ(loader.substr(2 + 0x1A, 2), "\xA9\x01");  // the copied routine starts with SETLFS
}

// ---- Tools ----

run::ToolTimeLimit seconds(std::uint64_t s) {
  return {s, 0};
}

TEST(ToolRun, OutputAndJudgement) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string script;
    RunReport report;
  };
  // Every case uses this one path, because two of the expected messages contain it and must be
  // built before any script is written.
  const std::string silent = folder / "silent";
  // Blank lines are dropped, the rest trimmed, and the last two joined: "one", "  two  ", a tab
  // and "three" give "two · three". Standard output is used only when standard error has nothing
  // but blanks. A kill by signal 9 reads as 128 + 9 = 137. Tabs and carriage returns turn into
  // spaces, while the escape and \001 become U+FFFD.
  const Case cases[] = {
      {"exit 0 is sent whatever it printed", "echo 'ERROR: nothing' >&2; exit 0", "sent to MEGA65"},
      {"the last two non-blank lines of standard error",
       "printf 'one\\n\\n  two  \\n\\t\\nthree\\n' >&2; echo out; exit 2",
       fail("MEGA65: two \u00B7 three")},
      {"one line", "echo '  only  ' >&2; exit 1", fail("MEGA65: only")},
      {"standard output when standard error is blank",
       "echo ' ' >&2; printf 'a\\nb\\nc\\n'; exit 3", fail("MEGA65: b \u00B7 c")},
      {"nothing printed", "exit 2",
       fail("MEGA65: " + silent + " failed (exit 2), with no message")},
      {"ended by a signal reads 128 + its number", "kill -9 $$",
       fail("MEGA65: " + silent + " failed (exit 137), with no message")},
      {"broken UTF-8 is replaced", "printf 'bad \\377 byte\\n' >&2; exit 1",
       fail("MEGA65: bad \uFFFD byte")},
      {"control characters are not shown",
       "printf '\\033[1mno\\tlink\\r\\033[0mretry\\001\\n' >&2; exit 1",
       fail("MEGA65: \uFFFD[1mno link \uFFFD[0mretry\uFFFD")},
  };
  for (const Case& c : cases) {
    // Replaces the previous case's script, so the tool must have ended before the next round
    // starts; run::worker returns only with its report.
    write_tool(folder, "silent", c.script);
    EXPECT_EQ(said(run::worker("ignored", "MEGA65", run::Tool{silent, {}, seconds(10)})),
              said(c.report))
        << c.what;
  }
}

TEST(ToolRun, ArgumentsInputAndOutputs) {
  TempFolder folder;
  // The script prints each argument in brackets, then copies its standard input. With nothing to
  // read, cat must meet the end of input at once; an input left open would hold the tool until the
  // time limit.
  const std::string tool = write_tool(folder, "echo-tool",
                                      "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
                                      "printf 'in:'; cat; echo; echo err >&2; exit 4");
  const auto output = run::run_tool(tool, {"-i", "10.0.0.5", "a b"}, seconds(10), "MEGA65");
  ASSERT_TRUE(output) << output.error();
  // "a b" arrives as one argument, so no shell splits the list. Exit code 4 is still a result here
  // and not an error: run_tool reports what happened, and judging the code comes later, in the
  // worker.
  EXPECT_EQ(*output, (run::ToolOutput{"[-i][10.0.0.5][a b]in:\n", "err\n", 4}));
}

TEST(ToolRun, AToolPrintingMoreThanAPipeHoldsFinishes) {
  TempFolder folder;
  // The tool fills standard output first and standard error second, 1 MiB each. Both have to be
  // read while it runs: a reader that waited for the exit, or for the end of one stream before
  // turning to the other, would leave the tool blocked on a full pipe.
  const std::string tool = write_tool(
      folder, "flood",
      "head -c 1048576 /dev/zero | tr '\\0' o; head -c 1048576 /dev/zero | tr '\\0' e >&2");
  const auto output = run::run_tool(tool, {}, seconds(20), "MEGA65");
  ASSERT_TRUE(output) << output.error();
  // 1 << 20 is 1048576, the count given to head, so not a byte may be lost or cut off.
  EXPECT_EQ(output->standard_output, std::string(1 << 20, 'o'));
  EXPECT_EQ(output->standard_error, std::string(1 << 20, 'e'));
  EXPECT_EQ(output->exit_code, 0);
}

TEST(ToolRun, AHangingToolIsEndedWithEverythingItStarted) {
  TempFolder folder;
  const std::string marker = folder / "grandchild";
  // The subshell in the background is a process of its own and inherits the tool's output streams,
  // so ending the shell alone would leave it running with those streams open.
  const std::string tool =
      write_tool(folder, "hang", "(sleep 30; touch '" + marker + "') & echo started; sleep 30");
  const auto began = std::chrono::steady_clock::now();
  const auto output = run::run_tool(tool, {}, seconds(1), "MEGA65");
  // The limit is 1 s and the sleeps last 30 s. The bound leaves room for a slow computer, yet a
  // run that waited for the leftover processes to close their output would break it.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
  ASSERT_FALSE(output);
  // What the tool printed before the limit is not part of the message; the limit itself is, as
  // "1s".
  EXPECT_EQ(output.error(), "MEGA65: " + tool +
                                " did not finish within 1s \u2014 is the machine on, on the "
                                "network, and armed?");
  // The group went with it: no process of the tool is left to write the marker.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(ToolRun, AToolThatCannotStart) {
  TempFolder folder;
  const auto output = run::run_tool(folder / "missing", {}, seconds(1), "MEGA65");
  ASSERT_FALSE(output);
  // Only the start is compared, because the reason after the last colon is left to the system.
  EXPECT_TRUE(output.error().starts_with("MEGA65: failed to start " + (folder / "missing") + ": "))
      << output.error();
}

// ---- Apollo ----

class ApolloWorker : public testing::Test {
 protected:
  // The running test's name picks the address. A new test of this fixture needs an entry of its
  // own in the table: two tests missing from it would both get 176 and collide when run side by
  // side. 172 is left out because the test without a server counts on nothing listening there.
  void SetUp() override {
    // ctest runs each test in a process of its own, side by side: every test binds its own
    // 127.0.0.N at the server's fixed port.
    static constexpr std::pair<std::string_view, unsigned> kAddresses[] = {
        {"TheExecutableAndItsDeployLineArrive", 171},
        {"TheVolumeIsCheckedBeforeAnythingIsWritten", 173},
        {"ARedeployReplacesItsTwoFilesAndNothingElse", 174},
        {"ABadCommandIsReportedUnchanged", 175}};
    const std::string_view name = testing::UnitTest::GetInstance()->current_test_info()->name();
    unsigned n = 176;
    for (const auto& [test, address] : kAddresses) {
      if (test == name) n = address;
    }
    // The server is built here and not with the fixture, since its address is known only now. If
    // it fails to start, the ASSERT ends SetUp and GoogleTest skips the test's body.
    server_.emplace(n);
    ASSERT_EQ(server_->failure(), "");
    // Folders directly under the root serve as the machine's volumes, which is why the refusal of
    // Games: lists Personal and Work. Personal:Sources must exist, as deploy.txt goes there.
    fs::create_directories(server_->root() / "Work");
    fs::create_directories(server_->root() / "Personal" / "Sources");
  }
  // The payload is 10 bytes, the count in the success reports. The deploy line always goes to
  // Personal:Sources/deploy.txt, even when the executable is meant for another volume.
  std::string deploy(const std::string& destination, const std::string& command = "game -v") {
    return said(run::worker("EXECUTABLE", "Apollo",
                            run::ApolloDeploy{server_->address(), destination,
                                              "Personal:Sources/deploy.txt", command}));
  }
  std::optional<transfer_test::ApolloServer> server_;
};

TEST_F(ApolloWorker, TheExecutableAndItsDeployLineArrive) {
  EXPECT_EQ(deploy("Personal:Sources/game"),
            said(RunReport("10 bytes on Apollo (" + server_->address() +
                           ") at Personal:Sources/game \u2014 varadad notified")));
  const fs::path drawer = server_->root() / "Personal" / "Sources";
  EXPECT_EQ(platform::testing::read_text(drawer / "game"), "EXECUTABLE");
  // The command is written with a line feed added, so "game -v" is stored as one complete line.
  EXPECT_EQ(platform::testing::read_text(drawer / "deploy.txt"), "game -v\n");
}

TEST_F(ApolloWorker, TheVolumeIsCheckedBeforeAnythingIsWritten) {
  (void)server_->take_log();
  EXPECT_EQ(
      deploy("Games:game"),
      said(fail("Apollo: no volume named Games: on the machine \u2014 it has Personal, Work (a "
                "wrong volume would freeze the server behind a system requester)")));
  // The log was emptied before the deploy, so what is left comes from this call alone: it must
  // name no path at all, neither for the executable nor for deploy.txt.
  EXPECT_EQ(transfer_test::path_requests(server_->take_log()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(server_->root() / "Personal" / "Sources" / "deploy.txt"));
  // Without a colon the path has no volume to look up, which is a different error from an unknown
  // volume.
  EXPECT_EQ(deploy("Sources/game"),
            said(fail("Apollo: the deploy path Sources/game names no volume")));
}

// The drawer as an earlier deploy, a drawer of the user's or a file in use left it, and what
// the next deploy makes of it: only its own two files are replaced, the executable first, each
// after a look at the drawer.
TEST_F(ApolloWorker, ARedeployReplacesItsTwoFilesAndNothingElse) {
  // The three expected log lines: a look at the drawer, a delete and an upload. Their order in the
  // cases below is the order on the wire.
  const std::string list = "20 length=17 path=Personal:Sources";
  const auto del = [](const std::string& name) {
    return "24 type=-3 path=Personal:Sources/" + name;
  };
  const auto put = [](const std::string& name) { return "23 path=Personal:Sources/" + name; };
  // The neighbours that must survive every case, in the form transfer_test::tree gives: a drawer
  // ends in a slash, and a file is its name, " = ", its bytes and a line feed. An uploaded
  // deploy.txt ends in a line feed itself, hence the double \n after it in the cases. The entries
  // are sorted, so "other" comes after this block and "game" before it.
  const std::string kept = "keep/\nkeep/notes = mine\nnotes = mine\n";
  // A delete is sent only for a name the listing showed: deploying "other" beside an old "game"
  // uploads without one and leaves "game" as OLD. A drawer in the way stops the deploy after the
  // listing. If it is in the way of deploy.txt, the executable has already arrived, and the report
  // has to say so.
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::optional<std::string>>> before;  // no bytes: a drawer
    // Makes the server refuse deletes. The upload that would have followed is then not sent, so
    // the old file keeps its bytes.
    bool in_use;
    // Serves both as the file name and as the command, so the expected deploy.txt holds this name.
    std::string name;
    RunReport report;
    std::string after;
    std::vector<std::string> requests;
  } cases[] = {
      {"the same program again",
       {{"game", "OLD"}, {"deploy.txt", "old\n"}},
       false,
       "game",
       "10 bytes on Apollo (" + server_->address() +
           ") at Personal:Sources/game \u2014 varadad notified",
       "deploy.txt = game\n\ngame = EXECUTABLE\n" + kept,
       {list, del("game"), put("game"), list, del("deploy.txt"), put("deploy.txt")}},
      {"a new program while varadad has not taken the last deploy.txt",
       {{"game", "OLD"}, {"deploy.txt", "old\n"}},
       false,
       "other",
       "10 bytes on Apollo (" + server_->address() +
           ") at Personal:Sources/other \u2014 varadad notified",
       "deploy.txt = other\n\ngame = OLD\n" + kept + "other = EXECUTABLE\n",
       {list, put("other"), list, del("deploy.txt"), put("deploy.txt")}},
      {"a drawer where the executable goes",
       {{"game", std::nullopt}, {"game/inside", "x"}},
       false,
       "game",
       fail("Apollo: the Apollo refused Personal:Sources/game: it already exists as a directory"),
       "game/\ngame/inside = x\n" + kept,
       {list}},
      {"a drawer where deploy.txt goes",
       {{"deploy.txt", std::nullopt}},
       false,
       "game",
       fail("Apollo: executable arrived, but varadad was not notified: the Apollo refused "
            "Personal:Sources/deploy.txt: it already exists as a directory"),
       "deploy.txt/\ngame = EXECUTABLE\n" + kept,
       {list, put("game"), list}},
      {"the old executable in use",
       {{"game", "OLD"}, {"deploy.txt", "old\n"}},
       true,
       "game",
       fail("Apollo: could not replace Personal:Sources/game: the Apollo could not delete "
            "'Personal:Sources/game': the file is in use"),
       "deploy.txt = old\n\ngame = OLD\n" + kept,
       {list, del("game")}},
      {"the old deploy.txt in use",
       {{"deploy.txt", "old\n"}},
       true,
       "other",
       fail("Apollo: could not replace Personal:Sources/deploy.txt: the Apollo could not delete "
            "'Personal:Sources/deploy.txt': the file is in use"),
       "deploy.txt = old\n\n" + kept + "other = EXECUTABLE\n",
       {list, put("other"), list, del("deploy.txt")}},
      {"names that differ in case only, which the Amiga takes for the same",
       {{"Game", "OLD"}, {"DEPLOY.TXT", "old\n"}},
       false,
       "game",
       "10 bytes on Apollo (" + server_->address() +
           ") at Personal:Sources/game \u2014 varadad notified",
       "deploy.txt = game\n\ngame = EXECUTABLE\n" + kept,
       {list, del("game"), put("game"), list, del("deploy.txt"), put("deploy.txt")}},
      {"a drawer whose name differs in case only where the executable goes",
       {{"GAME", std::nullopt}},
       false,
       "game",
       fail("Apollo: the Apollo refused Personal:Sources/game: it already exists as a directory"),
       "GAME/\n" + kept,
       {list}},
  };
  const fs::path drawer = server_->root() / "Personal" / "Sources";
  for (const Case& c : cases) {
    // Starts from an empty drawer each time; otherwise an upload from one case would appear in the
    // next one's listing and change its requests.
    fs::remove_all(drawer);
    fs::create_directories(drawer / "keep");
    platform::testing::write_text(drawer / "notes", "mine");
    platform::testing::write_text(drawer / "keep" / "notes", "mine");
    // Applied in the order given, so the drawer "game" is there before "game/inside" is written
    // into it.
    for (const auto& [name, bytes] : c.before) {
      if (bytes) {
        platform::testing::write_text(drawer / name, *bytes);
      } else {
        fs::create_directories(drawer / name);
      }
    }
    server_->refuse_deletes(c.in_use);
    (void)server_->take_log();
    // The report, the files and the requests are all checked, since a right report alone would not
    // show a needless delete or a lost neighbour.
    EXPECT_EQ(deploy("Personal:Sources/" + c.name, c.name), said(c.report)) << c.what;
    EXPECT_EQ(transfer_test::tree(drawer), c.after) << c.what;
    EXPECT_EQ(transfer_test::path_requests(server_->take_log()), c.requests) << c.what;
  }

  // An upload refused before it sends anything costs nothing: the old executable stays.
  server_->refuse_deletes(false);
  const std::string before = transfer_test::tree(drawer);
  // An empty payload is refused by the worker itself. The loop's last step emptied the log, so the
  // empty request list checked below belongs to this call.
  EXPECT_EQ(said(run::worker("", "Apollo",
                             run::ApolloDeploy{server_->address(), "Personal:Sources/game",
                                               "Personal:Sources/deploy.txt", "game"})),
            said(fail("Apollo: refusing to send an empty file to Personal:Sources/game")));
  EXPECT_EQ(transfer_test::tree(drawer), before);
  EXPECT_EQ(transfer_test::path_requests(server_->take_log()), std::vector<std::string>{});
  // The volume exists but the drawer does not: the deploy reports that and does not create it.
  EXPECT_EQ(deploy("Personal:Gone/game"), said(fail("Apollo: the Apollo has no 'Personal:Gone'")));
}

TEST_F(ApolloWorker, ABadCommandIsReportedUnchanged) {
  // The text has no "Apollo: " in front, unlike the other failures here, so the worker passes this
  // error on as it is.
  EXPECT_EQ(deploy("Work:game", "two\nlines"),
            said(fail("the deploy command must be one non-empty line")));
  // The command is checked before the upload, so a bad one does not leave an executable behind
  // that nobody is told about.
  EXPECT_FALSE(fs::exists(server_->root() / "Work" / "game"));
}

TEST(ApolloWorkerConnect, NoServer) {
  // No test here starts a server on 127.0.0.172. The rest of the message depends on the system, so
  // only the label is compared.
  const RunReport report = run::worker(
      "x", "Apollo", run::ApolloDeploy{"127.0.0.172", "Work:game", "Work:deploy.txt", "game"});
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().starts_with("Apollo: ")) << report.error();
}

TEST(ApolloVolume, CheckedAgainstTheMachinesNamesInTheirOrder) {
  // Work comes before Personal on purpose of the comparison below: the error must list the names
  // in the machine's order and not sorted. "work" and "PERSONAL" match whatever their case, but
  // "Wor" does not, as a name has to match in full.
  const std::vector<std::string> names{"Work", "Personal"};
  EXPECT_TRUE(apollo_deploy::check_volume("Apollo", "work", names));
  EXPECT_TRUE(apollo_deploy::check_volume("Apollo", "PERSONAL", names));
  EXPECT_EQ(apollo_deploy::check_volume("Apollo", "Wor", names).error(),
            "Apollo: no volume named Wor: on the machine \u2014 it has Work, Personal (a wrong "
            "volume would freeze the server behind a system requester)");
  // The server's names are shown without their control characters.
  EXPECT_EQ(apollo_deploy::check_volume("Apollo", "Work", {"DH0\n", "\x1b[2JRAM"}).error(),
            "Apollo: no volume named Work: on the machine \u2014 it has DH0 , \uFFFD[2JRAM (a "
            "wrong volume would freeze the server behind a system requester)");
  // Only ASCII letters fold.
  EXPECT_FALSE(apollo_deploy::check_volume("Apollo", "\u00C9t\u00E9", {"\u00E9t\u00E9"}));
}

// ---- Turns ----

TEST(DeviceTurns, OneDeviceAtATimeOthersFree) {
  const auto host = [](std::string h) { return run::RemoteAction(run::RunPrg{std::move(h), {}}); };
  // Held in an optional so that the turn can be given back in the middle of the test by destroying
  // it.
  auto first = std::make_optional(run::claim_device_turn("C64 Ultimate", host("a")));
  const run::DeviceTurn other_host = run::claim_device_turn("C64 Ultimate", host("b"));
  const run::DeviceTurn tool = run::claim_device_turn("MEGA65", run::Tool{"x", {}, {}});
  // Claiming does not block, even though the first turn for this host is still held by the same
  // thread; only wait() does. The place in the queue is fixed by the claim, not by the wait.
  const run::DeviceTurn second = run::claim_device_turn("C64 Ultimate", host("a"));
  // These three return at once: the first has nobody ahead of it, and a different host or a tool
  // for another machine does not share its queue.
  first->wait();
  other_host.wait();
  tool.wait();
  auto waiting = std::async(std::launch::async, [&] { second.wait(); });
  // This must stay an EXPECT. An ASSERT would leave the function while the first turn is still
  // held, and the future, destroyed first, would block for good on a wait that can no longer end.
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  first.reset();
  EXPECT_EQ(waiting.wait_for(5s), std::future_status::ready);
}

TEST(DeviceTurns, TwoQuickActionsNeverOverlapOnTheDevice) {
  UltimateServer server("", 300);
  ASSERT_EQ(server.failure(), "");
  TempFolder folder;
  const std::string image = folder / "game.d64";
  platform::testing::write_text(image, "IMAGE");
  run::RunExecutor executor;
  // The plan names the image by path; its 5 bytes, "IMAGE", are the count in the expected mounts.
  // Each run of the plan makes two requests, the mount and then the loader.
  const run::RunPlan plan =
      run::Remote{image, kLabel, run::Mount{server.host(), std::nullopt, true, 0}};
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor, plan)));
  ASSERT_TRUE(std::holds_alternative<run::Started>(run::execute_plan(executor, plan)));
  // Both calls together must return well before the actions are through, so the wait for the
  // device's turn may not happen on the caller's thread.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 250ms) << "the executor waited";
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The result arrives only through poll, so the loop has to keep calling it. The deadline turns a
  // result that never comes into a failure instead of a hang.
  while (!executor.result && std::chrono::steady_clock::now() < deadline) {
    run::poll(executor);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(executor.result);
  EXPECT_EQ(said(*executor.result),
            said(RunReport("mounted on C64 Ultimate (" + server.host() +
                           "); loading the first program from drive 8 can take a while")));
  // Both mounts and both loaders must be in by the time a result shows, so a result set after the
  // first action alone would fail here. The order matters too: two mounts in a row would mean that
  // the second action cut in before the first had sent its loader.
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{
                "POST /v1/drives/a:mount?type=d64 | 5", "POST /v1/runners:run_prg | 83",
                "POST /v1/drives/a:mount?type=d64 | 5", "POST /v1/runners:run_prg | 83"}));
  // The most requests the device handled at one time. The order of the list alone would not reveal
  // two that overlapped.
  EXPECT_EQ(server.peak(), 1);
}

}  // namespace run_worker_test
