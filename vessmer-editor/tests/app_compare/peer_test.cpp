// One-file git diffs and the workspace comparison against real repositories made with the
// system's git; the helper's part of the comparison is served in-process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>

#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/fs_agent/helper/compare_bridge.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/app_compare/support.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"

namespace peer_test {

using namespace editor_app;
using compare_test::window;
using comparison::testing::Folder;
using comparison::testing::IsolatedGit;
using comparison::testing::Repo;

// The variable exists only so that the call runs during static initialisation, before the tests
// start. Googletest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] const auto* const isolated = ::testing::AddGlobalTestEnvironment(new IsolatedGit);

// The pane must show a text document that still exists: `at` throws for an id that is gone.
std::string text_of(const EditorApp& app, const EditorPane& pane) {
  return app.documents.at(pane.document).text()->text().to_string();
}

// Searches the active tab only; a pane in another tab is not found by its id.
const EditorPane& pane(const EditorApp& app, PaneId id) {
  const EditorPane* found = panel::find_leaf(*app.tabs.active_tab().content.tree(), id);
  EXPECT_NE(found, nullptr) << id;
  return *found;
}

// A committed file with a different staged and a different working text.
struct ThreeVersions {
  // The order of the members matters: `repo` is made inside `folder`, so `folder` must be built
  // first and destroyed last.
  Folder folder;
  Repo repo{folder / "work"};
  std::string file;
  // HEAD ends up with `one`, the index with `two` and the working file with `three`, so a
  // snapshot's text tells which of them was read. `new.c` stays untracked for the failure cases.
  ThreeVersions() {
    repo.write("src/main.c", "one\n");
    repo.commit("first");
    repo.write("src/main.c", "two\n");
    repo.git({"add", "src/main.c"});
    repo.write("src/main.c", "three\n");
    repo.write("new.c", "fresh\n");
    file = repo / "src/main.c";
  }
};

TEST(GitDiffPeer, SnapshotsBesideTheBufferAndInATab) {
  ThreeVersions v;
  EditorApp app = window("three\n", v.file);
  const PaneId buffer = 1;

  struct Case {
    std::uint8_t mode;
    const char* snapshot_text;
    const char* title;
  } cases[] = {{kDiffHeadWorking, "one\n", "main.c (HEAD)"},
               {kDiffIndexWorking, "two\n", "main.c (index)"}};
  // Both cases run in the same window, so the second snapshot is added beside the first. That
  // gives the three leaves counted after the loop: the buffer and two snapshots.
  for (const auto& c : cases) {
    // Read before the call, because the snapshot's pane takes this id.
    const PaneId snapshot = app.next_pane_id;
    (void)open_git_diff(app, c.mode);
    ASSERT_FALSE(app.status) << app.status->text;
    EXPECT_EQ(app.tabs.active_tab().content.focused, buffer);
    const EditorPane& made = pane(app, snapshot);
    EXPECT_EQ(text_of(app, made), c.snapshot_text);
    EXPECT_EQ(document_title(app.documents.at(made.document)), c.title);
    EXPECT_TRUE(app.documents.at(made.document).read_only);
    EXPECT_EQ(made.diff->partner, buffer);
    EXPECT_EQ(made.diff->side, DiffSide::Baseline);
    // The buffer's own link names the newest snapshot.
    EXPECT_EQ(pane(app, buffer).diff->partner, snapshot);
    EXPECT_EQ(pane(app, buffer).diff->mode, c.mode);
  }
  EXPECT_EQ(panel::leaf_ids(*app.tabs.active_tab().content.tree()).size(), 3u);

  // Neither side of HEAD against index is the working buffer, so the pair gets a tab of its own.
  // The index is the current side in pane `n`, and HEAD is the baseline in `n + 1`.
  const PaneId n = app.next_pane_id;
  (void)open_git_diff(app, kDiffHeadIndex);
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  const EditorTab& tab = app.tabs.active_tab().content;
  EXPECT_EQ(tab.title, "main.c (HEAD ↔ index)");
  EXPECT_EQ(tab.focused, n);
  EXPECT_EQ(panel::leaf_ids(*tab.tree()), (std::vector<PaneId>{n, n + 1}));
  EXPECT_EQ(text_of(app, pane(app, n)), "two\n");
  EXPECT_EQ(text_of(app, pane(app, n + 1)), "one\n");
  EXPECT_EQ(app.return_point, (std::pair<std::size_t, PaneId>{0, buffer}));
}

TEST(GitDiffPeer, FailuresLeaveThePanesAlone) {
  ThreeVersions v;
  Folder outside;
  comparison::testing::write_file(outside / "loose.c", "x\n");
  // `new.c` is in neither the index nor HEAD, so the mode decides which message appears. For HEAD
  // against index the missing index entry is the one reported.
  struct Case {
    std::string path;
    std::uint8_t mode;
    const char* text;
  } cases[] = {
      {v.repo / "new.c", kDiffHeadIndex, "gdiff: file is not in the index (untracked)"},
      {v.repo / "new.c", kDiffHeadWorking,
       "gdiff: file has no committed version (untracked or newly added)"},
      {outside / "loose.c", kDiffHeadWorking, "gdiff: not inside a git repository"},
  };
  for (const auto& c : cases) {
    EditorApp app = window("x\n", c.path);
    (void)open_git_diff(app, c.mode);
    EXPECT_EQ(app.status, (StatusLine{c.text, kToneFailure})) << c.path;
    EXPECT_EQ(app.tabs.tabs.size(), 1u);
    EXPECT_FALSE(focused_leaf(app).diff);
    EXPECT_EQ(app.documents.size(), 1u) << "a half-made pair is taken back";
  }

  // Staged but never committed: the index snapshot exists, HEAD's does not.
  v.repo.git({"add", "new.c"});
  EditorApp app = window("fresh\n", v.repo / "new.c");
  (void)open_git_diff(app, kDiffHeadIndex);
  EXPECT_EQ(app.status->text, "gdiff: file has no committed version (untracked or newly added)");
  EXPECT_EQ(app.documents.size(), 1u);
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
}

TEST(GitDiffPeer, CycleWalksTheThreePairs) {
  ThreeVersions v;
  EditorApp app = window("three\n", v.file);
  // The 9 stands for a focused pane without a diff link.
  const auto mode_here = [&] { return focused_leaf(app).diff ? focused_leaf(app).diff->mode : 9; };
  (void)cycle_git_diff(app);
  EXPECT_EQ(mode_here(), kDiffHeadWorking);
  (void)cycle_git_diff(app);
  EXPECT_EQ(mode_here(), kDiffIndexWorking);
  // Cycling replaces the snapshot shown before, so two panes remain; two direct calls of
  // `open_git_diff` would leave three.
  EXPECT_EQ(panel::leaf_ids(*app.tabs.active_tab().content.tree()).size(), 2u);
  (void)cycle_git_diff(app);
  EXPECT_EQ(mode_here(), kDiffHeadIndex);
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  (void)cycle_git_diff(app);
  // The fourth step comes round to the first pair. It closes the tab of the third, goes back to
  // the buffer in pane 1 and uses up the return point.
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_EQ(app.tabs.active_tab().content.focused, 1u);
  EXPECT_EQ(mode_here(), kDiffHeadWorking);
  EXPECT_FALSE(app.return_point);
  // Snapshots no pane shows are gone: the buffer and the one HEAD snapshot remain.
  EXPECT_EQ(app.documents.size(), 2u);
}

// Sends the key through `update`, so the shortcut's binding is tested together with the cycle. The
// focus stays on the buffer after the first press, which is why a second press finds the pair and
// moves it on.
TEST(GitDiffPeer, CtrlShiftDAgainCyclesThePair) {
  ThreeVersions v;
  EditorApp app = window("three\n", v.file);
  // Set explicitly, so that the shortcut is looked up in a known profile whatever the window
  // starts with.
  app.keymap_profile = 0;
  toolkit::KeyPressed press;
  press.key = toolkit::Key::character("D");
  press.modified_key = press.key;
  press.modifiers = toolkit::Modifiers{.shift = true, .control = true};
  const auto mode_after_press = [&] {
    (void)update(app, message::Event{InputEvent{press}});
    return focused_leaf(app).diff ? focused_leaf(app).diff->mode : 9;
  };
  EXPECT_EQ(mode_after_press(), kDiffHeadWorking);
  EXPECT_EQ(mode_after_press(), kDiffIndexWorking);
  EXPECT_EQ(panel::leaf_ids(*app.tabs.active_tab().content.tree()).size(), 2u);
  EXPECT_EQ(mode_after_press(), kDiffHeadIndex);
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
}

// A git that never answers.
struct SlowGit {
  Folder bin;
  // `getenv` gives null for an unset variable, and a `std::string` must not be built from null.
  std::string saved = ::getenv("PATH") ? ::getenv("PATH") : "";
  SlowGit() {
    // With `exec` the sleep takes over the shell's process, so ending that process ends the sleep
    // too and leaves no child behind. Thirty seconds is far beyond the limit under test.
    comparison::testing::write_file(bin / "git", "#!/bin/sh\nexec sleep 30\n");
    ::chmod((bin / "git").c_str(), 0700);
    ::setenv("PATH", (bin.path() + ":" + saved).c_str(), 1);
  }
  // `PATH` belongs to the whole process, so later tests would run the sleeping git too. A
  // destructor puts it back even when an `ASSERT` leaves the test early.
  ~SlowGit() { ::setenv("PATH", saved.c_str(), 1); }
};

TEST(GitDiffPeer, AHungGitCostsAtMostTheTimeLimit) {
  ThreeVersions v;
  EditorApp app = window("three\n", v.file);
  // Must come after `ThreeVersions`, which needs the real git to make its commits.
  SlowGit slow;
  const auto start = std::chrono::steady_clock::now();
  (void)open_git_diff(app, kDiffHeadIndex);  // two reads share one limit
  const auto took = std::chrono::steady_clock::now() - start;
  // The margin tells one shared limit from two. With the 2000 ms named in the message the bound is
  // 4 seconds, which two reads waiting 2 seconds each would not stay below.
  EXPECT_LT(took, kSnapshotTimeLimit + std::chrono::seconds(2));
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text, "gdiff: no answer from git within 2000 ms");
  EXPECT_EQ(app.documents.size(), 1u);
}

// Serves every comparison request the window queued, in order, as the helper would.
void serve_all(EditorApp& app) {
  // Applying an answer can queue the next request, as discovery does with the reference list, so
  // the loop runs until the queue is empty and not over a fixed count.
  while (!app.outbox.empty()) {
    // Moved out and erased before it is served, because applying the answer may append to `outbox`
    // and invalidate a reference into it.
    OutboxRequest request = std::move(app.outbox.front());
    app.outbox.erase(app.outbox.begin());
    const auto* compare = std::get_if<fs_agent::CompareRequest>(&request.body.subject);
    ASSERT_NE(compare, nullptr);
    // A copy, since the pending entry is erased on the next line and the purpose is needed after
    // that.
    const auto purpose =
        std::get<read_purpose::Comparison>(app.pending_reads.at(request.id).purpose);
    app.pending_reads.erase(request.id);
    auto answer = compare_bridge::serve_compare(*compare);
    // A failure becomes the status and the loop goes on, so the calling test can print the text
    // when a picker or comparison it expects is absent.
    if (!answer) {
      app.status = StatusLine{comparison_failure_text(answer.error()), kToneFailure};
      continue;
    }
    (void)apply_comparison_answer(app, purpose, std::move(*answer));
  }
}

TEST(ComparePeer, TypedRevisionOpensWithTheRightSides) {
  Folder folder;
  Repo repo(folder / "work");
  repo.write("a.c", "first\n");
  const std::string first = repo.commit("first");
  repo.write("a.c", "second\n");
  repo.commit("second");
  // The buffer's text differs from both commits and from the file on disk, so the panes checked at
  // the end show where their text came from.
  EditorApp app = window("unsaved\n", repo / "a.c");

  (void)compare_workspace(app);
  serve_all(app);
  ASSERT_TRUE(app.reference_picker) << (app.status ? app.status->text : "");
  // With nothing typed, the choice falls on the checked-out branch, given by its full name.
  EXPECT_EQ(reference_picker::choice(*app.reference_picker), "refs/heads/main");
  for (const char32_t c : std::u32string(U"HEAD~1")) compare_input_char(app, c);
  (void)submit_compare_prompt(app);
  serve_all(app);
  ASSERT_TRUE(app.comparison) << (app.status ? app.status->text : "");
  EXPECT_EQ(app.comparison->baseline.commit, first);
  // The label keeps the revision as it was typed and adds the first nine characters of the commit
  // it resolved to.
  EXPECT_EQ(app.comparison->baseline_label, "HEAD~1 (" + first.substr(0, 9) + ") ↔ now");
  ASSERT_EQ(app.comparison->changes.size(), 1u);
  EXPECT_EQ(app.comparison->selected, "a.c");

  (void)open_changed_file(app);
  const EditorTab& tab = app.tabs.active_tab().content;
  EXPECT_EQ(tab.title, "a.c [HEAD~1 (" + first.substr(0, 9) + ") ↔ now]");
  const auto ids = panel::leaf_ids(*tab.tree());
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(text_of(app, pane(app, ids[0])), "unsaved\n");  // the buffer as on screen
  EXPECT_EQ(text_of(app, pane(app, ids[1])), "first\n");
}

TEST(ComparePeer, BranchAndTagOfOneNameAreToldApart) {
  // Three commits keep the answers apart: the tag `v1` is on the first, the branch `v1` on the
  // second, and HEAD has moved on to a third that neither name means.
  Folder folder;
  Repo repo(folder / "work");
  repo.write("a.c", "tagged\n");
  const std::string tagged = repo.commit("tagged");
  repo.git({"tag", "v1"});
  repo.write("a.c", "branch\n");
  const std::string branched = repo.commit("branch");
  repo.git({"branch", "v1"});
  repo.write("a.c", "now\n");
  repo.commit("now");
  EditorApp app = window("now\n", repo / "a.c");

  // Runs the whole flow from discovery to scan. An `ASSERT` inside returns from the lambda only,
  // so the test checks the comparison again after the call.
  const auto compare_typed = [&](std::u32string typed) {
    (void)compare_workspace(app);
    serve_all(app);
    ASSERT_TRUE(app.reference_picker);
    for (const char32_t c : typed) compare_input_char(app, c);
    (void)submit_compare_prompt(app);
    serve_all(app);
  };
  // Typed, "v1" selects the listed branch, which travels by its full name.
  compare_typed(U"v1");
  ASSERT_TRUE(app.comparison) << app.status->text;
  EXPECT_EQ(app.comparison->baseline.revision, "refs/heads/v1");
  EXPECT_EQ(app.comparison->baseline.commit, branched);
  EXPECT_EQ(app.comparison->baseline_label, "v1 (" + branched.substr(0, 9) + ") ↔ now");

  // The tag is reached by its own full name, which lists nothing and goes as typed.
  compare_typed(U"refs/tags/v1");
  // The comparison from the first call is still open here, so its presence would prove nothing;
  // the changed commit shows that the tag was resolved.
  EXPECT_EQ(app.comparison->baseline.commit, tagged);

  // The short name alone names two references; git's side refuses to guess.
  const auto answer = compare_bridge::serve_compare({fs_agent::CompareRequest::ResolveBaseline{
      wire_path::from_path(repo.path()), "v1", fs_agent::BaselineMode::Direct}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(
      comparison::debug_text(answer.error()),
      R"(ReferenceAmbiguous { reference: "v1", matches: ["refs/tags/v1", "refs/heads/v1"] })");
}

TEST(ComparePeer, OptionLikeRevisionNeverReachesGit) {
  Folder folder;
  Repo repo(folder / "work");
  repo.write("a.c", "x\n");
  repo.commit("x");
  EditorApp app = window("x\n", repo / "a.c");
  (void)compare_workspace(app);
  serve_all(app);
  // The text begins with `-`, which git would read as an option and not as a revision.
  for (const char32_t c : std::u32string(U"--output=" + std::u32string(U"/tmp/owned")))
    compare_input_char(app, c);
  (void)submit_compare_prompt(app);
  // `serve_all` had emptied the queue, so an empty one now means that the submit sent nothing. The
  // picker keeps the typed text.
  EXPECT_TRUE(app.outbox.empty());
  ASSERT_TRUE(app.reference_picker);
  EXPECT_EQ(app.reference_picker->input, "--output=/tmp/owned");
  EXPECT_TRUE(app.status->text.starts_with("ReferenceRejected")) << app.status->text;

  // The helper refuses it as well, should a request carry one.
  const auto answer = compare_bridge::serve_compare({fs_agent::CompareRequest::ResolveBaseline{
      wire_path::from_path(repo.path()), "-p", fs_agent::BaselineMode::Direct}});
  // This request goes round the picker, so the refusal comes from the serving side's own check.
  ASSERT_FALSE(answer);
  EXPECT_TRUE(
      std::holds_alternative<fs_agent::ComparisonError::ReferenceRejected>(answer.error().value));
}

}  // namespace peer_test
