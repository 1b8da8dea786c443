/*
 * Writes small TOML theme files into a throwaway home folder and checks what the loader makes of
 * them: resolved colours, inheritance through extends, error texts, the fall-back and the list of
 * names. The fixture derives the themes folder once from the injected HOME; write puts files below
 * that home, and load and failure read them back through the loader. Files refer to each other by
 * name, so a test writes the whole set before it loads from it. The next_name table stands apart
 * and touches no files.
 */
#include "zqm-core/src/theme/loading.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "zqm-core/tests/temp_home.hpp"

namespace theme_loading_test {

using theme::Color;
using theme::ThemeError;

// The parse result is dereferenced unchecked, so text must be a valid colour; both #rrggbb and the
// short #rgb form are passed in below.
Color hex(const char* text) {
  return *theme::parse_hex_color(text);
}

// A home folder of its own per test; the themes folder is found through the injected HOME.
class ThemeLoading : public ::testing::Test {
 protected:
  // Only HOME is set on an otherwise empty environment, so the variables of the machine running
  // the tests do not decide where themes are looked for.
  ThemeLoading()
      : environment_(platform::Environment::none().set("HOME", home_.path().string())),
        folder_(theme::themes_dir("tollix", environment_)) {}

  // The name includes its extension. The path repeats what themes_dir is expected to return, and
  // the first test holds the two together.
  void write(const std::string& name, std::string_view text) {
    home_.write(std::filesystem::path(".config/tollix/themes") / name, text);
  }
  theme::ThemeResult<theme::ResolvedTheme> load(std::string_view name) {
    return theme::load_from(folder_, name);
  }
  // Gives "(loaded)" on success, so a comparison with an expected message fails readably instead
  // of reaching for an error that is not there.
  std::string failure(std::string_view name) {
    auto loaded = load(name);
    return loaded ? "(loaded)" : loaded.error().message();
  }

  // Declaration order matters: members are initialised in this order, and environment_ needs the
  // path of home_, as folder_ needs environment_.
  zqm_test::TempFolder home_;
  platform::Environment environment_;
  theme::ThemesFolder folder_;
};

TEST_F(ThemeLoading, ThemesFolderFollowsTheHomeFolder) {
  EXPECT_EQ(folder_, home_.path() / ".config/tollix/themes");
}

TEST_F(ThemeLoading, NoFolderGivesBuiltinsAndTheirNames) {
  EXPECT_EQ(*load("neon-retro"), theme::neon_retro());
  // The order is part of the expectation: names come back sorted, with a shorter name before those
  // it begins, so workbench precedes workbench-1.2.
  EXPECT_EQ(
      theme::available_names_in(folder_),
      (std::vector<std::string>{"amber", "c64", "cyberpunk", "green", "neon-retro", "typewriter",
                                "workbench", "workbench-1.2", "workbench-3.3"}));
  EXPECT_EQ(failure("nope"), "no theme named 'nope'");
  // Without any home, only built-ins exist.
  EXPECT_EQ(*theme::load_from(std::nullopt, "amber"), *theme::find_builtin("amber"));
  EXPECT_EQ(theme::available_names_in(std::nullopt).size(), 9u);
}

// A file may extend the built-in of its own name without forming a cycle, because the base is then
// the built-in and not the file again. The self.toml further down has no such built-in and does
// form one.
TEST_F(ThemeLoading, FileShadowingTheDefaultCanExtendTheBuiltin) {
  write("neon-retro.toml", "extends = \"neon-retro\"\naccent = \"#ffb347\"\n");
  auto t = load("neon-retro");
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(t->name, "neon-retro");
  // The file sets only accent. The other four colours are derived from it and must move along,
  // while bg keeps the value of the built-in.
  for (const Color& c :
       {t->accent, t->cursor, t->boundary_ok, t->syntax.mnemonic, t->tab_palette[0]}) {
    EXPECT_EQ(c, hex("#ffb347"));
  }
  EXPECT_EQ(t->bg, theme::neon_retro().bg);
  const auto names = theme::available_names_in(folder_);
  // The name exists both as a built-in and as a file, yet must be listed once.
  EXPECT_EQ(std::count(names.begin(), names.end(), "neon-retro"), 1);
  // With no name requested the fall-back itself is loaded, so the user file is honoured.
  auto outcome = theme::load_or_default_from(folder_, std::nullopt, "neon-retro");
  EXPECT_FALSE(outcome.error.has_value());
  EXPECT_EQ(outcome.theme.accent, hex("#ffb347"));
}

TEST_F(ThemeLoading, UserFileShadowsButExtendsTakesTheBuiltin) {
  write("c64.toml", "bg = \"#010203\"\n");
  // The same name is looked up in two ways: asking for c64 gives the file with bg #010203, while
  // extends = "c64" goes past that file to the built-in.
  write("mine.toml", "extends = \"c64\"\n");
  EXPECT_EQ(load("c64")->bg, hex("#010203"));
  auto mine = load("mine");
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(mine->bg, theme::find_builtin("c64")->bg);
  EXPECT_EQ(mine->name, "mine");
}

TEST_F(ThemeLoading, EmptyFileAndForeignNameResolveUnderTheFileName) {
  write("blank.toml", "");
  write("named.toml", "name = \"Something Else\"\n");
  auto blank = load("blank");
  ASSERT_TRUE(blank.has_value());
  // An empty file is valid and resolves to neon-retro under the file's own name, so the name is
  // changed before the two themes are compared whole.
  auto expected = theme::neon_retro();
  expected.name = "blank";
  EXPECT_EQ(*blank, expected);
  EXPECT_EQ(load("named")->name, "named");
}

TEST_F(ThemeLoading, FailuresWithTheirMessages) {
  write("a.toml", "extends = \"b\"\n");
  write("b.toml", "extends = \"a\"\n");
  write("self.toml", "extends = \"self\"\n");
  write("x.toml", "extends = \"y\"\n");
  write("y.toml", "extends = \"z\"\n");
  write("z.toml", "extends = \"x\"\n");
  write("orphan.toml", "extends = \"nowhere\"\n");
  write("badbase.toml", "extends = \"broken\"\n");
  write("broken.toml", "this is not toml\n");
  write("emptytabs.toml", "tab_palette = []\ngroup_colors = []\n");
  write("emptygroups.toml", "group_colors = []\n");
  write("onempty.toml", "extends = \"emptytabs\"\n");
  // A base that is written as a path is answered like an unknown name. The same holds for the
  // requested '../themes/a' below, although that path would lead back to the a.toml written above.
  write("escape.toml", "extends = \"../escape\"\n");
  write("overcycle.toml", "extends = \"a\"\n");
  write("onorphan.toml", "extends = \"orphan\"\n");
  // A cycle is told from the requested name up to the first repeated one, so a and b report the
  // same loop from different ends. A base that fails for another reason is wrapped once per level:
  // onorphan gets one prefix in front of orphan's own message. Names are case-sensitive, hence the
  // failure for Neon-retro.
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"a", "extends forms a cycle: a -> b -> a"},
      {"b", "extends forms a cycle: b -> a -> b"},
      {"self", "extends forms a cycle: self -> self"},
      {"x", "extends forms a cycle: x -> y -> z -> x"},
      // The cycle passes unchanged through every level above it.
      {"overcycle", "extends forms a cycle: overcycle -> a -> b -> a"},
      {"orphan", "extends = \"nowhere\", but no such theme exists"},
      {"onempty",
       "extends = \"emptytabs\", but that theme could not be loaded: tab_palette must not be "
       "empty"},
      {"onorphan",
       "extends = \"orphan\", but that theme could not be loaded: extends = \"nowhere\", but no "
       "such theme exists"},
      {"emptytabs", "tab_palette must not be empty"},
      {"emptygroups", "group_colors must not be empty"},
      {"escape", "extends = \"../escape\", but no such theme exists"},
      {"../themes/a", "no theme named '../themes/a'"},
      {"", "no theme named ''"},
      {".", "no theme named '.'"},
      {"Neon-retro", "no theme named 'Neon-retro'"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.name), c.message) << c.name;
  // Only the beginning is compared, up to the line number; the column and the parser's wording for
  // this syntax error are left open.
  EXPECT_TRUE(failure("badbase").starts_with(
      "extends = \"broken\", but that theme could not be loaded: invalid theme file: TOML parse "
      "error at line 1"))
      << failure("badbase");
}

TEST_F(ThemeLoading, InvalidFileRendersThePositionedError) {
  write("bad.toml", "accent = 5\n");
  // Columns count from 1: accent fills 1 to 6 and the equals sign is 8, so the 5 stands in column
  // 10, with the caret below it. The text ends in a newline, which stays when the message is
  // wrapped for onbad.
  const std::string rendered =
      "invalid theme file: TOML parse error at line 1, column 10\n"
      "  |\n"
      "1 | accent = 5\n"
      "  |          ^\n"
      "invalid type: integer `5`, expected a string\n";
  EXPECT_EQ(failure("bad"), rendered);
  // A base that exists but does not parse is reported with its own error.
  write("onbad.toml", "extends = \"bad\"\n");
  EXPECT_EQ(failure("onbad"), "extends = \"bad\", but that theme could not be loaded: " + rendered);
  // The byte e9 followed by a quote is not valid UTF-8. Such a file counts as unreadable, not as
  // invalid TOML.
  write("latin.toml", "name = \"caf\xe9\"\n");
  write("onlatin.toml", "extends = \"latin\"\n");
  EXPECT_TRUE(failure("onlatin").starts_with(
      "extends = \"latin\", but that theme could not be loaded: could not read theme file: "))
      << failure("onlatin");
}

TEST_F(ThemeLoading, UnreadableFilesAreReadErrors) {
  write("latin1.toml", "name = \"caf\xe9\"\n");
  // A directory with a fitting name is found but cannot be read, so the answer is a read error and
  // not a missing theme.
  std::filesystem::create_directories(*folder_ / "folder.toml");
  for (const char* name : {"latin1", "folder"}) {
    const std::string message = failure(name);
    EXPECT_TRUE(message.starts_with("could not read theme file: ")) << message;
  }
  // Root can read a file whatever its permission bits say, so this part runs for other users only.
  if (::geteuid() != 0) {
    write("locked.toml", "");
    std::filesystem::permissions(*folder_ / "locked.toml", std::filesystem::perms::none);
    EXPECT_TRUE(failure("locked").starts_with("could not read theme file: ")) << failure("locked");
  }
}

TEST_F(ThemeLoading, LayeringFollowsPrimariesSetInEachFile) {
  write("a2.toml", "accent_2 = \"#010101\"\n");
  auto a2 = load("a2");
  ASSERT_TRUE(a2.has_value());
  // Setting accent_2 replaces the second tab colour and the directive colour. The first tab colour
  // and the cursor stay at #2ee6d6, since accent is not set here.
  EXPECT_EQ(a2->tab_palette,
            (std::vector<Color>{hex("#2ee6d6"), hex("#010101"), hex("#c9a2ff"), hex("#5cff9d"),
                                hex("#f0e050"), hex("#5c9dff"), hex("#ff5c5c"), hex("#ffa050")}));
  EXPECT_EQ(a2->syntax.directive, hex("#010101"));
  EXPECT_EQ(a2->cursor, hex("#2ee6d6"));

  write("pinned.toml",
        "accent = \"#020202\"\ntab_palette = [\"#111\", \"#222\"]\ncursor = \"#333\"\n");
  auto pinned = load("pinned");
  // A value written in the file wins over the derived one: palette and cursor stay as given
  // although accent is set too, while boundary_ok, not given, follows accent.
  EXPECT_EQ(pinned->tab_palette, (std::vector<Color>{hex("#111"), hex("#222")}));
  EXPECT_EQ(pinned->cursor, hex("#333"));
  EXPECT_EQ(pinned->boundary_ok, hex("#020202"));

  write("short.toml", "extends = \"pinned\"\naccent = \"#040404\"\n");
  // The palette pinned by the base does not survive a primary set in the child. Its two entries
  // give way to the three accents, the second and third from neon-retro because neither file sets
  // them.
  EXPECT_EQ(load("short")->tab_palette,
            (std::vector<Color>{hex("#040404"), theme::neon_retro().accent_2,
                                theme::neon_retro().accent_3}));

  // c over b over a built-in: c inherits b's accent and what b derived from it; c's muted moves
  // only what muted derives, in c.
  write("b.toml", "extends = \"amber\"\naccent = \"#050505\"\n");
  write("c.toml", "extends = \"b\"\nmuted = \"#060606\"\n");
  auto c = load("c");
  ASSERT_TRUE(c.has_value());
  const auto amber = *theme::find_builtin("amber");
  EXPECT_EQ(c->accent, hex("#050505"));
  EXPECT_EQ(c->cursor, hex("#050505"));
  EXPECT_EQ(c->syntax.mnemonic, hex("#050505"));
  EXPECT_EQ(c->boundary_neutral, hex("#060606"));
  EXPECT_EQ(c->syntax.comment, hex("#060606"));
  // Neither accent nor muted moves these two, so they still come from amber, two levels down.
  EXPECT_EQ(c->selection, amber.selection);
  EXPECT_EQ(c->boundary_err, amber.boundary_err);

  write("syn.toml",
        "ok = \"#070707\"\n[syntax]\nstring = \"#080808\"\n[ansi]\nred = \"#090909\"\n");
  auto syn = load("syn");
  EXPECT_EQ(syn->syntax.string, hex("#080808"));
  EXPECT_EQ(syn->ansi.red, hex("#090909"));
  // One key in a table replaces one entry: green keeps its default, and the new red does not carry
  // over into the bright set.
  EXPECT_EQ(syn->ansi.green, theme::neon_retro().ansi.green);
  EXPECT_EQ(syn->ansi_bright, theme::neon_retro().ansi_bright);
}

TEST_F(ThemeLoading, LoadOrDefaultFallsBackToABuiltin) {
  write("neon-retro.toml", "accent = \"#ffb347\"\n");
  write("broken.toml", "accent = 1\n");
  // Without a request the fall-back loads and no error is reported. A fall-back that is no
  // built-in gives way to neon-retro, and the error still names the theme that was requested.
  const struct {
    std::optional<std::string_view> requested;
    std::string_view fallback;
    std::string theme;
    std::optional<std::string> error;
  } cases[] = {
      {"missing", "neon-retro", "neon-retro", "no theme named 'missing'"},
      {"missing", "amber", "amber", "no theme named 'missing'"},
      {"missing", "no-such-builtin", "neon-retro", "no theme named 'missing'"},
      {std::nullopt, "amber", "amber", std::nullopt},
      {"workbench", "neon-retro", "workbench", std::nullopt},
  };
  for (const auto& c : cases) {
    auto outcome = theme::load_or_default_from(folder_, c.requested, c.fallback);
    EXPECT_EQ(outcome.theme.name, c.theme);
    EXPECT_EQ(outcome.error ? std::optional(outcome.error->message()) : std::nullopt, c.error);
  }
  // After a failure the theme is the built-in, never the user's file of that name.
  auto outcome = theme::load_or_default_from(folder_, "broken", "neon-retro");
  // The neon-retro.toml on disk changes accent, so this comparison of whole themes would fail had
  // that file been used.
  EXPECT_EQ(outcome.theme, theme::neon_retro());
  EXPECT_TRUE(std::holds_alternative<theme::error::Invalid>(outcome.error->kind));
}

TEST_F(ThemeLoading, ListsTomlStemsOnce) {
  write("sunset.toml", "");
  write("neon-retro.toml", "");
  write("notes.txt", "");
  // The extension is matched by case, so this file is not listed; nor is the bare .toml below,
  // which has nothing in front of the extension.
  write("CAPS.TOML", "");
  write(".toml", "");
  // Entries are listed by name alone: a directory appears as "old", although loading one ends in a
  // read error.
  std::filesystem::create_directories(*folder_ / "old.toml");
  EXPECT_EQ(
      theme::available_names_in(folder_),
      (std::vector<std::string>{"amber", "c64", "cyberpunk", "green", "neon-retro", "old", "sunset",
                                "typewriter", "workbench", "workbench-1.2", "workbench-3.3"}));
}

TEST(ThemeNextName, Table) {
  // The step goes to the following name and wraps from green to amber; an unknown current name
  // starts at the first. A list that holds only the current name gives nullopt, not that name
  // again.
  const std::vector<std::string> three{"amber", "c64", "green"};
  EXPECT_EQ(theme::next_name({"amber"}, "amber"), std::nullopt);
  EXPECT_EQ(theme::next_name({}, "amber"), std::nullopt);
  EXPECT_EQ(theme::next_name(three, "amber"), "c64");
  EXPECT_EQ(theme::next_name(three, "green"), "amber");
  EXPECT_EQ(theme::next_name(three, "unknown"), "amber");
  EXPECT_EQ(theme::next_name({"a", "b", "a"}, "a"), "b");  // the first equal entry counts
}

TEST_F(ThemeLoading, TemplateIsWrittenOnlyIntoAnEmptyFolder) {
  auto written = theme::write_template(*folder_);
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(*written, *folder_);
  // Binary mode keeps line endings as they are on disk, so the comparison is byte for byte.
  std::ifstream in(*folder_ / "my-theme.toml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string written_text = text.str();
  EXPECT_EQ(written_text, theme::template_text());
  // Pins the template to 23 lines; adding or removing a line there means changing this number.
  EXPECT_EQ(std::count(written_text.begin(), written_text.end(), '\n'), 23);
  // The example is itself a valid theme.
  auto mine = load("my-theme");
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(mine->accent, hex("#ffb347"));

  // A folder holding any entry is never touched.
  zqm_test::TempFolder other;
  std::filesystem::create_directories(other.path() / "sub");
  // Leaving a filled folder alone still counts as success and returns its path, so only the
  // missing my-theme.toml shows that nothing was written.
  EXPECT_EQ(theme::write_template(other.path()), other.path());
  EXPECT_FALSE(std::filesystem::exists(other.path() / "my-theme.toml"));

  // A file where the folder should be is an I/O error.
  other.write("plain", "");
  // "plain" is a regular file, so no folder can be created beneath it.
  EXPECT_FALSE(theme::write_template(other.path() / "plain" / "themes").has_value());
}

}  // namespace theme_loading_test
