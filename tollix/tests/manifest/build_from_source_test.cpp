// Building tools from their sources with the real compiler and make: a program from two C
// files, make fed the answers its Makefile reads, and the one-line texts of every way a build
// fails, with search paths that lack the compiler or make.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "tollix/src/manifest/build_from_source.hpp"

namespace build_from_source_test {

namespace fs = std::filesystem;
using manifest::CCompiler;
using manifest::InstallPhase;
using manifest::InstallStep;
using manifest::MakeRecipe;
namespace install_error = manifest::install_error;

// Runs the compiler lookup, the filling of make variables, `build_program` and `make_part` on
// small source trees, and compares the paths, flags, products and error texts that come back.
// Sources, fake tools and build output sit in one private folder per test, removed afterwards. A
// test picks its tools through PATH: the real ones in /usr/bin, a folder of chosen links, or shell
// scripts that fail in a known way. Progress reports collect in the fixture, which must outlive
// the callback. Error wording is compared too, so a changed message needs a change here.
constexpr std::string_view kNoCompiler =
    "this computer has no C compiler — install your distribution's build tools "
    "(`build-essential` on Debian and Ubuntu, `base-devel` on Arch, `gcc` and `make` on "
    "Fedora; Tollix will not install them for you), then try again";

class BuildFromSource : public ::testing::Test {
 protected:
  // A fatal assertion here makes GoogleTest skip the test body, so no test runs without its
  // folder.
  void SetUp() override {
    auto made = platform::files::make_private_folder("build-from-source");
    ASSERT_TRUE(made) << made.error().message;
    root_ = *made;
  }
  void TearDown() override { (void)platform::files::remove_tree(root_.string()); }

  // Missing parent folders are made first, because a file stream does not create them. The
  // temporary stream closes at the end of its statement, so a script is complete on disk before
  // anything runs it. `owner_all` replaces the permissions the file was created with, giving the
  // owner the execute bit that a fake `cc` or `make` needs.
  void write(const fs::path& relative, std::string_view text, bool executable = false) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all);
  }
  // A folder of links to the named system programs, for a PATH holding only those.
  std::string bin_with(const std::vector<std::pair<std::string, std::string>>& links) {
    // The counter gives each call a folder of its own (bin1, then bin2), so a second call in the
    // same test cannot meet a link that already exists, which `create_symlink` would throw on.
    const fs::path bin = root_ / ("bin" + std::to_string(++bins_));
    fs::create_directories(bin);
    for (const auto& [name, target] : links) fs::create_symlink(target, bin / name);
    return bin.string();
  }
  // Replaces PATH and leaves the other variables as the test process has them, so a case differs
  // from a normal run in its search path alone.
  platform::Environment with_path(std::string path) const {
    platform::Environment environment = platform::Environment::current();
    environment.set("PATH", path);
    return environment;
  }
  manifest::ProgressReport recorder() {
    // The callback holds a pointer to the fixture, and the list is not cleared between builds. A
    // test that compares `reports_` therefore does so after its first build.
    return [this](std::uint64_t bytes, InstallPhase phase) { reports_.emplace_back(bytes, phase); };
  }

  fs::path root_;
  int bins_ = 0;
  std::vector<std::pair<std::uint64_t, InstallPhase>> reports_;
};

TEST_F(BuildFromSource, TheCompilerIsTheFirstRegularFileOfItsNamesOnThePath) {
  const std::string only_gcc = bin_with({{"gcc", "/usr/bin/gcc"}});
  // A directory called cc, which a lookup that merely checks for existence would wrongly accept.
  fs::create_directories(root_ / "folder" / "cc");
  const std::string cc_folder = (root_ / "folder").string();
  // The relative path is worked out from the working directory, so it does lead to a real cc. If
  // relative entries were honoured, that cc would be found and the case would fail.
  const std::string relative_cc =
      fs::relative(bin_with({{"cc", "/usr/bin/cc"}}), fs::current_path()).string();
  struct Case {
    std::optional<std::string> path;
    std::optional<std::string> found;
  };
  // The gcc cases expect the path as PATH spells it, the link inside the bin folder and not the
  // /usr/bin/gcc it points to. In the last case but one gcc comes first on PATH, yet cc from the
  // later folder is chosen: the whole path is searched for one name before the next name is tried.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},                        // no PATH at all
      {"", std::nullopt},                                  // PATH set but empty
      {only_gcc, only_gcc + "/gcc"},                       // cc missing: gcc
      {cc_folder + ":" + only_gcc, only_gcc + "/gcc"},     // a folder named cc passed over
      {relative_cc + "::" + only_gcc, only_gcc + "/gcc"},  // relative and empty entries too
      {only_gcc + ":/usr/bin", "/usr/bin/cc"},             // cc anywhere comes before gcc
      {"/usr/bin", "/usr/bin/cc"},
  };
  for (const Case& c : cases) {
    platform::Environment environment = platform::Environment::current();
    if (c.path)
      environment.set("PATH", *c.path);
    else
      environment.unset("PATH");
    const auto found = manifest::find_c_compiler(environment);
    if (c.found) {
      ASSERT_TRUE(found) << c.path.value_or("(unset)");
      EXPECT_EQ(found->path, fs::path(*c.found)) << c.path.value_or("(unset)");
      EXPECT_EQ(found->sysroot, std::nullopt);
    } else {
      EXPECT_EQ(found, std::unexpected(std::string(kNoCompiler))) << c.path.value_or("(unset)");
    }
  }
}

TEST_F(BuildFromSource, MakeVariablesFillTheCompilerAndItsSdk) {
  // One compiler without an SDK folder and one with it; the paths are used as text and need not
  // exist.
  const CCompiler plain{"/usr/bin/cc", std::nullopt};
  const CCompiler sdk{"/usr/bin/clang", "/Library/SDK"};
  struct Case {
    std::string text;
    CCompiler compiler;
    std::string filled;
  };
  // A missing SDK makes `{sysroot}` empty and leaves the blanks around it, hence the two blanks in
  // `CC=/usr/bin/cc  -w`. With an SDK it becomes two words, `-isysroot` and the folder. A
  // placeholder that occurs twice is filled twice, and text without one passes through unchanged.
  const std::vector<Case> cases = {
      {"CC={cc} {sysroot} -w", plain, "CC=/usr/bin/cc  -w"},
      {"CC={cc} {sysroot} -w", sdk, "CC=/usr/bin/clang -isysroot /Library/SDK -w"},
      {"LDFLAGS={sysroot} -lm", plain, "LDFLAGS= -lm"},
      {"X={cc}{cc}", plain, "X=/usr/bin/cc/usr/bin/cc"},
      {"TARGET=m68k", sdk, "TARGET=m68k"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manifest::fill_make_variable(c.text, c.compiler), c.filled) << c.text;
  // For a direct compiler call the same flags are a list with one argument per element, so no
  // shell has to split them.
  EXPECT_EQ(manifest::compiler_flags(plain), std::vector<std::string>{});
  EXPECT_EQ(manifest::compiler_flags(sdk), (std::vector<std::string>{"-isysroot", "/Library/SDK"}));
}

TEST_F(BuildFromSource, AProgramOfTwoSourcesIsCompiledAndLinked) {
  // `main.c` calls a function that `root.c` defines, so linking succeeds only if both sources are
  // compiled. The square root of 49 gives the 7 expected below.
  write("src/tool/main.c",
        "#include <stdio.h>\nint root(int);\nint main(void) { printf(\"%d\\n\", root(49)); }\n");
  write("src/tool/root.c", "#include <math.h>\nint root(int x) { return (int)sqrt((double)x); }\n");
  const manifest::install_plan::BuildProgram plan{"src/tool", {"main.c", "root.c"}, {"-lm"}};
  const InstallStep built = manifest::build_program(plan, root_, "out/bin/tool", 1234, recorder(),
                                                    platform::Environment::current());
  // The text is read only when the assertion fails. `std::get` would throw if the error were of
  // another kind than `BuildFailed`.
  ASSERT_TRUE(built) << std::get<install_error::BuildFailed>(built.error()).text;
  EXPECT_EQ(reports_, (decltype(reports_){{1234, InstallPhase::Building}}));
  // The test never makes `out/bin`, so running the program also shows that the build created the
  // folder for its output.
  auto ran = platform::process::run({.program = (root_ / "out/bin/tool").string()}, {});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->output, "7\n");
}

TEST_F(BuildFromSource, AFailedProgramBuildTellsOneLine) {
  write("src/broken.c", "int main(void) { return missing_name; }\n");
  write("src/fine.c", "int main(void) { return 0; }\n");
  // A compiler that fails with a blank last line of its complaint.
  write("fakes/cc",
        "#!/bin/sh\nprintf 'first line\\nsecond: bad thing  \\n\\n   \\n' >&2\nexit 1\n", true);
  // Both scripts name /bin/sh in full and use shell built-ins, so they run with a PATH that holds
  // nothing but their own folder.
  write("silent/cc", "#!/bin/sh\nexit 3\n", true);
  using install_plan = manifest::install_plan::BuildProgram;
  // An empty `BuildFailed` text marks the case of the real compiler, whose wording differs between
  // compilers; the loop then checks the form of the message instead of comparing it whole.
  struct Case {
    install_plan plan;
    std::string path;
    manifest::InstallError error;
  };
  // The fake compiler's last two lines are blank, so the message takes `second: bad thing`, the
  // last line with text, and drops its trailing blanks. A missing source folder is a
  // `FailedAfterVerify`, not a `BuildFailed`. The folder `empty` is never created, so that PATH
  // offers no compiler.
  const std::vector<Case> cases = {
      {{"src", {"broken.c"}, {}}, "/usr/bin", install_error::BuildFailed{}},
      {{"src", {"fine.c"}, {}},
       (root_ / "fakes").string(),
       install_error::BuildFailed{"the compiler refused it — second: bad thing"}},
      {{"src", {"fine.c"}, {}},
       (root_ / "silent").string(),
       install_error::BuildFailed{"the compiler refused it — the compiler said nothing"}},
      {{"nowhere", {"fine.c"}, {}},
       "/usr/bin",
       install_error::FailedAfterVerify{"does not contain nowhere — the source layout changed"}},
      {{"src", {"fine.c"}, {}},
       (root_ / "empty").string(),
       install_error::BuildFailed{std::string(kNoCompiler)}},
  };
  for (const Case& c : cases) {
    const InstallStep built =
        manifest::build_program(c.plan, root_, "out/tool", 1, recorder(), with_path(c.path));
    ASSERT_FALSE(built) << c.path;
    // `get_if` gives null for a `FailedAfterVerify`, so that case goes on to the full comparison.
    if (const auto* refused = std::get_if<install_error::BuildFailed>(&c.error);
        refused && refused->text.empty()) {
      // The real compiler's last line names the undeclared identifier.
      const auto& text = std::get<install_error::BuildFailed>(built.error()).text;
      EXPECT_TRUE(text.starts_with("the compiler refused it — ")) << text;
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;
      continue;
    }
    EXPECT_EQ(built.error(), c.error) << c.path;
  }
}

TEST_F(BuildFromSource, MakeIsFedTheAnswersItsMakefileReads) {
  // Three reads joined with `&&` need three lines of input; the first one that meets the end of
  // input stops the chain before `bin/vc` is written.
  write("part/src/Makefile",
        "all:\n\t@read a && read b && read c && mkdir -p bin && echo $(CC) > bin/vc && "
        "echo built\n");
  const MakeRecipe fed{"src", {"TARGET=m68k"}, {"CC={cc} {sysroot} -w"}, {"bin/vc"}, true};
  const InstallStep built = manifest::make_part(fed, root_ / "part", "the compiler", 99, recorder(),
                                                platform::Environment::current());
  ASSERT_TRUE(built) << std::get<install_error::BuildFailed>(built.error()).text;
  EXPECT_EQ(reports_, (decltype(reports_){{99, InstallPhase::Building}}));
  std::ifstream made(root_ / "part/src/bin/vc");
  std::string line;
  std::getline(made, line);
  // The filled variable has two blanks before `-w`, but the shell splits the unquoted `$(CC)` into
  // words and `echo` joins them with one.
  EXPECT_EQ(line, manifest::find_c_compiler()->path.string() + " -w");

  // Without the answers the Makefile's reads fail, and make's own last line says so.
  fs::remove_all(root_ / "part/src/bin");
  // The copy differs from the first recipe in its input alone. With `bin` removed just before, a
  // `bin/vc` left by the fed build cannot pass for the product of this one.
  MakeRecipe unfed = fed;
  unfed.feed_newlines = false;
  const InstallStep refused = manifest::make_part(unfed, root_ / "part", "the compiler", 99,
                                                  recorder(), platform::Environment::current());
  ASSERT_FALSE(refused);
  const auto& text = std::get<install_error::BuildFailed>(refused.error()).text;
  EXPECT_TRUE(text.starts_with("the compiler built without producing bin/vc — make: ***")) << text;
}

TEST_F(BuildFromSource, AFailedMakeTellsOneLine) {
  // `mkdir` and `touch` are named in full because some cases run with a PATH that lacks them. The
  // warning is written after `compiled vc`, so it is the last line and the one the message quotes.
  write("part/src/Makefile",
        "all:\n\t@/usr/bin/mkdir -p bin && /usr/bin/touch bin/vc && echo compiled vc && echo "
        "warning >&2\n");
  write("quiet/make", "#!/bin/sh\nexit 2\n", true);
  const std::string cc_only = bin_with({{"cc", "/usr/bin/cc"}});
  const std::string cc_gmake = bin_with({{"cc", "/usr/bin/cc"}, {"gmake", "/usr/bin/make"}});
  const std::string cc_quiet = cc_only + ":" + (root_ / "quiet").string();
  // The Makefile makes the first of these three outputs; the message lists the other two in the
  // recipe's order.
  const MakeRecipe recipe{"src", {}, {}, {"bin/vc", "bin/vbccm68k", "bin/vprof"}, false};
  MakeRecipe only_vc = recipe;
  only_vc.outputs = {"bin/vc"};
  MakeRecipe elsewhere = only_vc;
  elsewhere.dir = "vbcc";
  struct Case {
    MakeRecipe recipe;
    std::string path;
    std::optional<manifest::InstallError> error;
  };
  // The cases share one part folder, and this test does not clear `bin/vc` between them. With only
  // the quiet `make` on PATH, the missing compiler is what gets reported. In the last text the
  // first `vbcc` is the name passed to `make_part` and the second is the recipe's folder.
  const std::vector<Case> cases = {
      {recipe, "/usr/bin",
       install_error::BuildFailed{
           "vbcc built without producing bin/vbccm68k, bin/vprof — warning"}},
      {only_vc, "/usr/bin", std::nullopt},
      {only_vc, cc_gmake, std::nullopt},  // gmake stands in for a missing make
      {only_vc, cc_only,
       install_error::BuildFailed{
           "this computer has a C compiler but no `make` — install your distribution's `make` "
           "package, then try again"}},
      {only_vc, cc_quiet, install_error::BuildFailed{"vbcc would not build — make said nothing"}},
      {only_vc, (root_ / "quiet").string(), install_error::BuildFailed{std::string(kNoCompiler)}},
      {elsewhere, "/usr/bin",
       install_error::FailedAfterVerify{"vbcc: does not contain vbcc — the source layout changed"}},
  };
  for (const Case& c : cases) {
    const InstallStep built =
        manifest::make_part(c.recipe, root_ / "part", "vbcc", 5, recorder(), with_path(c.path));
    if (c.error) {
      EXPECT_EQ(built, std::unexpected(*c.error)) << c.path;
    } else {
      EXPECT_TRUE(built) << c.path;
    }
  }
}

}  // namespace build_from_source_test
