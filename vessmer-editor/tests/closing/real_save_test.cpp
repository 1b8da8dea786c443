// Closing while the real save agent writes into a private folder: nothing closes before the
// write has been collected, and then the waiting close goes ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/closing.hpp"
#include "vessmer-editor/src/io/agent_bridge.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/src/save_agent/save_agent.hpp"
#include "vessmer-editor/tests/closing/support.hpp"

namespace closing_test {
namespace real_save_test {

using app_fixture::TempFolder;

// The host's side of saving: jobs go to the agent, finished writes come back as messages.
class SavingHost {
 public:
  // Jobs are taken out of the app and its outbox is cleared before the loop, so a second call
  // cannot start the same job twice. Nothing is collected here, so the app learns of no result
  // from this call.
  void drain(EditorApp& app) {
    auto jobs = std::move(app.save_outbox);
    app.save_outbox.clear();
    for (auto& job : jobs) {
      // The id must be read before the job is moved into the request on the next line.
      const std::uint64_t id = job.id;
      auto started = save_agent::start_write(agent_, editor_io::save_request(std::move(job)));
      ASSERT_TRUE(started.has_value());
      // The agent reports a finished write by its own id, while SaveFinished needs the editor's
      // job id, so this entry links the two until the write is delivered.
      running_[*started] = id;
    }
  }
  // Delivers writes until none is running; false on time-out.
  bool settle(EditorApp& app) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      // Draining again on each round picks up saves that an update below has queued, which is why
      // success also requires an empty outbox.
      drain(app);
      for (auto& write : save_agent::collect_finished(agent_)) {
        const auto found = running_.find(write.save_id);
        if (found == running_.end()) continue;
        const std::uint64_t job = found->second;
        // The entry goes before the app is told, so the map holds only writes whose results are
        // still to be delivered.
        running_.erase(found);
        auto payload = std::make_shared<FileAccessPayload>(FileAccessPayload{
            file_access::SaveFinished{job, editor_io::editor_outcome(std::move(write.outcome))}});
        static_cast<void>(update(app, message::FileAccessEvent{payload}));
      }
      if (running_.empty() && app.save_outbox.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  save_agent::SaveAgent agent_ = save_agent::new_agent();
  std::map<std::uint64_t, std::uint64_t> running_;  // save id -> editor job id
};

TEST(RealSave, ClosingATabWaitsForItsSaveThenCloses) {
  TempFolder folder("tollix-closing-test");
  EditorApp app = window("first");
  const DocumentId doc = add_document(app, folder / "main.c", "int x;\n");
  const TabId tab = open_tab(app, doc);
  edit(app, doc, "// kept\n");
  SavingHost host;

  // The edit made the document unsaved, so the request raises a question and both tabs stay: the
  // window's own and the one opened here.
  static_cast<void>(request_close(app, close_target::Tab{tab}));
  ASSERT_TRUE(question_is<pending_question::CloseOf>(app));
  EXPECT_EQ(app.tabs.tabs.size(), 2u);

  static_cast<void>(update(app, message::PromptSave{}));
  host.drain(app);
  // This does not depend on how fast the agent is. Even if the file is already written, the app
  // hears of it only through settle.
  EXPECT_EQ(app.tabs.tabs.size(), 2u) << "nothing closes before the write is collected";
  EXPECT_TRUE(app.documents.contains(doc));

  ASSERT_TRUE(host.settle(app));
  EXPECT_FALSE(app.tabs.index_of(tab).has_value());
  EXPECT_FALSE(app.documents.contains(doc));
  EXPECT_EQ(folder.read("main.c"), "// kept\nint x;\n");
}

TEST(RealSave, QuitWhileASaveRunsIsRefusedUntilItFinished) {
  TempFolder folder("tollix-closing-test");
  EditorApp app = window("x", folder / "notes.txt");
  app.host_closes_window = true;
  app.persist_mode = 2;
  edit(app, 1, "draft ");
  SavingHost host;
  static_cast<void>(editor_io::save_document_of_pane(app, nullptr));
  // The write is started but not collected, so for the app the save is still running during the
  // whole refusal below.
  host.drain(app);

  static_cast<void>(request_window_close(app, true));
  ASSERT_TRUE(question_is<pending_question::Close>(app)) << "the text is not on disk yet";
  // Even discarding does not get past a running save: the quit is refused with a status text, and
  // neither a host request nor a dirty config is left behind.
  static_cast<void>(update(app, message::PromptDiscard{}));
  EXPECT_FALSE(app.host_request.has_value());
  EXPECT_FALSE(app.config_dirty) << "nothing is persisted while refused";
  ASSERT_TRUE(app.status.has_value());
  EXPECT_EQ(app.status->text,
            "A save is still running \u2014 try closing again once it has finished");

  ASSERT_TRUE(host.settle(app));
  EXPECT_EQ(folder.read("notes.txt"), "draft x");
  // The same request now passes without a question, because the saved text matches the document
  // and no write is outstanding.
  static_cast<void>(request_window_close(app, true));
  EXPECT_FALSE(app.pending_close.has_value());
  EXPECT_TRUE(request_is<host_request::Quit>(app));
  EXPECT_TRUE(app.config_dirty);
}

}  // namespace real_save_test
}  // namespace closing_test
