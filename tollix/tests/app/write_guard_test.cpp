// The write guard between the editor, git and the File Manager, driven with the real editor
// (its helper process, its save agent, its leases and reloads) over a project folder on disk,
// a stand-in File Manager that asks, reports and keeps the verdicts, and the source-control
// panel's own jobs.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tollix/src/app/explorer/explorer_files.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/write_guard.hpp"
#include "tollix/src/source_control/source_control.hpp"
#include "tollix/tests/app/file_manager_standin.hpp"
#include "tollix/tests/app/support.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/state.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace write_guard_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_test::FileManagerStandIn;
using Verdict = FileManagerStandIn::Verdict;
using namespace std::chrono_literals;

constexpr std::uint8_t kInPlace = 1;  // a code with no move rule of its own

// Reads in binary, so comparisons see the exact bytes on disk. A file that cannot be opened gives
// an empty string rather than an error, so a check against expected content fails normally instead
// of throwing.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class WriteGuard : public tollix_test::WorkbenchTest {
 protected:
  void SetUp() override {
    WorkbenchTest::SetUp();
    // The guard answers with links resolved, and the cases compare its answers with paths built
    // from this one. If the home folder were reached through a link, uncanonical paths would never
    // match.
    game_ = fs::canonical(home_) / "game";
    for (const fs::path& folder : {game_ / "src", game_ / "other", game_ / ".git"})
      fs::create_directories(folder);
    // Every file starts with the same single line, so "rts\n" later means untouched and ";
    // mine\nrts\n" means the edited text.
    for (const char* name : {"src/clean.asm", "src/dirty.asm", "other/b.asm", "src/spare.asm"})
      std::ofstream(game_ / name) << "rts\n";
    // A second spelling for everything in src. The cases use it to show that verdicts and leases
    // go by the real file and not by the path as it was typed.
    fs::create_directory_symlink(game_ / "src", game_ / "link");
    wb().project = project::OpenProject{game_, project::ProjectManifest{}};
    tollix_app::set_explorer_roots(wb().files, {game_});
    file_manager_ = FileManagerStandIn::open(wb());
  }

  // Opens the file in a tab of its own and waits until it is loaded.
  void open(const fs::path& file) {
    // A failed assertion in this helper leaves only the helper, and the calling case carries on.
    // The file name in the message tells which document did not load.
    editor_app::open_file_at(*wb().editor, file);
    ASSERT_TRUE(drive_until([&] {
      const auto* doc = document(file);
      return doc && std::holds_alternative<editor_app::load_state::Loaded>(doc->load_state);
    })) << file;
  }
  // Matches the path exactly as the editor stores it, so callers must pass the src spelling and
  // not the one through the link. The pointer leads into the editor's own documents and is null
  // when the file is not open, so the cases look it up afresh instead of keeping it.
  const editor_app::EditorDocument* document(const fs::path& file) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == file) return &doc;
    return nullptr;
  }
  // Gives 0 when no document has this path. text and edit pass the id straight on, so the file
  // must have been opened before they are called.
  editor_app::DocumentId id_of(const fs::path& file) const {
    for (const auto& [id, doc] : wb_->editor->documents)
      if (doc.path == file) return id;
    return 0;
  }
  std::string text(const fs::path& file) const {
    return app_fixture::text(*wb_->editor, id_of(file));
  }
  // Unsaved work in the open document.
  void edit(const fs::path& file) { app_fixture::edit(*wb().editor, id_of(file), "; mine\n"); }
  // The clean and the edited document of most cases, open.
  void open_both() {
    open(clean());
    open(dirty());
    edit(dirty());
  }
  fs::path clean() const { return game_ / "src" / "clean.asm"; }
  fs::path dirty() const { return game_ / "src" / "dirty.asm"; }

  // The update hands back a task. Running it and feeding its results back into the workbench
  // carries the message's follow-up work through before the case checks the state.
  void run(tollix_app::WorkbenchMessage m) {
    feed(runner_.run(tollix_app::update(wb(), std::move(m))));
  }
  // For a caller that already holds a task instead of a message; it is run and fed back in the
  // same way.
  void run(tollix_app::Task task) { feed(runner_.run(std::move(task))); }
  std::string status() const { return wb_->status ? wb_->status->text : ""; }
  // Lets the editor's reads and their answers settle.
  void settle() {
    // Used before checks that something did not happen. Without it, such a check could pass merely
    // because an answer was still on its way.
    ASSERT_TRUE(drive_until([&] { return tollix_app::file_services_idle(wb().files); }));
  }

  fs::path game_;
  std::shared_ptr<FileManagerStandIn> file_manager_;
};

// Only the part of the path that exists is resolved. For link/fresh.asm, link exists and leads to
// src while fresh.asm does not exist, so the answer is src/fresh.asm. In gone/../src the front
// stops at the missing gone, so the rest keeps its ".." and is not folded into src, although src
// exists.
TEST_F(WriteGuard, APathResolvesThroughItsExistingFrontAndKeepsTheRestAsWritten) {
  const struct {
    const char* what;
    std::string text;
    // Holds either the resolved path or the whole error text. Comparing two of these matches value
    // with value and error with error, so a path where an error was expected is a failure.
    std::expected<fs::path, std::string> resolved;
  } cases[] = {
      {"an existing file", (game_ / "src" / "clean.asm").string(), game_ / "src" / "clean.asm"},
      {"a folder that does not exist yet", (game_ / "new" / "deeper" / "x.asm").string(),
       game_ / "new" / "deeper" / "x.asm"},
      {"a linked folder is the real one", (game_ / "link" / "clean.asm").string(),
       game_ / "src" / "clean.asm"},
      {"a missing name in a linked folder", (game_ / "link" / "fresh.asm").string(),
       game_ / "src" / "fresh.asm"},
      {"a trailing separator and dots", game_.string() + "/./src/./new/", game_ / "src" / "new"},
      {"the missing part keeps its ..", (game_ / "gone" / ".." / "src").string(),
       game_ / "gone" / ".." / "src"},
      {"relative, against the current folder", "src/clean.asm", game_ / "src" / "clean.asm"},
      {"empty", "", std::unexpected("cannot make an empty path absolute")},
      {"through a file", (game_ / "src" / "clean.asm" / "x").string(),
       std::unexpected((game_ / "src" / "clean.asm" / "x").string() + ": Not a directory")},
  };
  // The relative case needs the project as current folder. That setting belongs to the whole
  // process, so it is put back afterwards. The loop uses EXPECT rather than ASSERT, and a mismatch
  // therefore cannot return before the restore.
  const fs::path before = fs::current_path();
  fs::current_path(game_);
  for (const auto& c : cases) EXPECT_EQ(write_guard::resolve_path(c.text), c.resolved) << c.what;
  fs::current_path(before);
}

// A plain text prefix is not enough: "/w/a/bc" begins with "/w/a/b", but its last component is bc
// and not b. A path lies within itself, a trailing separator on the outer path makes no
// difference, and letter case counts.
TEST_F(WriteGuard, APathLiesWithinAnotherByWholeComponents) {
  const struct {
    const char* path;
    const char* other;
    bool within;
  } cases[] = {
      {"/w/a/b", "/w/a/b", true}, {"/w/a/b/c.asm", "/w/a/b", true}, {"/w/a/bc", "/w/a/b", false},
      {"/w/a", "/w/a/b", false},  {"/w/a/b", "/w/a/b/", true},      {"/w/A/b", "/w/a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(write_guard::lies_within(c.path, c.other), c.within) << c.path << " in " << c.other;
}

// All rows share one workbench with one clean and one edited document open. That works only
// because a refusal leaves no lease behind and each approved request is reported finished before
// the next row asks.
TEST_F(WriteGuard, OpenDocumentsRefuseMovesOntoThemAndReplacingUnsavedWork) {
  open_both();
  // The refusals name the resolved path. A request that came in through the linked folder is
  // therefore expected to quote the src spelling as well.
  const std::string moved_onto_clean = "Cannot move onto " + clean().string() +
                                       ": that destination is open in Tollix. Close its tab first.";
  const std::string moved_onto_dirty = "Cannot move onto " + dirty().string() +
                                       ": that destination is open in Tollix. Close its tab first.";
  // Saving helps here, because only the unsaved work stands in the way. For a move onto an open
  // document the tab itself is the obstacle, so those messages offer closing alone.
  const std::string replaces_dirty = "Cannot replace " + dirty().string() +
                                     ": it has unsaved changes in Tollix. Save or close its tab "
                                     "first.";
  const std::string spare = (game_ / "src" / "spare.asm").string();
  const struct {
    const char* what;
    std::uint8_t kind;
    // An absent path and an empty one are different requests. Without a target there is nothing to
    // check on that side, while an empty target is refused because it cannot be made absolute.
    std::optional<std::string> source;
    std::optional<std::string> target;
    // Empty means approved; a text means refused, with that text as the reason.
    Verdict verdict;
    // The source comes first, then the target, both resolved. Duplicates are kept: renaming
    // clean.asm onto itself through the link leases the same path twice.
    std::vector<fs::path> leased;  // when approved
  } cases[] = {
      {"a rename onto an open document",
       approval::kRename,
       spare,
       clean().string(),
       moved_onto_clean,
       {}},
      {"a rename onto it through the linked folder",
       approval::kRename,
       spare,
       (game_ / "link" / "clean.asm").string(),
       moved_onto_clean,
       {}},
      {"renaming a clean document onto itself",
       approval::kRename,
       (game_ / "link" / "clean.asm").string(),
       clean().string(),
       std::nullopt,
       {clean(), clean()}},
      {"renaming an edited document onto itself",
       approval::kRename,
       dirty().string(),
       (game_ / "link" / "dirty.asm").string(),
       replaces_dirty,
       {}},
      {"a transfer onto a clean document",
       approval::kMove,
       spare,
       clean().string(),
       moved_onto_clean,
       {}},
      {"a transfer onto an edited one",
       approval::kMove,
       std::nullopt,
       dirty().string(),
       moved_onto_dirty,
       {}},
      {"a removal naming an edited document as its target",
       approval::kDelete,
       std::nullopt,
       dirty().string(),
       std::nullopt,
       {dirty()}},
      {"another kind over an edited document",
       kInPlace,
       std::nullopt,
       dirty().string(),
       replaces_dirty,
       {}},
      {"another kind over a clean document",
       kInPlace,
       std::nullopt,
       clean().string(),
       std::nullopt,
       {clean()}},
      {"only a source: no document is looked at",
       approval::kDelete,
       dirty().string(),
       std::nullopt,
       std::nullopt,
       {dirty()}},
      {"a rename into a folder not made yet",
       approval::kRename,
       spare,
       (game_ / "new" / "spare.asm").string(),
       std::nullopt,
       {game_ / "src" / "spare.asm", game_ / "new" / "spare.asm"}},
      {"an empty target", approval::kRename, spare, "", "cannot make an empty path absolute", {}},
      {"a source that cannot be resolved",
       approval::kRename,
       (game_ / "src" / "clean.asm" / "x").string(),
       (game_ / "new.asm").string(),
       (game_ / "src" / "clean.asm" / "x").string() + ": Not a directory",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t request = file_manager_->ask(wb(), c.kind, c.source, c.target);
    // There are two layers here: the outer optional is empty when no answer was given, the inner
    // one when the answer was yes. Wrapping the expected value keeps an approval from being
    // mistaken for silence.
    EXPECT_EQ(file_manager_->verdict(request), std::optional<Verdict>(c.verdict));
    const auto lease = wb().file_leases.find(request);
    if (c.verdict) {
      EXPECT_EQ(lease, wb().file_leases.end()) << "a refusal leases nothing";
      continue;
    }
    ASSERT_NE(lease, wb().file_leases.end());
    EXPECT_EQ(lease->second, c.leased);
    // The editor keeps one flat list for all operations. It can equal this row's paths only
    // because the earlier rows' leases have already ended.
    EXPECT_EQ(wb().editor->leases, c.leased) << "the editor holds the same paths";
    // The report carries no changes, yet it still has to end the lease on both sides, in the
    // workbench and in the editor.
    run(file_manager_->report(wb(), request));
    EXPECT_TRUE(wb().file_leases.empty());
    EXPECT_TRUE(wb().editor->leases.empty());
  }
  EXPECT_EQ(status(), "") << "refusals go to the File Manager alone";
}

TEST_F(WriteGuard, AnEditorSaveThenAGitDiscardRefuseInThatOrderUntilEachEnds) {
  open_both();
  // The Discard below needs a source-control folder to work in.
  ASSERT_TRUE(source_control::set_folder(wb().source_control, game_));
  // A real save of the edited document, in flight until its answer is collected.
  send(editor_app::message::MenuAction{4});
  // The save must still be unanswered at this point, or the first request below would have nothing
  // to collide with.
  ASSERT_FALSE(wb().editor->pending_saves.empty());
  // A Discard accepted in the panel changes the worktree until its job has answered.
  wb().confirm = tollix_app::ConfirmDialog{"", "", "",
                                           tollix_app::confirm_action::GitDiscard{"src/clean.asm"}};
  run(message::AcceptConfirm{});
  ASSERT_TRUE(wb().source_control.worktree_changing);

  // Asks about other/b.asm, which is neither the file being saved nor the one being discarded. The
  // refusals therefore show that any save in flight and any worktree change hold back the File
  // Manager, whatever path it wants.
  const auto ask = [&] {
    return file_manager_->verdict(file_manager_->ask(
        wb(), approval::kDelete, (game_ / "other" / "b.asm").string(), std::nullopt));
  };
  EXPECT_EQ(ask(), std::optional<Verdict>(write_guard::kEditorSaving)) << "the save is named first";
  // Once the save is collected only the Discard is left, so the same question now gets the second
  // reason.
  ASSERT_TRUE(drive_until([&] { return wb().editor->pending_saves.empty(); }));
  EXPECT_EQ(slurp(dirty()), "; mine\nrts\n");
  EXPECT_EQ(ask(), std::optional<Verdict>(write_guard::kWorktreeChanging));
  // The job's answer is collected by polling. The five-second limit keeps a job that never answers
  // from hanging the run; the assertion after the loop then fails instead.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!source_control::poll_job(wb(), source_control::Clock::now()) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(wb().source_control.worktree_changing);
  EXPECT_EQ(ask(), FileManagerStandIn::kGoAhead);
  // Three requests were made and two refused, so one entry shows that the refusals left nothing
  // behind.
  EXPECT_EQ(wb().file_leases.size(), 1u) << "only the approved request holds a lease";
}

// The opposite direction to the case before: here the File Manager's operation comes first, and
// the editor and git have to wait for it.
TEST_F(WriteGuard, ALeaseHoldsEditorSavesAndGitUntilItsReportArrives) {
  open_both();
  ASSERT_TRUE(source_control::set_folder(wb().source_control, game_));
  // Approved although the document has unsaved work, because a removal that names only a source
  // does not look at documents. The lease it takes is on the edited file itself.
  const std::uint64_t removal =
      file_manager_->ask(wb(), approval::kDelete, dirty().string(), std::nullopt);
  ASSERT_EQ(file_manager_->verdict(removal), FileManagerStandIn::kGoAhead);

  // The editor saves nothing under the leased path.
  send(editor_app::message::MenuAction{4});
  EXPECT_TRUE(wb().editor->pending_saves.empty());
  // An unchanged file read at once would prove little, so outstanding work is given time to finish
  // first.
  settle();
  EXPECT_EQ(slurp(dirty()), "rts\n");
  // Discard and Pull start nothing, and say why in the attention tone.
  for (source_control::GitJob job :
       {source_control::GitJob{source_control::git_job::Discard{"src/dirty.asm"}},
        source_control::GitJob{source_control::git_job::Pull{}}}) {
    // Cleared for each job, so the message found afterwards is its own and not left over from the
    // job before.
    wb().status.reset();
    run(message::RunGitJob{job});
    EXPECT_EQ(status(), write_guard::kFileManagerWriting);
    EXPECT_EQ(wb().status->level, tollix_app::kWarning);
    // A refused job must leave neither a question waiting for the user nor a job marked as
    // running.
    EXPECT_FALSE(wb().confirm);
    EXPECT_FALSE(wb().source_control.running);
  }

  run(file_manager_->report(wb(), removal));
  EXPECT_TRUE(wb().editor->leases.empty());
  // The same Pull that was refused above now starts. Only the report came between, so the lease
  // was what held it back.
  run(message::RunGitJob{source_control::git_job::Pull{}});
  EXPECT_EQ(wb().source_control.running, std::optional<std::string>("pulling"));
}

// A folder the File Manager removed: the pane of its unedited document closes, its edited
// document stays open, missing on disk, and a document elsewhere is left alone.
TEST_F(WriteGuard, ARemovedFolderClosesItsUneditedDocumentsAndKeepsTheEditedOne) {
  open_both();
  const fs::path elsewhere = game_ / "other" / "b.asm";
  open(elsewhere);
  const auto shown = [&](const fs::path& file) {
    return editor_app::any_tab_shows(*wb().editor, id_of(file));
  };
  ASSERT_TRUE(shown(clean()) && shown(dirty()) && shown(elsewhere));
  const fs::path folder = game_ / "src";
  const std::uint64_t removal =
      file_manager_->ask(wb(), approval::kDelete, folder.string(), std::nullopt);
  ASSERT_EQ(file_manager_->verdict(removal), FileManagerStandIn::kGoAhead);
  // The case does the removal itself, after the approval and before the report, which is the order
  // of a real operation.
  fs::remove_all(folder);
  // The change set names only the folder. The documents below it have to be found by lying within
  // it, since neither clean.asm nor dirty.asm is listed.
  fm_bridge::FileChangeSet removed;
  removed.removed = {folder};
  run(file_manager_->report(wb(), removal, removed));

  EXPECT_FALSE(shown(clean())) << "the unedited document's pane closed";
  // An assertion rather than an expectation, because the next line follows the pointer to this
  // document.
  ASSERT_TRUE(shown(dirty())) << "unsaved work stays open";
  EXPECT_TRUE(document(dirty())->missing_on_disk);
  EXPECT_EQ(text(dirty()), "; mine\nrts\n");
  EXPECT_TRUE(shown(elsewhere));
  EXPECT_FALSE(document(elsewhere)->missing_on_disk);
}

TEST_F(WriteGuard, WithNoPaneOpenTheLeaseIsTakenAndNothingAnswered) {
  wb().file_manager_pane.reset();
  const std::uint64_t request =
      file_manager_->ask(wb(), kInPlace, std::nullopt, (game_ / "other" / "b.asm").string());
  EXPECT_FALSE(file_manager_->verdict(request));
  EXPECT_TRUE(wb().file_leases.contains(request));
  // A lease without an answer counts like any other, so the File Manager is still reported as
  // busy.
  EXPECT_TRUE(write_guard::file_manager_busy_message(wb()));
}

TEST_F(WriteGuard, OverlappingOperationsAnnounceACoveredWriteWhenTheCoveringLeaseEnds) {
  const fs::path covered = clean();
  const fs::path free = game_ / "other" / "b.asm";
  open(covered);
  open(free);
  // The first writes into the whole project; the second, still running, holds src.
  const std::uint64_t first = file_manager_->ask(wb(), kInPlace, std::nullopt, game_.string());
  const std::uint64_t second =
      file_manager_->ask(wb(), approval::kDelete, (game_ / "src").string(), std::nullopt);
  ASSERT_EQ(file_manager_->verdict(first), FileManagerStandIn::kGoAhead);
  ASSERT_EQ(file_manager_->verdict(second), FileManagerStandIn::kGoAhead);

  // Each temporary stream closes at the end of its statement, so the new content is on disk before
  // the report is made.
  std::ofstream(covered) << "lda #1\n";
  std::ofstream(free) << "lda #2\n";
  fm_bridge::FileChangeSet wrote;
  wrote.written = {{covered, 0}, {free, 0}};
  // Ends the first lease only. clean.asm still lies under src, which the second operation holds,
  // so it has to wait; other/b.asm is covered by nothing any more and is announced straight away.
  run(file_manager_->report(wb(), first, wrote));
  EXPECT_EQ(wb().file_leases.size(), 1u);
  const std::set<fm_bridge::WrittenPath> waiting{{covered, 0}};
  EXPECT_EQ(wb().pending_written, waiting);
  // The reload that should happen is awaited before checking the one that should not. By then the
  // covered document would have had its chance to change too.
  ASSERT_TRUE(drive_until([&] { return text(free) == "lda #2\n"; }));
  settle();
  EXPECT_EQ(text(covered), "rts\n") << "held back while the second operation runs";

  // This report lists no changes of its own. Ending its lease is enough to release the waiting
  // path, and the editor then reads "lda #1\n".
  run(file_manager_->report(wb(), second));
  EXPECT_TRUE(wb().pending_written.empty());
  EXPECT_TRUE(wb().file_leases.empty());
  EXPECT_FALSE(write_guard::file_manager_busy_message(wb()));
  ASSERT_TRUE(drive_until([&] { return text(covered) == "lda #1\n"; }));
}

TEST_F(WriteGuard, AReportOfNoApprovedOperationAnnouncesEveryWrittenPathAtOnce) {
  open_both();
  // A lease over both documents does not hold these back.
  const std::uint64_t held =
      file_manager_->ask(wb(), approval::kDelete, (game_ / "other").string(), std::nullopt);
  ASSERT_EQ(file_manager_->verdict(held), FileManagerStandIn::kGoAhead);
  std::ofstream(clean()) << "lda #3\n";
  std::ofstream(dirty()) << "lda #4\n";
  fm_bridge::FileChangeSet wrote;
  wrote.written = {{clean(), 0}, {dirty(), 0}};
  // Called directly with a change set and no request number, so it ends no lease and goes straight
  // to announcing the paths.
  run(write_guard::finish_file_change(wb(), wrote));
  ASSERT_TRUE(drive_until([&] { return text(clean()) == "lda #3\n"; }));
  EXPECT_EQ(text(dirty()), "; mine\nrts\n") << "unsaved work is never reloaded over";
  // The edited document is only marked as changed on disk. The clean one was reloaded from the
  // same announcement.
  EXPECT_TRUE(document(dirty())->changed_on_disk);
  EXPECT_TRUE(wb().pending_written.empty());
}

TEST_F(WriteGuard, OnlyAReportThatChangedTheTreeListsItAgain) {
  int lists = 0;
  wb().explorer_tree.emplace();
  // The provider counts into the local variable, which makes a new listing visible without looking
  // at the rows.
  wb().explorer_tree->provider = std::make_unique<tollix_test::CountingRows>(lists);
  // Goes through a full request and report each time, so no lease is carried over into the next
  // call. It asks only whether the count grew, which leaves the number of listings per report
  // open.
  const auto listed_after = [&](fm_bridge::FileChangeSet changes) {
    const int before = lists;
    const std::uint64_t request =
        file_manager_->ask(wb(), approval::kDelete, (game_ / "other").string(), std::nullopt);
    run(file_manager_->report(wb(), request, std::move(changes)));
    return lists > before;
  };
  fm_bridge::FileChangeSet written, created, removed;
  // A rewritten file keeps its name and place, so the rows stay right without a new listing.
  // Created and removed paths change which rows exist. No file is touched here: the change set
  // alone decides.
  written.written = {{game_ / "other" / "b.asm", 1}};
  created.created = {game_ / "other" / "c.asm"};
  removed.removed = {game_ / "other" / "b.asm"};
  EXPECT_FALSE(listed_after({})) << "nothing changed";
  EXPECT_FALSE(listed_after(written)) << "only written paths";
  EXPECT_TRUE(listed_after(created));
  EXPECT_TRUE(listed_after(removed));
}

}  // namespace write_guard_test
