// The Settings dialog: drafts built from a shared setup, the changed tool fields kept exact,
// the tool rows' messages, the Target page's field messages and their picks, and opening,
// paging, saving, dismissing and a captured Escape.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view_messages.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/settings/tollix_config.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/messages/settings.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace settings_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::SettingsPage;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;
using zqm::json::Value;

// The display name is derived from the id, so "bare" becomes "bare name" in the rows checked
// later. The id is used twice and therefore copied, while the address and drawer are moved.
setup_store::SetupMachine machine(std::string id, std::optional<std::string> address,
                                  std::optional<std::string> drawer) {
  return {id, id + " name", "apollo", std::move(address), std::move(drawer), false};
}

// Most tests here open the dialog on a setup document built in memory, so they need no setup file.
// A test that needs one sets shared_setup_path or breaks the setup first, then sends the messages
// the menu would send.
class SettingsDialog : public tollix_test::WorkbenchTest {
 public:
  using WorkbenchTest::wb;

  // The message through the update, then whatever its tasks answer, each the same way.
  void run(WorkbenchMessage m) {
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  // Only the message's own arm; what its task would answer is returned.
  std::vector<WorkbenchMessage> answers(WorkbenchMessage m) {
    // One step of run without the recursion: the tasks are carried out, but their answers are
    // handed back instead of being delivered, so a test can inspect what a picker replied.
    return runner_.run(tollix_app::update(wb(), std::move(m)));
  }
  fs::path game() const { return home_ / "game"; }
  // Sets the project in memory only. The folder is not created either, so tests that expect a
  // project file to be saved create it themselves.
  void open_project() {
    project::Target target;
    target.name = target.machine = "c64";
    target.toolchain = "acme";
    target.entry = "main.asm";
    wb().project =
        project::OpenProject{game(), project::ProjectManifest{1, "Game", "c64", {target}, {}}};
    wb().active_target = "c64";
  }
  // The dialog opened on a shared setup the test makes.
  void open_dialog(std::uint8_t page = 255, setup_store::SetupDocument setup = {}) {
    // 255 stands for no particular page and leaves the current one in place; the paging test
    // checks this.
    settings::open_with_setup(wb(), page, std::move(setup));
  }
  // Replaces whatever form the dialog has with a known one and opens the dialog first if it is
  // closed. The returned reference points into wb().settings, so it must not be used after a Save,
  // a Dismiss or a reset has ended that record.
  target_page::TargetForm& with_form() {
    if (!wb().settings) open_dialog();
    target_page::TargetForm form;
    form.name = "c64";
    form.entry = "src/main.asm";
    form.toolchain = "acme";
    form.distribution = target_page::DistributionForm{"D64", "GAME", "ZQ", ""};
    wb().settings->target_form = form;
    return *wb().settings->target_form;
  }
  settings::SettingsDrafts& drafts() { return *wb().settings; }
  // Returns a copy, so a status kept by a test does not change with the next message.
  std::optional<StatusLine> status() const { return wb_->status; }
};

TEST_F(SettingsDialog, DraftsComeFromTheSharedSetupAndTheGlobalSettings) {
  setup_store::SetupDocument setup;
  setup.tools["acme"].fields["program"] = Value("/opt/acme");
  setup.tools["acme"].fields["path"] = Value("/opt/undeclared");  // no tool has this field
  setup.tools["acme"].managed["program"] = "/managed/acme";
  // A tool with nothing but a managed location must not show up in the drafts, so "vice" is
  // missing from the expected settings below.
  setup.tools["vice"].managed["x64sc"] = "/managed/x64sc";  // a managed location only
  setup.machines = {machine("bare", std::nullopt, std::nullopt),
                    machine("full", "10.0.0.5", "Work:Src")};
  tollix_config::TollixConfig globals;
  globals.projects_dir = "/home/me/Projects";
  globals.offer_betas = true;
  // The theme to return to is passed separately as "neon"; this value would show up in
  // theme_before if the drafts took it from the global settings.
  globals.theme = "ignored";

  const settings::SettingsDrafts d =
      settings::build_drafts(globals, nullptr, std::nullopt, "neon", {}, setup);
  EXPECT_FALSE(d.target_form);
  EXPECT_FALSE(d.manifest_before);
  EXPECT_FALSE(d.active_target_before);
  EXPECT_EQ(d.project_name, "");
  EXPECT_EQ(d.theme_before, "neon");
  EXPECT_EQ(d.projects_dir, "/home/me/Projects");
  EXPECT_EQ(d.check_for_updates, std::nullopt) << "absent in the file: unset";
  EXPECT_EQ(d.offer_betas, true);
  // Of the four locations set above, one survives: "path" is not declared by the tool, and the two
  // managed ones are not the user's own.
  const settings::ToolSettings tools{{"acme", {{"program", Value("/opt/acme")}}}};
  EXPECT_EQ(d.tool_settings, tools) << "the user's declared fields only";
  // The loaded copy is the baseline that edits are compared with. It starts equal to the drafts,
  // which is why the set of edited fields starts empty.
  EXPECT_EQ(d.tool_settings_loaded, tools);
  EXPECT_TRUE(d.edited_tool_fields.empty());
  EXPECT_FALSE(d.general_changed || d.project_changed);
  const auto& rows = d.machine_page.rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name_draft, "bare name");
  // A machine without an address or drawer gets empty text in its drafts, since the inputs edit
  // plain strings.
  EXPECT_EQ(rows[0].address_draft, "");
  EXPECT_EQ(rows[0].drawer_draft, "");
  EXPECT_EQ(rows[1].machine.id, "full");
  EXPECT_EQ(rows[1].address_draft, "10.0.0.5");
  EXPECT_EQ(rows[1].drawer_draft, "Work:Src");
  EXPECT_TRUE(rows[1].password_draft.empty());
  EXPECT_EQ(d.machine_page.new_kind, setup_store::MachineKind::c64u);
  EXPECT_FALSE(d.machine_page.pending_removal || d.machine_page.status);

  EXPECT_TRUE(
      settings::build_drafts({}, nullptr, std::nullopt, "", {}, {}).machine_page.rows.empty());

  open_project();
  // With a project, its manifest and active target are also kept as they were at opening; Dismiss
  // puts these back.
  const auto with_project =
      settings::build_drafts({}, &*wb().project, wb().active_target, "", {}, {});
  EXPECT_EQ(with_project.project_name, "Game");
  EXPECT_EQ(with_project.manifest_before, wb().project->manifest);
  EXPECT_EQ(with_project.active_target_before, "c64");
}

TEST_F(SettingsDialog, ChangedToolFieldsHoldExactlyTheFieldsThatDiffer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row gives the saved value, the edits in order, and whether the field must count as
  // changed after the last edit. The number rows show that the kind matters as well as the value:
  // 1 as unsigned and 1.0 differ.
  const struct {
    const char* what;
    std::optional<Value> saved;
    std::vector<std::optional<Value>> edits;  // none: the field removed
    bool changed;
  } cases[] = {
      {"typed and deleted again where the setup had nothing",
       std::nullopt,
       {Value("/x"), std::nullopt},
       false},
      {"edited back to the saved value",
       Value("/opt/acme"),
       {Value("/b"), Value("/opt/acme")},
       false},
      {"letter case only", Value("/opt/ACME"), {Value("/opt/acme")}, true},
      {"unsigned 1 against floating 1.0", Value(std::uint64_t{1}), {Value(1.0)}, true},
      {"signed 1 against unsigned 1", Value(std::int64_t{1}), {Value(std::uint64_t{1})}, true},
      {"the same number kind and value", Value(std::int64_t{1}), {Value(std::int64_t{1})}, false},
      {"NaN is never equal", Value(nan), {Value(nan)}, true},
      {"a saved value removed", Value("/opt/acme"), {std::nullopt}, true},
  };
  for (const auto& c : cases) {
    settings::SettingsDrafts d;
    // With no saved value the baseline has no entry for the tool at all, so the first row also
    // covers a tool the setup does not know.
    if (c.saved) d.tool_settings_loaded["acme"]["path"] = *c.saved;
    d.tool_settings = d.tool_settings_loaded;
    for (const auto& edit : c.edits) {
      if (edit) {
        d.tool_settings["acme"]["path"] = *edit;
      } else {
        d.tool_settings["acme"].erase("path");
      }
      // Called after each edit, because the set has to shrink as well as grow. In the first row
      // "/x" adds the pair, and removing the field again takes it out, since both sides then have
      // no value.
      settings::track_tool_field_change(d, "acme", "path");
    }
    EXPECT_EQ(d.edited_tool_fields.contains({"acme", "path"}), c.changed) << c.what;
  }

  // Through the Machine page's row: typing, then clearing with spaces.
  open_dialog();
  run(message::ToolSettingEdited{"acme", "path", "  /usr/bin/acme "});
  EXPECT_EQ(drafts().tool_settings["acme"]["path"], Value("/usr/bin/acme")) << "trimmed";
  EXPECT_TRUE(drafts().edited_tool_fields.contains({"acme", "path"}));
  // U+3000 is the ideographic space, so trimming has to know Unicode blanks and not just ASCII
  // ones.
  run(message::ToolSettingEdited{"acme", "path", " \u3000"});
  // Removing a tool's last field removes the tool's entry too. The check uses contains because
  // indexing would create the entry again.
  EXPECT_FALSE(drafts().tool_settings.contains("acme")) << "blank removes the field";
  EXPECT_TRUE(drafts().edited_tool_fields.empty());
  EXPECT_FALSE(drafts().project_changed) << "tool locations are not project settings";
}

TEST_F(SettingsDialog, MachineAndTargetRowsSendTheirOwnMessages) {
  // The flag picks the family: false gives the messages for the shared tool locations, true those
  // for the target's own settings. The tool and field travel along unchanged.
  const WorkbenchMessage machine_browse =
      machine_settings::browse_message(false, "acme", "program");
  const WorkbenchMessage target_browse = machine_settings::browse_message(true, "acme", "program");
  const auto* tool = std::get_if<message::BrowseToolSetting>(&machine_browse);
  const auto* own = std::get_if<message::BrowseTargetSetting>(&target_browse);
  ASSERT_TRUE(tool && own);
  // Joining the two strings checks both members in one comparison.
  EXPECT_EQ(tool->tool + tool->field, "acmeprogram");
  EXPECT_EQ(own->tool + own->field, "acmeprogram");
  const WorkbenchMessage machine_text = machine_settings::tool_message(false, "acme", "path", "a");
  const WorkbenchMessage target_text = machine_settings::tool_message(true, "acme", "path", "a");
  EXPECT_TRUE(std::holds_alternative<message::ToolSettingEdited>(machine_text));
  EXPECT_TRUE(std::holds_alternative<message::TargetSettingEdited>(target_text));

  // Each picker answers its own family, with the tool and field it was opened for.
  const auto machine_answer = answers(machine_browse);
  // Taken with answers so the pickers' replies can be examined before any of them reaches the
  // drafts.
  const auto target_answer = answers(target_browse);
  ASSERT_EQ(machine_answer.size(), 1u);
  ASSERT_EQ(target_answer.size(), 1u);
  const auto* tool_picked = std::get_if<message::ToolSettingPicked>(&machine_answer[0]);
  const auto* own_picked = std::get_if<message::TargetSettingPicked>(&target_answer[0]);
  ASSERT_TRUE(tool_picked && own_picked);
  EXPECT_EQ(tool_picked->tool + tool_picked->field, "acmeprogram");
  EXPECT_EQ(own_picked->tool + own_picked->field, "acmeprogram");
  EXPECT_FALSE(own_picked->path) << "the stand-in loop cancels every picker";
}

// The Machine page as text: each row's unsaved name, address, drawer and password, then the
// Add machine row's kind, name and address.
std::string machine_page(const settings::SettingsDrafts& d) {
  std::string out;
  const settings::MachinePageDrafts& page = d.machine_page;
  // Each row ends in "; " and its four texts are separated by bars, so an untouched machine
  // without address or drawer prints as "lab name|||; ".
  for (const auto& row : page.rows) {
    out += row.name_draft + "|" + row.address_draft + "|" + row.drawer_draft + "|" +
           std::string(row.password_draft.reveal()) + "; ";
  }
  return out + "add " + std::string(setup_store::kind_key(page.new_kind)) + "|" + page.new_name +
         "|" + page.new_address;
}

TEST_F(SettingsDialog, MachinePageInputsEditOnlyTheUnsavedTextsOfTheRowTheyWereMadeFor) {
  namespace vm = tollix_app::view_messages;
  using Field = tollix_app::machine_edit::RowField;
  setup_store::SetupDocument setup;
  setup.machines = {machine("desk", "10.0.0.5", "Work:Src"), machine("lab", std::nullopt, {})};
  // Copied before the dialog gets the setup, to show at the end that typing changed the drafts and
  // not the machines they were built from.
  const auto on_disk = setup.machines;
  open_dialog(2, setup);
  const struct {
    const char* what;
    WorkbenchMessage typed;
    const char* page;
  } steps[] = {
      {"a new name", vm::MachineFieldInput{"desk", Field::Name}("Bench"),
       "Bench|10.0.0.5|Work:Src|; lab name|||; add c64u||"},
      {"the address after the name changed still finds the row by its machine's id",
       vm::MachineFieldInput{"desk", Field::Address}("10.0.0.9"),
       "Bench|10.0.0.9|Work:Src|; lab name|||; add c64u||"},
      {"the unsaved name is no id", vm::MachineFieldInput{"Bench", Field::Address}("1.1.1.1"),
       "Bench|10.0.0.9|Work:Src|; lab name|||; add c64u||"},
      {"a drawer", vm::MachineFieldInput{"lab", Field::Drawer}("Personal:Sources"),
       "Bench|10.0.0.9|Work:Src|; lab name||Personal:Sources|; add c64u||"},
      {"a password", vm::MachinePasswordInput{"lab"}("hunter2"),
       "Bench|10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add c64u||"},
      {"the whole text, spaces kept", vm::MachineFieldInput{"desk", Field::Name}(" Be "),
       " Be |10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add c64u||"},
      {"the new machine's name", vm::new_machine_name_edited("Spare"),
       " Be |10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add c64u|Spare|"},
      {"the new machine's address", vm::new_machine_address_edited("10.0.0.7"),
       " Be |10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add c64u|Spare|10.0.0.7"},
      {"a kind", vm::new_machine_kind_chosen("MEGA65"),
       " Be |10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add mega65|Spare|10.0.0.7"},
      {"no kind of that name", vm::new_machine_kind_chosen("Amiga"),
       " Be |10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add mega65|Spare|10.0.0.7"},
      {"the Apollo", vm::new_machine_kind_chosen("Apollo"),
       " Be |10.0.0.9|Work:Src|; lab name||Personal:Sources|hunter2; add apollo|Spare|10.0.0.7"},
  };
  // The steps build on each other in one open dialog, so each expected page also shows that
  // earlier texts survived. Reordering the rows means recomputing the strings after them.
  for (const auto& step : steps) {
    run(step.typed);
    EXPECT_EQ(machine_page(drafts()), step.page) << step.what;
  }
  EXPECT_EQ(drafts().setup.machines, on_disk) << "nothing reaches the shared setup";
  EXPECT_FALSE(status());

  // A tool location typed as spaces only removes the unsaved entry, on either page.
  run(vm::ToolFieldInput{"acme", "path", false}("/usr/bin/acme"));
  EXPECT_EQ(drafts().tool_settings["acme"]["path"], Value("/usr/bin/acme"));
  run(vm::ToolFieldInput{"acme", "path", false}("   "));
  EXPECT_FALSE(drafts().tool_settings.contains("acme"));
  // The dialog is already open, so this only puts a form into it; the machine rows and tool
  // settings stay.
  target_page::TargetForm& form = with_form();
  run(vm::ToolFieldInput{"acme", "path", true}("/opt/acme"));
  EXPECT_TRUE(form.settings.contains("acme"));
  run(vm::ToolFieldInput{"acme", "path", true}("   "));
  EXPECT_FALSE(form.settings.contains("acme"));

  // This destroys the record that form refers to, so the reference is not used from here on.
  wb().settings.reset();
  run(vm::MachineFieldInput{"desk", Field::Name}("X"));
  EXPECT_FALSE(wb().settings) << "closed: dropped";
  EXPECT_FALSE(status());
}

TEST_F(SettingsDialog, FieldMessagesDropWhenClosedAndMarkWithoutAForm) {
  // One message for each field of the Target page under test, plus the project name. The same list
  // runs twice: with the dialog closed, and with it open but without a form.
  const std::vector<WorkbenchMessage> fields = {
      message::TargetEntryEdited{"a.asm"},
      message::DiskFormatSelected{"D81"},
      message::DiskNameEdited{"NAME"},
      message::DiskIdEdited{"AB"},
      message::ProgramNameEdited{"PRG"},
      message::ToolchainSelected{"kickassembler"},
      message::RunTargetSelected{"vice-x64sc"},
      message::RunArgumentsEdited{"-warp"},
      message::CommandLineEdited{"acme x"},
      message::ResetCommandLine{},
      message::TargetSettingEdited{"acme", "path", "/a"},
      message::ProjectNameEdited{"New"},
  };
  for (const auto& m : fields) {
    run(m);
    EXPECT_FALSE(wb().settings) << "closed: dropped, " << m.index();
    EXPECT_FALSE(status()) << m.index();
  }
  for (const auto& m : fields) {
    // Reopened for each message so that project_changed starts out false and the mark can be put
    // down to that one message. With no project open there is no target form.
    open_dialog();
    ASSERT_FALSE(drafts().target_form);
    run(m);
    EXPECT_TRUE(drafts().project_changed) << m.index();
    wb().settings.reset();
  }
}

TEST_F(SettingsDialog, TargetPageFieldsChangeTheForm) {
  open_project();
  target_page::TargetForm& form = with_form();
  // An old notice is planted so that the entry edit has something to clear.
  form.notice = "an earlier problem";
  run(message::TargetEntryEdited{"src/other.asm"});
  EXPECT_EQ(form.entry, "src/other.asm");
  EXPECT_FALSE(form.notice) << "an entry edit clears the form's error";

  form.command = "acme --my-own {entry}";
  run(message::ToolchainSelected{"kickassembler"});
  EXPECT_EQ(form.toolchain, "kickassembler");
  EXPECT_EQ(form.command, "acme --my-own {entry}") << "an edited command line survives";

  // Assigned directly and not through ToolchainSelected, so the command line is left alone until
  // the reset looks up the default of this unknown name.
  form.toolchain = "no-such-toolchain";
  run(message::ResetCommandLine{});
  EXPECT_EQ(form.command, "") << "an unknown toolchain has no default";
  form.toolchain = "acme";
  run(message::ResetCommandLine{});
  EXPECT_EQ(form.command, "{program} -f cbm -o {output} {includes} {defines} {entry}");
  // Blanks around the default do not make it an edited line. The comparison ignores them, so the
  // switch still replaces the text, here with the empty default of an unknown toolchain.
  form.command = "  " + form.command + "\t";
  run(message::ToolchainSelected{"no-such-toolchain"});
  EXPECT_EQ(form.command, "") << "an untouched default follows the toolchain";

  // The target keeps its settings as one JSON object per tool. Clearing the only field drops the
  // whole object, not just the key.
  form.settings["acme"] = Value(zqm::json::Object{{"path", Value("/opt/acme")}});
  run(message::TargetSettingEdited{"acme", "path", "   "});
  EXPECT_FALSE(form.settings.contains("acme")) << "spaces remove the setting";
  run(message::TargetSettingEdited{"acme", "path", " /usr/bin/acme "});
  EXPECT_EQ(form.settings["acme"], Value(zqm::json::Object{{"path", Value("/usr/bin/acme")}}));

  form.distribution.reset();
  const target_page::TargetForm before = form;
  // Earlier edits have already raised the flag, so it is lowered here to show that the disk name
  // message raises it even though the form stays equal.
  drafts().project_changed = false;
  run(message::DiskNameEdited{"NAME"});
  EXPECT_EQ(form, before) << "no distribution part: the disk name goes nowhere";
  EXPECT_TRUE(drafts().project_changed) << "the common rule marks all the same";
}

// A command line still at its toolchain's default follows a switch of toolchain; one the user
// changed stays as typed.
TEST_F(SettingsDialog, AnEditedCommandLineSurvivesAToolchainSwitch) {
  // The expected texts come from the same lookup the application offers, so the cases hold when a
  // default command line changes.
  const std::string acme = settings::default_command_line("acme");
  const std::string kick = settings::default_command_line("kickassembler");
  const struct {
    const char* what;
    std::string from;
    std::string command;
    std::string to;
    std::string after;
  } cases[] = {
      {"the default", "acme", acme, "kickassembler", kick},
      {"the default with blanks around it", "acme", "  " + acme + "\t", "kickassembler", kick},
      {"an edited line", "acme", acme + " -v", "kickassembler", acme + " -v"},
      {"a line emptied by the user", "acme", "", "kickassembler", ""},
      {"another toolchain's default", "acme", kick, "vasm", kick},
      {"a toolchain no adapter has: the line counts as changed", "no-such-toolchain", "", "acme",
       ""},
  };
  open_project();
  // The line is compared with the default of the toolchain being left, not with defaults in
  // general: the kickassembler default under acme counts as the user's own text. An empty line
  // under acme also stays empty, because acme's default is not empty.
  for (const auto& c : cases) {
    target_page::TargetForm& form = with_form();
    // Set without messages, since selecting the toolchain through one could already rewrite the
    // command line that the case wants to start from.
    form.toolchain = c.from;
    form.command = c.command;
    run(message::ToolchainSelected{c.to});
    EXPECT_EQ(form.toolchain, c.to) << c.what;
    EXPECT_EQ(form.command, c.after) << c.what;
  }
}

TEST_F(SettingsDialog, PickedPathsAreStoredRelativeToTheProjectFolder) {
  open_project();
  const fs::path work = home_ / "work";
  // The project lies two levels below home, which gives targets at one and two steps up: work /
  // "lib" is "../lib" and home_ / "x" is "../../x".
  const fs::path root = work / "game";
  wb().project->folder = root;
  target_page::TargetForm& form = with_form();
  // Row id 7 is the address for the picker answers below; an answer finds its row by this id and
  // not by its position.
  form.include_paths = {{"", 7}};
  for (const fs::path& folder :
       {root / "include", root / "data", root / "disk", work / "lib", home_ / "x"})
    fs::create_directories(folder);
  // Neither file is created, so how an entry is stored does not depend on the file being there.
  const fs::path inside = root / "src" / "main.asm";
  const fs::path outside = "/elsewhere/lib/macros.asm";

  // The entry drops the project folder's prefix and keeps any other path as picked.
  run(message::TargetEntryPicked{inside});
  EXPECT_EQ(form.entry, "src/main.asm");
  run(message::TargetEntryPicked{outside});
  EXPECT_EQ(form.entry, outside.native());
  run(message::TargetEntryPicked{std::nullopt});
  EXPECT_EQ(form.entry, outside.native()) << "a cancelled picker changes nothing";

  // Include folders and distribution inputs are made canonical, then relative with ".."
  // steps wherever they lie: two absolute paths here always share the root.
  const struct {
    // Several spellings of a folder must give one stored text: a "." step or a trailing slash
    // still ends as "include", and root / ".." / "lib" ends as "../lib". The project folder itself
    // becomes "." and not an empty text.
    fs::path picked;
    const char* stored;
  } includes[] = {
      {root / "include", "include"}, {root / "." / "include" / "", "include"},
      {work / "lib", "../lib"},      {root / ".." / "lib", "../lib"},
      {home_ / "x", "../../x"},      {root, "."},
  };
  for (const auto& c : includes) {
    run(message::IncludePaths{include_paths::IncludeFolderPicked{c.picked, 7}});
    EXPECT_EQ(form.include_paths[0].text, c.stored) << c.picked;
  }
  run(message::IncludePaths{include_paths::IncludeFolderPicked{std::nullopt, 7}});
  EXPECT_EQ(form.include_paths[0].text, ".") << "a cancelled picker changes nothing";
  run(message::IncludePaths{include_paths::IncludeFolderPicked{root / "include", 99}});
  EXPECT_EQ(form.include_paths[0].text, ".") << "an answer for a row that is gone finds nothing";

  const fs::path far = home_ / "x" / "y.bin";
  // Two names differing in case, and a file outside the project, in one answer. Each becomes a row
  // of its own, with the relative path as source and the bare file name as name.
  run(message::DistributionInputs{distribution_inputs::DistributionFilesPicked{
      std::vector<fs::path>{root / "data" / "Title.bin", root / "data" / "title.bin", far}}});
  ASSERT_EQ(form.assets.size(), 3u) << "names differing in case are two rows";
  EXPECT_EQ(form.assets[0].source, fs::path("data/Title.bin"));
  EXPECT_EQ(form.assets[0].name, "Title.bin");
  EXPECT_EQ(form.assets[2].source, fs::path("../../x/y.bin"));
  EXPECT_EQ(form.assets[2].name, "y.bin");
  // Ids grow in the order the rows are added, so later messages can name a row even after moves
  // and removals.
  EXPECT_LT(form.assets[0].id, form.assets[1].id);
  run(message::DistributionInputs{distribution_inputs::DistributionFolderPicked{root / "disk"}});
  // Picking the project folder is allowed and gives ".", just as for include folders.
  run(message::DistributionInputs{distribution_inputs::DistributionFolderPicked{root}});
  ASSERT_EQ(form.assets.size(), 5u);
  EXPECT_EQ(form.assets[3].source, fs::path("disk"));
  EXPECT_EQ(form.assets[3].kind, project::DistributionInputKind::FolderContents);
  EXPECT_EQ(form.assets[3].name, "");
  EXPECT_EQ(form.assets[4].source, fs::path(".")) << "the project folder itself";

  // Through a link, the canonical form counts.
  fs::create_directory_symlink(work / "lib", root / "linked");
  run(message::IncludePaths{include_paths::IncludeFolderPicked{root / "linked", 7}});
  EXPECT_EQ(form.include_paths[0].text, "../lib");

  // Unlike the entry and the include folders, this path is not made relative, so it is compared in
  // its native form.
  run(message::TargetSettingPicked{"acme", "program", outside});
  EXPECT_EQ(form.settings["acme"], Value(zqm::json::Object{{"program", Value(outside.native())}}))
      << "a tool setting keeps the path as picked";
}

TEST_F(SettingsDialog, PickersOpenWithTheirTitlesAndStartFolders) {
  open_project();
  target_page::TargetForm& form = with_form();
  const fs::path absolute = home_ / "libs";
  // The three rows cover the choices for the start folder: an empty text starts in the project
  // folder, an absolute path is used as it is, and "inc" is joined to the project folder.
  form.include_paths = {{"", 3}, {absolute.native(), 4}, {"inc", 5}};
  tollix_test::Picker picker;
  // An absent dialog means that nothing may open. Note that browsing for "path" of acme opens
  // nothing because no tool declares that field, while the text messages elsewhere in these tests
  // accept the same name.
  const struct {
    const char* what;
    WorkbenchMessage browse;
    std::optional<toolkit::FileDialog> dialog;
  } cases[] = {
      {"empty include row", message::IncludePaths{include_paths::BrowseIncludeRow{3}},
       toolkit::FileDialog{toolkit::PickKind::Folder, "Choose include search folder", game(),
                           std::nullopt}},
      {"absolute include row", message::IncludePaths{include_paths::BrowseIncludeRow{4}},
       toolkit::FileDialog{toolkit::PickKind::Folder, "Choose include search folder", absolute,
                           std::nullopt}},
      {"relative include row", message::IncludePaths{include_paths::BrowseIncludeRow{5}},
       toolkit::FileDialog{toolkit::PickKind::Folder, "Choose include search folder",
                           game() / "inc", std::nullopt}},
      {"include row that is gone", message::IncludePaths{include_paths::BrowseIncludeRow{6}},
       std::nullopt},
      {"entry", message::BrowseTargetEntry{},
       toolkit::FileDialog{toolkit::PickKind::OpenFile, "Choose entry source", game(),
                           std::nullopt}},
      {"files", message::DistributionInputs{distribution_inputs::AddDistributionFiles{}},
       toolkit::FileDialog{toolkit::PickKind::OpenFiles, "Add distribution files", game(),
                           std::nullopt}},
      {"folder contents",
       message::DistributionInputs{distribution_inputs::AddDistributionFolderContents{}},
       toolkit::FileDialog{toolkit::PickKind::Folder, "Add distribution folder contents", game(),
                           std::nullopt}},
      {"a file field", message::BrowseTargetSetting{"acme", "program"},
       toolkit::FileDialog{toolkit::PickKind::OpenFile, "ACME assembler", std::nullopt,
                           std::nullopt}},
      {"a text field", message::BrowseTargetSetting{"acme", "define"}, std::nullopt},
      {"a field no tool has", message::BrowseToolSetting{"acme", "path"}, std::nullopt},
      {"an unknown tool", message::BrowseToolSetting{"nosuch", "program"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The recorder is shared by the cases, so it is emptied first; otherwise a dialog from the
    // case before would be counted here.
    picker.shown.clear();
    // The answers are dropped on purpose: the case is about which dialog opens, and the form must
    // stay the same for the cases that follow.
    static_cast<void>(picker.run(tollix_app::update(wb(), WorkbenchMessage(c.browse))));
    if (!c.dialog) {
      EXPECT_TRUE(picker.shown.empty()) << c.what;
      continue;
    }
    // Has to stop the test on failure, because the checks below index the first dialog.
    ASSERT_EQ(picker.shown.size(), 1u) << c.what;
    EXPECT_EQ(picker.shown[0].kind, c.dialog->kind) << c.what;
    EXPECT_EQ(picker.shown[0].title, c.dialog->title) << c.what;
    EXPECT_EQ(picker.shown[0].start_folder, c.dialog->start_folder) << c.what;
  }
}

TEST_F(SettingsDialog, APickThatIsNoValidTextIsRefused) {
  open_project();
  // The escape ends before the dot, as that is no hex digit. In UTF-8 the byte E9 opens a
  // three-byte sequence, and the dot after it cannot continue one, so the name is invalid.
  const fs::path broken = game() / "caf\xe9.asm";  // Latin-1, not UTF-8
  const struct {
    const char* what;
    WorkbenchMessage picked;
  } cases[] = {
      {"entry", message::TargetEntryPicked{broken}},
      {"files", message::DistributionInputs{distribution_inputs::DistributionFilesPicked{
                    std::vector<fs::path>{game() / "fine.bin", broken}}}},
      {"folder",
       message::DistributionInputs{distribution_inputs::DistributionFolderPicked{broken}}},
      {"include path", message::IncludePaths{include_paths::IncludeFolderPicked{broken, 7}}},
      {"target setting", message::TargetSettingPicked{"acme", "program", broken}},
  };
  for (const auto& c : cases) {
    // A fresh dialog per case lets the form start without a notice and project_changed start out
    // false.
    wb().settings.reset();
    target_page::TargetForm& form = with_form();
    form.include_paths = {{"inc", 7}};
    // Copied after the include row is set, so the comparison covers the row that the include case
    // aims at. In the files case it also shows that the valid fine.bin is not added when its
    // neighbour is refused.
    target_page::TargetForm expected = form;
    run(c.picked);
    ASSERT_TRUE(form.notice) << c.what;
    EXPECT_NE(form.notice->find("not valid UTF-8"), std::string::npos) << c.what;
    // The wording is tested only in part above, so the actual notice is copied over and the whole
    // form can then be compared for any other change.
    expected.notice = form.notice;
    EXPECT_EQ(form, expected) << c.what << ": nothing else changes";
    EXPECT_FALSE(drafts().project_changed) << c.what;
  }

  // The baseline and the drafts start out equal, so an empty set of edited fields afterwards shows
  // that the refused path was not counted as an edit.
  drafts().tool_settings_loaded["acme"]["path"] = Value("/opt/acme");
  drafts().tool_settings = drafts().tool_settings_loaded;
  run(message::ToolSettingPicked{"acme", "path", broken});
  EXPECT_EQ(drafts().tool_settings["acme"]["path"], Value("/opt/acme"));
  EXPECT_TRUE(drafts().edited_tool_fields.empty());
  // A shared tool location belongs to no target form, so its refusal goes to the status line
  // instead of a form's notice.
  ASSERT_TRUE(status());
  EXPECT_EQ(status()->level, tollix_app::kError);
  run(message::ToolSettingPicked{"acme", "path", fs::path("/usr/bin/acme")});
  EXPECT_EQ(drafts().tool_settings["acme"]["path"], Value("/usr/bin/acme"));
  EXPECT_TRUE(drafts().edited_tool_fields.contains({"acme", "path"}));
}

TEST_F(SettingsDialog, RowMovesAtTheEndsChangeNothing) {
  open_project();
  target_page::TargetForm& form = with_form();
  form.include_paths = {{"a", 1}, {"b", 2}};
  form.assets = {{"x.bin", "X", 11, project::DistributionInputKind::File},
                 {"y.bin", "Y", 12, project::DistributionInputKind::File}};
  const target_page::TargetForm before = form;
  // In the move messages true means up and false down. The first row cannot go up, the last cannot
  // go down, and id 99 belongs to no row.
  const std::vector<WorkbenchMessage> nothing = {
      message::IncludePaths{include_paths::MoveIncludeRow{1, true}},
      message::IncludePaths{include_paths::MoveIncludeRow{2, false}},
      message::IncludePaths{include_paths::MoveIncludeRow{99, true}},
      message::IncludePaths{include_paths::EditIncludeRow{99, "gone"}},
      message::DistributionInputs{distribution_inputs::MoveAssetRow{11, true}},
      message::DistributionInputs{distribution_inputs::MoveAssetRow{12, false}},
      message::DistributionInputs{distribution_inputs::RemoveAssetRow{99}},
  };
  for (const auto& m : nothing) {
    run(m);
    EXPECT_EQ(form, before) << m.index();
    // A message that changes nothing must not mark the project either, or Save would write a file
    // with no edit behind it.
    EXPECT_FALSE(drafts().project_changed) << m.index();
  }
  // Row 1 going down puts "b" first. This shows that the messages above did nothing because of the
  // position and not because moving fails.
  run(message::IncludePaths{include_paths::MoveIncludeRow{1, false}});
  EXPECT_EQ(form.include_paths[0].text, "b");
  EXPECT_TRUE(drafts().project_changed);
  run(message::DistributionInputs{distribution_inputs::MoveAssetRow{12, true}});
  EXPECT_EQ(form.assets[0].name, "Y");
  run(message::IncludePaths{include_paths::AddIncludeRow{}});
  // A new row goes to the end with empty text; the index below depends on the size checked here.
  ASSERT_EQ(form.include_paths.size(), 3u);
  EXPECT_EQ(form.include_paths[2].text, "");
}

TEST_F(SettingsDialog, AddTwiceAndRemoveTheFirstLeavesTheSecondId) {
  open_project();
  target_page::TargetForm& form = with_form();
  form.notice = "an earlier refusal";
  run(message::IncludePaths{include_paths::AddIncludeRow{}});
  run(message::IncludePaths{include_paths::AddIncludeRow{}});
  ASSERT_EQ(form.include_paths.size(), 2u);
  // Read before the removal, after which the second row takes over index 0.
  const std::uint64_t second = form.include_paths[1].id;
  EXPECT_LT(form.include_paths[0].id, second);
  run(message::IncludePaths{include_paths::RemoveIncludeRow{form.include_paths[0].id}});
  // The surviving row keeps the id it was given, so an edit or picker answer already on its way to
  // it still arrives at the right row.
  EXPECT_EQ(form.include_paths, (std::vector<target_page::IncludeRow>{{"", second}}));
  EXPECT_FALSE(form.notice) << "a row edit clears the notice";
  EXPECT_TRUE(drafts().project_changed);
  run(message::IncludePaths{include_paths::EditIncludeRow{second, "  lib  "}});
  EXPECT_EQ(form.include_paths[0].text, "  lib  ") << "kept as typed";
}

TEST_F(SettingsDialog, SaveWaitsForARunningBuildAndReopensWhenToolsCannotBeWritten) {
  open_project();
  open_dialog();
  run(message::ProjectNameEdited{"Renamed"});
  // The build is only marked as running; no process is started. Save looks at this status before
  // it touches the drafts or the manifest.
  wb().build.status = build::BuildStatus::Running;
  // A copy for comparison, to show that the refused Save did not apply the new project name.
  const project::ProjectManifest manifest = wb().project->manifest;
  run(message::SaveSettings{});
  EXPECT_EQ(status(),
            (StatusLine{"build in progress — save after it finishes", tollix_app::kWarning}));
  ASSERT_TRUE(wb().settings) << "the dialog stays open";
  EXPECT_EQ(drafts().project_name, "Renamed");
  EXPECT_EQ(wb().project->manifest, manifest);

  wb().build.status = build::BuildStatus::Idle;
  run(message::ToolSettingEdited{"acme", "path", "/usr/bin/acme"});
  // A folder where the lock file goes: the update cannot take the lock.
  wb().shared_setup_path = home_ / "shared-setup.json";
  const fs::path lock = wb().shared_setup_path.string() + ".lock";
  // Opening a directory for writing fails with the system's "Is a directory" error, which is the
  // reason quoted in the status text below.
  fs::create_directories(lock);
  run(message::SaveSettings{});
  EXPECT_EQ(status(), (StatusLine{"could not write the setup file " +
                                      wb().shared_setup_path.string() + ": Is a directory",
                                  tollix_app::kError}));
  ASSERT_TRUE(wb().settings) << "the dialog opens again with the same drafts";
  EXPECT_EQ(drafts().tool_settings["acme"]["path"], Value("/usr/bin/acme"));
  EXPECT_EQ(drafts().project_name, "Renamed");

  // The directory is empty, so a plain remove is enough. The next Save then creates its lock file
  // there and works from the kept drafts, with nothing typed again.
  fs::remove(lock);
  run(message::SaveSettings{});
  EXPECT_FALSE(wb().settings);
  const auto setup = setup_store::load(wb().shared_setup_path);
  ASSERT_TRUE(setup) << setup.error().text();
  EXPECT_EQ(setup_store::tool_setting(*setup, "acme", "path"), "/usr/bin/acme");
}

// Reads raw bytes, so a rewrite that merely changes the layout would still count as a difference.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SettingsDialog, SaveChangesTheFileAsItIsNowAndOnlyWhenItDiffers) {
  wb().shared_setup_path = home_ / "shared-setup.json";
  const fs::path& shared = wb().shared_setup_path;
  // After the dialog opened, another product wrote the same location, beside its own keys.
  auto opened = setup_store::parse_document(R"({"tools": {"acme": {"program": "/old"}}})");
  ASSERT_TRUE(opened);
  // The dialog works from "/old" while the file already has "/usr/bin/acme". The typed value
  // therefore counts as edited against the drafts, yet makes no difference when applied to the
  // file.
  open_dialog(255, std::move(*opened));
  std::ofstream(shared) << R"({"future": {"kept": true},
      "tools": {"acme": {"program": "/usr/bin/acme"}, "vasm": {"program": "/v"}}})";
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(shared, an_hour_ago);
  const std::string before = read_file(shared);
  run(message::ToolSettingEdited{"acme", "program", "/usr/bin/acme"});
  run(message::SaveSettings{});
  // Save still reports success, because an edit was there to save and the file holds it. That
  // differs from a Save without edited fields, which leaves the status line alone.
  EXPECT_EQ(status(), (StatusLine{"shared tool settings saved", tollix_app::kInfo}));
  EXPECT_EQ(read_file(shared), before);
  EXPECT_EQ(fs::last_write_time(shared), an_hour_ago) << "nothing differed: nothing written";

  auto current = setup_store::load(shared);
  ASSERT_TRUE(current);
  open_dialog(255, std::move(*current));
  // Now the value really differs from the file. Save changes this one field in the current
  // document, so the other tool and the unknown "future" key come through.
  run(message::ToolSettingEdited{"acme", "program", "/opt/acme"});
  run(message::SaveSettings{});
  auto after = setup_store::load(shared);
  ASSERT_TRUE(after) << after.error().text();
  EXPECT_EQ(setup_store::tool_setting(*after, "acme", "program"), "/opt/acme");
  EXPECT_EQ(setup_store::tool_setting(*after, "vasm", "program"), "/v");
  EXPECT_TRUE(read_file(shared).contains("\"kept\": true")) << read_file(shared);
}

TEST_F(SettingsDialog, DismissPutsManifestActiveTargetAndThemeBack) {
  open_project();
  const project::ProjectManifest manifest = wb().project->manifest;
  const std::string theme = wb().theme.name;
  std::string other;
  // Takes any built-in theme other than the one in force, so the test does not depend on which
  // theme is the default.
  for (const auto& t : theme::builtin_themes()) {
    if (t.name != theme) other = t.name;
  }
  ASSERT_FALSE(other.empty());
  // The state to return to is captured before the dialog opens and compared in full after Dismiss.
  const editor_app::EditorSettings editor = editor_host::focused_syntax(*wb().editor);
  open_dialog();

  // What the Project page, the General page and the Editor page preview while the dialog is
  // open.
  auto added = project::duplicate_target(wb().project->manifest, "c64");
  // The manifest is changed in place and the new target's name is returned. The edit is thus live
  // in the workbench while the dialog is open, and Dismiss has to undo it.
  ASSERT_TRUE(added);
  wb().active_target = *added;
  editor_app::apply_theme_by_name(*wb().editor, other);
  // The editor and the workbench each hold a theme, so the preview has to set both, and both are
  // checked after Dismiss.
  wb().theme = wb().editor->theme;
  ASSERT_EQ(wb().theme.name, other);
  editor_app::EditorSettings previewed = editor;
  previewed.wrap = !editor.wrap;
  previewed.indent_width = editor.indent_width + 2;
  previewed.show_menu_bar = !editor.show_menu_bar;
  editor_host::apply_settings(*wb().editor, previewed);
  // Makes sure the preview took effect; without a difference here, the equality after Dismiss
  // would prove nothing.
  ASSERT_NE(editor_host::focused_syntax(*wb().editor), editor);

  run(message::DismissSettings{});
  EXPECT_FALSE(wb().settings);
  EXPECT_EQ(wb().project->manifest, manifest);
  EXPECT_EQ(wb().active_target, "c64");
  EXPECT_EQ(wb().theme.name, theme);
  EXPECT_EQ(wb().editor->theme.name, theme);
  EXPECT_EQ(editor_host::focused_syntax(*wb().editor), editor);
  EXPECT_EQ(stored().theme, theme) << "the session is saved";
  EXPECT_FALSE(fs::exists(game() / "vessmer-project.json")) << "Dismiss writes no draft";

  // The active target comes back even when the target list did not change.
  wb().project->manifest.targets.push_back(wb().project->manifest.targets[0]);
  wb().project->manifest.targets[1].name = "second";
  open_dialog();
  wb().active_target = "second";
  run(message::DismissSettings{});
  EXPECT_EQ(wb().active_target, "c64");
}

TEST_F(SettingsDialog, AnAddedTargetIsWrittenBySaveAndForgottenByDismiss) {
  open_project();
  // open_project names the folder without creating it, and Save needs it to write the project
  // file.
  fs::create_directories(game());
  const project::ProjectManifest manifest = wb().project->manifest;

  open_dialog(3);
  ASSERT_TRUE(drafts().target_form) << "the active target's form";
  // The new target goes straight into the open project's manifest and not into a draft, so the
  // size changes before any Save.
  run(message::AddTarget{});
  ASSERT_EQ(wb().project->manifest.targets.size(), 2u);
  run(message::DismissSettings{});
  EXPECT_EQ(wb().project->manifest, manifest) << "Dismiss undoes the list edit";
  EXPECT_FALSE(fs::exists(game() / "vessmer-project.json"));

  open_dialog(3);
  run(message::AddTarget{});
  run(message::SaveSettings{});
  EXPECT_FALSE(wb().settings);
  EXPECT_EQ(status(), (StatusLine{"project settings saved", tollix_app::kInfo}));
  // Read back from disk, because the manifest in memory had the second target even before Save.
  const auto written = project::load_folder(game());
  ASSERT_TRUE(written) << written.error().text();
  ASSERT_EQ(written->manifest.targets.size(), 2u);
  EXPECT_EQ(written->manifest.targets[1].name, "c64 2");
}

TEST_F(SettingsDialog, SaveAppliesTheProjectNameAndTheFormOrWritesNothing) {
  // The first two rows each spoil one input, and neither value may be stored: a good project name
  // is not written when the entry is blank. In the quoted target name the escape takes exactly
  // four hex digits, so the "c" after it belongs to "c64".
  const struct {
    const char* name;
    const char* entry;
    StatusLine status;
    const char* stored_name;  // null: nothing written
  } cases[] = {
      {"   ", "main.asm", {"name cannot be empty or whitespace", tollix_app::kError}, nullptr},
      {"Game",
       " \t",
       {"target \u201Cc64\u201D needs an entry source; nothing was saved", tollix_app::kError},
       nullptr},
      {"  Space Game  ",
       " src/game.asm ",
       {"project settings saved", tollix_app::kInfo},
       "Space Game"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh home, so a project file left by one case cannot satisfy the
    // next.
    SetUp();
    open_project();
    fs::create_directories(game());
    open_dialog(4);
    ASSERT_TRUE(drafts().target_form);
    run(message::ProjectNameEdited{c.name});
    run(message::TargetEntryEdited{c.entry});
    run(message::SaveSettings{});
    EXPECT_EQ(status(), c.status) << c.name;
    const auto written = project::load_folder(game());
    ASSERT_TRUE(written) << written.error().text();
    // Loading a folder without a project file succeeds as well, so success alone says nothing;
    // this flag tells whether a file was really there.
    EXPECT_EQ(written->manifest_on_disk, c.stored_name != nullptr) << c.name;
    if (c.stored_name) {
      EXPECT_EQ(written->manifest.name, c.stored_name) << "project names are stored trimmed";
      EXPECT_EQ(written->manifest.targets[0].entry, "src/game.asm");
      // Save must leave the project in memory the same as the one on disk, including the trimmed
      // name and entry.
      EXPECT_EQ(wb().project->manifest, written->manifest);
    }
    TearDown();
  }
}

TEST_F(SettingsDialog, OpeningAndPaging) {
  const std::string unreadable = break_shared_setup();
  // An unreadable setup keeps the dialog from opening at all, while a missing file, as tried next,
  // counts as an empty setup.
  run(message::OpenSettings{4});
  EXPECT_FALSE(wb().settings);
  EXPECT_EQ(status(), (StatusLine{unreadable, tollix_app::kError}));
  fs::remove(wb().shared_setup_path);
  run(message::OpenSettings{4});
  ASSERT_TRUE(wb().settings) << "no setup file: an empty one";
  EXPECT_EQ(wb().settings_page, SettingsPage::General) << "no project: no Target page";

  open_dialog(4);
  EXPECT_EQ(wb().settings_page, SettingsPage::General) << "no project: no Target page";
  open_dialog(2);
  EXPECT_EQ(wb().settings_page, SettingsPage::Machine);
  // The page was set to Machine just above, so staying there shows that 255 keeps the current page
  // and does not fall back to General.
  open_dialog(255);
  EXPECT_EQ(wb().settings_page, SettingsPage::Machine) << "255 keeps the page";

  // Down from Machine steps over Project and Target without a project and leaves the range.
  const auto key = [](toolkit::NamedKey k) {
    toolkit::KeyPressed pressed;
    pressed.key = toolkit::Key::named(k);
    pressed.modified_key = pressed.key;
    return message::Event{toolkit::Event{toolkit::KeyboardEvent{std::move(pressed)}}};
  };
  run(key(toolkit::NamedKey::ArrowDown));
  // With Project and Target skipped there is nothing further down, so the move is dropped and does
  // not wrap to the first page.
  EXPECT_EQ(wb().settings_page, SettingsPage::Machine);
  run(key(toolkit::NamedKey::ArrowUp));
  EXPECT_EQ(wb().settings_page, SettingsPage::Editor);
  open_project();
  // The arrow up above left the dialog on Editor, so the page is put back before the same arrow
  // down is tried with a project.
  wb().settings_page = SettingsPage::Machine;
  drafts().rename = project::PendingRename{"c64", "c6"};
  run(key(toolkit::NamedKey::ArrowDown));
  EXPECT_EQ(wb().settings_page, SettingsPage::Project);
  EXPECT_FALSE(drafts().rename) << "a page change drops the rename";
}

TEST_F(SettingsDialog, ACapturedEscape) {
  // The rename field had it: the rename goes, the dialog stays; the next Escape closes it.
  open_project();
  open_dialog();
  drafts().rename = project::PendingRename{"c64", "c6"};
  // One Escape undoes one thing, the innermost first: a pending rename takes it before the dialog
  // does.
  run(message::EscapeInWidget{});
  ASSERT_TRUE(wb().settings);
  EXPECT_FALSE(drafts().rename);
  run(message::EscapeInWidget{});
  EXPECT_FALSE(wb().settings);

  // The Explorer's name field had it: the field goes, and with no File Manager pane nothing
  // else happens.
  wb().explorer_edit = tollix_app::NamePrompt{tollix_app::NamePromptKind::Rename,
                                              game() / "main.asm", "mai", std::nullopt};
  // Cleared so that the check below can tell whether this Escape put anything on the status line.
  wb().status.reset();
  // An empty result means that the Escape led to no further message; the name field itself is
  // cleared by the update directly.
  EXPECT_TRUE(answers(message::EscapeInWidget{}).empty());
  EXPECT_FALSE(wb().explorer_edit);
  EXPECT_FALSE(status());
  // The setup wizard keeps no state yet, so it is never open to take the Escape.
}

}  // namespace settings_test
