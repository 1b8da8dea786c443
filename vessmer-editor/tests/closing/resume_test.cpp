// The Markdown preview toggle with the scroll back to a rendered pane's remembered offset, and
// the strip's reveal of the active tab with the re-check of the files it shows.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/resume.hpp"
#include "vessmer-editor/tests/app_scroll/task_runner.hpp"
#include "vessmer-editor/tests/closing/support.hpp"

namespace closing_test {
namespace resume_test {

TEST(Preview, TogglingTwiceShowsTheSourceWithCaretAndHistoryKept) {
  EditorApp app = window("# Title\n\nbody\n", Path("/w/readme.md"));
  edit(app, 1, "x");
  // This reference is used again after both toggles, so the test relies on toggling leaving the
  // pane's leaf in place.
  EditorPane& pane = focused_leaf_mut(app);
  // An empty selection at offset 3 gives the caret a place of its own, so a reset to the start
  // would show up in the check below.
  pane.selection = *app.documents.at(1).text()->check_range(vessmer_text::CharOffset{3},
                                                            vessmer_text::CharOffset{3});
  const auto revision = app.documents.at(1).text()->revision();

  static_cast<void>(toggle_markdown_preview(app));
  EXPECT_TRUE(app.rendered_panes.contains(pane.id));
  EXPECT_EQ(pane_ids(app, 0).size(), 1u) << "no pane is split";
  // Only turning the preview on has a page to scroll; turning it off returns no task.
  EXPECT_TRUE(toggle_markdown_preview(app).is_none());
  EXPECT_FALSE(app.rendered_panes.contains(pane.id));
  EXPECT_EQ(focused_leaf(app).caret().value, 3u);
  EXPECT_EQ(app.documents.at(1).text()->revision(), revision);
  EXPECT_TRUE(app.documents.at(1).text()->undo().has_value()) << "the edit can still be undone";
}

TEST(Preview, AByteDocumentHasNoPreview) {
  EditorApp app = window();
  // The document is put straight into the map, so the test has to take the id and advance the
  // counter itself.
  const DocumentId id = app.next_document_id++;
  EditorDocument bytes(ByteContent{"\x01\x02"});
  bytes.read_only = true;
  app.documents.emplace(id, std::move(bytes));
  focused_leaf_mut(app).document = id;
  EXPECT_TRUE(toggle_markdown_preview(app).is_none());
  EXPECT_TRUE(app.rendered_panes.empty());
}

TEST(Preview, TurningOnScrollsToTheRememberedOffset) {
  const struct {
    const char* name;
    std::optional<float> remembered;
    float expected;
  } cases[] = {
      {"first preview", std::nullopt, 0.0f},
      {"scrolled before", 640.0f, 640.0f},
  };
  for (const auto& c : cases) {
    EditorApp app = window("# Title\n", Path("/w/readme.md"));
    const PaneId pane = focused_leaf(app).id;
    // The first case leaves the map without an entry for the pane, and the expected offset is then
    // 0.
    if (c.remembered) app.preview_offsets[pane] = *c.remembered;
    editor_test::OperationRunner runner(editor_test::markdown_page(pane));
    // The page starts somewhere else, so a missing task would show.
    runner.run<EditorMessage>(
        toolkit::task::scroll_to<EditorMessage>(markdown_scroll_id(pane), {0, 123}));
    runner.run<EditorMessage>(toggle_markdown_preview(app));
    EXPECT_FLOAT_EQ(runner.scroll_offset(markdown_scroll_id(pane)).y, c.expected) << c.name;
    // The pane is still rendered, so bringing it into view needs a widget task. The next test
    // shows that text panes and host tabs need none.
    EXPECT_FALSE(scroll_focused_into_view(app).is_none()) << c.name;
  }
}

TEST(Preview, TextPanesAndHostTabsNeedNoWidgetScroll) {
  EditorApp app = window("x");
  EXPECT_TRUE(scroll_focused_into_view(app).is_none());
  static_cast<void>(open_host_tab(app, "fm", "Files"));
  EXPECT_TRUE(scroll_focused_into_view(app).is_none());
}

TEST(Reveal, OnlyWhenAskedAndItRechecksTheActiveTabsFiles) {
  EditorApp app = window("x", Path("/w/shown.c"));
  const DocumentId other = add_document(app, Path("/w/other.c"));
  open_tab(app, other);
  // Opening the second tab may have changed the flag and the outbox. Going back to tab 0 and
  // clearing both means that whatever appears later comes from the reveal alone.
  app.tabs.activate(0);
  app.tabs.reveal_pending = false;
  app.outbox.clear();
  EXPECT_TRUE(reveal_active_tab(app).is_none());
  EXPECT_TRUE(app.outbox.empty());

  app.tabs.reveal_pending = true;
  RecordingRunner runner;
  runner.run(reveal_active_tab(app));
  EXPECT_FALSE(app.tabs.reveal_pending) << "the flag is consumed";
  EXPECT_EQ(runner.operations, 1) << "the strip scroll; a text pane adds none";
  ASSERT_EQ(app.outbox.size(), 1u);
  // The outbox entry is matched by id to its pending read, which holds the purpose. Document 1
  // belongs to the active tab; the single entry shows that the other tab's file is not checked.
  const auto& purpose = app.pending_reads.at(app.outbox.front().id).purpose;
  ASSERT_TRUE(std::holds_alternative<read_purpose::CheckDocument>(purpose));
  EXPECT_EQ(std::get<read_purpose::CheckDocument>(purpose).document, 1u);

  // A rendered pane also gets its page scroll.
  app.rendered_panes.insert(focused_leaf(app).id);
  // The first reveal consumed the flag, so it must be set again. The expected count of 2 is the
  // strip scroll plus the page scroll.
  app.tabs.reveal_pending = true;
  RecordingRunner second;
  second.run(reveal_active_tab(app));
  EXPECT_EQ(second.operations, 2);
}

}  // namespace resume_test
}  // namespace closing_test
