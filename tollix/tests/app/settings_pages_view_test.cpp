// The Settings dialog as the window draws it: every page with its title and save-scope notes,
// the tabs a missing project dims, the Project page's controls and what they send, the
// Target page's Machine drop-down and provenance lines, the Updates switches as the drafts
// hold them, and the frame inside small windows. Pictures of each page land in the shots
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/app/zoom.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/drawn_text.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "vessmer-run/tests/run/setup_fixtures.hpp"
#include "zqm-core/src/json/value.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace settings_pages_view_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::SettingsPage;
using tollix_app::WorkbenchMessage;
using Screen = toolkit::testing::Screen<WorkbenchMessage>;
using zqm::json::Value;

// Used both as the workbench's window size and as the screen's, so that sizes worked out from the
// window agree with the area drawn.
constexpr toolkit::Size kWindow{1024, 768};

using tollix_test::drawn_text;
using tollix_test::has;
using tollix_test::sent;

// Opened in binary so that line ends are compared as they are; a file that cannot be opened reads
// as an empty string.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Presses the `nth` run drawn with exactly this text, top to bottom.
bool click_run(Screen& screen, std::string_view text, std::size_t nth = 0) {
  // The screen is drawn into a recorder to learn where each run of text lies, because a label such
  // as Rename occurs once per row and the caller has to choose among them.
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  std::size_t seen = 0;
  for (const auto& run : recorder.texts) {
    // The count grows just on an exact match, since the second test runs only then. With nth 1 the
    // first match compares 0 with 1 and is passed over, the second compares 1 with 1 and is
    // pressed.
    if (run.text != text || seen++ != nth) continue;
    // The baseline runs under the letters, so the point is moved 4 up and 2 in to land on the
    // text.
    screen.click({run.baseline.x + 2, run.baseline.y - 4});
    return true;
  }
  return false;
}

std::string c64u(const std::string& id, const std::string& name) {
  return setup_test::machine(id, name, "c64u", R"(, "address": "192.168.1.64")");
}

// The shared setup as the dialog loads it from a file of these bytes.
setup_store::SetupDocument setup_of(const std::string& json) {
  auto setup = setup_store::parse_document(json);
  EXPECT_TRUE(setup) << setup.error();
  // A failed parse gives an empty document, so the test goes on with its failure recorded and no
  // empty result is dereferenced.
  return setup ? std::move(*setup) : setup_store::SetupDocument{};
}

// A C64 target run on a C64 Ultimate, built with ACME.
project::Target ultimate_target(std::string name) {
  project::Target target = tollix_test::acme_target(std::move(name));
  target.run_target = "c64-ultimate";
  return target;
}

// Settings are kept per run target: the outer key is the run target's name, the inner object holds
// its fields.
project::SettingsMap machine_setting(std::string name) {
  return {{"c64-ultimate", Value(zqm::json::Object{{"machine", Value(std::move(name))}})}};
}

// Fixture for the dialog over a real workbench. wb is made public because the cases' lambdas reach
// it through a SettingsPages reference, and a derived test class may not use a protected member
// that way. The tests hand the setup to the dialog as they open it.
class SettingsPages : public tollix_test::WorkbenchTest {
 public:
  using WorkbenchTest::wb;
  void SetUp() override {
    // Qt needs its application object before text can be measured or painted, so this comes first.
    toolkit::testing::ensure_gui();
    WorkbenchTest::SetUp();
    wb().window_width = kWindow.width;
    wb().window_height = kWindow.height;
  }
  void run(WorkbenchMessage m) {
    // Follows each yielded message to its end, depth first, before the next one is run. There is
    // no cap: messages that kept yielding each other would not return.
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  fs::path game() const { return home_ / "game"; }
  void open_project(std::vector<project::Target> targets) {
    // Copied before the list is moved into the manifest. The list must not be empty, since front()
    // of an empty vector is undefined. The first target becomes both the default and the active
    // one.
    const std::string first = targets.front().name;
    wb().project = project::OpenProject{
        game(), project::ProjectManifest{1, "Game", first, std::move(targets), {}}};
    wb().active_target = first;
  }
  // The dialog alone, for pressing its controls.
  Screen dialog() { return Screen(settings::settings_page_view(wb()), kWindow); }
  // The Target page's tool rows come after its own fields: the page is scrolled to its end.
  static void to_page_end(Screen& screen) {
    // A wheel turn goes to what lies under the cursor, so the cursor is put over the page first.
    // 200 lines is further than the page goes, so it stops at the end.
    screen.move_to({kWindow.width / 2, kWindow.height / 2});
    screen.wheel(toolkit::ScrollDelta{toolkit::ScrollDelta::Unit::Lines, 0, -200});
  }
  // The messages one press of the text sends; a press that no control takes lands on the
  // dialog's backdrop, whose no-op is left out.
  std::vector<WorkbenchMessage> press(std::string_view text, std::size_t nth = 0) {
    // A new screen for each press, so that it shows the state as it is now and holds no messages
    // of an earlier press.
    Screen screen = dialog();
    EXPECT_TRUE(click_run(screen, text, nth)) << text << " not drawn:\n" << drawn_text(screen);
    return sent(screen);
  }
};

TEST_F(SettingsPages, EachPageDrawsItsTitleNotesAndBody) {
  const std::string missing_acme = (home_ / "tools" / "acme").string();
  const setup_store::SetupDocument setup = setup_of(
      setup_test::setup_file({c64u("u1", "Ultimate"), c64u("u2", "Desk U64")}, R"({"c64u": "u1"})",
                             R"({"acme": {"managed": {"program": ")" + missing_acme + R"("}}})"));

  const struct Case {
    const char* shot;
    SettingsPage page;
    std::function<void(SettingsPages&)> arrange;
    // The texts are looked for in the drawn runs, written one to a line. A line end after a text
    // asks for a run that ends there, so Default with a line end does not match "Default
    // (Ultimate)".
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"settings-general.png",
       SettingsPage::General,
       [](SettingsPages&) {},
       {"General", "Saved on this machine.",
        "Changes preview right away. Save keeps them, Dismiss undoes them.", "Theme",
        "~/.config/tollix/themes/", "Choose\u2026", "Check for updates", "Also offer beta versions",
        "Each check shows our server your IP address.", "Save", "Dismiss (Esc)"},
       {"Default\n"}},
      {"settings-editor.png",
       SettingsPage::Editor,
       [](SettingsPages&) {},
       {"Saved on this machine, shared with the standalone Vessmer Editor.", "Keymap"},
       {"Theme\n"}},
      {"settings-machine.png",
       SettingsPage::Machine,
       [](SettingsPages&) {},
       // The note wraps: its first line is one run.
       {"Machines save immediately for Tollix and File Manager; Dismiss does not undo them.",
        "Add machine"},
       {"Changes preview right away"}},
      {"settings-project-no-project.png",
       SettingsPage::Project,
       [](SettingsPages& t) {
         t.wb().settings_page = SettingsPage::Project;
         t.wb().project.reset();
         t.wb().active_target.reset();
       },
       {"No project is open.",
        "Ctrl+Shift+O opens one \u2014 a folder containing vessmer-project.json."},
       {"Add Target"}},
      {"settings-project-rename.png",
       SettingsPage::Project,
       [](SettingsPages& t) {
         t.open_project({tollix_test::acme_target("c64"), tollix_test::acme_target("mega")});
         t.wb().active_target = "mega";
         // The loop opened the dialog before there was a project, so it is closed and opened again
         // to take its drafts from this one.
         t.wb().settings.reset();
         settings::open_with_setup(t.wb(), 3, {});
         // With a rename under way the mega row shows an input field, so its usual label is among
         // the absent texts.
         t.wb().settings->rename = project::PendingRename{"mega", "mega65"};
       },
       {"Saved in vessmer-project.json, which you commit with your code.", "Name", "Targets",
        "Add Target", "\u2605 c64", "Remove", "Default", "Ctrl+Shift+T"},
       {"   mega"}},
      {"settings-project-one-target.png",
       SettingsPage::Project,
       [](SettingsPages& t) {
         t.open_project({tollix_test::acme_target("c64")});
         t.wb().settings.reset();
         settings::open_with_setup(t.wb(), 3, {});
       },
       {"\u2605 c64", "Rename", "Duplicate"},
       {"Remove", "Default\n"}},
      {"settings-target.png",
       SettingsPage::Target,
       [&setup](SettingsPages& t) {
         t.open_project({ultimate_target("c64")});
         t.wb().settings.reset();
         // u1 is the setup's default c64u machine, and its name Ultimate is what Default stands
         // for in the drop-down.
         settings::open_with_setup(t.wb(), 4, setup);
       },
       // Only the fields a target keeps for itself: the ACME program recorded by Tollix is a
       // tool location, shown on the Machine page.
       {"Target", "Machine", "Default (Ultimate)", "Defines"},
       {"Changes preview right away",
        "Recorded by Tollix \u2014 missing; run refuses: " + missing_acme}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    // The workbench is shared by all cases, so a project opened by one is closed before the next.
    wb().project.reset();
    wb().active_target.reset();
    settings::open_with_setup(wb(), static_cast<std::uint8_t>(c.page), {});
    c.arrange(*this);
    ASSERT_TRUE(wb().settings);
    // Fatal, and checked after arrange: on another page the absent texts would pass for the wrong
    // reason.
    ASSERT_EQ(wb().settings_page, c.page);
    Screen screen(tollix_app::view(wb()), kWindow);
    if (c.page == SettingsPage::Target) to_page_end(screen);
    const std::string drawn = drawn_text(screen);
    for (const auto& text : c.shown) EXPECT_TRUE(has(drawn, text)) << text << "\n" << drawn;
    for (const auto& text : c.absent) EXPECT_FALSE(has(drawn, text)) << text << "\n" << drawn;
    zqm_ui::testing::save_shot(screen.image(), c.shot);
  }
}

TEST_F(SettingsPages, ProjectTabsAreDimmedAndMuteWithoutAProject) {
  settings::open_with_setup(wb(), 0, {});
  // An empty list is what a dimmed tab gives: the press falls through to the backdrop, whose no-op
  // press() leaves out.
  EXPECT_TRUE(press("Project").empty());
  EXPECT_TRUE(press("Target").empty());
  for (const auto& [label, page] :
       {std::pair{"Editor", SettingsPage::Editor}, std::pair{"Machine", SettingsPage::Machine}}) {
    const auto sent = press(label);
    ASSERT_EQ(sent.size(), 1u) << label;
    const auto* select = std::get_if<message::SelectSettingsPage>(&sent[0]);
    ASSERT_TRUE(select) << label;
    EXPECT_EQ(select->page, static_cast<std::uint8_t>(page)) << label;
  }

  // With a project both take the user there.
  open_project({tollix_test::acme_target("c64")});
  settings::open_with_setup(wb(), 0, {});
  for (const auto& [label, page] :
       {std::pair{"Project", SettingsPage::Project}, std::pair{"Target", SettingsPage::Target}}) {
    auto sent = press(label);
    ASSERT_EQ(sent.size(), 1u) << label;
    run(std::move(sent[0]));
    EXPECT_EQ(wb().settings_page, page) << label;
  }
}

TEST_F(SettingsPages, ProjectPageControlsSendTheirMessagesWithTheTargetsName) {
  open_project({tollix_test::acme_target("c64"), tollix_test::acme_target("mega")});
  settings::open_with_setup(wb(), 3, {});
  // One screen serves all the presses in the table, because their messages are compared but not
  // run: the rows stay put and the positions given stay valid.
  Screen screen = dialog();
  // The second row's buttons: the first row (the default) has no Default button.
  const struct {
    std::string pressed;
    std::size_t nth;  // which of the equal labels, top to bottom
    // Checks the target's name as well as the kind of message, so a button wired to the wrong row
    // is caught. Rename 1 is the second row, mega; Duplicate 0 is the first, c64.
    std::function<bool(const WorkbenchMessage&)> sent;
  } cases[] = {
      {"Add Target", 0,
       [](const auto& m) { return std::holds_alternative<message::AddTarget>(m); }},
      {"   mega", 0,
       [](const auto& m) {
         const auto* open = std::get_if<message::OpenTargetSettings>(&m);
         return open && open->target == "mega";
       }},
      {"Default", 0,
       [](const auto& m) {
         const auto* made = std::get_if<message::SetDefaultTarget>(&m);
         return made && made->target == "mega";
       }},
      {"Rename", 1,
       [](const auto& m) {
         const auto* start = std::get_if<message::StartRenameTarget>(&m);
         return start && start->target == "mega";
       }},
      {"Duplicate", 0,
       [](const auto& m) {
         const auto* copy = std::get_if<message::DuplicateTarget>(&m);
         return copy && copy->target == "c64";
       }},
      {"Remove", 1,
       [](const auto& m) {
         const auto* remove = std::get_if<message::RemoveTarget>(&m);
         return remove && remove->target == "mega";
       }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(click_run(screen, c.pressed, c.nth)) << c.pressed;
    const auto messages = sent(screen);
    ASSERT_EQ(messages.size(), 1u) << c.pressed;
    EXPECT_TRUE(c.sent(messages[0])) << c.pressed;
  }

  // The rename field: each change carries the old name, Enter commits.
  run(message::StartRenameTarget{"mega"});
  screen.rebuild(settings::settings_page_view(wb()));
  ASSERT_TRUE(screen.find("tollix-target-rename"));
  ASSERT_TRUE(screen.click_id("tollix-target-rename"));
  screen.type("X");
  screen.key(toolkit::NamedKey::Enter);
  const auto typed_and_entered = sent(screen);
  ASSERT_EQ(typed_and_entered.size(), 2u);
  const auto* typed = std::get_if<message::RenameTargetInput>(&typed_and_entered[0]);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->target, "mega");
  EXPECT_TRUE(std::holds_alternative<message::CommitRenameTarget>(typed_and_entered[1]));
}

TEST_F(SettingsPages, ProjectPageEditsAreUndoneByDismissAndWrittenOnceBySave) {
  open_project({tollix_test::acme_target("c64"), tollix_test::acme_target("mega")});
  // Save writes into this folder, which open_project does not create.
  fs::create_directories(game());
  const project::ProjectManifest before = wb().project->manifest;
  const fs::path file = game() / "vessmer-project.json";
  // Every target-list edit the page offers, pressed in the drawn dialog.
  const auto edit_all = [&] {
    // Starts from c64 and mega. Duplicate appends c64 2, Default moves to mega, c64 becomes c64
    // main, and removing the last entry takes the copy away again. That leaves c64 main and mega,
    // with mega the default.
    settings::open_with_setup(wb(), 3, {});
    const auto press_and_run = [&](std::string_view text) {
      for (auto& m : press(text)) run(std::move(m));
    };
    press_and_run("Duplicate");  // the first row's: "c64 2"
    // Set again so that the Project page is drawn for the next press, whichever page duplicating
    // has left open.
    wb().settings_page = SettingsPage::Project;
    press_and_run("Default");  // the first non-default row: "mega"
    run(message::StartRenameTarget{"c64"});
    run(message::RenameTargetInput{"c64", "c64 main"});
    run(message::CommitRenameTarget{});
    run(message::RemoveTarget{wb().project->manifest.targets.back().name});
    // Removing waits for a confirmation: the target goes with AcceptConfirm, not with
    // RemoveTarget. A failure here leaves just the lambda, so the checks after it still run.
    ASSERT_TRUE(wb().confirm);
    run(message::AcceptConfirm{});
  };
  const std::vector<std::string> edited{"c64 main", "mega"};
  const auto names = [&](const project::ProjectManifest& m) {
    std::vector<std::string> out;
    for (const auto& t : m.targets) out.push_back(t.name);
    return out;
  };

  edit_all();
  EXPECT_EQ(names(wb().project->manifest), edited);
  EXPECT_EQ(wb().project->manifest.default_target, "mega");
  run(message::DismissSettings{});
  EXPECT_EQ(wb().project->manifest, before) << "the targets as they were";
  // The file has not been written up to now, so its absence shows that neither the edits nor
  // Dismiss wrote it.
  EXPECT_FALSE(fs::exists(file)) << "Dismiss leaves the file alone";

  edit_all();
  run(message::SaveSettings{});
  EXPECT_FALSE(wb().settings);
  const auto written = project::load_folder(game());
  ASSERT_TRUE(written) << written.error().text();
  EXPECT_EQ(names(written->manifest), edited);
  EXPECT_EQ(written->manifest.default_target, "mega");
  const auto stamp = fs::last_write_time(file);
  const std::string bytes = bytes_of(file);
  settings::open_with_setup(wb(), 3, {});
  run(message::SaveSettings{});
  // Equal bytes could also come from writing the same text again; the unchanged time tells the two
  // apart.
  EXPECT_EQ(fs::last_write_time(file), stamp) << "a Save with nothing changed writes nothing";
  EXPECT_EQ(bytes_of(file), bytes);
}

TEST(MachineChoices, EntriesAndTheChoiceForWhatTheTargetStores) {
  const setup_store::SetupDocument none = setup_of(setup_test::setup_file({}));
  // The default is the second c64u machine, so being named as default and being listed first
  // cannot be confused. The mega65 one is there to be filtered out.
  const setup_store::SetupDocument two = setup_of(setup_test::setup_file(
      {c64u("u1", "Ultimate"), c64u("u2", "Desk U64"), setup_test::machine("m1", "Mega", "mega65")},
      R"({"c64u": "u2"})"));
  const struct {
    const char* what;
    const setup_store::SetupDocument& setup;
    std::optional<std::string> stored;
    std::vector<std::string> shown;
    std::size_t chosen;
  } cases[] = {
      {"no machines, no default, nothing stored", none, std::nullopt, {"Default (not set)"}, 0},
      {"a blank name is no choice", none, " ", {"Default (not set)"}, 0},
      {"the kind's machines in file order, the default named",
       two,
       std::nullopt,
       {"Default (Desk U64)", "Ultimate", "Desk U64"},
       0},
      {"another letter case finds the setup's spelling",
       two,
       " ULTIMATE ",
       {"Default (Desk U64)", "Ultimate", "Desk U64"},
       1},
      {"a renamed or removed machine is listed last and chosen",
       two,
       "Old Bench",
       {"Default (Desk U64)", "Ultimate", "Desk U64", "Old Bench"},
       3},
      {"a machine of another kind is not offered",
       two,
       "Mega",
       {"Default (Desk U64)", "Ultimate", "Desk U64", "Mega"},
       3},
  };
  for (const auto& c : cases) {
    // A stored name is compared without surrounding blanks and letter case: " ULTIMATE " picks
    // entry 1. One that matches no c64u machine is added at the end and chosen, so the drop-down
    // still shows what is stored; Mega gets the same treatment, being of another kind.
    const auto choices = machine_settings::machine_choices(c.setup, "c64u", c.stored);
    std::vector<std::string> shown;
    for (const auto& entry : choices.entries) shown.push_back(entry.shown());
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(choices.chosen, c.chosen) << c.what;
  }
}

TEST_F(SettingsPages, TheMachineDropDownEditsOnlyTheTargetsOwnSetting) {
  const setup_store::SetupDocument setup =
      setup_of(setup_test::setup_file({c64u("u1", "Ultimate")}));
  project::Target target = ultimate_target("c64");
  // Differs from the setup's Ultimate in letter case, so the text shown and the text stored can be
  // told apart.
  target.settings = machine_setting("ultimate");
  open_project({target});
  settings::open_with_setup(wb(), 4, setup);
  const auto settings = [&]() -> const project::SettingsMap& {
    return wb().settings->target_form->settings;
  };
  {
    Screen screen = dialog();
    to_page_end(screen);
    const std::string drawn = drawn_text(screen);
    EXPECT_TRUE(has(drawn, "Ultimate")) << drawn;
    // A run of its own: the Run drop-down shows "c64-ultimate".
    EXPECT_FALSE(has("\n" + drawn, "\nultimate\n")) << "the setup's spelling is shown";
  }
  EXPECT_EQ(settings(), machine_setting("ultimate")) << "the stored text is kept";

  // Default takes the setting away, so that the kind's default applies.
  Screen screen = dialog();
  to_page_end(screen);
  // The first press opens the list and the second picks from it, both on one screen because the
  // open list lives there.
  ASSERT_TRUE(click_run(screen, "Ultimate"));
  ASSERT_TRUE(click_run(screen, "Default (not set)"));
  for (auto& m : sent(screen)) run(std::move(m));
  const auto entry = settings().find("c64-ultimate");
  // Either the whole entry for the run target is gone or it has no machine field left; both mean
  // that the default applies.
  EXPECT_TRUE(entry == settings().end() ||
              zqm::json::find(*entry->second.object(), "machine") == nullptr);
  EXPECT_EQ(wb().project->manifest.targets[0].settings, machine_setting("ultimate"))
      << "only the form changes until Save";
  Screen after = dialog();
  to_page_end(after);
  EXPECT_TRUE(has(drawn_text(after), "Default (not set)"));
}

// A host the target holds for its run target is not one of its form fields: it is shown, read
// only, under the Machine row, since requests go there and the machine's password does not.
TEST_F(SettingsPages, AHostTheTargetHoldsIsShownUnderTheMachineRow) {
  const setup_store::SetupDocument setup =
      setup_of(setup_test::setup_file({c64u("u1", "Ultimate")}, R"({"c64u": "u1"})"));
  const std::string line =
      "The target names its own host: attacker:80 \u2014 passwords go only "
      "to a named machine's address";
  const struct {
    const char* what;
    // The host is shown without its surrounding blanks. An empty one is still a host the target
    // holds and reads as none, while a target without the field gets no line.
    project::SettingsMap settings;
    std::optional<std::string> shown;
  } cases[] = {
      {"a host of its own",
       {{"c64-ultimate", Value(zqm::json::Object{{"host", Value(" attacker:80 ")}})}},
       line},
      {"a blank one",
       {{"c64-ultimate", Value(zqm::json::Object{{"host", Value("")}})}},
       "The target names its own host: none \u2014 passwords go only to a named machine's address"},
      {"none", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    project::Target target = ultimate_target("c64");
    target.settings = c.settings;
    open_project({target});
    settings::open_with_setup(wb(), static_cast<std::uint8_t>(SettingsPage::Target), setup);
    Screen screen = dialog();
    to_page_end(screen);
    // The line may wrap: its runs are read as one text.
    std::string drawn = drawn_text(screen);
    std::ranges::replace(drawn, '\n', ' ');
    EXPECT_TRUE(has(drawn, "Default (Ultimate)")) << c.what << "\n" << drawn;
    // When no line is expected, the text of the first case is looked for and must be absent.
    EXPECT_EQ(has(drawn, c.shown.value_or(line)), c.shown.has_value()) << c.what << "\n" << drawn;
    if (c.shown == line) zqm_ui::testing::save_shot(screen.image(), "settings-target-own-host.png");
  }
}

TEST_F(SettingsPages, TheProjectsFolderOffersDefaultOnlyWhileAFolderIsDrafted) {
  settings::open_with_setup(wb(), 0, {});
  const auto shows_default = [&] {
    Screen screen = dialog();
    return has(drawn_text(screen), "Default\n");
  };
  EXPECT_FALSE(shows_default()) << "nothing stored, nothing chosen";
  const fs::path chosen = home_ / "games";
  // The folder has to exist, as fs::canonical throws for a path that does not.
  fs::create_directories(chosen);
  run(message::ProjectsFolderPicked{chosen});
  ASSERT_TRUE(shows_default());
  {
    Screen screen = dialog();
    // The canonical path is expected, which can differ from the one picked when a folder on the
    // way is a link.
    EXPECT_TRUE(has(drawn_text(screen), fs::canonical(chosen).string()));
  }
  auto sent = press("Default");
  ASSERT_EQ(sent.size(), 1u);
  run(std::move(sent[0]));
  // Default takes the draft away and does not store the default path.
  EXPECT_FALSE(wb().settings->projects_dir);
  EXPECT_FALSE(shows_default()) << "gone once pressed";
  Screen screen = dialog();
  EXPECT_TRUE(has(drawn_text(screen), (home_ / "Documents" / "Tollix").string()))
      << "the default folder shows again";
}

TEST_F(SettingsPages, UpdateSwitchesShowTheDraftsAndSendTheOtherValue) {
  const struct {
    // An unset draft shows the built-in choice: checks on, betas off.
    std::optional<bool> check;
    std::optional<bool> betas;
    bool check_shown;
    bool betas_shown;
  } cases[] = {
      {std::nullopt, std::nullopt, true, false},
      {false, true, false, true},
      {true, false, true, false},
  };
  for (const auto& c : cases) {
    settings::open_with_setup(wb(), 0, {});
    wb().settings->check_for_updates = c.check;
    wb().settings->offer_betas = c.betas;
    const auto toggled = [&](std::string_view label) -> std::optional<WorkbenchMessage> {
      auto sent = press(label);
      if (sent.size() != 1u) return std::nullopt;
      return sent[0];
    };
    const auto check = toggled("Check for updates");
    ASSERT_TRUE(check);
    const auto* updates = std::get_if<message::Updates>(&*check);
    ASSERT_TRUE(updates);
    const auto* on = std::get_if<tollix_app::updates_action::SetCheckForUpdates>(&updates->action);
    ASSERT_TRUE(on);
    // The message carries the new state, not a toggle: a check shown as on sends false, also when
    // the draft is unset. The messages are not run, so the second press still sees the case's
    // drafts.
    EXPECT_EQ(on->on, !c.check_shown);
    const auto betas = toggled("Also offer beta versions");
    ASSERT_TRUE(betas);
    const auto* offer = std::get_if<tollix_app::updates_action::SetOfferBetas>(
        &std::get<message::Updates>(*betas).action);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->on, !c.betas_shown);
  }
}

TEST_F(SettingsPages, TheFrameFitsSmallWindowsAndKeepsItsButtons) {
  for (const toolkit::Size window :
       {toolkit::Size{1024, 768}, toolkit::Size{520, 300}, toolkit::Size{200, 240}}) {
    SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
    wb().window_width = window.width;
    wb().window_height = window.height;
    settings::open_with_setup(wb(), 1, {});
    Screen screen(tollix_app::view(wb()), window);
    const auto dismiss = screen.find_text("Dismiss (Esc)");
    ASSERT_TRUE(dismiss) << drawn_text(screen);
    // The smallest window is 240 high, so there the button must be drawn but may lie outside the
    // edges.
    if (window.height >= 300) {
      EXPECT_LE(dismiss->y + dismiss->height, window.height);
      EXPECT_LE(dismiss->x + dismiss->width, window.width);
    }
    EXPECT_GE(settings::editor_control_width(window.width, 1), 1.0f);
  }
  EXPECT_EQ(settings::editor_control_width(100, 1), 1.0f) << "never below one";
}

}  // namespace settings_pages_view_test
