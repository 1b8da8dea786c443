// The target list's check and edits, the active target, toolchain changes, the settings map
// and the Machine page's notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/machines/machine_notes.hpp"
#include "tollix/src/project/project.hpp"

namespace targets_test {

using namespace project;

Target target(std::string name, std::string machine = "c64") {
  Target t;
  t.name = std::move(name);
  t.machine = std::move(machine);
  t.language = "6502-assembly";
  t.dialect = "kickassembler";
  t.toolchain = "kickassembler";
  t.run_target = "vice-x64sc";
  t.entry = "main.asm";
  return t;
}

ProjectManifest manifest_of(const std::vector<std::string>& names, std::string default_target) {
  ProjectManifest m;
  m.name = "game";
  m.default_target = std::move(default_target);
  for (const std::string& name : names) m.targets.push_back(target(name));
  return m;
}

std::vector<std::string> names(const ProjectManifest& m) {
  std::vector<std::string> out;
  for (const Target& t : m.targets) out.push_back(t.name);
  return out;
}

TEST(ManifestCheck, TheFirstFailureInOrder) {
  ProjectManifest version2 = manifest_of({"a"}, "a");
  version2.version = 2;
  const std::pair<ProjectManifest, std::string> cases[] = {
      {version2, "manifest version 2 is not supported (this build reads 1)"},
      {manifest_of({}, "a"), "manifest defines no targets"},
      {manifest_of({"a", "b", "c", "b", "c", "c"}, "a"), "duplicate target name \"b\""},
      {manifest_of({"a", "A"}, "x\"y\\"),
       "default target \"x\\\"y\\\\\" is not in the target list"},
      {manifest_of({"a"}, "a\n"), "default target \"a\\n\" is not in the target list"},
  };
  for (const auto& [m, text] : cases) {
    const auto checked = validate_manifest(m);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error().text(), text);
  }
  EXPECT_TRUE(validate_manifest(manifest_of({"a", "A"}, "A"))) << "names differ by case";
}

TEST(TargetEdits, NamesCopiesAndRefusals) {
  using Edit = ProjectResult<std::string> (*)(ProjectManifest&);
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::string default_target;
    Edit edit;
    std::string result;  // the new name, or the error text
    bool ok;
  } cases[] = {
      {"duplicate with two copies taken",
       {"main", "main copy", "main copy 2"},
       "main",
       [](ProjectManifest& m) { return duplicate_target(m, "main"); },
       "main copy 3",
       true},
      {"duplicate a copy",
       {"main", "main copy"},
       "main",
       [](ProjectManifest& m) { return duplicate_target(m, "main copy"); },
       "main copy copy",
       true},
      {"duplicate an unknown name",
       {"main"},
       "main",
       [](ProjectManifest& m) { return duplicate_target(m, "Main"); },
       "unknown target \"Main\"",
       false},
      {"add target after the default's number",
       {"c64", "c64 2"},
       "c64",
       [](ProjectManifest& m) { return new_target(m); },
       "c64 3",
       true},
      {"add target without a default",
       {"c64"},
       "gone",
       [](ProjectManifest& m) { return new_target(m); },
       "default target \"gone\" is not in the target list",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectManifest m = manifest_of(c.before, c.default_target);
    const ProjectManifest before = m;
    const auto made = c.edit(m);
    if (!c.ok) {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().text(), c.result);
      EXPECT_EQ(m, before);
      continue;
    }
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(*made, c.result);
    EXPECT_EQ(m.targets.back().name, c.result);
    EXPECT_EQ(m.targets.size(), before.targets.size() + 1);
  }
}

TEST(TargetEdits, NewTargetCopiesOnlyTheToolsAndEntry) {
  ProjectManifest m = manifest_of({"c64", "c64 2"}, "c64");
  Target& base = m.targets[0];
  base.run_arguments = "-x";
  base.source_roots = {"inc"};
  base.distribution = Distribution{DistributionFormat::D81, "GAME", "ZQ", std::nullopt};
  base.command = "{java}";
  settings_map::set_str(base.settings, "kickassembler", "jar", zqm::json::Value("/k.jar"));
  base.entry = "src/game.asm";
  ASSERT_TRUE(new_target(m));
  Target expected = target("c64 3");
  expected.entry = "src/game.asm";
  EXPECT_EQ(m.targets.back(), expected);

  // A duplicate takes everything.
  const auto copy = duplicate_target(m, "c64");
  ASSERT_TRUE(copy);
  Target whole = m.targets[0];
  whole.name = "c64 copy";
  EXPECT_EQ(m.targets.back(), whole);
}

TEST(TargetEdits, AddRenameRemoveAndDefault) {
  const std::string spaced = "  x  ";
  ProjectManifest m = manifest_of({"a", "b"}, "a");
  EXPECT_EQ(add_target(m, target("   ")).error().text(), "name cannot be empty or whitespace");
  EXPECT_EQ(add_target(m, target("")).error().text(), "name cannot be empty or whitespace");
  // U+3000, ideographic space, is white space too.
  EXPECT_EQ(add_target(m, target("\xE3\x80\x80")).error().text(),
            "name cannot be empty or whitespace");
  EXPECT_EQ(add_target(m, target("b")).error().text(), "duplicate target name \"b\"");
  ASSERT_TRUE(add_target(m, target(spaced)));
  EXPECT_EQ(names(m), (std::vector<std::string>{"a", "b", spaced}));

  const struct {
    std::string current, edited;
    std::string error;  // empty when it renames
    std::vector<std::string> after;
    std::string default_after;
  } renames[] = {
      {"a", "A", "", {"A", "b", spaced}, "A"},
      {"A", "A", "", {"A", "b", spaced}, "A"},
      {"b", " \t", "name cannot be empty or whitespace", {"A", "b", spaced}, "A"},
      {"a", "c", "unknown target \"a\"", {"A", "b", spaced}, "A"},
      {"b", spaced, "duplicate target name \"  x  \"", {"A", "b", spaced}, "A"},
      {spaced, " y ", "", {"A", "b", " y "}, "A"},
  };
  for (const auto& r : renames) {
    const auto renamed = rename_target(m, r.current, r.edited);
    if (r.error.empty()) {
      ASSERT_TRUE(renamed) << renamed.error().text();
      EXPECT_EQ(*renamed, (std::pair{r.current, r.edited}));
    } else {
      ASSERT_FALSE(renamed);
      EXPECT_EQ(renamed.error().text(), r.error);
    }
    EXPECT_EQ(names(m), r.after) << r.current << " -> " << r.edited;
    EXPECT_EQ(m.default_target, r.default_after);
  }

  EXPECT_EQ(set_default_target(m, "a").error().text(), "unknown target \"a\"");
  ASSERT_TRUE(set_default_target(m, "b"));
  EXPECT_EQ(m.default_target, "b");

  ASSERT_TRUE(remove_target_from(m, "b"));
  EXPECT_EQ(names(m), (std::vector<std::string>{"A", " y "}));
  EXPECT_EQ(m.default_target, "A") << "the first target left becomes the default";
  EXPECT_EQ(remove_target_from(m, "b").error().text(), "unknown target \"b\"");
  ASSERT_TRUE(remove_target_from(m, " y "));
  EXPECT_EQ(remove_target_from(m, "A").error().text(), "cannot remove the last target");
  EXPECT_EQ(names(m), (std::vector<std::string>{"A"}));
}

TEST(TargetEdits, EntryChangesOnlyWhenThePathDiffers) {
  ProjectManifest m = manifest_of({"a"}, "a");
  EXPECT_EQ(set_target_entry(m, "a", "").error().text(), "name cannot be empty or whitespace");
  EXPECT_EQ(set_target_entry(m, "b", "x.asm").error().text(), "unknown target \"b\"");
  EXPECT_EQ(set_target_entry(m, "a", "main.asm"), false);
  EXPECT_EQ(set_target_entry(m, "a", "src/x.asm"), true);
  EXPECT_EQ(set_target_entry(m, "a", "src//x.asm"), false) << "compared by components";
  EXPECT_EQ(m.targets[0].entry, Path("src/x.asm"));
}

TEST(ActiveTarget, SelectAndSwitchWrapAround) {
  OpenProject project{"/p", manifest_of({"a", "b", "c"}, "a")};
  std::optional<std::string> active;
  EXPECT_FALSE(select_target(active, project, "B"));
  EXPECT_FALSE(active);
  const std::pair<std::string, std::string> switches[] = {
      {"c", "a"}, {"a", "b"}, {"b", "c"}, {"gone", "b"}};
  for (const auto& [from, to] : switches) {
    active = from;
    next_target_name(active, project);
    EXPECT_EQ(active, to) << "from " << from;
  }
  ASSERT_TRUE(select_target(active, project, "c"));
  EXPECT_EQ(&active_target_ref(active, project), &project.manifest.targets[2]);
}

TEST(ActiveTargetDeathTest, AMissingActiveTargetStopsTheProgram) {
  OpenProject project{"/p", manifest_of({"a"}, "a")};
  std::optional<std::string> active = "b";
  EXPECT_DEATH(static_cast<void>(active_target_ref(active, project)),
               "active target validated against the manifest");
}

TEST(Toolchains, ChangingTheToolchain) {
  const struct {
    std::string machine, from, to;
    std::string language, dialect;  // expected
  } cases[] = {
      {"c64", "kickassembler", "petcat", "basic", "commodore-basic-v2"},
      {"c64", "kickassembler", "acme", "6502-acme-assembly", "acme"},
      {"mega65", "acme", "petcat", "basic-65", "basic-65"},
      {"amiga", "vasm", "vbcc", "c", "c"},
      {"amiga", "kickassembler", "acme", "6502-assembly", "kickassembler"},
      {"c64", "kickassembler", "kickassembler", "6502-assembly", "kickassembler"},
      {"c64", "kickassembler", "vice-x64sc", "6502-assembly", "kickassembler"},
  };
  for (const auto& c : cases) {
    Target t = target("t", c.machine);
    t.toolchain = c.from;
    settings_map::set_str(t.settings, "acme", "program", zqm::json::Value("/a"));
    const Target changed = with_toolchain(t, c.to);
    Target expected = t;
    expected.toolchain = c.to;
    expected.language = c.language;
    expected.dialect = c.dialect;
    EXPECT_EQ(changed, expected) << c.machine << " " << c.from << " -> " << c.to;
  }
}

TEST(Toolchains, ToolIdsInUse) {
  EXPECT_FALSE(used_toolchains(nullptr));
  OpenProject project{"/p", manifest_of({"a", "b"}, "a")};
  project.manifest.targets[1].toolchain = "acme";
  project.manifest.targets[1].run_target = "kickassembler";
  EXPECT_EQ(used_toolchains(&project),
            (std::vector<std::string>{"kickassembler", "vice-x64sc", "acme"}));
}

TEST(SettingsMap, SetAndClearNeverLeaveAnEmptyObject) {
  using zqm::json::Object;
  using zqm::json::Value;
  SettingsMap s;
  settings_map::set_str(s, "vbcc", "root", Value("/opt/vbcc"));
  settings_map::set_str(s, "vbcc", "ndk", Value("  /ndk  "));
  settings_map::set_str(s, "vbcc", "root", Value("/usr/vbcc"));
  settings_map::set_str(s, "acme", "define", Value("   "));
  s["odd"] = Value("not an object");
  settings_map::set_str(s, "odd", "program", Value("/x"));
  EXPECT_EQ(s.at("vbcc"), Value(Object{{"ndk", "  /ndk  "}, {"root", "/usr/vbcc"}}));
  EXPECT_EQ(s.at("odd"), Value("not an object"));

  const struct {
    std::string tool, key;
    std::optional<std::string> value;
  } reads[] = {
      {"vbcc", "root", "/usr/vbcc"},    {"vbcc", "ndk", "/ndk"},
      {"acme", "define", std::nullopt}, {"vbcc", "libs", std::nullopt},
      {"odd", "program", std::nullopt}, {"none", "root", std::nullopt},
  };
  for (const auto& r : reads)
    EXPECT_EQ(settings_map::get_str(s, r.tool, r.key), r.value) << r.tool << "." << r.key;
  s["vasm"] = Value(Object{{"program", std::uint64_t{7}}});
  EXPECT_EQ(settings_map::get_str(s, "vasm", "program"), std::nullopt) << "not a string";

  settings_map::set_str(s, "vbcc", "root", std::nullopt);
  EXPECT_EQ(s.at("vbcc"), Value(Object{{"ndk", "  /ndk  "}}));
  settings_map::set_str(s, "vbcc", "ndk", std::nullopt);
  settings_map::set_str(s, "acme", "define", std::nullopt);
  settings_map::set_str(s, "odd", "program", std::nullopt);
  EXPECT_FALSE(s.contains("vbcc"));
  EXPECT_FALSE(s.contains("acme"));
  EXPECT_TRUE(s.contains("odd"));
}

TEST(MachineNotes, SavedAndRemovedTexts) {
  EXPECT_EQ(machine_settings::saved_text(" \t My U64\xE2\x80\x83 "),
            "machine \u201cMy U64\u201d saved in shared setup");
  const std::vector<setup_store::SetupMachine> listed = {
      {"m1", "Desk", "c64u"}, {"m2", "Lab", "mega65"}, {"m2", "Later", "mega65"}};
  EXPECT_EQ(machine_settings::removed_text(listed, "m2"),
            "machine \u201cLab\u201d was removed from shared setup");
  EXPECT_EQ(machine_settings::removed_text(listed, "m9"),
            "machine \u201cm9\u201d was removed from shared setup");
  const auto note = assets::not_found_error("/p/gfx/logo.koa");
  EXPECT_EQ(note.text, "asset not found: /p/gfx/logo.koa");
  EXPECT_EQ(note.level, tollix_app::kError);
}

TEST(MachineNotes, TheSameMachineAgreesInEveryField) {
  setup_store::SetupMachine shown{"m1",       "Desk", "apollo",  std::nullopt,
                                  "Work:src", true,   {"a", "b"}};
  using Change = void (*)(setup_store::SetupMachine&);
  const struct {
    const char* what;
    Change change;
    bool same;
  } cases[] = {
      {"unchanged", [](auto&) {}, true},
      {"kind", [](auto& m) { m.kind = "mega65"; }, false},
      {"id", [](auto& m) { m.id = "m2"; }, false},
      {"name by case", [](auto& m) { m.name = "desk"; }, false},
      {"password flag", [](auto& m) { m.has_password = false; }, false},
      {"an address where none was", [](auto& m) { m.address = ""; }, false},
      {"drawer", [](auto& m) { m.drawer = std::nullopt; }, false},
      {"trusts in another order",
       [](auto& m) {
         m.password_trusts = {"b", "a"};
       },
       false},
      {"one trust fewer", [](auto& m) { m.password_trusts.pop_back(); }, false},
  };
  for (const auto& c : cases) {
    setup_store::SetupMachine again = shown;
    c.change(again);
    EXPECT_EQ(machine_settings::same_machine(shown, again), c.same) << c.what;
  }
}

}  // namespace targets_test
