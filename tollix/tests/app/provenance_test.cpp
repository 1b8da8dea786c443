/*
 * Checks small functions that turn state into what the window shows or sends, most of them through
 * tables of inputs and expected answers. The first half covers where a setting's value comes from:
 * a shared value, a location Tollix recorded, the chosen or default machine, or a built-in
 * default, each paired with the phrase that names its source. The rest covers wheel scrolling,
 * program names, the flags of a wizard step, template choice and the wrapping of messages. The
 * tests share no state, and those that look at files make their own temporary folder.
 */
#include "tollix/src/machines/provenance.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tollix/src/app/view_messages.hpp"
#include "zqm-core/tests/temp_home.hpp"

namespace provenance_test {

namespace fs = std::filesystem;
using machine_settings::SourcedValue;
using Opt = std::optional<std::string>;

SourcedValue sourced(std::string value, std::string_view source) {
  return {std::move(value), std::string(source)};
}

// The order is the shared value if it is considered and not blank, then the recorded location,
// then the fallback, and otherwise nothing. A shared value comes back trimmed: "  /opt/acme\t"
// gives "/opt/acme". A recorded location that is missing still wins over the fallback, as the last
// case shows with "x".
TEST(ToolSourceText, FirstRuleThatAppliesAndBlankSharedValuesDoNotCount) {
  zqm_test::TempFolder folder;
  // An empty file is enough to count as installed, because the test is whether the path exists.
  // The path in gone is never written, so it is missing inside a folder that is otherwise real.
  const std::string installed = folder.write("tools/acme", "").string();
  const std::string gone = (folder.path() / "tools/vasm").string();
  const struct {
    bool consider_shared;
    Opt shared;
    Opt recorded;
    Opt fallback;
    std::optional<SourcedValue> expected;
  } cases[] = {
      {true, "  /opt/acme\t", installed, {}, sourced("/opt/acme", "From shared tool settings")},
      {true, "   ", installed, {}, sourced(installed, "Installed by Tollix")},
      // U+3000 and U+00A0 are white space too.
      {true, "\u3000\u00a0", gone, {}, sourced(gone, "Recorded by Tollix — missing; run refuses")},
      {true, {}, {}, {}, std::nullopt},
      {true, "", {}, "Personal:Sources", sourced("Personal:Sources", "Tollix's default")},
      // The Machine page: its own text box shows the draft, so the draft never counts here.
      {false,
       "Work:Games",
       {},
       "Personal:Sources",
       sourced("Personal:Sources", "Tollix's default")},
      {false, "/opt/acme", installed, {}, sourced(installed, "Installed by Tollix")},
      {false, "/opt/acme", {}, {}, std::nullopt},
      {false, "/opt/acme", gone, "x", sourced(gone, "Recorded by Tollix — missing; run refuses")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        machine_settings::tool_source_text(c.consider_shared, c.shared, c.recorded, c.fallback),
        c.expected)
        << c.consider_shared << " [" << c.shared.value_or("-") << "] " << c.recorded.value_or("-");
  }
}

TEST(ToolSourceText, RecordedLocationIsLookedAtEachTime) {
  zqm_test::TempFolder folder;
  const auto kick = folder.write("KickAss/KickAss.jar", "jar");
  const Opt recorded = kick.string();
  EXPECT_EQ(machine_settings::tool_source_text(true, {}, recorded, {}),
            sourced(kick.string(), "Installed by Tollix"));
  // The arguments stay the same and only the disk changes, so a remembered answer from the first
  // call would fail here.
  fs::remove(kick);
  EXPECT_EQ(machine_settings::tool_source_text(true, {}, recorded, {}),
            sourced(kick.string(), "Recorded by Tollix — missing; run refuses"));
}

// The fourth value is the machine's address, left out here because these cases are about drawers
// alone.
setup_store::SetupMachine machine(std::string id, std::string name, std::string kind, Opt drawer) {
  return {std::move(id), std::move(name), std::move(kind), std::nullopt, std::move(drawer)};
}

// A name is trimmed and compared without regard to case, and it must belong to a machine of the
// tool's kind. Without a name the kind's default machine is used. A machine without a drawer, or
// no usable default, leads to the built-in drawer for the Apollo only; for the MEGA65 and the C64
// Ultimate the answer is then nothing.
TEST(RunTargetSourceText, NamedMachineThenTheKindsDefaultThenTheBuiltInDrawer) {
  setup_store::SetupDocument setup;
  setup.machines = {
      machine("a1", "Vampire Desk", "apollo", "Work:Games"),
      machine("a2", "Spare", "apollo", std::nullopt),
      machine("a3", "ÉTUDE", "apollo", "Etude:Src"),
      machine("m1", "Mega", "mega65", "SD:Demos"),
      machine("u1", "Ultimate", "c64u", std::nullopt),
  };
  // Defaults map a kind to a machine's id, not to its name. The two copies below keep the same
  // machines and differ only here: one has no default and the other points to an id that no
  // machine has, and both must end at the built-in drawer.
  setup.defaults = {{"apollo", "a1"}};
  setup_store::SetupDocument no_default = setup;
  no_default.defaults.clear();
  setup_store::SetupDocument stale_default = setup;
  stale_default.defaults = {{"apollo", "removed"}};

  const auto from_machine = [](std::string drawer) {
    return sourced(std::move(drawer), "From selected shared machine");
  };
  const auto built_in = sourced("Personal:Sources", "Tollix's default");
  const struct {
    const setup_store::SetupDocument* setup;
    std::string tool;
    Opt selected;
    std::optional<SourcedValue> expected;
  } cases[] = {
      {&setup, "apollo", "Vampire Desk", from_machine("Work:Games")},
      {&setup, "apollo", "  vampire DESK\t", from_machine("Work:Games")},
      // Lower-casing is Unicode's, not ASCII's.
      {&setup, "apollo", "étude", from_machine("Etude:Src")},
      // A machine that is gone, or of another kind, shows nothing, not the default.
      {&setup, "apollo", "Old Vampire", std::nullopt},
      {&setup, "apollo", "Mega", std::nullopt},
      {&setup, "apollo", std::nullopt, from_machine("Work:Games")},
      {&setup, "apollo", " ", from_machine("Work:Games")},
      {&setup, "apollo", "Spare", built_in},
      {&no_default, "apollo", std::nullopt, built_in},
      {&stale_default, "apollo", std::nullopt, built_in},
      {&setup, "mega65-etherload", "MEGA", from_machine("SD:Demos")},
      {&setup, "mega65-etherload", std::nullopt, std::nullopt},
      {&setup, "c64-ultimate", "Ultimate", std::nullopt},
      {&setup, "vice-x64sc", "Vampire Desk", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(machine_settings::run_target_source_text(*c.setup, c.tool, c.selected, "drawer"),
              c.expected)
        << c.tool << " [" << c.selected.value_or("-") << "]";
  }
}

// With no machine selected, each lookup goes through the kind's default. The Ultimate has an
// address and no drawer and the MEGA65 the reverse, so a mix-up of the two fields would show as a
// value where nothing is expected. "program" is not something a machine supplies, so it gives
// nothing.
TEST(RunTargetSourceText, AddressAndHostAreTheMachinesAddressNotItsDrawer) {
  setup_store::SetupDocument setup;
  setup.machines = {{"u1", "Desk", "c64u", "192.168.1.64", std::nullopt},
                    {"m1", "Mega", "mega65", std::nullopt, "SD:Demos"}};
  setup.defaults = {{"c64u", "u1"}, {"mega65", "m1"}};
  const struct {
    std::string tool;
    std::string field;
    std::optional<SourcedValue> expected;
  } cases[] = {
      {"c64-ultimate", "host", sourced("192.168.1.64", "From selected shared machine")},
      {"c64-ultimate", "address", sourced("192.168.1.64", "From selected shared machine")},
      {"c64-ultimate", "drawer", std::nullopt},
      {"mega65-etherload", "address", std::nullopt},
      {"mega65-etherload", "program", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(machine_settings::run_target_source_text(setup, c.tool, std::nullopt, c.field),
              c.expected)
        << c.tool << " " << c.field;
  }
}

TEST(DefaultApolloDrawer, IsPersonalSources) {
  EXPECT_EQ(machines::default_apollo_drawer(), "Personal:Sources");
}

// The two axes are added and the sign is turned round. One line on each axis gives -(1 + 1) * 60 =
// -120, and pixels count as they are: -(3 - 5.5) = 2.5.
TEST(SidebarTabsWheel, BothAxesCountAndALineIsSixtyPixels) {
  using Unit = toolkit::ScrollDelta::Unit;
  const struct {
    toolkit::ScrollDelta delta;
    float offset;
  } cases[] = {
      {{Unit::Lines, 0, -1}, 60},
      {{Unit::Pixels, 0, -1}, 1},
      {{Unit::Lines, 1, 1}, -120},
      {{Unit::Pixels, 3, -5.5f}, 2.5f},
  };
  for (const auto& c : cases) {
    const auto m = tollix_app::view_messages::sidebar_tabs_wheeled(c.delta);
    const auto* scroll = std::get_if<tollix_app::message::ScrollSidebarTabs>(&m);
    // The pointer is null when the message is of another type, so this has to stop the test before
    // the amount is read.
    ASSERT_NE(scroll, nullptr);
    EXPECT_FLOAT_EQ(scroll->amount, c.offset) << c.delta.x << " " << c.delta.y;
  }
}

// Only a lower-case .app ending is dropped; Foo.APP and emu.exe keep theirs. A path whose last
// part names nothing, such as "/" or one ending in "..", is shown whole. Bytes that are not UTF-8
// become U+FFFD. The literal with \xff is split in two because the hex escape would otherwise take
// in the digits 64 as well.
TEST(ProgramDisplayName, FileNameOrBundleNameOrTheWholePath) {
  const struct {
    fs::path path;
    std::string shown;
  } cases[] = {
      {"/Applications/Foo.app", "Foo"},
      {"/Applications/Foo.app/", "Foo"},
      {"/Applications/Foo.APP", "Foo.APP"},
      {"/opt/winuae/emu.exe", "emu.exe"},
      {"x64sc", "x64sc"},
      {"/opt/vice/./x64sc", "x64sc"},
      {"/", "/"},
      {"/opt/tools/..", "/opt/tools/.."},
      {"/opt/x\xff"
       "64sc",
       "x\uFFFD64sc"},
      {"/opt/\xfe/..", "/opt/\uFFFD/.."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tools::program_display_name(c.path), c.shown) << c.path;
  }
}

// The flags stand in the order found, broken, blocked. Step 0 counts languages and the runtime,
// step 1 emulators and front ends, step 2 hardware. A secondary row cannot make a step count as
// found, yet it can make it broken, as the NotIt front end shows.
TEST(RowSummary, FlagsOfTheRowsOnTheStep) {
  namespace st = discovery::tool_state;
  using setup_wizard::RowSummary;
  using setup_wizard::ToolRole;
  using setup_wizard::WizardToolRow;
  // Sets only the three things the summary is tested on; the rest of the row keeps its defaults.
  const auto row = [](discovery::ToolState state, ToolRole role, bool secondary) {
    WizardToolRow made;
    made.setup_row.role = role;
    made.state = std::move(state);
    made.secondary = secondary;
    return made;
  };
  const struct {
    std::string what;
    std::vector<WizardToolRow> rows;
    std::uint8_t step;
    RowSummary expected;
  } cases[] = {
      {"only a secondary row is ready", {row(st::Ok{}, ToolRole::Language, true)}, 0, {}},
      {"a primary row found",
       {row(st::Found{}, ToolRole::Language, false)},
       0,
       {true, false, false}},
      {"the Java runtime missing is not a block",
       {row(st::NoJava{}, ToolRole::Runtime, false)},
       0,
       {}},
      {"KickAssembler waiting for Java",
       {row(st::NoJava{}, ToolRole::Language, false)},
       0,
       {false, false, true}},
      {"missing and too old are neither broken nor blocked",
       {row(st::Missing{}, ToolRole::Emulator, false),
        row(st::TooOld{}, ToolRole::Emulator, false)},
       1,
       {}},
      {"blocked and broken",
       {row(st::Blocked{"quarantined"}, ToolRole::Emulator, false),
        row(st::NotIt{}, ToolRole::FrontEnd, true)},
       1,
       {false, true, true}},
      {"companion tools belong to the emulators",
       {row(st::Ok{}, ToolRole::FrontEnd, false), row(st::Broken{}, ToolRole::Emulator, false)},
       1,
       {true, true, false}},
      {"rows of other steps do not count",
       {row(st::Ok{}, ToolRole::Emulator, false), row(st::Broken{}, ToolRole::Runtime, false),
        row(st::Blocked{"x"}, ToolRole::Language, false)},
       2,
       {}},
      {"real hardware", {row(st::Found{}, ToolRole::Hardware, false)}, 2, {true, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setup_wizard::row_summary(c.rows, c.step), c.expected) << c.what;
  }
}

TEST(ProjectTemplateChoice, FirstTemplateOfThatNameAndNoOtherName) {
  const std::vector<std::string> names = {"C64 assembly", "MEGA65 BASIC", "C64 assembly"};
  const auto m = tollix_app::view_messages::project_template_chosen(names, "MEGA65 BASIC");
  const auto* chosen = std::get_if<tollix_app::message::SelectProjectTemplate>(&m);
  ASSERT_NE(chosen, nullptr);
  // The message carries a position and not the name. With "C64 assembly" at 0 and at 2, the lookup
  // below gives 0, so a later template of the same name cannot be reached by name.
  EXPECT_EQ(chosen->index, 1u);
  EXPECT_EQ(tollix_app::view_messages::template_index(names, "C64 assembly"), 0u);

  // In this style the child process starts the test program afresh and runs just this test up to
  // the death check, which avoids forking a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The name differs only in case, which shows that the comparison is exact. The cast discards the
  // result, as the call is made only to see the process end with that text on stderr.
  EXPECT_DEATH(static_cast<void>(tollix_app::view_messages::template_index(names, "c64 assembly")),
               "dropdown selections come from the template registry");
}

TEST(ViewMessages, MachineFieldAndPointerMove) {
  const auto edited = tollix_app::view_messages::tool_machine_edited("apollo", std::nullopt);
  const auto* setting = std::get_if<tollix_app::message::TargetSettingEdited>(&edited);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->tool, "apollo");
  EXPECT_EQ(setting->field, "machine");
  // No machine chosen becomes an empty text, because the setting message has no way to say that a
  // value is absent.
  EXPECT_EQ(setting->text, "");

  const auto moved = tollix_app::view_messages::editor_pointer_moved({12.5f, 40});
  const auto* editor = std::get_if<tollix_app::message::Editor>(&moved);
  ASSERT_NE(editor, nullptr);
  // The editor's message travels inside the workbench's, so two variants have to be opened, one
  // after the other.
  const auto* pointer = std::get_if<editor_app::message::PointerMoved>(&editor->message);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->position, (toolkit::Point{12.5f, 40}));
}

}  // namespace provenance_test
