// The settings fields the Settings dialog collects from the toolchains and run targets: the
// whole declaration table in its order, the filter of one target's tools, the Machine page's
// narrowing to the tools a project uses, and the default command lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/settings/target_page.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/settings/settings_drafts.hpp"

namespace tool_fields_test {

using settings::FieldScope;
using settings::ToolFilter;
using toolchains::SettingKind;

// One row as a reader checks it against the declarations: tool, key, label, kind, required.
struct Row {
  std::string tool;
  std::string key;
  std::string label;
  SettingKind kind;
  bool required;
  // The defaulted comparison takes in all five members, so a changed label, kind or required flag
  // fails a table test just as a missing row does.
  friend bool operator==(const Row&, const Row&) = default;
  // GoogleTest prints rows through this when a comparison fails. The kind appears as its
  // enumerator's number, and " required" is added only when the flag is set.
  friend std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.tool << "/" << r.key << " \"" << r.label << "\" kind "
               << static_cast<int>(r.kind) << (r.required ? " required" : "");
  }
};

constexpr SettingKind kFile = SettingKind::File;
constexpr SettingKind kFolder = SettingKind::Folder;
constexpr SettingKind kText = SettingKind::Text;

// Copies each field into a Row, keeping the order it was given and dropping nothing, so a
// comparison of two results checks order and duplicates as well as content.
std::vector<Row> rows(const std::vector<settings::ToolField>& fields) {
  std::vector<Row> out;
  for (const auto& [tool, field] : fields) {
    out.push_back({std::string(tool), std::string(field.key), std::string(field.label), field.kind,
                   field.required});
  }
  return out;
}

// The short form for tests about which fields come back and in what order. The tool is part of
// each entry because keys repeat across tools: "program" alone would not tell acme/program from
// vasm/program.
std::vector<std::string> tool_keys(const std::vector<settings::ToolField>& fields) {
  std::vector<std::string> out;
  for (const auto& [tool, field] : fields)
    out.push_back(std::string(tool) + "/" + std::string(field.key));
  return out;
}

TEST(ToolSettingFields, EveryDeclaredFieldInToolOrderSplitByWhereItIsKept) {
  // Vectors compare element by element, so position counts: a new shared field needs its row at
  // the place where the walk reaches it, within its tool's group. The last column is the required
  // flag.
  const std::vector<Row> shared = {
      {"kickassembler", "jar", "KickAssembler .jar", kFile, true},
      {"kickassembler", "java", "Java runtime (java)", kFile, false},
      {"petcat", "program", "petcat", kFile, false},
      {"acme", "program", "ACME assembler", kFile, false},
      {"vasm", "program", "vasm (m68k, mot syntax)", kFile, false},
      {"vbcc", "program", "vbcc driver (vc)", kFile, false},
      {"vbcc", "root", "vbcc directory (VBCC)", kFolder, false},
      {"vbcc", "ndk", "AmigaOS NDK headers (Include_H)", kFolder, false},
      {"vice-x64sc", "program", "VICE x64sc", kFile, false},
      {"xemu-xmega65", "program", "Xemu xmega65", kFile, false},
      {"mega65-etherload", "program", "MEGA65 etherload", kFile, true},
      {"mega65-etherload", "ftp", "MEGA65 mega65_ftp (for Put Assets)", kFile, false},
      {"amiberry", "program", "Amiberry", kFile, false},
      {"amiberry", "config", "Amiberry config (.uae)", kFile, true},
      {"amiberry", "deploy_dir", "Deploy directory (mounted volume)", kFolder, true},
      {"fs-uae", "program", "FS-UAE", kFile, false},
      {"fs-uae", "config", "FS-UAE config (.fs-uae)", kFile, true},
      {"fs-uae", "deploy_dir", "Deploy directory (mounted volume)", kFolder, true},
      {"fs-uae", "launcher", "FS-UAE Launcher", kFile, false},
      {"winuae", "program", "WinUAE", kFile, false},
      {"winuae", "config", "WinUAE config (.uae)", kFile, true},
      {"winuae", "deploy_dir", "Deploy directory (mounted volume)", kFolder, true},
  };
  // A tool may stand in both lists with different keys: mega65-etherload keeps "program" and "ftp"
  // in the shared one and "machine" here. The ids c64-ultimate and apollo have rows only here, and
  // petcat only in the shared list.
  const std::vector<Row> per_target = {
      {"kickassembler", "define", "Defines", kText, false},
      {"acme", "define", "Defines", kText, false},
      {"vasm", "define", "Defines", kText, false},
      {"vbcc", "define", "Defines", kText, false},
      {"vbcc", "libs", "Link libraries", kText, false},
      {"c64-ultimate", "machine", "C64 Ultimate machine", kText, false},
      {"mega65-etherload", "machine", "MEGA65 machine", kText, false},
      {"apollo", "machine", "Apollo machine", kText, false},
      {"apollo", "drawer", "Deploy drawer", kText, false},
  };
  // An empty filter means no narrowing by tool. The scope alone then divides the declarations, and
  // the two calls together must give both tables in full.
  EXPECT_EQ(rows(settings::tool_setting_fields(FieldScope::Shared, std::nullopt)), shared);
  EXPECT_EQ(rows(settings::tool_setting_fields(FieldScope::PerTarget, std::nullopt)), per_target);
}

TEST(ToolSettingFields, AFilterWalksOnlyItsToolchainAndRunTarget) {
  const struct {
    const char* what;
    FieldScope scope;
    // The first id is matched against toolchains only and the second against run targets only.
    // That is why {"vice-x64sc", "winuae"} gives just the winuae fields, although vice-x64sc has a
    // shared field of its own.
    ToolFilter filter;
    // Expected entries in walk order, the toolchain's before the run target's. An id that matches
    // nothing adds nothing and is no error, so {"ACME", " apollo"}, with its wrong case and
    // leading space, expects an empty list.
    std::vector<std::string> fields;
  } cases[] = {
      {"a target's own fields, toolchain first",
       FieldScope::PerTarget,
       {"acme", "c64-ultimate"},
       {"acme/define", "c64-ultimate/machine"}},
      {"the same tools' locations", FieldScope::Shared, {"acme", "c64-ultimate"}, {"acme/program"}},
      {"a toolchain id no toolchain has: the run target's alone",
       FieldScope::PerTarget,
       {"no-such-toolchain", "apollo"},
       {"apollo/machine", "apollo/drawer"}},
      {"a run target's id as toolchain matches nothing",
       FieldScope::Shared,
       {"vice-x64sc", "winuae"},
       {"winuae/program", "winuae/config", "winuae/deploy_dir"}},
      {"ids are exact", FieldScope::PerTarget, {"ACME", " apollo"}, {}},
      {"the same key of two tools gives two entries",
       FieldScope::PerTarget,
       {"vbcc", "mega65-etherload"},
       {"vbcc/define", "vbcc/libs", "mega65-etherload/machine"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool_keys(settings::tool_setting_fields(c.scope, c.filter)), c.fields) << c.what;
  }
  // The Target page's form may name no toolchain or no run target yet.
  EXPECT_EQ(
      tool_keys(settings::target_setting_fields(FieldScope::PerTarget, std::nullopt, "apollo")),
      (std::vector<std::string>{"apollo/machine", "apollo/drawer"}));
  // The mirror of the case above: with the run target absent, the toolchain's fields still come
  // back. Either half may be missing without emptying the result.
  EXPECT_EQ(tool_keys(settings::target_setting_fields(FieldScope::PerTarget, "acme", std::nullopt)),
            std::vector<std::string>{"acme/define"});
}

// Builds a target in which only the name and the two tool ids vary. The machine stays "amiga" even
// for the target paired with vice-x64sc below, whose fields are still expected, so the choice of
// tools rests on the ids and not on the machine.
project::Target target(std::string name, std::string toolchain, std::string run_target) {
  project::Target t;
  t.name = std::move(name);
  t.machine = "amiga";
  t.toolchain = std::move(toolchain);
  t.run_target = std::move(run_target);
  t.entry = "main.s";
  return t;
}

TEST(ToolchainChoices, AllLocationsWithoutAProjectAndOnlyTheUsedToolsWithOne) {
  // Compared as full rows rather than keys, so without a project the page must show the same
  // labels, kinds and required flags as the unfiltered shared table.
  EXPECT_EQ(rows(target_page::toolchain_choices(nullptr)),
            rows(settings::tool_setting_fields(FieldScope::Shared, std::nullopt)));

  // The target uses two tools, but apollo declares only per-target fields ("machine" and
  // "drawer"). The shared list therefore shrinks to vasm's single program entry.
  project::OpenProject apollo_only{
      "/p", project::ProjectManifest{1, "Deck", "a", {target("a", "vasm", "apollo")}, {}}};
  EXPECT_EQ(tool_keys(target_page::toolchain_choices(&apollo_only)),
            std::vector<std::string>{"vasm/program"})
      << "the Apollo keeps nothing in the shared setup";

  // The targets name vbcc before vasm and fs-uae before vice-x64sc, the reverse of the declaration
  // order in both pairs. A result built by walking the targets would come out in a different order
  // and fail.
  project::OpenProject two{
      "/p",
      project::ProjectManifest{
          1, "Deck", "a", {target("a", "vbcc", "fs-uae"), target("b", "vasm", "vice-x64sc")}, {}}};
  EXPECT_EQ(tool_keys(target_page::toolchain_choices(&two)),
            (std::vector<std::string>{"vasm/program", "vbcc/program", "vbcc/root", "vbcc/ndk",
                                      "vice-x64sc/program", "fs-uae/program", "fs-uae/config",
                                      "fs-uae/deploy_dir", "fs-uae/launcher"}))
      << "in tool order, not in the order the targets name them";
}

TEST(DefaultCommandLine, EachToolchainsTemplateAndNothingForAnUnknownId) {
  // An empty line means there is no template. "vice-x64sc" is a run target's id and has none, and
  // "Acme" differs from "acme" only in case, which is enough to miss.
  const struct {
    const char* toolchain;
    const char* line;
  } cases[] = {
      {"kickassembler", "{java} -jar {jar} {entry} -o {output} {defines}"},
      {"petcat", "{program} {version} -o {output} -- {entry}"},
      {"acme", "{program} -f cbm -o {output} {includes} {defines} {entry}"},
      {"vasm", "{program} -quiet -Fhunkexe -o {output} {includes} {defines} {entry}"},
      {"vbcc", "{program} +{config} -o {output} {includes} {ndk} {defines} {entry} {libs}"},
      {"vice-x64sc", ""},
      {"Acme", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settings::default_command_line(c.toolchain), c.line) << c.toolchain;
}

TEST(TextSettingValue, TheTrimmedTextOrNothingWhenBlank) {
  const struct {
    const char* typed;
    // No value means the setting is to be absent, which differs from an empty string. Blank input
    // of spaces, tabs or line feeds gives none, while inner spaces survive, as in "A B".
    std::optional<zqm::json::Value> value;
  } cases[] = {
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"\t\n", std::nullopt},
      {"  DEBUG=1  ", zqm::json::Value("DEBUG=1")},
      {"A B", zqm::json::Value("A B")},
  };
  for (const auto& c : cases) {
    // The brackets in the failure text make blank input visible, since three of the cases hold
    // nothing but whitespace or no character at all.
    EXPECT_EQ(machine_settings::text_setting_value(c.typed), c.value) << "[" << c.typed << "]";
  }
}

}  // namespace tool_fields_test
