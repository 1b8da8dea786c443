// Saving and dismissing the Settings dialog against real files in the test's home: the shared
// setup written once and then left alone, another process holding its lock, an unreadable
// setup that sends the dialog back open, which step's text stays on the status line, and a
// theme that no longer loads on Dismiss.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/app/update.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace settings_save_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

// Opened in binary, so comparisons are byte for byte. A file that cannot be opened gives an empty
// string rather than an error.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsSave : public tollix_test::WorkbenchTest {
 protected:
  // Creates the folder for the setup file but not the file itself: write_shared opens a plain
  // ofstream, which would not create missing folders.
  void SetUp() override {
    WorkbenchTest::SetUp();
    wb().shared_setup_path = home_ / "vessmer-labs" / "config.json";
    fs::create_directories(wb().shared_setup_path.parent_path());
  }
  // Each answer from the message's tasks goes back through the update, depth first, so when run
  // returns, the tasks' follow-up messages have been handled too and the test sees a settled
  // state.
  void run(WorkbenchMessage m) {
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  fs::path game() const { return home_ / "game"; }
  fs::path project_file() const { return game() / "vessmer-project.json"; }
  // The project exists in memory and as an empty folder; vessmer-project.json is not written here.
  // That is what lets later checks take the file's presence as proof that a Save wrote it.
  void open_project() {
    project::Target target;
    target.name = target.machine = "c64";
    target.toolchain = "acme";
    target.run_target = "vice-x64sc";
    target.entry = "main.asm";
    fs::create_directories(game());
    wb().project =
        project::OpenProject{game(), project::ProjectManifest{1, "Game", "c64", {target}, {}}};
    wb().active_target = "c64";
  }
  // The dialog opened the way the menu opens it, reading the setup file.
  void open_dialog() {
    run(message::OpenSettings{});
    ASSERT_TRUE(wb().settings) << (wb().status ? wb().status->text : "no status");
  }
  settings::SettingsDrafts& drafts() { return *wb().settings; }
  const fs::path& shared() { return wb().shared_setup_path; }
  // The setup file as another product left it, dated an hour back so a rewrite shows.
  void write_shared(const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    // Only then can the time be set back; a later flush would move it forward again.
    std::ofstream(shared()) << text;
    fs::last_write_time(shared(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // Another process takes the setup file's lock for about a second.
  void hold_lock_for_a_second() {
    // The marker is touched by the script that flock starts, so it appears only once the lock is
    // held. Waiting for it below keeps the caller from saving before the other process has the
    // lock.
    const fs::path ready = home_ / "lock-taken";
    // The quotes close before the marker's path and open again after it; the shell joins the three
    // pieces into one sh -c script that touches the marker and then sleeps. The trailing & makes
    // std::system return at once.
    const std::string holder =
        "flock '" + shared().string() + ".lock' sh -c 'touch '" + ready.string() + "'; sleep 1' &";
    ASSERT_EQ(std::system(holder.c_str()), 0);
    while (!fs::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

TEST_F(SettingsSave, ToolLocationsAreWrittenOnceAndASecondSaveWritesNothing) {
  write_shared(R"({"future": {"kept": true}, "tools": {"vasm": {"program": "/v"}}})");
  open_dialog();
  // The blanks around the path are there to be trimmed: the saved value is compared with
  // "/opt/acme" below.
  run(message::ToolSettingEdited{"acme", "program", " /opt/acme "});
  // The setup holds "/v" here, so an empty text is a real change, and it takes the key out of the
  // file instead of storing an empty string.
  run(message::ToolSettingEdited{"vasm", "program", ""});
  run(message::SaveSettings{});
  EXPECT_FALSE(wb().settings);
  EXPECT_EQ(wb().status, (StatusLine{"shared tool settings saved", tollix_app::kInfo}));
  auto saved = setup_store::load(shared());
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(setup_store::tool_setting(*saved, "acme", "program"), "/opt/acme");
  EXPECT_EQ(setup_store::tool_setting(*saved, "vasm", "program"), std::nullopt)
      << "emptied: removed";
  EXPECT_TRUE(bytes_of(shared()).contains("\"kept\": true")) << "keys of other products stay";

  const auto written = fs::last_write_time(shared());
  const std::string bytes = bytes_of(shared());
  // Sets the time back an hour so that even a rewrite with identical bytes would show. The time is
  // then read back, so later comparisons use the value the file system really kept.
  fs::last_write_time(shared(), written - std::chrono::hours(1));
  const auto dated = fs::last_write_time(shared());
  wb().status = StatusLine{"before the second save", tollix_app::kInfo};
  // The first round edits nothing at all; the second types the value already saved. Both must
  // leave the bytes, the time and the status line untouched.
  for (const char* typed : {"", "/opt/acme"}) {
    open_dialog();
    // Typing the value the file already holds leaves nothing edited.
    if (*typed) run(message::ToolSettingEdited{"acme", "program", typed});
    run(message::SaveSettings{});
    EXPECT_FALSE(wb().settings);
    EXPECT_EQ(bytes_of(shared()), bytes) << typed;
    EXPECT_EQ(fs::last_write_time(shared()), dated) << "not written again: " << typed;
    EXPECT_EQ(wb().status, (StatusLine{"before the second save", tollix_app::kInfo}))
        << "nothing saved, nothing said";
  }
}

TEST_F(SettingsSave, SaveWaitsForAnotherProcessHoldingTheLock) {
  write_shared("{}");
  open_dialog();
  run(message::ToolSettingEdited{"petcat", "program", "/usr/bin/petcat"});
  // Taken after the dialog has read the setup and the edit is made, so Save is the step that meets
  // the lock.
  hold_lock_for_a_second();
  const auto start = std::chrono::steady_clock::now();
  run(message::SaveSettings{});
  // The clock starts a little after the lock is taken, as the marker is polled every 5 ms, so less
  // than the full second may remain. 700 ms leaves room for that and still rules out a Save that
  // did not wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
  EXPECT_EQ(wb().status, (StatusLine{"shared tool settings saved", tollix_app::kInfo}))
      << "a held lock is waited for, not reported";
  auto saved = setup_store::load(shared());
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(setup_store::tool_setting(*saved, "petcat", "program"), "/usr/bin/petcat");
}

TEST_F(SettingsSave, AnUnreadableSetupReopensTheDialogWithEveryDraftAndWritesNothing) {
  open_project();
  write_shared(R"({"tools": {}})");
  open_dialog();
  run(message::ToolSettingEdited{"acme", "program", "/opt/acme"});
  run(message::ProjectNameEdited{"Renamed"});
  run(message::TargetEntryEdited{"src/other.asm"});
  // These General fields are set directly in the record, so general_changed has to be raised by
  // hand as well; the edits above went through messages.
  drafts().projects_dir = (home_ / "Elsewhere").string();
  drafts().general_changed = true;
  drafts().check_for_updates = false;
  // Copies, not references: Save may replace the record behind drafts(), and the reopened dialog
  // is compared with what was there before.
  const settings::ToolSettings tools = drafts().tool_settings;
  const auto edited = drafts().edited_tool_fields;
  const auto form = drafts().target_form;

  // Another product broke the file after the dialog opened.
  write_shared("[]");
  const std::string broken = bytes_of(shared());
  forget_settings();
  run(message::SaveSettings{});

  ASSERT_TRUE(wb().status);
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  EXPECT_TRUE(
      wb().status->text.starts_with("the setup file " + shared().string() + " cannot be read"))
      << wb().status->text;
  ASSERT_TRUE(wb().settings) << "the dialog is open again";
  EXPECT_EQ(drafts().tool_settings, tools);
  EXPECT_EQ(drafts().edited_tool_fields, edited);
  EXPECT_EQ(drafts().project_name, "Renamed");
  EXPECT_EQ(drafts().target_form, form);
  EXPECT_EQ(drafts().projects_dir, (home_ / "Elsewhere").string());
  EXPECT_TRUE(drafts().general_changed && drafts().project_changed);
  EXPECT_EQ(drafts().check_for_updates, false);
  EXPECT_EQ(bytes_of(shared()), broken) << "an unreadable setup is never written";
  EXPECT_FALSE(fs::exists(project_file())) << "the project file waits for a Save that works";
  EXPECT_FALSE(saved()) << "config.json too";
}

// Which text a Save leaves on the status line when its steps succeed or fail in turn.
TEST_F(SettingsSave, AFailureStaysOnTheStatusLineWhileTheLaterStepsStillRun) {
  const std::string untouched = "before the save";
  const struct {
    const char* what;
    bool tools;
    bool general;
    bool config_unreadable;
    bool project;
    std::optional<std::string> status;  // none: the settings file's refusal
    bool project_written;
  } cases[] = {
      {"nothing changed", false, false, false, false, untouched, false},
      {"tool locations alone", true, false, false, false, "shared tool settings saved", false},
      {"the general settings alone", false, true, false, false, untouched, false},
      {"general then project", false, true, false, true, "project settings saved", true},
      {"tools, then the general write fails", true, true, true, false, std::nullopt, false},
      {"the general write fails, then the project is written", false, true, true, true,
       std::nullopt, true},
  };
  // Every row needs a fresh home, so the fixture's SetUp and TearDown are called by hand in each
  // pass, in addition to the calls the test framework makes around the body.
  for (const auto& c : cases) {
    SetUp();
    open_project();
    write_shared("{}");
    std::string refusal;
    // Done before the dialog opens. The returned text is what rows without a status of their own
    // expect: with tools and general both changed, the refusal replaces "shared tool settings
    // saved"; with general and project, it outlasts the project's success.
    if (c.config_unreadable) refusal = break_settings();
    open_dialog();
    if (c.tools) run(message::ToolSettingEdited{"acme", "program", "/opt/acme"});
    if (c.general) {
      drafts().projects_dir = (home_ / "Projects").string();
      drafts().general_changed = true;
    }
    if (c.project) run(message::ProjectNameEdited{"Space Game"});
    // Set last, after opening and editing, so the text found afterwards is either this one or one
    // that Save itself put there.
    wb().status = StatusLine{untouched, tollix_app::kInfo};
    run(message::SaveSettings{});
    EXPECT_FALSE(wb().settings) << c.what;
    ASSERT_TRUE(wb().status) << c.what;
    EXPECT_EQ(wb().status->text, c.status.value_or(refusal)) << c.what;
    EXPECT_EQ(fs::exists(project_file()), c.project_written) << c.what;
    if (c.general) {
      EXPECT_EQ(wb().projects_dir, (home_ / "Projects").string())
          << c.what << ": the folder in force follows the draft, written or not";
    }
    TearDown();
  }
}

// Opening again while open (the File Manager's request) starts from the values in force: the
// theme previewed before it is the one a later Dismiss returns to.
TEST_F(SettingsSave, ReopeningStartsANewRecordFromTheValuesInForce) {
  write_shared("{}");
  std::vector<std::string> themes;
  for (const auto& t : theme::builtin_themes()) themes.push_back(t.name);
  // The test uses indexes 1 and 2 as two different previews, so the list must reach index 2.
  ASSERT_GE(themes.size(), 3u);
  open_dialog();
  run(message::SelectTheme{themes[1]});
  run(message::ToolSettingEdited{"acme", "program", "/opt/acme"});
  // The first dialog is still open with themes[1] previewed, so that theme becomes the new
  // starting point and the Dismiss below goes from themes[2] back to themes[1], not to the theme
  // from before both.
  open_dialog();
  EXPECT_EQ(drafts().theme_before, themes[1]);
  EXPECT_TRUE(drafts().edited_tool_fields.empty()) << "the earlier drafts are gone";
  run(message::SelectTheme{themes[2]});
  run(message::DismissSettings{});
  EXPECT_EQ(wb().theme.name, themes[1]);
  EXPECT_EQ(bytes_of(shared()), "{}") << "nothing written";
}

TEST_F(SettingsSave, ADismissedThemeThatNoLongerLoadsStaysAsPreviewedAndSaysSoOnce) {
  write_shared("{}");
  open_dialog();
  const std::string previewed = wb().theme.name;
  // Plants a name that cannot be loaded as the theme to return to, which forces the failing path
  // of Dismiss.
  drafts().theme_before = "no-such-theme";
  testing::internal::CaptureStderr();
  run(message::DismissSettings{});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with("tollix: theme 'no-such-theme': ")) << said;
  // The first newline being the last character means exactly one line was printed. Empty output
  // would also satisfy this, since npos equals 0 - 1, but the prefix check above excludes it.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_EQ(wb().theme.name, previewed);
}

}  // namespace settings_save_test
