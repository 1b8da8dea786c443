// Discovery against real programs: Debian's acme and java 17, a KickAssembler stand-in jar
// built here with javac and jar, and the real program's --discover over a shared setup that
// names a tool that hangs, one that floods its error stream before its banner and one that
// leaves a child holding its output open.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/src/process.hpp"
#include "platform/tests/temp_folder.hpp"
#include "tollix/src/discovery/tools/report.hpp"
#include "tollix/tests/app/fake_tools.hpp"

namespace discovery_peer_test {

namespace fs = std::filesystem;
namespace st = discovery::tool_state;
using discovery::ToolState;

// The id and field must be a pair the catalogue holds, because the lookup answers null for an
// unknown pair and the result is dereferenced here.
const discovery::KnownTool& tool(std::string_view id, std::string_view field) {
  return *discovery::known_tool(id, field);
}

// A jar whose main class prints KickAssembler's banner line.
fs::path build_kickass_jar(const fs::path& folder) {
  fs::create_directories(folder / "src");
  platform::testing::write_text(
      (folder / "src/KickAss.java").string(),
      "public class KickAss {\n"
      "  public static void main(String[] args) {\n"
      "    System.out.println(\"//------------------------------------\");\n"
      "    System.out.println(\"Kick Assembler v5.25 by Mads Nielsen\");\n"
      "  }\n"
      "}\n");
  platform::testing::write_text((folder / "src/manifest.txt").string(), "Main-Class: KickAss\n");
  // Runs one build command, its first word being the program and the rest its arguments. It works
  // inside src, so the later steps can name their files without a folder. A failed step is
  // recorded with EXPECT, so the helper carries on and still returns the jar's path; the test then
  // fails with the compiler's own error text.
  const auto step = [&](std::vector<std::string> arguments) {
    platform::process::Command command;
    command.program = arguments.front();
    command.arguments.assign(arguments.begin() + 1, arguments.end());
    command.working_folder = (folder / "src").string();
    platform::process::RunOptions options;
    options.time_limit = std::chrono::seconds(60);
    const auto run = platform::process::run(command, options);
    EXPECT_TRUE(run && run->status.succeeded())
        << arguments.front() << ": " << (run ? run->error : run.error().message);
  };
  // Class files built for release 17 load in the Java 17 that runs the jar below, even when javac
  // itself is newer.
  step({"javac", "--release", "17", "KickAss.java"});
  // The letters f and m fix the order of the two names after them: first the archive, then the
  // manifest. The archive gets a full path because it belongs one level above the working folder.
  step({"jar", "cfm", (folder / "KickAss.jar").string(), "manifest.txt", "KickAss.class"});
  return folder / "KickAss.jar";
}

TEST(DiscoveryPeers, DebiansAcmeAndJavaAndAStandInKickAssembler) {
  ASSERT_TRUE(fs::exists("/usr/bin/acme")) << "acme is installed by setup";
  ASSERT_TRUE(fs::exists("/usr/bin/java")) << "openjdk-17-jre-headless is installed by setup";
  platform::testing::TempFolder folder;
  const fs::path jar = build_kickass_jar(folder.path());
  // Java from PATH runs the jar; the shared setup of this test's home names no Java.
  tollix_test::ScopedEnv env{"PATH"};
  ::setenv("PATH", "/usr/bin:/bin", 1);
  // The first listed folder does not exist and the second holds the jar and no acme, so acme can
  // be found through the PATH text alone.
  const discovery::SearchLocations list{{fs::path(folder.path()) / "none", folder.path()},
                                        "/usr/bin:/bin"};
  const std::vector<discovery::ToolLocation> java17{{"kickassembler", "java", "/usr/bin/java"}};

  const ToolState acme = discovery::discover_one(tool("acme", "program"), list, {});
  EXPECT_EQ(acme, (ToolState{st::Ok{"/usr/bin/acme", "0.97"}}));
  // Java 17 is found and answers, yet counts as too old. The state still carries its path and
  // version. Just the "17." prefix is compared, so a Debian update of the runtime does not break
  // the test.
  const ToolState java = discovery::discover_one(tool("kickassembler", "java"), list, java17);
  ASSERT_TRUE(std::holds_alternative<st::TooOld>(java));
  const auto& old = std::get<st::TooOld>(java);
  EXPECT_EQ(old.path, "/usr/bin/java");
  ASSERT_TRUE(old.version);
  EXPECT_TRUE(old.version->starts_with("17.")) << *old.version;
  // A runtime older than the tested one does not stop the jar: it is run with the configured Java
  // 17, prints its banner and is Ok.
  EXPECT_EQ(discovery::discover_one(tool("kickassembler", "jar"), list, java17),
            (ToolState{st::Ok{jar, "5.25"}}));

  const std::string report = discovery::report_text(list, java17);
  // Looks for single pieces, not the whole text, since what the report says of the other tools
  // depends on the machine.
  for (const std::string& line : {
           std::string("OK       ACME assembler 0.97 (the version we tested)\n           "
                       "/usr/bin/acme\n"),
           "TOO OLD  Java runtime " + *old.version +
               " — Java 17 is older than Java 21, the version Tollix is tested with\n",
           "OK       KickAssembler 5.25 (the version we tested)\n           " + jar.string() +
               "\n           would suggest tools.kickassembler.jar = " + jar.string() + "\n",
       }) {
    EXPECT_TRUE(report.contains(line)) << line << "\nnot in\n" << report;
  }
}

TEST(DiscoveryPeers, TheProgramsReportOverToolsThatHangFloodOrLeaveAChild) {
  using namespace std::chrono;
  platform::testing::TempFolder folder;
  const fs::path root = folder.path();
  const fs::path home = root / "home";
  fs::create_directories(home / ".config/vessmer-labs");
  const fs::path jar = build_kickass_jar(root / "kick");
  // With exec the sleep takes the shell's place, so it is the started process itself that hangs
  // and not a child of it.
  tollix_test::fake_program(root / "acme", "exec sleep 60\n");
  // A megabyte is far more than a pipe holds, so the script blocks before its banner until the
  // reader has drained the error stream.
  tollix_test::fake_program(root / "petcat",
                            "head -c 1048576 /dev/zero | tr '\\0' 'x' >&2\n"
                            "echo 'petcat (VICE 3.9)' >&2; echo 'Basic list/crunch utility' >&2\n");
  // The background sleep inherits both output streams. They stay open for a minute after the
  // script has exited, so waiting for end of file would take that long.
  tollix_test::fake_program(root / "etherload",
                            "sleep 60 &\n"
                            "echo 'MEGA65 Ethernet Loading Tool'; echo 'Version: 1.0'\n");
  // This one prints nothing and fails, so the 3.9 expected for x64sc below has to come from petcat
  // in the same folder.
  tollix_test::fake_program(root / "x64sc", "exit 1\n");
  platform::testing::write_text(
      (home / ".config/vessmer-labs/config.json").string(),
      "{\"tools\": {\"acme\": {\"program\": \"" + (root / "acme").string() +
          "\"}, \"petcat\": {\"program\": \"" + (root / "petcat").string() +
          "\"}, \"mega65-etherload\": {\"program\": \"" + (root / "etherload").string() +
          "\"}, \"vice-x64sc\": {\"program\": \"" + (root / "x64sc").string() +
          "\"}, \"kickassembler\": {\"java\": \"/usr/bin/java\", \"jar\": \"" + jar.string() +
          "\"}}}\n");

  platform::process::Command command;
  command.program = TOLLIX_PROGRAM;
  command.arguments = {"--discover"};
  // Starting from an empty environment keeps the caller's variables out of the run. HOME leads to
  // the setup written above, and the proxy values point HTTP clients that honour them at a local
  // port instead of the network.
  command.environment = platform::Environment::none();
  command.environment.set("HOME", home.string())
      .set("PATH", "/usr/bin:/bin")
      .set("https_proxy", "http://127.0.0.1:9")
      .set("http_proxy", "http://127.0.0.1:9");
  platform::process::RunOptions options;
  // Longer than the 38 seconds allowed below, so a moderately slow run ends by itself and fails on
  // the time check with its output at hand.
  options.time_limit = seconds(60);
  const auto start = steady_clock::now();
  const auto run = platform::process::run(command, options);
  const auto took = steady_clock::now() - start;
  ASSERT_TRUE(run) << run.error().message;
  // Broken, missing and too old tools are findings of the report, not failures of the program, so
  // it still exits with 0.
  EXPECT_EQ(run->status.exit_code, 0) << run->error;
  EXPECT_EQ(run->error, "");
  // The hanging tool's 20 seconds, and no second wait: a flood left undrained or a child
  // holding the pipes would each cost another 20 seconds (or the minute the child sleeps). The
  // rest is the Java starts, which a loaded machine can stretch to seconds.
  EXPECT_GE(took, seconds(20));
  // One more wait of 20 seconds would make at least 40, which is over this bound.
  EXPECT_LT(took, seconds(38)) << duration_cast<milliseconds>(took).count() << " ms";
  const std::string b = "\n           ";
  for (const std::string& line : {
           "BROKEN   ACME assembler — found it, could not run it: did not answer within 20 "
           "seconds" +
               b + (root / "acme").string() + "\n",
           "OK       petcat 3.9 (the version we tested)" + b + (root / "petcat").string() + b +
               "would suggest tools.petcat.program = " + (root / "petcat").string() + "\n",
           "OK       MEGA65 etherload 1.0" + b + (root / "etherload").string() + "\n",
           "OK       VICE x64sc 3.9 (the version we tested)" + b + (root / "x64sc").string() + "\n",
           "OK       KickAssembler 5.25 (the version we tested)" + b + jar.string() + "\n",
           std::string("TOO OLD  Java runtime 17."),
           std::string("\nMISSING  WinUAE — not installed\nTool manifest: "),
       }) {
    EXPECT_TRUE(run->output.contains(line)) << line << "\nnot in\n" << run->output;
  }
  std::printf("--discover took %lld ms\n%s",
              static_cast<long long>(duration_cast<milliseconds>(took).count()),
              run->output.c_str());
}

}  // namespace discovery_peer_test
