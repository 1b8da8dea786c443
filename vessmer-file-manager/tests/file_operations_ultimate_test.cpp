// A copy confirmed in the File Manager onto a C64 Ultimate stood in for by pyftpdlib on
// 127.0.0.1, each answer to the name question given through the panel's messages: Skip,
// Rename incoming with a blank name (the question stays) and then a real one, and Cancel. The
// device never offers Replace.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"
#include "vessmer-file-manager/tests/fm_loop.hpp"
#include "vessmer-file-manager/tests/ultimate_fixture.hpp"

namespace file_operations_ultimate_test {

using app::Side;
namespace message = app::message;

class OntoTheDevice : public fm_loop::FileManagerLoop {
 protected:
  void SetUp() override {
    ASSERT_EQ(standin.server.failure(), "");
    auto opened = ultimate_fixture::connect(standin);
    ASSERT_TRUE(opened) << opened.error().message;
    ultimate = *opened;
    router->register_provider(ultimate);
    platform::testing::write_text(standin.host_path("/notes.txt"), "kept bytes");
    auto device = router->location({ultimate->id(), "/"});
    ASSERT_TRUE(device);
    boot(std::nullopt, *device);
  }

  // Runs the loop as the workbench does, every approval granted and the queue ticked, until
  // `done` holds.
  bool until(const std::function<bool()>& done) {
    return settle([&] {
      while (auto request = app::next_host_request(fm())) {
        if (auto* asked = std::get_if<app::host_request::ApproveFileOperation>(&*request))
          app::answer_approval(fm(), asked->id, std::nullopt);
      }
      send(message::QueueTick{});
      return done();
    });
  }
  const std::optional<queue::ConflictQuestion>* question() {
    return queue::pending_question(*fm().queue);
  }
  bool asked() {
    return until([&] { return question() != nullptr && question()->has_value(); });
  }
  bool finished() {
    return until([&] { return !queue::is_active(*fm().queue); });
  }
  void copy_notes() {
    send(message::RowClicked{Side::Left, entry(root, "notes.txt")});
    send(message::TransferToOtherPane{Side::Left, 0});
    ASSERT_TRUE(fm().mutation_dialog.has_value());
    send(message::ConfirmMutation{});
  }
  std::string last_notice() { return fm().notices.empty() ? "" : fm().notices.back().text; }

  ultimate_fixture::FtpStandin standin;
  std::shared_ptr<ultimate::UltimateProvider> ultimate;
};

TEST_F(OntoTheDevice, EachAnswerToTheNameQuestion) {
  copy_notes();
  ASSERT_TRUE(asked());
  EXPECT_FALSE((*question())->replace_offered);
  send(message::AnswerConflict{queue::Skip{}});
  ASSERT_TRUE(finished());
  EXPECT_EQ(last_notice(), "Skipped 1 conflicting item(s).");
  EXPECT_EQ(platform::testing::read_text(standin.host_path("/notes.txt")), "kept bytes");

  copy_notes();
  ASSERT_TRUE(asked());
  send(message::ConflictNameChanged{"  "});
  send(message::AnswerConflict{queue::Rename{fm().conflict_name_input}});
  EXPECT_TRUE(fm().conflict_name_input.empty());
  // A blank name answers nothing: the question stays.
  send(message::QueueTick{});
  ASSERT_NE(question(), nullptr);
  EXPECT_TRUE(question()->has_value());
  send(message::ConflictNameChanged{"fresh.txt"});
  send(message::AnswerConflict{queue::Rename{fm().conflict_name_input}});
  ASSERT_TRUE(finished());
  EXPECT_EQ(fm().notices.back().level, 0) << last_notice();
  EXPECT_EQ(platform::testing::read_text(standin.host_path("/fresh.txt")), "notes\n");

  copy_notes();
  ASSERT_TRUE(asked());
  send(message::AnswerConflict{queue::Cancel{}});
  ASSERT_TRUE(finished());
  EXPECT_EQ(fm().queue->finished.front().state, queue::state_code(queue::Cancelled{}));
  EXPECT_EQ(platform::testing::read_text(standin.host_path("/notes.txt")), "kept bytes");
}

}  // namespace file_operations_ultimate_test
