// The Target page's form turned back into a target: each rule's text, which rule wins when
// several fail, and what the finished target keeps of the form and of the stored target.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/settings/settings_drafts.hpp"

namespace validate_test {

using project::DistributionInputKind;
using project::Target;
using target_page::AssetRow;
using target_page::DistributionForm;
using target_page::IncludeRow;
using target_page::TargetForm;

// The target as it was before editing. Its disk, command and other values differ from those in the
// form where it matters, so a test can tell which side a result came from.
Target stored() {
  Target t;
  t.name = "demo";
  // The form has no machine field. This value reaches the result from here, and the language cases
  // depend on it being "c64".
  t.machine = "c64";
  t.language = "6502-acme-assembly";
  t.dialect = "acme";
  t.toolchain = "acme";
  t.run_target = "vice-x64sc";
  t.entry = "main.asm";
  t.distribution = project::Distribution{project::DistributionFormat::D81, "OLD", "XY", "OLD"};
  t.command = "old command";
  return t;
}

// A form that passes every rule: two inputs, a disk image and one include path.
TargetForm passing() {
  // Fields left unset matter too: there is no command, no run argument and no setting. Each case
  // changes a fresh copy, so edits do not add up.
  TargetForm f;
  f.name = "demo";
  f.entry = "main.asm";
  f.toolchain = "acme";
  f.run_target = "vice-x64sc";
  // The third value is the row number shown to the user in messages, counted from 1.
  f.assets = {AssetRow{"a.prg", "A", 1, DistributionInputKind::File},
              AssetRow{"b.prg", "B", 2, DistributionInputKind::File}};
  f.include_paths = {IncludeRow{"lib", 1}};
  // The format is text here and an enum in the target, so validation has to convert it and can
  // fail on an unknown word.
  f.distribution = DistributionForm{"D64", "GAME", "AB", "GAME"};
  return f;
}

// Where a case breaks two rules, the expected text shows the order. An empty source is reported
// before a blank disk name, the format before the disk name, the disk name before the disk ID, and
// the disk ID before an include path. Reordering the checks changes which message the user sees.
TEST(ValidateTarget, EachRuleFailsWithItsTextAndTheFirstFailureWins) {
  const struct {
    const char* what;
    std::function<void(TargetForm&)> edit;
    const char* error;
  } cases[] = {
      {"an empty source at row 3 wins over a blank disk name",
       [](TargetForm& f) {
         f.assets.push_back({"", "", 3, DistributionInputKind::File});
         f.distribution->disk_name = "";
       },
       "Distribution source 3 has no path; remove it and choose it again"},
      {"a lower-case format, before a blank disk name",
       [](TargetForm& f) {
         // Formats are matched with their letter case, so "d64" is refused although "D64" passes.
         f.distribution->format = "d64";
         f.distribution->disk_name = " ";
       },
       "unsupported distribution format \"d64\""},
      {"a format text is quoted with escapes",
       [](TargetForm& f) { f.distribution->format = "D\"6\\4\n"; },
       "unsupported distribution format \"D\\\"6\\\\4\\n\""},
      {"a disk name of spaces is blank, before a bad disk ID",
       [](TargetForm& f) {
         // The middle character is a no-break space. Blank therefore covers more than ASCII
         // spaces.
         f.distribution->disk_name = " \u00A0 ";
         f.distribution->disk_id = "A";
       },
       "Distribution disk name is blank"},
      {"a disk ID of one character", [](TargetForm& f) { f.distribution->disk_id = "A"; },
       "Distribution disk ID must contain exactly two characters"},
      {"a disk ID of three characters", [](TargetForm& f) { f.distribution->disk_id = "ABC"; },
       "Distribution disk ID must contain exactly two characters"},
      {"a disk ID of spaces", [](TargetForm& f) { f.distribution->disk_id = "   "; },
       "Distribution disk ID must contain exactly two characters"},
      {"a blank include path at row 2",
       [](TargetForm& f) {
         f.include_paths.push_back({"  ", 2});
       },
       "Include search path 2 is blank; enter a folder or remove the row"},
      {"a bad disk ID wins over a blank include path",
       [](TargetForm& f) {
         // The include row is broken first and the disk ID second, yet the disk ID is reported:
         // the order of the rules counts, not that of the edits.
         f.include_paths.push_back({"", 2});
         f.distribution->disk_id = "A";
       },
       "Distribution disk ID must contain exactly two characters"},
  };
  for (const auto& c : cases) {
    TargetForm form = passing();
    c.edit(form);
    const auto result = project::validate_target(form, stored());
    // Asserted because error() may be read only when the result holds no target.
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

// Shows what is trimmed, what is stored as typed and what becomes none. The differences between
// fields are deliberate expectations here, so one trimming rule for every field would break
// several cases.
TEST(ValidateTarget, EdgeCasesThatPass) {
  const struct {
    const char* what;
    std::function<void(TargetForm&)> edit;
    std::function<void(const Target&)> check;
  } cases[] = {
      {"a source of spaces is a path", [](TargetForm& f) { f.assets[0].source = "  "; },
       [](const Target& t) { EXPECT_EQ(t.assets[0].source, "  "); }},
      {"a disk ID with spaces around two letters",
       [](TargetForm& f) { f.distribution->disk_id = " AB "; },
       [](const Target& t) { EXPECT_EQ(t.distribution->disk_id, "AB"); }},
      {"a disk ID of two accented letters (four bytes)",
       [](TargetForm& f) { f.distribution->disk_id = "\u00C4\u00D6"; },
       [](const Target& t) { EXPECT_EQ(t.distribution->disk_id, "\u00C4\u00D6"); }},
      {"D81, the disk name trimmed and a program name of spaces",
       [](TargetForm& f) {
         f.distribution = DistributionForm{"D81", "  MY GAME ", "ZQ", "   "};
       },
       [](const Target& t) {
         // The program name of spaces turns into no name at all, whereas a disk name of spaces is
         // an error. The stored target's "OLD" is not used to fill the gap.
         EXPECT_EQ(t.distribution, (project::Distribution{project::DistributionFormat::D81,
                                                          "MY GAME", "ZQ", std::nullopt}));
       }},
      {"a folder row drops its name; file rows keep theirs trimmed, or none when blank",
       [](TargetForm& f) {
         f.assets = {AssetRow{"gfx", "gfx", 1, DistributionInputKind::FolderContents},
                     AssetRow{"dir/ship.spr", "ship.spr", 2, DistributionInputKind::File},
                     AssetRow{"x.bin", " X ", 3, DistributionInputKind::File},
                     AssetRow{"y.bin", " \t", 4, DistributionInputKind::File}};
       },
       [](const Target& t) {
         // The rows are read by index below, so a wrong count has to leave the check here.
         ASSERT_EQ(t.assets.size(), 4u);
         EXPECT_EQ(t.assets[0], (project::DistributionInput{
                                    "gfx", DistributionInputKind::FolderContents, std::nullopt}));
         EXPECT_EQ(t.assets[1].name, "ship.spr");
         EXPECT_EQ(t.assets[1].source, "dir/ship.spr");
         EXPECT_EQ(t.assets[2].name, "X");
         EXPECT_EQ(t.assets[3].name, std::nullopt);
       }},
      {"an include path keeps its spaces", [](TargetForm& f) { f.include_paths[0].text = " src "; },
       [](const Target& t) { EXPECT_EQ(t.source_roots, std::vector<project::Path>{" src "}); }},
      {"entry trimmed, run target and arguments as typed",
       [](TargetForm& f) {
         // The leading part includes an ideographic space, which is trimmed from the entry like an
         // ordinary one.
         f.entry = " \u3000src/main.asm ";
         f.run_target = " fs-uae";
         f.run_arguments = "  -warp  ";
       },
       [](const Target& t) {
         EXPECT_EQ(t.entry, "src/main.asm");
         EXPECT_EQ(t.run_target, " fs-uae");
         EXPECT_EQ(t.run_arguments, "  -warp  ");
       }},
      {"a blank entry is no error here", [](TargetForm& f) { f.entry = "  "; },
       [](const Target& t) { EXPECT_EQ(t.entry, ""); }},
      {"a command is stored trimmed", [](TargetForm& f) { f.command = "  acme -f cbm  "; },
       [](const Target& t) { EXPECT_EQ(t.command, "acme -f cbm"); }},
      {"a blank command is stored as none", [](TargetForm& f) { f.command = " \n"; },
       [](const Target& t) { EXPECT_EQ(t.command, std::nullopt); }},
      {"acme to kickassembler on a c64 target takes the template's language and dialect",
       [](TargetForm& f) {
         f.toolchain = "kickassembler";
         // The name in the form is not taken over. The result keeps "demo", the name of the stored
         // target.
         f.name = "renamed in the form only";
       },
       [](const Target& t) {
         EXPECT_EQ(t.toolchain, "kickassembler");
         // Language and dialect follow the toolchain because the form cannot set them. Keeping the
         // stored "6502-acme-assembly" would pair the new toolchain with the old one's language.
         EXPECT_EQ(t.language, "6502-assembly");
         EXPECT_EQ(t.dialect, "kickassembler");
         EXPECT_EQ(t.name, "demo");
         EXPECT_EQ(t.machine, "c64");
       }},
      {"an unknown toolchain id is stored as typed, language and dialect kept",
       [](TargetForm& f) {
         f.toolchain = "cc65";
         f.command = " cl65 ";
       },
       [](const Target& t) {
         EXPECT_EQ(t.toolchain, "cc65");
         // With no known toolchain to take them from, language and dialect stay as stored. The id
         // itself is not checked, so it raises no error.
         EXPECT_EQ(t.language, "6502-acme-assembly");
         EXPECT_EQ(t.dialect, "acme");
         EXPECT_EQ(t.command, "cl65");
       }},
  };
  for (const auto& c : cases) {
    TargetForm form = passing();
    c.edit(form);
    const auto result = project::validate_target(form, stored());
    // The text after the condition is evaluated only on failure, so error() is not called on a
    // result that holds a target.
    ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error();
    c.check(*result);
  }
}

// Leaving the default unstored lets a target without a command mean "use the toolchain's own".
// Being default and being stored are separate questions: a blank command is not the default, yet
// none is stored for it.
TEST(ValidateTarget, ACommandLineIsStoredOnlyWhenItIsNotTheDefault) {
  // The acme default with its placeholders unexpanded. Padding around it makes no difference, but
  // an added " -v" does. Under an unknown toolchain the same text has no default to equal, so it
  // is stored.
  const std::string factory = "{program} -f cbm -o {output} {includes} {defines} {entry}";
  const struct {
    const char* toolchain;
    std::string command;
    bool is_default;
    std::optional<std::string> stored;
  } cases[] = {
      {"acme", factory, true, std::nullopt},
      {"acme", " \t" + factory + "  ", true, std::nullopt},
      {"acme", factory + " -v", false, factory + " -v"},
      {"acme", "  ", false, std::nullopt},
      {"no-such-toolchain", factory, false, factory},
  };
  for (const auto& c : cases) {
    TargetForm form = passing();
    form.toolchain = c.toolchain;
    form.command = c.command;
    // Asked of the form alone, before validation, so the answer does not depend on the stored
    // target.
    EXPECT_EQ(project::command_is_default(form), c.is_default) << c.command;
    const auto result = project::validate_target(form, stored());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->command, c.stored) << c.toolchain << " " << c.command;
  }
}

// An absent value in the form means removed, not unchanged. If the stored values were used as a
// fallback, a user could not delete a disk image, a source or an include path.
TEST(ValidateTarget, AnEmptyFormDropsWhatTheStoredTargetHad) {
  TargetForm form;
  form.name = "demo";
  form.entry = "main.asm";
  form.toolchain = "acme";
  // An entry holding an empty object, which must survive as it is and not be dropped for having no
  // content.
  form.settings["vice-x64sc"] = zqm::json::Value(zqm::json::Object{});
  Target target = stored();
  // Gives the stored target something to lose; without these rows the checks for empty lists would
  // prove nothing.
  target.assets = {{"old.prg", DistributionInputKind::File, std::nullopt}};
  target.source_roots = {"old"};
  const auto result = project::validate_target(form, target);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->distribution, std::nullopt);
  EXPECT_TRUE(result->assets.empty());
  EXPECT_TRUE(result->source_roots.empty());
  EXPECT_EQ(result->command, std::nullopt);
  EXPECT_EQ(result->settings, form.settings);
  // The stored run target is "vice-x64sc", so an empty result shows that the form's empty text
  // replaced it.
  EXPECT_EQ(result->run_target, "");
}

// The way back from the earlier switch to kickassembler. The stored language and dialect belong to
// the old toolchain, so the expected values can only come from the change to acme.
TEST(ValidateTarget, KickAssemblerToAcmeOnAC64TargetTakesAcmesLanguage) {
  Target kick = stored();
  kick.toolchain = "kickassembler";
  kick.language = "6502-assembly";
  kick.dialect = "kickassembler";
  TargetForm form = passing();
  form.toolchain = "acme";
  const auto t = project::validate_target(form, kick);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->toolchain, "acme");
  EXPECT_EQ(t->language, "6502-acme-assembly");
  EXPECT_EQ(t->dialect, "acme");
}

}  // namespace validate_test
