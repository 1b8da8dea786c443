// Closing panes and tabs, the save-changes question it raises, and the guard in front of
// closing the window or quitting.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/tests/closing/support.hpp"

namespace closing_test {
namespace close_test {

// Tab 0 shows the first document; tab 1 is split between `a` and `b`; tab 2 shows `b`.
struct ThreeTabs {
  // The window starts with one tab of its own holding the text "first", so the tabs opened in the
  // constructor land at positions 1 and 2.
  EditorApp app = window("first");
  DocumentId a = 0, b = 0;
  PaneId a_pane = 0, b_pane = 0;
  ThreeTabs() {
    a = add_document(app, Path("/w/a.c"));
    b = add_document(app, Path("/w/b.c"));
    open_tab(app, a);
    // Read before the split, while a's pane is still the only pane of the new tab. After the split
    // the focused pane would no longer be certain to be a's.
    a_pane = app.tabs.active_tab().content.focused;
    b_pane = split_showing(app, b);
    open_tab(app, b);
  }
};

// A document is orphaned when closing the target would leave no pane showing it. Only `a` can be
// orphaned in this layout: it has one pane, while `b` has one in the split and another in tab 2.
// Closing the whole split tab therefore yields {a} and not {a, b}, and closing either pane of `b`
// yields nothing. Unknown ids give an empty list rather than an error.
TEST(OrphanedDocuments, OnlyWhatNoOtherPaneShows) {
  ThreeTabs w;
  const PaneId b_elsewhere = pane_ids(w.app, 2).front();
  const struct {
    const char* name;
    CloseTarget target;
    std::vector<DocumentId> expected;
  } cases[] = {
      {"split tab: b is shown by tab 2", close_target::Tab{tab_id(w.app, 1)}, {w.a}},
      {"the pane of a", close_target::Pane{w.a_pane}, {w.a}},
      {"the pane of b", close_target::Pane{w.b_pane}, {}},
      {"tab 2, b also in the split", close_target::Tab{tab_id(w.app, 2)}, {}},
      {"pane of b in tab 2", close_target::Pane{b_elsewhere}, {}},
      {"no such tab", close_target::Tab{999}, {}},
      {"no such pane", close_target::Pane{999}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orphaned_documents(w.app, c.target), c.expected) << c.name;
  }
}

// Both panes of the split show `a`, so a walk over the tab's panes meets the same id twice. The
// result must still hold it once, or later steps such as counting files in the question would see
// two documents.
TEST(OrphanedDocuments, ADocumentShownTwiceInTheTargetCountsOnce) {
  EditorApp app = window("x");
  const DocumentId a = add_document(app, Path("/w/a.c"));
  const TabId tab = open_tab(app, a);
  split_showing(app, a);
  EXPECT_EQ(orphaned_documents(app, close_target::Tab{tab}), std::vector<DocumentId>{a});
}

// Closing the split tab and closing only the pane of `a` both orphan the edited `a`, so either
// request has to stop at the question, return an empty task and leave tabs, panes and documents as
// they were.
TEST(RequestClose, UnsavedWorkRaisesTheQuestionAndNothingCloses) {
  ThreeTabs w;
  edit(w.app, w.a);
  const std::size_t documents = w.app.documents.size();
  const CloseTarget targets[] = {close_target::Tab{tab_id(w.app, 1)}, close_target::Pane{w.a_pane}};
  for (const CloseTarget& target : targets) {
    // Cleared for each target, so that the second round can't pass on the question left by the
    // first.
    w.app.pending_close.reset();
    const Task task = request_close(w.app, target);
    EXPECT_TRUE(task.is_none());
    ASSERT_TRUE(question_is<pending_question::CloseOf>(w.app));
    // The variant index tells a tab target from a pane target: the question must remember what was
    // asked for, because the answer closes that target later.
    EXPECT_EQ(std::get<pending_question::CloseOf>(*w.app.pending_close).target.index(),
              target.index());
    EXPECT_EQ(w.app.tabs.tabs.size(), 3u);
    EXPECT_EQ(pane_ids(w.app, 1).size(), 2u);
    EXPECT_EQ(w.app.documents.size(), documents);
  }
}

// The same rule reached through update(): the dirty split keeps all three tabs and raises the
// question, while the clean first tab closes at once and leaves two.
TEST(RequestClose, ThroughTheTabStripMessage) {
  ThreeTabs w;
  edit(w.app, w.a);
  static_cast<void>(update(w.app, message::CloseTab{1}));
  EXPECT_TRUE(question_is<pending_question::CloseOf>(w.app));
  EXPECT_EQ(w.app.tabs.tabs.size(), 3u);

  w.app.pending_close.reset();
  static_cast<void>(update(w.app, message::CloseTab{0}));
  EXPECT_FALSE(w.app.pending_close.has_value()) << "the first tab is clean";
  EXPECT_EQ(w.app.tabs.tabs.size(), 2u);
}

// Asking depends on what would be lost, not on whether the tab shows a dirty document. `b` is
// dirty, but the split in tab 1 keeps it open, so tab 2 closes without a question and the edit
// survives.
TEST(RequestClose, ADirtyDocumentShownElsewhereIsNotAskedAbout) {
  ThreeTabs w;
  edit(w.app, w.b);
  static_cast<void>(request_close(w.app, close_target::Tab{tab_id(w.app, 2)}));
  EXPECT_FALSE(w.app.pending_close.has_value());
  EXPECT_EQ(w.app.tabs.tabs.size(), 2u);
  EXPECT_TRUE(w.app.documents.contains(w.b)) << "the split still shows it";
  EXPECT_TRUE(w.app.documents.at(w.b).is_dirty());
}

TEST(ClosePane, ASplitCollapsesIntoTheSiblingAndReleasesWhatNothingShows) {
  ThreeTabs w;
  w.app.tabs.activate(1);
  // Focus is put on the pane about to close, so the test sees it move to the survivor instead of
  // merely staying where it was.
  w.app.tabs.active_tab_mut().content.focused = w.a_pane;
  static_cast<void>(close_pane(w.app, close_target::Pane{w.a_pane}));
  EXPECT_EQ(pane_ids(w.app, 1), std::vector<PaneId>{w.b_pane});
  EXPECT_EQ(w.app.tabs.tabs[1].content.focused, w.b_pane);
  EXPECT_FALSE(w.app.documents.contains(w.a)) << "nothing shows a any more";

  // The other pane of b goes; b stays because the split's survivor shows it.
  static_cast<void>(close_pane(w.app, close_target::Pane{pane_ids(w.app, 2).front()}));
  EXPECT_EQ(w.app.tabs.tabs.size(), 2u) << "the only pane of a tab closes the tab";
  EXPECT_TRUE(w.app.documents.contains(w.b));
}

// Removing `first` from {first, {second, third}} promotes the whole {second, third} subtree. Focus
// must land on a pane, not on the inner split, and the first leaf of that subtree is `second`.
TEST(ClosePane, ASplitFocusesTheFirstLeafOfTheSiblingSubtree) {
  EditorApp app = window("x");
  const DocumentId a = add_document(app, Path("/w/a.c"));
  const DocumentId b = add_document(app, Path("/w/b.c"));
  open_tab(app, a);
  const PaneId first = app.tabs.active_tab().content.focused;
  const PaneId second = split_showing(app, b);
  app.tabs.active_tab_mut().content.focused = second;
  // The new pane shows `a` again, so `a` is in both `first` and `third` and must outlive the
  // closing of `first`.
  const PaneId third = split_showing(app, a);  // splits `second`: {first, {second, third}}
  app.tabs.active_tab_mut().content.focused = first;
  static_cast<void>(close_pane(app, close_target::Pane{first}));
  EXPECT_EQ(pane_ids(app, 1), (std::vector<PaneId>{second, third}));
  EXPECT_EQ(app.tabs.active_tab().content.focused, second);
  EXPECT_TRUE(app.documents.contains(a)) << "the third pane shows it";
}

// A target can go stale between the request and the close, so both functions have to accept an id
// that matches nothing. The three documents counted are the window's own, `a` and `b`.
TEST(ClosePane, TargetsThatNoLongerExistChangeNothing) {
  ThreeTabs w;
  for (const CloseTarget target :
       {CloseTarget{close_target::Tab{999}}, CloseTarget{close_target::Pane{999}}}) {
    EXPECT_TRUE(request_close(w.app, target).is_none());
    EXPECT_TRUE(close_pane(w.app, target).is_none());
    EXPECT_EQ(w.app.tabs.tabs.size(), 3u);
    EXPECT_EQ(w.app.documents.size(), 3u);
    EXPECT_FALSE(w.app.pending_close.has_value());
  }
}

// A host tab isn't removed by the editor itself. Both functions only post a request carrying the
// host's key, and the tab stays: the count remains 2, the window's first tab plus the host's.
TEST(ClosePane, AHostTabIsClosedByItsHostOnly) {
  EditorApp app = window("x");
  static_cast<void>(open_host_tab(app, "fm:1", "Files"));
  const TabId id = app.tabs.active_tab().id;
  for (auto* close : {&request_close, &close_pane}) {
    // Without this reset the close_pane round would find the request that request_close had
    // already posted.
    app.host_request.reset();
    static_cast<void>(close(app, close_target::Tab{id}));
    ASSERT_TRUE(request_is<host_request::CloseHostTab>(app));
    EXPECT_EQ(std::get<host_request::CloseHostTab>(*app.host_request).key, "fm:1");
    EXPECT_EQ(app.tabs.tabs.size(), 2u);
  }
}

TEST(ClosePane, ClosingATabCancelsATabDrag) {
  ThreeTabs w;
  // The drag names 2 while tab 0 is the one being closed, so the drag ends even when a different
  // tab goes away.
  w.app.drag = StripDrag{tabs::drag::Tab{2}, {}};
  static_cast<void>(close_pane(w.app, close_target::Tab{tab_id(w.app, 0)}));
  EXPECT_FALSE(w.app.drag.has_value());
}

// The last content of a window: what closing it does, by window kind and dirty state.
TEST(LastContent, StandaloneClosesTheWindowEmbeddedKeepsATab) {
  const struct {
    const char* name;
    bool embedded;
    bool dirty;
    bool start_page_text;  // the one pane shows a non-blank buffer
    bool close_pane_not_tab;
    // Exits are counted by running the returned task. A standalone window ends through that task
    // and its tab is left in place, which is why tabs_after is 1 there too.
    int exits;
    bool asks;
    std::size_t tabs_after;
    // Set only where the last tab held text and the window is embedded: that content is replaced
    // by a start page. An embedded window that is already blank is left as it is.
    bool start_page_after;
  } cases[] = {
      {"standalone, clean tab", false, false, true, false, 1, false, 1, false},
      {"standalone, clean pane", false, false, true, true, 1, false, 1, false},
      {"standalone, dirty", false, true, true, false, 0, true, 1, false},
      {"embedded, blank", true, false, false, false, 0, false, 1, false},
      {"embedded, clean text", true, false, true, false, 0, false, 1, true},
      {"embedded, clean text by pane", true, false, true, true, 0, false, 1, true},
  };
  for (const auto& c : cases) {
    EditorApp app = window(c.start_page_text ? "some text" : "");
    app.embedded = c.embedded;
    // Document 1 is the one the window was created with, shown in its only pane.
    if (c.dirty) edit(app, 1);
    const CloseTarget target =
        c.close_pane_not_tab
            ? CloseTarget{close_target::Pane{app.tabs.active_tab().content.focused}}
            : CloseTarget{close_target::Tab{tab_id(app, 0)}};
    RecordingRunner runner;
    runner.run(request_close(app, target));
    EXPECT_EQ(runner.exits, c.exits) << c.name;
    // With the last content the question is about the window (Close), not about a tab or pane
    // (CloseOf), and its quit flag stays false because nobody asked to quit.
    EXPECT_EQ(question_is<pending_question::Close>(app), c.asks) << c.name;
    if (c.asks) {
      EXPECT_FALSE(std::get<pending_question::Close>(*app.pending_close).quit);
    }
    EXPECT_EQ(app.tabs.tabs.size(), c.tabs_after) << c.name;
    EXPECT_FALSE(app.host_request.has_value()) << c.name;
    const PaneId focused = app.tabs.active_tab().content.focused;
    EXPECT_EQ(app.start_panes.contains(focused), c.start_page_after) << c.name;
    if (c.start_page_after) {
      EXPECT_EQ(app.tabs.active_tab().content.title, kStartPage);
    }
  }
}

// The last-content rule looks at panes as well as tabs. One of two panes in the only tab still
// leaves something to show, so the pane simply closes and no exit is issued.
TEST(LastContent, TwoPanesInTheOnlyTabCloseAsUsual) {
  EditorApp app = window("x");
  const DocumentId b = add_document(app, Path("/w/b.c"));
  const PaneId first = app.tabs.active_tab().content.focused;
  split_showing(app, b);
  RecordingRunner runner;
  runner.run(request_close(app, close_target::Pane{first}));
  EXPECT_EQ(runner.exits, 0);
  EXPECT_EQ(pane_ids(app, 0).size(), 1u);
}

// The text depends on how many unsaved documents the target would lose. One gives its file name,
// several give a count, and none falls back to a general sentence. The untitled d3 counts too,
// which makes 3 for the tab split between d1, d2 and d3.
TEST(Questions, TheTextsNameWhatWouldBeLost) {
  EditorApp app = window("x");
  const DocumentId main = add_document(app, Path("/src/main.c"));
  const TabId one = open_tab(app, main);
  const DocumentId d1 = add_document(app, Path("/src/a.s"));
  const DocumentId d2 = add_document(app, Path("/src/b.s"));
  const DocumentId d3 = add_document(app, std::nullopt);
  const TabId three = open_tab(app, d1);
  split_showing(app, d2);
  split_showing(app, d3);
  const TabId none = open_tab(app, add_document(app, Path("/src/clean.s")));
  for (DocumentId d : {main, d1, d2, d3}) edit(app, d);

  const struct {
    PendingQuestion question;
    const char* text;
  } cases[] = {
      {pending_question::CloseOf{close_target::Tab{one}},
       "Save changes to main.c before closing it?"},
      {pending_question::CloseOf{close_target::Tab{three}},
       "Save changes to 3 files before closing this tab?"},
      {pending_question::CloseOf{close_target::Tab{none}}, "Save changes before closing?"},
      {pending_question::Close{true}, "Save changes before quitting?"},
      {pending_question::Close{false}, "Save changes before closing this window?"},
      {pending_question::Open{"/src/x.c"}, "Save changes before opening a new file?"},
      {pending_question::Switch{4}, "Save changes before switching workspaces?"},
      {pending_question::Create{}, "Save changes before switching workspaces?"},
  };
  for (const auto& c : cases) EXPECT_EQ(question_text(app, c.question), c.text);
}

TEST(Guard, NeverWhileASaveIsBeingWritten) {
  const struct {
    const char* name;
    bool saving;
    bool hosted;
    std::uint8_t which;
    int exits;
    std::optional<std::size_t> request;  // the index of the host request
    bool persisted;
  } cases[] = {
      {"saving, hosted quit", true, true, kQuit, 0, std::nullopt, false},
      {"saving, standalone close", true, false, kCloseThisWindow, 0, std::nullopt, false},
      {"hosted close", false, true, kCloseThisWindow, 0,
       HostRequest(host_request::CloseWindow{}).index(), true},
      {"hosted quit", false, true, kQuit, 0, HostRequest(host_request::Quit{}).index(), true},
      {"standalone quit", false, false, kQuit, 1, std::nullopt, true},
  };
  for (const auto& c : cases) {
    EditorApp app = window("x", Path("/w/x.c"));
    app.persist_mode = 2;
    app.host_closes_window = c.hosted;
    // An entry in pending_saves is all it takes for the guard to see a save in progress; no job
    // has to be running.
    if (c.saving) app.pending_saves[9] = PendingSave{1, std::nullopt, "x.c", {}, nullptr};
    RecordingRunner runner;
    runner.run(guard_close_while_saving(app, c.which));
    EXPECT_EQ(runner.exits, c.exits) << c.name;
    EXPECT_EQ(app.host_request ? std::optional(app.host_request->index()) : std::nullopt, c.request)
        << c.name;
    // The configuration is marked for writing only when the guard lets the close through. A
    // refused close leaves it unmarked and puts up the status line instead.
    EXPECT_EQ(app.config_dirty, c.persisted) << c.name;
    if (c.saving) {
      ASSERT_TRUE(app.status.has_value()) << c.name;
      EXPECT_EQ(app.status->text,
                "A save is still running \u2014 try closing again once it has finished");
      EXPECT_EQ(app.status->tone, kToneAttention);
    }
  }
}

// With nothing unsaved the request goes straight to the host. After an edit the same call must
// raise the question and post nothing, and the question has to carry `quit` so that the answer
// later ends in the right request.
TEST(Guard, WindowCloseAndQuitAskOnlyAboutShownUnsavedWork) {
  for (const bool quit : {false, true}) {
    EditorApp app = window("x", Path("/w/x.c"));
    app.host_closes_window = true;
    static_cast<void>(request_window_close(app, quit));
    EXPECT_FALSE(app.pending_close.has_value());
    EXPECT_TRUE(quit ? request_is<host_request::Quit>(app)
                     : request_is<host_request::CloseWindow>(app));

    app.host_request.reset();
    edit(app, 1);
    static_cast<void>(request_window_close(app, quit));
    ASSERT_TRUE(question_is<pending_question::Close>(app));
    EXPECT_EQ(std::get<pending_question::Close>(*app.pending_close).quit, quit);
    EXPECT_FALSE(app.host_request.has_value());
  }
}

}  // namespace close_test
}  // namespace closing_test
