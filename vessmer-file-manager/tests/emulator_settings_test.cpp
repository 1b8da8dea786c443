// The emulator locations and choices through the File Manager's messages: refreshed from a real
// shared setup file with each emulator's readiness, edited, picked through the host's picker and
// saved back; the store's refusals shown; the Amiga emulator choices kept in the settings file;
// the etherload location and the Apollo's deploy drawer saved; and where "Set up…" leads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/app/open_run_dialog.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/tests/run_fixture.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace emulator_settings_test {

using run_fixture::ScopedPath;
namespace action = run::action;
namespace message = app::message;

// Drives the emulator settings as the user would, by messages, and checks both the model and the
// two JSON files in the fixture's private folder. A test prepares the setup file and the surface
// it needs, calls boot(), then sends actions through act(), which wraps them in a Run message.
// Entering settings section 2 in a window of its own reads the setup file into saved_tool_values
// and tool_edits; edits change just tool_edits, and a save writes the fields that differ and reads
// the file again. Emulator locations go to setup.json, the Amiga emulator choices to config.json.
class ToolLocations : public run_fixture::RunMessages {
 protected:
  // The tests compare this string with the path inside the store's error texts, so it has to be
  // spelled just as the application spells it.
  std::string setup_file() { return local_fixture::real(folder.path()) + "/setup.json"; }
  std::string config_file() { return local_fixture::real(folder.path()) + "/config.json"; }
  std::string setup_bytes() { return platform::testing::read_text(setup_file()); }
  // Looked up through fm() at each call, so that no reference is kept across a reboot().
  fm_state::EmulatorSettings& model() { return fm().run.emulator_settings; }
  void act(run::RunAction what) { send(message::Run{std::move(what)}); }
  // The lock beside the setup file made a folder: every locked write of the store fails.
  // A fresh File Manager on the same folder, the earlier loop ended first.
  void reboot() {
    runtime.reset();
    application.reset();
    boot();
  }
  void block_setup_writes() {
    // An ordinary lock file may be left from an earlier save, and mkdir would then fail because
    // the name exists. There may also be none, so the result of unlink is ignored.
    const std::string lock = setup_file() + ".lock";
    ::unlink(lock.c_str());
    ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
  }
};

TEST_F(ToolLocations, EditedChosenAndSavedIntoTheSharedSetup) {
  ScopedPath path(bin);
  // The fs-uae path leads nowhere, to get a readiness error. The tool "other" is not one the page
  // shows, and its field has to survive the save below.
  setup(R"({"tools": {"fs-uae": {"program": "/nowhere/fs-uae"}, "other": {"keep": "me"}}})");
  surface = app::SurfaceKind::OwnWindow;
  boot();
  send(message::SettingsSection{2});
  EXPECT_EQ(fm().settings_section, 2);
  const fm_state::ToolField fs_uae{"fs-uae", "program"};
  EXPECT_EQ(model().saved_tool_values,
            (std::map<fm_state::ToolField, std::string>{{fs_uae, "/nowhere/fs-uae"}}));
  EXPECT_EQ(model().tool_edits, model().saved_tool_values);
  // Readiness has two layers: the outer optional is empty where the question does not apply to
  // that emulator, and the inner result holds either success or the text of what is wrong. Testing
  // the outer one first keeps the dereference valid.
  ASSERT_TRUE(model().readiness[run::kVice]);
  EXPECT_TRUE(*model().readiness[run::kVice]) << "x64sc is on the PATH";
  ASSERT_TRUE(model().readiness[run::kFsUae]);
  EXPECT_EQ(model().readiness[run::kFsUae]->error(),
            "the FS-UAE path does not point at a file: /nowhere/fs-uae \u2014 fix it in "
            "Settings \u25b8 Emulators");
  EXPECT_FALSE(model().floppy_readiness[run::kVice]) << "only the Amiga emulators boot floppies";
  EXPECT_TRUE(model().floppy_readiness[run::kAmiberry]);

  // The new value comes first here, then tool and field, whereas a ToolField key is tool then
  // field. All are strings, so a swapped order would still compile.
  act(action::EditToolSetting{bin + "/amiberry", "amiberry", "program"});
  // The last member chooses the picker: true asks for a folder, false for a file, as the two
  // picker kinds below show.
  act(action::ChooseToolPath{"winuae", "deploy_dir", true});
  ASSERT_TRUE(settle([&] { return host.pickers.size() == 1; }));
  EXPECT_EQ(host.pickers[0].dialog.kind, toolkit::PickKind::Folder);
  host.pickers[0].answer({root + "/docs"});
  const fm_state::ToolField deploy{"winuae", "deploy_dir"};
  // The answer reaches the model through the loop, not within the call, so the test waits for the
  // edit to appear.
  ASSERT_TRUE(settle([&] { return model().tool_edits.contains(deploy); }));
  EXPECT_EQ(model().tool_edits[deploy], root + "/docs");
  act(action::ChooseToolPath{"winuae", "config", false});
  ASSERT_TRUE(settle([&] { return host.pickers.size() == 2; }));
  EXPECT_EQ(host.pickers[1].dialog.kind, toolkit::PickKind::OpenFile);
  host.pickers[1].answer({});
  // A cancelled picker changes nothing that could be waited for. Draining the loop makes sure the
  // empty answer has been handled before the absence of an edit is checked.
  runtime->drain();
  EXPECT_FALSE(model().tool_edits.contains({"winuae", "config"})) << "a cancelled picker";

  act(action::SaveToolSettings{});
  EXPECT_EQ(last_notice(), "Emulator locations saved.");
  auto saved = setup_store::load(setup_file());
  ASSERT_TRUE(saved);
  EXPECT_EQ(setup_store::tool_setting(*saved, "amiberry", "program"), bin + "/amiberry");
  EXPECT_EQ(setup_store::tool_setting(*saved, "winuae", "deploy_dir"), root + "/docs");
  // This field was not edited, so it equals its saved value and must come through the save as it
  // was, even though its path points at nothing.
  EXPECT_EQ(setup_store::tool_setting(*saved, "fs-uae", "program"), "/nowhere/fs-uae");
  EXPECT_EQ(setup_store::tool_setting(*saved, "other", "keep"), "me") << "another tool's field";
  EXPECT_EQ(model().tool_edits, model().saved_tool_values) << "refreshed after the save";
  EXPECT_TRUE(*model().floppy_readiness[run::kAmiberry]) << "floppies need only the program";
  EXPECT_EQ(model().readiness[run::kAmiberry]->error(),
            "the Amiberry config (.uae) is not configured \u2014 set it in Settings \u25b8 "
            "Emulators")
      << "executables need its configuration too";

  // Nothing edited: nothing written and nothing said.
  const std::string before = setup_bytes();
  const std::size_t notices_before = fm().notices.size();
  act(action::SaveToolSettings{});
  EXPECT_EQ(setup_bytes(), before);
  EXPECT_EQ(fm().notices.size(), notices_before);

  // A cleared field differs from its saved value, so saving removes it.
  act(action::EditToolSetting{"", "fs-uae", "program"});
  act(action::SaveToolSettings{});
  saved = setup_store::load(setup_file());
  ASSERT_TRUE(saved);
  EXPECT_FALSE(setup_store::tool_setting(*saved, "fs-uae", "program"));
  // After the save the field is gone from the edits as well, instead of staying behind as an empty
  // string.
  EXPECT_FALSE(model().tool_edits.contains(fs_uae));
}

TEST_F(ToolLocations, AnUnwritableOrUnreadableSetupIsShownAndTheEditsStay) {
  setup(R"({"tools": {"vice-x64sc": {"program": "/opt/x64sc"}}})");
  surface = app::SurfaceKind::OwnWindow;
  boot();
  send(message::SettingsSection{2});
  // Blocked only after the page has loaded, so that the save is the step that fails.
  block_setup_writes();
  const std::string before = setup_bytes();
  const std::size_t notices_before = fm().notices.size();
  act(action::EditToolSetting{"/opt/xmega65", "xemu-xmega65", "program"});
  act(action::SaveToolSettings{});
  ASSERT_TRUE(model().error);
  EXPECT_TRUE(model().error->starts_with("could not write the setup file " + setup_file() + ": "))
      << *model().error;
  EXPECT_EQ(fm().notices.size(), notices_before) << "the failure is the page's, not a notice";
  EXPECT_EQ(setup_bytes(), before);
  EXPECT_EQ(model().tool_edits.at({"xemu-xmega65", "program"}), "/opt/xmega65");

  // A setup that cannot be read keeps what the page showed and says why.
  setup("{");
  // Entering the Emulators section is what reads the file, so the test leaves it and comes back to
  // meet the broken setup.
  send(message::SettingsSection{0});
  send(message::SettingsSection{2});
  ASSERT_TRUE(model().error);
  EXPECT_TRUE(model().error->starts_with("the setup file " + setup_file() + " cannot be read"))
      << *model().error;
  EXPECT_EQ(model().saved_tool_values.at({"vice-x64sc", "program"}), "/opt/x64sc");
}

TEST_F(ToolLocations, TheAmigaEmulatorChoicesAreKeptInTheSettingsFile) {
  surface = app::SurfaceKind::OwnWindow;
  boot();
  // The message carries the emulator's index, but the file stores its name: kFsUae becomes
  // "fs-uae" and kWinUae "winuae".
  act(action::SaveAmigaEmulator{run::kFsUae});
  act(action::SaveFloppyEmulator{run::kWinUae});
  auto [stored, error] = config::load(config_file());
  ASSERT_FALSE(error) << *error;
  ASSERT_TRUE(stored.run);
  EXPECT_EQ(stored.run->amiga, "fs-uae");
  EXPECT_EQ(stored.run->floppy_emulator, "winuae");
  EXPECT_FALSE(stored.run->floppy_config) << "the other run fields stay unset";
}

TEST_F(ToolLocations, WithTheSettingsFileUnreadableTheChoicesAreRefused) {
  platform::testing::write_text(config_file(), "{\"show_menu_bar\": ");
  // Loaded here to get the real error text for this broken file, which is then handed to the boot
  // inputs below.
  auto [loaded, error] = config::load(config_file());
  ASSERT_TRUE(error);
  surface = app::SurfaceKind::OwnWindow;
  // The fixture's own adjustment is kept and called first; replacing it outright would lose what
  // it sets up for the boot. The error text is copied into the lambda.
  auto own = adjust_boot;
  adjust_boot = [own, error = *error](app::BootInputs& inputs) {
    own(inputs);
    inputs.config_read_error = error;
  };
  boot();
  act(action::SaveAmigaEmulator{run::kWinUae});
  EXPECT_EQ(fm().notices.back(),
            (app::Notice{"The config file could not be read, so the Amiga emulator choice cannot "
                         "be saved.",
                         2}));
  act(action::SaveFloppyEmulator{run::kWinUae});
  EXPECT_EQ(fm().notices.back(),
            (app::Notice{"The config file could not be read, so the floppy emulator choice "
                         "cannot be saved.",
                         2}));
  // A refused choice must not take effect in memory either, and the broken file keeps its bytes so
  // that its owner can still repair it.
  EXPECT_FALSE(fm().config.run);
  EXPECT_EQ(platform::testing::read_text(config_file()), "{\"show_menu_bar\": ");
}

TEST_F(ToolLocations, TheEtherloadLocationAndTheDeployDrawer) {
  // The drawer is saved on the machine that the defaults name for "apollo", so the record and the
  // default have to carry the same id.
  setup(R"({"machines": [{"id": "m000000000001", "kind": "apollo", "name": "Vampire",
            "address": "10.0.0.5"}], "defaults": {"apollo": "m000000000001"}})");
  boot();
  // The blanks around the path are trimmed on saving: the file and the saved value hold the bare
  // path, and the draft is brought in line with them.
  act(action::EditEtherloadLocation{"  /opt/m65/etherload  "});
  act(action::SaveEtherloadLocation{});
  EXPECT_EQ(fm().notices.back(), (app::Notice{"etherload location saved.", 0}));
  auto saved = setup_store::load(setup_file());
  ASSERT_TRUE(saved);
  EXPECT_EQ(setup_store::tool_setting(*saved, "mega65-etherload", "program"), "/opt/m65/etherload");
  EXPECT_EQ(fm().etherload_saved, "/opt/m65/etherload");
  EXPECT_EQ(fm().etherload_draft, fm().etherload_saved);

  // Unchanged: nothing is written or said.
  std::size_t notices_before = fm().notices.size();
  act(action::SaveEtherloadLocation{});
  EXPECT_EQ(fm().notices.size(), notices_before);

  act(action::EditVaradaDrawer{"Work:Code"});
  act(action::SaveVaradaDrawer{});
  EXPECT_EQ(fm().notices.back(), (app::Notice{"Vampire: deploy drawer saved (Work:Code).", 0}));
  // A blank drawer removes the field from the machine's record, yet the notice still names a
  // drawer, Personal:Sources, the one reported when none is stored.
  act(action::EditVaradaDrawer{"  "});
  act(action::SaveVaradaDrawer{});
  EXPECT_EQ(fm().notices.back(),
            (app::Notice{"Vampire: deploy drawer saved (Personal:Sources).", 0}));
  saved = setup_store::load(setup_file());
  ASSERT_TRUE(saved);
  EXPECT_FALSE(setup_store::machines(*saved).at(0).drawer) << "a blank drawer is cleared";
  EXPECT_FALSE(fm().connect_error);

  // The store's refusal goes to the dialog's status line and the notices.
  block_setup_writes();
  act(action::EditEtherloadLocation{"/opt/other"});
  act(action::SaveEtherloadLocation{});
  ASSERT_TRUE(fm().connect_error);
  // Notice levels as used in these tests: 0 for a completed save, 1 when there is no Apollo to set
  // a drawer for, 2 for a refusal or failed write.
  EXPECT_EQ(fm().connect_error->level, 2);
  EXPECT_TRUE(fm().connect_error->text.starts_with("could not write the setup file "));
  EXPECT_EQ(fm().notices.back(), *fm().connect_error);
}

TEST_F(ToolLocations, NoApolloSavedMeansNoDrawerToSet) {
  // No setup file is written before this boot, so the last check can tell that a refused save does
  // not create one.
  boot();
  act(action::EditVaradaDrawer{"Work:Code"});
  act(action::SaveVaradaDrawer{});
  const app::Notice said{
      "No Apollo is saved, so there is no deploy drawer to set. Connect one first.", 1};
  EXPECT_EQ(fm().connect_error, said);
  EXPECT_EQ(fm().notices.back(), said);
  EXPECT_FALSE(std::filesystem::exists(setup_file())) << "nothing to write";
}

// In its own window the application opens its Settings page. In the workbench it asks the host to
// open the settings of one tool: that of the open dialog's emulator if its index is in the table,
// otherwise the Amiga emulator that the setup file leads to. With {} that is amiberry; with a
// winuae config recorded it is winuae.
TEST_F(ToolLocations, SetUpLeadsToTheEmulatorsPageOrToTheHost) {
  const struct {
    const char* what;
    app::SurfaceKind surface;
    const char* setup;
    std::optional<std::uint8_t> not_set_up;  // the open dialog's emulator
    std::optional<std::string> host_key;     // none: the own Settings page opens
  } cases[] = {
      {"own window", app::SurfaceKind::OwnWindow, "{}", run::kXemu, std::nullopt},
      {"workbench, Xemu's dialog", app::SurfaceKind::WorkbenchPane, "{}", run::kXemu,
       "xemu-xmega65"},
      {"workbench, no dialog, nothing recorded", app::SurfaceKind::WorkbenchPane, "{}",
       std::nullopt, "amiberry"},
      {"workbench, no dialog, a WinUAE config", app::SurfaceKind::WorkbenchPane,
       R"({"tools": {"winuae": {"config": "/opt/a1200.uae"}}})", std::nullopt, "winuae"},
      {"workbench, a dialog out of the table", app::SurfaceKind::WorkbenchPane, "{}",
       std::uint8_t{9}, "amiberry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Surface and setup file have to be in place before the reboot, which gives each case a File
    // Manager without state from the case before.
    surface = c.surface;
    setup(c.setup);
    reboot();
    if (c.not_set_up) {
      // The dialog is opened directly, without a failed launch, and the overlay is set with it.
      // Without that, the kNoOverlay expected in the workbench cases could not show that the
      // dialog was closed.
      run::open_run_dialog(fm(), run::RunChoice{run::dialog::EmulatorNotSetUp{*c.not_set_up, ""}});
      fm().overlay = 5;
    }
    act(action::SetUpEmulator{});
    EXPECT_FALSE(fm().run.run_choice);
    const auto requests = drain_requests();
    if (!c.host_key) {
      EXPECT_EQ(fm().overlay, 1);
      EXPECT_EQ(fm().settings_section, 2);
      EXPECT_TRUE(fm().run.emulator_settings.setup) << "the locations were refreshed";
      EXPECT_TRUE(requests.empty());
    } else {
      EXPECT_EQ(fm().overlay, app::kNoOverlay);
      ASSERT_EQ(requests.size(), 1u);
      const auto* open = std::get_if<app::host_request::OpenMachineSettings>(&requests[0]);
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(open->target, *c.host_key);
    }
  }
}

TEST_F(ToolLocations, OpeningTheSettingsOnEmulatorsRefreshesTheLocations) {
  setup(R"({"tools": {"amiberry": {"program": "/opt/amiberry"}}})");
  surface = app::SurfaceKind::OwnWindow;
  boot();
  send(message::SettingsSection{2});
  // Closing the dialog leaves Emulators as the current section, so the ShowDialog below opens
  // right on it and has to refresh the locations itself.
  send(message::CloseDialog{});
  // Three values for one field tell the sources apart: /opt/amiberry from the first load, the
  // typed path that was never saved, and /opt/other/amiberry, now in the file. Only the last may
  // show.
  act(action::EditToolSetting{"/typed/but/not/saved", "amiberry", "program"});
  setup(R"({"tools": {"amiberry": {"program": "/opt/other/amiberry"}}})");
  send(message::ShowDialog{1});
  EXPECT_EQ(fm().overlay, 1);
  EXPECT_EQ(model().tool_edits.at({"amiberry", "program"}), "/opt/other/amiberry")
      << "read again, the unsaved edit dropped";
  send(message::ShowDialog{1});
  EXPECT_EQ(fm().overlay, app::kNoOverlay) << "a second press closes it";
}

TEST_F(ToolLocations, TheSectionListInsideTheWorkbenchHandsEmulatorsToTheHost) {
  boot();
  send(message::SettingsSection{1});
  // Section 1 is shown by the File Manager itself. Section 2 becomes a request to the host, so the
  // section number must not move.
  EXPECT_EQ(fm().settings_section, 1);
  send(message::SettingsSection{2});
  EXPECT_EQ(fm().settings_section, 1) << "the section stays";
  const auto requests = drain_requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto* open = std::get_if<app::host_request::OpenMachineSettings>(&requests[0]);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->target, "amiberry");
}

}  // namespace emulator_settings_test
