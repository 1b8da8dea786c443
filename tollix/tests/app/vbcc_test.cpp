// vbcc's driver: its output lines, what may reach vc's shell step (quoted or refused, per
// label), the PATH composed for vc, the stage programs looked for before a build, and a sample
// program built through a fake vc that runs its three stages by name through `sh -c`.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/adapter_vbcc.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/fake_tools.hpp"

namespace vbcc_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using build::Severity;
using Words = std::vector<std::string>;

// The rows differ from vasm's in a few ways. A capital first letter is accepted, and the colon
// after the number may be missing, as in "Fatal error 5 out of memory". A line number that cannot
// be read is dropped while the file is kept: "line seven of q.c" still names q.c. Shell complaints
// count as errors, with "sh: " cut from the front or the comma from the end. The number is
// required, so "error x" gives nothing, and so does an indented line.
TEST(VbccOutput, EachLineGivesAtMostOneDiagnostic) {
  const tollix_test::LineCase cases[] = {
      {"warning 214 in line 7 of \"x.c\": suspicious format string", Severity::Warning,
       "suspicious format string", 7, "x.c"},
      {"error 2 in line 5 of \"main.s\" (line 1 of \"m.i\"): unknown mnemonic <foo>",
       Severity::Error, "unknown mnemonic <foo>", 5, "main.s"},
      {"fatal error 3: could not open <x.h>", Severity::Error, "could not open <x.h>"},
      {"fatal warning 9 in line 2 of \"a.c\": w", Severity::Warning, "w", 2, "a.c"},
      {"Error 21: x.o (CODE+0x1a): Reference to undefined symbol _foo", Severity::Error,
       "x.o (CODE+0x1a): Reference to undefined symbol _foo"},
      {"Fatal error 5 out of memory", Severity::Error, "out of memory"},
      {"Warning 22: y", Severity::Warning, "y"},
      {"error 7 in line seven of \"q.c\": text", Severity::Error, "text", std::nullopt, "q.c"},
      {"sh: 1: vlink: not found", Severity::Error, "1: vlink: not found"},
      {"'vc' is not recognized as an internal or external command,", Severity::Error,
       "'vc' is not recognized as an internal or external command"},
      {"error x", std::nullopt},
      {"note 3: something", std::nullopt},
      {"fatal note 3: x", std::nullopt},
      {" error 3: indented", std::nullopt},
      {"sh:", std::nullopt},
      {">  printf(\"%d\");", std::nullopt},
  };
  for (const auto& c : cases) tollix_test::expect_line(vbcc::parse_line(c.line), c, "vbcc");
  // Three lines give two diagnostics: the echoed "> echo" is passed over, and neither the CRLF
  // ending nor the missing final newline loses one.
  EXPECT_EQ(vbcc::parse_diagnostics("warning 1: a\r\n> echo\nerror 2: b").size(), 2u);
}

// A vbcc directory with its config, stage programs in bin/ and vasm in a folder of its own.
class Vbcc : public testing::Test {
 protected:
  // The layout matters to the tests. The project folder has a space in its name, so full paths
  // below it need quotes. vasm lies outside the vbcc directory, so it is found only through its
  // own program setting. No stage program or vc exists yet; each test creates the ones it needs.
  void SetUp() override {
    root_ = folder_.path() + "/vbcc";
    project_ = folder_.path() + "/my game";
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "bin");
    fs::create_directories(folder_.path() + "/vasm");
    fs::create_directories(project_ / "lib");
    // The fake vc skips its config argument and does not read this text, but the file must exist,
    // because the config placeholder answers with an error when it is missing.
    platform::testing::write_text(root_ / "config/aos68k", "-cc=vbccm68k -quiet %s -o= %s\n");
    context_.project_folder = project_;
    context_.target.name = "amiga";
    context_.target.machine = "amiga";
    context_.target.toolchain = "vbcc";
    context_.target.entry = "main.c";
    context_.target.source_roots = {"lib"};
    set("vbcc", "program", (root_ / "bin/vc").string());
    set("vasm", "program", folder_.path() + "/vasm/vasmm68k_mot");
  }
  void set(const char* tool, const char* key, const std::string& value) {
    settings_map::set_str(context_.target.settings, tool, key, zqm::json::Value{value});
  }
  static void program(const fs::path& path, const std::string& body) {
    tollix_test::fake_program(path, body);
  }
  toolchains::Resolved resolve(std::string_view name) const {
    return vbcc::adapter().resolve(context_, name);
  }
  // Builds the error side of a result, so that one comparison checks both that resolving failed
  // and the exact text.
  static toolchains::Resolved error(std::string text) { return std::unexpected(std::move(text)); }

  platform::testing::TempFolder folder_;
  fs::path root_;
  fs::path project_;
  project::ActiveTarget context_;
  // setenv and unsetenv act on the whole process, and the tests here change both variables.
  tollix_test::ScopedEnv env_{"VBCC", "PATH"};
};

// Two rules are tested. Defines, libraries and the vbcc directory reach the shell without quotes,
// so white space and shell characters are refused. The project folder, output and source roots are
// wrapped in double quotes, which carry a space but not the few characters listed in kRefusalNote.
// The part of the message after the value, meta or carry, tells which rule refused it.
TEST_F(Vbcc, WhatReachesTheShellIsQuotedOrRefused) {
  // The config checks below need vc to exist as a file, because the vbcc directory is worked out
  // from its path once the root setting is empty.
  program(root_ / "bin/vc", "exit 0\n");
  const std::string meta =
      " contains whitespace or shell metacharacters, which vbcc's config expands unquoted "
      "through its shell \u2014 use a plain value";
  const std::string carry = std::string(" contains a character vbcc's shell step cannot carry (") +
                            std::string(vbcc::kRefusalNote) + ")";
  // carry is built from this constant, so without this line a changed note would still match every
  // message below.
  EXPECT_EQ(vbcc::kRefusalNote, "one of \" % $ ` \\ or a line break");

  // Unquoted values: white space and every character POSIX sh expands are refused first.
  for (const char* value : {"A;B", "A B", "$(x)", "`x`", "a\\b", "a'b", "#x", "~x", "[a]", "{a}",
                            "a*", "a!b", "a\u3000b"}) {
    // "$(x)" and "a\b" break both rules, and the expected text shows that the unquoted rule
    // answers first. The last value holds an ideographic space, so white space is not limited to
    // ASCII.
    EXPECT_EQ(vbcc::check_config_value(value, "a define").error(),
              "a define " + command::quoted(value) + meta)
        << value;
  }
  // Neither a double quote nor a percent sign is caught by the first check; the second one refuses
  // them, so the message ends with carry.
  for (const char* value : {"a\"b", "50%"}) {
    EXPECT_EQ(vbcc::check_config_value(value, "a define").error(),
              "a define " + command::quoted(value) + carry)
        << value;
  }
  EXPECT_TRUE(vbcc::check_config_value("FOO=1", "a define"));

  set("vbcc", "define", "FOO=1  BAR");
  // The two spaces between the defines give no empty word.
  EXPECT_EQ(resolve("defines"), toolchains::Resolved(Words{"-DFOO=1", "-DBAR"}));
  set("vbcc", "define", "A;B");
  EXPECT_EQ(resolve("defines"), error("a define \"A;B\"" + meta));
  set("vbcc", "define", "");
  // An empty setting is an empty list of words, neither an error nor a lone -D.
  EXPECT_EQ(resolve("defines"), toolchains::Resolved(Words{}));
  set("vbcc", "libs", "amiga m$x");
  // One bad name refuses the whole placeholder: the good "amiga" before it is not returned.
  EXPECT_EQ(resolve("libs"), error("a link library \"m$x\"" + meta));
  set("vbcc", "libs", "amiga auto");
  EXPECT_EQ(resolve("libs"), toolchains::Resolved(Words{"-lamiga", "-lauto"}));

  // Quoted values: the project folder's space is carried, what sh keeps live is refused.
  EXPECT_EQ(resolve("root"), toolchains::Resolved(Words{"\"" + project_.string() + "\""}));
  EXPECT_EQ(resolve("build"), toolchains::Resolved(Words{"\"" + project_.string() + "/build\""}));
  // The output and the source roots are written relative to the project folder, unlike root and
  // build above. They work because vc is run in that folder. The quotes are characters of the word
  // itself, left for vc's own shell step to remove.
  EXPECT_EQ(resolve("output"), toolchains::Resolved(Words{"\"build/main\""}));
  EXPECT_EQ(resolve("includes"), toolchains::Resolved(Words{"-I\"lib\""}));
  context_.target.source_roots = {"lib", "lib$(touch pwned)"};
  EXPECT_EQ(resolve("includes"), error("a source root \"lib$(touch pwned)\"" + carry));
  context_.target.source_roots = {"a\rb"};
  EXPECT_EQ(resolve("includes"), toolchains::Resolved(Words{"-I\"a\rb\""}))
      << "a carriage return alone is carried";
  context_.target.source_roots = {"a\nb"};
  EXPECT_EQ(resolve("includes"), error("a source root \"a\\nb\"" + carry));
  context_.target.source_roots = {"a\\b"};
  // The message shows the value escaped, so the single backslash in the folder name appears as
  // two, just as the line break above appears as \n.
  EXPECT_EQ(resolve("includes"), error("a source root \"a\\\\b\"" + carry));

  // The entry: refused for what cannot be carried, and never taken for an option.
  const struct {
    // The entry and the output treat the same name differently. "-x.c" gets "./" in front as an
    // entry, but its output, build/-x, already starts with a folder. "src/" has no file name to
    // take, so the output falls back to build/out. A backtick refuses both with the same text.
    const char* entry;
    toolchains::Resolved entry_words;
    toolchains::Resolved output;
  } entries[] = {
      {"src/main.c", Words{"src/main.c"}, Words{"\"build/main\""}},
      {"-x.c", Words{"./-x.c"}, Words{"\"build/-x\""}},
      {"src/", Words{"src/"}, Words{"\"build/out\""}},
      {"ma`in.c", std::unexpected("the entry file name \"ma`in.c\"" + carry),
       std::unexpected("the entry file name \"ma`in.c\"" + carry)},
  };
  for (const auto& e : entries) {
    context_.target.entry = e.entry;
    EXPECT_EQ(resolve("entry"), e.entry_words) << e.entry;
    EXPECT_EQ(resolve("output"), e.output) << e.entry;
  }
  context_.target.entry = "main.c";

  // The vbcc directory goes to the config unquoted: white space is refused (no short names
  // here), and so is a missing config.
  fs::create_directories(folder_.path() + "/vb cc/bin");
  set("vbcc", "root", folder_.path() + "/vb cc");
  // This directory has no config either, yet the message is about white space, so that check comes
  // before the search for the file.
  EXPECT_EQ(resolve("config"),
            error("the vbcc directory " + command::quoted(folder_.path() + "/vb cc") + meta));
  set("vbcc", "root", folder_.path() + "/vasm");
  EXPECT_EQ(resolve("config"), error("vbcc config aos68k not found at " + folder_.path() +
                                     "/vasm/config/aos68k \u2014 is tools.vbcc.root the vbcc "
                                     "directory (the one holding bin/, config/ and targets/)?"));
  set("vbcc", "root", "");
  // An empty root counts as not set: the directory is then the one above the bin/ that holds vc.
  EXPECT_EQ(resolve("config"), toolchains::Resolved(Words{(root_ / "config/aos68k").string()}));
  set("vbcc", "program", folder_.path() + "/nowhere/vc");
  EXPECT_EQ(resolve("config"), error("the vc path does not point at a file: " + folder_.path() +
                                     "/nowhere/vc \u2014 fix it in Preferences"));

  // NDK: none found gives no word; one found beside the vbcc directory is quoted; a configured
  // one that is not a folder refuses.
  set("vbcc", "program", (root_ / "bin/vc").string());
  EXPECT_EQ(resolve("ndk"), toolchains::Resolved(Words{}));
  fs::create_directories(folder_.path() + "/NDK3.2/Include_H");
  fs::create_directories(folder_.path() + "/NDK3.2/Autodocs");
  // The NDK is looked for next to the vbcc directory, not inside it. Its Include_H becomes the
  // include word, while Autodocs is returned as a plain path without quotes.
  EXPECT_EQ(resolve("ndk"),
            toolchains::Resolved(Words{"-I\"" + folder_.path() + "/NDK3.2/Include_H\""}));
  EXPECT_EQ(vbcc::ndk_autodocs_dir(context_), fs::path(folder_.path() + "/NDK3.2/Autodocs"));
  set("vbcc", "ndk", folder_.path() + "/none");
  // NDK3.2 still lies beside the vbcc directory here, so a configured path that is wrong is
  // reported and not replaced by the one that could be found.
  EXPECT_EQ(resolve("ndk"), error("the NDK path does not point at a directory: " + folder_.path() +
                                  "/none \u2014 fix it in Preferences"));
  EXPECT_FALSE(vbcc::ndk_autodocs_dir(context_));
}

TEST_F(Vbcc, WhereVcAndItsDirectoryComeFrom) {
  set("vbcc", "program", "");
  EXPECT_EQ(resolve("program"), toolchains::Resolved(Words{"vc"}));
  const std::string not_configured =
      "vbcc directory not configured: set tools.vbcc.root in Preferences to the directory "
      "holding bin/, config/ and targets/, or point tools.vbcc.program at <that directory>/bin/vc";
  EXPECT_EQ(vbcc::adapter().invocation(context_).error(), not_configured)
      << "a bare name has no folder";
  ::setenv("VBCC", root_.c_str(), 1);
  // VBCC names the directory, not the program, so bin/vc is added to it. It is read only because
  // the program setting is empty.
  EXPECT_EQ(resolve("program"), toolchains::Resolved(Words{(root_ / "bin/vc").string()}));
  ::unsetenv("VBCC");
  set("vbcc", "program", folder_.path() + "/vbcc/Bin/vc");
  EXPECT_EQ(vbcc::adapter().check_sources(context_).front().message, not_configured)
      << "Bin is not bin";
}

TEST_F(Vbcc, ThePathComposedForVc) {
  ::confstr(_CS_PATH, nullptr, 0);
  // With no buffer, confstr returns the size it needs, counting the final NUL. The second call
  // fills the string, and pop_back then drops that NUL, which would otherwise make the comparisons
  // below fail.
  std::string system(::confstr(_CS_PATH, nullptr, 0), '\0');
  ::confstr(_CS_PATH, system.data(), system.size());
  system.pop_back();
  // The order is the folder of vc, then the folder of the configured vasm, then the inherited
  // PATH. Each part ends with its colon, so the cases only append the rest.
  const std::string head = root_.string() + "/bin:" + folder_.path() + "/vasm:";
  const struct {
    const char* what;
    std::optional<std::string> path;
    std::string composed;
  } cases[] = {
      {"set", "/usr/bin:/bin", head + "/usr/bin:/bin"},
      {"with an empty piece", "/usr/bin::/bin", head + "/usr/bin::/bin"},
      {"unset", std::nullopt, head + system},
      {"empty", "", head + system},
  };
  for (const auto& c : cases) {
    // An absent value removes the variable, while "" sets it to nothing; the two are separate
    // cases with the same result.
    if (c.path)
      ::setenv("PATH", c.path->c_str(), 1);
    else
      ::unsetenv("PATH");
    EXPECT_EQ(vbcc::compose_path(context_, root_, (root_ / "bin/vc").string()), c.composed)
        << c.what;
  }
  ::setenv("PATH", "/usr/bin:/bin", 1);
  // vc's folder still comes first when only a bare name is given, because it is taken from the
  // directory passed in.
  EXPECT_EQ(vbcc::compose_path(context_, root_, "vc"), head + "/usr/bin:/bin") << "a bare name";

  // Before a build: every stage program missing from that path, in order.
  program(folder_.path() + "/vasm/vasmm68k_mot", "exit 0\n");
  std::vector<std::string> missing;
  for (const build::Diagnostic& d : vbcc::adapter().check_sources(context_)) {
    // A missing program belongs to the setup and not to a source, so its diagnostic has neither
    // file nor line.
    EXPECT_FALSE(d.file || d.line);
    missing.push_back(d.message);
  }
  const std::string tail = " is not on the PATH Tollix composes for vc (" + head +
                           "/usr/bin:/bin): the aos68k config runs it by name \u2014 put it in " +
                           root_.string() +
                           "/bin, or configure vasm in Preferences so its directory is searched";
  // Only vasmm68k_mot was created, so the two others are reported, each with the full path that
  // was searched.
  EXPECT_EQ(missing, (std::vector<std::string>{"vbccm68k" + tail, "vlink" + tail}));
}

// The source text itself drives this test. The fake stages copy it on unchanged, from main.c to
// main.asm to main.o, so a word in the source can trigger the compiler's warning (printf) or the
// linker's error (undefined). vc starts each stage by bare name through sh, so the build succeeds
// only if the composed PATH reaches both bin/ and the vasm folder.
TEST_F(Vbcc, TheAmigaCSampleThroughAFakeVc) {
  const std::string log = folder_.path() + "/vc-args.txt";
  // vc hands each stage to the shell as one command line, as the aos68k config writes them.
  program(root_ / "bin/vc",
          "printf '%s\\n' \"$@\" > '" + log +
              "'\n"
              "inc=; libs=; out=; src=\n"
              "while [ $# -gt 0 ]; do\n"
              "  case \"$1\" in\n"
              "    +*) ;;\n"
              "    -o) shift; out=\"$1\" ;;\n"
              "    -I*|-D*) inc=\"$inc $1\" ;;\n"
              "    -l*) libs=\"$libs $1\" ;;\n"
              "    *) src=\"$1\" ;;\n"
              "  esac\n"
              "  shift\n"
              "done\n"
              "sh -c \"vbccm68k -quiet $inc $src -o=build/main.asm\" || exit 1\n"
              "sh -c \"vasmm68k_mot -Fhunk -o build/main.o build/main.asm\" || exit 1\n"
              "sh -c \"vlink -bamigahunk -o $out build/main.o $libs\" || exit 1\n");
  // The warning goes to stderr and cp comes last, so its status is the stage's status: a source
  // without printf does not fail the stage.
  program(root_ / "bin/vbccm68k",
          "for a; do case \"$a\" in -o=*) out=\"${a#-o=}\";; *.c) src=\"$a\";; esac; done\n"
          "grep -q printf \"$src\" && echo 'warning 214 in line 7 of \"main.c\": suspicious "
          "format string' >&2\n"
          "cp \"$src\" \"$out\"\n");
  // The positions follow the command line in the fake vc: after -Fhunk and -o, $3 is the object
  // file and $4 the assembly source.
  program(folder_.path() + "/vasm/vasmm68k_mot", "cp \"$4\" \"$3\"\n");
  // Here $3 is the output and $4 the object file, after -bamigahunk and -o. On an error it exits
  // before writing the output, and vc passes the failure on.
  program(root_ / "bin/vlink",
          "if grep -q undefined \"$4\"; then\n"
          "  echo 'Error 21: main.o (CODE+0x1a): Reference to undefined symbol _undefined' >&2\n"
          "  exit 1\n"
          "fi\n"
          "printf '\\000\\000\\003\\363' > \"$3\"\n");
  platform::testing::write_text(project_ / "lib/util.h", "int twice(int);\n");
  set("vbcc", "define", "NDEBUG");
  set("vbcc", "libs", "amiga");

  const auto build = [&](const std::string& source) {
    platform::testing::write_text(project_ / "main.c", source);
    return tollix_test::build_to_end(context_);
  };

  const build::BuildState built =
      build("#include \"util.h\"\nint main(void) { printf(\"%d\"); return twice(1); }\n");
  ASSERT_EQ(built.status, build::BuildStatus::Succeeded)
      << built.output << (built.diagnostics.empty() ? "" : built.diagnostics[0].message);
  // The quotes appear in the log, so vc received them as part of its arguments. The shell that vc
  // starts removes them, which is why the file lands in build/main.
  EXPECT_EQ(platform::testing::read_text(log),
            "+" + (root_ / "config/aos68k").string() +
                "\n-o\n\"build/main\"\n-I\"lib\"\n-DNDEBUG\nmain.c\n-lamiga\n");
  EXPECT_EQ(platform::testing::read_text(project_ / "build/main"), std::string("\0\0\x03\xF3", 4));
  // A warning does not fail the build, and it is still kept beside the success.
  ASSERT_EQ(built.diagnostics.size(), 1u);
  EXPECT_EQ(built.diagnostics[0].severity, Severity::Warning);
  EXPECT_EQ(built.diagnostics[0].line, 7u);
  EXPECT_EQ(built.diagnostics[0].file, project_ / "main.c");

  // "undefined" is copied through to main.o, where the fake vlink finds it. There is no printf in
  // this source, so the linker's error is the only diagnostic.
  const build::BuildState unlinked = build("int main(void) { return undefined(); }\n");
  ASSERT_EQ(unlinked.status, build::BuildStatus::Failed);
  ASSERT_EQ(unlinked.diagnostics.size(), 1u) << unlinked.output;
  EXPECT_EQ(unlinked.diagnostics[0].message,
            "main.o (CODE+0x1a): Reference to undefined symbol _undefined");

  // An include path that would run a command in vc's shell step never reaches it.
  fs::remove(log);
  context_.target.source_roots = {"lib$(touch pwned)"};
  const build::BuildState refused = build("int main(void) { return 0; }\n");
  ASSERT_EQ(refused.status, build::BuildStatus::Failed);
  // The refusal ends the build as failed and takes the place of the tool's own output: its one
  // diagnostic begins with the text the placeholder gave.
  ASSERT_EQ(refused.diagnostics.size(), 1u);
  EXPECT_TRUE(refused.diagnostics[0].message.starts_with("a source root \"lib$(touch pwned)\""))
      << refused.diagnostics[0].message;
  EXPECT_FALSE(fs::exists(log)) << "vc never ran";
  EXPECT_FALSE(fs::exists(project_ / "pwned"));
  EXPECT_FALSE(fs::exists(folder_.path() + "/pwned"));
}

}  // namespace vbcc_test
