// The setup wizard's session and the machine setup's arms, driven through the update. The
// shared setup, the tool search and the compiler lookup are answered by sources the test makes;
// the findings and samples are the test's own. An emulator program the test writes is started
// and must be reaped once it exits.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/app/setup/setup_wizard.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/tests/app/support.hpp"
#include "tollix/tests/app/wizard_sources.hpp"

#include <sys/stat.h>

namespace setup_wizard_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace st = discovery::tool_state;
using setup::WizardToolRow;
using setup_wizard::ToolRole;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;
using zqm::json::Value;

using tollix_test::FakeSources;

// A row of the tool's "program" setting in the given part.
WizardToolRow finding(std::string_view tool, ToolRole role, discovery::ToolState state) {
  // Callers vary only the tool, the role and the state. The same tool can therefore appear once as
  // a Language row and once as an Emulator row, which the cases that filter by role depend on.
  return WizardToolRow{setup::SetupToolRow{tool, "program", "", "", role}, std::move(state),
                       discovery::known_tool(tool, "program"), setup::version_note::Nothing{}};
}
using Rows = std::vector<WizardToolRow>;

// Wraps the press in the nested event types so that it enters through the update like other
// messages, and the update decides which layer gets it. No modifiers are set, so modified_key is
// simply the same key.
message::Event key(toolkit::NamedKey k) {
  toolkit::KeyPressed pressed;
  pressed.key = toolkit::Key::named(k);
  pressed.modified_key = pressed.key;
  return message::Event{toolkit::Event{toolkit::KeyboardEvent{std::move(pressed)}}};
}

// The fixture and the code under test share one FakeSources object. A test can change an answer
// between two messages and read afterwards what was asked, such as the searched paths or the
// number of compiler lookups.
class Wizard : public tollix_test::WorkbenchTest {
 protected:
  // The base set-up has to run first, because the path below is built from home_ and stored in the
  // workbench.
  void SetUp() override {
    WorkbenchTest::SetUp();
    sources_ = std::make_shared<FakeSources>();
    setup::use_sources_for_tests(sources_);
    wb().shared_setup_path = home_ / "shared.json";
  }
  // The override is set by a free function and belongs to no workbench, so it would outlive this
  // test. Passing nullptr puts the system's own sources back for whatever runs next in the
  // process.
  void TearDown() override {
    setup::use_sources_for_tests(nullptr);
    WorkbenchTest::TearDown();
  }
  // Applies a message and then its follow-ups depth first: each follow-up is run together with
  // everything it leads to before its next sibling. When the outermost call returns, no message is
  // left over, so tests can check the state at once.
  void run(WorkbenchMessage m) {
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  // Dereferences without a check, so a wizard must be open. Tests assert on kind() first, which
  // gives nullopt for a closed wizard and so checks in one step that a wizard is open and which
  // one it is.
  setup::SetupWizard& wizard() { return *wb().setup_wizard; }
  std::optional<std::string> kind() const {
    if (!wb_->setup_wizard) return std::nullopt;
    return wb_->setup_wizard->kind;
  }
  // Puts the chooser straight into the workbench state instead of opening it by a message, so each
  // test picks its own ticks and their order.
  void chooser(setup::ChooserKinds kinds) {
    wb().setup_chooser = tollix_app::SetupChooser{std::move(kinds), {}, false};
  }

  // Its document is an optional: an empty one makes the shared setup unreadable, while a default
  // SetupDocument is a readable setup with nothing in it.
  std::shared_ptr<FakeSources> sources_;
};

TEST_F(Wizard, OneKindOpensWithItsSearchAndNothingPending) {
  // The machines' texts come from the kinds' default machines, not from tool fields.
  sources_->document->tools["c64-ultimate"].fields["host"] = Value("old.lan");
  // The white space around the host shows that texts are trimmed: "  c64u.lan \t" becomes
  // "c64u.lan", and the tool field's "old.lan" loses to it. The drawer comes from the apollo
  // machine although a c64 wizard opens.
  sources_->document->machines = {
      setup_store::SetupMachine{"c1", "Desk", "c64u", "  c64u.lan \t", std::nullopt},
      setup_store::SetupMachine{"a1", "Vampire", "apollo", std::nullopt, "Work:Code"}};
  sources_->document->defaults = {{"c64u", "c1"}, {"apollo", "a1"}};
  run(message::SetUpMachineKind{"c64"});
  ASSERT_EQ(kind(), "c64");
  EXPECT_TRUE(wizard().remaining_kinds.empty());
  EXPECT_EQ(wizard().host_text, "c64u.lan");
  EXPECT_EQ(wizard().drawer_text, "Work:Code");
  EXPECT_EQ(wizard().step, 0);
  EXPECT_EQ(wizard().setup_path, wb().shared_setup_path);
  // run() has already followed up every message, yet the search is still held and there are no
  // rows. This pair of values is how a wizard looks while it waits for its findings.
  EXPECT_TRUE(wizard().tool_search);
  EXPECT_FALSE(wizard().tool_rows);
  EXPECT_FALSE(wizard().c_compiler);
  EXPECT_EQ(sources_->compiler_lookups, 0) << "only a MEGA65 builds tools from source";
  EXPECT_EQ(sources_->searched, std::vector<fs::path>{wb().shared_setup_path});
  EXPECT_FALSE(wb().status);
  // What this build can install itself; the emulators come from the system here.
  const auto& installable = wizard().installable_tools;
  using Pair = std::pair<std::string, std::string>;
  // Entries are pairs of tool and setting, not tools alone, so a lookup needs both parts: vbcc is
  // listed here for its "ndk" setting.
  EXPECT_NE(std::ranges::find(installable, Pair{"vbcc", "ndk"}), installable.end());
  EXPECT_NE(std::ranges::find(installable, Pair{"kickassembler", "java"}), installable.end());
  EXPECT_EQ(std::ranges::find(installable, Pair{"vice-x64sc", "program"}), installable.end());

  // A wizard on top takes Escape before the chooser behind it.
  chooser({{"c64", false}});
  EXPECT_TRUE(std::holds_alternative<message::CloseSetupWizard>(*tollix_app::input_layer(wb())));
  run(key(toolkit::NamedKey::Escape));
  EXPECT_FALSE(wb().setup_wizard);
  EXPECT_TRUE(wb().setup_chooser) << "one Escape closes only the frontmost layer";
}

TEST_F(Wizard, HostAndAddressTextsPerKind) {
  auto& tools = sources_->document->tools;
  // Machine kinds and wizard kinds are different names: a "c64" wizard takes its host from the
  // "c64u" default and an "amiga" wizard from the "apollo" one. The defaults map a machine kind to
  // a machine's id.
  sources_->document->machines = {
      setup_store::SetupMachine{"c1", "Desk", "c64u", "c64u.lan", std::nullopt},
      setup_store::SetupMachine{"a0", "Old", "apollo", "apollo.lan", std::nullopt},
      setup_store::SetupMachine{"m1", "Mega", "mega65", " fe80::1%en0 ", std::nullopt}};
  sources_->document->defaults = {{"c64u", "c1"}, {"apollo", "a0"}, {"mega65", "m1"}};
  struct Case {
    std::string kind;
    std::string host;
  };
  // The host follows the wizard's kind, and a mega65 wizard has none. The address is the same for
  // all three kinds, since it comes from the mega65 default m1 whichever wizard is open.
  for (const Case& c : {Case{"c64", "c64u.lan"}, Case{"mega65", ""}, Case{"amiga", "apollo.lan"}}) {
    run(message::SetUpMachineKind{c.kind});
    ASSERT_EQ(kind(), c.kind);
    EXPECT_EQ(wizard().host_text, c.host) << c.kind;
    EXPECT_EQ(wizard().address_text, "fe80::1%en0") << c.kind;
    EXPECT_TRUE(wizard().manual_address_open) << "a set address shows as set by hand";
  }

  // A default machine stands in for the tool's own fields; a field it leaves unset goes.
  tools["apollo"].fields["drawer"] = Value("Old:Drawer");
  // With the tool's entry gone and no mega65 machine in the list below, nothing supplies an
  // address. The text is then empty and the manual field stays closed.
  tools.erase("mega65-etherload");
  sources_->document->machines = {
      setup_store::SetupMachine{"c1", "Desk", "c64u", "c64u.lan", std::nullopt},
      setup_store::SetupMachine{"a1", "Vampire", "apollo", "vampire.lan", std::nullopt}};
  sources_->document->defaults = {{"c64u", "c1"}, {"apollo", "a1"}};
  run(message::SetUpMachineKind{"amiga"});
  EXPECT_EQ(wizard().host_text, "vampire.lan");
  EXPECT_EQ(wizard().drawer_text, "");
  EXPECT_EQ(wizard().address_text, "");
  EXPECT_FALSE(wizard().manual_address_open);
  // The wizard's own settings are read by tool name, and they cover tools of other kinds too: this
  // amiga wizard also answers for "c64-ultimate". The drawer is unset rather than "Old:Drawer",
  // because the default machine replaces the tool's fields as a group and a1 has no drawer.
  EXPECT_EQ(settings_map::get_str_alt(wizard(), "apollo", "host"), "vampire.lan");
  EXPECT_EQ(settings_map::get_str_alt(wizard(), "c64-ultimate", "host"), "c64u.lan");
  EXPECT_EQ(settings_map::get_str_alt(wizard(), "apollo", "drawer"), std::nullopt);

  // Saved texts of white space alone are no settings: the form opens hidden and empty.
  sources_->document->machines = {
      setup_store::SetupMachine{"a1", "Vampire", "apollo", " \t ", "  "},
      setup_store::SetupMachine{"m1", "Mega", "mega65", "   ", std::nullopt}};
  sources_->document->defaults = {{"apollo", "a1"}, {"mega65", "m1"}};
  for (const std::string kind : {"mega65", "amiga"}) {
    SCOPED_TRACE(kind);
    run(message::SetUpMachineKind{kind});
    EXPECT_EQ(wizard().host_text, "");
    EXPECT_EQ(wizard().drawer_text, "");
    EXPECT_EQ(wizard().address_text, "");
    EXPECT_FALSE(wizard().manual_address_open);
    EXPECT_EQ(settings_map::get_str_alt(wizard(), "mega65-etherload", "address"), std::nullopt);
    EXPECT_EQ(settings_map::get_str_alt(wizard(), "apollo", "host"), std::nullopt);
  }
}

TEST_F(Wizard, ThreeKindsEscapeMovesOnAndClosesAfterTheLast) {
  chooser({{"c64", true}, {"mega65", true}, {"amiga", true}});
  // The ticked kinds are taken in the chooser's order. The first opens at once and the others wait
  // in remaining_kinds, from which each close takes the next.
  run(message::StartChosenSetup{});
  EXPECT_FALSE(wb().setup_chooser);
  ASSERT_EQ(kind(), "c64");
  EXPECT_EQ(wizard().remaining_kinds, (std::vector<std::string>{"mega65", "amiga"}));

  // A key press no widget took, then one a text field captured: both close the wizard shown.
  run(key(toolkit::NamedKey::Escape));
  ASSERT_EQ(kind(), "mega65");
  EXPECT_EQ(wizard().remaining_kinds, std::vector<std::string>{"amiga"});
  run(message::EscapeInWidget{});
  ASSERT_EQ(kind(), "amiga");
  EXPECT_TRUE(wizard().remaining_kinds.empty());
  run(key(toolkit::NamedKey::Escape));
  EXPECT_FALSE(wb().setup_wizard);
  // One search for each wizard opened, so moving on to the next kind starts a new search and does
  // not reuse the previous one.
  EXPECT_EQ(sources_->searched.size(), 3U);
  EXPECT_FALSE(wb().status);
}

TEST_F(Wizard, NothingTickedClosesTheChooserAndOpensNoWizard) {
  chooser({{"c64", false}, {"mega65", false}});
  run(message::StartChosenSetup{});
  EXPECT_FALSE(wb().setup_chooser);
  EXPECT_FALSE(wb().setup_wizard);
  // Opening a wizard starts a search, so an empty list also shows that none was opened and closed
  // again along the way.
  EXPECT_TRUE(sources_->searched.empty());
}

TEST_F(Wizard, AnUnreadableSharedSetupOpensNone) {
  sources_->document.reset();
  const StatusLine failed{"cannot read the shared setup", tollix_app::kError};
  run(message::SetUpMachineKind{"mega65"});
  EXPECT_FALSE(wb().setup_wizard);
  EXPECT_EQ(wb().status, failed);

  // From the chooser: no wizard, nothing pending, and the chooser back as it was.
  const setup::ChooserKinds kinds{{"c64", true}, {"mega65", false}, {"amiga", true}};
  chooser(kinds);
  // Clears the first failure's status. Otherwise the check below would pass on the old text even
  // if this attempt reported nothing.
  wb().status.reset();
  run(message::StartChosenSetup{});
  EXPECT_FALSE(wb().setup_wizard);
  ASSERT_TRUE(wb().setup_chooser);
  EXPECT_EQ(wb().setup_chooser->kinds, kinds);
  EXPECT_EQ(wb().status, failed);
  EXPECT_TRUE(sources_->searched.empty());

  // The setup becoming unreadable between two kinds keeps the current wizard as it was.
  sources_->document = setup_store::SetupDocument{};
  // The failed attempt left the chooser in place, so the same message can be sent again. Of its
  // kinds, c64 opens, mega65 is skipped as unticked and amiga remains.
  run(message::StartChosenSetup{});
  ASSERT_EQ(kind(), "c64");
  sources_->document.reset();
  wb().status.reset();
  // Closing with a kind still to come means opening that one, which needs a readable setup. When
  // the read fails, neither the open wizard nor the waiting list may change, or amiga would be
  // lost and could not be tried again.
  run(message::CloseSetupWizard{});
  ASSERT_EQ(kind(), "c64");
  EXPECT_EQ(wizard().remaining_kinds, std::vector<std::string>{"amiga"});
  EXPECT_EQ(wb().status, failed);
  sources_->document = setup_store::SetupDocument{};
  run(message::CloseSetupWizard{});
  ASSERT_EQ(kind(), "amiga") << "readable again: on to the kind still to come";
  run(message::CloseSetupWizard{});
  EXPECT_FALSE(wb().setup_wizard) << "with nothing remaining, closing closes";
}

TEST_F(Wizard, TheSystemsOwnSourcesReadTheSharedSetup) {
  setup::use_sources_for_tests(nullptr);
  // The returned text is the exact error the status has to show.
  const std::string unreadable = break_shared_setup();
  run(message::SetUpMachineKind{"c64"});
  EXPECT_FALSE(wb().setup_wizard);
  EXPECT_EQ(wb().status, (StatusLine{unreadable, tollix_app::kError}));

  // A missing file is treated differently from an unreadable one: it counts as an empty setup, so
  // the wizard opens and no error is shown.
  fs::remove(wb().shared_setup_path);
  wb().status.reset();
  run(message::SetUpMachineKind{"c64"});
  EXPECT_EQ(kind(), "c64") << "no setup file: an empty one";
  EXPECT_FALSE(wb().status);
}

TEST_F(Wizard, AMega65WithoutACCompilerAndTryingAgain) {
  run(message::SetUpMachineKind{"mega65"});
  ASSERT_EQ(kind(), "mega65");
  EXPECT_FALSE(wizard().c_compiler);
  EXPECT_EQ(wizard().build_prerequisite, "this computer has no C compiler")
      << "shown in place of the downloads that need building";
  EXPECT_FALSE(wb().status) << "no compiler is no error here";

  // "Try again" looks again, forgets what the old search said and keeps the user's choices.
  sources_->compiler = "/usr/bin/cc";
  wizard().step = 2;
  wizard().language = "acme";
  wizard().host_text = "typed";
  wizard().remaining_kinds = {"amiga"};
  wizard().tool_rows = setup::ToolRows{{}, "mega65"};
  // Together with the rows above and the flag below, this puts the wizard in the state of a search
  // that has already answered. The retry has to undo all of it, or old findings would show beside
  // the new search.
  wizard().phase = setup::wizard_phase::Steps{3};
  wizard().search_failed = true;
  wizard().proof_result =
      verify::ProofOutcome{"t", verify::ProvenProgram{"a.prg", 9}, "c64-acme-hello"};
  run(message::RetryToolSearch{});
  EXPECT_EQ(wizard().c_compiler, fs::path("/usr/bin/cc"));
  EXPECT_FALSE(wizard().build_prerequisite);
  EXPECT_FALSE(wizard().tool_rows);
  EXPECT_EQ(wizard().phase, setup::WizardPhase(setup::wizard_phase::Searching{}));
  EXPECT_FALSE(wizard().search_failed);
  EXPECT_FALSE(wizard().proof_result);
  EXPECT_EQ(wizard().step, 2);
  EXPECT_EQ(wizard().language, "acme");
  EXPECT_EQ(wizard().host_text, "typed");
  EXPECT_EQ(wizard().remaining_kinds, std::vector<std::string>{"amiga"});
  EXPECT_EQ(sources_->searched.size(), 2U);

  // The same menu entry again replaces the wizard: a fresh search, nothing carried over.
  wizard().tool_rows = setup::ToolRows{{}, "mega65"};
  run(message::SetUpMachineKind{"mega65"});
  EXPECT_FALSE(wizard().tool_rows);
  EXPECT_TRUE(wizard().remaining_kinds.empty());
  EXPECT_EQ(sources_->searched.size(), 3U);
  run(message::SetUpMachineKind{"c64"});
  EXPECT_FALSE(wizard().tool_rows);
  // The fake still offers /usr/bin/cc, so an empty value here shows that a c64 wizard takes no
  // compiler even when there is one.
  EXPECT_FALSE(wizard().c_compiler);
}

TEST_F(Wizard, ChoosingAToolSettingPicksWhatTheToolDeclares) {
  const struct {
    std::string tool;
    std::string field;
    toolkit::PickKind kind;
  } cases[] = {
      {"winuae", "deploy_dir", toolkit::PickKind::Folder},
      {"vbcc", "ndk", toolkit::PickKind::Folder},
      {"winuae", "config", toolkit::PickKind::OpenFile},
      {"acme", "program", toolkit::PickKind::OpenFile},
  };
  for (const auto& c : cases) {
    // A new picker for each case, so that exactly one shown dialog is expected each time. The
    // messages it returns are dropped, so no choice reaches the settings. No wizard is open in
    // this test, so the message does not need one.
    tollix_test::Picker picker;
    (void)picker.run(
        tollix_app::update(wb(), message::PickMachineFile{c.tool, c.field, "Choose", "amiga"}));
    ASSERT_EQ(picker.shown.size(), 1U) << c.tool << " " << c.field;
    EXPECT_EQ(picker.shown[0].kind, c.kind) << c.tool << " " << c.field;
  }
}

// Two samples, each with one target for the C64; the acme one comes first in the table.
constexpr std::string_view kAcmeProject = R"({"version": 1, "name": "Hello", "default_target":
  "c64", "targets": [{"name": "c64", "machine": "c64", "language": "6502-assembly",
  "dialect": "acme", "toolchain": "acme", "entry": "main.asm", "run_target": "vice-x64sc"}]})";
// Differs from the ACME project only in its name, dialect and toolchain. Machine, language and run
// target are equal, so only the toolchain or dialect can tell the two samples apart.
constexpr std::string_view kKickProject = R"({"version": 1, "name": "Kick", "default_target":
  "c64", "targets": [{"name": "c64", "machine": "c64", "language": "6502-assembly",
  "dialect": "kickassembler", "toolchain": "kickassembler", "entry": "main.asm",
  "run_target": "vice-x64sc"}]})";
const samples::SampleFile kAcmeFiles[] = {{"vessmer-project.json", kAcmeProject}};
const samples::SampleFile kKickFiles[] = {{"vessmer-project.json", kKickProject}};
const samples::Sample kSamples[] = {{"hello-acme", "Hello", "", kAcmeFiles},
                                    {"hello-kick", "Kick", "", kKickFiles}};

TEST_F(Wizard, FirstProgramSampleOverFindings) {
  run(message::SetUpMachineKind{"c64"});
  // These states cover both sides of "ready": Ok and Found count, TooOld does not. The Emulator
  // row for acme is Ok as well, but its role keeps it from standing for a language.
  const auto acme = finding("acme", ToolRole::Language, st::Ok{});
  const auto kick = finding("kickassembler", ToolRole::Language, st::Found{});
  const auto kick_old = finding("kickassembler", ToolRole::Language, st::TooOld{});
  const auto acme_emulator = finding("acme", ToolRole::Emulator, st::Ok{});
  // Empty findings mean that the search has not answered, which is not the same as an answer
  // without rows. An empty sample means that none may be offered.
  struct Case {
    const char* what;
    std::optional<Rows> findings;
    std::optional<std::string> chosen;
    std::optional<std::string_view> sample;
  };
  const Case cases[] = {
      {"the search has not reported", std::nullopt, std::nullopt, std::nullopt},
      {"none chosen: the findings' order decides", Rows{acme, kick}, std::nullopt, "hello-acme"},
      {"the findings' order, not the table's", Rows{kick, acme}, std::nullopt, "hello-kick"},
      {"the chosen language wins", Rows{acme, kick}, "kickassembler", "hello-kick"},
      {"a chosen language that is not ready counts for nothing", Rows{acme, kick_old},
       "kickassembler", "hello-acme"},
      {"only ready languages count", Rows{kick_old, acme_emulator}, std::nullopt, std::nullopt},
      {"no sample for the language", Rows{finding("vasm", ToolRole::Language, st::Ok{})},
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    wizard().tool_rows.reset();
    if (c.findings) wizard().tool_rows = setup::ToolRows{*c.findings, "c64"};
    wizard().language = c.chosen;
    const auto hit = setup::first_program_sample(wizard(), kSamples);
    ASSERT_EQ(hit.has_value(), c.sample.has_value()) << c.what;
    if (hit) {
      EXPECT_EQ(hit->second->id, *c.sample) << c.what;
    }
  }
  // The machine is the one the search was made for.
  wizard().tool_rows = setup::ToolRows{{acme}, "mega65"};
  wizard().language.reset();
  // The wizard's kind is still c64 and acme is ready, but the rows were made for mega65. Both
  // samples target only the c64, so none fits.
  EXPECT_FALSE(setup::first_program_sample(wizard(), kSamples));
}

TEST_F(Wizard, TheFirstProgramCheckBuildsTheShippedSample) {
  run(message::SetUpMachineKind{"c64"});
  // No rows have arrived yet, so no sample can be picked. The call then leaves a warning in the
  // status and starts no job.
  machine_settings::start_proof_build(wb());
  EXPECT_FALSE(wizard().proof_build);
  EXPECT_EQ(wb().status, (StatusLine{"no build tool is configured for this machine yet \u2014 "
                                     "nothing to prove",
                                     tollix_app::kWarning}));

  // acme is ready: the real acme builds the shipped ACME sample on a worker, and the tick
  // brings its outcome into the wizard.
  wizard().tool_rows = setup::ToolRows{{finding("acme", ToolRole::Language, st::Ok{})}, "c64"};
  machine_settings::start_proof_build(wb());
  ASSERT_TRUE(wizard().proof_build);
  EXPECT_EQ(wizard().proof_build->target.name, "c64-acme");
  // The loop ends when the outcome has replaced the job. The deadline keeps a stuck build from
  // hanging the run: proof_result is then still empty and the assertion after the loop fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wizard().proof_build && std::chrono::steady_clock::now() < deadline) {
    // Nothing else ticks in this test, so the finished job gets from the worker into the wizard
    // only through this call.
    setup::poll_jobs(wb());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(wizard().proof_result);
  const verify::ProofOutcome& outcome = *wizard().proof_result;
  EXPECT_EQ(outcome.sample, "c64-acme-hello");
  ASSERT_TRUE(outcome.result) << outcome.result.error();
  EXPECT_EQ(outcome.result->file_name, "main.prg");
  // A PRG file starts with a two-byte load address, so more than two bytes means that there is a
  // program behind it.
  EXPECT_GT(outcome.result->size, 2u);
}

TEST_F(Wizard, ChosenEmulatorOverFindings) {
  run(message::SetUpMachineKind{"c64"});
  const auto vice_missing = finding("vice-x64sc", ToolRole::Emulator, st::Missing{});
  const auto fsuae = finding("fs-uae", ToolRole::Emulator, st::Ok{});
  const auto amiberry = finding("amiberry", ToolRole::Emulator, st::Found{});
  const auto language = finding("vice-x64sc", ToolRole::Language, st::Ok{});
  struct Case {
    const char* what;
    std::optional<Rows> findings;
    std::optional<std::string> chosen;
    std::optional<std::string> expected;
  };
  // Unlike the language choice, a chosen emulator wins even when it is not ready; readiness only
  // decides when the choice is absent from the rows. With vice missing, fs-uae Ok and amiberry
  // Found, a chosen "winuae" is in no row, vice is passed over and fs-uae is the answer.
  const Case cases[] = {
      {"the search has not reported", std::nullopt, std::nullopt, std::nullopt},
      {"the chosen one, ready or not", Rows{fsuae, vice_missing}, "vice-x64sc", "vice-x64sc"},
      {"a chosen one the search did not find: the first ready", Rows{vice_missing, fsuae, amiberry},
       "winuae", "fs-uae"},
      {"none chosen: the first ready", Rows{vice_missing, amiberry}, std::nullopt, "amiberry"},
      {"none ready: the first", Rows{language, vice_missing}, std::nullopt, "vice-x64sc"},
      {"only emulators count", Rows{language}, "vice-x64sc", std::nullopt},
  };
  for (const Case& c : cases) {
    wizard().tool_rows.reset();
    if (c.findings) wizard().tool_rows = setup::ToolRows{*c.findings, "c64"};
    wizard().chosen_emulator = c.chosen;
    const WizardToolRow* got = setup::chosen_emulator(wizard());
    ASSERT_EQ(got != nullptr, c.expected.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->setup_row.tool, *c.expected) << c.what;
      // The name alone would not do: one case has a Language row and an Emulator row that are both
      // called vice-x64sc, and only the second may be returned.
      EXPECT_EQ(got->setup_row.role, ToolRole::Emulator) << c.what;
    }
  }
}

TEST_F(Wizard, ChooserToggles) {
  run(message::ToggleChooserKind{"c64"});  // closed: nothing to toggle
  EXPECT_FALSE(wb().setup_chooser);
  chooser({{"c64", false}, {"mega65", false}, {"amiga", true}});
  run(message::ToggleChooserKind{"mega65"});
  run(message::ToggleChooserKind{"amiga"});
  run(message::ToggleChooserKind{"MEGA65"});
  run(message::ToggleChooserKind{"vic20"});
  // mega65 goes from false to true and amiga from true to false. "MEGA65" and "vic20" match no
  // entry, since names are compared exactly, and they neither change nor add one.
  EXPECT_EQ(wb().setup_chooser->kinds,
            (setup::ChooserKinds{{"c64", false}, {"mega65", true}, {"amiga", false}}));
  EXPECT_EQ(setup::configured_tool_names(wb().setup_chooser->kinds),
            std::vector<std::string>{"mega65"});
  run(message::ToggleChooserKind{"mega65"});
  EXPECT_EQ(wb().setup_chooser->kinds[1].second, false);
  run(message::CloseSetupChooser{});
  EXPECT_FALSE(wb().setup_chooser);
}

TEST_F(Wizard, FieldsAndChoices) {
  // Messages for a closed wizard are dropped.
  run(message::EditWizardHost{"h"});
  run(message::UseFoundMega65Address{"fe80::2"});
  run(message::SetWizardStep{1});
  run(message::ListenForMega65{});
  EXPECT_FALSE(wb().setup_wizard);
  EXPECT_FALSE(wb().status);

  run(message::SetUpMachineKind{"mega65"});
  run(message::EditWizardHost{" apollo "});
  run(message::EditWizardApolloDrawer{"Work:"});
  run(message::EditWizardMega65Address{"fe80::1"});
  EXPECT_EQ(wizard().host_text, " apollo ") << "kept as typed until saved";
  EXPECT_EQ(wizard().drawer_text, "Work:");
  // Typing an address does not open the manual field. Only the toggle or taking a found address
  // does.
  EXPECT_FALSE(wizard().manual_address_open);
  run(message::ToggleManualMega65Address{});
  EXPECT_TRUE(wizard().manual_address_open);
  // Toggled back to closed, so that the open field checked below can only come from
  // UseFoundMega65Address.
  run(message::ToggleManualMega65Address{});
  run(message::UseFoundMega65Address{"fe80::2%en0"});
  EXPECT_EQ(wizard().address_text, "fe80::2%en0");
  EXPECT_TRUE(wizard().manual_address_open) << "shown as a manual address from now on";

  // Empty placeholders are enough, since only their removal is checked: the choice of a language
  // has to drop a running check as well as a finished one.
  wizard().proof_build = setup::ProofJob{};
  wizard().proof_result = verify::ProofOutcome{};
  run(message::ChooseWizardLanguage{"kickassembler"});
  EXPECT_EQ(wizard().language, "kickassembler");
  EXPECT_FALSE(wizard().proof_build) << "a check proves one language's tools";
  EXPECT_FALSE(wizard().proof_result);
  run(message::ChooseWizardEmulator{"xemu-xmega65"});
  EXPECT_EQ(wizard().chosen_emulator, "xemu-xmega65");
  run(message::SetWizardStep{2});
  EXPECT_EQ(wizard().step, 2);

  // Cancelling a picker changes nothing.
  wb().status.reset();
  run(message::MachineFilePicked{std::nullopt, "acme", "path", "ACME", "mega65"});
  EXPECT_FALSE(wb().status);
}

// Waits until the file exists with content, or ten seconds pass.
std::string read_when_there(const fs::path& path) {
  // Returns the first content it sees, which may be incomplete if the writer is still busy; a
  // writer has to put its file in place whole. After the deadline the result is empty, so the
  // caller's check fails instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    // A new stream on each pass: inserting from a missing or empty file sets its fail bit, and a
    // reused stream would then take no more text.
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty()) return text.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

// The fields after the command name in /proc/<pid>/stat: state, parent, process group; empty
// once the process is gone.
std::vector<std::string> proc_stat(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // A process that has ended but was not waited for keeps its /proc entry, with state Z. An empty
  // result therefore means that it was reaped, not merely that it stopped.
  if (!std::getline(in, line)) return {};
  // The command name stands in parentheses and may itself hold spaces or a ")", so reading starts
  // after the last one. "12 (a b) S 1 12" leaves " S 1 12", which gives state S, parent 1 and
  // group 12.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  std::vector<std::string> fields(3);
  rest >> fields[0] >> fields[1] >> fields[2];
  return fields;
}

TEST_F(Wizard, OpenEmulatorStartsTheProgramAloneAndReapsIt) {
  const fs::path emulator = home_ / "fake x64sc";
  // The script writes ".in" before ".pid", and ".pid" appears whole through the rename, so once
  // ".pid" can be read both are complete. exec keeps the process id, so the recorded $$ is also
  // that of the sleep. The temporary stream closes at the end of this statement, before the file
  // is started.
  std::ofstream(emulator) << "#!/bin/sh\n"
                             "readlink /proc/$$/fd/0 > \"$0.in\"\n"
                             "echo \"$$ $#\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.pid\"\n"
                             "exec sleep 0.3\n";
  fs::permissions(emulator, fs::perms::owner_all);
  run(message::SetUpMachineKind{"c64"});
  wizard().tool_rows =
      setup::ToolRows{{finding("vice-x64sc", ToolRole::Emulator, st::Ok{emulator}),
                       finding("fs-uae", ToolRole::Emulator, st::Missing{}),
                       finding("winuae", ToolRole::Emulator, st::Found{home_ / "missing"})},
                      "c64"};

  // Only a ready emulator the search found starts.
  run(message::OpenEmulator{"fs-uae"});
  // Matches no row, since the row is named "vice-x64sc". Like the Missing fs-uae, it is passed
  // over without a status.
  run(message::OpenEmulator{"x64sc"});
  EXPECT_FALSE(wb().status);
  // Found counts as ready, so a start is attempted, and it fails because the file does not exist.
  // The error is already in the status when the message has been handled.
  run(message::OpenEmulator{"winuae"});
  ASSERT_TRUE(wb().status);
  EXPECT_TRUE(wb().status->text.starts_with("Could not start winuae: ")) << wb().status->text;
  EXPECT_EQ(wb().status->level, tollix_app::kError);

  wb().status.reset();
  run(message::OpenEmulator{"vice-x64sc"});
  EXPECT_FALSE(wb().status);
  std::istringstream started(read_when_there(fs::path(emulator.native() + ".pid")));
  // If the script reported nothing, the text is empty and pid stays 0, so the assertion below
  // stops the test before that value is used to look up a process.
  int pid = 0, arguments = -1;
  started >> pid >> arguments;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(arguments, 0) << "no arguments";
  EXPECT_EQ(read_when_there(fs::path(emulator.native() + ".in")), "/dev/null\n");
  const auto alive = proc_stat(pid);
  // The program lives for only about 0.3 seconds after its report and may already be gone, in
  // which case the group cannot be checked. A group number equal to the process id means that it
  // leads its own group.
  if (!alive.empty()) {
    EXPECT_EQ(alive[2], std::to_string(pid)) << "a process group of its own";
  }

  // It ends on its own and nobody waits in the update; no zombie may stay behind.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<std::string> last = proc_stat(pid);
  // No message is sent while this waits, so the reaping must happen without help from the update.
  // A zombie would keep its entry and hold the loop until the deadline.
  while (!last.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    last = proc_stat(pid);
  }
  // The streamed text is evaluated only if the check fails, which is when last still has its
  // fields, so last[0] is not read from an empty vector.
  EXPECT_TRUE(last.empty()) << "still there in state " << last[0];
}

}  // namespace setup_wizard_test
