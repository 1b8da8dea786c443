// KickAssembler: its reports read into diagnostics, the words of each placeholder with the jar's
// lookup and its refusals, and a build through a fake java that prints what KickAssembler prints.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/adapter_kickassembler.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/fake_tools.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace kickassembler_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Words = std::vector<std::string>;
using build::Severity;

// A comparable copy of the diagnostic fields under test, with the path turned into text. The
// defaults let an expected entry without a position name just its message and severity.
struct Seen {
  std::string message;
  Severity severity;
  std::optional<std::uint64_t> line = std::nullopt;
  std::optional<std::uint64_t> column = std::nullopt;
  std::optional<std::string> file = std::nullopt;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Parses the output and keeps the order of the diagnostics, checking on the way that each one
// names kickassembler as its source.
std::vector<Seen> seen(std::string_view output) {
  std::vector<Seen> out;
  for (const build::Diagnostic& d : kickassembler::parse_diagnostics(output)) {
    EXPECT_EQ(d.source, "kickassembler");
    out.push_back({d.message, d.severity, d.line, d.column,
                   d.file ? std::optional(d.file->string()) : std::nullopt});
  }
  return out;
}

TEST(KickAssemblerOutput, ReportsAndTheirPositions) {
  // What remains when a position line is not accepted: the error itself is kept, without line,
  // column or file. The cases with a broken or misplaced position share it.
  const Seen unknown{"Unknown symbol 'x'", Severity::Error};
  const struct {
    const char* what;
    const char* output;
    std::vector<Seen> diagnostics;
  } cases[] = {
      {"an error on two lines",
       "Error: Unknown symbol 'x'\nat line 3, column 9 in main.asm\n",
       {{"Unknown symbol 'x'", Severity::Error, 3, 9, "main.asm"}}},
      {"a warning, carriage returns and trailing blanks",
       "Warning: unused  \r\nat line +4 , column 1 in  lib/a.asm \r\n",
       {{"unused", Severity::Warning, 4, 1, "lib/a.asm"}}},
      {"the position is set once",
       "Error: Unknown symbol 'x'\nat line 3, column 9 in main.asm\nat line 8, column 1 in b.asm",
       {{"Unknown symbol 'x'", Severity::Error, 3, 9, "main.asm"}}},
      {"a position before any report",
       "at line 3, column 9 in main.asm\nError: Unknown symbol 'x'",
       {unknown}},
      {"no column marker", "Error: Unknown symbol 'x'\nat line 3 in main.asm", {unknown}},
      {"no file marker", "Error: Unknown symbol 'x'\nat line 3, column 9", {unknown}},
      {"a line beyond 64 bits",
       "Error: Unknown symbol 'x'\nat line 18446744073709551616, column 9 in main.asm",
       {unknown}},
      {"a signed column", "Error: Unknown symbol 'x'\nat line 3, column -9 in main.asm", {unknown}},
      // The end of a line is trimmed first, so an empty file part loses its " in " marker.
      {"an empty file part", "Error: Unknown symbol 'x'\nat line 3, column 9 in ", {unknown}},
      {"short lines and others give nothing", "Error:\nWarn\nparsing\nOutput pc: $1000", {}},
      {"each report keeps its order",
       "Warning: w\nError: e\nat line 2, column 3 in m.asm",
       {{"w", Severity::Warning}, {"e", Severity::Error, 2, 3, "m.asm"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(seen(c.output), c.diagnostics) << c.what;
}

// Asks the adapter for single placeholders against a context built in memory; only the last test
// goes on to run a whole build with the same context.
class KickAssemblerAdapter : public testing::Test {
 protected:
  void SetUp() override {
    context_.project_folder = folder_.path();
    context_.target.name = "c64";
    context_.target.machine = "c64";
    context_.target.toolchain = "kickassembler";
    context_.target.entry = "main.asm";
  }
  // Writes into the target's own settings, which the adapter consults before the shared setup and
  // the environment. Passing an empty value makes the lookup move on to those.
  void set(const char* key, const std::string& value) {
    settings_map::set_str(context_.target.settings, "kickassembler", key, zqm::json::Value{value});
  }
  // Goes to the adapter directly, without the built-in placeholders, so a name that the adapter
  // leaves to them comes back without a value.
  toolchains::Resolved resolve(std::string_view name) const {
    return kickassembler::adapter().resolve(context_, name);
  }
  // Together with error, wraps an expected outcome in the type that resolve returns, so that one
  // EXPECT_EQ compares success or failure along with the exact words or text.
  static toolchains::Resolved words(Words w) { return w; }
  static toolchains::Resolved error(std::string text) { return std::unexpected(std::move(text)); }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = folder_.path() + "/" + name;
    platform::testing::write_text(path, text);
    return path;
  }

  platform::testing::TempFolder folder_;
  project::ActiveTarget context_;
  // The first check of the jar test expects nothing configured, which an inherited KICKASS_JAR
  // would spoil, and the tests then change the variable with setenv.
  tollix_test::ScopedEnv env_{"KICKASS_JAR"};
};

TEST_F(KickAssemblerAdapter, TheJarJavaDefinesAndOutput) {
  const std::string not_configured =
      "KickAss.jar not configured: set tools.kickassembler.jar in "
      "~/.config/vessmer-labs/config.json (once per machine), or target settings "
      "kickassembler.jar in the project manifest";
  EXPECT_EQ(resolve("jar"), error(not_configured));
  ::setenv("KICKASS_JAR", "", 1);
  EXPECT_EQ(resolve("jar"), error(not_configured)) << "an empty variable is unset";
  ::setenv("KICKASS_JAR", folder_.path().c_str(), 1);
  // The folder exists, so this shows that the path must lead to a file and not merely to something
  // on disk.
  EXPECT_EQ(resolve("jar"), error("KickAss.jar does not point at a file: " + folder_.path()));
  const std::string jar = file("KickAss.jar", "PK");
  ::setenv("KICKASS_JAR", jar.c_str(), 1);
  EXPECT_EQ(resolve("jar"), words({jar}));
  set("jar", " " + jar);
  // KICKASS_JAR still names a good jar here, so the error shows that a target setting wins and
  // that a bad one is not skipped for the next source. The stored blank is kept, which puts two
  // spaces before the path in the message.
  EXPECT_EQ(resolve("jar"), error("KickAss.jar does not point at a file:  " + jar))
      << "a setting is used as stored";
  set("jar", jar);
  EXPECT_EQ(resolve("jar"), words({jar}));
  set("jar", "");
  // The empty setting counts as unset, and KICKASS_JAR is still good, yet the managed path
  // decides. The order is therefore target setting, managed copy, environment, and a managed copy
  // that has gone is an error, not a reason to look further.
  setup_store::set_managed_field(context_.setup, "kickassembler", "jar", "/gone/KickAss.jar");
  EXPECT_EQ(resolve("jar"),
            error("kickassembler: Tollix installed it at /gone/KickAss.jar, which no longer exists "
                  "\u2014 reinstall it in Tollix or set its path in Settings \u25B8 Machine"));

  EXPECT_EQ(resolve("java"), words({"java"})) << "no setting, no managed copy";
  set("java", "/opt/jdk-21/bin/java");
  // Unlike the jar, the java setting is passed on without a file check; the test never creates
  // this path.
  EXPECT_EQ(resolve("java"), words({"/opt/jdk-21/bin/java"}));

  EXPECT_EQ(resolve("defines"), words({}));
  set("define", "DEBUG NTSC=1");
  // The one setting is split at blanks and each part gets its own -define, with NAME=value kept
  // together as a single word.
  EXPECT_EQ(resolve("defines"), words({"-define", "DEBUG", "-define", "NTSC=1"}));
  // The name comes from the entry: main.asm gives main.prg in the project's build folder.
  EXPECT_EQ(resolve("output"), words({folder_.path() + "/build/main.prg"}));
  EXPECT_FALSE(resolve("entry").has_value()) << "left to the built-ins";

  // Only the machine changes here; the artifact's kind must not follow it.
  context_.target.machine = "mega65";
  EXPECT_EQ(kickassembler::adapter().artifacts(context_),
            (std::vector<build::Artifact>{{folder_.path() + "/build/main.prg", "c64-prg"}}))
      << "always a C64 program";
  // Compares addresses: the lookup by name must hand out the very adapter that the tests above
  // call.
  EXPECT_EQ(toolchains::builtin_toolchain("kickassembler"), &kickassembler::adapter());
}

// The shared setup's value is read trimmed, and a blank one is no value; the target's own is
// used as stored (above).
TEST_F(KickAssemblerAdapter, TheSharedSetupsJarIsReadTrimmed) {
  const std::string jar = file("KickAss.jar", "PK");
  // The raw string keeps the backslash and the t as two characters, so it is the JSON parser that
  // makes a tab of them. The stored value is a blank, a tab, the path and two blanks. The path
  // goes in unescaped and so must hold no quote or backslash.
  auto shared = setup_store::parse_document(R"({"tools": {"kickassembler": {"jar": " \t)" + jar +
                                            R"(  "}}})");
  ASSERT_TRUE(shared) << shared.error();
  context_.setup = std::move(*shared);
  EXPECT_EQ(resolve("jar"), words({jar}));
  // Three blanks trim to nothing, so the expected error is the one for a missing setting, not the
  // one for a path that leads to no file.
  shared = setup_store::parse_document(R"({"tools": {"kickassembler": {"jar": "   "}}})");
  ASSERT_TRUE(shared) << shared.error();
  context_.setup = std::move(*shared);
  EXPECT_EQ(resolve("jar"),
            error("KickAss.jar not configured: set tools.kickassembler.jar in "
                  "~/.config/vessmer-labs/config.json (once per machine), or target settings "
                  "kickassembler.jar in the project manifest"));
}

TEST_F(KickAssemblerAdapter, ABuildThroughAFakeJava) {
  // The fake records its arguments, writes the program when there is no error in the source,
  // and otherwise reports as KickAssembler does.
  const std::string log = folder_.path() + "/args.txt";
  const std::string java = folder_.path() + "/java";
  // The arguments arrive as -jar, the jar, the source, -o, the output, then the defines, so $3 is
  // the source and $5 the program to write. The log is overwritten on each run. The error goes to
  // standard error and "parsing" to standard output, and the reported position is fixed, whatever
  // the source holds.
  tollix_test::fake_program(java, "printf '%s\\n' \"$@\" > '" + log +
                                      "'\n"
                                      "if grep -q oops \"$3\"; then\n"
                                      "  echo 'parsing'\n"
                                      "  echo \"Error: Unknown symbol 'x'\" >&2\n"
                                      "  echo 'at line 3, column 9 in main.asm' >&2\n"
                                      "  exit 1\n"
                                      "fi\n"
                                      "mkdir -p \"$(dirname \"$5\")\" && printf 'PRG' > \"$5\"\n");
  // The jar only has to exist as a file for the lookup; the fake java never opens it.
  const std::string jar = file("KickAss.jar", "PK");
  set("java", java);
  set("jar", jar);
  set("define", "DEBUG");

  // Each call replaces main.asm before building, and the word oops in it is what makes the fake
  // fail.
  const auto run = [&](const std::string& source) {
    file("main.asm", source);
    return tollix_test::build_to_end(context_);
  };

  const build::BuildState good = run("nop\n");
  ASSERT_EQ(good.status, build::BuildStatus::Succeeded) << good.output;
  // The log holds one argument per line, so this fixes the order of the whole command line and
  // shows that no argument is added, lost or split.
  EXPECT_EQ(platform::testing::read_text(log), "-jar\n" + jar + "\n" + folder_.path() +
                                                   "/main.asm\n-o\n" + folder_.path() +
                                                   "/build/main.prg\n-define\nDEBUG\n");

  const build::BuildState bad = run("oops\n");
  ASSERT_EQ(bad.status, build::BuildStatus::Failed);
  ASSERT_EQ(bad.diagnostics.size(), 1u) << bad.output;
  EXPECT_EQ(bad.diagnostics[0].message, "Unknown symbol 'x'");
  EXPECT_EQ(bad.diagnostics[0].line, 3u);
  EXPECT_EQ(bad.diagnostics[0].column, 9u);
  // The fake reports a bare main.asm, which the parser alone leaves relative, as the table of
  // reports shows. The build has to join it to the project folder.
  EXPECT_EQ(bad.diagnostics[0].file, fs::path(folder_.path()) / "main.asm")
      << "anchored at the project folder";
}

}  // namespace kickassembler_test
