// The command-line commands and Normal-mode keys that are the editor's own: closing, splitting,
// tabs, saving to a typed path and Go to Definition.
#include <gtest/gtest.h>

#include <vector>

#include "vessmer-editor/src/app/keys/vim_grammar.hpp"
#include "vessmer-editor/tests/vim_keys/key_editor.hpp"

namespace editor_commands_test {

using vim_keys_test::KeyEditor;

// Types each command into a fresh KeyEditor and reads the outcome from the app state: the leaves
// of the active tab's pane tree, the tab list, the pending close, the save outbox and the host
// request. KeyEditor::type drops the tasks that update returns, so a save or a question to the
// user shows here only as recorded state. The split and quit tests count panes through the leaf
// ids collected here from the active tab.
std::vector<editor_app::PaneId> pane_ids(editor_app::EditorApp& app) {
  std::vector<editor_app::PaneId> ids;
  panel::collect_leaf_ids(*app.tabs.active_tab().content.tree(), ids);
  return ids;
}

TEST(EditorCommands, SplitsShowTheSameDocumentAndKeepFocus) {
  struct Case {
    const char* command;
    panel::Axis axis;
  };
  for (const Case& c :
       {Case{":sp<CR>", panel::Axis::TopBottom}, Case{":split<CR>", panel::Axis::TopBottom},
        Case{":vs<CR>", panel::Axis::LeftRight}, Case{":vsp<CR>", panel::Axis::LeftRight},
        Case{":vsplit<CR>", panel::Axis::LeftRight}}) {
    KeyEditor e("ab|c");
    // Taken before the split, so the later comparison shows that focus stayed on the original
    // pane.
    const auto first = e.pane().id;
    e.type(c.command);
    const auto ids = pane_ids(e.app);
    ASSERT_EQ(ids.size(), 2u) << c.command;
    EXPECT_EQ(e.pane().id, first) << c.command;
    // Splitting must have turned the root of the tree from a leaf into a Split; get_if gives null
    // otherwise, hence the ASSERT before the axis is read.
    const auto* split = std::get_if<panel::Split<editor_app::EditorPane>>(
        &e.app.tabs.active_tab().content.tree()->node);
    ASSERT_NE(split, nullptr) << c.command;
    EXPECT_EQ(split->axis, c.axis) << c.command;
    EXPECT_EQ(e.mode(), editor_app::kModeNormal);
  }
}

TEST(EditorCommands, ForcedQuitClosesAnEditedPaneWithoutAsking) {
  KeyEditor e("ab|c");
  // The first x deletes the c, so the document shown in both panes has unsaved text when one pane
  // is closed.
  e.type(":sp<CR>xx");
  ASSERT_TRUE(e.document().is_dirty());
  e.type(":q!<CR>");
  EXPECT_EQ(pane_ids(e.app).size(), 1u);
  EXPECT_FALSE(e.app.pending_close.has_value());
}

TEST(EditorCommands, QuitAsksAboutUnsavedWork) {
  KeyEditor e("ab|c");
  e.type("x:q<CR>");
  EXPECT_TRUE(e.app.pending_close.has_value());
}

TEST(EditorCommands, TabsCycleAndClose) {
  KeyEditor e("a|b");
  // The tab is expected right after the keys; type runs no returned task, so nothing here waits
  // for a file.
  e.type(":tabe /nonexistent/other.txt<CR>");
  ASSERT_EQ(e.app.tabs.tabs.size(), 2u);
  EXPECT_EQ(e.app.tabs.active, 1u);
  // With two tabs both directions wrap: gt goes from index 1 to 0, and gT from 0 back to 1.
  e.type("gt");
  EXPECT_EQ(e.app.tabs.active, 0u);
  e.type("gT");
  EXPECT_EQ(e.app.tabs.active, 1u);
  e.type("gt:tabc<CR>");
  EXPECT_EQ(e.app.tabs.tabs.size(), 1u);
}

TEST(EditorCommands, WriteToATypedPath) {
  struct Case {
    const char* name;
    std::optional<editor_app::Path> file;
    const char* command;
    // Empty when the write is refused; status then holds the reason.
    std::optional<editor_app::Path> saved;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"relative path beside the file", editor_app::Path("/work/x/main.asm"), ":w sub/x.asm<CR>",
       editor_app::Path("/work/x/sub/x.asm"), ""},
      {"relative path in an untitled buffer", std::nullopt, ":w x.asm<CR>", std::nullopt,
       "`:w` needs an absolute path for a buffer that has no file yet"},
      {"absolute path in an untitled buffer", std::nullopt, ":w /tmp/y.asm<CR>",
       editor_app::Path("/tmp/y.asm"), ""},
  };
  for (const Case& c : cases) {
    KeyEditor e("ab|c");
    // Set directly, without opening a file. A typed relative path is resolved against this file's
    // directory: sub/x.asm beside /work/x/main.asm becomes /work/x/sub/x.asm.
    e.document().path = c.file;
    e.type(c.command);
    EXPECT_EQ(e.status(), c.status) << c.name;
    if (c.saved) {
      ASSERT_EQ(e.app.save_outbox.size(), 1u) << c.name;
      EXPECT_EQ(e.app.pending_saves.size(), 1u) << c.name;
      EXPECT_EQ(e.app.pending_saves.begin()->second.target, *c.saved) << c.name;
    } else {
      EXPECT_TRUE(e.app.save_outbox.empty()) << c.name;
    }
  }
}

TEST(EditorCommands, WriteWhileASaveRunsIsRefused) {
  KeyEditor e("ab|c");
  e.document().path = editor_app::Path("/work/x/main.asm");
  // Nothing here completes the first write, so it still counts as running when the second one
  // arrives.
  e.type(":w /tmp/a<CR>:w /tmp/b<CR>");
  EXPECT_EQ(e.status(), "A save for this document is already running");
  EXPECT_EQ(e.app.status->tone, editor_app::kToneAttention);
}

TEST(GoToDefinition, FindsTheIdentifierAtOrJustBehindTheCaret) {
  struct Case {
    const char* marked;
    const char* word;  // nullptr: no request
  };
  // A caret just behind a word finds it before a space or at the end of the text, but not before a
  // minus sign: a|-b gives no request. The lookup does not cross a line break either, so a caret
  // at the start of the next line misses foo_bar2.
  for (const Case& c : {Case{"foo_b|ar2 x", "foo_bar2"}, Case{"foo_bar2| x", "foo_bar2"},
                        Case{"foo_bar2|", "foo_bar2"}, Case{"foo_bar2\n| x", nullptr},
                        Case{"foo_bar2\n|\n", nullptr}, Case{"a|-b", nullptr},
                        Case{"a | b", nullptr}, Case{"|", nullptr}}) {
    KeyEditor e(c.marked);
    // With this flag set gd raises a host request; the next test leaves it alone and gets a status
    // message instead.
    e.app.host_goes_to_definition = true;
    e.type("gd");
    if (c.word == nullptr) {
      EXPECT_FALSE(e.app.host_request.has_value()) << c.marked;
      continue;
    }
    ASSERT_TRUE(e.app.host_request.has_value()) << c.marked;
    const auto* request =
        std::get_if<editor_app::host_request::GoToDefinition>(&*e.app.host_request);
    ASSERT_NE(request, nullptr) << c.marked;
    EXPECT_EQ(request->word, c.word) << c.marked;
  }
}

TEST(GoToDefinition, WithoutAHostItOnlySaysSo) {
  KeyEditor e("fo|o");
  e.type("gd");
  EXPECT_FALSE(e.app.host_request.has_value());
  EXPECT_EQ(e.status(), "Go to Definition needs a project — open the file in Tollix");
  EXPECT_EQ(e.app.status->tone, editor_app::kToneAttention);
  EXPECT_EQ(e.shown(), "fo|o");
}

}  // namespace editor_commands_test
