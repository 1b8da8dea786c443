// Themes applied by name to the workbench and the editor and saved with the session, Cycle
// Theme, the themes folder, the Docs search without a catalogue, the About dialog's licence
// page, and the Release Notes buttons and update switches.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/src/open.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/manifest/hosted_status.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/updates/updates.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "zqm-core/src/theme/loading.hpp"

namespace theme_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace action = tollix_app::updates_action;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

class Themes : public tollix_test::WorkbenchTest {
 public:
  // Runs a single update and returns the messages that follow from it without running them. A test
  // that needs their effect has to pass them to run() itself.
  std::vector<WorkbenchMessage> run(WorkbenchMessage m) {
    return runner_.run(tollix_app::update(wb(), std::move(m)));
  }
  // An xdg-open first on PATH that notes its argument, writes `complaint` to its error output
  // and ends with `code`.
  void fake_opener(int code, const std::string& complaint) {
    // The complaint is put between single quotes in the script and so must not contain one. With
    // code 4, the script notes its argument in home_/opened, prints the complaint to standard
    // error and exits with 4.
    const fs::path bin = home_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (home_ / "opened").string() << "'\nprintf '%s' '"
        << complaint << "' >&2\nexit " << code << "\n";
    // A file made by ofstream is not executable, and the script could not be started from PATH
    // without this.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Kept on the first call only: a later call in the same test would otherwise store a PATH that
    // already begins with the fake's folder.
    if (old_path_.empty()) old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
  }
  // Empty as long as the fake has not run. The script writes no newline, so the text is exactly
  // the argument it was given.
  std::string opened() const {
    std::ifstream in(home_ / "opened", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a PATH left changed would reach the tests
    // that run after this one. An empty old_path_ means that no fake was installed.
    if (!old_path_.empty()) ::setenv("PATH", old_path_.c_str(), 1);
    WorkbenchTest::TearDown();
  }
  std::string old_path_;

  // A built-in theme other than the one in use.
  std::string another_theme() const {
    // Takes the first name that is not in use, so applying the result over and over swaps between
    // the first two names. Gives an empty string if there is no other theme.
    for (const auto& name : theme::available_names_in(std::nullopt))
      if (name != wb_->theme.name) return name;
    return {};
  }
};

TEST_F(Themes, AppliedToTheWorkbenchAndTheEditorAndSavedWithOneReportPerFailingRun) {
  const std::string first = another_theme();
  run(message::SelectTheme{first});
  EXPECT_EQ(wb().theme.name, first);
  EXPECT_EQ(wb().editor->theme.name, first);
  EXPECT_FALSE(wb().status);
  EXPECT_EQ(stored().theme, first) << "saved with the session";

  // From here on saving fails, and the returned text is the message the status line should show.
  const std::string kSaveFailure = break_settings();
  run(message::SelectTheme{another_theme()});
  // The outcome of a save is read only after this call, which completes the saves still under way.
  tollix_app::finish_session_saves(wb());
  EXPECT_EQ(wb().status, (StatusLine{kSaveFailure, tollix_app::kError}));

  // A second failing save stays quiet, whatever the theme.
  wb().status.reset();
  const std::string before = wb().theme.name;
  run(message::SelectTheme{another_theme()});
  tollix_app::finish_session_saves(wb());
  EXPECT_NE(wb().theme.name, before);
  EXPECT_EQ(wb().editor->theme.name, wb().theme.name);
  EXPECT_FALSE(wb().status) << "the latch keeps the second failure off the status line";

  // Once a save has succeeded the next failure shows again; the current theme is applied and
  // saved all the same.
  wb().settings_problem = false;
  run(message::SelectTheme{wb().theme.name});
  tollix_app::finish_session_saves(wb());
  EXPECT_EQ(wb().status, (StatusLine{kSaveFailure, tollix_app::kError}));
}

TEST_F(Themes, AThemeThatCannotBeLoadedIsOneLineOnStandardErrorAndChangesNothing) {
  const fs::path folder = *theme::themes_dir("tollix");
  fs::create_directories(folder);
  std::ofstream(folder / "broken.toml") << "this is [not toml";
  // The first name has no file at all, the second has one that does not parse. Both must end the
  // same way.
  for (const std::string name : {"no-such-theme", "broken"}) {
    SCOPED_TRACE(name);
    const std::string before = wb().theme.name;
    wb().status = StatusLine{"untouched", tollix_app::kInfo};
    testing::internal::CaptureStderr();
    run(message::SelectTheme{name});
    const std::string said = testing::internal::GetCapturedStderr();
    // Loads the theme again directly to get the expected reason, outside the capture so that just
    // the message's own output is compared.
    const auto loaded = theme::load("tollix", name);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(said, "tollix: theme '" + name + "': " + loaded.error().message() + "\n");
    EXPECT_EQ(wb().theme.name, before);
    EXPECT_EQ(wb().editor->theme.name, before);
    EXPECT_EQ(wb().status, (StatusLine{"untouched", tollix_app::kInfo})) << "nothing was saved";
    EXPECT_FALSE(wb().settings_problem);
  }
}

TEST_F(Themes, CycleThemeStepsThroughTheNamesAndWraps) {
  const std::vector<std::string> names = theme::available_names_in(std::nullopt);
  // The cases below use the first three names.
  ASSERT_GE(names.size(), 3u);
  struct Case {
    std::vector<std::string> names;
    std::string current;
    std::string next;  // empty: nothing is applied
  } cases[] = {
      {names, names[0], names[1]},
      {names, names.back(), names[0]},
      {{names[1], names[2]}, names[0], names[1]},  // not in the list: the first
      {{names[1]}, names[1], ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Cycling follows this list, not the built-in one, which is how a case can leave the current
    // theme out of it or offer a single name.
    wb().theme_names = c.names;
    wb().theme = *theme::load("tollix", c.current);
    // Removes what the case before has saved, so a stored theme can only come from this step. The
    // single-name case expects none.
    fs::remove(settings_file());
    run(message::CycleTheme{});
    EXPECT_EQ(wb().theme.name, c.next.empty() ? c.current : c.next);
    EXPECT_EQ(stored().theme, c.next.empty() ? std::nullopt : std::optional(c.next))
        << "only an applied theme is saved";
  }
}

TEST_F(Themes, RevealThemesFolderReportsAFolderThatCannotBeMade) {
  const fs::path folder = *theme::themes_dir("tollix");
  fs::create_directories(folder.parent_path());
  // A plain file takes the folder's name, so the folder cannot be created. Its parent has to exist
  // for this write to work.
  std::ofstream(folder) << "a file where the folder goes";
  // A marker that no refresh would produce: it must still be there after the failure.
  wb().theme_names = {"kept"};
  run(message::RevealThemesFolder{});
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  EXPECT_TRUE(wb().status->text.starts_with("themes folder unavailable: ")) << wb().status->text;
  EXPECT_EQ(wb().theme_names, std::vector<std::string>{"kept"});
}

TEST_F(Themes, DocsSearchWithoutACatalogueListsNothing) {
  for (const std::string query : {"", "sid", "VIC-II registers"}) {
    // A new tree for each query, so rows or state from the query before cannot affect the result.
    wb().docs_tree.emplace();
    run(message::DocsSearchEdited{query});
    EXPECT_EQ(wb().docs_search, query);
    ASSERT_TRUE(wb().docs_tree) << query;
    EXPECT_TRUE(wb().docs_tree->rows.empty()) << query;
  }
}

TEST_F(Themes, ThirdPartyLicencesClosesAboutAndOpensTheBuiltInDocument) {
  run(message::ToggleAbout{});
  EXPECT_TRUE(wb().about_open);
  run(message::OpenThirdPartyLicences{});
  EXPECT_FALSE(wb().about_open);
  // The document opens in the editor and becomes the active tab, where the title is read.
  const auto& tab = wb().editor->tabs.active_tab().content;
  EXPECT_EQ(tab.title, "Third-Party Licences");
}

TEST_F(Themes, UpdateSwitchesChangeOnlyAnOpenSettingsDialog) {
  const std::vector<tollix_app::UpdatesAction> switches = {action::SetCheckForUpdates{false},
                                                           action::SetOfferBetas{true}};
  for (const auto& a : switches) {
    // Without the dialog there are no drafts to take the switch: no message follows, no dialog
    // opens, and the settings in use keep their values.
    EXPECT_TRUE(run(message::Updates{a}).empty());
    EXPECT_FALSE(wb().settings);
    EXPECT_TRUE(wb().update_check->check_for_updates);
    EXPECT_FALSE(wb().update_check->offer_betas);
    EXPECT_FALSE(wb().status);
  }

  // With the dialog open the same two switches go into its drafts and mark the general settings as
  // changed.
  settings::open_with_setup(wb(), 0, {});
  for (const auto& a : switches) run(message::Updates{a});
  EXPECT_EQ(wb().settings->check_for_updates, false);
  EXPECT_EQ(wb().settings->offer_betas, true);
  EXPECT_TRUE(wb().settings->general_changed);
  EXPECT_TRUE(wb().update_check->check_for_updates) << "applied only when the dialog saves";
}

TEST_F(Themes, ReleaseNotesOpenOnlyForAnOfferedReleaseAndReportTheirFailure) {
  EXPECT_TRUE(run(message::Updates{action::OpenReleaseNotes{}}).empty());
  // No error text means that the notes were opened, which leaves the status line alone. A text is
  // the reason for a failure and is shown after a fixed opening.
  run(message::Updates{action::ReleaseNotesOpened{std::nullopt}});
  EXPECT_FALSE(wb().status);
  run(message::Updates{action::ReleaseNotesOpened{"no handler"}});
  EXPECT_EQ(wb().status,
            (StatusLine{"could not open the release notes: no handler", tollix_app::kError}));
}

// The desktop's opener as a fake: what each outcome puts on the status line, for the themes
// folder and for the release notes.
struct OpenerCase {
  const char* what;
  int code;
  std::string complaint;
};
// The order counts: the release notes test pairs these cases with its expected texts by index.
const OpenerCase kOpenerCases[] = {
    {"opened", 0, ""},
    {"refused with its own words", 4, "no method available for opening it"},
    {"refused in silence", 3, ""},
};

TEST_F(Themes, RevealThemesFolderHandsTheFolderToTheOpenerAndSaysWhatHappened) {
  const fs::path folder = *theme::themes_dir("tollix");
  for (const OpenerCase& c : kOpenerCases) {
    SCOPED_TRACE(c.what);
    fake_opener(c.code, c.complaint);
    run(message::RevealThemesFolder{});
    // The opener gets the folder as a file URL, not as a plain path.
    EXPECT_EQ(opened(), platform::desktop::file_url(folder.string()));
    // The opener's own words are not shown here. A failure is reported as information too, and
    // names the folder so that the user can still find it.
    EXPECT_EQ(wb().status,
              (StatusLine{c.code == 0 ? "themes folder: " + folder.string()
                                      : "could not open a file manager \u2014 themes live in " +
                                            folder.string(),
                          tollix_app::kInfo}));
  }
}

TEST_F(Themes, RevealThemesFolderWritesTheExampleOnlyIntoAnEmptyFolder) {
  fake_opener(0, "");
  const fs::path folder = *theme::themes_dir("tollix");
  run(message::RevealThemesFolder{});
  EXPECT_TRUE(fs::exists(folder / "my-theme.toml"));
  EXPECT_NE(std::ranges::find(wb().theme_names, "my-theme"), wb().theme_names.end())
      << "offered at once";

  fs::remove(folder / "my-theme.toml");
  // With the example removed, this file alone makes the folder count as not empty, although it is
  // no theme.
  std::ofstream(folder / "notes.txt") << "not a theme";
  run(message::RevealThemesFolder{});
  EXPECT_FALSE(fs::exists(folder / "my-theme.toml")) << "a folder holding any file is left alone";
}

TEST_F(Themes, ReleaseNotesGoToTheOpenerAndItsFailureBecomesTheBanner) {
  manifest::ManifestStatus answer;
  answer.published = "2026-12-01";
  answer.releases =
      manifest::Releases{manifest::Release{"9.0.0", "https://example.org/tollix-9.0.0.tar.gz",
                                           std::string(64, 'e'), "https://example.org/notes/9.0.0"},
                         std::nullopt};
  // The answer is put in place directly, so a release is on offer without a request to a server.
  wb().update_check->answer = answer;
  const std::string failed = "could not open the release notes: ";
  // Indexed like kOpenerCases. A complaint from the opener is quoted as it stands; a silent
  // failure is described by its exit code, here 3.
  const std::string expected[] = {"", failed + "no method available for opening it",
                                  failed + "xdg-open exited with 3"};
  for (std::size_t i = 0; i < std::size(kOpenerCases); ++i) {
    const OpenerCase& c = kOpenerCases[i];
    SCOPED_TRACE(c.what);
    wb().status.reset();
    fake_opener(c.code, c.complaint);
    // The first run returns the opener's outcome as a message, and running that message is what
    // sets the status line.
    for (auto& m : run(message::Updates{action::OpenReleaseNotes{}})) run(std::move(m));
    EXPECT_EQ(opened(), "https://example.org/notes/9.0.0");
    if (c.code == 0) {
      EXPECT_FALSE(wb().status);
    } else {
      EXPECT_EQ(wb().status, (StatusLine{expected[i], tollix_app::kError}));
    }
  }
}

}  // namespace theme_test
