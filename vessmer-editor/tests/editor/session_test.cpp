// A window driven through its update only, the way a host drives it, with the state checked
// after every message.
#include "vessmer-editor/tests/editor/support.hpp"

#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"

namespace editor_test {
namespace session_test {

using vessmer_text::CharOffset;

// Each test starts from a fresh EditorApp, sends it messages through run and reads panes,
// documents and the status line straight from the state. The literal ids used below rest on what
// this first test pins down: pane 1 shows document 1, and both counters then stand at 2. Where a
// state is awkward to reach by message, a test writes the field directly and then checks how the
// accessors or the next message treat it.
TEST(EditorWindow, NewWindowHasOneUntitledEmptyDocument) {
  EditorApp app = window();
  ASSERT_EQ(app.tabs.tabs.size(), 1u);
  EXPECT_EQ(app.next_pane_id, 2u);
  EXPECT_EQ(app.next_document_id, 2u);
  EXPECT_EQ(focused_leaf(app).id, 1u);
  EXPECT_EQ(focused_leaf(app).document, 1u);
  EXPECT_EQ(document_title(focused_document(app)), "[Untitled]");
  EXPECT_FALSE(focused_document(app).is_dirty());
  EXPECT_EQ(app.theme.name, "neon-retro");
  EXPECT_GT(app.line_height, 0);
  EXPECT_TRUE(is_blank(app));
}

TEST(EditorWindow, TwoDocumentsInSplitPanesTypeUndoFocusAndClose) {
  EditorApp app = window("first\n", Path("/work/a.txt"));
  resize(app, 1200, 800);
  // Taken after the resize and before the split, so both column counts belong to the same window
  // width.
  const std::size_t full_columns = pane_text_columns(app, focused_leaf(app));

  run(app, message::MenuAction{kSplitLeftRight});
  ASSERT_EQ(pane_ids(app, 0), (std::vector<PaneId>{1, 2}));
  EXPECT_EQ(focused_leaf(app).id, 1u) << "focus stays on the split pane";
  EXPECT_EQ(pane(app, 2).document, 1u);
  EXPECT_LT(pane_text_columns(app, focused_leaf(app)), full_columns);

  run(app, message::MenuAction{kNextPane});
  EXPECT_EQ(focused_leaf(app).id, 2u);
  // Until here both panes show document 1. The helper points only pane 2 at the new document and
  // puts its caret at 0, which is why the paste lands in front of "second".
  const DocumentId second = load_into_focused_pane(app, "second", Path("/work/b.txt"));
  EXPECT_EQ(document_title(focused_document(app)), "b.txt");

  run(app, message::PasteText{"X"});
  EXPECT_EQ(text(app, second), "Xsecond");
  EXPECT_EQ(text(app, 1), "first\n");
  EXPECT_EQ(focused_leaf(app).caret(), CharOffset{1});
  EXPECT_TRUE(app.documents.at(second).is_dirty());
  EXPECT_FALSE(app.documents.at(1).is_dirty());

  run(app, message::MenuAction{kUndo});
  EXPECT_EQ(text(app, second), "second");
  EXPECT_FALSE(app.documents.at(second).is_dirty());
  // 6 is the length of "second". The check bounds the caret and doesn't fix its exact place.
  EXPECT_LE(focused_leaf(app).caret().value, 6u) << "the caret stays inside the text";

  run(app, message::MenuAction{kRedo});
  EXPECT_EQ(text(app, second), "Xsecond");
  // Leaves the second document at its loaded text, which the last check of the test expects.
  run(app, message::MenuAction{kUndo});

  run(app, message::MenuAction{kNextPane});
  EXPECT_EQ(focused_leaf(app).id, 1u) << "cycling wraps";
  // Pane 1's caret is still at 0, as the edits so far went to the other pane's document.
  run(app, message::PasteText{"Y"});
  EXPECT_EQ(text(app, 1), "Yfirst\n");

  // Closing the dirty pane asks first; Cancel leaves everything.
  run(app, message::MenuAction{kClosePane});
  ASSERT_TRUE(app.pending_close.has_value());
  EXPECT_EQ(pane_ids(app, 0).size(), 2u);
  run(app, message::PromptCancel{});
  EXPECT_FALSE(app.pending_close.has_value());

  // Undo takes the "Y" out again, so document 1 is no longer dirty and the next close goes through
  // without a prompt.
  run(app, message::MenuAction{kUndo});
  run(app, message::MenuAction{kClosePane});
  EXPECT_FALSE(app.pending_close.has_value());
  EXPECT_EQ(pane_ids(app, 0), (std::vector<PaneId>{2}));
  EXPECT_EQ(focused_leaf(app).id, 2u);
  EXPECT_FALSE(app.documents.contains(1)) << "a document no pane shows leaves the map";
  EXPECT_EQ(text(app, second), "second");
}

TEST(EditorWindow, TypingIntoAByteDocumentIsRefused) {
  EditorApp app = window();
  const DocumentId bytes = add_byte_document(app, std::string("\x01\x02", 2));
  // add_byte_document only puts the document into the map; the pane must be pointed at it before
  // input can reach it.
  focused_leaf_mut(app).document = bytes;

  run(app, message::PasteText{"abc"});
  EXPECT_EQ(std::get<ByteContent>(app.documents.at(bytes).content).bytes,
            std::string("\x01\x02", 2));
  ASSERT_TRUE(app.status.has_value());
  EXPECT_EQ(app.status->text, "Byte view is read-only");
  EXPECT_EQ(app.status->tone, kToneAttention);

  // Cleared so that the same sentence, seen again below, must come from the key press and not from
  // the paste.
  app.status.reset();
  toolkit::KeyPressed key;
  key.key = toolkit::Key::character("a");
  key.text = "a";
  run(app, message::Event{InputEvent{key}});
  ASSERT_TRUE(app.status.has_value());
  EXPECT_EQ(app.status->text, "Byte view is read-only");
}

TEST(EditorWindow, TitlesOfDocuments) {
  // A path ending in a slash has no file name and is titled like a document without a path, while
  // a snapshot without one gives "?". The snapshot's number picks the suffix: 0 gives "(HEAD)", 1
  // gives "(index)".
  const struct {
    std::optional<Path> path;
    std::optional<Snapshot> snapshot;
    const char* title;
  } cases[] = {
      {std::nullopt, std::nullopt, "[Untitled]"},
      {Path("/src/main.c"), std::nullopt, "main.c"},
      {Path("/src/"), std::nullopt, "[Untitled]"},
      {std::nullopt, Snapshot{Path("src/main.c"), 1}, "main.c (index)"},
      {std::nullopt, Snapshot{Path("src/main.c"), 0}, "main.c (HEAD)"},
      {std::nullopt, Snapshot{Path(""), 0}, "? (HEAD)"},
      {std::nullopt, Snapshot{Path("/"), 1}, "? (index)"},
  };
  for (const auto& c : cases) {
    EditorDocument document(text_of(""));
    document.path = c.path;
    document.snapshot = c.snapshot;
    EXPECT_EQ(document_title(document), c.title);
  }
}

TEST(EditorWindow, DirtyRule) {
  EditorApp app = window("abc", Path("/w/a"));
  EditorDocument& d = app.documents.at(1);
  EXPECT_FALSE(d.is_dirty());
  d.missing_on_disk = true;
  EXPECT_TRUE(d.is_dirty()) << "a removed file's buffer is unsaved work";
  // missing_on_disk stays true from here on, so this shows read_only outweighing it, and the
  // Loading state below does the same.
  d.read_only = true;
  EXPECT_FALSE(d.is_dirty());
  d.read_only = false;
  d.load_state = load_state::Loading{};
  EXPECT_FALSE(d.is_dirty());
  // read_only is left unset here, so the byte content alone keeps the document from being dirty.
  EditorDocument bytes(ByteContent{"x"});
  bytes.missing_on_disk = true;
  EXPECT_FALSE(bytes.is_dirty());
}

TEST(EditorWindowDeathTest, FocusedAccessorsOnAHostTabAreABrokenInvariant) {
  EditorApp app = window();
  static_cast<void>(open_host_tab(app, "fm", "File Manager"));
  // EXPECT_DEATH runs the statement in a child process and matches the text against its error
  // output, so this process lives on.
  EXPECT_DEATH(static_cast<void>(focused_leaf(app)), "focused pane");
  EditorApp orphan = window();
  // The pane still names document 1, which the map no longer holds.
  orphan.documents.clear();
  EXPECT_DEATH(static_cast<void>(focused_document(orphan)), "document");
}

TEST(EditorWindow, NewTabAfterAResizeTakesTheRowBudget) {
  EditorApp app = window();
  resize(app, 1000, 600);
  const std::size_t rows = focused_leaf(app).visible_rows;
  run(app, message::NewTab{});
  EXPECT_EQ(focused_leaf(app).visible_rows, rows);
  EXPECT_NE(rows, 40u);
}

TEST(EditorWindow, KeyChordIsAKeyPress) {
  EditorApp app = window();
  app.status = StatusLine{"old", kToneNeutral};
  // The old status is set by hand above, so its absence shows that the chord took the key press
  // path.
  run(app, message::KeyChord{"x"});
  EXPECT_FALSE(app.status.has_value()) << "every key press clears the status line";
}

}  // namespace session_test
}  // namespace editor_test
