// vasm: its report lines read into diagnostics, the words of each placeholder, and a build
// through a fake vasm that records its arguments, writes a hunk file and reports as vasm does.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/adapter_vasm.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/fake_tools.hpp"

namespace vasm_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using build::Severity;
using Words = std::vector<std::string>;

TEST(VasmOutput, EachLineGivesAtMostOneDiagnostic) {
  const tollix_test::LineCase cases[] = {
      {"error 2 in line 5 of \"main.s\": unknown mnemonic <foo>", Severity::Error,
       "unknown mnemonic <foo>", 5, "main.s"},
      {"error 2 in line 5 of \"main.s\" (line 2 of \"macro m\"): unknown mnemonic <foo>",
       Severity::Error, "unknown mnemonic <foo>", 5, "main.s"},
      {"fatal error 13 in line 1 of \"a b.s\": could not open <x.i>  ", Severity::Error,
       "could not open <x.i>", 1, "a b.s"},
      {"fatal warning 7 in line +3 of \"w.s\": odd", Severity::Warning, "odd", 3, "w.s"},
      {"error 9: no input file", Severity::Error, "no input file"},
      {"warning 51 in line x of \"m.s\": bad", Severity::Warning, "bad"},
      {"warning 51 in line 4 of m.s: unquoted", Severity::Warning, "unquoted"},
      {"error 2 in line 5 of \"main.s: unterminated", Severity::Error, "unterminated"},
      {"error 2 in line 5 of \"main.s\" no colon", std::nullopt},
      {"message 1: assembling", std::nullopt},
      {"> foo d0", std::nullopt},
      {"fatal ", std::nullopt},
      {"fatal erro", std::nullopt},
  };
  for (const auto& c : cases) tollix_test::expect_line(vasm::parse_line(c.line), c, "vasm");
}

// Each test gets a new fixture, so what it writes into context_ ends with it. The temp folder
// itself is the project folder, and main.s is written only by the test that builds.
class Vasm : public testing::Test {
 protected:
  void SetUp() override {
    context_.project_folder = folder_.path();
    context_.target.name = "amiga";
    context_.target.machine = "amiga";
    context_.target.toolchain = "vasm";
    context_.target.entry = "main.s";
  }
  // Reads context_ and the environment afresh at each call, so a test can change one thing and ask
  // again.
  toolchains::Resolved resolve(std::string_view name) const {
    return vasm::adapter().resolve(context_, name);
  }
  void set(const char* key, const std::string& value) {
    settings_map::set_str(context_.target.settings, "vasm", key, zqm::json::Value{value});
  }

  platform::testing::TempFolder folder_;
  project::ActiveTarget context_;
  tollix_test::ScopedEnv env_{"VASM"};
};

// The steps build on each other: the program comes from the setting, else from VASM, else it is
// the plain name. VASM is still set when the setting is added, which shows that the setting wins.
TEST_F(Vasm, WordsForEachPlaceholder) {
  using R = toolchains::Resolved;
  EXPECT_EQ(resolve("program"), R(Words{"vasmm68k_mot"}));
  ::setenv("VASM", " /opt/vasm ", 1);
  EXPECT_EQ(resolve("program"), R(Words{" /opt/vasm "})) << "the variable, unchanged";
  set("program", "  /usr/local/bin/vasmm68k_mot ");
  EXPECT_EQ(resolve("program"), R(Words{"/usr/local/bin/vasmm68k_mot"})) << "a setting, trimmed";
  // The output takes the entry's name without its extension: main.s gives build/main under the
  // project folder.
  EXPECT_EQ(resolve("output"), R(Words{folder_.path() + "/build/main"}));
  context_.target.source_roots = {"include"};
  EXPECT_EQ(resolve("includes"), R(Words{"-I" + folder_.path() + "/include"}));
  set("define", "DEBUG NTSC=1");
  // White space splits the setting, and each piece gets its own -D.
  EXPECT_EQ(resolve("defines"), R(Words{"-DDEBUG", "-DNTSC=1"}));
  // The adapter has no words for the entry, although the command logged in the build test ends
  // with the full path of main.s.
  EXPECT_FALSE(resolve("entry").has_value());
  EXPECT_EQ(vasm::adapter().artifacts(context_),
            (std::vector<build::Artifact>{{folder_.path() + "/build/main", "amiga-exe"}}));
}

TEST_F(Vasm, ABuildThroughAFakeVasm) {
  const std::string log = folder_.path() + "/args.txt";
  // The fake finds its output as $4, after -quiet, -Fhunkexe and -o, so a word added before these
  // would break it. The source decides the outcome: with "foo" in it the fake reports on stderr
  // and exits 1 before writing any output.
  const std::string fake = folder_.path() + "/vasmm68k_mot";
  // Arguments: -quiet -Fhunkexe -o OUTPUT [-I…] ENTRY; the entry is the last.
  tollix_test::fake_program(
      fake, "printf '%s\\n' \"$@\" > '" + log +
                "'\n"
                "for last; do :; done\n"
                "if grep -q foo \"$last\"; then\n"
                "  echo 'error 2 in line 5 of \"main.s\": unknown mnemonic <foo>' >&2\n"
                "  echo '>        foo d0' >&2\n"
                "  exit 1\n"
                "fi\n"
                "printf '\\000\\000\\003\\363' > \"$4\"\n");
  set("program", fake);
  context_.target.source_roots = {"include"};
  const auto build = [&](const std::string& source) {
    platform::testing::write_text(folder_.path() + "/main.s", source);
    return tollix_test::build_to_end(context_);
  };

  const build::BuildState built = build("  moveq #0,d0\n  rts\n");
  ASSERT_EQ(built.status, build::BuildStatus::Succeeded) << built.output;
  EXPECT_EQ(platform::testing::read_text(log), "-quiet\n-Fhunkexe\n-o\n" + folder_.path() +
                                                   "/build/main\n-I" + folder_.path() +
                                                   "/include\n" + folder_.path() + "/main.s\n");
  // The length 4 is needed because the bytes begin with NUL, where a plain C string would end. The
  // fake does not make build/ itself, so the folder must exist before it runs.
  EXPECT_EQ(platform::testing::read_text(folder_.path() + "/build/main"),
            std::string("\0\0\x03\xF3", 4))
      << "a hunk file starts 000003F3";

  const build::BuildState failed = build("  foo d0\n");
  ASSERT_EQ(failed.status, build::BuildStatus::Failed);
  // The fake prints two lines, but the echoed source line starting with ">" gives no diagnostic.
  // The assertion also guards the [0] below.
  ASSERT_EQ(failed.diagnostics.size(), 1u) << failed.output;
  EXPECT_EQ(failed.diagnostics[0].message, "unknown mnemonic <foo>");
  EXPECT_EQ(failed.diagnostics[0].line, 5u);
  // The tool names only main.s; the diagnostic carries it joined to the project folder.
  EXPECT_EQ(failed.diagnostics[0].file, fs::path(folder_.path()) / "main.s");
}

}  // namespace vasm_test
