// Applying helper answers: what replaces a pane's buffer, re-checks against the disk, failures
// by purpose, wrong kinds, files held elsewhere, and leases holding answers back.
#include <gtest/gtest.h>

#include <functional>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/compare/compare_open.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/helper_answers.hpp"
#include "vessmer-editor/src/app/io_requests.hpp"
#include "vessmer-editor/src/app/key_routing.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/tests/io/io_support.hpp"

namespace answers_test {

using namespace io_test;
using fs_agent::FsErrorKind;

// Drives the editor's file requests against an in-memory helper and checks what each answer does
// to documents, panes, tabs and the status line. An open or a recheck queues a request in the
// app's outbox and records its purpose among the pending reads. The helper's serve then empties
// the outbox, answers from its file map and feeds each answer through apply_io_event. Tests that
// need another answer, or need it late, copy the queued request, clear the outbox and apply a
// completion by hand. One serve handles just what was queued when it began, so a request raised by
// an answer needs another serve.
struct AnswerTest : testing::Test {
  EditorApp app = editor_test::window();
  FakeHelper helper;
  AnswerTest() {
    // Only the content is given, so both files carry FakeFile's default time, second 1'700'000'000
    // and nanosecond 5. The tests about changes on disk move away from that time.
    helper.files["/w/a.txt"] = {"alpha\n"};
    helper.files["/w/b.txt"] = {"beta\n"};
  }
  // Returns the id read after the answer was applied, because the loaded text may live in another
  // document than the one shown while loading.
  DocumentId open_clean(const char* path) {
    open_file(app, path);
    helper.serve(app);
    return focused_id(app);
  }
  // Runs a single round: the metadata answer is applied here, but a reload which that answer
  // queues stays in the outbox for the caller to serve.
  void recheck(DocumentId id) {
    recheck_documents(app, {id});
    helper.serve(app);
  }
};

TEST_F(AnswerTest, UnsavedEditsAreNeverReplaced) {
  const DocumentId a = open_clean("/w/a.txt");
  // The inserted text lands at the start of the buffer, so "alpha\n" becomes "mine alpha\n". That
  // makes a lost edit visible in the text check below.
  edit(app, a, "mine ");
  editor_io::open_in_focused_pane(app, "/w/b.txt", false);
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 2u) << "a.txt took the blank first tab";
  EXPECT_EQ(focused_document(app).path, Path("/w/b.txt"));
  // The diverted file gets a nailed tab, not a preview that a later click could replace.
  EXPECT_TRUE(app.tabs.active_tab().content.nailed);
  EXPECT_EQ(app_fixture::text(app, a), "mine alpha\n");
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text,
            "Opened in a new tab \xe2\x80\x94 the buffer it would have replaced has unsaved edits");
  EXPECT_EQ(app.status->tone, kToneNeutral);
}

TEST_F(AnswerTest, ADocumentShownTwiceIsReplacedInOnePaneOnly) {
  const DocumentId a = open_clean("/w/a.txt");
  edit(app, a, "mine ");
  // Splits the pane so that both halves show the edited document. The replacement may then happen
  // in place, since the other half still holds the unsaved text.
  static_cast<void>(run_pane_command(app, 2, true));
  const auto panes = editor_test::pane_ids(app, app.tabs.active);
  // The open acts on the focused pane, so the split must have left the focus on the first half for
  // the later checks to mean anything.
  ASSERT_EQ(focused_leaf(app).id, panes[0]);
  editor_io::open_in_focused_pane(app, "/w/b.txt", false);
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_EQ(editor_test::pane(app, panes[1]).document, a);
  EXPECT_EQ(focused_leaf(app).id, panes[0]);
  EXPECT_EQ(focused_document(app).path, Path("/w/b.txt"));
}

TEST_F(AnswerTest, AnAnswerForAClosedPaneIsDiscarded) {
  app.embedded = true;  // closing the last tab closes the tab, not the window
  open_clean("/w/a.txt");
  editor_io::open_in_focused_pane(app, "/w/b.txt", false);
  // Closes the pane between request and answer: the read is already in the outbox and is answered
  // by the serve below, when its target no longer exists.
  static_cast<void>(close_pane(app, close_target::Tab{app.tabs.active_tab().id}));
  // Counted after the close, so that buffers released or created by closing the tab do not blur
  // what the late answer does.
  const std::size_t documents = app.documents.size();
  helper.serve(app);
  EXPECT_EQ(app.documents.size(), documents);
  for (const auto& [id, document] : app.documents) EXPECT_NE(document.path, Path("/w/b.txt"));
}

TEST_F(AnswerTest, MetadataChecksCompareSecondsAndNanoseconds) {
  const DocumentId a = open_clean("/w/a.txt");
  // The load must have stored the file's time; the unchanged check that follows compares the disk
  // against this stamp.
  ASSERT_EQ(app.documents.at(a).disk_stamp, helper.files["/w/a.txt"].modified);

  recheck(a);
  EXPECT_FALSE(app.status) << "unchanged: nothing";

  // Only the nanosecond part of the time moves, from 5 to 6. A comparison by whole seconds would
  // see equal times here.
  helper.files["/w/a.txt"] = {"alpha two\n", {1'700'000'000, 6}};  // same second
  recheck(a);  // the check, then the reload it queued
  helper.serve(app);
  EXPECT_EQ(app_fixture::text(app, a), "alpha two\n");
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text, "a.txt changed on disk \xe2\x80\x94 reloaded");
  EXPECT_EQ(app.status->tone, kToneNeutral);

  edit(app, a, "mine ");
  // Now the second moves and the nanosecond stays at 6, the opposite of the step before, so each
  // half of the time is exercised once.
  helper.files["/w/a.txt"] = {"three\n", {1'700'000'001, 6}};
  recheck(a);
  // With unsaved edits the change is only flagged on the document: the text stays, and no read is
  // queued that could overwrite it.
  EXPECT_TRUE(app.documents.at(a).changed_on_disk);
  EXPECT_TRUE(app.outbox.empty()) << "a dirty document is not reloaded";
  EXPECT_EQ(app_fixture::text(app, a), "mine alpha two\n");
}

TEST_F(AnswerTest, ACheckWhileSavingChangesNothing) {
  const DocumentId a = open_clean("/w/a.txt");
  edit(app, a, "x");
  // The save job is never reported as finished in this test, so the document counts as being saved
  // throughout the recheck.
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  // Moves the time from nanosecond 5 to 6, as the save's own write could. On an edited document
  // with no save running, a newer time would set changed_on_disk.
  helper.files["/w/a.txt"].modified.nanoseconds += 1;
  recheck(a);
  EXPECT_FALSE(app.documents.at(a).changed_on_disk);
  EXPECT_TRUE(app.outbox.empty());
}

TEST_F(AnswerTest, AFileGoneFromDiskMakesItsBufferDirty) {
  const DocumentId a = open_clean("/w/a.txt");
  // From here on the helper answers NotFound for this path, to metadata requests as well as reads.
  helper.files.erase("/w/a.txt");
  recheck(a);
  const EditorDocument& document = app.documents.at(a);
  EXPECT_TRUE(document.missing_on_disk);
  // Nobody typed into this buffer; the missing file alone makes it dirty, since its text is no
  // longer on disk.
  EXPECT_TRUE(document.is_dirty());
  // The old stamp must go with the file: it describes a file that is no longer there.
  EXPECT_FALSE(document.disk_stamp);
  EXPECT_FALSE(app.status) << "a loaded, writable text says nothing";
}

// A buffer opened at a path that does not exist yet is a new file nobody typed into: the
// checks against the disk that follow (the window regaining focus, the strip's reveal) find
// no file and must not make it an unsaved buffer that asks before it is replaced.
TEST_F(AnswerTest, ANewFileStaysUntouchedWhileItsFileIsStillMissing) {
  const struct {
    const char* name;
    std::function<void(EditorApp&)> open;
  } ways[] = {
      {"opened as a document", [](EditorApp& a) { open_file(a, "/w/main.asm"); }},
      {"opened into the pane",
       [](EditorApp& a) { editor_io::open_in_focused_pane(a, "/w/main.asm", false); }},
      {"named by :e",
       [](EditorApp& a) {
         a.keymap_profile = kProfileVim;
         // The middle entry hands over the whole command text as one key chord, between the chord
         // that starts the command line and the one that runs it.
         for (const char* key : {":", "e /w/main.asm", "Enter"})
           app_fixture::run(a, message::KeyChord{key});
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Each way starts from a fresh window, so that the document and status left by the previous
    // way cannot decide the result.
    app = editor_test::window();
    way.open(app);
    helper.serve(app);
    const DocumentId id = focused_id(app);
    ASSERT_EQ(focused_document(app).path, Path("/w/main.asm"));
    recheck_documents(app, {id});
    // Without this count the checks below could pass merely because no request was sent, and the
    // missing file would never have been noticed.
    EXPECT_EQ(helper.serve(app), 1u) << "the check asked the disk";
    static_cast<void>(reveal_active_tab(app));
    helper.serve(app);
    const EditorDocument& document = app.documents.at(id);
    EXPECT_FALSE(document.missing_on_disk);
    EXPECT_FALSE(document.is_dirty());
    // Asks about the whole window, so that no leftover placeholder buffer counts as unsaved
    // either.
    EXPECT_FALSE(has_unsaved_changes(app));
    EXPECT_FALSE(app.status);
    // Once typed into, it is unsaved like any other buffer.
    edit(app, id, "x");
    // The helper still has no such file, so this check is answered NotFound again; the typed text
    // must stay dirty after it.
    recheck(id);
    EXPECT_TRUE(app.documents.at(id).is_dirty());
  }
}

TEST_F(AnswerTest, AnAnswerOfTheWrongKindIsReportedInRed) {
  const DocumentId a = open_clean("/w/a.txt");
  // Pairs a List request with a purpose that expects metadata. The returned id goes into the
  // answer, so that it is matched to this pending read.
  const auto id = request_read(app, 0, std::nullopt,
                               fs_agent::RequestBody::for_path(fs_agent::HelperRequestKind::List,
                                                               wire_path::from_path("/w")),
                               read_purpose::CheckDocument{a}, false);
  // Id, kind and path all agree with the request that was sent; what does not fit is the purpose
  // recorded for it.
  fs_agent::HelperAnswer listing{id,
                                 0,
                                 {},
                                 fs_agent::HelperRequestKind::List,
                                 wire_path::from_path("/w"),
                                 fs_agent::HelperPayload{fs_agent::HelperPayload::List{}}};
  static_cast<void>(apply_io_event(app, answered(listing)));
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text, "helper returned List for the wrong request");
  EXPECT_EQ(app.status->tone, kToneFailure);
}

TEST_F(AnswerTest, ComparisonAnswersReachTheComparison) {
  // Starts a comparison and returns an answer shell with the request's id and generation, leaving
  // the outcome to the caller. It needs an empty outbox on entry, because it takes the request at
  // index 0 as its own.
  const auto discover = [&] {
    static_cast<void>(compare_workspace(app));
    EXPECT_EQ(app.outbox.size(), 1u);
    // A copy, not a reference: clearing the outbox on the next line would leave a reference
    // dangling.
    const OutboxRequest request = app.outbox.at(0);
    app.outbox.clear();
    return fs_agent::HelperAnswer{
        request.id, request.generation, {}, fs_agent::HelperRequestKind::Compare, std::nullopt};
  };
  open_clean("/w/a.txt");
  // Two repositories found: the picker asks which.
  fs_agent::HelperAnswer found = discover();
  fs_agent::CompareAnswer::Discover repositories;
  for (const char* root : {"/w", "/w/sub"}) {
    fs_agent::DiscoveredRepository repository;
    repository.work_tree = wire_path::from_path(root);
    repositories.repositories.push_back(std::move(repository));
  }
  found.outcome = fs_agent::HelperPayload{
      fs_agent::HelperPayload::Compare{fs_agent::CompareAnswer{std::move(repositories)}}};
  static_cast<void>(apply_io_event(app, answered(found)));
  ASSERT_TRUE(app.repository_picker);
  EXPECT_EQ(app.repository_picker->candidates.size(), 2u);

  // git's refusal is told in its own words.
  fs_agent::HelperAnswer refused = discover();
  refused.outcome = std::unexpected(fs_agent::HelperFailure{
      fs_agent::ComparisonError{fs_agent::ComparisonError::GitUnavailable{"git: not found"}}});
  static_cast<void>(apply_io_event(app, answered(refused)));
  ASSERT_TRUE(app.status);
  // The expected text comes from the same function the app uses, so the full wording is not fixed
  // here; the next check makes sure git's own message survives in it.
  EXPECT_EQ(app.status->text, comparison_failure_text(refused.outcome.error()));
  EXPECT_TRUE(app.status->text.find("git: not found") != std::string::npos) << app.status->text;
  EXPECT_EQ(app.status->tone, kToneFailure);
}

TEST_F(AnswerTest, FailuresByPurpose) {
  // Not found opens an empty buffer that the first save creates.
  open_file(app, "/w/new.txt");
  // The path is not in the helper's map, so this is answered with NotFound.
  helper.serve(app);
  EXPECT_EQ(focused_document(app).path, Path("/w/new.txt"));
  EXPECT_FALSE(focused_document(app).read_only);
  EXPECT_TRUE(std::holds_alternative<load_state::Loaded>(focused_document(app).load_state));

  // Any other failure: Failed, read-only, a red status; saving is refused.
  open_file(app, "/w/locked.txt");
  ASSERT_EQ(app.outbox.size(), 1u);
  const OutboxRequest request = app.outbox[0];
  app.outbox.clear();
  // Built by hand, because the fake helper itself knows no failure other than NotFound.
  static_cast<void>(apply_io_event(
      app, answered(failure(request, FsErrorKind::PermissionDenied, "Permission denied"))));
  const EditorDocument& locked = focused_document(app);
  EXPECT_TRUE(std::holds_alternative<load_state::Failed>(locked.load_state));
  EXPECT_TRUE(locked.read_only);
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text, "Could not open /w/locked.txt: Permission denied");
  EXPECT_EQ(app.status->tone, kToneFailure);
  // The document is read-only as well, but the refusal names the failed load, which tells the user
  // more than the read-only text would.
  EXPECT_EQ(editor_io::save_refusal(app, focused_id(app)), editor_io::DocumentRefusal::NeverLoaded);

  // A pane read that fails keeps what the pane showed.
  const DocumentId shown = focused_id(app);
  editor_io::open_in_focused_pane(app, "/w/locked2.txt", false);
  const OutboxRequest second = app.outbox[0];
  app.outbox.clear();
  static_cast<void>(
      apply_io_event(app, answered(failure(second, FsErrorKind::IsADirectory, "Is a directory"))));
  // The pane keeps its former document even though that one had itself failed to load; only the
  // status changes.
  EXPECT_EQ(focused_id(app), shown);
  EXPECT_EQ(app.status->text, "Could not open /w/locked2.txt: Is a directory");
}

TEST_F(AnswerTest, AFileHeldByAnotherWindowLeavesAnEmptyWritableBuffer) {
  open_clean("/w/b.txt");
  open_file(app, "/w/a.txt");
  ASSERT_TRUE(std::holds_alternative<read_purpose::OpenDocument>(
      app.pending_reads.at(app.outbox[0].id).purpose));
  // Taken before the outbox is cleared; the completion below finds its pending read by this id.
  const std::uint64_t id = app.outbox[0].id;
  app.outbox.clear();
  static_cast<void>(apply_io_event(app, file_access::HeldByAnotherWindow{id, "a.txt"}));
  const EditorDocument& document = focused_document(app);
  // The buffer must not claim the path, otherwise two windows would each hold a buffer over the
  // same file.
  EXPECT_FALSE(document.path);
  EXPECT_FALSE(document.read_only);
  EXPECT_EQ(app.status->text, "a.txt is already open in another window");
  EXPECT_EQ(app.status->tone, kToneNeutral);
}

TEST_F(AnswerTest, AHolderKeptOnlyByASaveIsShownInsteadOfASecondBuffer) {
  const DocumentId a = open_clean("/w/a.txt");
  edit(app, a, "unsaved ");
  ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
  open_file(app, "/w/b.txt");
  helper.serve(app);
  // Index 0 is the tab of a.txt, since b.txt was opened after it. Closing it leaves the document
  // without a pane while its save is pending.
  static_cast<void>(close_pane(app, close_target::Tab{app.tabs.tabs[0].id}));
  ASSERT_TRUE(app.documents.contains(a)) << "the save holds it";
  ASSERT_FALSE(any_tab_shows(app, a));

  for (const bool into_pane : {true, false}) {
    if (into_pane) {
      editor_io::open_in_focused_pane(app, "/w/a.txt", false);
    } else {
      open_file_at(app, "/w/a.txt");
    }
    helper.serve(app);
    EXPECT_EQ(focused_id(app), a) << into_pane;
    // The disk still says "alpha\n", so the edited text proves that the kept buffer is shown again
    // and was not read anew.
    EXPECT_EQ(app_fixture::text(app, a), "unsaved alpha\n");
    std::size_t holders = 0;
    // Each comparison adds 0 or 1, and a document without a path compares unequal, so the sum
    // counts the buffers over this file.
    for (const auto& [id, document] : app.documents) holders += document.path == Path("/w/a.txt");
    EXPECT_EQ(holders, 1u) << "one buffer over one file";
    // Hides the document again, so that the second round also starts with a holder that only the
    // save keeps.
    static_cast<void>(close_pane(app, close_target::Pane{focused_leaf(app).id}));
  }
}

TEST_F(AnswerTest, AnAnswerUnderALeaseWaitsForTheLeaseToEnd) {
  open_file(app, "/w/a.txt");
  const OutboxRequest request = app.outbox[0];
  app.outbox.clear();
  // Set directly, after the request was queued: a lease already in place at the open would have
  // refused it before any read.
  app.leases = {"/w"};
  static_cast<void>(apply_io_event(app, answered(helper.answer(request))));
  EXPECT_EQ(app.deferred_requests.size(), 1u);
  EXPECT_FALSE(focused_document(app).path) << "not applied yet";
  // Ending the lease has to bring the deferred work back; the serve below answers whatever that
  // puts in the outbox.
  external_write::set_leases(app, {});
  helper.serve(app);
  EXPECT_EQ(focused_document(app).path, Path("/w/a.txt"));
  EXPECT_EQ(app_fixture::text(app, focused_id(app)), "alpha\n");
}

TEST_F(AnswerTest, RecentFilesKeepTenWithoutRepeats) {
  // Remembers f0 to f10, eleven paths, so the oldest, f0, drops off and the list runs from f10
  // down to f1.
  for (int i = 0; i < 11; ++i) remember_recent_file(app, "/w/f" + std::to_string(i));
  ASSERT_EQ(app.recent_files.size(), 10u);
  EXPECT_EQ(app.recent_files.front(), Path("/w/f10"));
  EXPECT_EQ(app.recent_files.back(), Path("/w/f1"));
  // f5 is already in the list, so it moves to the front instead of pushing another path out.
  remember_recent_file(app, "/w/f5");
  EXPECT_EQ(app.recent_files.size(), 10u);
  EXPECT_EQ(app.recent_files.front(), Path("/w/f5"));
}

TEST_F(AnswerTest, RecheckSkipsWhatCannotBeChecked) {
  const DocumentId a = open_clean("/w/a.txt");
  open_file(app, "/w/b.txt");  // still loading
  // Drops the read of b.txt unanswered, which keeps that document loading and leaves the outbox
  // empty for the checks below.
  app.outbox.clear();
  external_write::set_leases(app, {"/w/a.txt"});
  reload_documents(app);
  EXPECT_TRUE(app.outbox.empty());
  external_write::set_leases(app, {});
  // Discards anything the end of the lease may have queued, so that only the next call's requests
  // are counted.
  app.outbox.clear();
  reload_documents(app);
  // One request for two open documents: a.txt can be checked again, b.txt is still loading and is
  // skipped.
  ASSERT_EQ(app.outbox.size(), 1u);
  // A recheck asks for the file's metadata first, not for its content; a read follows only once a
  // change is found.
  EXPECT_EQ(app.outbox[0].body.kind, fs_agent::HelperRequestKind::Metadata);
  EXPECT_FALSE(app.outbox[0].interactive);
  EXPECT_EQ(std::get<read_purpose::CheckDocument>(app.pending_reads.at(app.outbox[0].id).purpose)
                .document,
            a);
}

}  // namespace answers_test
