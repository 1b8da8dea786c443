// The Open and folder dialogs and the answers of the Open and Save As dialogs.
#include "vessmer-editor/src/app/messages/dialogs.hpp"
#include "vessmer-editor/src/app/external_write.hpp"
#include "vessmer-editor/tests/messages/support.hpp"

namespace messages_test {
namespace dialogs_test {

// Runs the open and folder dialogs against prepared answers, then feeds picked and cancelled
// answers to an app window as messages. The dialog test shows that each run opens one dialog and
// yields one message, with no path when cancelled. The other tests start from the message itself
// and check where the file goes: tabs, queued reads, the pending question, the status line and
// focus. A cancelled answer must leave the window or document as it was.
TEST(Dialogs, EachAnswersWithExactlyOneMessage) {
  const struct {
    const char* what;
    bool folder;
    std::vector<std::filesystem::path> answer;
  } cases[] = {
      {"open, cancelled", false, {}},
      {"open, picked", false, {"/home/me/demo.s"}},
      {"folder, cancelled", true, {}},
      {"folder, picked", true, {"/home/me/project"}},
  };
  for (const auto& c : cases) {
    LoopRunner loop;
    loop.answer = c.answer;
    const auto messages = loop.run(c.folder ? folder_dialog() : open_dialog());
    ASSERT_EQ(loop.dialogs.size(), 1u) << c.what;
    EXPECT_EQ(loop.dialogs[0].kind,
              c.folder ? toolkit::PickKind::Folder : toolkit::PickKind::OpenFile);
    EXPECT_EQ(loop.dialogs[0].title, "");
    EXPECT_FALSE(loop.dialogs[0].start_folder.has_value());
    ASSERT_EQ(messages.size(), 1u) << c.what;
    // std::get throws when the message is of the other kind, so this also checks which message the
    // dialog sent.
    const std::optional<Path> got = c.folder ? std::get<message::RootFolderPicked>(messages[0]).path
                                             : std::get<message::OpenPicked>(messages[0]).path;
    EXPECT_EQ(got, c.answer.empty() ? std::nullopt : std::optional(c.answer[0])) << c.what;
  }
}

std::size_t reads(const EditorApp& app) {
  return app.outbox.size();
}

TEST(OpenPicked, CancelledChangesNothing) {
  EditorApp app = window("kept");
  const std::size_t tabs = app.tabs.tabs.size();
  EXPECT_TRUE(step(app, message::OpenPicked{std::nullopt}).is_none());
  EXPECT_EQ(app.tabs.tabs.size(), tabs);
  EXPECT_EQ(reads(app), 0u);
  EXPECT_FALSE(app.pending_close.has_value());
  EXPECT_FALSE(app.status.has_value());
}

TEST(OpenPicked, WhereThePickedFileGoes) {
  const Path picked = "/home/me/new.s";
  struct Case {
    const char* what;
    // A std::function, because the last setup captures the picked path and so cannot be a plain
    // function pointer.
    std::function<void(EditorApp&)> setup;
    std::size_t tabs;                  // after
    std::optional<std::size_t> reads;  // queued; focusing a copy may check its file
    bool asks;                         // the save-changes question for the path
  };
  // Each window starts with one tab: a host tab plus the new file's tab makes three, while a copy
  // already open keeps the count at two.
  const std::vector<Case> cases{
      {"a clean buffer is replaced", [](EditorApp&) {}, 1, 1, false},
      {"unsaved work asks first",
       [](EditorApp& a) {
         auto* text = focused_document_mut(a).text();
         ASSERT_TRUE(text->replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "x"));
       },
       1, 0, true},
      {"a reference page keeps its pane",
       [](EditorApp& a) { focused_document_mut(a).page_name = "Manual"; }, 2, 1, false},
      {"a host tab gets a tab beside it",
       [](EditorApp& a) { static_cast<void>(open_host_tab(a, "fm", "File Manager")); }, 3, 1,
       false},
      {"an open copy is focused",
       [&](EditorApp& a) {
         open_tab(a, picked);
         // Moves focus off the copy, so that picking the file has to bring it back.
         a.tabs.activate(0);
       },
       2, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EditorApp app = window("text");
    c.setup(app);
    run(app, message::OpenPicked{picked});
    EXPECT_EQ(app.tabs.tabs.size(), c.tabs) << c.what;
    if (c.reads) {
      EXPECT_EQ(reads(app), *c.reads) << c.what;
    }
    // Another kind of pending question gives null here, and counts as not asked.
    const auto* asked =
        app.pending_close ? std::get_if<pending_question::Open>(&*app.pending_close) : nullptr;
    EXPECT_EQ(asked != nullptr, c.asks) << c.what;
    if (asked) {
      EXPECT_EQ(asked->path, picked);
    }
  }
  // The table counts tabs but not focus, so the open copy is run once more to see that it ends up
  // focused.
  EditorApp app = window("text");
  open_tab(app, picked);
  app.tabs.activate(0);
  run(app, message::OpenPicked{picked});
  EXPECT_EQ(focused_document_path(app), picked);
}

TEST(OpenPicked, LeasedPathIsRefused) {
  EditorApp app = window("text");
  external_write::set_leases(app, {"/mnt/disk"});
  run(app, message::OpenPicked{Path("/mnt/disk/game.prg")});
  ASSERT_TRUE(app.status.has_value());
  EXPECT_EQ(app.status->text,
            "File Manager is changing this path; try again when the transfer finishes");
  EXPECT_EQ(app.status->tone, kToneAttention);
  // The refusal comes before any work: nothing is queued and no tab is added for a file under the
  // leased folder.
  EXPECT_EQ(reads(app), 0u);
  EXPECT_EQ(app.tabs.tabs.size(), 1u);
}

TEST(SaveAsPicked, CancelledLeavesTheDocumentAlone) {
  EditorApp app = window("draft");
  // The title is taken first, since a cancel must leave the untitled document with the same name.
  const std::string title = document_title(focused_document(app));
  run(app, message::SaveAsPicked{std::nullopt, nullptr});
  EXPECT_FALSE(focused_document(app).path.has_value());
  EXPECT_EQ(document_title(focused_document(app)), title);
  EXPECT_TRUE(app.save_outbox.empty());
  EXPECT_TRUE(app.pending_saves.empty());
}

}  // namespace dialogs_test
}  // namespace messages_test
