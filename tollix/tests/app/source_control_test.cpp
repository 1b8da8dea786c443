// The bottom panel's toggles and tabs, the Source Control tab's gestures, and the git job's
// start, collection and periodic refresh, over a project folder that holds a repository.
// Answers come from channels the tests make, so no thread decides what a job reports.
#include <unistd.h>

#include <fstream>

#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "tollix/tests/app/file_manager_standin.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"

namespace source_control_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
namespace git_job = source_control::git_job;
using source_control::GitJobOutcome;
using source_control::GitList;
using source_control::GitStatus;
using source_control::StatusEntry;
using tollix_app::BottomTab;
using tollix_app::WorkbenchMessage;
using namespace std::chrono_literals;

// Compared whole with the status line, both when a job is requested directly and when its question
// is accepted.
constexpr const char* kFileManagerBusy =
    "A File Manager write is in progress; retry this filesystem change when it finishes.";

// The two letters are git's short status columns, index first and worktree second: 'M',' ' is
// staged, ' ','M' is changed but not staged, and '?','?' is untracked.
StatusEntry entry(std::string path, char index, char worktree) {
  return StatusEntry{std::move(path), std::nullopt, index, worktree};
}

// Fixture with an open project whose folder looks like a repository. Tests either let a real job
// thread run and collect it with poll_until_done(), or put a channel of their own in its place
// with fake_running(), which makes the answer and its moment exact.
class SourceControl : public tollix_test::WorkbenchTest {
 protected:
  // The base set-up goes first because home_ and wb() are used right after it. The .git folder
  // stays empty: that is enough for set_folder() to accept game_, while git itself refuses it, so
  // jobs really started here end without touching the files.
  void SetUp() override {
    WorkbenchTest::SetUp();
    game_ = home_ / "game";
    fs::create_directories(game_ / ".git");
    fs::create_directories(game_ / "src");
    std::ofstream(game_ / "src" / "main.asm") << "rts\n";
    std::ofstream(game_ / "new.asm") << "nop\n";
    wb().project = project::OpenProject{game_, project::ProjectManifest{}};
    wb().window_width = 1000;
    wb().window_height = 800;
    wb().line_height = 20;
  }

  // Sends a message through update() and carries out what it returns, as the application would;
  // the runner's own result is of no interest here.
  void run(WorkbenchMessage m) {
    static_cast<void>(runner_.run(tollix_app::update(wb(), std::move(m))));
  }
  // No status and an empty status text both read as "", which lets one comparison cover "nothing
  // was reported".
  std::string status() const { return wb_->status ? wb_->status->text : ""; }
  // Forgets the settings written so far along with the status, so a later saved() speaks of the
  // message run after this call and not of an earlier one.
  void clear_status() {
    wb().status.reset();
    forget_settings();
  }
  source_control::SourceControl& control() { return wb().source_control; }

  // The repository found, and a job the test answers in its place.
  jobs::Sender<GitJobOutcome> fake_running(const char* word) {
    // Bypasses start_job(), so marks which that call would set, such as worktree_changing and
    // only_reading, stay as they were; tests that need them set them by hand. The caller must hold
    // on to the returned sender, because destroying it counts as a job that ended without
    // answering.
    EXPECT_TRUE(source_control::set_folder(control(), game_));
    auto [sender, receiver] = jobs::channel<GitJobOutcome>();
    control().job = std::move(receiver);
    control().running = word;
    // The move is needed: a structured binding is not moved implicitly on return.
    return std::move(sender);
  }
  // Polls as the tick would until the running job has ended or five seconds pass.
  bool poll_until_done() {
    // The limit turns a git process that hangs into a failed assertion in the caller instead of a
    // test run that does not end.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // poll_job() returns true on the call that collects an answer. If a Refresh was waiting, that
    // same call starts it, and a second poll_until_done() is needed to collect it.
    while (!source_control::poll_job(wb(), source_control::Clock::now())) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Project folder and repository root at once, inside the test's home folder.
  fs::path game_;
};

// The expected values run true, then false, so the panel has to be hidden after set-up. Saving is
// checked after both toggles, with the earlier save forgotten in between.
TEST_F(SourceControl, ThePanelTogglesBackAndSavesEachTime) {
  for (bool shown : {true, false}) {
    clear_status();
    run(message::ToggleBottomPanel{});
    EXPECT_EQ(wb().output_visible, shown);
    EXPECT_TRUE(saved()) << shown;
  }
}

TEST_F(SourceControl, ATabShowsThePanelAndSourceControlStartsARefresh) {
  const struct {
    std::uint8_t tab;
    BottomTab shown;
    bool refresh;
  } cases[] = {
      {0, BottomTab::Build, false},
      {2, BottomTab::Search, false},
      {1, BottomTab::SourceControl, true},
      {9, BottomTab::Build, false},  // no such tab
  };
  for (const auto& c : cases) {
    // Dropping the whole state also drops the repository, so the Source Control case has to find
    // game_ again from the open project.
    control() = {};
    wb().output_visible = false;
    // A value other than 0, so that the reset made by starting a job can be told from a counter
    // nobody touched: it ends at 0 for tab 1 and is left alone for tabs 0, 2 and 9.
    wb().idle_ticks = 50;
    clear_status();
    run(message::ShowBottomTab{c.tab});
    EXPECT_TRUE(wb().output_visible) << int(c.tab);
    EXPECT_EQ(wb().bottom_tab, c.shown) << int(c.tab);
    EXPECT_TRUE(saved()) << int(c.tab);
    EXPECT_EQ(control().running,
              c.refresh ? std::optional<std::string>("refreshing") : std::nullopt)
        << int(c.tab);
    EXPECT_EQ(wb().idle_ticks == 0, c.refresh) << int(c.tab);
    if (c.refresh) {
      EXPECT_EQ(control().repository_root, game_);
      // The refresh runs on a real thread; it is collected before the next case replaces the
      // state.
      ASSERT_TRUE(poll_until_done());
    }
  }

  // Outside any repository the tab says so and starts nothing.
  wb().project = project::OpenProject{home_, project::ProjectManifest{}};
  // home_ contains game_, so this also shows that a repository further down is not picked up for a
  // folder above it.
  run(message::ShowBottomTab{1});
  EXPECT_FALSE(control().repository_root);
  EXPECT_FALSE(control().job);
}

// Runs real jobs, not answers from the test, to pin how failures are worded: the job's word, a
// colon, then the reason. A status that cannot be read is replaced by an empty one without an
// error of its own, which is why Refresh stays silent while Stage reports.
TEST_F(SourceControl, TheRealJobAnswersWithItsFailureAndTheEmptyStatus) {
  // The ".git" folder here is empty: git finds no repository in it.
  const struct {
    // The commit message of two spaces is turned down for being blank, and that reason is shown
    // even though git would fail in this folder as well.
    source_control::GitJob job;
    std::string error_start;  // empty: no error
  } cases[] = {
      {git_job::Refresh{}, ""},  // the unreadable status itself is not reported
      {git_job::Stage{}, "staging: fatal: not a git repository"},
      {git_job::Commit{"  "}, "committing: a commit needs a message"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(source_control::set_folder(control(), game_));
    // One entry is planted beforehand; without it, the empty status expected below could simply be
    // the one that was there from the start.
    control().status.entries = {entry("new.asm", '?', '?')};
    ASSERT_TRUE(source_control::start_job(wb(), c.job));
    ASSERT_TRUE(poll_until_done());
    // Needs its own branch, since any text at all starts with an empty string.
    if (c.error_start.empty()) {
      EXPECT_EQ(control().error, std::nullopt);
    } else {
      EXPECT_TRUE(control().error && control().error->starts_with(c.error_start))
          << control().error.value_or("(none)");
    }
    EXPECT_EQ(control().status, GitStatus{}) << "an unreadable status shows as empty";
    EXPECT_FALSE(control().running);
  }

  // A repository whose settings git cannot list tells nothing of what it names, so no git
  // runs: a Refresh shows the empty status, any other job the reason.
  fs::remove_all(game_ / ".git");
  comparison::testing::git_in(game_.string(), {"init", "-q"});
  // Appending keeps the settings that init wrote and adds a section header without its closing
  // bracket, which git cannot parse.
  std::ofstream(game_ / ".git" / "config", std::ios::app) << "[broken\n";
  for (const auto& [job, error] : std::vector<std::pair<source_control::GitJob, std::string>>{
           {git_job::Refresh{}, ""},
           {git_job::Stage{}, "staging: fatal: bad config line"}}) {
    control().status.entries = {entry("new.asm", '?', '?')};
    ASSERT_TRUE(source_control::start_job(wb(), job));
    ASSERT_TRUE(poll_until_done());
    // For the Refresh row this compares two empty strings and so passes whatever the error; the
    // has_value() check below is what proves that nothing was reported.
    EXPECT_EQ(control().error.value_or("").substr(0, error.size()), error)
        << control().error.value_or("(none)");
    EXPECT_EQ(control().error.has_value(), !error.empty());
    EXPECT_EQ(control().status, GitStatus{});
  }
}

// Jobs that change files in the project must not overlap with a File Manager write. The first loop
// sends the request itself; the second accepts a question that was already open, because a write
// may begin between asking and answering, so the guard has to hold at both moments.
TEST_F(SourceControl, DiscardAndPullWaitForAFileManagerWrite) {
  ASSERT_TRUE(source_control::set_folder(control(), game_));
  const struct {
    source_control::GitJob job;
    bool writing;
    bool asks;
    std::optional<std::string> running;
  } cases[] = {
      {git_job::Discard{"src/main.asm"}, true, false, std::nullopt},
      {git_job::Pull{}, true, false, std::nullopt},
      {git_job::Refresh{}, true, false, "refreshing"},  // changes no files: not guarded
      {git_job::Discard{"src/main.asm"}, false, true, std::nullopt},
      {git_job::Pull{}, false, false, "pulling"},
  };
  for (const auto& c : cases) {
    const auto label = std::to_string(c.job.index()) + (c.writing ? " during a write" : "");
    // Some cases leave a real job running. Dropping its receiver abandons the answer, and clearing
    // the other two marks makes the state idle again; otherwise the next request would be dropped
    // because a job is running.
    control().job.reset();
    control().running.reset();
    control().worktree_changing = false;
    wb().confirm.reset();
    clear_status();
    {
      std::optional<tollix_test::FileManagerOperation> writes;
      // The write lasts as long as this object, so the inner block keeps it in progress exactly
      // while the message is handled.
      if (c.writing) writes.emplace(wb(), game_ / "new.asm");
      run(message::RunGitJob{c.job});
    }
    // Refresh during a write has c.running set, so no refusal is expected for it although the File
    // Manager is busy.
    EXPECT_EQ(status(), c.writing && !c.running ? kFileManagerBusy : "") << label;
    EXPECT_EQ(wb().confirm.has_value(), c.asks) << label;
    EXPECT_EQ(control().running, c.running) << label;
    // Pulling is the one job started in this table that changes files; Refresh leaves the mark
    // unset, and a Discard that has just opened its question has not started yet.
    EXPECT_EQ(control().worktree_changing, c.running == "pulling") << label;
  }

  // Accepting the question starts the discard, unless the File Manager has begun writing.
  for (bool writing : {true, false}) {
    control().job.reset();
    control().running.reset();
    control().worktree_changing = false;
    clear_status();
    wb().idle_ticks = 50;
    // The texts are blank because accepting goes by the action alone.
    wb().confirm = tollix_app::ConfirmDialog{
        "", "", "", tollix_app::confirm_action::GitDiscard{"src/main.asm"}};
    {
      std::optional<tollix_test::FileManagerOperation> writes;
      if (writing) writes.emplace(wb(), game_ / "new.asm");
      run(message::AcceptConfirm{});
    }
    // The question closes in both cases: a refused discard has to be requested anew and is not
    // kept waiting behind the busy message.
    EXPECT_FALSE(wb().confirm);
    EXPECT_EQ(status(), writing ? kFileManagerBusy : "");
    EXPECT_EQ(control().running, writing ? std::nullopt : std::optional<std::string>("discarding"));
    EXPECT_EQ(control().worktree_changing, !writing);
    EXPECT_EQ(wb().idle_ticks == 0, !writing);
  }
  // The loop ends with the case that is not writing, so its discard is still running here. The
  // mark has to go when that job ends, whatever its result.
  ASSERT_TRUE(poll_until_done());
  EXPECT_FALSE(control().worktree_changing) << "the mark ends with the job";
}

// The wording depends on two things: whether the entry has a committed version to go back to, and,
// if not, whether the trash can take the file. For src/main.asm the trash folder makes no
// difference, as its two rows show.
TEST_F(SourceControl, TheDiscardQuestionNamesTheTrashOrPermanentDeletion) {
  ASSERT_TRUE(source_control::set_folder(control(), game_));
  // The letters choose the question: '?','?' is untracked, ' ','M' has a committed version, and
  // 'A','M' is new in the index and edited since. The last name holds the byte E9, which is not
  // valid UTF-8 on its own.
  control().status.entries = {entry("new.asm", '?', '?'), entry("src/main.asm", ' ', 'M'),
                              entry("added.asm", 'A', 'M'), entry("caf\xe9.asm", '?', '?')};
  const fs::path trash_home = home_ / "data" / "Trash";
  // A repository inside the trash folder can put nothing into it.
  const fs::path no_trash = home_;
  const struct {
    fs::path path;
    fs::path trash;
    std::string title;
    std::string body;
    std::string label;
  } cases[] = {
      {"new.asm", trash_home, "Discard new file?",
       "new.asm is not tracked by git, so there is no committed version to restore. It will be "
       "moved to the Trash.",
       "Move to Trash"},
      {"new.asm", no_trash, "Discard new file?",
       "new.asm is not tracked by git, so there is no committed version to restore. It will be "
       "deleted permanently.",
       "Delete"},
      {"src/main.asm", trash_home, "Discard changes?",
       "src/main.asm will be restored to its last committed state. This cannot be undone from "
       "inside Tollix.",
       "Discard"},
      // Staged but never committed: restoring it would delete it for good.
      {"added.asm", trash_home, "Discard new file?",
       "added.asm is staged as a new file and has no committed version to restore. It will be "
       "unstaged and moved to the Trash.",
       "Move to Trash"},
      // Found by git's bytes, shown readable.
      {"caf\xe9.asm", trash_home, "Discard new file?",
       "caf\uFFFD.asm is not tracked by git, so there is no committed version to restore. It "
       "will be moved to the Trash.",
       "Move to Trash"},
      {"src/main.asm", no_trash, "Discard changes?",
       "src/main.asm will be restored to its last committed state. This cannot be undone from "
       "inside Tollix.",
       "Discard"},
  };
  for (const auto& c : cases) {
    wb().trash = platform::trash::TrashContext{c.trash.string(), ::getuid()};
    // Another question is open already. The discard has to put its own in place, otherwise the
    // action checked below would still be PowerOff.
    wb().confirm =
        tollix_app::ConfirmDialog{"Sure?", "", "", tollix_app::confirm_action::PowerOff{}};
    run(message::RunGitJob{git_job::Discard{c.path}});
    ASSERT_TRUE(wb().confirm) << c.body;
    EXPECT_EQ(wb().confirm->title, c.title);
    EXPECT_EQ(wb().confirm->body, c.body);
    EXPECT_EQ(wb().confirm->confirm_label, c.label);
    const auto* action = std::get_if<tollix_app::confirm_action::GitDiscard>(&wb().confirm->action);
    ASSERT_NE(action, nullptr) << "the open question was replaced";
    // The action keeps the path byte for byte, though the body shows U+FFFD in its place: with the
    // readable form, git would not find the file.
    EXPECT_EQ(action->path, c.path);
    EXPECT_FALSE(control().job) << "nothing runs before the answer";
  }
}

// A mark is a pair of list and path, because a file that is changed both in the index and in the
// worktree, like b.asm, appears in both lists and can be marked in either one separately.
TEST_F(SourceControl, MarksToggleOneByOneAndListByList) {
  control().status.entries = {entry("a.asm", 'M', ' '), entry("b.asm", 'M', 'M'),
                              entry("c.asm", '?', '?'), entry("d.asm", ' ', 'M')};
  using Marks = std::set<std::pair<GitList, std::string>>;
  run(message::ToggleGitMark{"b.asm", GitList::Staged});
  run(message::ToggleGitMark{"b.asm", GitList::Unstaged});
  EXPECT_EQ(control().marks, (Marks{{GitList::Staged, "b.asm"}, {GitList::Unstaged, "b.asm"}}))
      << "one path, marked in both lists";
  run(message::ToggleGitMark{"b.asm", GitList::Staged});
  EXPECT_EQ(control().marks, (Marks{{GitList::Unstaged, "b.asm"}}));

  // A partly marked list is marked whole, then a whole one unmarked; the other list stays.
  run(message::ToggleGitMark{"a.asm", GitList::Staged});
  // The unstaged list holds b.asm, c.asm and d.asm, of which b.asm alone is marked. That counts as
  // partly marked, so all three end up marked; the next toggle finds the list whole and clears it.
  run(message::ToggleGitMarkAll{GitList::Unstaged});
  EXPECT_EQ(control().marks, (Marks{{GitList::Staged, "a.asm"},
                                    {GitList::Unstaged, "b.asm"},
                                    {GitList::Unstaged, "c.asm"},
                                    {GitList::Unstaged, "d.asm"}}));
  run(message::ToggleGitMarkAll{GitList::Unstaged});
  EXPECT_EQ(control().marks, (Marks{{GitList::Staged, "a.asm"}}));

  // An empty list unmarks whatever was left of it.
  control().status.entries = {entry("c.asm", '?', '?')};
  // The sole entry is untracked, so the staged list is empty, yet the mark on a.asm remains from
  // before because the entries were replaced directly and no answer has cut the marks.
  run(message::ToggleGitMarkAll{GitList::Staged});
  EXPECT_TRUE(control().marks.empty());
}

TEST_F(SourceControl, AJobWhileOneRunsIsDroppedButARefreshFollowsIt) {
  jobs::Sender<GitJobOutcome> stage = fake_running("staging");
  // The sender is still alive and has sent nothing, so the staging job counts as running and the
  // Push is turned down.
  EXPECT_FALSE(source_control::start_job(wb(), git_job::Push{}));
  EXPECT_FALSE(control().refresh_pending) << "a Push leaves no trace";
  EXPECT_FALSE(source_control::start_job(wb(), git_job::Refresh{}));
  // Asking twice sets the same flag again; it is not a queue, so a single Refresh follows.
  EXPECT_FALSE(source_control::start_job(wb(), git_job::Refresh{}));
  EXPECT_TRUE(control().refresh_pending);
  EXPECT_EQ(control().running, "staging");

  // The Stage answer arrives on the job's own channel, and one Refresh starts after it.
  ASSERT_TRUE(stage.send(GitJobOutcome{git_job::Stage{}, std::nullopt, {}}));
  wb().idle_ticks = 50;
  // One call does both: it collects the Stage answer and starts the Refresh that was waiting. It
  // returns true although a new job is running by then.
  EXPECT_TRUE(source_control::poll_job(wb(), source_control::Clock::now()));
  EXPECT_EQ(control().running, "refreshing");
  EXPECT_FALSE(control().refresh_pending);
  EXPECT_EQ(wb().idle_ticks, 0u);
  ASSERT_TRUE(poll_until_done());
  EXPECT_FALSE(control().job) << "only one Refresh followed";

  // Without a repository nothing starts, nor is anything remembered.
  ASSERT_FALSE(source_control::set_folder(control(), home_));
  // Compare the refusal above: a Refresh that is turned down because a job runs is remembered, one
  // without a repository is not, as there would be nothing to run it on later.
  EXPECT_FALSE(source_control::start_job(wb(), git_job::Refresh{}));
  EXPECT_FALSE(control().job);
  EXPECT_FALSE(control().refresh_pending);
}

// Pull is used because starting it would also set worktree_changing. A failed start must leave
// that mark, the running word and the idle counter as they were, or the panel would look busy with
// no job left to end it.
TEST_F(SourceControl, AThreadThatCannotStartIsReportedAndLeavesThePanelIdle) {
  ASSERT_TRUE(source_control::set_folder(control(), game_));
  wb().idle_ticks = 50;
  jobs::refuse_next_spawn_for_tests("no threads left");
  EXPECT_FALSE(source_control::start_job(wb(), git_job::Pull{}));
  ASSERT_TRUE(wb().status);
  EXPECT_EQ(wb().status->text, "could not start a background job: no threads left");
  EXPECT_EQ(wb().status->level, tollix_app::kError);
  EXPECT_FALSE(control().job);
  EXPECT_FALSE(control().running);
  EXPECT_FALSE(control().worktree_changing);
  EXPECT_EQ(wb().idle_ticks, 50u);
  // The refusal is used up by one attempt, so the same request now gets its thread.
  EXPECT_TRUE(source_control::start_job(wb(), git_job::Pull{})) << "the next try starts";
  ASSERT_TRUE(poll_until_done());
}

TEST_F(SourceControl, AnAnswerReplacesTheStatusAndCutsTheMarks) {
  jobs::Sender<GitJobOutcome> stage = fake_running("staging");
  control().error = "pushing: rejected";
  // A mark survives if its path is still in the same list in the new status. Being listed
  // somewhere is not enough: b.asm moves to the staged list, so its unstaged mark goes.
  control().marks = {{GitList::Staged, "a.asm"},     // still staged: kept
                     {GitList::Staged, "gone.asm"},  // no longer listed
                     {GitList::Unstaged, "b.asm"},   // staged now, nothing left to stage
                     {GitList::Unstaged, "c.asm"}};  // still untracked: kept
  GitStatus fresh;
  fresh.branch = "main";
  fresh.entries = {entry("a.asm", 'M', ' '), entry("b.asm", 'A', ' '), entry("c.asm", '?', '?')};
  ASSERT_TRUE(stage.send(GitJobOutcome{git_job::Stage{}, std::nullopt, fresh}));
  // Taken once and passed in, so last_refresh can be compared for equality and not within a
  // tolerance.
  const auto now = source_control::Clock::now();
  EXPECT_TRUE(source_control::poll_job(wb(), now));
  EXPECT_EQ(control().status, fresh);
  using Marks = std::set<std::pair<GitList, std::string>>;
  EXPECT_EQ(control().marks, (Marks{{GitList::Staged, "a.asm"}, {GitList::Unstaged, "c.asm"}}));
  EXPECT_FALSE(control().error) << "a success clears the last failure";
  EXPECT_EQ(control().last_refresh, now);
  EXPECT_FALSE(control().running);
  EXPECT_FALSE(control().job);
  EXPECT_FALSE(source_control::poll_job(wb(), now)) << "nothing runs any more";
}

// The message is cleared on a Commit without an error and kept in the other three cases, so the
// text is not lost when the commit fails or another job ends.
TEST_F(SourceControl, OnlyASuccessfulCommitClearsTheMessage) {
  const struct {
    source_control::GitJob job;
    std::optional<std::string> error;
    std::optional<std::string> shown;
    std::string message_after;
  } cases[] = {
      {git_job::Commit{"fix"}, std::nullopt, std::nullopt, ""},
      {git_job::Commit{"fix"}, "nothing to commit", "committing: nothing to commit", "fix"},
      {git_job::Push{}, std::nullopt, std::nullopt, "fix"},
      {git_job::Push{}, "rejected", "pushing: rejected", "fix"},
  };
  for (const auto& c : cases) {
    // The running word is "committing" even for the Push rows, yet the error reads "pushing:
    // rejected": the prefix comes from the job named in the answer.
    jobs::Sender<GitJobOutcome> running = fake_running("committing");
    // Typed again for each case, because the first one empties it.
    run(message::CommitMessageEdited{"fix"});
    ASSERT_TRUE(running.send(GitJobOutcome{c.job, c.error, {}}));
    EXPECT_TRUE(source_control::poll_job(wb(), source_control::Clock::now()));
    EXPECT_EQ(control().error, c.shown);
    EXPECT_EQ(control().commit_message, c.message_after) << c.shown.value_or("success");
  }
}

TEST_F(SourceControl, AJobThatEndsWithoutAnsweringCountsAsFailed) {
  // Held in an optional so that reset() can destroy the sender at a chosen moment, as happens when
  // a job's thread ends without sending anything.
  std::optional<jobs::Sender<GitJobOutcome>> pull = fake_running("pulling");
  control().worktree_changing = true;
  GitStatus before;
  before.entries = {entry("c.asm", '?', '?')};
  control().status = before;
  control().marks = {{GitList::Unstaged, "c.asm"}};
  // An open channel without an answer means the job still runs, and polling it changes nothing.
  EXPECT_FALSE(source_control::poll_job(wb(), source_control::Clock::now())) << "still running";

  pull.reset();
  EXPECT_TRUE(source_control::poll_job(wb(), source_control::Clock::now()));
  // With no answer to name the job, the prefix is taken from the running word.
  EXPECT_EQ(control().error, "pulling: the git command stopped without answering");
  // There is no new status to show, so the old entries and their marks stay. A job that answers
  // with an error differs: the status it brings replaces the old one, even when empty.
  EXPECT_EQ(control().status, before);
  EXPECT_EQ(control().marks.size(), 1u);
  EXPECT_FALSE(control().worktree_changing);
  EXPECT_FALSE(control().running);
  EXPECT_FALSE(control().job);
  EXPECT_TRUE(source_control::start_job(wb(), git_job::Pull{})) << "the panel works again";
  ASSERT_TRUE(poll_until_done());
}

TEST_F(SourceControl, ARefreshComesDueEveryThirtySecondsWhileIdle) {
  const auto start = source_control::Clock::now();
  // The current time is an argument of refresh_due(), so half a minute passes here without
  // waiting.
  const auto due = [&](std::chrono::seconds later) {
    return source_control::refresh_due(control(), 30s, start + later);
  };
  EXPECT_FALSE(due(0s)) << "no repository";
  ASSERT_TRUE(source_control::set_folder(control(), game_));
  EXPECT_TRUE(due(0s)) << "never refreshed";
  control().last_refresh = start;
  EXPECT_FALSE(due(29s));
  // The limit itself counts: 29 seconds after the last refresh is too early, 30 is due.
  EXPECT_TRUE(due(30s));
  jobs::Sender<GitJobOutcome> running = fake_running("staging");
  // Ten times the interval has passed, but a running job holds the refresh back.
  EXPECT_FALSE(due(300s)) << "a job runs";
}

// A periodic refresh needs the panel visible and the Source Control tab selected; the rows drop
// one condition at a time.
TEST_F(SourceControl, TheTickRefreshesOnlyTheShownSourceControlTab) {
  const struct {
    bool shown;
    BottomTab tab;
    bool refresh;
  } cases[] = {
      {true, BottomTab::SourceControl, true},
      {false, BottomTab::SourceControl, false},
      {true, BottomTab::Build, false},
      {true, BottomTab::Search, false},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(control().job);
    ASSERT_TRUE(source_control::set_folder(control(), game_));
    // Without a last refresh one is due at once, which leaves the panel and the tab as the sole
    // reasons for a case not to start it.
    control().last_refresh.reset();
    wb().output_visible = c.shown;
    wb().bottom_tab = c.tab;
    run(message::Tick{});
    EXPECT_EQ(control().running.has_value(), c.refresh) << c.shown << int(c.tab);
    if (c.refresh) {
      // Collected here so that the next case begins idle, as its first assertion demands.
      ASSERT_TRUE(poll_until_done());
    }
  }
}

// A job that may have changed files lists the Explorer again when it ends; a Refresh, which
// only read the status, leaves the listing as it was (a project of many files would be listed
// again at every periodic refresh).
TEST_F(SourceControl, TheTickRebuildsTheExplorerWhenAJobThatWritesEnds) {
  const struct {
    const char* word;
    source_control::GitJob job;
    bool only_reads;
    int lists;
  } cases[] = {{"discarding", git_job::Discard{"new.asm"}, false, 1},
               {"committing", git_job::Commit{"m"}, false, 1},
               {"refreshing", git_job::Refresh{}, true, 0}};
  for (const auto& c : cases) {
    int lists = 0;
    wb().explorer_tree.emplace();
    // Stands in for the real listing and counts how often it is asked for; a new one per case
    // starts again from 0.
    wb().explorer_tree->provider = std::make_unique<tollix_test::CountingRows>(lists);
    jobs::Sender<GitJobOutcome> running = fake_running(c.word);
    // start_job() would set this; the job here was put in place by hand.
    control().only_reading = c.only_reads;
    run(message::Tick{});
    EXPECT_EQ(lists, 0) << c.word << ": the job still runs";
    ASSERT_TRUE(running.send(GitJobOutcome{c.job, std::nullopt, {}}));
    // This tick collects the answer. Whether the job only read has to be looked at before the mark
    // is cleared, since by the end of the tick it is false in all three cases.
    run(message::Tick{});
    EXPECT_EQ(lists, c.lists) << c.word;
    EXPECT_FALSE(control().job) << c.word;
    EXPECT_FALSE(control().only_reading) << c.word;
  }
  ASSERT_TRUE(source_control::start_job(wb(), git_job::Refresh{}));
  EXPECT_TRUE(control().only_reading) << "a Refresh started says so";
  ASSERT_TRUE(poll_until_done());
}

// Paths in the list are relative to the repository root, so without a repository even an existing
// file is not opened. Files that are gone and folders are passed over without moving the keyboard.
TEST_F(SourceControl, AChangedFileOpensOnlyWhileItExists) {
  run(message::OpenChangedFile{"src/main.asm"});
  EXPECT_FALSE(editor_app::focused_document_path(*wb().editor)) << "no repository yet";

  ASSERT_TRUE(source_control::set_folder(control(), game_));
  // Serves as the witness: opening a file takes the keyboard from the sidebar, so a value that is
  // still true shows that nothing was opened.
  wb().sidebar_has_keyboard = true;
  run(message::OpenChangedFile{"gone.asm"});
  EXPECT_TRUE(wb().sidebar_has_keyboard) << "a deleted file is not opened";
  run(message::OpenChangedFile{"src"});
  EXPECT_TRUE(wb().sidebar_has_keyboard) << "nor is a folder";

  run(message::OpenChangedFile{"src/main.asm"});
  EXPECT_FALSE(wb().sidebar_has_keyboard);
  // The document appears after the message has been handled, so the test keeps driving the
  // application until it has focus.
  EXPECT_TRUE(drive_until([&] {
    return editor_app::focused_document_path(*wb().editor) == game_ / "src" / "main.asm";
  }));
}

}  // namespace source_control_test

namespace source_control_test {

// What a write refused for want of trust sends back.
GitJobOutcome refused_stage(const fs::path& root) {
  GitJobOutcome outcome{git_job::Stage{}, std::nullopt, {}};
  outcome.untrusted = {"filter.evil.clean", "hooks/post-index-change"};
  outcome.error = git_trust::refusal_text(outcome.untrusted);
  outcome.untrusted_read = true;
  // The repository the job ran in. poll_job() offers the trust question when this matches the
  // repository now shown, so tests pass another folder to see it withheld.
  outcome.root = root;
  // Lists the file as untracked, which keeps a mark on new.asm in the unstaged list when this
  // status arrives.
  outcome.status.entries = {entry("new.asm", '?', '?')};
  return outcome;
}

TEST_F(SourceControl, AWriteRefusedForWantOfTrustOffersTrustAndRunsAgainOnceGiven) {
  jobs::Sender<GitJobOutcome> stage = fake_running("staging");
  // The job that runs again works on the marked files, so this mark has to outlast the refusal.
  control().marks = {{GitList::Unstaged, "new.asm"}};
  ASSERT_TRUE(stage.send(refused_stage(game_)));
  EXPECT_TRUE(source_control::poll_job(wb(), source_control::Clock::now()));
  EXPECT_EQ(control().error,
            "staging: this repository is not trusted, and git would run what it names: "
            "filter.evil.clean, hooks/post-index-change");
  EXPECT_TRUE(control().untrusted_read);
  ASSERT_TRUE(wb().confirm);
  EXPECT_EQ(wb().confirm->title, "Trust this repository?");
  EXPECT_EQ(wb().confirm->body,
            game_.string() +
                " names programs of its own that git would run while staging: "
                "filter.evil.clean, hooks/post-index-change. Trust it only if you know where it "
                "came from: git then runs in it as it runs anywhere, and Tollix does not ask "
                "again.");
  EXPECT_EQ(wb().confirm->confirm_label, "Trust");

  // Accepting trusts the repository by its .git and stages the marked files again.
  EXPECT_FALSE(git_trust::is_trusted(game_, git_trust::default_trust_file()));
  run(message::AcceptConfirm{});
  EXPECT_FALSE(wb().confirm);
  EXPECT_TRUE(git_trust::is_trusted(game_, git_trust::default_trust_file()));
  EXPECT_EQ(control().running, "staging");
  // Only the end of the repeated job matters here; git still finds no repository in the empty .git
  // folder.
  ASSERT_TRUE(poll_until_done());

  // Cancelled, nothing is trusted and nothing runs.
  const fs::path other = home_ / "other";
  fs::create_directories(other / ".git");
  ASSERT_TRUE(source_control::set_folder(control(), other));
  // Set up by hand because fake_running() would turn the panel back to game_.
  auto [sender, receiver] = jobs::channel<GitJobOutcome>();
  control().job = std::move(receiver);
  control().running = "staging";
  ASSERT_TRUE(sender.send(refused_stage(other)));
  EXPECT_TRUE(source_control::poll_job(wb(), source_control::Clock::now()));
  ASSERT_TRUE(wb().confirm);
  run(message::CancelConfirm{});
  EXPECT_FALSE(git_trust::is_trusted(other, git_trust::default_trust_file()));
  // The refused job was already collected by poll_job(), so a job found here would be one started
  // by cancelling.
  EXPECT_FALSE(control().job);
}

// The answer names a folder other than game_. Asking now would put a question about a repository
// the user is no longer looking at, so just the error is kept.
TEST_F(SourceControl, ARefusalFromAnotherRepositoryAsksNothing) {
  jobs::Sender<GitJobOutcome> stage = fake_running("staging");
  ASSERT_TRUE(stage.send(refused_stage(home_ / "elsewhere")));
  EXPECT_TRUE(source_control::poll_job(wb(), source_control::Clock::now()));
  EXPECT_TRUE(control().error) << "the refusal itself is still shown";
  EXPECT_FALSE(wb().confirm);
}

TEST_F(SourceControl, ATrustFileThatCannotBeReadIsReportedAndNothingRuns) {
  ASSERT_TRUE(source_control::set_folder(control(), game_));
  const auto file = git_trust::default_trust_file();
  ASSERT_TRUE(file);
  fs::create_directories(file->parent_path());
  // A lone opening brace is not complete JSON, so reading the file fails.
  std::ofstream(*file) << "{";
  clear_status();
  wb().confirm = tollix_app::ConfirmDialog{
      "", "", "", tollix_app::confirm_action::TrustRepository{game_, git_job::Stage{}}};
  run(message::AcceptConfirm{});
  // Stops at the opening parenthesis: the reason inside it is left unchecked, so its wording may
  // change.
  EXPECT_TRUE(
      status().starts_with("trusted repositories file " + file->string() + " is unreadable ("))
      << status();
  // The job must not run after a failed read, because the answer could not be recorded.
  EXPECT_FALSE(control().job);
  fs::remove(*file);
}

TEST_F(SourceControl, TheEditorsRefusedUnstageOffersTrustAndSaysHowToGoOn) {
  // The editor asks its host by leaving a request here, which is picked up after an editor message
  // has been handled. The one sent below has nothing to do with hunks, so the question can come
  // from this request alone.
  wb().editor->host_request = editor_app::host_request::TrustRepository{
      game_.string(), {"filter.evil.clean", "hooks/post-index-change"}};
  run(message::Editor{editor_app::message::PanePointerLeft{}});
  ASSERT_TRUE(wb().confirm);
  EXPECT_TRUE(wb().confirm->body.starts_with(
      game_.string() +
      " names programs of its own that git would run while unstaging the "
      "hunk: filter.evil.clean, hooks/post-index-change."))
      << wb().confirm->body;
  clear_status();
  // The question carries no git job to repeat, unlike the one after a refused Stage, so accepting
  // records the trust and tells the user which command to give again.
  run(message::AcceptConfirm{});
  EXPECT_TRUE(git_trust::is_trusted(game_, git_trust::default_trust_file()));
  EXPECT_EQ(status(), game_.string() + " is trusted now: Revert Change again to unstage the hunk");
  EXPECT_FALSE(control().job) << "the editor's own command runs again, not a job";
}

}  // namespace source_control_test
