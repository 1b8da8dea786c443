// The answers to the save-changes question (Save, Discard, Cancel) for every kind of waiting
// action, the loop that saves unsaved documents one by one before the action runs, and the
// Reload and Keep Mine answers of the changed-on-disk dialog.
#include <gtest/gtest.h>

#include <functional>

#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/save.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/tests/closing/support.hpp"
#include "vessmer-editor/tests/io/io_support.hpp"

namespace closing_test {
namespace prompts_test {

namespace so = save_outcome;
namespace rp = read_purpose;

// Closing is handed to the host here, so a finished quit or close shows up as app.host_request and
// can be checked without running a task. Workspace 4 is the current one, which makes Switch{4} a
// switch to itself and Switch{5} a real one.
struct PromptTest : testing::Test {
  EditorApp app = window();
  io_test::FakeHelper helper;
  PromptTest() {
    app.host_closes_window = true;
    app.workspace = Workspace{};
    app.workspace->id = 4;
    for (const char* name : {"a", "b", "c"})
      helper.files[std::string("/w/") + name + ".txt"] = {std::string(name) + "\n"};
  }
  // The read has to be served before the focused document is taken, since only then does the pane
  // show the file. The first file opened takes over the blank window's tab and the next one gets a
  // tab of its own, so after a.txt and b.txt there are two tabs with b's active.
  DocumentId open_dirty(const char* path) {
    open_file(app, path);
    helper.serve(app);
    const DocumentId id = focused_leaf(app).document;
    edit(app, id);
    return id;
  }
  Task send(EditorMessage m) { return update(app, std::move(m)); }
  // The one queued save job; fails the test when there is not exactly one.
  SaveJob one_save() {
    // Taking the jobs empties the queue, so a later check for an empty queue sees only what was
    // queued since.
    std::vector<SaveJob> jobs = io_test::take_saves(app);
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? SaveJob{} : std::move(jobs.front());
  }
  // Reports the outcome of a job the way the file helper would, through a message to update().
  // Nothing is written; the job id alone ties the report to its pending save.
  void finish(const SaveJob& job, SaveOutcome outcome = so::Saved{}) {
    auto payload = std::make_shared<FileAccessPayload>(
        FileAccessPayload{file_access::SaveFinished{job.id, std::move(outcome)}});
    static_cast<void>(send(message::FileAccessEvent{payload}));
  }
  // Matches each queued request with its pending read by id and keeps those meant for a pane,
  // skipping requests that have no pending entry. The queue is left untouched, so the helper can
  // still serve the same reads afterwards.
  std::vector<rp::IntoPane> queued_pane_reads() const {
    std::vector<rp::IntoPane> out;
    for (const auto& request : app.outbox) {
      const auto found = app.pending_reads.find(request.id);
      if (found == app.pending_reads.end()) continue;
      if (const auto* into = std::get_if<rp::IntoPane>(&found->second.purpose))
        out.push_back(*into);
    }
    return out;
  }
};

// For a window close the order is by document id, not by which tab is active. Each finished save
// starts the next one, and the quit is posted only when none is left. Queuing both saves at once,
// or quitting after the first, would fail here.
TEST_F(PromptTest, SaveWritesEveryUnsavedDocumentByIdThenQuitsOnce) {
  const DocumentId a = open_dirty("/w/a.txt");
  const DocumentId b = open_dirty("/w/b.txt");
  ASSERT_LT(a, b);
  ASSERT_EQ(focused_leaf(app).document, b) << "b's tab is active, yet a goes first";
  static_cast<void>(request_window_close(app, true));
  ASSERT_TRUE(question_is<pending_question::Close>(app));

  static_cast<void>(send(message::PromptSave{}));
  EXPECT_FALSE(app.pending_close.has_value()) << "the answer takes the question";
  // one_save() also proves that b's save isn't queued alongside a's.
  const SaveJob first = one_save();
  EXPECT_EQ(first.target, Path("/w/a.txt"));
  EXPECT_EQ(focused_leaf(app).document, a) << "the document being saved is shown";
  EXPECT_FALSE(app.host_request.has_value());

  finish(first);
  const SaveJob second = one_save();
  EXPECT_EQ(second.target, Path("/w/b.txt"));
  EXPECT_FALSE(app.host_request.has_value()) << "b is still unsaved";

  finish(second);
  EXPECT_TRUE(request_is<host_request::Quit>(app));
  EXPECT_TRUE(io_test::take_saves(app).empty());

  // A late report of a finished job runs nothing a second time.
  app.host_request.reset();
  // The job was settled by the first report. Were the waiting action not used up along with it,
  // this repeat would quit a second time.
  finish(second);
  EXPECT_FALSE(app.host_request.has_value());
}

TEST_F(PromptTest, SaveRunsTheWaitingActionAfterTheSaves) {
  const struct {
    const char* name;
    // A function and not a value, because the tab question needs the id of a tab that exists only
    // once the case has opened its files.
    std::function<PendingQuestion(PromptTest&)> question;
    std::function<void(PromptTest&)> check;
  } cases[] = {
      {"close the window", [](PromptTest&) { return pending_question::Close{false}; },
       [](PromptTest& t) { EXPECT_TRUE(request_is<host_request::CloseWindow>(t.app)); }},
      {"open over the buffer", [](PromptTest&) { return pending_question::Open{"/w/c.txt"}; },
       [](PromptTest& t) {
         const auto reads = t.queued_pane_reads();
         ASSERT_EQ(reads.size(), 1u);
         EXPECT_EQ(reads.front().path, Path("/w/c.txt"));
         // After the saves the buffer is clean, so the read gets no permission to replace unsaved
         // text. The Discard answer is the one that grants it.
         EXPECT_FALSE(reads.front().may_replace) << "nothing unsaved is left to discard";
         t.helper.serve(t.app);
         EXPECT_EQ(focused_document(t.app).path, Path("/w/c.txt"));
       }},
      {"switch workspace", [](PromptTest&) { return pending_question::Switch{5}; },
       [](PromptTest& t) {
         ASSERT_TRUE(request_is<host_request::SwitchWorkspace>(t.app));
         EXPECT_EQ(std::get<host_request::SwitchWorkspace>(*t.app.host_request).id, 5u);
       }},
      {"switch to the current workspace", [](PromptTest&) { return pending_question::Switch{4}; },
       [](PromptTest& t) { EXPECT_FALSE(t.app.host_request.has_value()); }},
      {"create a workspace", [](PromptTest&) { return pending_question::Create{}; },
       [](PromptTest& t) { EXPECT_TRUE(request_is<host_request::NewWorkspace>(t.app)); }},
      {"close the tab",
       [](PromptTest& t) {
         return pending_question::CloseOf{close_target::Tab{t.app.tabs.active_tab().id}};
       },
       [](PromptTest& t) {
         EXPECT_EQ(t.app.tabs.tabs.size(), 1u);
         // Searched by path, as the check isn't given b's id. The closed tab's document must be
         // gone and not merely hidden.
         for (const auto& [id, d] : t.app.documents) EXPECT_NE(d.path, Path("/w/b.txt"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's constructor runs once per test, not once per case, so its settings are
    // repeated on the fresh window. The helper keeps its files.
    app = window();
    app.host_closes_window = true;
    app.workspace = Workspace{};
    app.workspace->id = 4;
    open_dirty("/w/a.txt");
    const DocumentId b = open_dirty("/w/b.txt");
    app.pending_close = c.question(*this);
    static_cast<void>(send(message::PromptSave{}));
    // The question is rebuilt only to learn its kind. Its tab id is of no interest here, nor at
    // the check after the saves, when that tab has already closed.
    if (std::holds_alternative<pending_question::CloseOf>(c.question(*this))) {
      // Only the tab's own document is saved before the tab closes.
      const SaveJob job = one_save();
      EXPECT_EQ(job.target, Path("/w/b.txt"));
      finish(job);
    } else {
      finish(one_save());
      EXPECT_FALSE(app.host_request.has_value()) << "one unsaved document is left";
      finish(one_save());
    }
    EXPECT_TRUE(io_test::take_saves(app).empty());
    if (!std::holds_alternative<pending_question::CloseOf>(c.question(*this))) {
      // Left out for the tab case, where b has been released with its tab and at() would throw.
      EXPECT_FALSE(app.documents.at(b).is_dirty());
    }
    c.check(*this);
  }
}

// The chain goes a, then b. When a fails, b must not be written and the waiting quit is dropped,
// so the user keeps the window with both edits in it.
TEST_F(PromptTest, AFailedSaveEndsTheChainAndKeepsItsTextUntilTheNextEdit) {
  const DocumentId a = open_dirty("/w/a.txt");
  open_dirty("/w/b.txt");
  app.pending_close = pending_question::Close{true};
  static_cast<void>(send(message::PromptSave{}));
  finish(one_save(), so::Failed{"No space left on device"});
  EXPECT_TRUE(io_test::take_saves(app).empty()) << "b is not saved after a's failure";
  EXPECT_FALSE(app.host_request.has_value()) << "nothing quits";
  ASSERT_TRUE(app.status.has_value());
  EXPECT_EQ(app.status->tone, kToneFailure);
  // The failure is kept on the document as well as in the status line, word for word the same.
  EXPECT_EQ(save_failure_text(app.documents.at(a)), app.status->text);
  EXPECT_TRUE(app.documents.at(a).is_dirty());

  // Once the text changes, the old failure no longer describes it, so the edit clears it.
  edit(app, a);
  EXPECT_FALSE(save_failure_text(app.documents.at(a)).has_value());
}

TEST_F(PromptTest, AnUntitledDocumentAsksForAFileFirst) {
  const DocumentId blank = focused_leaf(app).document;
  edit(app, blank, "new text");
  // Cancelling comes first because it leaves the document untitled and dirty, which lets the
  // second round start from the same state. The other order would leave a saved file with a path
  // and nothing to ask for.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "dialog cancelled" : "file chosen");
    app.status.reset();
    // Set anew in each round, as answering Save takes the question even when the file dialog is
    // then cancelled.
    app.pending_close = pending_question::Close{true};
    RecordingRunner runner;
    if (!cancel) runner.save_as = Path("/w/new.txt");
    const std::vector<EditorMessage> picked = runner.run(send(message::PromptSave{}));
    EXPECT_EQ(runner.pickers, 1);
    // The dialog reports back in both rounds. A cancel arrives as a SaveAsPicked message too, and
    // the handler has to end the chain on it without saving, quitting or showing a status.
    ASSERT_EQ(picked.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<message::SaveAsPicked>(picked.front()));
    static_cast<void>(send(picked.front()));
    if (cancel) {
      EXPECT_TRUE(io_test::take_saves(app).empty());
      EXPECT_FALSE(app.host_request.has_value());
      EXPECT_FALSE(app.status.has_value()) << "cancelling says nothing";
      continue;
    }
    const SaveJob job = one_save();
    EXPECT_EQ(job.target, Path("/w/new.txt"));
    finish(job);
    EXPECT_TRUE(request_is<host_request::Quit>(app));
    // The save gives the untitled document its path. Its id stays the same, so panes showing it
    // need no change.
    EXPECT_EQ(app.documents.at(blank).path, Path("/w/new.txt"));
  }
}

TEST_F(PromptTest, DiscardRunsTheActionWithoutSaving) {
  const struct {
    const char* name;
    PendingQuestion question;
    bool saving;  // a save of another document is still being written
    std::function<void(PromptTest&, DocumentId)> check;
  } cases[] = {
      {"close the window", pending_question::Close{false}, false,
       [](PromptTest& t, DocumentId) {
         EXPECT_TRUE(request_is<host_request::CloseWindow>(t.app));
       }},
      {"quit while a save runs", pending_question::Close{true}, true,
       [](PromptTest& t, DocumentId) {
         EXPECT_FALSE(t.app.host_request.has_value());
         ASSERT_TRUE(t.app.status.has_value());
         EXPECT_EQ(t.app.status->text,
                   "A save is still running \u2014 try closing again once it has finished");
       }},
      {"open over the buffer", pending_question::Open{"/w/c.txt"}, false,
       [](PromptTest& t, DocumentId b) {
         const auto reads = t.queued_pane_reads();
         ASSERT_EQ(reads.size(), 1u);
         // Discard is what allows the read to replace the dirty buffer. Compare the Save answer,
         // where the same read carries false.
         EXPECT_TRUE(reads.front().may_replace);
         t.helper.serve(t.app);
         EXPECT_EQ(focused_document(t.app).path, Path("/w/c.txt"));
         EXPECT_FALSE(t.app.documents.contains(b)) << "its changes were discarded";
       }},
      {"switch workspace", pending_question::Switch{5}, false,
       [](PromptTest& t, DocumentId) {
         EXPECT_TRUE(request_is<host_request::SwitchWorkspace>(t.app));
       }},
      {"switch to the current workspace", pending_question::Switch{4}, false,
       [](PromptTest& t, DocumentId) { EXPECT_FALSE(t.app.host_request.has_value()); }},
      {"create a workspace", pending_question::Create{}, false,
       [](PromptTest& t, DocumentId) {
         EXPECT_TRUE(request_is<host_request::NewWorkspace>(t.app));
       }},
      {"close the tab", pending_question::CloseOf{close_target::Tab{1}}, false,
       [](PromptTest& t, DocumentId b) {
         EXPECT_EQ(t.app.tabs.tabs.size(), 1u);
         EXPECT_FALSE(t.app.documents.contains(b));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app = window();
    app.host_closes_window = true;
    app.workspace = Workspace{};
    app.workspace->id = 4;
    const DocumentId a = open_dirty("/w/a.txt");
    const DocumentId b = open_dirty("/w/b.txt");
    ASSERT_EQ(app.tabs.active_tab().id, 1u);
    if (c.saving) {
      ASSERT_TRUE(editor_io::start_save(app, a, std::nullopt, nullptr));
    }
    // Drops the job queued for the running-save case but leaves its pending entry, so the save
    // still counts as running. It also clears the queue, so the later check sees only saves that
    // Discard itself would have queued.
    io_test::take_saves(app);
    app.pending_close = c.question;
    static_cast<void>(send(message::PromptDiscard{}));
    EXPECT_FALSE(app.pending_close.has_value());
    EXPECT_TRUE(io_test::take_saves(app).empty()) << "nothing is saved";
    c.check(*this, b);
  }
}

// Cancel clears the question and does nothing else. With the question gone, all three answers have
// nothing to act on and must return an empty task, as when a second click arrives after the first
// was handled.
TEST_F(PromptTest, CancelAndAnswersWithoutAQuestionChangeNothing) {
  const DocumentId a = open_dirty("/w/a.txt");
  app.pending_close = pending_question::Close{true};
  static_cast<void>(send(message::PromptCancel{}));
  EXPECT_FALSE(app.pending_close.has_value());
  for (EditorMessage m :
       {EditorMessage{message::PromptSave{}}, EditorMessage{message::PromptDiscard{}},
        EditorMessage{message::PromptCancel{}}}) {
    EXPECT_TRUE(send(m).is_none());
    EXPECT_TRUE(app.save_outbox.empty());
    EXPECT_FALSE(app.host_request.has_value());
    EXPECT_TRUE(app.documents.at(a).is_dirty());
    EXPECT_EQ(app.tabs.tabs.size(), 1u);
  }
}

TEST_F(PromptTest, SavingAClosedTabsDocumentsGoesOneAtATime) {
  const DocumentId a = open_dirty("/w/a.txt");
  open_file(app, "/w/b.txt");
  helper.serve(app);
  const DocumentId b = focused_leaf(app).document;
  const TabId tab = app.tabs.active_tab().id;
  const PaneId b_pane = app.tabs.active_tab().content.focused;
  const PaneId a_pane = split_showing(app, a);  // the split shows a and b
  app.tabs.active_tab_mut().content.focused = b_pane;
  // close_pane closes without asking, although `a` is dirty. Nothing is lost, because the split
  // still shows it, and from here on both documents depend on the split tab alone.
  static_cast<void>(close_pane(app, close_target::Tab{0}));  // a is now only in the split
  edit(app, b);
  ASSERT_EQ(app.tabs.tabs.size(), 1u);

  app.pending_close = pending_question::CloseOf{close_target::Tab{tab}};
  app.embedded = true;  // the last tab then leaves a fresh tab rather than closing the window
  static_cast<void>(send(message::PromptSave{}));
  const SaveJob first = one_save();
  // The order differs from a window close: there the lower id goes first, which would be `a`,
  // while here it follows the panes of the closing tab.
  EXPECT_EQ(first.target, Path("/w/b.txt")) << "b comes first in the tab's panes";
  EXPECT_EQ(app.tabs.active_tab().content.focused, b_pane);
  finish(first);
  const SaveJob second = one_save();
  EXPECT_EQ(second.target, Path("/w/a.txt"));
  // Focus follows the document being saved, from b's pane to a's, inside the same tab.
  EXPECT_EQ(app.tabs.active_tab().content.focused, a_pane);
  EXPECT_EQ(app.tabs.active_tab().id, tab) << "not closed while a is unsaved";
  finish(second);
  EXPECT_NE(app.tabs.active_tab().id, tab);
  EXPECT_EQ(app.tabs.active_tab().content.title, kStartPage);
}

TEST_F(PromptTest, ReloadAndKeepMine) {
  const struct {
    const char* name;
    bool reload;
    bool has_file;
    bool leased;
    // Serves two checks: whether the document is still marked as changed on disk, and whether the
    // refused-save status still stands. Both clear together when the answer acts and stay together
    // when a lease stops it.
    bool flag_after;
    // An edit puts "+" in front of the text. "+a\n" therefore means the edit was kept and "a\n"
    // that the file's text came back, while an untitled buffer holds just "+".
    const char* text_after;
  } cases[] = {
      {"reload", true, true, false, false, "a\n"},
      {"keep mine", false, true, false, false, "+a\n"},
      {"reload, untitled", true, false, false, false, "+"},
      {"keep mine, untitled", false, false, false, false, "+"},
      {"reload under a lease", true, true, true, true, "+a\n"},
      {"keep mine under a lease", false, true, true, true, "+a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app = window();
    DocumentId id = 0;
    if (c.has_file) {
      id = open_dirty("/w/a.txt");
    } else {
      id = focused_leaf(app).document;
      edit(app, id);
    }
    // The strip's reveal re-checks the opened file; let that happen before counting reads.
    static_cast<void>(reveal_active_tab(app));
    // Served here so that reads already queued don't add to the count taken after the answer.
    helper.serve(app);
    app.documents.at(id).changed_on_disk = true;
    // Only the time changes, not the file's text, so the stamp check below can tell whether the
    // answer picked up the new state of the file.
    helper.files["/w/a.txt"].modified = {1'800'000'000, 0};
    if (c.leased) external_write::set_leases(app, {Path("/w")});
    // The refused save that raised the question.
    app.status = StatusLine{"Not saved: a.txt changed on disk since it was opened", kToneFailure};
    static_cast<void>(send(c.reload ? EditorMessage{message::ExternalChangeReload{}}
                                    : EditorMessage{message::ExternalChangeKeepMine{}}));
    // Lifted before the reads are counted. The leased cases still expect none, so an answer
    // stopped by the lease is not carried out later when the lease ends.
    if (c.leased) external_write::set_leases(app, {});
    // An answer that acts settles the refusal; one the lease stops leaves it standing.
    EXPECT_EQ(app.status.has_value(), c.flag_after);
    const std::size_t reads = helper.serve(app);
    // Keep Mine reads the file once as well as Reload: it needs the new stamp, though it keeps the
    // text. Untitled documents have no file to read, and a lease stops the read.
    EXPECT_EQ(reads, c.has_file && !c.leased ? 1u : 0u);
    const EditorDocument& document = app.documents.at(focused_leaf(app).document);
    EXPECT_EQ(document.changed_on_disk, c.flag_after);
    EXPECT_EQ(document.text()->text().to_string(), c.text_after);
    if (c.has_file && !c.leased) {
      // Both answers adopt the new time, so the change just settled isn't taken for another one.
      // They differ in the text: Reload leaves a clean document, Keep Mine a dirty one.
      EXPECT_EQ(document.disk_stamp, helper.files["/w/a.txt"].modified);
      EXPECT_EQ(document.is_dirty(), !c.reload) << "Keep Mine keeps the edit";
    }
  }
}

}  // namespace prompts_test
}  // namespace closing_test
