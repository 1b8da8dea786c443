// Saving from the editor: the refusal order, the job a save hands to the host, and what each
// outcome does to the document, the status line, a Save As and the host's save-all chain.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/tests/io/io_support.hpp"

namespace save_test {

using namespace io_test;
using editor_io::DocumentRefusal;
namespace so = save_outcome;

// No process or disk takes part: reads are answered from the map in helper, and a save stays a
// queued job until the test reports an outcome for it. That lets a test act between the start and
// the end of a save.
struct SaveTest : testing::Test {
  EditorApp app = editor_test::window();
  FakeHelper helper;
  SaveTest() {
    for (const char* name : {"a", "b", "c"})
      helper.files[std::string("/w/") + name + ".txt"] = {std::string(name) + "\n"};
  }
  // The path must be one the helper holds. The read is served before the edit, so the plus sign
  // goes in front of the loaded text and the first line of a.txt becomes +a.
  DocumentId open_dirty(const char* path) {
    open_file(app, path);
    helper.serve(app);
    edit(app, focused_id(app), "+");
    return focused_id(app);
  }
  // Empties the save queue and expects exactly one job in it. With none it returns a blank job, so
  // the check fails without reading the front of an empty list.
  SaveJob one_save() {
    auto jobs = take_saves(app);
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? SaveJob{} : std::move(jobs.front());
  }
};

TEST_F(SaveTest, RefusalsComeInTheirFixedOrder) {
  const DocumentId a = open_dirty("/w/a.txt");
  EditorDocument& document = app.documents.at(a);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::optional<DocumentRefusal> refusal;
  } cases[] = {
      {"writable", [] {}, std::nullopt},
      {"saving", [&] { document.save_state = save_state::Running{1}; },
       DocumentRefusal::SaveRunning},
      {"read-only beats saving", [&] { document.read_only = true; }, DocumentRefusal::ReadOnly},
      {"failed load", [&] { document.load_state = load_state::Failed{"x"}; },
       DocumentRefusal::NeverLoaded},
      {"loading", [&] { document.load_state = load_state::Loading{}; },
       DocumentRefusal::StillLoading},
      {"leased beats all", [&] { app.leases = {"/w"}; }, DocumentRefusal::PathLeased},
  };
  // The arrangements pile up, so each expected refusal has to win over conditions left by earlier
  // rows: read-only is reported while the save still counts as running. Only the failed load is
  // replaced, by the loading state in the same field.
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(editor_io::save_refusal(app, a), c.refusal) << c.what;
  }
  app.leases.clear();
  EXPECT_EQ(editor_io::save_refusal(app, 999), DocumentRefusal::NotOpen);
  const DocumentId bytes = editor_test::add_byte_document(app, "\x01\x02", Path("/w/b.bin"));
  EXPECT_EQ(editor_io::save_refusal(app, bytes), DocumentRefusal::ByteView);
}

TEST_F(SaveTest, ASaveAsUnderALeaseIsRefusedAndAnUntitledBufferHasNoFile) {
  const DocumentId a = open_dirty("/w/a.txt");
  // The lease covers the target's folder and not the document's own, so the refusal must come from
  // the path being written to.
  app.leases = {"/held"};
  EXPECT_EQ(editor_io::start_save(app, a, Path("/held/x.txt"), nullptr).error(),
            DocumentRefusal::PathLeased);
  app.leases.clear();
  const DocumentId untitled = add_text_document(app, text_of("x"), std::nullopt);
  EXPECT_EQ(editor_io::start_save(app, untitled, std::nullopt, nullptr).error(),
            DocumentRefusal::NoFile);
  EXPECT_TRUE(app.pending_saves.empty());
  EXPECT_TRUE(app.save_outbox.empty());
}

TEST_F(SaveTest, APlainSaveExpectsTheReadStampAndSaveAsExpectsNone) {
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  SaveJob job = one_save();
  EXPECT_EQ(job.target, Path("/w/a.txt"));
  EXPECT_EQ(job.expected_modified, helper.files["/w/a.txt"].modified);
  EXPECT_EQ(job.text.to_string(), "+a\n");
  EXPECT_TRUE(std::holds_alternative<save_state::Running>(app.documents.at(a).save_state));
  EXPECT_EQ(editor_io::save_refusal(app, a), DocumentRefusal::SaveRunning);
  // Ends the first save; without an outcome the second start would be refused as already running.
  report(app, job.id, so::Saved{fs_agent::Timestamp{1'800'000'000, 1}});

  ASSERT_TRUE(editor_io::start_save(app, a, Path("/w/copy.txt"), nullptr));
  job = one_save();
  EXPECT_EQ(job.target, Path("/w/copy.txt"));
  // A Save As goes to a path that this document was not read from, so there is no stamp to
  // compare.
  EXPECT_FALSE(job.expected_modified);
}

TEST_F(SaveTest, ASuccessSettlesTheRevisionWrittenNotTheLatest) {
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  const SaveJob job = one_save();
  // The job already holds its text, so this edit is in the buffer but not in what is being
  // written.
  edit(app, a, "during ");
  report(app, job.id, so::Saved{fs_agent::Timestamp{1'800'000'000, 1}});
  const EditorDocument& document = app.documents.at(a);
  EXPECT_TRUE(document.is_dirty()) << "the edit made while writing is still unsaved";
  // The new stamp is taken over even though the text has moved on, since the next plain save has
  // to expect the file just written.
  EXPECT_EQ(document.disk_stamp, (fs_agent::Timestamp{1'800'000'000, 1}));
  EXPECT_TRUE(std::holds_alternative<save_state::Idle>(document.save_state));
  EXPECT_EQ(app.recent_files.front(), Path("/w/a.txt"));
}

TEST_F(SaveTest, AFailedSaveKeepsTheTextPathAndFailureUntilTheNextEdit) {
  const DocumentId a = open_dirty("/w/a.txt");
  // The second round starts from the first one's failure, which also shows that a failed save does
  // not block another. The reported error is the same in both; just the prefix names the Save As
  // target.
  for (const bool save_as : {false, true}) {
    std::optional<Path> target;
    if (save_as) target = Path("/w/other.txt");
    ASSERT_TRUE(editor_io::start_save(app, a, target, nullptr));
    report(app, one_save().id, so::Failed{"/w/a.txt: Operation not permitted (os error 1)"});
    const EditorDocument& document = app.documents.at(a);
    const std::string expected =
        save_as ? "Save as /w/other.txt failed: /w/a.txt: Operation not permitted (os error 1)"
                : "Save failed: /w/a.txt: Operation not permitted (os error 1)";
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->text, expected);
    EXPECT_EQ(app.status->tone, kToneFailure);
    EXPECT_EQ(document.path, Path("/w/a.txt")) << "a failed Save As never adopts its target";
    EXPECT_TRUE(document.is_dirty());
    EXPECT_EQ(save_failure_text(document), expected);
  }
  edit(app, a, "again ");
  EXPECT_FALSE(save_failure_text(app.documents.at(a))) << "an edit clears the failure";
}

TEST_F(SaveTest, AnUnknownOutcomeIsRememberedUntilASaveSucceeds) {
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  report(app, one_save().id,
         so::OutcomeUnknown{"the thread writing /w/a.txt ended without an answer"});
  EXPECT_EQ(app.status->text,
            "Save outcome is unknown: the thread writing /w/a.txt ended without an answer");
  // Unlike a plain failure, which the next edit clears, an unknown outcome has to survive edits:
  // what is on disk remains uncertain until a save succeeds.
  edit(app, a, "more ");
  EXPECT_TRUE(save_failure_text(app.documents.at(a)));
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  report(app, one_save().id, so::Saved{});
  EXPECT_FALSE(save_failure_text(app.documents.at(a)));
}

TEST_F(SaveTest, AFileChangedOnDiskIsNotSavedOver) {
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  report(app, one_save().id, so::ChangedOnDisk{});
  const EditorDocument& document = app.documents.at(a);
  // The document is flagged but keeps its text and its unsaved state, so the edit is not lost with
  // the refused save.
  EXPECT_TRUE(document.changed_on_disk);
  EXPECT_TRUE(document.is_dirty());
  EXPECT_EQ(app_fixture::text(app, a), "+a\n");
  EXPECT_EQ(app.status->text, "Not saved: a.txt changed on disk since it was opened");
  EXPECT_EQ(app.status->tone, kToneFailure);
}

TEST_F(SaveTest, ASaveAsAdoptsItsTargetOnSuccess) {
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, Path("/w/renamed.asm"), nullptr));
  report(app, one_save().id, so::Saved{});
  EXPECT_EQ(app.documents.at(a).path, Path("/w/renamed.asm"));
  EXPECT_FALSE(app.documents.at(a).is_dirty());
  EXPECT_EQ(app.recent_files.front(), Path("/w/renamed.asm"));
}

TEST_F(SaveTest, ATabClosedWhileSavingLetsItsDocumentGoAfterwards) {
  app.embedded = true;  // closing the last tab closes the tab, not the window
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  // The save has to be running before the tab goes: it keeps the document alive without a tab, and
  // the reported outcome releases it.
  static_cast<void>(close_pane(app, close_target::Tab{app.tabs.active_tab().id}));
  EXPECT_TRUE(app.documents.contains(a));
  EXPECT_TRUE(has_unsaved_changes(app)) << "the save still holds unsaved work";
  report(app, one_save().id, so::Saved{});
  EXPECT_FALSE(app.documents.contains(a));
}

TEST_F(SaveTest, ARefusedWriteLeavesTheDocumentUnsaved) {
  const DocumentId a = open_dirty("/w/a.txt");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  const std::uint64_t job = one_save().id;
  // A refusal arrives as an event of the file access, not as a save outcome, yet it must also
  // return the document to idle and drop the pending entry.
  static_cast<void>(apply_io_event(
      app,
      file_access::SaveRefused{job, "4 files are still being written; this save was not started"}));
  EXPECT_EQ(app.status->text,
            "Save refused: 4 files are still being written; this save was not started");
  EXPECT_TRUE(std::holds_alternative<save_state::Idle>(app.documents.at(a).save_state));
  EXPECT_TRUE(app.documents.at(a).is_dirty());
  EXPECT_TRUE(app.pending_saves.empty());
}

TEST_F(SaveTest, HostSaveAllSavesOneAtATimeAndReportsOnce) {
  const DocumentId a = open_dirty("/w/a.txt");
  open_dirty("/w/b.txt");
  open_dirty("/w/c.txt");
  EXPECT_TRUE(host_save_all(app, 77));
  // Each report makes the next job appear; one_save would fail if two were queued together, and
  // the answer must not exist before the third report.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(app.host_request) << i;
    SaveJob job = one_save();
    report(app, job.id, so::Saved{});
  }
  ASSERT_TRUE(app.host_request);
  const auto& done = std::get<host_request::SaveAllFinished>(*app.host_request);
  EXPECT_FALSE(done.failed);
  EXPECT_EQ(done.request, 77u);
  EXPECT_FALSE(app.host_save_all);
  EXPECT_FALSE(has_unsaved_changes(app));
  static_cast<void>(a);

  // Dropped so that the last check can't see the old answer. done refers into it and must not be
  // used after this.
  app.host_request.reset();
  // With nothing to save the call returns false and posts no answer, so the host must not wait for
  // one.
  EXPECT_FALSE(host_save_all(app, 78)) << "nothing dirty";
  EXPECT_FALSE(app.host_request);
}

TEST_F(SaveTest, HostSaveAllWaitsForARunningSaveAndSkipsDeletedFiles) {
  const DocumentId a = open_dirty("/w/a.txt");
  const DocumentId b = open_dirty("/w/b.txt");
  app.documents.at(b).missing_on_disk = true;
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  const SaveJob own = one_save();
  EXPECT_TRUE(host_save_all(app, 5));
  EXPECT_TRUE(app.save_outbox.empty()) << "starts nothing while a save runs";
  // This save was started on its own, but its end lets the request go on; a is clean by then and b
  // is skipped, so the request finishes at once, without failure.
  report(app, own.id, so::Saved{});
  EXPECT_TRUE(app.save_outbox.empty()) << "the deleted file is not recreated";
  ASSERT_TRUE(app.host_request);
  EXPECT_FALSE(std::get<host_request::SaveAllFinished>(*app.host_request).failed);
}

TEST_F(SaveTest, HostSaveAllStopsAtTheFirstFailure) {
  struct Case {
    SaveOutcome outcome;
    const char* text;
  } cases[] = {
      {so::ChangedOnDisk{}, "a.txt changed on disk"},
      {so::Failed{"disk full"}, "disk full"},
  };
  for (auto& c : cases) {
    EditorApp fresh = editor_test::window();
    app = std::move(fresh);
    open_dirty("/w/a.txt");
    open_dirty("/w/b.txt");
    ASSERT_TRUE(host_save_all(app, 9));
    // a.txt comes first, so its failure ends the run while b.txt is still dirty.
    report(app, one_save().id, c.outcome);
    ASSERT_TRUE(app.host_request);
    const auto& failed = std::get<host_request::SaveAllFinished>(*app.host_request);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.text, c.text);
    EXPECT_TRUE(app.save_outbox.empty()) << "b is not attempted";
  }

  app = editor_test::window();
  edit(app, focused_id(app), "untitled work");  // keeps the first tab, so a.txt gets its own
  open_file(app, "/w/a.txt");                   // still loading: refused at once
  edit(app, focused_id(app), "edited");
  // The helper was not asked to serve the read, so a.txt is still loading. The refusal comes
  // inside the call: the answer is there with no job taken or reported.
  ASSERT_TRUE(host_save_all(app, 10));
  const auto& refused = std::get<host_request::SaveAllFinished>(*app.host_request);
  EXPECT_EQ(refused.text, "a.txt: This file is still loading");
}

TEST_F(SaveTest, AnUntitledSaveAsksForAPathAndAFileSavesAtOnce) {
  // The new window holds an untitled buffer, so the returned task is not empty and no job is
  // queued.
  EXPECT_FALSE(editor_io::save_document_of_pane(app, nullptr).is_none()) << "the save dialog";
  EXPECT_TRUE(app.save_outbox.empty());
  open_dirty("/w/a.txt");
  EXPECT_TRUE(editor_io::save_document_of_pane(app, nullptr).is_none());
  EXPECT_EQ(app.save_outbox.size(), 1u);
  // The first job is still in the queue, neither taken nor reported, so the document counts as
  // saving. The message has the attention tone, not the failure one, as no write went wrong.
  static_cast<void>(editor_io::save_document_of_pane(app, nullptr));
  EXPECT_EQ(app.status->text, "A save for this document is already running");
  EXPECT_EQ(app.status->tone, kToneAttention);
}

TEST_F(SaveTest, TheContinuationRunsOnlyAfterSuccess) {
  const DocumentId a = open_dirty("/w/a.txt");
  app.host_closes_window = true;  // the quit is handed to the host
  auto quit = std::make_shared<const AfterSave>(AfterSave{after_save::CloseOrQuit{true}});
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, quit));
  report(app, one_save().id, so::Failed{"no"});
  EXPECT_FALSE(app.host_request);
  // The continuation is handed over again, because it goes with one save; the failed one ended
  // without running it.
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, quit));
  report(app, one_save().id, so::Saved{});
  ASSERT_TRUE(app.host_request);
  EXPECT_TRUE(std::holds_alternative<host_request::Quit>(*app.host_request));
}

}  // namespace save_test
