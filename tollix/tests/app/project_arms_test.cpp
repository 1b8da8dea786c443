// Reaching a project and the dialogs around it, driven through the update: the New Project
// dialog's fields and pickers, the Open Recent selection over real folders, revealing a
// projects folder that cannot be made, and the problem report gathered on its job and handed
// to the real desktop opener.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tollix/src/app/update.hpp"
#include "tollix/src/report/report.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "tollix/src/settings/shared_setup.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace project_arms_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::StatusLine;
using tollix_app::WorkbenchMessage;

using tollix_test::Picker;

// Messages go into the update, the tasks it returns are run by the picker, and their answers go in
// again, so a test sees the state after the whole chain. XDG_CONFIG_HOME points into the test's
// own home, because the documents folder is looked up in the configuration there.
class ProjectArms : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // Kept as an optional, so that TearDown can tell a variable that was unset from an empty one
    // and bring back either.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = old;
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
  }
  void TearDown() override {
    if (old_config_) {
      ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    WorkbenchTest::TearDown();
  }

  // One message through the update; the picker's answers go through it too.
  void send(WorkbenchMessage m) {
    // An answer may lead to further tasks, so this calls itself until none come back. A message
    // that kept answering itself would never return.
    for (auto& answer : picker_.run(tollix_app::update(wb(), std::move(m))))
      send(std::move(answer));
  }
  // Makes the least that gets a folder listed as a project. Tests that need it open put an empty
  // manifest into the workbench themselves.
  fs::path make_project(const std::string& name) {
    const fs::path folder = home_ / name;
    fs::create_directories(folder);
    std::ofstream(folder / "vessmer-project.json") << "{}";
    return folder;
  }
  // The dialog must be open, as the optional is read without a check. Call this anew after each
  // send, since a message can close or replace the dialog and leave an old reference dangling.
  tollix_app::NewProjectDialog& dialog() { return *wb().new_project; }

  // Stands in for the desktop: answer is the folder the next picker returns, or empty for a
  // cancelled one, titles keeps the prompts in order, and board is the clipboard.
  Picker picker_;
  std::optional<std::string> old_config_;
};

// The folder is worked out at each opening, so a changed source counts at once. The configured
// folder goes first, then the documents folder from user-dirs.dirs, then Documents in the home.
// Tollix is added to the last two but not to the configured one.
TEST_F(ProjectArms, DefaultProjectsFolderFollowsTheDocumentsFolder) {
  send(message::OpenNewProjectDialog{});
  EXPECT_EQ(dialog().location, home_ / "Documents" / "Tollix");

  fs::create_directories(home_ / ".config");
  // $HOME stands in the file as plain text and has to be replaced when it is read; the comment and
  // the desktop entry must be passed over.
  std::ofstream(home_ / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  send(message::OpenNewProjectDialog{});
  EXPECT_EQ(dialog().location, home_ / "Papers" / "Tollix");

  wb().projects_dir = "  /srv/games  ";
  send(message::OpenNewProjectDialog{});
  EXPECT_EQ(dialog().location, fs::path("/srv/games")) << "the configured folder, trimmed";
}

// One dialog goes through the whole sequence, so a step relies on what the earlier ones left, such
// as the name demo. Option 0 creates a new folder below the location, option 1 uses the location
// itself.
TEST_F(ProjectArms, NewProjectDialogFieldsAndPickers) {
  const fs::path parent = home_ / "work";
  const fs::path existing = home_ / "my-game";
  fs::create_directories(parent);
  fs::create_directories(existing);

  // Nothing happens before the dialog is open.
  send(message::NewProjectNameEdited{"x"});
  send(message::NewProjectCreateIn{1});
  EXPECT_FALSE(wb().new_project);

  send(message::OpenNewProjectDialog{});
  // Planted by hand, so that its disappearance can be seen without a step that fails first.
  dialog().message = StatusLine{"old", tollix_app::kError};
  send(message::NewProjectNameEdited{"demo"});
  EXPECT_EQ(dialog().name, "demo");
  EXPECT_FALSE(dialog().message) << "typing clears the message";
  send(message::SelectProjectTemplate{4});
  EXPECT_EQ(dialog().template_index, 4u);

  // New folder: the parent is picked and the name is left alone.
  picker_.answer = parent;
  send(message::BrowseNewProjectLocation{});
  EXPECT_EQ(dialog().location, parent);
  EXPECT_EQ(dialog().name, "demo");

  // Choosing the same option keeps the location; the other one forgets it.
  send(message::NewProjectCreateIn{0});
  EXPECT_EQ(dialog().location, parent);
  dialog().message = StatusLine{"old", tollix_app::kWarning};
  // The location means a parent under one option and the project's own folder under the other, so
  // a value carried across would name the wrong folder.
  send(message::NewProjectCreateIn{1});
  EXPECT_FALSE(dialog().location);
  EXPECT_FALSE(dialog().message);

  // Existing folder: a typed name stays; a blank one takes the folder's name.
  picker_.answer = existing / "";
  // The answer ends in a slash, so its last component is empty and a name taken from it must come
  // from the component before, my-game. The location keeps the slash.
  send(message::BrowseNewProjectLocation{});
  EXPECT_EQ(dialog().name, "demo");
  send(message::NewProjectNameEdited{" \t"});
  send(message::BrowseNewProjectLocation{});
  EXPECT_EQ(dialog().name, "my-game");
  EXPECT_EQ(dialog().location, existing / "");

  EXPECT_EQ(picker_.titles,
            (std::vector<std::string>{"Choose parent folder", "Choose the project folder",
                                      "Choose the project folder"}));

  // A cancelled picker changes nothing; Escape closes the dialog.
  picker_.answer.reset();
  send(message::BrowseNewProjectLocation{});
  EXPECT_EQ(dialog().location, existing / "");
  // input_layer closes nothing itself: it returns the message that Escape stands for, which then
  // has to go through the update.
  auto escape = tollix_app::input_layer(wb());
  ASSERT_TRUE(escape);
  send(std::move(*escape));
  EXPECT_FALSE(wb().new_project);
}

// The steps build on each other: the first project is the one a later request collides with, and
// the setup is broken last because no creation succeeds after that.
TEST_F(ProjectArms, CreateMakesTheProjectAndOpensIt) {
  wb().shared_setup_path = home_ / "shared-setup.json";
  const fs::path parent = home_ / "work";
  send(message::OpenNewProjectDialog{});
  // The blanks around the name must be gone from both the folder and the manifest.
  send(message::NewProjectNameEdited{" Space Game "});
  send(message::SelectProjectTemplate{0});
  EXPECT_EQ(dialog().location, fs::path(home_ / "Documents" / "Tollix"))
      << "the dialog starts in the projects folder";
  // Opening the dialog fills in a location, so it has to be emptied by hand to reach the warning.
  dialog().location.reset();
  send(message::CreateProject{});
  EXPECT_EQ(dialog().message, (StatusLine{"choose a location", tollix_app::kWarning}));

  // The C64 Ultimate set up in the shared setup (its default machine has a host): a second
  // target on the hardware.
  ASSERT_TRUE(setup_store::update_document(
      wb().shared_setup_path,
      [](setup_store::SetupDocument& document) -> std::expected<void, setup_store::SetupError> {
        // An ASSERT cannot stand in this closure, because it returns a value. The error goes out
        // through the result, where the outer ASSERT_TRUE can stop the test.
        auto added = setup_store::add_machine(document, setup_store::MachineKind::c64u, "Desk",
                                              "192.168.1.64");
        if (!added) return std::unexpected(added.error());
        return {};
      }));
  dialog().location = parent;
  send(message::CreateProject{});
  ASSERT_FALSE(wb().new_project) << "the dialog closes";
  ASSERT_TRUE(wb().project);
  // The folder work was not made beforehand, so creating the project also makes missing parents.
  // The opened project holds the canonical path, which is why the expected one is resolved too.
  EXPECT_EQ(wb().project->folder, fs::canonical(parent / "Space Game"));
  EXPECT_EQ(wb().project->manifest.name, "Space Game");
  ASSERT_EQ(wb().project->manifest.targets.size(), 2u);
  // The hardware target comes after the usual one and leaves the default target as it was.
  EXPECT_EQ(wb().project->manifest.targets[1].name, "c64-assembly-hardware");
  EXPECT_EQ(wb().project->manifest.targets[1].run_target, "c64-ultimate");
  EXPECT_EQ(wb().project->manifest.default_target, "c64-assembly");

  // Nothing set up for the MEGA65: one target. A refusal keeps the dialog and its inputs.
  send(message::OpenNewProjectDialog{});
  dialog().location = parent;
  send(message::NewProjectNameEdited{"Space Game"});
  send(message::SelectProjectTemplate{3});
  send(message::CreateProject{});
  // The name collides with the first project although the template differs, and no numbered folder
  // is tried instead.
  ASSERT_TRUE(wb().new_project);
  EXPECT_EQ(dialog().message, (StatusLine{fs::canonical(parent / "Space Game").native() +
                                              " already has a vessmer-project.json",
                                          tollix_app::kError}));
  EXPECT_EQ(dialog().name, "Space Game");
  // The dialog is still the refused one: location and template stay as they were, and a new name
  // is enough to go on.
  send(message::NewProjectNameEdited{"demo"});
  send(message::CreateProject{});
  ASSERT_TRUE(wb().project);
  EXPECT_EQ(wb().project->manifest.targets.size(), 1u);
  EXPECT_EQ(wb().project->manifest.targets[0].machine, "mega65");

  // A shared setup that cannot be read stops the creation.
  const std::string unreadable = break_shared_setup();
  send(message::OpenNewProjectDialog{});
  dialog().location = parent;
  send(message::NewProjectNameEdited{"third"});
  send(message::CreateProject{});
  EXPECT_EQ(dialog().message, (StatusLine{unreadable, tollix_app::kError}));
  // The setup has to be read before anything is written, or the refusal would leave a folder
  // behind.
  EXPECT_FALSE(fs::exists(parent / "third"));
}

// A new Amiga project runs on the emulator the shared setup has ready, whichever template.
TEST_F(ProjectArms, NewAmigaProjectRunsOnTheEmulatorThatIsSetUp) {
  wb().shared_setup_path = home_ / "shared-setup.json";
  const fs::path parent = home_ / "work";
  // Makes an executable program, a config file and a deploy folder, then stores their paths under
  // the tool's name. A failed ASSERT in here leaves the lambda only, and the test goes on after
  // the call.
  const auto set_up = [&](const std::string& tool) {
    const fs::path program = home_ / (tool + "-bin");
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    std::ofstream(home_ / (tool + ".cfg")) << "\n";
    fs::create_directories(home_ / (tool + "-deploy"));
    for (const auto& [field, path] :
         {std::pair{"program", program}, std::pair{"config", home_ / (tool + ".cfg")},
          std::pair{"deploy_dir", home_ / (tool + "-deploy")}}) {
      ASSERT_TRUE(shared_setup::update_setup(
          wb().shared_setup_path, shared_setup::store_tool_path_closure(tool, field, path)));
    }
  };
  // The setups add up: in the second row amiberry is still stored, and fs-uae is expected with
  // both present. Swapping the rows would test something else.
  const struct {
    std::string set_up;
    std::string run_target;
  } cases[] = {{"amiberry", "amiberry"}, {"fs-uae", "fs-uae"}};
  // Counts across both loops, giving amiga0 to amiga3. A name used twice would be refused, since
  // its folder already has a project file.
  int made = 0;
  for (const auto& c : cases) {
    set_up(c.set_up);
    for (const std::uint64_t row : {5u, 6u}) {
      SCOPED_TRACE(c.set_up + " template " + std::to_string(row));
      send(message::OpenNewProjectDialog{});
      dialog().location = parent;
      send(message::NewProjectNameEdited{"amiga" + std::to_string(made++)});
      send(message::SelectProjectTemplate{row});
      send(message::CreateProject{});
      // The streamed text is evaluated only when the check fails, which is when the dialog is
      // still there to be read.
      ASSERT_FALSE(wb().new_project) << wb().new_project->message->text;
      ASSERT_TRUE(wb().project);
      EXPECT_EQ(wb().project->manifest.targets[0].run_target, c.run_target);
    }
  }
}

TEST_F(ProjectArms, OpenSampleCopiesOnceAndOpensTheCopy) {
  const fs::path projects = home_ / "projects";
  wb().projects_dir = projects.native();
  send(message::OpenSample{"c64-acme-hello"});
  ASSERT_TRUE(wb().project);
  EXPECT_EQ(wb().project->folder, fs::canonical(projects / "c64-acme-hello"));
  EXPECT_EQ(wb().project->manifest.name, "c64-acme-hello");
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(*wb().status,
            (StatusLine{"copied to " + (projects / "c64-acme-hello").native(), tollix_app::kInfo}));
  // A copy the user has changed must still be taken for the sample's copy; otherwise the second
  // opening would make c64-acme-hello-2.
  std::ofstream(projects / "c64-acme-hello" / "main.asm", std::ios::app) << "; mine\n";
  send(message::OpenSample{"c64-acme-hello"});
  EXPECT_EQ(wb().project->folder, fs::canonical(projects / "c64-acme-hello"));
  EXPECT_FALSE(fs::exists(projects / "c64-acme-hello-2")) << "the copy is opened again";

  send(message::OpenSample{"nosuch"});
  EXPECT_EQ(*wb().status,
            (StatusLine{"no sample called nosuch ships with this build", tollix_app::kError}));
}

TEST_F(ProjectArms, OpenRecentSelectionWrapsOverTheListedProjects) {
  const fs::path a = make_project("a");
  const fs::path gone = make_project("gone");
  const fs::path c = make_project("c");
  const fs::path open = make_project("open");
  const fs::path d = make_project("d");
  // Leaves an existing folder without its project file, which must not be listed.
  fs::remove(gone / "vessmer-project.json");
  wb().project.emplace(open, project::ProjectManifest{});

  // Nothing listed: nothing moves.
  send(message::ToggleOpenRecentDialog{});
  // Wrapping by a remainder is undefined for zero rows, so the empty list needs its own way out.
  send(message::MoveRecentSelection{1});
  EXPECT_EQ(wb().open_recent_row, 0u);

  // Three of the five are listed: the folder without a project file and the open one are not.
  wb().recent_projects = {a, gone, c, open, d};
  struct Case {
    std::uint64_t from;
    std::int64_t step;
    std::uint64_t to;
  };
  // The rows are a, c and d, numbered 0 to 2. From 1 by 7 gives 8, and 8 modulo 3 is 2. From 0 by
  // −4 must also give 2, where the % of C++ alone would give −1. A start of 4 is first cut to 2,
  // so one step on wraps to 0; without the cut, 5 modulo 3 would give 2.
  for (const Case& row :
       {Case{0, -1, 2}, Case{2, 1, 0}, Case{1, 1, 2}, Case{0, -4, 2}, Case{1, 7, 2},
        // A selection left past the list, shown on the last row, steps from there.
        Case{4, 1, 0}, Case{4, -1, 1}, Case{9, 0, 2}}) {
    wb().open_recent_row = row.from;
    send(message::MoveRecentSelection{row.step});
    EXPECT_EQ(wb().open_recent_row, row.to) << row.from << " by " << row.step;
  }

  // Closing and opening again starts at the first row.
  send(message::ToggleOpenRecentDialog{});
  EXPECT_FALSE(wb().open_recent_open);
  send(message::ToggleOpenRecentDialog{});
  EXPECT_TRUE(wb().open_recent_open);
  // The last case left row 2, so the 0 comes from opening the dialog again.
  EXPECT_EQ(wb().open_recent_row, 0u);
}

// A file standing in the way makes the creation fail for any user, root included, which missing
// permissions would not.
TEST_F(ProjectArms, RevealProjectsFolderThatCannotBeCreated) {
  struct Case {
    const char* what;
    fs::path file;                     // a file standing where a folder must be
    std::optional<std::string> draft;  // the Settings dialog's pending text, when open
    fs::path folder;
  };
  const fs::path elsewhere = home_ / "elsewhere";
  const Case cases[] = {
      {"the default folder is a file", home_ / "Documents" / "Tollix", std::nullopt,
       home_ / "Documents" / "Tollix"},
      {"a parent is a file", home_ / "Documents", std::nullopt, home_ / "Documents" / "Tollix"},
      {"the Settings draft, trimmed", elsewhere, " " + elsewhere.string() + " ", elsewhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left a file where this one may need a folder, so both places are cleared.
    // The line after next then makes only the parents of the blocking file.
    fs::remove_all(home_ / "Documents");
    fs::remove_all(elsewhere);
    fs::create_directories(c.file.parent_path());
    std::ofstream(c.file) << "not a folder";
    // A pending draft goes before the default folder, so the dialog of an earlier row must not
    // stay open.
    wb().settings.reset();
    if (c.draft) {
      wb().settings.emplace();
      wb().settings->projects_dir = c.draft;
    }
    send(message::RevealProjectsFolder{});
    ASSERT_TRUE(wb().status);
    EXPECT_EQ(wb().status->level, tollix_app::kError);
    // The reason after the prefix is worded by the system, so it only has to be there.
    const std::string prefix = "cannot create " + c.folder.string() + ": ";
    EXPECT_TRUE(wb().status->text.starts_with(prefix) && wb().status->text.size() > prefix.size())
        << wb().status->text;
  }
}

TEST_F(ProjectArms, CloseProjectNamesTheSaveShortcut) {
  send(message::CloseProject{});
  EXPECT_FALSE(wb().status) << "no project: nothing";
  wb().project.emplace(make_project("game"), project::ProjectManifest{});
  // Only the status is set, with no build behind it; that is enough for the refusal.
  wb().build.status = build::BuildStatus::Running;
  send(message::CloseProject{});
  EXPECT_EQ(wb().status,
            (StatusLine{"build in progress \u2014 close after it finishes", tollix_app::kWarning}));
}

// A picked folder goes to one of two places: straight into the workbench while the Settings dialog
// is closed, into the dialog's draft while it is open.
TEST_F(ProjectArms, ProjectsFolderPickedAndReset) {
  const fs::path picked = home_ / "games";
  fs::create_directories(picked);
  send(message::ResetProjectsFolder{});
  EXPECT_FALSE(wb().settings) << "Default with the dialog closed does nothing";

  picker_.answer = home_ / "." / "games";
  send(message::ChooseProjectsFolder{});
  EXPECT_EQ(picker_.titles.back(), "Choose the folder new projects are created in");
  EXPECT_EQ(wb().projects_dir, (home_ / "." / "games").string()) << "kept as picked";

  wb().settings.emplace();
  // This folder does not exist and is still accepted into the draft.
  picker_.answer = home_ / "not-there";
  send(message::ChooseProjectsFolder{});
  EXPECT_EQ(wb().settings->projects_dir, (home_ / "not-there").string());
  // Cleared by hand, so that the flag found set below can only come from the reset.
  wb().settings->general_changed = false;
  send(message::ResetProjectsFolder{});
  EXPECT_FALSE(wb().settings->projects_dir);
  EXPECT_TRUE(wb().settings->general_changed);
}

// ---- The problem report.

report::ReportDetails details_with_tools(std::string tools) {
  // All but the tools text is fixed. tools_part depends on the machine being x86_64, so the two
  // must be changed together.
  return report::ReportDetails{"0.5.0-beta.7", "Debian 12", "x86_64", std::move(tools),
                               std::nullopt};
}

std::string tools_part(const std::string& body) {
  // Cuts out what stands between the machine line and the last build; 17 is the length of the text
  // searched for, 9 + 6 + 2. That text must be in the body: if it were missing, npos + 17 would
  // wrap round to 16 and cut at a wrong place.
  const std::size_t from = body.find("Machine: x86_64\n\n") + 17;
  return body.substr(from, body.find("\n\nLast build:") - from);
}

// The home folder shows nowhere: every occurrence is "~", whatever stands before it. Only a
// name that goes on (another folder beside it) is left as it is.
TEST(ReportBody, HomeShowsAsTildeWhereverItOccurs) {
  struct Case {
    std::optional<std::string> home;
    std::string tools;
    std::string shown;
  };
  // The dot is the delicate case: in "/home/u. Or" it ends a sentence and the home is replaced, in
  // /home/u.bak the name goes on and it stays. A home of "/" or an empty one replaces nothing, as
  // it would match in nearly any path. The bytes \xff and \xfe are never valid UTF-8 and are shown
  // as one U+FFFD each. The literals are split after \xff because a hex escape swallows the hex
  // digits that follow, here the b.
  const Case cases[] = {
      {"/u/al", "acme OK /u/al/tools/acme", "acme OK ~/tools/acme"},
      {"/u/al", "notes in /u/alice/notes", "notes in /u/alice/notes"},
      {"/u/al", "/u/al and \"/u/al\":/u/al/x", "~ and \"~\":~/x"},
      {"/u/al", "mirror /srv/u/al/x", "mirror /srv~/x"},
      {"/u/al/", "/u/al/bin", "~/bin"},
      {"/home/u", "file:///home/u/x and file://localhost/home/u/y",
       "file://~/x and file://localhost~/y"},
      {"/home/u", "cc -I/home/u/inc -L/home/u/lib -Wl,-rpath,/home/u/lib",
       "cc -I~/inc -L~/lib -Wl,-rpath,~/lib"},
      {"/home/u", "user@/home/u and //home/u/x", "user@~ and /~/x"},
      {"/home/u", "found in /home/u. Or /home/u... or /home/u!", "found in ~. Or ~... or ~!"},
      {"/home/u", "/home/user /home/u-old /home/u_2 /home/u.bak /home/u\u00e9",
       "/home/user /home/u-old /home/u_2 /home/u.bak /home/u\u00e9"},
      {"/home/u", "acme OK /usr/bin/acme", "acme OK /usr/bin/acme"},
      {"/", "/usr/bin/acme", "/usr/bin/acme"},
      {"", "/u/al/bin", "/u/al/bin"},
      {std::nullopt, "/u/al/bin", "/u/al/bin"},
      // A home that is not UTF-8 goes as its bytes and as the text shown for them.
      {std::string("/u/\xff"), "/u/\xff/bin and /u/\uFFFD/lib", "~/bin and ~/lib"},
      {std::string("/u/a\xff"
                   "b\xfe"),
       "/u/a\uFFFDb\uFFFD:/u/a\xff"
       "b\xfe",
       "~:~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tools_part(report::report_body(details_with_tools(c.tools), c.home)), c.shown)
        << c.tools << " with home " << c.home.value_or("(none)");
  }
}

TEST(ReportBody, LaysOutTheDetailsAndTheEndOfTheLastBuild) {
  // The tools text ends in two line breaks of its own, and still just one blank line stands before
  // the last build.
  EXPECT_EQ(report::report_body(details_with_tools("Tools:\n  acme OK\n\n"), std::nullopt),
            "What happened, and what did you expect instead?\n\n\n\n"
            "---- Details gathered by Tollix (edit or remove anything) ----\n\n"
            "Tollix:  0.5.0-beta.7\nSystem:  Debian 12\nMachine: x86_64\n\n"
            "Tools:\n  acme OK\n\nLast build: none this session\n");

  report::ReportDetails details = details_with_tools("Tools:");
  std::string output;
  for (int i = 1; i <= 62; ++i) output += "line " + std::to_string(i) + "\r\n";
  details.last_build = report::LastBuild{"Failed", output};
  const std::string body = report::report_body(details, std::nullopt);
  const std::string tail = body.substr(body.find("Last build:"));
  EXPECT_TRUE(tail.starts_with("Last build: Failed\n(first 2 lines left out)\nline 3\n")) << tail;
  EXPECT_TRUE(tail.ends_with("line 61\nline 62\n")) << tail;

  // Short output is shown whole without the note on lines left out, and gets the final line break
  // it lacks.
  details.last_build = report::LastBuild{"Running", "one\ntwo"};
  EXPECT_TRUE(
      report::report_body(details, std::nullopt).ends_with("Last build: Running\none\ntwo\n"));
}

// Adds sources with fixed answers, a wait that sends ticks, and a dialog with its text in place. A
// job's answer is taken in on a Tick message, so a test that merely slept would not see it.
class ReportJob : public ProjectArms {
 protected:
  // Sources that answer at once, with a tool found inside the home folder.
  report::Sources sources() const {
    // The neighbour alice begins with the same letters as the home al, so a replacement by text
    // alone would show up as ~ice.
    const fs::path home = home_ / "al";
    const std::string alice = (home_ / "alice" / "notes").string();
    report::Sources s;
    // The job calls this on a thread of its own, so the closure holds copies and refers to nothing
    // in the fixture.
    s.tool_report = [home, alice](const std::vector<discovery::ToolLocation>& tools) {
      return "Tools (" + std::to_string(tools.size()) + " configured):\n  acme OK " +
             (home / "tools" / "acme").string() + "\n  notes " + alice + "\n";
    };
    s.home_dir = [home] { return std::optional<fs::path>(home); };
    s.os_version = [] { return std::string("Linux test"); };
    s.machine_model = [] { return std::string("Test box, x86_64"); };
    return s;
  }
  // Asks the condition first, then sends a tick and pauses 2 ms before asking again. After 10
  // seconds it gives up, so a lost answer fails the test and does not hang it. The steady clock
  // keeps the limit independent of changes to the system's time.
  bool tick_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      send(message::Tick{});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The opened dialog with its text gathered, no job behind it.
  void open_with(std::string text) {
    wb().report_dialog.emplace();
    wb().report_dialog->text = std::move(text);
  }
};

TEST_F(ReportJob, OpeningNeedsTheSharedSetup) {
  const std::string unreadable = break_shared_setup();
  send(message::ToggleReportProblem{});
  EXPECT_FALSE(wb().report_dialog);
  EXPECT_EQ(wb().status, (StatusLine{unreadable, tollix_app::kError}));

  // The refusal is used up by the next spawn, so no other job may be started between this line and
  // start_gathering.
  jobs::refuse_next_spawn_for_tests("no threads left");
  auto refused = report::start_gathering({}, std::nullopt, sources());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no threads left");
}

TEST_F(ReportJob, GathersTheReportWithTheHomeFolderHidden) {
  const std::vector<discovery::ToolLocation> tools{{"acme", "program", "/opt/acme"}};
  // Started directly and not through the message, so that the fixed sources can be passed in. The
  // dialog then goes into the workbench, where the ticks find it.
  auto dialog = report::start_gathering(
      tools, report::LastBuild{"Failed", (home_ / "al" / "src" / "main.s").string() + ": error\n"},
      sources());
  ASSERT_TRUE(dialog);
  wb().report_dialog = std::move(*dialog);

  // Copy before the text is there does nothing.
  EXPECT_TRUE(picker_.run(tollix_app::update(wb(), message::CopyReportText{})).empty());
  EXPECT_FALSE(wb().report_dialog->note);

  ASSERT_TRUE(tick_until([&] { return wb().report_dialog->text.has_value(); }));
  const std::string& text = *wb().report_dialog->text;
  EXPECT_NE(text.find("System:  Linux test\nMachine: Test box, x86_64\n"), std::string::npos);
  // The home is hidden in the build output as well as in the tools text, while the neighbour's
  // folder keeps its full path.
  EXPECT_NE(text.find("Tools (1 configured):\n  acme OK ~/tools/acme\n  notes " +
                      (home_ / "alice" / "notes").string() +
                      "\n\nLast build: Failed\n"
                      "~/src/main.s: error\n"),
            std::string::npos)
      << text;
  EXPECT_FALSE(wb().report_dialog->gathering);

  send(message::CopyReportText{});
  EXPECT_EQ(wb().report_dialog->note,
            (StatusLine{"Copied \u2014 paste it into any mail.", tollix_app::kInfo}));
}

TEST_F(ReportJob, AJobThatEndsWithoutAnswerIsReportedInTheDialog) {
  report::Sources failing = sources();
  failing.tool_report = [](const std::vector<discovery::ToolLocation>&) -> std::string {
    // The exception has to be caught within the job: one that left the thread's function would end
    // the whole process.
    throw std::runtime_error("probe crashed");
  };
  auto dialog = report::start_gathering({}, std::nullopt, failing);
  ASSERT_TRUE(dialog);
  wb().report_dialog = std::move(*dialog);
  // Waits for the job to be over and not for the text, which never comes here.
  ASSERT_TRUE(tick_until([&] { return !wb().report_dialog->gathering; }));
  EXPECT_FALSE(wb().report_dialog->text);
  EXPECT_EQ(wb().report_dialog->note,
            (StatusLine{"Could not gather the report details.", tollix_app::kError}));
}

TEST_F(ReportJob, ClosingWhileGatheringSendsNowhere) {
  std::promise<void> release;
  // A shared future can be copied along with the closure that holds it; a plain one would make the
  // closure move-only.
  std::shared_future<void> released = release.get_future().share();
  // A sign of life for the closure: the only owning pointer moves into it, so the weak pointer
  // expires when the last copy of the closure is destroyed.
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> job_alive = alive;
  report::Sources slow = sources();
  slow.tool_report = [released,
                      alive = std::move(alive)](const std::vector<discovery::ToolLocation>&) {
    released.wait();
    return std::string("Tools: acme OK");
  };
  // Moved, because a copy kept in the test would hold the owning pointer until the end and the
  // wait below would run out.
  auto dialog = report::start_gathering({}, std::nullopt, std::move(slow));
  ASSERT_TRUE(dialog);
  wb().report_dialog = std::move(*dialog);

  // Escape closes the frontmost dialog, which is this one.
  auto escape = tollix_app::input_layer(wb());
  ASSERT_TRUE(escape);
  send(std::move(*escape));
  EXPECT_FALSE(wb().report_dialog);
  // Released only now, so that the job's answer arrives after its dialog is gone. It must then
  // neither bring the dialog back nor leave a status.
  release.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // No ticks are sent while waiting: the job has to end by itself, with no dialog asking for its
  // answer.
  while (!job_alive.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(job_alive.expired()) << "the job finished";

  send(message::Tick{});
  EXPECT_FALSE(wb().report_dialog);
  EXPECT_FALSE(wb().status);
}

TEST_F(ReportJob, TheReportGoesToTheClipboardAndTheLinkToTheOpener) {
  // The workbench's own opener, in this process's environment made like the cleared one.
  const fs::path folder = home_ / "opener";
  fs::create_directories(folder / "empty");
  // A path written to a stream comes out in quotes, so the redirection also holds for a folder
  // with blanks in its name. The script ends with 0 unless BROWSER_CODE gives another status.
  std::ofstream(folder / "browser") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << folder / "record"
                                    << "\nexit \"${BROWSER_CODE:-0}\"\n";
  fs::permissions(folder / "browser", fs::perms::owner_all);
  // The data and config folders are empty, so no installed mail program is found through them and
  // xdg-open is left with the script in BROWSER.
  const std::pair<const char*, std::string> variables[] = {
      {"BROWSER", (folder / "browser").string()},
      {"XDG_DATA_DIRS", (folder / "empty").string()},
      {"XDG_DATA_HOME", (folder / "empty").string()},
      {"XDG_CONFIG_DIRS", (folder / "empty").string()}};
  for (const auto& [name, value] : variables) ::setenv(name, value.c_str(), 1);
  // With no display and no desktop named, xdg-open takes its generic way, which is the one that
  // tries BROWSER.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                           "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    ::unsetenv(name);

  const std::string text = "What happened?\n\nTools: acme at ~/tools/acme & more\n";
  open_with(text);
  send(message::OpenMailDraft{});
  // The clipboard is filled by the press itself, while the opener's result comes later with the
  // ticks.
  EXPECT_EQ(picker_.board.read(), text);
  ASSERT_TRUE(wb().report_dialog->mail);
  EXPECT_FALSE(report::ready(*wb().report_dialog));
  ASSERT_TRUE(tick_until([&] { return !wb().report_dialog->mail; }));
  EXPECT_EQ(wb().report_dialog->note,
            (StatusLine{"Handed to your mail program, and the report is on the clipboard: paste "
                        "it into the draft. No draft there? Use Copy Text instead.",
                        tollix_app::kInfo}));
  // Read only once the hand-over has ended. Its result depends on the script's exit status, so the
  // script has written the file by then.
  std::ifstream record(folder / "record");
  std::string argument((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
  EXPECT_EQ(argument, report::mail_link() + "\n");
  // The link has no body field and none of the report's text, so the details stay off the opener's
  // command line.
  EXPECT_EQ(argument.find("body"), std::string::npos);
  EXPECT_EQ(argument.find("acme"), std::string::npos);

  ::setenv("BROWSER_CODE", "4", 1);
  // Emptied, so that the text found next must come from the second press. The clipboard is filled
  // even when the opener then fails, which is what the note's advice builds on.
  picker_.board.write("");
  send(message::OpenMailDraft{});
  EXPECT_EQ(picker_.board.read(), text);
  ASSERT_TRUE(tick_until([&] { return !wb().report_dialog->mail; }));
  EXPECT_EQ(wb().report_dialog->note,
            (StatusLine{"Could not open a mail draft (xdg-open: no method available for opening '" +
                            report::mail_link() + "'" + "). Copy the text and mail it to " +
                            std::string(report::feedback_address) + ".",
                        tollix_app::kError}));
  ::unsetenv("BROWSER_CODE");
  // ProjectArms itself puts back XDG_CONFIG_HOME alone, so these are taken out here.
  for (const auto& [name, value] : variables) ::unsetenv(name);
}

TEST_F(ReportJob, OneHandOverAtATime) {
  // A hand-over that waits until released: a second press meanwhile does nothing.
  std::promise<std::optional<std::string>> answer;
  std::shared_future<std::optional<std::string>> answered = answer.get_future().share();
  // Changed on the hand-over's thread and read here once mail is empty, when the call has
  // returned. The closure holds a reference, so the counter must outlive the job.
  int opened = 0;
  const report::Opener waiting = [&opened, answered](const std::string&) {
    ++opened;
    return answered.get();
  };
  open_with("text");
  report::ReportDialog& dialog = *wb().report_dialog;
  ASSERT_TRUE(report::open_mail_draft(dialog, waiting));
  // The first call is still waiting in the opener, so the dialog counts as busy and the opener is
  // not called again.
  EXPECT_FALSE(report::open_mail_draft(dialog, waiting));
  send(message::OpenMailDraft{});
  // The first hand-over was started directly, without a clipboard, so a text found here could only
  // come from the refused press.
  EXPECT_FALSE(picker_.board.read()) << "a second press while the first is pending";
  // A tick that finds no answer yet must return at once; if it waited, the test would hang, as the
  // answer is only given below.
  send(message::Tick{});
  EXPECT_FALSE(dialog.note);
  // An answer that holds a text is a failure, and the text goes into the note as its reason.
  answer.set_value("the mail program is not set up");
  ASSERT_TRUE(tick_until([&] { return !wb().report_dialog->mail; }));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(wb().report_dialog->note->text,
            "Could not open a mail draft (the mail program is not set up). Copy the text and mail "
            "it to " +
                std::string(report::feedback_address) + ".");

  // A hand-over that ends without an answer; and none without a text.
  ASSERT_TRUE(report::open_mail_draft(
      *wb().report_dialog,
      [](const std::string&) -> std::optional<std::string> { throw std::runtime_error("lost"); }));
  ASSERT_TRUE(tick_until([&] { return !wb().report_dialog->mail; }));
  // With no reason known, the note has neither the brackets nor the advice that follows them.
  EXPECT_EQ(wb().report_dialog->note,
            (StatusLine{"Could not open a mail draft.", tollix_app::kError}));
  // The text is also missing while a report is still being gathered, and a draft must not be
  // started then.
  wb().report_dialog->text.reset();
  EXPECT_FALSE(report::open_mail_draft(*wb().report_dialog, waiting));
}

}  // namespace project_arms_test
