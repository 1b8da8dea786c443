// Opening files and pages into tabs and panes: preview and nailed tabs, focusing an open
// copy, positioned opens and the caret they place, pages, and leased paths.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/tests/io/io_support.hpp"

namespace open_test {

using namespace io_test;

// Exercises the ways to open files and pages and checks which tab or pane each one lands in. An
// open either focuses a copy that is already shown, which needs no read, or queues a read whose
// answer fills the pane. Clean preview tabs are reused, while nailed tabs and unsaved buffers are
// kept and a new tab is added. Tests that hold answers back or open something else meanwhile check
// that the last request wins and that no buffer or pending read stays behind.
struct OpenTest : testing::Test {
  EditorApp app = editor_test::window();
  FakeHelper helper;
  OpenTest() {
    // Every file starts with its own name, so the text shows which one was loaded. The three lines
    // of a.asm take 11, 7 and 7 characters, which the caret positions below build on.
    for (const char* name : {"a.asm", "b.asm", "c.asm", "d.asm"})
      helper.files[std::string("/w/") + name] = {std::string(name) + " text\nline 2\nline 3\n"};
  }
  // Dereferences the path unchecked, so it may be called only while the focused document has a
  // file.
  std::string focused_path() const { return focused_document(app).path->string(); }
  bool nailed() const { return app.tabs.active_tab().content.nailed; }
};

TEST_F(OpenTest, SingleClicksReplaceOnePreviewUntilAnEditNailsIt) {
  for (const char* name : {"/w/a.asm", "/w/b.asm", "/w/c.asm"}) {
    open_file_preview(app, name);
    helper.serve(app);
  }
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_EQ(focused_path(), "/w/c.asm");
  EXPECT_EQ(app_fixture::text(app, focused_id(app)), "c.asm text\nline 2\nline 3\n");
  EXPECT_FALSE(nailed());
  EXPECT_EQ(app.documents.size(), 1u) << "replaced buffers are released";

  // Sets the flag itself instead of typing, so this part tests only how a nailed tab is treated by
  // the next click.
  app.tabs.active_tab_mut().content.nailed = true;  // an edit nails the preview
  open_file_preview(app, "/w/d.asm");
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_FALSE(nailed());
  EXPECT_EQ(focused_path(), "/w/d.asm");
}

TEST_F(OpenTest, TheStartPagesMessageOpensThePathInTheFocusedPane) {
  // Goes through the message dispatch rather than calling the open function, so the routing of the
  // message is covered as well.
  app_fixture::run(app, editor_app::message::OpenInFocusedPane{"/w/a.asm", true});
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_EQ(focused_path(), "/w/a.asm");
  EXPECT_EQ(app_fixture::text(app, focused_id(app)), "a.asm text\nline 2\nline 3\n");
}

TEST_F(OpenTest, AnOpenCopyIsFocusedWithoutARead) {
  open_file(app, "/w/a.asm");
  helper.serve(app);
  static_cast<void>(run_pane_command(app, 2, true));  // split: both halves show a.asm
  open_file(app, "/w/b.asm");
  helper.serve(app);
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  // The pane ids come from tab 0, which holds the split; b.asm is in the active tab by now.
  const PaneId second_half = editor_test::pane_ids(app, 0)[1];

  app.tabs.tabs[0].content.focused = editor_test::pane_ids(app, 0)[0];
  open_file_preview(app, "/w/a.asm");
  // An empty outbox shows that the copy in the background tab was found and focused without asking
  // the helper again.
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_EQ(app.tabs.active, 0u);
  static_cast<void>(second_half);
  EXPECT_EQ(focused_path(), "/w/a.asm");
}

TEST_F(OpenTest, DoubleClickNailsAPreviewInPlace) {
  open_file_preview(app, "/w/a.asm");
  helper.serve(app);
  ASSERT_FALSE(nailed());
  open_file(app, "/w/a.asm");
  EXPECT_TRUE(app.outbox.empty()) << "no reload";
  EXPECT_TRUE(nailed());
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
}

TEST_F(OpenTest, PositionedNavigationNeverReplacesUnsavedWork) {
  open_file(app, "/w/a.asm");
  helper.serve(app);
  const DocumentId edited = focused_id(app);
  edit(app, edited, "edit ");
  // Without the edit this open would have used the focused pane; the unsaved text forces a new
  // tab, which is nailed at once.
  open_file_at(app, "/w/b.asm");
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_TRUE(nailed());
  EXPECT_EQ(focused_path(), "/w/b.asm");
  EXPECT_EQ(app_fixture::text(app, edited), "edit a.asm text\nline 2\nline 3\n");

  const std::size_t documents = app.documents.size();
  // Goes back to the edited tab, so the next open must find b.asm in a tab that is not active.
  app.tabs.activate(0);
  open_file_at(app, "/w/b.asm");
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_EQ(app.tabs.active, 1u);
  EXPECT_EQ(app.documents.size(), documents) << "no second document over one file";
}

TEST_F(OpenTest, OpenAtLinePlacesTheCaretWithinTheText) {
  struct Case {
    std::uint64_t line, column;
    std::size_t caret;
  } cases[] = {
      {0, 0, 0},    // line and column 0 count as 1
      {2, 3, 13},   // "a.asm text\n" is 11 characters
      {9, 2, 25},   // past the end: the last line (the empty one after the final break)
      {2, 99, 11},  // past its line's end: the start of that line
  };
  open_file(app, "/w/a.asm");
  helper.serve(app);
  for (const auto& c : cases) {
    // The file is already open, so the caret moves within the call and no answer has to be served
    // in between.
    open_file_at_line(app, "/w/a.asm", c.line, c.column);
    EXPECT_EQ(focused_leaf(app).caret().value, c.caret) << c.line << ":" << c.column;
    // The anchor moves with the caret, so that the jump leaves no selection behind.
    EXPECT_EQ(focused_leaf(app).anchor().value, c.caret);
  }
}

TEST_F(OpenTest, OpenAtLineLoadsIntoTheFocusedPaneAndThenPlacesTheCaret) {
  // There is no text to measure yet, so the line and column have to be kept until the answer
  // arrives.
  open_file_at_line(app, "/w/a.asm", 3, 2);
  ASSERT_EQ(app.outbox.size(), 1u);
  EXPECT_TRUE(app.outbox[0].interactive);
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_EQ(focused_path(), "/w/a.asm");
  EXPECT_EQ(focused_leaf(app).caret().value, 19u);
}

TEST_F(OpenTest, ANewTabAtALineFillsItsOwnPlaceholderWithTheFile) {
  open_file(app, "/w/b.asm");
  helper.serve(app);
  // The new tab first shows a placeholder while the file loads. Were that taken for an open copy
  // of the file, the answer would focus it and the text would never appear.
  open_in_new_tab_at(app, "/w/a.asm", 3, 2);
  helper.serve(app);
  ASSERT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_EQ(focused_path(), "/w/a.asm");
  EXPECT_TRUE(std::holds_alternative<load_state::Loaded>(focused_document(app).load_state))
      << "the tab's loading placeholder is not an open copy of the file";
  EXPECT_EQ(app_fixture::text(app, focused_id(app)), "a.asm text\nline 2\nline 3\n");
  EXPECT_EQ(focused_leaf(app).caret().value, 19u);
  EXPECT_EQ(app.documents.size(), 2u) << "the placeholder gives way to the loaded document";
}

// Two opens into the blank start pane before the first file has arrived: the pane ends on the
// file asked for last, whichever answer the helper sends first.
TEST_F(OpenTest, ASecondOpenIntoALoadingBlankPaneWins) {
  using Open = void (*)(EditorApp&, Path);
  // Fixes the position so that the call fits the common function type; without captures the lambda
  // converts to a plain function pointer.
  const Open at_line = [](EditorApp& a, Path p) { open_file_at_line(a, std::move(p), 2, 1); };
  struct Case {
    const char* what;
    Open first;
    Open second;
    const char* second_path;
    bool reversed;  // the second read is answered before the first
  };
  const Case cases[] = {
      {"two single clicks, answered in order", open_file_preview, open_file_preview, "/w/b.asm",
       false},
      {"two single clicks, answered out of order", open_file_preview, open_file_preview, "/w/b.asm",
       true},
      {"a double click then a single click, out of order", open_file, open_file_preview, "/w/b.asm",
       true},
      {"a positioned open then a double click, out of order", at_line, open_file, "/w/b.asm", true},
      {"a double click then a positioned open, out of order", open_file, at_line, "/w/b.asm", true},
      {"the same file twice, out of order", open_file_preview, open_file, "/w/a.asm", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app = editor_test::window();
    c.first(app, "/w/a.asm");
    c.second(app, c.second_path);
    std::vector<OutboxRequest> held = FakeHelper::hold(app);
    // Both opens send their own read, even when they name the same file, so there are two answers
    // to put in either order.
    ASSERT_EQ(held.size(), 2u);
    if (c.reversed) std::swap(held[0], held[1]);
    for (const OutboxRequest& request : held) helper.reply(app, request);
    EXPECT_EQ(app.tabs.tabs.size(), 1u);
    EXPECT_EQ(focused_path(), c.second_path);
    EXPECT_EQ(app_fixture::text(app, focused_id(app)),
              std::filesystem::path(c.second_path).filename().string() + " text\nline 2\nline 3\n");
    EXPECT_EQ(app.documents.size(), 1u) << "no buffer is left behind by the first open";
    // The answer that lost must be struck off as well, not only the one that filled the pane.
    EXPECT_TRUE(app.pending_reads.empty());
    // The message after the check is evaluated only on failure, when the status does exist.
    EXPECT_FALSE(app.status.has_value()) << app.status->text;
  }
}

TEST_F(OpenTest, PagesOpenOnceAndNailWhenAskedForTheirOwnTab) {
  static_cast<void>(open_doc_view(app, "Manual", "# Title\r\n\r\nText\r\n"));
  EXPECT_EQ(app.tabs.tabs.size(), 1u) << "a blank pane is replaced in place";
  EXPECT_EQ(app_fixture::text(app, focused_id(app)), "# Title\n\nText\n");
  EXPECT_TRUE(focused_document(app).read_only);
  EXPECT_FALSE(nailed());

  // The page is recognised by its title: the text passed here differs from the first call, and
  // still no second tab opens.
  static_cast<void>(open_doc_view(app, "Manual", "# Title"));
  EXPECT_EQ(app.tabs.tabs.size(), 1u) << "focused, not opened twice";
  // Asking for a new tab does not duplicate a page that is already open; it nails the one there
  // is.
  static_cast<void>(open_doc_view_in_new_tab(app, "Manual", "# Title"));
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_TRUE(nailed()) << "its own tab now";

  static_cast<void>(open_doc_view(app, "Other", "x"));
  EXPECT_EQ(app.tabs.tabs.size(), 2u) << "a nailed page is kept";
  EXPECT_FALSE(nailed());
  // Leaves the page's tab, so that the next call has to find it in the background.
  app.tabs.activate(0);
  static_cast<void>(open_doc_view(app, "Other", "x"));
  EXPECT_EQ(app.tabs.active, 1u);

  // The Other page is not nailed, so its tab is reused; the nailed Manual stays, which keeps the
  // count at two.
  open_file_preview(app, "/w/a.asm");  // a clean preview page gives way to a file
  helper.serve(app);
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_EQ(app.tabs.active_tab().content.title, "") << "the file names the tab";
}

// A page opened in place while the pane's file is still on its way stays: the file's late
// answer is dropped, as a second file's open would drop it.
TEST_F(OpenTest, APageOpenedOverALoadingPaneIsNotReplacedByTheLateFile) {
  for (const bool preview : {true, false}) {
    SCOPED_TRACE(preview ? "a single click" : "a positioned open");
    app = editor_test::window();
    if (preview) {
      open_file_preview(app, "/w/a.asm");
    } else {
      open_file_at_line(app, "/w/a.asm", 2, 1);
    }
    // Replaces the pane's content while the read is still queued, so the serve below delivers an
    // answer that no longer has a place.
    static_cast<void>(open_doc_view(app, "Manual", "# Title"));
    helper.serve(app);
    EXPECT_EQ(app.tabs.tabs.size(), 1u);
    EXPECT_EQ(app.tabs.active_tab().content.title, "Manual");
    EXPECT_EQ(app_fixture::text(app, focused_id(app)), "# Title");
    // A dropped answer still has to clear its pending read, otherwise the entry would stay for
    // good.
    EXPECT_TRUE(app.pending_reads.empty());
    EXPECT_EQ(app.documents.size(), 1u);
  }
}

TEST_F(OpenTest, APageNeverReplacesHalfOfASplit) {
  // Splits the blank start tab. Unsplit, that pane would take the page in place, as the test of
  // pages above shows.
  static_cast<void>(run_pane_command(app, 2, true));
  static_cast<void>(open_doc_view(app, "Manual", "text"));
  EXPECT_EQ(app.tabs.tabs.size(), 2u);
  EXPECT_FALSE(nailed());
}

TEST_F(OpenTest, ALeasedPathChangesOnlyTheStatus) {
  // The lease names the directory and covers the files below it, so every way of opening has to
  // refuse the path.
  external_write::set_leases(app, {"/w"});
  const std::size_t tabs = app.tabs.tabs.size();
  open_file_preview(app, "/w/a.asm");
  open_file(app, "/w/a.asm");
  open_file_at(app, "/w/a.asm");
  open_file_at_line(app, "/w/a.asm", 1, 1);
  open_in_new_tab_at(app, "/w/a.asm", 1, 1);
  editor_io::open_in_focused_pane(app, "/w/a.asm", false);
  EXPECT_EQ(app.tabs.tabs.size(), tabs);
  // The refusal comes before anything is queued, so there is no read left to answer once the lease
  // ends.
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_TRUE(app.pending_reads.empty());
  ASSERT_TRUE(app.status);
  EXPECT_EQ(app.status->text, external_write::kLeasedText);
  EXPECT_EQ(app.status->tone, kToneAttention);
}

TEST_F(OpenTest, AHostTabGetsANewTabInsteadOfItsPane) {
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  editor_io::open_in_focused_pane(app, "/w/a.asm", false);
  helper.serve(app);
  // The blank start tab, the host's tab and the new one: the file took neither of the first two.
  EXPECT_EQ(app.tabs.tabs.size(), 3u);
  EXPECT_EQ(focused_path(), "/w/a.asm");
  EXPECT_TRUE(host_tab_index(app, "fm").has_value());
}

TEST_F(OpenTest, ReleaseKeepsWhatAPaneShowsOrASaveHolds) {
  const DocumentId shown = focused_id(app);
  // True means that the document is still held and was kept; here the pane showing it holds it.
  EXPECT_TRUE(release_document(app, shown));
  // Inserted without a pane, so that the pending save added next is its only holder.
  const DocumentId saving = insert_document(app, file_document("/w/s"));
  app.pending_saves.emplace(9, PendingSave{saving, std::nullopt, "s", {}, nullptr});
  EXPECT_TRUE(release_document(app, saving));
  app.pending_saves.clear();
  // With the save gone nothing holds the document any more, so this call removes it and returns
  // false.
  EXPECT_FALSE(release_document(app, saving));
  EXPECT_FALSE(app.documents.contains(saving));
}

}  // namespace open_test
