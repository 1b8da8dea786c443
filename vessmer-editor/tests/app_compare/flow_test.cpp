// The workspace comparison's flow through the filesystem helper's answers, the pickers and
// opening one changed file, without git.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/tests/app_compare/support.hpp"

namespace flow_test {

using namespace editor_app;
using compare_test::last_compare;
using compare_test::last_purpose;
using compare_test::window;
using fs_agent::CompareAnswer;
using fs_agent::CompareRequest;

// Only the work tree is filled in; the other fields keep their defaults.
fs_agent::DiscoveredRepository repository(std::string path) {
  fs_agent::DiscoveredRepository found;
  found.work_tree = wire_path::from_path(path);
  return found;
}

// A discovery answer in the order the paths are given, which is also the order of the picker's
// rows. Without `problems` it stands for a search in which nothing failed.
CompareAnswer found(std::vector<std::string> paths,
                    std::vector<fs_agent::DiscoverProblem> problems = {}) {
  CompareAnswer::Discover answer;
  for (auto& path : paths) answer.repositories.push_back(repository(std::move(path)));
  answer.problems = std::move(problems);
  return {answer};
}

// Both references have the short name `main` and differ only in their full names, so a test can
// tell whether the full name or the short one was sent on.
CompareAnswer references(std::string repo) {
  CompareAnswer::References answer;
  answer.repository = wire_path::from_path(repo);
  answer.references = {
      {"main", "refs/heads/main", fs_agent::RefKind::Branch, "c", true, {}},
      {"main", "refs/remotes/up/main", fs_agent::RefKind::RemoteBranch, "c", false, {}}};
  answer.main_branch = "main";
  return {answer};
}

// The commit is forty times `a`, so its nine-character short form in a tab title is `aaaaaaaaa`.
fs_agent::Baseline baseline_of(std::string revision) {
  fs_agent::Baseline baseline;
  baseline.repository = wire_path::from_path("/r");
  baseline.revision = std::move(revision);
  baseline.selected = std::string(40, 'a');
  baseline.commit = baseline.selected;
  return baseline;
}

TEST(CompareWorkspace, CandidatesWithoutRepeats) {
  // An untitled buffer and no host folders leave no place to search, so nothing may be queued.
  EditorApp app = window("x", std::nullopt);
  (void)compare_workspace(app);
  EXPECT_EQ(app.status, (StatusLine{kNothingToCompare, kToneAttention}));
  EXPECT_TRUE(app.outbox.empty());

  app = window("x", "/r/a/x.c");
  // The open file gives the folder `/r/a`, and the first host folder is the same one with a
  // trailing slash. The two must count as one, so of three candidates two are sent: `/r/a` and the
  // folder tagged `B`.
  app.host_folders = {{"/r/a/", std::nullopt}, {"/r/b", "B"}};
  // A picker left open from an earlier run must be closed when a new comparison starts.
  app.repository_picker = RepositoryPicker{};
  (void)compare_workspace(app);
  EXPECT_FALSE(app.repository_picker);
  const auto* request = last_compare(app);
  ASSERT_NE(request, nullptr);
  const auto& items = std::get<CompareRequest::Discover>(request->value).items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(wire_path::display(items[0].path), "/r/a");
  EXPECT_EQ(items[1].tag, "B");
  EXPECT_EQ(last_purpose(app)->step, 0);
}

// Discovery starts with no picker and no comparison open: its answer must still be wanted,
// or the host drops it and the comparison never starts. The reference list is wanted only
// while its picker is open.
TEST(CompareWorkspace, ReadsStayWantedWhileTheirReceiverExists) {
  EditorApp app = window("x", "/r/a/x.c");
  (void)compare_workspace(app);
  ASSERT_FALSE(app.outbox.empty());
  const std::uint64_t discover = app.outbox.back().id;
  EXPECT_TRUE(read_wanted(app, discover));

  // The purpose is replaced in place, so one pending read is judged under different steps. Step 1
  // is the reference list, whose receiver is the reference picker.
  app.pending_reads[discover].purpose = read_purpose::Comparison{1, 0};
  EXPECT_FALSE(read_wanted(app, discover));
  app.reference_picker = ReferencePicker{};
  EXPECT_TRUE(read_wanted(app, discover));

  // Step 3 is a scan, whose receiver is the open comparison. The reference picker is still open at
  // this point, so the false below also shows that a picker does not keep a scan wanted.
  app.pending_reads[discover].purpose = read_purpose::Comparison{3, 0};
  EXPECT_FALSE(read_wanted(app, discover));
  app.comparison = Comparison{};
  EXPECT_TRUE(read_wanted(app, discover));
}

TEST(CompareWorkspace, RepositoriesFoundChooseOrAsk) {
  // `chosen` is the repository taken without asking. Where it is set, the reference picker must
  // open and the reference list of that repository must be requested; where it is empty, no
  // reference picker may appear.
  struct Case {
    const char* name;
    CompareAnswer answer;
    std::optional<std::string> preferred;
    bool repository_picker;
    std::optional<std::string> chosen;
    std::optional<StatusLine> status;
  } cases[] = {
      {"one found", found({"/r"}), std::nullopt, false, "/r", std::nullopt},
      {"two found", found({"/r", "/s"}), std::nullopt, true, std::nullopt, std::nullopt},
      {"two, one preferred", found({"/r", "/s"}), "/s", false, "/s", std::nullopt},
      {"none, nothing failed", found({}), std::nullopt, false, std::nullopt,
       StatusLine{kNoRepositoryHere, kToneFailure}},
      {"none, a failure",
       found({}, {{wire_path::from_path("/x"),
                   "Work",
                   {fs_agent::RepositoryProblem::GitRefused{"dubious ownership"}}}}),
       std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (auto& c : cases) {
    EditorApp app = window("x", "/r/x.c");
    // A repository remembered from before settles the choice between several found ones, so `/s`
    // is taken although `/r` comes first.
    if (c.preferred) app.compare_repository = CompareRepository{*c.preferred, false};
    (void)apply_comparison_answer(app, {0, 0}, c.answer);
    EXPECT_EQ(app.repository_picker.has_value(), c.repository_picker) << c.name;
    EXPECT_EQ(app.reference_picker.has_value(), c.chosen.has_value()) << c.name;
    if (c.chosen) {
      EXPECT_EQ(app.compare_repository->path, *c.chosen) << c.name;
      const auto& asked = std::get<CompareRequest::References>(last_compare(app)->value);
      EXPECT_EQ(wire_path::display(asked.repository), *c.chosen) << c.name;
      EXPECT_EQ(last_purpose(app)->step, 1) << c.name;
    }
    // The case with a failure sets no `status` here, because only the beginning of its text is
    // checked, after the loop.
    if (c.status) {
      EXPECT_EQ(app.status, c.status) << c.name;
    }
  }
  // Index 4 is the last row of the table, the one with a failure; a row added before it shifts the
  // index. The problem's tag, `Work`, must lead the message, so that the user sees which folder
  // failed.
  EditorApp app = window("x", "/r/x.c");
  (void)apply_comparison_answer(app, {0, 0}, cases[4].answer);
  ASSERT_TRUE(app.status);
  EXPECT_TRUE(app.status->text.starts_with("Work: ")) << app.status->text;
  EXPECT_EQ(app.status->tone, kToneFailure);
}

TEST(CompareWorkspace, RepositoryPickerMovesAndAccepts) {
  EditorApp app = window("x", "/r/x.c");
  (void)apply_comparison_answer(app, {0, 0}, found({"/r", "/s", "/t"}));
  // Ten steps down from row 0 in a list of three stop at the last row, 2, without wrapping round.
  picker_move(app, 10);
  EXPECT_EQ(app.repository_picker->selected, 2u);
  // Leaves the selection on row 1, so the 0 seen after the query is the query's doing and not left
  // over.
  picker_move(app, -1);
  picker_query(app, "/r");
  EXPECT_EQ(app.repository_picker->selected, 0u);
  picker_move(app, 1);
  (void)compare_in_selected_repository(app);
  EXPECT_FALSE(app.repository_picker);
  EXPECT_EQ(app.compare_repository->path, "/s");

  // A picker without rows keeps its selection at 0 when moved. Accepting must then neither pick a
  // repository nor close the picker.
  RepositoryPicker empty;
  app.repository_picker = empty;
  picker_move(app, 1);
  EXPECT_EQ(app.repository_picker->selected, 0u);
  (void)compare_in_selected_repository(app);  // nothing to accept
  EXPECT_TRUE(app.repository_picker);
}

TEST(ReferencePickerFlow, ReopeningKeepsModeAndClearsTheRest) {
  EditorApp app = window("x", "/r/x.c");
  (void)compare_in_repository(app, {"/r", false});
  // Switches the mode to the common ancestor, the one setting that has to outlive the reopening
  // below.
  compare_input_toggle(app);
  (void)apply_comparison_answer(app, {1, 0}, references("/r"));
  compare_input_char(app, U'm');
  // Makes sure there is a list to lose; otherwise the check after reopening would pass without
  // showing anything.
  ASSERT_TRUE(app.reference_picker->references);
  (void)compare_in_repository(app, {"/r", false});
  EXPECT_TRUE(app.reference_picker->since_common_ancestor);
  EXPECT_EQ(app.reference_picker->input, "");
  EXPECT_FALSE(app.reference_picker->references);

  // An answer for another repository, or with the picker closed, is dropped.
  (void)apply_comparison_answer(app, {1, 0}, references("/elsewhere"));
  EXPECT_FALSE(app.reference_picker->references);
  app.reference_picker.reset();
  (void)apply_comparison_answer(app, {1, 0}, references("/r"));
  EXPECT_FALSE(app.reference_picker);
  compare_input_char(app, U'x');  // closed: nothing
  EXPECT_FALSE(app.reference_picker);
}

TEST(ReferencePickerFlow, SubmitSendsFullNamesAndRefusesBadText) {
  // `pick` and `typed` are two ways to fill the input, and `revision` is what must be sent. The
  // text ` HEAD~2 ` goes out without its spaces. A row has either a `revision` or a `refusal`, and
  // the loop's last checks depend on which.
  struct Case {
    const char* name;
    std::u32string typed;
    std::optional<std::string> pick;  // full name clicked in the list
    std::optional<std::string> revision;
    std::optional<std::string> refusal;
  } cases[] = {
      {"empty", U"", std::nullopt, std::nullopt, kTypeARevision},
      {"listed remote with the same short name", U"", "refs/remotes/up/main",
       "refs/remotes/up/main", std::nullopt},
      {"typed, unlisted", U" HEAD~2 ", std::nullopt, "HEAD~2", std::nullopt},
      {"option-like", U"--output=/tmp/x", std::nullopt, std::nullopt,
       R"(ReferenceRejected { reference: "--output=/tmp/x", reason: "a revision cannot begin with `-`, which git would read as an option" })"},
  };
  for (const auto& c : cases) {
    EditorApp app = window("x", "/r/x.c");
    (void)compare_in_repository(app, {"/r", false});
    // Nothing typed into a picker whose list is still being read.
    if (!c.typed.empty() || c.pick) {
      (void)apply_comparison_answer(app, {1, 0}, references("/r"));
    }
    for (const char32_t ch : c.typed) compare_input_char(app, ch);
    if (c.pick) compare_input_set(app, *c.pick);
    // If the text matched a listed reference, that reference could be submitted in its place and
    // the refusal would go untested.
    if (c.typed == U"--output=/tmp/x") {
      ASSERT_TRUE(reference_picker::matches(*app.reference_picker).empty()) << c.name;
    }
    // Opening the picker has already queued a request, so a refusal is judged by the queue not
    // growing, not by its being empty.
    const std::size_t queued = app.outbox.size();
    (void)submit_compare_prompt(app);
    // After a refusal the picker stays open, so the text can still be corrected. An accepted
    // revision closes it and asks for the baseline, which is step 2.
    if (c.refusal) {
      EXPECT_EQ(app.status, (StatusLine{*c.refusal, kToneFailure})) << c.name;
      ASSERT_TRUE(app.reference_picker) << c.name;
      EXPECT_EQ(app.outbox.size(), queued) << c.name;
      continue;
    }
    EXPECT_FALSE(app.reference_picker) << c.name;
    const auto& asked = std::get<CompareRequest::ResolveBaseline>(last_compare(app)->value);
    EXPECT_EQ(asked.revision, c.revision) << c.name;
    EXPECT_EQ(last_purpose(app)->step, 2) << c.name;
  }
}

TEST(ComparisonScans, OnlyTheLatestScanIsApplied) {
  // A resolved baseline opens the comparison and queues its first scan, generation 1, in one go.
  EditorApp app = window("unsaved text", "/r/x.c");
  (void)apply_comparison_answer(app, {2, 0},
                                {CompareAnswer::ResolveBaseline{baseline_of("refs/heads/main")}});
  ASSERT_TRUE(app.comparison);
  EXPECT_EQ(app.comparison->generation, 1u);
  // The scan carries the text of the open buffer, so that unsaved edits are compared and not the
  // file on disk.
  const auto& scan = std::get<CompareRequest::Scan>(last_compare(app)->value);
  ASSERT_EQ(scan.buffers.size(), 1u);
  EXPECT_EQ(scan.buffers[0].text, "unsaved text");
  EXPECT_EQ(last_purpose(app)->generation, 1u);

  (void)rescan_comparison(app);
  (void)rescan_comparison(app);
  // Each rescan adds one: 1, then 2, then 3. The answer to generation 2 is therefore already
  // outdated when it comes in below, while the one to 3 is applied.
  EXPECT_EQ(app.comparison->generation, 3u);

  fs_agent::ScanResult result;
  result.baseline = app.comparison->baseline;
  result.changes.resize(1);
  result.changes[0].path = wire_path::from_path("x.c");
  (void)apply_comparison_answer(app, {3, 2}, {CompareAnswer::Scan{result}});
  EXPECT_TRUE(app.comparison->changes.empty());
  (void)apply_comparison_answer(app, {3, 3}, {CompareAnswer::Scan{result}});
  EXPECT_EQ(app.comparison->changes.size(), 1u);
  // Nothing was selected before, so the first change of the applied scan becomes the selection.
  EXPECT_EQ(app.comparison->selected, "x.c");

  // A scan with nothing changed says so, naming the branch.
  (void)rescan_comparison(app);
  // The rescan made the generation 4, so this answer has to carry 4 to count. The status names
  // `main`, the short form of the baseline's `refs/heads/main`.
  result.changes.clear();
  (void)apply_comparison_answer(app, {3, 4}, {CompareAnswer::Scan{result}});
  EXPECT_EQ(app.status, (StatusLine{"No differences against main", kToneNeutral}));

  // An answer of another step than its purpose is dropped.
  (void)apply_comparison_answer(app, {2, 0}, {CompareAnswer::Scan{result}});
  // A generation still at 4 shows that the mismatched answer did not start another scan.
  EXPECT_EQ(app.comparison->generation, 4u);

  // The generation below is the latest one, so it is the closed comparison alone that makes the
  // late answer void; applying it must not open the comparison again.
  close_comparison(app);
  EXPECT_FALSE(app.comparison);
  (void)apply_comparison_answer(app, {3, 4}, {CompareAnswer::Scan{result}});
  EXPECT_FALSE(app.comparison);
}

// A regular file with text, the kind of side that can be opened in a diff.
fs_agent::ChangeSide text_side(std::string text) {
  return {fs_agent::ChangeSide::Content{fs_agent::FileMode::Regular,
                                        {fs_agent::ContentData::Text{std::move(text)}}}};
}

// An app with an open comparison whose single change, `src/x.c` in `/r`, is already selected, so
// `open_changed_file` can be called at once. The window's buffer holds `now\n` in any case;
// `open_path` decides whether it is the changed file itself or an untitled buffer.
EditorApp with_change(fs_agent::ChangeSide baseline, fs_agent::ChangeSide current,
                      std::optional<std::string> open_path = std::nullopt) {
  EditorApp app = window("now\n", open_path);
  Comparison comparison;
  comparison.baseline = baseline_of("refs/heads/main");
  fs_agent::ChangedFile file;
  file.path = wire_path::from_path("src/x.c");
  file.full_path = wire_path::from_path("/r/src/x.c");
  file.baseline = std::move(baseline);
  file.current = std::move(current);
  comparison.changes.push_back(std::move(file));
  comparison.selected = "src/x.c";
  app.comparison = std::move(comparison);
  return app;
}

TEST(OpenChangedFile, RefusesSidesThatAreNotText) {
  using S = fs_agent::ChangeSide;
  const S binary{S::Content{fs_agent::FileMode::Regular, {fs_agent::ContentData::Binary{10}}}};
  // Each row has at least one side that cannot be shown as text. In the second row both sides are
  // of that kind and the message names the baseline, so that side is reported first.
  struct Case {
    S baseline, current;
    std::string text;
  } cases[] = {
      {text_side("a"), binary, "src/x.c: the current side is a binary file of 10 bytes"},
      {S{S::Symlink{wire_path::from_path("t")}}, binary,
       "src/x.c: the baseline side is a symbolic link to t"},
      {S{S::Submodule{std::string(40, 'b')}}, text_side(""),
       "src/x.c: the baseline side is a submodule at bbbbbbbbb"},
      {text_side(""), S{S::Folder{}}, "src/x.c: the current side is a directory"},
  };
  for (auto& c : cases) {
    EditorApp app = with_change(c.baseline, c.current);
    // Counted before the call, because a refusal must come before any tab is made.
    const std::size_t tabs = app.tabs.tabs.size();
    (void)open_changed_file(app);
    EXPECT_EQ(app.status, (StatusLine{c.text, kToneFailure}));
    EXPECT_EQ(app.tabs.tabs.size(), tabs);
  }
}

TEST(OpenChangedFile, OpensAPairAndReusesTheOpenDocument) {
  EditorApp app = with_change(text_side("old\n"), text_side("now\n"), "/r/src/x.c");
  // Read before opening, since the pair takes the next two ids: `n` for the current side and `n +
  // 1` for the baseline.
  const PaneId n = app.next_pane_id;
  (void)open_changed_file(app);
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  const EditorTab& tab = app.tabs.active_tab().content;
  // File name, short branch name and the first nine characters of the baseline's commit.
  EXPECT_EQ(tab.title, "x.c [main (aaaaaaaaa) ↔ now]");
  EXPECT_EQ(tab.focused, n);
  const auto ids = panel::leaf_ids(*tab.tree());
  EXPECT_EQ(ids, (std::vector<PaneId>{n, n + 1}));
  const EditorPane* current = panel::find_leaf(*tab.tree(), n);
  const EditorPane* baseline = panel::find_leaf(*tab.tree(), n + 1);
  EXPECT_EQ(current->document, 1u);  // the open document
  EXPECT_EQ(current->diff->partner, n + 1);
  EXPECT_EQ(current->diff->mode, kDiffRevisionNow);
  EXPECT_EQ(baseline->diff->side, DiffSide::Baseline);
  EXPECT_EQ(app.documents.at(baseline->document).text()->text().to_string(), "old\n");
  EXPECT_TRUE(app.documents.at(baseline->document).read_only);
  // Tab index 0 and pane 1, the place from which the diff was opened.
  EXPECT_EQ(app.return_point, (std::pair<std::size_t, PaneId>{0, 1}));
  EXPECT_TRUE(app.outbox.empty());  // nothing to load

  // Not open: a new document is made and read from disk.
  EditorApp fresh = with_change(text_side("old\n"), text_side("now\n"));
  (void)open_changed_file(fresh);
  EXPECT_EQ(fresh.tabs.tabs.size(), 2u);
  // Only the current side is read from disk; the baseline's text came with the comparison and
  // needs no request.
  ASSERT_EQ(fresh.outbox.size(), 1u);
  EXPECT_EQ(wire_path::display(*fresh.outbox[0].body.path()), "/r/src/x.c");

  // Open as bytes: refused.
  EditorApp bytes = with_change(text_side("old\n"), text_side("now\n"), "/r/src/x.c");
  // Document 1 is the window's own buffer. Its path still matches the changed file, so it would be
  // reused, but bytes cannot stand in a text diff; no second document is opened in its place.
  bytes.documents.at(1).content = ByteContent{"\x01"};
  (void)open_changed_file(bytes);
  EXPECT_EQ(bytes.status, (StatusLine{"/r/src/x.c is open as a byte buffer", kToneFailure}));
  EXPECT_EQ(bytes.tabs.tabs.size(), 1u);
}

TEST(GitDiff, UntitledBufferHasNoPath) {
  // The path is what git would be asked about. Without one the command stops early: the pane gets
  // no diff link and no snapshot document is made.
  EditorApp app = window("x", std::nullopt);
  (void)open_git_diff(app, kDiffHeadWorking);
  EXPECT_EQ(app.status, (StatusLine{"gdiff: buffer has no file path yet", kToneFailure}));
  EXPECT_FALSE(focused_leaf(app).diff);
  EXPECT_EQ(app.documents.size(), 1u);
}

}  // namespace flow_test
