// The window's file access over a read client whose background half the test plays: what is
// refused comes straight back, a failed helper is forgiven on Refresh, answers ring and come
// back under the window's ids, and reads nobody waits for are abandoned.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vessmer-editor/src/app/io_events.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"
#include "vessmer-editor/src/program/file_access.hpp"
#include "vessmer-editor/tests/program/played_client.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace file_access_test {

using namespace std::chrono_literals;
using editor_app::EditorApp;
using editor_app::EditorMessage;

using program_test::Background;
using program_test::Played;
using program_test::played_client;

// Counts the bell's rings and lets the test wait for the next one.
class Rings {
 public:
  std::function<void()> wake() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_all();
    };
  }
  bool reach(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

const editor_app::FileAccessCompletion& completion_of(const EditorMessage& message) {
  const auto* event = std::get_if<editor_app::message::FileAccessEvent>(&message);
  EXPECT_NE(event, nullptr);
  return event->completion->value;
}

std::uint64_t only_pending_read(const EditorApp& app) {
  EXPECT_EQ(app.pending_reads.size(), 1u);
  return app.pending_reads.empty() ? 0 : app.pending_reads.begin()->first;
}

// A window's file access over a played client, the bell's rings counted.
struct Wired {
  explicit Wired(std::optional<std::string> failure = std::nullopt)
      : played(played_client(std::move(failure))), files(std::move(played.client)) {
    files.on_answers(rings.wake());
  }
  // Opens the path in the focused pane and routes its read; what was refused.
  std::vector<EditorMessage> open(const char* path) {
    editor_app::open_file(app, path);
    return files.route(app);
  }

  Rings rings;
  Played played;
  editor_program::FileAccess files;
  EditorApp app = app_fixture::window();
  Background& background = played.background;
};

TEST(FileAccess, RefusedReadsComeBackAtOnceUntilRefreshForgetsTheHelpersFailure) {
  Wired w("it would not start");
  auto refused = w.open("/src/prog.asm");
  ASSERT_EQ(refused.size(), 1u);
  const auto* failed = std::get_if<editor_app::file_access::ReadFailed>(&completion_of(refused[0]));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->request, only_pending_read(w.app));
  EXPECT_EQ(failed->text, "file browsing is unavailable: it would not start");
  EXPECT_TRUE(w.app.outbox.empty());
  EXPECT_FALSE(w.background.commands.try_recv().has_value());
  static_cast<void>(editor_app::update(w.app, std::move(refused[0])));

  w.app.forget_read_failure = true;
  EXPECT_TRUE(w.open("/src/prog.asm").empty());
  EXPECT_FALSE(w.app.forget_read_failure);
  EXPECT_EQ(wire_path::into_path(*w.background.submitted().body.path()), "/src/prog.asm");
  EXPECT_FALSE(w.files.idle());
}

TEST(FileAccess, AnAnswerRingsAndReturnsUnderTheWindowsRequestId) {
  Wired w;
  ASSERT_TRUE(w.open("/src/prog.asm").empty());
  const std::uint64_t request = only_pending_read(w.app);
  w.background.answer_not_found(w.background.submitted());
  ASSERT_TRUE(w.rings.reach(1));

  auto arrived = w.files.collect();
  ASSERT_EQ(arrived.size(), 1u);
  const auto* answered =
      std::get_if<editor_app::file_access::ReadAnswered>(&completion_of(arrived[0]));
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->answer.id, request);
  EXPECT_TRUE(w.files.idle());
  static_cast<void>(editor_app::update(w.app, std::move(arrived[0])));
  EXPECT_FALSE(w.app.pending_reads.contains(request));

  // Having looked, the next arrival rings again.
  ASSERT_TRUE(w.open("/src/other.asm").empty());
  w.background.answer_not_found(w.background.submitted());
  EXPECT_TRUE(w.rings.reach(2));
}

TEST(FileAccess, AReadOfAClosedTabIsAbandonedAndItsLateAnswerDropped) {
  Wired w;
  app_fixture::open_tab(w.app, app_fixture::add_document(w.app, std::nullopt));
  ASSERT_TRUE(w.open("/src/prog.asm").empty());
  const fs_agent::HelperRequest sent = w.background.submitted();
  static_cast<void>(editor_app::update(w.app, editor_app::message::CloseTab{w.app.tabs.active}));
  EXPECT_TRUE(w.app.pending_reads.empty());
  EXPECT_TRUE(w.files.route(w.app).empty());
  EXPECT_TRUE(w.files.idle());

  w.background.answer_not_found(sent);
  ASSERT_TRUE(w.rings.reach(1));
  EXPECT_TRUE(w.files.collect().empty());
}

}  // namespace file_access_test
