// The tools catalogue and its lookups, the tested versions, the search list, the candidate
// sequence, the search of PATH-style lists and the probe, against small fake programs: a banner
// with a failing exit, a usage text, a program that hangs, one that floods its error stream
// before its banner, and one that leaves a child holding its output open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/discovery/probe_candidates.hpp"
#include "tollix/src/discovery/tested_versions.hpp"
#include "tollix/src/discovery/tools/discovery.hpp"
#include "tollix/src/discovery/tools/report.hpp"
#include "tollix/src/discovery/tools/tool_tables.hpp"
#include "tollix/src/manifest/build_from_source.hpp"
#include "tollix/src/manifest/pin_tables.hpp"
#include "tollix/tests/app/fake_tools.hpp"

namespace discovery_test {

namespace fs = std::filesystem;
namespace st = discovery::tool_state;
using discovery::KnownTool;
using discovery::SearchLocations;
using discovery::ToolState;

// Returns a reference, so it cannot use ASSERT_NE, which needs a function returning void. An
// unknown pair is named in the failure message; callers must pass pairs that exist.
const KnownTool& tool(std::string_view id, std::string_view field = "program") {
  const KnownTool* entry = discovery::known_tool(id, field);
  EXPECT_NE(entry, nullptr) << id << "." << field;
  return *entry;
}

// Both keys have to match exactly: another letter case or a trailing blank finds nothing. A tool's
// id alone is not enough either, since kickassembler has the fields java and jar but no program.
TEST(ToolsCatalogue, LookupsMatchByteForByte) {
  const struct {
    const char* id;
    const char* field;
    const char* name;  // null: no entry
  } cases[] = {
      {"kickassembler", "java", "Java runtime"},
      {"kickassembler", "jar", "KickAssembler"},
      {"mega65-etherload", "ftp", "MEGA65 mega65_ftp"},
      {"fs-uae", "launcher", "FS-UAE Launcher"},
      {"Acme", "program", nullptr},
      {"acme", "Program", nullptr},
      {"kickassembler", "program", nullptr},
      {"acme ", "program", nullptr},
  };
  for (const auto& c : cases) {
    const KnownTool* entry = discovery::known_tool(c.id, c.field);
    if (c.name == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.id << "." << c.field;
    } else {
      // ASSERT stops the test here, before the name would be read through a null pointer.
      ASSERT_NE(entry, nullptr) << c.id << "." << c.field;
      EXPECT_EQ(entry->name, c.name);
    }
  }
  // The report prints in catalogue order: Java first, WinUAE last.
  const auto all = discovery::known_tools();
  EXPECT_EQ(all.front().name, "Java runtime");
  EXPECT_EQ(all.back().name, "WinUAE");
}

// The notes shown in place of a version hold on the platform this build runs on.
TEST(ToolsCatalogue, NotesNameNoOtherPlatform) {
  for (const KnownTool& entry : discovery::known_tools()) {
    // The probe is a variant. Entries whose probe is a command to run give null here and have no
    // note to check.
    const auto* note = std::get_if<discovery::tool_probe::Note>(&entry.probe);
    if (note == nullptr) continue;
    for (const std::string_view other : {"Windows", "macOS"})
      EXPECT_FALSE(note->text.contains(other)) << entry.name << ": " << note->text;
  }
}

// Each row goes through the markers of its own catalogue entry. For ACME the version starts after
// "release " and ends at a blank or a comma, so both "0.97 (" and "0.97,beta" give 0.97. When the
// start marker is absent, or nothing stands between start and end, the answer is no version and
// not an empty text.
TEST(ToolsCatalogue, VersionsCutFromProbeOutput) {
  const struct {
    const KnownTool& entry;
    const char* output;
    std::optional<std::string> version;
  } cases[] = {
      {tool("kickassembler", "java"), "openjdk version \"17.0.15\" 2025-04-15\n", "17.0.15"},
      {tool("kickassembler", "java"), "openjdk version \"\" x", std::nullopt},
      {tool("kickassembler", "jar"), "Kick Assembler v5.25 by Mads Nielsen\n", "5.25"},
      {tool("kickassembler", "jar"), "Kick Assembler v5.25\r\nmore", "5.25"},
      {tool("acme"), "This is ACME, release 0.97 (\"Zem\"), 31 Jan 2021\n", "0.97"},
      {tool("acme"), "This is ACME, release 0.97,beta", "0.97"},
      {tool("acme"), "This is ACME\n", std::nullopt},
      {tool("vasm"), "vasm 2.0f (c) in 2002-2025 Volker Barthelmann", "2.0f"},
      {tool("vbcc"), "vc frontend for vbcc (c) in 1995-2022 by Volker Barthelmann", std::nullopt},
      {tool("petcat"), "petcat (VICE 3.9)\nBasic list/crunch utility", "3.9"},
      {tool("mega65-etherload"), "MEGA65 Ethernet Loading Tool\nVersion: 1.2-beta x\n", "1.2-beta"},
      {tool("mega65-etherload", "ftp"), "version: 0.8", "0.8"},
      {tool("amiberry"), "Amiberry v8.3.0 (2025)", "8.3.0"},
      {tool("amiberry"), "Amiberry v   \n", std::nullopt},
  };
  for (const auto& c : cases) {
    // std::get throws if the entry holds a note, so this table can take just those tools that are
    // run to learn their version.
    const auto& run = std::get<discovery::tool_probe::Run>(c.entry.probe);
    EXPECT_EQ(discovery::cut_version(c.output, run.version), c.version) << c.output;
  }
}

// A known tool need not have a tested version, as mega65-etherload shows. Ids are compared with
// their case, so "ACME" finds nothing, and a version kept for one field is not lent to another:
// petcat has one for program and none for jar.
TEST(ToolsCatalogue, TestedVersionsOnlyForTheirExactPairs) {
  const struct {
    const char* id;
    const char* field;
    std::optional<std::string_view> version;
  } cases[] = {
      {"kickassembler", "jar", "5.25"},
      {"kickassembler", "java", "21.0.12.1"},
      {"vice-x64sc", "program", "3.9"},
      {"petcat", "program", "3.9"},
      {"vbcc", "program", "0.9h"},
      {"mega65-etherload", "program", std::nullopt},
      {"kickassembler", "program", std::nullopt},
      {"petcat", "jar", std::nullopt},
      {"ACME", "program", std::nullopt},
      {"fs-uae", "launcher", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(manifest::tested_version(c.id, c.field), c.version) << c.id << "." << c.field;
}

TEST(ToolsCatalogue, SetupRowsGiveTheWizardsLabelsAndSentences) {
  EXPECT_EQ(setup::language_summary("c64"),
            "Write Assembly and BASIC, and run it here in an emulator or on a C64 Ultimate.");
  EXPECT_EQ(setup::language_summary("amiga"),
            "Write Assembly and C, and run it here in an emulator or on an Apollo Vampire V4.");
  // For a kind without languages of its own the summary is empty text, while the label lookup
  // below answers nullopt for the same kind.
  EXPECT_EQ(setup::language_summary("apollo"), "");
  EXPECT_EQ(setup::kind_languages("mega65"),
            (std::vector<std::string_view>{"Assembly", "BASIC 65"}));
  // The label depends on the kind as well as on the tool: acme is "Assembly · ACME assembler" for
  // c64 and plain "Assembly" for mega65. An emulator such as x64sc has no language label.
  const struct {
    const char* kind;
    const char* tool;
    std::optional<std::string> label;
  } cases[] = {
      {"c64", "petcat", "BASIC"},
      {"c64", "kickassembler", "Assembly · KickAssembler"},
      {"c64", "acme", "Assembly · ACME assembler"},
      {"mega65", "acme", "Assembly"},
      {"c64", "vice-x64sc", std::nullopt},
      {"apollo", "acme", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setup::language_tools_text(c.kind, c.tool), c.label) << c.kind << " " << c.tool;
  // The role is looked up by id and field together, because one tool can have several programs. A
  // pair without a special role gives nullopt, as amiberry's main program does.
  EXPECT_EQ(setup::tool_role("fs-uae", "launcher"), setup_wizard::ToolRole::FrontEnd);
  EXPECT_EQ(setup::tool_role("mega65-etherload", "ftp"), setup_wizard::ToolRole::Hardware);
  EXPECT_EQ(setup::tool_role("amiberry", "program"), std::nullopt);
}

// Lines of blanks and tabs count as blank and do not use up one of the three places. A trailing
// carriage return is dropped but leading blanks stay, so the help line keeps its indent. In the
// third row "fourth" is the fourth line with text and is left out.
TEST(ToolDiscovery, OutputLinesAreTheFirstThreeThatAreNotBlank) {
  const struct {
    const char* output;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n  \n\t\n", {}},
      {"usage: acme\r\n\n  -h  help\n-v\nfourth\n", {"usage: acme", "  -h  help", "-v"}},
      {"one", {"one"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(discovery::probe_output_lines(c.output), c.lines) << c.output;
}

// A folder tree made in the test, torn down after it.
class Tree : public ::testing::Test {
 protected:
  // Joins the path and creates nothing, so tests also use it to name things that must not exist.
  fs::path at(const std::string& relative) const { return fs::path(folder_.path()) / relative; }
  fs::path folder(const std::string& relative) const {
    fs::create_directories(at(relative));
    return at(relative);
  }
  // Makes the parent folders first, so a nested path works at once. The probe tests call it
  // repeatedly with the same path to put a new body in place of the last one.
  fs::path program(const std::string& relative, const std::string& body) const {
    fs::create_directories(at(relative).parent_path());
    tollix_test::fake_program(at(relative), body);
    return at(relative);
  }
  // GoogleTest builds a new fixture object for each test, so no test sees another's files.
  platform::testing::TempFolder folder_;
};

using SearchList = Tree;

TEST_F(SearchList, InstallFoldersThenBundlesProgramFoldersOwnTreeAndJava) {
  folder("data/tools/VICE-3.9");
  folder("data/tools/.staging-acme-4242");  // an install still being unpacked
  // A plain file among the installs must not become a search folder; the exact list compared below
  // would show it.
  platform::testing::write_text((at("data/tools") / "a-file").string(), "");
  folder("programs/Xemu-1");
  folder("home/retro/c64/vice/bin");
  folder("home/retro/c64/acme");
  folder("jvm/java-17/bin");
  // A runtime folder without bin adds nothing to the list. If it did, the check of the last folder
  // below could fail.
  folder("jvm/no-bin");
  // The folder part of a pin's member is tried inside each install folder.
  // "GTK3VICE-3.9/bin/x64sc" adds GTK3VICE-3.9/bin, "xemu/xmega65" adds xemu, and "acme" has no
  // folder part and so stands for the install folder itself. VICE-3.9 therefore gives three
  // entries, in the order of the pins.
  std::vector<manifest::ToolPin> pins(3);
  pins[0].member = "GTK3VICE-3.9/bin/x64sc";
  pins[1].member = "acme";
  pins[2].member = "xemu/xmega65";

  // The third install root does not exist; it must be passed over without an error and without an
  // entry.
  discovery::SearchRoots roots{{at("data/tools"), at("programs"), at("missing")},
                               at("home"),
                               "/usr/bin:relative:/bin",
                               pins,
                               at("jvm")};
  const SearchLocations got = discovery::search_locations(roots);
  const fs::path home = at("home");
  // The order matters, because the search takes the first hit. Folders derived from pins are
  // listed without a look at the disk: VICE-3.9/xemu is expected although the test never made it.
  std::vector<fs::path> want{
      at("data/tools/VICE-3.9/GTK3VICE-3.9/bin"),
      at("data/tools/VICE-3.9/xemu"),
      at("data/tools/VICE-3.9"),
      at("programs/Xemu-1/GTK3VICE-3.9/bin"),
      at("programs/Xemu-1/xemu"),
      at("programs/Xemu-1"),
      "/Applications/M65Connect.app/Contents/Resources",
      home / "Applications/M65Connect.app/Contents/Resources",
      "/Applications/xmega65.app/Contents/MacOS",
      "/Applications/Xemu.app/Contents/MacOS",
      home / "Applications/xmega65.app/Contents/MacOS",
      home / "Applications/Xemu.app/Contents/MacOS",
      "/Applications/FS-UAE.app/Contents/MacOS",
      home / "Applications/FS-UAE.app/Contents/MacOS",
      "/Applications/FS-UAE Launcher.app/Contents/MacOS",
      home / "Applications/FS-UAE Launcher.app/Contents/MacOS",
      "/Applications/Amiberry.app/Contents/MacOS",
      home / "Applications/Amiberry.app/Contents/MacOS",
      "/opt/homebrew/bin",
      "/usr/local/bin",
      home / "bin",
      home / ".local/bin",
  };
  // The own tree's folders come in the file system's order; compare them apart.
  ASSERT_GE(got.folders.size(), want.size() + 3);
  EXPECT_EQ(std::vector(got.folders.begin(), got.folders.begin() + want.size()), want);
  // The comparison above covers the fixed part of the list, so these are the three entries right
  // after it. Sorting them removes the dependence on directory order; the size check before makes
  // the iterator arithmetic valid.
  std::vector tree(got.folders.begin() + want.size(), got.folders.begin() + want.size() + 3);
  std::ranges::sort(tree);
  EXPECT_EQ(tree, (std::vector<fs::path>{home / "retro/c64/acme", home / "retro/c64/vice",
                                         home / "retro/c64/vice/bin"}));
  // Debian's runtimes after any of /Library's.
  EXPECT_EQ(got.folders.back(), at("jvm/java-17/bin"));
  EXPECT_EQ(got.path_variable, "/usr/bin:relative:/bin");

  // Without a home and a PATH value the search must still work. The system-wide folders stay, each
  // home folder goes, and the missing PATH is passed on as nullopt and not as empty text.
  roots.home.reset();
  roots.path_variable.reset();
  const SearchLocations homeless = discovery::search_locations(roots);
  EXPECT_EQ(homeless.path_variable, std::nullopt);
  EXPECT_EQ(
      std::ranges::count(homeless.folders, fs::path("/Applications/Amiberry.app/Contents/MacOS")),
      1);
  EXPECT_EQ(std::ranges::count_if(
                homeless.folders,
                [&](const fs::path& f) { return f.native().starts_with(home.native()); }),
            0);
}

using SearchWalk = Tree;

// Runs from inside the tree while it lives, so that a relative or empty PATH entry would
// resolve to something there if it were used.
class InFolder {
 public:
  // The old folder is read in the initialiser, before the body changes it. The object must be
  // destroyed before the tree is deleted, which holds when it is a local of the test body, as the
  // fixture outlives that.
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(before_); }
  // A copy would set the working folder back a second time, at a moment of its own.
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

// Every hit of the sequence, in order, until it answers none; a sequence that starts over
// instead of ending shows as more hits than any case has folders.
std::vector<fs::path> all_hits(discovery::ProbeCandidates& candidates) {
  // The longest case below has three hits, so eight leaves room and still ends the loop when a
  // sequence never answers none.
  constexpr std::size_t kMoreThanAnyCase = 8;
  std::vector<fs::path> hits;
  while (hits.size() < kMoreThanAnyCase) {
    // The call advances the candidates it is given, which is why they come by reference: the next
    // call goes on after this hit, and the caller can go on after the loop.
    auto hit = discovery::first_probe_hit(candidates);
    if (!hit) break;
    hits.push_back(*hit);
  }
  return hits;
}

// Programs named acme in several folders, and things of that name that are no program: a
// folder, a file without the execute bit, a dangling link.
class ProgramTree : public Tree {
 protected:
  void SetUp() override {
    program("acme", "exit 0\n");  // where an empty or relative PATH entry would lead
    program("path/acme", "exit 0\n");
    program("list/acme", "exit 0\n");
    program("two/acme", "exit 0\n");
    // A second name in the folder that also holds acme, for the case about the order of names.
    program("two/xa", "exit 0\n");
    folder("folder-named/acme");
    folder("plain");
    platform::testing::write_text(at("plain/acme").string(), "not runnable");
    // Two bytes are enough, since these cases search for the archive by name and never start it.
    platform::testing::write_text(at("plain/KickAss.jar").string(), "PK");
    folder("link");
    fs::create_symlink(at("list/acme"), at("link/acme"));
    // The target is never created. The link has a name of its own so that a case can ask for it
    // before acme.
    fs::create_symlink(at("missing/acme"), at("plain/dangling"));
  }
};

TEST_F(ProgramTree, FirstProbeHitFolderByFolderThenPath) {
  const std::string path = at("path").string();
  // A folder gives at most one hit, for the first of the names it holds: with xa and acme wanted,
  // "two" answers xa and the search moves on to "list", leaving two/acme out. Repeated folders are
  // not merged, so "list" named twice and once more on PATH gives three hits. A quoted PATH entry
  // starts with a quote and not a slash, so it is not absolute and is skipped.
  const struct {
    const char* what;
    std::vector<fs::path> listed;
    std::optional<std::string> path_value;
    std::vector<std::string> names;
    std::vector<fs::path> hits;
  } cases[] = {
      {"listed first, the PATH copy on the next call",
       {at("list")},
       path,
       {"acme"},
       {at("list/acme"), at("path/acme")}},
      {"a folder and a file without the execute bit are passed over",
       {at("folder-named"), at("plain"), at("path")},
       std::nullopt,
       {"acme"},
       {at("path/acme")}},
      {"a Java archive need not be executable",
       {at("plain")},
       std::nullopt,
       {"KickAss.jar", "kickass.jar"},
       {at("plain/KickAss.jar")}},
      {"a link is followed, a dangling one is nothing",
       {at("plain"), at("link")},
       std::nullopt,
       {"dangling", "acme"},
       {at("link/acme")}},
      {"empty and relative PATH entries are skipped",
       {},
       ":path::./path:" + at("list").string() + ":",
       {"acme"},
       {at("list/acme")}},
      {"double quotes stay part of the entry", {}, "\"" + path + "\"", {"acme"}, {}},
      {"no PATH value: only the listed folders",
       {at("missing"), at("list")},
       std::nullopt,
       {"acme"},
       {at("list/acme")}},
      {"an empty list with a PATH value: PATH only", {}, path, {"acme"}, {at("path/acme")}},
      {"the first name in the folder, then the next folder",
       {at("two"), at("list")},
       std::nullopt,
       {"xa", "acme"},
       {at("two/xa"), at("list/acme")}},
      {"a folder listed twice and on PATH is searched each time",
       {at("list"), at("list")},
       at("list").string(),
       {"acme"},
       {at("list/acme"), at("list/acme"), at("list/acme")}},
  };
  // Inside the tree the relative entry "path" and the empty entry would both lead to a runnable
  // acme. A search that used them would show extra hits here instead of passing by luck.
  const InFolder inside(folder_.path());
  for (const auto& c : cases) {
    // Built anew for each case, because searching uses the object up.
    discovery::ProbeCandidates candidates{
        .listed = c.listed, .path_value = c.path_value, .program_names = c.names};
    EXPECT_EQ(all_hits(candidates), c.hits) << c.what;
    // Asking again after the end must not start over from the first folder.
    EXPECT_EQ(discovery::first_probe_hit(candidates), std::nullopt) << c.what << ": stays none";
  }
}

// Follows the state inside the candidates. The PATH text is split when the listed folders have run
// out, and its value is then reset, so that a later call cannot split it again.
TEST_F(SearchWalk, PathIsSplitOnceAndNotAgainAfterNone) {
  folder("late");
  discovery::ProbeCandidates candidates{.listed = {at("late")},
                                        .path_value = at("late").string() + ":/nowhere",
                                        .program_names = {"acme"}};
  EXPECT_EQ(discovery::first_probe_hit(candidates), std::nullopt);
  EXPECT_EQ(candidates.path_value, std::nullopt) << "taken when its folders were needed";
  // Splitting does not look at the disk, so /nowhere is kept. The folder that was also listed
  // stays in as well.
  EXPECT_EQ(candidates.path_folders, (std::vector<fs::path>{at("late"), "/nowhere"}));
  // A program that turns up afterwards in a folder already searched is not found: every
  // folder, PATH's included, was visited once.
  program("late/acme", "exit 0\n");
  EXPECT_EQ(discovery::first_probe_hit(candidates), std::nullopt);
}

// Just entries that begin with a slash are kept, so "~/bin" is dropped and not expanded. Kept
// entries are neither tidied nor merged: "/same", "/same/" and "/same" stay three. A semicolon is
// no separator here, which makes "/usr/bin;/bin" one folder with an odd name.
TEST(ProbeCandidates, PathSplitsAtColonsKeepingAbsoluteEntriesAsWritten) {
  const struct {
    std::string_view value;
    std::vector<fs::path> folders;
  } cases[] = {
      {"", {}},
      {":", {}},
      {"/usr/bin", {"/usr/bin"}},
      {"/usr/bin::/bin:", {"/usr/bin", "/bin"}},
      {"bin:./bin:../bin:~/bin:/opt/x", {"/opt/x"}},
      {"/a b/c:/a", {"/a b/c", "/a"}},
      {"\"/quoted\":/bin", {"/bin"}},
      {"/same:/same/:/same", {"/same", "/same/", "/same"}},
      {"/usr/bin;/bin", {"/usr/bin;/bin"}},
  };
  for (const auto& c : cases) EXPECT_EQ(discovery::probe_candidates(c.value), c.folders) << c.value;
}

using Probe = Tree;

// A run probe with the given banner; no Java.
discovery::tool_probe::Run run_probe(std::string_view banner) {
  // The marker takes the version from after "release " up to a blank or a comma, so "release 0.97,
  // x" gives 0.97. The banner is passed as a view, so its text has to outlive the probe; the
  // callers use literals.
  return {{"--version"}, banner, discovery::VersionMarker{"release ", " ,"}, false};
}

// The banner decides, not the exit code: a program that prints it and exits with 3 is Ok. It may
// come on either stream, and the two are joined with nothing between, so "This is" and " ACME"
// match together. Without the banner the first lines become the NotIt text, with bytes that are
// not UTF-8 replaced by U+FFFD.
TEST_F(Probe, WhatAProgramPrintsDecidesItsState) {
  const struct {
    const char* what;
    const char* body;
    ToolState state;  // the path is the program's
  } cases[] = {
      {"banner and a failing exit", "echo 'This is ACME, release 0.97, x'; exit 3\n",
       st::Ok{{}, "0.97"}},
      {"the banner on standard error", "echo 'This is ACME' >&2\n", st::Ok{{}, std::nullopt}},
      {"a usage text", "printf 'usage: acme [options]\\n\\n  -h help\\n  -v\\n  -x\\n'\n",
       st::NotIt{{}, "usage: acme [options]\n  -h help\n  -v"}},
      {"standard output before standard error, no separator",
       "printf 'This is' ; printf ' ACME' >&2\n", st::Ok{}},
      {"bytes that are not UTF-8", "printf 'bad \\377 byte\\n'\n",
       st::NotIt{{}, "bad \xEF\xBF\xBD byte"}},
      {"the Java runtime's refusal", "echo 'Unable to locate a Java Runtime.'\n", st::NoJava{}},
      {"it runs in a scratch folder of its own",
       "pwd | grep -q '/tlx-probe-' && echo 'This is ACME'\n", st::Ok{}},
  };
  for (const auto& c : cases) {
    const fs::path exe = program("p/acme", c.body);
    ToolState want = c.state;
    // The table leaves the paths empty because the temporary folder differs from run to run. This
    // fills in the real path for the states that have such a member and compiles to nothing for
    // the others.
    std::visit(
        [&](auto& s) {
          if constexpr (requires { s.path; }) s.path = exe;
        },
        want);
    EXPECT_EQ(discovery::probe_tool(exe, run_probe("This is ACME"), {}), want) << c.what;
  }
  const fs::path gone = at("p/none");
  const ToolState failed = discovery::probe_tool(gone, run_probe("x"), {});
  ASSERT_TRUE(std::holds_alternative<st::Broken>(failed));
  // The path is compared but not the reason, which can hold the system's own error text.
  EXPECT_EQ(std::get<st::Broken>(failed).path, gone);
}

TEST_F(Probe, HangingFloodingAndChildLeavingProgramsEndInTime) {
  using namespace std::chrono;
  // The scratch folders are made (and must be removed) in TMPDIR.
  tollix_test::ScopedEnv env{"TMPDIR"};
  ::setenv("TMPDIR", folder("tmp").c_str(), 1);
  // The probes get a limit of one second. The 900 ms bounds lie below it, so the flood and the
  // left-behind child must finish without waiting for the limit at all; 2500 ms leaves room for
  // the kill after it.
  const struct {
    const char* what;
    const char* body;
    ToolState state;
    milliseconds at_most;
  } cases[] = {
      {"a program that never exits is killed at the limit", "exec sleep 60\n",
       st::Broken{{}, "did not answer within 1 seconds"}, 2500ms},
      {"a megabyte on standard error before its banner",
       "head -c 1048576 /dev/zero | tr '\\0' 'x' >&2; echo 'This is ACME, release 0.97' >&2\n",
       st::Ok{{}, "0.97"}, 900ms},
      {"a child left behind holding the pipes", "sleep 60 & echo 'This is ACME, release 0.97'\n",
       st::Ok{{}, "0.97"}, 900ms},
  };
  for (const auto& c : cases) {
    const fs::path exe = program("p/acme", c.body);
    ToolState want = c.state;
    std::visit(
        [&](auto& s) {
          if constexpr (requires { s.path; }) s.path = exe;
        },
        want);
    // Taken after the program file has been written, so that the time covers the probe alone.
    const auto start = steady_clock::now();
    EXPECT_EQ(discovery::probe_tool(exe, run_probe("This is ACME"), {}, 1s), want) << c.what;
    EXPECT_LT(steady_clock::now() - start, c.at_most) << c.what;
  }
  // Checked after all three cases, so it also covers the scratch folder of the program that had to
  // be killed.
  EXPECT_TRUE(fs::is_empty(at("tmp"))) << "a scratch folder was left behind";
}

using Discover = Tree;

TEST_F(Discover, ConfiguredPathsSearchAndVicesVersionFromPetcat) {
  const fs::path petcat =
      program("vice/bin/petcat", "echo 'petcat (VICE 3.9)'; echo 'Basic list/crunch utility'\n");
  const fs::path x64sc = program("vice/bin/x64sc", "exit 1\n");
  // A second x64sc with no petcat beside it, used for the last case of this test.
  program("other/x64sc", "exit 1\n");
  const fs::path acme = program("tools/acme", "echo 'This is ACME, release 0.97'\n");
  // With no PATH value, tools installed on the machine cannot turn up in the results.
  const SearchLocations list{{at("tools"), at("vice/bin")}, std::nullopt};

  // A configured path is final: when it is gone, or is a folder, the state is Broken and the good
  // acme in the search list is not used instead. A setting counts when both id and field match, so
  // one for acme's ftp leaves the search for its program alone. The x64sc given to the note probe
  // would exit with 1 if it were run.
  const struct {
    const char* what;
    const KnownTool& entry;
    std::vector<discovery::ToolLocation> configured;
    ToolState state;
  } cases[] = {
      {"searched", tool("acme"), {}, st::Ok{acme, "0.97"}},
      {"a configured folder does not exist",
       tool("acme"),
       {{"acme", "program", at("tools")}},
       st::Broken{at("tools"), std::string(discovery::kMissingConfigured)}},
      {"a configured file since deleted",
       tool("acme"),
       {{"acme", "program", at("gone")}},
       st::Broken{at("gone"), std::string(discovery::kMissingConfigured)}},
      {"another tool's setting is not this one's",
       tool("acme"),
       {{"acme", "ftp", at("gone")}},
       st::Ok{acme, "0.97"}},
      {"a note probe is not run",
       tool("xemu-xmega65"),
       {{"xemu-xmega65", "program", x64sc}},
       st::Found{
           x64sc,
           std::string(std::get<discovery::tool_probe::Note>(tool("xemu-xmega65").probe).text)}},
      {"nothing anywhere", tool("vasm"), {}, st::Missing{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(discovery::discover_one(c.entry, list, c.configured), c.state) << c.what;

  // Takes the first finding with this id. That is enough for vice-x64sc, but not for an id with
  // several fields, where it would return whichever comes first.
  const auto state_of = [](const std::vector<discovery::ToolFinding>& found, std::string_view id) {
    for (const auto& f : found)
      if (f.entry->adapter_id == id) return f.state;
    return ToolState{};
  };
  // petcat found by its own search beside x64sc, and petcat found only beside it.
  EXPECT_EQ(state_of(discovery::discover_all(list, {}), "vice-x64sc"),
            (ToolState{st::Ok{x64sc, "3.9"}}));
  // With petcat's setting pointing at acme, petcat's own finding holds no VICE version. The 3.9
  // can then come just from the petcat that lies next to x64sc.
  const std::vector<discovery::ToolLocation> elsewhere{{"petcat", "program", acme}};
  EXPECT_EQ(state_of(discovery::discover_all(list, elsewhere), "vice-x64sc"),
            (ToolState{st::Ok{x64sc, "3.9"}}));
  // Here no petcat is in reach, so x64sc is reported as Found with a note in place of a version.
  const SearchLocations lone{{at("other")}, std::nullopt};
  const ToolState alone = state_of(discovery::discover_all(lone, {}), "vice-x64sc");
  ASSERT_TRUE(std::holds_alternative<st::Found>(alone));
  EXPECT_TRUE(std::get<st::Found>(alone).note.starts_with("x64sc publishes no version"));
  // The test needs the file on disk and not its path; the cast keeps the compiler from warning
  // about the unused variable.
  static_cast<void>(petcat);
}

TEST_F(Discover, TheJavaSearchGoesOnAfterTheRuntimeTheToolSearchFound) {
  // Writes its version line to standard error, as the real java does for -version.
  const auto java = [&](const std::string& folder, const std::string& version) {
    return program(folder + "/java", "echo 'openjdk version \"" + version + "\"' >&2\n");
  };
  java("old", "17.0.9");
  const fs::path older = java("older", "11.0.2");
  const fs::path fresh = java("fresh", "21.0.2");
  const fs::path on_path = java("bin", "21.0.5");
  // A too old runtime does not end the search: 17.0.9 is passed over for 21.0.2 further on, or for
  // 21.0.5 on PATH. When none is new enough the answer is the first one found and not the newest,
  // so 11.0.2 is reported although 17.0.9 follows it.
  const struct {
    const char* what;
    SearchLocations locations;
    ToolState state;
  } cases[] = {
      {"too old, then a usable one listed after it",
       {{at("old"), at("fresh"), at("bin")}, std::nullopt},
       st::Ok{fresh, "21.0.2"}},
      {"listed ones too old, then PATH's",
       {{at("old"), at("older")}, at("bin").string()},
       st::Ok{on_path, "21.0.5"}},
      {"none usable: the first one found, too old",
       {{at("older"), at("old")}, std::nullopt},
       st::TooOld{older, "11.0.2"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(discovery::search_tool(tool("kickassembler", "java"), c.locations, {}), c.state)
        << c.what;
}

// The jar can be found but not started, and the two reasons for that must stay apart. PATH is set
// to an empty folder so that the machine's own Java cannot step in.
TEST_F(Discover, AJarWithoutAnyJavaIsNoJava) {
  platform::testing::write_text((folder("kick") / "KickAss.jar").string(), "PK");
  tollix_test::ScopedEnv env{"PATH"};
  ::setenv("PATH", folder("empty").c_str(), 1);
  const SearchLocations list{{at("kick")}, std::nullopt};
  EXPECT_EQ(discovery::discover_one(tool("kickassembler", "jar"), list, {}),
            (ToolState{st::NoJava{at("kick/KickAss.jar")}}));
  // A configured Java that is gone is the setting's fault, not a missing runtime.
  const std::vector<discovery::ToolLocation> gone{{"kickassembler", "java", at("no/java")}};
  const ToolState broken = discovery::discover_one(tool("kickassembler", "jar"), list, gone);
  ASSERT_TRUE(std::holds_alternative<st::Broken>(broken));
  // Just the start of the reason is fixed, as the system's error text follows it.
  EXPECT_TRUE(std::get<st::Broken>(broken).reason.starts_with("could not run java: "))
      << std::get<st::Broken>(broken).reason;
}

TEST(ToolReport, EachStateHasItsLinesAndOnlyOkAndFoundASuggestion) {
  // Eleven blanks, the indent of the lines below a state's first line.
  const std::string b(11, ' ');
  // The words after the version depend on the tested one: 0.97 equals it for ACME, 0.98 gets the
  // remark about output handling, and etherload has none to compare with, so its number stands
  // alone. For Java the major number is what counts, so "x.y" cannot be judged and is reported as
  // unknown. The three lines a wrong program printed are joined with slashes into one.
  const struct {
    const KnownTool& entry;
    ToolState state;
    std::string lines;
  } cases[] = {
      {tool("acme"), st::Ok{"/t/acme", "0.97"},
       "OK       ACME assembler 0.97 (the version we tested)\n" + b + "/t/acme\n" + b +
           "would suggest tools.acme.program = /t/acme\n"},
      {tool("acme"), st::Ok{"/t/acme", "0.98"},
       "OK       ACME assembler 0.98 — we captured our output handling against 0.97\n" + b +
           "/t/acme\n" + b + "would suggest tools.acme.program = /t/acme\n"},
      {tool("mega65-etherload"), st::Ok{"/t/etherload", "1.2"},
       "OK       MEGA65 etherload 1.2\n" + b + "/t/etherload\n" + b +
           "would suggest tools.mega65-etherload.program = /t/etherload\n"},
      {tool("vbcc"), st::Ok{"/t/vc", std::nullopt},
       "OK       vbcc driver (vc)\n" + b + "/t/vc\n" + b +
           "would suggest tools.vbcc.program = /t/vc\n"},
      {tool("kickassembler", "java"), st::Found{"/j/java", "a note"},
       "FOUND    Java runtime — a note\n" + b + "/j/java\n" + b +
           "would suggest tools.kickassembler.java = /j/java\n"},
      {tool("acme"), st::NotIt{"/t/acme", "usage: acme\n  -h\n  -v"},
       "NOT IT   ACME assembler — a file is here and it is not the tool\n" + b + "/t/acme\n" + b +
           "it said: usage: acme /   -h /   -v\n"},
      {tool("acme"), st::Broken{"/t/acme", "did not answer within 20 seconds"},
       "BROKEN   ACME assembler — found it, could not run it: did not answer within 20 seconds\n" +
           b + "/t/acme\n"},
      {tool("kickassembler", "jar"), st::NoJava{"/k/KickAss.jar"},
       "NO JAVA  KickAssembler — this computer has no Java runtime. Install Temurin 21 "
       "(https://adoptium.net) and run this again\n" +
           b + "/k/KickAss.jar\n"},
      {tool("kickassembler", "java"), st::TooOld{"/usr/bin/java", "17.0.15"},
       "TOO OLD  Java runtime 17.0.15 — Java 17 is older than Java 21, the version Tollix is "
       "tested with\n" +
           b + "/usr/bin/java\n"},
      {tool("kickassembler", "java"), st::TooOld{"/usr/bin/java", std::nullopt},
       "TOO OLD  Java runtime — Tollix cannot tell which Java this is, and it is tested with Java "
       "21 or newer\n" +
           b + "/usr/bin/java\n"},
      {tool("kickassembler", "java"), st::TooOld{"/usr/bin/java", "x.y"},
       "TOO OLD  Java runtime x.y — Tollix cannot tell which Java “x.y” is, and it is tested "
       "with Java 21 or newer\n" +
           b + "/usr/bin/java\n"},
      {tool("amiberry"), st::Blocked{"/A.app/Contents/MacOS/amiberry", "/A.app"},
       "BLOCKED  Amiberry — macOS blocked it: it was downloaded in a browser and still carries "
       "the download flag. To allow it: xattr -dr com.apple.quarantine \"/A.app\"\n" +
           b + "/A.app/Contents/MacOS/amiberry\n"},
      {tool("winuae"), st::Missing{}, "MISSING  WinUAE — not installed\n"},
  };
  const std::string head = "Tollix — tool discovery\n\nSearched:\n";
  for (const auto& c : cases) {
    // The finding points at the catalogue entry and does not own it. It is passed as a list of one
    // by its address and a count, so it has to live until the report is made.
    const discovery::ToolFinding finding{&c.entry, c.state};
    EXPECT_EQ(discovery::format_report({{}, std::nullopt}, {&finding, 1}),
              head + "  (PATH not consulted)\n\n" + c.lines);
  }
  // Every folder, also missing and repeated ones, in search order.
  EXPECT_EQ(discovery::format_report({{"/b", "/a", "/b"}, "/usr/bin"}, {}),
            head + "  /b\n  /a\n  /b\n  …then PATH\n\n");
}

TEST(ToolTables, TheManualsSectionFromTheRowsAndTheGivenPins) {
  std::vector<manifest::ToolPin> pins(4);
  // This pin and the next share version and address, which the manual shows as one download, "VICE
  // and petcat".
  pins[0] = {.adapter_id = "vice-x64sc",
             .field_key = "program",
             .label = "VICE",
             .version = "3.9",
             .url = "https://host.example/vice.tar.gz"};
  pins[1] = {.adapter_id = "petcat",
             .field_key = "program",
             .label = "petcat",
             .version = "3.9",
             .url = "https://host.example/vice.tar.gz"};
  // The build plan changes the wording to "Download & build from" and brings in the remark about
  // the C compiler. The port stays part of the host shown, and the needs text becomes the sentence
  // about what to configure afterwards.
  pins[2] = {.plan = manifest::install_plan::BuildProgram{},
             .adapter_id = "xemu-xmega65",
             .field_key = "program",
             .label = "Xemu",
             .version = "20250101",
             .url = "http://src.example:8080/xemu.zip",
             .needs = "the MEGA65 ROM"};
  // A pin for a further field of vbcc, not its program. It still belongs to the downloads of the
  // amiga kind, as the check on pins_for_kind shows.
  pins[3] = {.adapter_id = "vbcc",
             .field_key = "ndk",
             .label = "AmigaOS NDK",
             .version = "3.2",
             .url = "https://ndk.example/ndk.lha"};
  // Text already present must survive, as the tables are appended to it.
  std::string manual = "start\n";
  catalogue::write_tool_tables(manual, pins);
  for (const std::string& piece : {
           std::string("start\n### Commodore 64\n\nThe wizard (`File ▸ Set Up Commodore 64…`) "
                       "looks for these, in this order:\n| Setting | What it does | File name "
                       "Tollix looks for | Tested with |\n|---|---|---|---|\n"),
           std::string("| KickAssembler .jar | turns your source into a program | `KickAss.jar`, "
                       "`KickAssembler.jar`, `kickass.jar` | 5.25 |\n"),
           std::string("- **VICE and petcat** 3.9 — Download from host.example "
                       "(<https://host.example/vice.tar.gz>)\n"),
           std::string("need a C compiler and make already installed"),
           // No tested version: the pin's; neither: any version.
           std::string(" | `xmega65`, `xemu-xmega65` | 20250101 |\n"),
           std::string("- **Xemu** 20250101 — Download & build from src.example:8080 "
                       "(<http://src.example:8080/xemu.zip>)\n   After installation, configure "
                       "the MEGA65 ROM.\n"),
           std::string(" | `etherload.osx`, `etherload` | any version |\n"),
           std::string("- **AmigaOS NDK** 3.2 — Download from ndk.example"),
           std::string("### Named machines, shared by Tollix and File Manager\n\n"),
           std::string("### Every field, and which page owns it\n\n"),
           std::string("| Tool | Field | Page | Required |\n|---|---|---|---|\n| `kickassembler` | "
                       "KickAssembler .jar | Settings ▸ Machine | yes |\n"),
       }) {
    EXPECT_TRUE(manual.contains(piece)) << piece << "\nnot in\n" << manual;
  }
  // The result points into the given pins and copies nothing, so the vector must outlive it and
  // must not be resized in between.
  EXPECT_EQ(catalogue::pins_for_kind(pins, "amiga"),
            std::vector<const manifest::ToolPin*>{&pins[3]});
  EXPECT_TRUE(catalogue::pins_for_kind(pins, "apollo").empty());
  // Against the real table of this build: every kind's section has its download list.
  std::string real;
  // The made-up pins above say nothing about the built-in ones, so this run checks that Java's row
  // shows its tested version with them too.
  catalogue::write_tool_tables(real, manifest::builtin_pins());
  EXPECT_TRUE(
      real.contains("| Java runtime (java) | needed by another tool — KickAssembler runs "
                    "on it | `java` | 21.0.12.1 |"))
      << real;
}

}  // namespace discovery_test
