// petcat: the BASIC line-number check before it runs, what its output lines give, the words of
// its placeholders, and a build through a fake petcat that records its arguments.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/adapter_petcat.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/fake_tools.hpp"

namespace petcat_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Words = std::vector<std::string>;

// "row:column message", or the message alone for a diagnostic without a position.
std::vector<std::string> shown(const std::vector<build::Diagnostic>& found) {
  std::vector<std::string> out;
  for (const build::Diagnostic& d : found) {
    // Runs for each diagnostic, so a test that goes through this helper also checks source,
    // severity and file. The results of parse_diagnostics, which come without a file, must not be
    // passed here.
    EXPECT_EQ(d.source, "petcat");
    EXPECT_EQ(d.severity, build::Severity::Error);
    EXPECT_EQ(d.file, fs::path("src/main.bas")) << "the entry as the target writes it";
    // The column is read without a check of its own, so a diagnostic with a line must also have a
    // column.
    out.push_back(d.line
                      ? std::to_string(*d.line) + ":" + std::to_string(*d.column) + " " + d.message
                      : d.message);
  }
  return out;
}

// Sets up a project folder and a target by hand, with no project file, since the adapter takes
// what it needs from context_. Tests change the target in place; googletest makes a new fixture
// for each test, so the changes do not carry over.
class Petcat : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.path() + "/src");
    context_.project_folder = folder_.path();
    context_.target.name = "c64";
    context_.target.machine = "c64";
    context_.target.toolchain = "petcat";
    context_.target.dialect = "commodore-basic-v2";
    context_.target.entry = "src/main.bas";
  }
  std::string entry() const { return folder_.path() + "/src/main.bas"; }
  std::vector<std::string> check(const std::string& text) {
    // Each call overwrites the entry, as the check reads its text from disk and not from the
    // context.
    platform::testing::write_text(entry(), text);
    return shown(petcat::adapter().check_sources(context_));
  }
  toolchains::Resolved resolve(std::string_view name) const {
    return petcat::adapter().resolve(context_, name);
  }

  platform::testing::TempFolder folder_;
  project::ActiveTarget context_;
  // Tests here set PETCAT in this very process, and the first look at the program placeholder
  // relies on the variable being unset when its test begins.
  tollix_test::ScopedEnv env_{"PETCAT"};
};

// A number must be greater than the last accepted one, and a refused number does not become the
// new mark: in 10, 5, 20 the 20 is compared with 10 and passes. The check goes on after a problem,
// so one text can give several diagnostics.
TEST_F(Petcat, TheLineNumberCheck) {
  // The hint about wrapping follows only when the number fits 64 bits: 70000 − 65536 is 4464,
  // while 64000 lies below 65536 and stays itself. 18446744073709551616 is 2 to the 64th, the
  // first number that does not fit.
  const std::string range = "is out of range 0\u201363999";
  const struct {
    const char* what;
    // Columns count bytes from 1: the ideographic space takes three bytes in UTF-8 and the blank
    // after it one, so the 5 stands at column 5.
    std::string text;
    std::vector<std::string> found;
  } cases[] = {
      {"increasing lines", "10 PRINT\n20 GOTO 10\r\n30 END", {}},
      {"20 then 10",
       "20 PRINT\n10 END\n",
       {"2:1 BASIC line number 10 does not increase past 20 (row 1)"}},
      {"10 twice",
       "10 A=1\n10 B=2\n",
       {"2:1 BASIC line number 10 does not increase past 10 (row 1)"}},
      {"10, 5, 20: 5 never counts",
       "10 A\n5 B\n20 C\n",
       {"2:1 BASIC line number 5 does not increase past 10 (row 1)"}},
      {"0 first, 63999 last, leading zeros, a keyword right after",
       "0 A\n0010PRINT\n63999 END\n",
       {}},
      {"64000 wraps to itself",
       "64000 END",
       {"1:1 BASIC line number 64000 " + range + " (petcat would silently wrap it to 64000)"}},
      {"70000 wraps to 4464",
       "10 A\n70000 END",
       {"2:1 BASIC line number 70000 " + range + " (petcat would silently wrap it to 4464)"}},
      {"digits beyond 64 bits are quoted as written",
       "018446744073709551616 END\n",
       {"1:1 BASIC line number 018446744073709551616 " + range}},
      {"many leading zeros before a small number", "00000000000000000000000010 END", {}},
      {"indents count their bytes; blank rows count",
       "\n \t10 A\n\n\u3000 5 B\n",
       {"4:5 BASIC line number 5 does not increase past 10 (row 2)"}},
      {"a keyword without a number",
       "PRINT \"HI\"\n10 END\n",
       {"1:1 missing BASIC line number (petcat would silently invent one)"}},
      {"every problem, in row order",
       "20 A\nX\n10 B\n",
       {"2:1 missing BASIC line number (petcat would silently invent one)",
        "3:1 BASIC line number 10 does not increase past 20 (row 1)"}},
      {"empty", "", {"src/main.bas has no BASIC lines (petcat would emit an empty 4-byte PRG)"}},
      {"only blank lines",
       " \n\t\r\n",
       {"src/main.bas has no BASIC lines (petcat would emit an empty 4-byte PRG)"}},
      {"not UTF-8",
       "10 PRINT \"\xC3(\"\n",
       {"cannot read entry src/main.bas: the file is not valid UTF-8"}},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.text), c.found) << c.what;

  fs::remove(entry());
  const auto missing = shown(petcat::adapter().check_sources(context_));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_TRUE(missing[0].starts_with("cannot read entry src/main.bas: ")) << missing[0];
  // The name is free only because the file was removed above; mkfifo fails on an existing path.
  // With no writer on the fifo, an ordinary blocking open for reading would never return.
  ASSERT_EQ(::mkfifo(entry().c_str(), 0600), 0);
  const auto fifo = shown(petcat::adapter().check_sources(context_));  // must not block
  ASSERT_EQ(fifo.size(), 1u);
  EXPECT_TRUE(fifo[0].starts_with("cannot read entry src/main.bas: ")) << fifo[0];
}

TEST_F(Petcat, OutputLinesPlaceholdersAndArtifacts) {
  // The words "Can't open file" pick a line out, whatever program name stands before them, and
  // "petcat: reading" gives nothing. Blanks and the carriage return around the file name are
  // dropped.
  const auto found = petcat::parse_diagnostics(
      "petcat: reading\r\npetcat: Can't open file main.bas  \r\nother: Can't open file  x y");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].message, "Can't open file main.bas");
  EXPECT_EQ(found[1].message, "Can't open file x y");
  EXPECT_FALSE(found[0].file || found[0].line);

  // The bare name is the last resort, PETCAT goes before it, and the target's own setting beats
  // PETCAT, which is still set at that point. Neither value is trimmed or split, so each comes
  // back as one word with its blank.
  EXPECT_EQ(resolve("program"), toolchains::Resolved(Words{"petcat"}));
  ::setenv("PETCAT", " /opt/vice/petcat", 1);
  EXPECT_EQ(resolve("program"), toolchains::Resolved(Words{" /opt/vice/petcat"}));
  settings_map::set_str(context_.target.settings, "petcat", "program",
                        zqm::json::Value{std::string("/usr/bin/petcat ")});
  EXPECT_EQ(resolve("program"), toolchains::Resolved(Words{"/usr/bin/petcat "})) << "as stored";

  const struct {
    const char* dialect;
    const char* word;
  } versions[] = {{"basic-65", "-w65"},
                  {"mega65-basic-65", "-w65"},
                  {"commodore-basic-v2", "-w2"},
                  {"BASIC-65", "-w2"}};
  // The dialect is compared exactly: BASIC-65 in capitals gets -w2.
  for (const auto& v : versions) {
    context_.target.dialect = v.dialect;
    EXPECT_EQ(resolve("version"), toolchains::Resolved(Words{v.word})) << v.dialect;
  }
  // A placeholder the adapter does not offer has no value, which is different from a value without
  // words.
  EXPECT_FALSE(resolve("includes").has_value());
  // The machine changes the kind alone, not the path, and MEGA65 in capitals is not taken for
  // mega65.
  for (const auto& [machine, kind] :
       {std::pair{"mega65", "mega65-prg"}, {"c64", "c64-prg"}, {"MEGA65", "c64-prg"}}) {
    context_.target.machine = machine;
    EXPECT_EQ(petcat::adapter().artifacts(context_),
              (std::vector<build::Artifact>{{folder_.path() + "/build/main.prg", kind}}));
  }
}

TEST_F(Petcat, ABuildThroughAFakePetcat) {
  const std::string log = folder_.path() + "/args.txt";
  const std::string fake = folder_.path() + "/petcat";
  // The script notes its arguments one to a line and then goes by position: $3 is the output file
  // and $5 the source. If the source exists it writes the output and ends with 0, otherwise it
  // complains on standard error and ends with 1. A change in the order of the command's words
  // breaks it.
  tollix_test::fake_program(fake, "printf '%s\\n' \"$@\" > '" + log +
                                      "'\n"
                                      "if [ -f \"$5\" ]; then printf 'PRG' > \"$3\"; exit 0; fi\n"
                                      "echo \"petcat: Can't open file main.bas\" >&2; exit 1\n");
  ::setenv("PETCAT", fake.c_str(), 1);
  const auto build = [&] { return tollix_test::build_to_end(context_); };

  platform::testing::write_text(entry(), "20 PRINT\n10 END\n");
  build::BuildState refused = build();
  EXPECT_EQ(refused.status, build::BuildStatus::Failed);
  // The script writes its log before anything else, so a missing log proves that it was not
  // started. This has to be checked before the next build creates the file.
  EXPECT_FALSE(fs::exists(log)) << "petcat never ran";

  platform::testing::write_text(entry(), "10 PRINT \"HI\"\n20 END\n");
  build::BuildState built = build();
  ASSERT_EQ(built.status, build::BuildStatus::Succeeded) << built.output;
  EXPECT_EQ(platform::testing::read_text(log),
            "-w2\n-o\n" + folder_.path() + "/build/main.prg\n--\n" + entry() + "\n");

  // The entry vanishes between the check and the run: petcat's own complaint is reported.
  context_.target.command = "{program} {version} -o {output} -- src/gone.bas";
  // The check still reads the valid main.bas and passes, but the command names a file that does
  // not exist, so the failure arises in the run itself.
  build::BuildState failed = build();
  ASSERT_EQ(failed.status, build::BuildStatus::Failed);
  // The complaint went to standard error, so the build must collect that stream too for the
  // diagnostic to be found.
  ASSERT_EQ(failed.diagnostics.size(), 1u) << failed.output;
  EXPECT_EQ(failed.diagnostics[0].message, "Can't open file main.bas");
}

}  // namespace petcat_test
