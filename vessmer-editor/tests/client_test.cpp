// The read client's foreground half, with the test standing in for the supervisor: it takes
// the commands the client sends and posts the events the background threads would.
#include "vessmer-editor/src/fs_agent/client.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace client_test {

using namespace fs_agent;
using fs_test::wp;

// Holds the supervisor's end of both channels. A test takes commands from commands_ and posts to
// events_, all on one thread, so nothing happens between two calls that the test did not cause.
class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    // The command channel is made with a fixed capacity, which a test can fill by admitting reads
    // without draining them.
    auto [command_sender, command_receiver] = platform::Channel<ClientCommand>::make(kCommandQueue);
    auto [event_sender, event_receiver] = platform::Channel<ClientEvent>::make();
    commands_ = std::move(command_receiver);
    events_ = event_sender;
    ClientLinks links;
    links.commands = command_sender;
    links.events = std::move(event_receiver);
    client_ = std::make_unique<ReadClient>(std::move(links));
  }

  static RequestBody read(const std::string& path) {
    return RequestBody::for_path(HelperRequestKind::Read, wp(path));
  }
  std::uint64_t admit(OwnerKey owner, const std::string& path = "/a") {
    // On a refusal the test is marked as failed with its reason, and the largest 64-bit number
    // comes back, which cannot be confused with the small ids used here.
    auto admitted = admit_reads(*client_, owner, read(path));
    EXPECT_TRUE(admitted) << (admitted ? "" : fmt_admission_refusal(admitted.error()));
    return admitted ? *admitted : ~std::uint64_t{0};
  }
  // The requests the supervisor would receive now.
  std::vector<HelperRequest> drain() {
    std::vector<HelperRequest> out;
    // Takes what is there without waiting. Draining makes room in the command queue, but the reads
    // taken still count as in flight until they are answered.
    while (auto command = commands_.try_recv()) {
      out.push_back(std::get<ClientCommand::Submit>(command->value).request);
    }
    return out;
  }
  std::vector<std::uint64_t> drained_ids() {
    std::vector<std::uint64_t> ids;
    for (const auto& request : drain()) ids.push_back(request.id);
    return ids;
  }
  void post(ClientEvent event) { events_.send(std::move(event)); }
  // Only queues the answer. The client sees it at the next take_answers, which also sends waiting
  // reads into the place that was freed.
  void answer(std::uint64_t id) {
    post({ClientEvent::Answer{HelperAnswer{
        id, 0, {}, HelperRequestKind::Read, wp("/a"), HelperPayload{HelperPayload::Read{}}}}});
  }
  // Valid only for an answer that failed; on a successful one, error() may not be called.
  static const FsError& error_of(const HelperAnswer& answer) {
    return std::get<FsError>(answer.outcome.error());
  }

  // Resetting this receiver is how a test makes the supervisor disappear.
  platform::Receiver<ClientCommand> commands_;
  platform::Sender<ClientEvent> events_;
  std::unique_ptr<ReadClient> client_;
};

const OwnerKey A{1, 0}, B{2, 0};

// Ids come from one counter shared by all owners, so the second owner's first read gets 1 and not
// 0.
TEST_F(Client, IdsCountFromZeroAndRequestsCarryTheirWords) {
  EXPECT_EQ(admit(A, "/x"), 0u);
  EXPECT_EQ(admit(B, "/y"), 1u);
  auto sent = drain();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (HelperRequest{0, 0, A, read("/x")}));
  EXPECT_EQ(sent[1], (HelperRequest{1, 0, B, read("/y")}));
}

// Reads 0 to 7 fill the owner's places and read 8 waits. Answering 3 frees one of them, and the
// same take_answers call that returns the answer sends read 8.
TEST_F(Client, EightInFlightPerOwnerAndTheNinthWaits) {
  for (int i = 0; i < 9; ++i) admit(A);
  EXPECT_EQ(drained_ids(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(client_->waiting_count, 1u);
  answer(3);
  auto answers = take_answers(*client_);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].id, 3u);
  EXPECT_EQ(drained_ids(), (std::vector<std::uint64_t>{8}));
}

TEST_F(Client, AdmissionLimitsAtSixtyFourWaitingAndOneHundredTwentyEightInFlight) {
  // 128 in flight over 16 owners, as the supervisor takes them.
  for (std::uint64_t owner = 0; owner < 16; ++owner) {
    // Draining after each owner keeps the command queue from filling up, so the limit reached here
    // is the 128 in flight and not the queue's capacity.
    for (int i = 0; i < 8; ++i) admit(OwnerKey{100 + owner, 0});
    drain();
  }
  EXPECT_EQ(client_->in_flight_count, 128u);
  // 64 waiting, from owners never seen.
  for (std::uint64_t i = 0; i < 64; ++i) admit(OwnerKey{500 + i, 0});
  EXPECT_EQ(client_->waiting_count, 64u);
  // These owners have nothing in flight themselves; it is the shared limit that holds their reads
  // back.
  EXPECT_TRUE(drain().empty());

  auto refused = admit_reads(*client_, OwnerKey{999, 0}, read("/a"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(fmt_admission_refusal(refused.error()),
            "64 reads are already waiting to be sent, which is as many as this editor holds");
  const std::uint64_t next_before = client_->next_id;

  // With a place in flight free, a new owner's read is taken and sent at once...
  answer(0);
  (void)take_answers(*client_);
  auto sent = drain();
  ASSERT_EQ(sent.size(), 1u);  // the oldest waiting read took the freed place
  EXPECT_EQ(client_->waiting_count, 63u);
  answer(1);
  (void)take_answers(*client_);
  drain();
  EXPECT_EQ(client_->waiting_count, 62u);
  // The freed places went to older waiting reads, so both new reads have to wait and bring the
  // count from 62 back to 64.
  for (std::uint64_t i = 0; i < 2; ++i) admit(OwnerKey{600 + i, 0});
  EXPECT_EQ(client_->waiting_count, 64u);
  // ...but an owner that already waits is refused at 64 waiting.
  auto same_owner = admit_reads(*client_, OwnerKey{600, 0}, read("/a"));
  ASSERT_FALSE(same_owner);
  EXPECT_EQ(std::get<ReadRefusal::QueueFull>(same_owner.error().value).waiting, 64u);
  EXPECT_EQ(client_->next_id, next_before + 2);  // refusals use no id
}

// The waiting limit applies to reads that would have to wait. Owner A has ids 0 to 71, 8 in flight
// and 64 waiting, while B's read can be sent at once and is taken as id 72. Another read from A
// would have to wait and is refused.
TEST_F(Client, ANewOwnerIsTakenAtSixtyFourWaitingWhenItCanBeSent) {
  // 64 waiting behind one owner at its limit of 8.
  for (int i = 0; i < 8 + 64; ++i) admit(A);
  drain();
  EXPECT_EQ(client_->waiting_count, 64u);
  const std::uint64_t id = admit(B);
  EXPECT_EQ(drained_ids(), (std::vector<std::uint64_t>{id}));
  auto refused = admit_reads(*client_, A, read("/a"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(std::get<ReadRefusal::QueueFull>(refused.error().value).waiting, 64u);
}

TEST_F(Client, AFullCommandQueueTakesTheReadBackAndUsesItsId) {
  // 64 owners fill the command queue (the supervisor is slow), then 64 more wait.
  for (std::uint64_t i = 0; i < 64; ++i) admit(OwnerKey{i, 0});
  // The same owners again, each with only one read in flight. Neither in-flight limit is reached,
  // so these reads wait only because the command queue is full.
  for (std::uint64_t i = 0; i < 64; ++i) admit(OwnerKey{i, 0});
  EXPECT_EQ(client_->waiting_count, 64u);
  const std::uint64_t used = client_->next_id;
  // A new owner with places free in flight passes the first check and gets id 128, but the command
  // queue has no room. The read is taken back and refused, and unlike a refusal made beforehand it
  // has used up its id.
  auto refused = admit_reads(*client_, OwnerKey{999, 0}, read("/a"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(std::get<ReadRefusal::QueueFull>(refused.error().value).waiting, 64u);
  EXPECT_EQ(client_->next_id, used + 1);
  // No trace of the refused read may stay behind, or it would be counted for an id that the caller
  // was never given.
  EXPECT_FALSE(client_->queued.contains(used));

  // The read put back is sent before its owner's later ones once there is room.
  auto first = drain();
  ASSERT_EQ(first.size(), 64u);
  (void)take_answers(*client_);
  // No event was posted: calling take_answers after the queue was drained is enough to send the
  // waiting reads, beginning with the oldest, id 64.
  auto second = drained_ids();
  ASSERT_EQ(second.size(), 64u);
  EXPECT_EQ(second.front(), 64u);
}

// Freed places go to the waiting owners in turn, not by id alone. With two places, a1 and b1 are
// sent although a2 is older than b1. B then has nothing left, so the next two both go to A.
TEST_F(Client, FairDispatchWhenPlacesFree) {
  for (std::uint64_t owner = 0; owner < 16; ++owner) {
    for (int i = 0; i < 8; ++i) admit(OwnerKey{100 + owner, 0});
    drain();
  }
  const std::uint64_t a1 = admit(A), a2 = admit(A), a3 = admit(A), b1 = admit(B);
  EXPECT_TRUE(drain().empty());
  answer(0);
  answer(1);
  (void)take_answers(*client_);
  EXPECT_EQ(drained_ids(), (std::vector<std::uint64_t>{a1, b1}));
  answer(2);
  answer(3);
  (void)take_answers(*client_);
  EXPECT_EQ(drained_ids(), (std::vector<std::uint64_t>{a2, a3}));
}

// An abandoned read is answered by the call itself, and a second call for the same id finds
// nothing. A read in flight keeps its place until the helper is done with it, because the helper
// is still working on it.
TEST_F(Client, AbandoningWaitingAndInFlightReads) {
  for (int i = 0; i < 9; ++i) admit(A);
  drain();
  // Waiting: answered at once, never sent.
  auto waiting = abandon_reads(*client_, 8);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(error_of(*waiting).kind, FsErrorKind::NoLongerWanted);
  EXPECT_EQ(error_of(*waiting).message, kNoLongerWantedText);
  EXPECT_EQ(error_of(*waiting).path, wp("/a"));
  EXPECT_FALSE(abandon_reads(*client_, 8));
  EXPECT_EQ(client_->waiting_count, 0u);
  // In flight: answered at once; the helper's later answer is dropped but frees the place.
  auto flying = abandon_reads(*client_, 2);
  ASSERT_TRUE(flying);
  EXPECT_FALSE(abandon_reads(*client_, 2));
  answer(2);
  answer(12345);  // unknown id
  EXPECT_TRUE(take_answers(*client_).empty());
  // 7 and not 6: the late answer to read 2 frees one place, and the answer with the unknown id
  // must not free another.
  EXPECT_EQ(client_->in_flight_count, 7u);
}

// Only failures without a successful start between them count. After one and two a start resets
// the count, so three and four make two failures and five makes the third. The failure keeps the
// last message, and admissions are refused with it until clear_failure is called.
TEST_F(Client, ThirdFailedStartInARowLeavesTheClientFailed) {
  admit(A);
  admit(B);
  drain();
  post({ClientEvent::HelperStartFailed{"one"}});
  post({ClientEvent::HelperStartFailed{"two"}});
  post({ClientEvent::HelperStarted{}});
  post({ClientEvent::HelperStartFailed{"three"}});
  post({ClientEvent::HelperStartFailed{"four"}});
  (void)take_answers(*client_);
  EXPECT_FALSE(client_->failure);
  post({ClientEvent::HelperStartFailed{"five"}});
  (void)take_answers(*client_);
  ASSERT_TRUE(client_->failure);
  EXPECT_EQ(*client_->failure, "five");
  auto refused = admit_reads(*client_, A, read("/a"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(fmt_admission_refusal(refused.error()), "file browsing is unavailable: five");
  clear_failure(*client_);
  EXPECT_TRUE(admit_reads(*client_, A, read("/a")));
}

// The third failure answers the reads still waiting, ids 8 to 10, with its message. The 8 already
// in flight are not answered here, which is why exactly 3 answers come back.
TEST_F(Client, WaitingReadsFailInIdOrderOnceTheClientIsFailed) {
  for (int i = 0; i < 8; ++i) admit(A);
  drain();
  const std::uint64_t w1 = admit(A), w2 = admit(A), w3 = admit(A);
  for (int i = 0; i < 3; ++i) post({ClientEvent::HelperStartFailed{"gone"}});
  auto answers = take_answers(*client_);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ((std::vector<std::uint64_t>{answers[0].id, answers[1].id, answers[2].id}),
            (std::vector<std::uint64_t>{w1, w2, w3}));
  for (const auto& a : answers) {
    EXPECT_EQ(error_of(a).kind, FsErrorKind::HelperUnavailable);
    EXPECT_EQ(error_of(a).message, "gone");
  }
}

// Written links a read to the helper it went to, so losing helper 1 fails read 0 but leaves read 1
// with helper 2. Read 2 is reported as written to helper 1 only after the loss, so it has to fail
// on that event, as no other would come for it.
TEST_F(Client, LostHelperFailsItsReadsInFlight) {
  admit(A);
  admit(A);
  admit(B);
  drain();
  post({ClientEvent::Written{0, 1}});
  post({ClientEvent::Written{1, 2}});
  post({ClientEvent::HelperLost{1, kHelperStoppedText}});
  post({ClientEvent::Written{2, 1}});  // written to helper 1 after its loss was processed
  auto answers = take_answers(*client_);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].id, 0u);
  EXPECT_EQ(error_of(answers[0]).kind, FsErrorKind::HelperStopped);
  EXPECT_EQ(error_of(answers[0]).message, kHelperStoppedText);
  EXPECT_EQ(answers[1].id, 2u);
  EXPECT_EQ(error_of(answers[1]).message, kStoppedBeforeAnswerText);
  EXPECT_TRUE(client_->queued.contains(1));  // still in flight on helper 2
  post({ClientEvent::ReadFailed{1, FsErrorKind::HelperStopped, "Broken pipe (os error 32)"}});
  answers = take_answers(*client_);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(error_of(answers[0]).message, "Broken pipe (os error 32)");
  // Each of the three failures gave its place back; one left behind would lower the limit for
  // good.
  EXPECT_EQ(client_->in_flight_count, 0u);
}

TEST_F(Client, AGoneSupervisorFailsEveryWaitingRead) {
  commands_.reset();
  // The read is still admitted, because the client only learns that the supervisor is gone when it
  // tries to send. The caller gets the failure as an answer, and from then on new reads are
  // refused outright.
  auto admitted = admit_reads(*client_, A, read("/a"));
  ASSERT_TRUE(admitted);
  auto answers = take_answers(*client_);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(error_of(answers[0]).kind, FsErrorKind::HelperUnavailable);
  EXPECT_EQ(error_of(answers[0]).message, kSupervisorGoneText);
  auto refused = admit_reads(*client_, A, read("/a"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(fmt_admission_refusal(refused.error()),
            "file browsing is unavailable: the read helper's supervisor is gone");
}

}  // namespace client_test
