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
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using fs_agent::ClientCommand;
using fs_agent::ClientEvent;

// The client's supervisor and reader threads, as the test plays them.
struct Background {
  fs_agent::Receiver<ClientCommand> commands;
  fs_agent::Sender<ClientEvent> events;
  fs_agent::Receiver<fs_agent::HelperProcess> retired;

  // The next read the client handed to its supervisor.
  fs_agent::HelperRequest submitted() {
    auto command = commands.try_recv();
    EXPECT_TRUE(command.has_value());
    if (!command) return {};
    const auto* submit = std::get_if<ClientCommand::Submit>(&command->value);
    EXPECT_NE(submit, nullptr);
    return submit ? submit->request : fs_agent::HelperRequest{};
  }
  void answer_not_found(const fs_agent::HelperRequest& request) {
    events.send(ClientEvent{ClientEvent::Answer{fs_agent::failure_answer(
        request.id, request.generation, request.owner, request.body.kind, *request.body.path(),
        fs_agent::FsErrorKind::NotFound, "No such file or directory (os error 2)")}});
  }
};

struct Played {
  std::unique_ptr<fs_agent::ReadClient> client;
  Background background;
};

Played played_client(std::optional<std::string> failure = std::nullopt) {
  auto [command_sender, command_receiver] =
      fs_agent::Channel<ClientCommand>::make(fs_agent::kCommandQueue);
  auto [event_sender, event_receiver] = fs_agent::Channel<ClientEvent>::make();
  auto [retire_sender, retire_receiver] = fs_agent::Channel<fs_agent::HelperProcess>::make();
  fs_agent::ClientLinks links;
  links.commands = command_sender;
  links.events = std::move(event_receiver);
  links.retirement = retire_sender;
  links.failure = std::move(failure);
  return {std::make_unique<fs_agent::ReadClient>(std::move(links)),
          {std::move(command_receiver), event_sender, std::move(retire_receiver)}};
}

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
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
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

TEST(FileAccess, RefusedReadsComeBackAtOnceUntilRefreshForgetsTheHelpersFailure) {
  auto [client, background] = played_client("it would not start");
  editor_program::FileAccess files(std::move(client));
  EditorApp app = app_fixture::window();

  editor_app::open_file(app, "/src/prog.asm");
  const std::uint64_t request = only_pending_read(app);
  auto refused = files.route(app);
  ASSERT_EQ(refused.size(), 1u);
  const auto* failed = std::get_if<editor_app::file_access::ReadFailed>(&completion_of(refused[0]));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->request, request);
  EXPECT_EQ(failed->text, "file browsing is unavailable: it would not start");
  EXPECT_TRUE(app.outbox.empty());
  EXPECT_FALSE(background.commands.try_recv().has_value());
  static_cast<void>(editor_app::update(app, std::move(refused[0])));

  app.forget_read_failure = true;
  editor_app::open_file(app, "/src/prog.asm");
  EXPECT_TRUE(files.route(app).empty());
  EXPECT_FALSE(app.forget_read_failure);
  EXPECT_EQ(wire_path::into_path(*background.submitted().body.path()), "/src/prog.asm");
  EXPECT_FALSE(files.idle());
}

TEST(FileAccess, AnAnswerRingsAndReturnsUnderTheWindowsRequestId) {
  Rings rings;
  auto [client, background] = played_client();
  editor_program::FileAccess files(std::move(client));
  files.on_answers(rings.wake());
  EditorApp app = app_fixture::window();

  editor_app::open_file(app, "/src/prog.asm");
  const std::uint64_t request = only_pending_read(app);
  ASSERT_TRUE(files.route(app).empty());
  background.answer_not_found(background.submitted());
  ASSERT_TRUE(rings.reach(1));

  auto arrived = files.collect();
  ASSERT_EQ(arrived.size(), 1u);
  const auto* answered =
      std::get_if<editor_app::file_access::ReadAnswered>(&completion_of(arrived[0]));
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->answer.id, request);
  EXPECT_TRUE(files.idle());
  static_cast<void>(editor_app::update(app, std::move(arrived[0])));
  EXPECT_FALSE(app.pending_reads.contains(request));

  // Having looked, the next arrival rings again.
  editor_app::open_file(app, "/src/other.asm");
  ASSERT_TRUE(files.route(app).empty());
  background.answer_not_found(background.submitted());
  EXPECT_TRUE(rings.reach(2));
}

TEST(FileAccess, AReadOfAClosedTabIsAbandonedAndItsLateAnswerDropped) {
  Rings rings;
  auto [client, background] = played_client();
  editor_program::FileAccess files(std::move(client));
  files.on_answers(rings.wake());
  EditorApp app = app_fixture::window();
  app_fixture::open_tab(app, app_fixture::add_document(app, std::nullopt));

  editor_app::open_file(app, "/src/prog.asm");
  ASSERT_TRUE(files.route(app).empty());
  const fs_agent::HelperRequest sent = background.submitted();
  static_cast<void>(editor_app::update(app, editor_app::message::CloseTab{app.tabs.active}));
  EXPECT_TRUE(app.pending_reads.empty());
  EXPECT_TRUE(files.route(app).empty());
  EXPECT_TRUE(files.idle());

  background.answer_not_found(sent);
  ASSERT_TRUE(rings.reach(1));
  EXPECT_TRUE(files.collect().empty());
}

}  // namespace
