// Command-line templates split and filled in, ACME's output lines read into diagnostics, and
// what the ACME adapter answers for a target: program, output, includes, defines, artifacts.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/adapter_acme.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/acme_samples.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace toolchain_test {

using Words = std::vector<std::string>;

// Knows {one} (X), {two} (A B), {none} (nothing) and {bad} (an error); {root} only when asked to.
class TestAdapter final : public toolchains::ToolchainAdapter {
 public:
  // With the flag set, the adapter also answers {root}, a name the built-ins know too. One case
  // uses this to show which answer is preferred.
  explicit TestAdapter(bool owns_root = false) : owns_root_(owns_root) {}
  std::expected<build::Invocation, std::string> invocation(
      const toolchains::BuildContext& context) const override {
    return toolchains::template_invocation(*this, context);
  }
  std::vector<build::Diagnostic> parse_diagnostics(std::string_view) const override { return {}; }
  std::vector<build::Artifact> artifacts(const toolchains::BuildContext&) const override {
    return {};
  }
  std::string_view default_command() const override { return "tool {one}"; }
  std::span<const toolchains::Placeholder> placeholders() const override { return kOwn; }
  // There are three kinds of answer: a list of words, possibly empty; an error that stops the
  // expansion; or nothing, which means the name is not this adapter's and is left to the built-in
  // placeholders.
  toolchains::Resolved resolve(const toolchains::BuildContext&,
                               std::string_view name) const override {
    if (name == "one") return Words{"X"};
    if (name == "two") return Words{"A", "B"};
    if (name == "none") return Words{};
    if (name == "bad") return std::unexpected(std::string("tool: not configured"));
    if (name == "root" && owns_root_) return Words{"mine"};
    return std::nullopt;
  }
  std::span<const toolchains::SettingField> settings_fields() const override { return {}; }

 private:
  // Only these names appear in the "it knows" part of an error. "bad" and "root" are answered by
  // resolve but not declared here, so {bad} is missing from the expected text and {root} is there
  // as a built-in.
  static constexpr std::array kOwn{toolchains::Placeholder{"one", ""},
                                   toolchains::Placeholder{"two", ""},
                                   toolchains::Placeholder{"none", ""}};
  bool owns_root_;
};

project::ActiveTarget context_in(const std::string& folder) {
  project::ActiveTarget context = tollix_test::acme_context(folder, "c64");
  context.target.entry = "src/main.asm";
  return context;
}

TEST(CommandTemplate, SplitsQuotesAndFillsPlaceholders) {
  const TestAdapter adapter;
  const project::ActiveTarget context = context_in("/p");
  // The adapter's declared names come first, then the built-in {entry}, {root} and {build}. This
  // tail is the same for every unknown placeholder.
  const std::string knows = "; it knows {one} {two} {none} {entry} {root} {build}";
  const struct {
    const char* line;
    // Program and arguments when the line expands, empty when it must fail. The program is picked
    // after expansion: in "{none} a b" the first word vanishes and "a" becomes the program, while
    // "{none}" alone counts as an empty line.
    std::optional<command::Expanded> words;
    // Checked only when words is empty. Splitting comes before any lookup, so "{bad} 'b" reports
    // the open quote and not the adapter's error. A name runs from the first opening brace to the
    // next closing one, so "{{one}" asks for a placeholder called "{one".
    std::string error = {};
  } cases[] = {
      {"a    b", command::Expanded{"a", {"b"}}},
      {" \t ", std::nullopt, "the command line is empty: it must start with the program to run"},
      {"{none}", std::nullopt, "the command line is empty: it must start with the program to run"},
      {"{none} a b", command::Expanded{"a", {"b"}}},
      {"a\u3000b", command::Expanded{"a", {"b"}}},
      {"\"C:\\Program Files\\acme.exe\" -v",
       command::Expanded{"C:\\Program Files\\acme.exe", {"-v"}}},
      {"a \"\"", command::Expanded{"a", {""}}},
      {"a ''\"\"", command::Expanded{"a", {""}}},
      {"a 'x y''z' -o\"b c\"", command::Expanded{"a", {"x yz", "-ob c"}}},
      {"a \"it's\"", command::Expanded{"a", {"it's"}}},
      {"a \"b {one}", std::nullopt, "the command line has an unterminated \" quote"},
      {"a 'b", std::nullopt, "the command line has an unterminated ' quote"},
      {"{bad} 'b", std::nullopt, "the command line has an unterminated ' quote"},
      {"a {two} {none}", command::Expanded{"a", {"A", "B"}}},
      {"a -I{two}", std::nullopt,
       "{two} expands to 2 words, so it cannot sit inside \"-I{two}\"; give it a word of its own"},
      {"a -I{none}", std::nullopt,
       "{none} expands to 0 words, so it cannot sit inside \"-I{none}\"; give it a word of its "
       "own"},
      {"a -o{one}", command::Expanded{"a", {"-oX"}}},
      {"a '{one}'", command::Expanded{"a", {"X"}}},
      {"a {one}{one}", command::Expanded{"a", {"XX"}}},
      {"a {{one}", std::nullopt,
       "the command line uses {{one}, which this toolchain does not know" + knows},
      {"a {}", std::nullopt,
       "the command line uses {}, which this toolchain does not know" + knows},
      {"a x{}y", std::nullopt,
       "the command line uses {}, which this toolchain does not know" + knows},
      {"a 'x{y z}'", std::nullopt,
       "the command line uses {y z}, which this toolchain does not know" + knows},
      {"a b}c", command::Expanded{"a", {"b}c"}}},
      {"a C:\\x\\{y", std::nullopt, "\"C:\\\\x\\\\{y\" opens a {placeholder} it never closes"},
      {"a {bad}", std::nullopt, "tool: not configured"},
      {"a -p{bad}", std::nullopt, "tool: not configured"},
      {"{entry} {root} -o{build}/x", command::Expanded{"/p/src/main.asm", {"/p", "-o/p/build/x"}}},
  };
  for (const auto& c : cases) {
    // A placeholder standing alone may give any number of words, but one inside a longer word must
    // give exactly one: "-o{one}" becomes "-oX", while "-I{two}" and "-I{none}" fail with 2 and 0
    // words.
    const auto got = command::expand_template(adapter, context, c.line);
    if (c.words) {
      EXPECT_EQ(got, *c.words) << c.line << " : " << (got ? "" : got.error());
    } else {
      EXPECT_EQ(got, std::unexpected(c.error)) << c.line;
    }
  }
  // The adapter's own answer for a built-in name wins.
  EXPECT_EQ(command::expand_template(TestAdapter(true), context, "a {root}"),
            (command::Expanded{"a", {"mine"}}));
  // An absolute entry stands for itself.
  project::ActiveTarget absolute = context;
  // The context's folder is /p, yet the expected word is the entry unchanged: an absolute path is
  // not joined to the project folder.
  absolute.target.entry = "/elsewhere/x.asm";
  EXPECT_EQ(command::expand_template(adapter, absolute, "a {entry}"),
            (command::Expanded{"a", {"/elsewhere/x.asm"}}));
}

TEST(CommandTemplate, QuotedFormEscapesWhatCannotBeSeen) {
  EXPECT_EQ(command::quoted("a\\b\"c\td\re\nf"), "\"a\\\\b\\\"c\\td\\re\\nf\"");
  // The length is given because the literal contains a NUL. Built from the bare literal, the
  // string would end after "x" and the escape would go untested.
  EXPECT_EQ(command::quoted(std::string("x\0y", 3)), "\"x\\0y\"");
  // Characters that would not show are written as their code point in hexadecimal, here a control
  // character and a zero-width space. The accented letter is visible and stays as it is.
  EXPECT_EQ(command::quoted("\x01\u200B\u00e9"), "\"\\u{1}\\u{200b}\u00e9\"");
}

TEST(AcmeOutput, EachLineGivesAtMostOneDiagnostic) {
  using build::Severity;
  const struct {
    const char* line;
    // Empty when the line must give no diagnostic. The prefixes are matched with their case, so
    // "error - " is not one, and a prefix followed by nothing but blanks has no message to report.
    std::optional<Severity> severity;
    std::optional<std::string> file = std::nullopt;
    // A number that cannot be read gives up the whole location, and the rest of the line becomes
    // the message. That happens with "twelve" and with 18446744073709551616, which is 2 to the
    // 64th and one more than 64 bits can hold.
    std::optional<std::uint64_t> at = std::nullopt;
    std::string message = {};
  } cases[] = {
      // What Debian's acme prints on standard error.
      {"Error - File bad.asm, line 5 (Zone <untitled>): !error: boom", Severity::Error, "bad.asm",
       5, "!error: boom"},
      {"Warning - File bad.asm, line 4 (Zone <untitled>): !warn: careful", Severity::Warning,
       "bad.asm", 4, "!warn: careful"},
      {"Error in CLI arguments: Unknown option (--frobnicate).", Severity::Error, std::nullopt,
       std::nullopt, "Unknown option (--frobnicate)."},
      {"Error: Cannot open toplevel file \"nofile.asm\".", Severity::Error, std::nullopt,
       std::nullopt, "Cannot open toplevel file \"nofile.asm\"."},
      {"Serious error - File main.asm, line 12 (Zone loop): Out of memory.  ", Severity::Error,
       "main.asm", 12, "Out of memory."},
      // The message is everything after the first "): ".
      {"Error - File main.asm, line 12 (Zone z): a (b): c", Severity::Error, "main.asm", 12,
       "a (b): c"},
      {"Error - File a, line 1.asm, line 3 (Zone z): m", Severity::Error, "a, line 1.asm", 3, "m"},
      {"Error - File , line +7 (Zone z): m", Severity::Error, "", 7, "m"},
      {"Warning - File main.asm, line twelve (Zone z): m", Severity::Warning, std::nullopt,
       std::nullopt, "File main.asm, line twelve (Zone z): m"},
      {"Error - File x, line 18446744073709551616 (Zone z): m", Severity::Error, std::nullopt,
       std::nullopt, "File x, line 18446744073709551616 (Zone z): m"},
      {"Error - no location here", Severity::Error, std::nullopt, std::nullopt, "no location here"},
      {"Error:", std::nullopt},
      {"Error:   ", std::nullopt},
      {"error - File main.asm, line 1 (Zone z): m", std::nullopt},
      {"warning - x", std::nullopt},
      {"Pass 1", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<build::Diagnostic> got = acme::parse_line(c.line);
    // Fatal on purpose: the lines below dereference both the diagnostic and the expected severity,
    // which is possible only when the two are present together.
    ASSERT_EQ(got.has_value(), c.severity.has_value()) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->severity, *c.severity) << c.line;
    // Tells a missing file from one with an empty name: the first must be no value at all, the
    // second a path that is present and empty.
    EXPECT_EQ(got->file, c.file ? std::optional<std::filesystem::path>(*c.file) : std::nullopt)
        << c.line;
    EXPECT_EQ(got->line, c.at) << c.line;
    EXPECT_EQ(got->column, std::nullopt) << c.line;
    EXPECT_EQ(got->message, c.message) << c.line;
    EXPECT_EQ(got->source, "acme");
  }
  // Lines end at line feeds, a carriage return before one is dropped, a last line counts.
  const auto all = acme::adapter().parse_diagnostics(
      "Pass 1\r\nError: one\r\nWarning - two\nError in CLI arguments: three");
  // Four lines go in and three diagnostics come out, because "Pass 1" gives none. The final line
  // has no line feed and must still be read.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].message, "one");
  EXPECT_EQ(all[1].message, "two");
  EXPECT_EQ(all[2].message, "three");
}

class AcmeAdapter : public testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before the variable is removed, since the pointer from
    // getenv need not stay valid after that. Unsetting it keeps a developer's own ACME from
    // changing the expected program.
    if (const char* acme = std::getenv("ACME")) saved_ = acme;
    ::unsetenv("ACME");
  }
  // Puts the variable back as it was, including not being set at all, so that tests running later
  // in this process see the original environment.
  void TearDown() override {
    if (saved_)
      ::setenv("ACME", saved_->c_str(), 1);
    else
      ::unsetenv("ACME");
  }
  // Resolves a placeholder that is expected to give words. If the adapter does not know the name
  // or answers with an error, the check fails and "?" comes back, so the caller's comparison can
  // go on without dereferencing nothing.
  Words words(const project::ActiveTarget& context, std::string_view name) {
    auto got = acme::adapter().resolve(context, name);
    EXPECT_TRUE(got && *got) << name;
    return got && *got ? **got : Words{"?"};
  }
  static void set(project::ActiveTarget& context, const char* key, const char* value) {
    settings_map::set_str(context.target.settings, "acme", key,
                          zqm::json::Value{std::string(value)});
  }
  std::optional<std::string> saved_;
};

TEST_F(AcmeAdapter, WordsForEachPlaceholder) {
  project::ActiveTarget context = context_in("/p");
  // The cases build up the order in which the program is looked for: a setting that is not blank
  // wins, trimmed; otherwise the ACME variable is used exactly as it stands; and with neither,
  // plain "acme".
  EXPECT_EQ(words(context, "program"), Words{"acme"}) << "no setting, no copy, ACME unset";
  ::setenv("ACME", " /opt/acme ", 1);
  EXPECT_EQ(words(context, "program"), Words{" /opt/acme "}) << "the variable, unchanged";
  set(context, "program", "  /usr/local/bin/acme  ");
  EXPECT_EQ(words(context, "program"), Words{"/usr/local/bin/acme"});
  set(context, "program", "   ");
  EXPECT_EQ(words(context, "program"), Words{" /opt/acme "}) << "a blank setting is absent";

  // ACME is still set and the program setting is still blank at this point. A recorded copy that
  // has disappeared must be reported as an error and may not fall through to the variable.
  setup_store::set_managed_field(context.setup, "acme", "program", "/gone/acme");
  EXPECT_EQ(acme::adapter().resolve(context, "program"),
            toolchains::Resolved(std::unexpected(std::string(
                "acme: Tollix installed it at /gone/acme, which no longer exists \u2014 reinstall "
                "it in Tollix or set its path in Settings \u25B8 Machine"))));

  EXPECT_EQ(words(context, "output"), Words{"/p/build/main.prg"});
  EXPECT_EQ(words(context, "includes"), Words{});
  // One relative and one absolute root: the relative one is joined to the project folder and the
  // absolute one is kept, and each gives a single -I word.
  context.target.source_roots = {"lib", "/abs/inc"};
  EXPECT_EQ(words(context, "includes"), (Words{"-I/p/lib", "-I/abs/inc"}));
  EXPECT_EQ(words(context, "defines"), Words{});
  set(context, "define", "DEBUG  NTSC=1\u3000");
  // The text is split at whitespace, the wide space U+3000 included, so the trailing one adds no
  // empty word. A name without a value gets "=1", while NTSC=1 is passed on as written.
  EXPECT_EQ(words(context, "defines"), (Words{"-DDEBUG=1", "-DNTSC=1"}));
  // Having no answer is not an error here: the template expansion then fills {entry} in from its
  // built-in names.
  EXPECT_FALSE(acme::adapter().resolve(context, "entry").has_value()) << "left to the built-ins";
}

TEST_F(AcmeAdapter, OutputStemsArtifactsAndTheFactoryLine) {
  project::ActiveTarget context = context_in("/p");
  const struct {
    const char* entry;
    const char* output;
  } stems[] = {{"src/main.asm", "/p/build/main.prg"},
               {"", "/p/build/out.prg"},
               {"src/", "/p/build/out.prg"},
               {".hidden", "/p/build/.hidden.prg"},
               {"a.b.asm", "/p/build/a.b.prg"}};
  for (const auto& s : stems) {
    context.target.entry = s.entry;
    EXPECT_EQ(toolchains::entry_output_path(context), s.output) << s.entry;
  }
  // The loop above left the entry at "a.b.asm", so it is set back before the artifact path is
  // checked.
  context.target.entry = "src/main.asm";
  EXPECT_EQ(acme::adapter().artifacts(context),
            (std::vector<build::Artifact>{{"/p/build/main.prg", "c64-prg"}}));
  // The artifact's kind follows the target's machine: c64 gave "c64-prg", and mega65 gives
  // "mega65-prg" from the same adapter and entry.
  context.target.machine = "mega65";
  EXPECT_EQ(acme::adapter().artifacts(context).front().kind, "mega65-prg");

  // The factory line when the target's own is blank; a whole-word {defines} with none vanishes.
  context.target.command = "  \t";
  auto invocation = acme::adapter().invocation(context);
  ASSERT_TRUE(invocation) << invocation.error();
  EXPECT_EQ(invocation->program, "acme");
  // The factory line also holds {includes} and {defines}. This target has neither, and as whole
  // words they expand to nothing, so no empty argument is left between the output and the entry.
  EXPECT_EQ(invocation->arguments,
            (Words{"-f", "cbm", "-o", "/p/build/main.prg", "/p/src/main.asm"}));
  EXPECT_EQ(invocation->working_folder, "/p");
  EXPECT_TRUE(invocation->environment.empty());
  // A command that is not blank replaces the factory line entirely. The error then lists ACME's
  // own four placeholders before the three built-in ones.
  context.target.command = " acme -v {nope} ";
  EXPECT_EQ(acme::adapter().invocation(context).error(),
            "the command line uses {nope}, which this toolchain does not know; it knows {program} "
            "{output} {includes} {defines} {entry} {root} {build}");

  // Compares addresses: the lookup must return the one adapter object itself, not an equal copy.
  // The id has to match exactly, so "ACME" finds nothing.
  EXPECT_EQ(toolchains::builtin_toolchain("acme"), &acme::adapter());
  EXPECT_EQ(toolchains::builtin_toolchain("ACME"), nullptr);
}

TEST(ProgramCandidates, TheFirstRegularFileWithAnExecuteBit) {
  // Each entry in the folder differs in one property: "acme" is a directory, "acme.exe" and "xa"
  // are made executable, "plain" and "plain.sh" are not, "KickAss.jar" is an ordinary file and
  // "tools.jar" a directory.
  const platform::testing::TempFolder folder;
  std::filesystem::create_directory(folder / "acme");
  platform::testing::write_text(folder / "acme.exe", "");
  ::chmod((folder / "acme.exe").c_str(), 0700);
  platform::testing::write_text(folder / "plain", "");
  platform::testing::write_text(folder / "xa", "");
  ::chmod((folder / "xa").c_str(), 0700);
  platform::testing::write_text(folder / "KickAss.jar", "PK");
  platform::testing::write_text(folder / "plain.sh", "");
  std::filesystem::create_directory(folder / "tools.jar");
  const struct {
    const char* what;
    // Names are tried in this order and exactly as written. In the second case "acme" is a folder
    // and "plain" has no execute bit, so "acme.exe" is the first match and "xa" is not needed.
    std::vector<std::string_view> names;
    std::optional<std::string> found;
  } cases[] = {
      {"a folder is no program, and no .exe is tried", {"acme"}, std::nullopt},
      {"the first name that is a program", {"acme", "plain", "acme.exe", "xa"}, "acme.exe"},
      {"a Java archive need only be a regular file", {"plain", "KickAss.jar", "xa"}, "KickAss.jar"},
      {"a script needs the execute bit, and a folder named .jar is none",
       {"plain.sh", "tools.jar"},
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The expected path includes the folder, because the search answers with the full path and not
    // just the name that matched.
    const auto want = c.found ? std::optional(std::filesystem::path(folder / *c.found))
                              : std::optional<std::filesystem::path>();
    EXPECT_EQ(toolchains::first_existing_program(folder.path(), c.names), want) << c.what;
  }
}

}  // namespace toolchain_test
