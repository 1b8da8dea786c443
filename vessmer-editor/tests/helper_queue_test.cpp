// The helper's work queue, run in-process with a serving hook that holds each request until
// the test lets it finish.
#include "platform/src/files.hpp"
#include "vessmer-editor/src/fs_agent/helper/helper.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <set>
#include <thread>

namespace helper_queue_test {

using namespace fs_agent;
using namespace std::chrono_literals;

// Serving blocks until the test releases the request's id.
class Gate {
 public:
  // Runs on a worker thread. The id is recorded before blocking, so a test can see which requests
  // were taken while their answers are still held back.
  HelperOutcome serve(const HelperRequest& request) {
    std::unique_lock lock(mutex_);
    started_.push_back(request.id);
    changed_.notify_all();
    // The wait gives up the mutex, so other workers can enter and the test can release. An id
    // released beforehand passes at once, and ~0 lets every request through.
    changed_.wait(lock, [&] {
      return released_.contains(request.id) || released_.contains(~std::uint64_t{0});
    });
    if (request.id == kPanics) throw std::runtime_error("serving failed");
    return HelperPayload{HelperPayload::RepoRoot{}};
  }
  // Released ids are kept, so a release may come before its request is served. Workers waiting for
  // different ids share one condition variable, so waking a single one could pick the wrong one.
  void release(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    released_.insert(id);
    changed_.notify_all();
  }
  // The ids started so far, once at least `count` have started (or after a second).
  std::vector<std::uint64_t> started(std::size_t count) {
    // Gives up after 5 s and returns the shorter list, so a request that does not start shows as a
    // failed check and not as a hang. Ids come in the order in which serving began.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return started_.size() >= count; });
    return started_;
  }
  static constexpr std::uint64_t kPanics = 999;

 private:
  // Guards started_ and released_, which the workers and the test thread share.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint64_t> started_;
  std::set<std::uint64_t> released_;
};

// Requests differ in id and owner alone, so the order in which the queue serves them can be put
// down to those two.
HelperRequest request(std::uint64_t id, OwnerKey owner) {
  return HelperRequest{id, 0, owner,
                       RequestBody::for_path(HelperRequestKind::RepoRoot, fs_test::wp("/a"))};
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [sender, receiver] = platform::Channel<frame::AnswerFrame>::make();
    frames_ = sender;
    answers_ = std::move(receiver);
  }
  // The order matters: a worker held in the gate cannot notice that the queue is closed, so
  // everything is released before the joins, which would otherwise wait forever. The joins cannot
  // be left out, as destroying a joinable std::thread terminates the process.
  void TearDown() override {
    fs_helper::close_queue(*queue_);
    gate_.release(~std::uint64_t{0});
    for (auto& worker : workers_) worker.join();
  }
  // Kept out of SetUp so that a test can fill the queue first and know what the workers find when
  // they start.
  void start_workers() {
    for (int i = 0; i < fs_helper::kWorkers; ++i) {
      // The threads use gate_ and frames_ through this, so the fixture has to outlive them;
      // TearDown sees to that by joining.
      workers_.emplace_back([this] {
        fs_helper::worker_loop(queue_, frames_,
                               [this](const HelperRequest& r) { return gate_.serve(r); });
      });
    }
  }
  // Blocks until a frame arrives. A frame carries its bytes in two parts, head and tail, which
  // have to be joined in that order before they can be decoded.
  HelperAnswer next_answer() {
    auto sent = answers_.recv();
    EXPECT_TRUE(sent);
    wire::Bytes bytes = sent->head;
    bytes.insert(bytes.end(), sent->tail.begin(), sent->tail.end());
    frame::MemoryInput input(bytes);
    wire::Bytes body;
    auto answer = frame::read_answer(input, body);
    EXPECT_TRUE(answer);
    return std::get<HelperAnswer>(*answer);
  }
  bool answer_within(std::chrono::milliseconds wait) {
    // Nothing arrives while every request is held; a short look is enough to see that.
    std::this_thread::sleep_for(wait);
    // Looks once without blocking. An answer found here is taken off the channel and is lost to
    // next_answer.
    return answers_.try_recv().has_value();
  }

  std::shared_ptr<fs_helper::HelperQueue> queue_ = std::make_shared<fs_helper::HelperQueue>();
  fs_helper::Frames frames_;
  platform::Receiver<frame::AnswerFrame> answers_;
  Gate gate_;
  std::vector<std::thread> workers_;
};

const OwnerKey A{1, 1}, B{2, 1};

// Six requests are queued before the workers start: 1 and 2 take the two places A may hold and 6
// goes to B, so 3 has to wait although a worker is free.
TEST_F(Queue, OneOwnerHoldsAtMostTwoWorkers) {
  for (std::uint64_t id = 1; id <= 5; ++id)
    fs_helper::accept_request(*queue_, request(id, A), frames_);
  fs_helper::accept_request(*queue_, request(6, B), frames_);
  start_workers();
  auto started = gate_.started(3);
  // The wait above ends with the third start; this pause gives the fourth worker time to take 3 if
  // the limit did not hold.
  std::this_thread::sleep_for(100ms);
  started = gate_.started(3);
  EXPECT_EQ(std::set<std::uint64_t>(started.begin(), started.end()),
            (std::set<std::uint64_t>{1, 2, 6}));  // the fourth worker stays idle

  gate_.release(1);
  EXPECT_EQ(next_answer().id, 1u);
  started = gate_.started(4);
  ASSERT_EQ(started.size(), 4u);
  EXPECT_EQ(started[3], 3u);  // A's third starts only after one of A's first two finished
  for (std::uint64_t id : {2, 3, 4, 5, 6}) gate_.release(id);
  std::set<std::uint64_t> answered;
  for (int i = 0; i < 5; ++i) answered.insert(next_answer().id);
  // Compared as a set, since several workers finish at once and their answers may arrive in any
  // order.
  EXPECT_EQ(answered, (std::set<std::uint64_t>{2, 3, 4, 5, 6}));
  // 4 and 5 may be taken by two workers at once, which then reach the gate in either order.
  const auto all = gate_.started(6);
  // Checked with ASSERT because the iterators below reach four places into the list.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(std::vector<std::uint64_t>(all.begin(), all.begin() + 4),
            (std::vector<std::uint64_t>{started[0], started[1], started[2], 3}));
  EXPECT_EQ(std::set<std::uint64_t>(all.begin() + 4, all.end()), (std::set<std::uint64_t>{4, 5}));
}

TEST_F(Queue, OwnersAreServedRoundRobin) {
  // Two owners with three each: after the first two of each, they alternate.
  const OwnerKey C{3, 1}, D{4, 1};
  for (std::uint64_t id : {1, 2, 3}) fs_helper::accept_request(*queue_, request(id, C), frames_);
  for (std::uint64_t id : {11, 12, 13}) fs_helper::accept_request(*queue_, request(id, D), frames_);
  start_workers();
  auto started = gate_.started(4);
  EXPECT_EQ(std::set<std::uint64_t>(started.begin(), started.end()),
            (std::set<std::uint64_t>{1, 2, 11, 12}));
  // D now has one request running and C still has two, so the free worker must take 13 although 3
  // was queued earlier.
  gate_.release(11);
  EXPECT_EQ(next_answer().id, 11u);
  EXPECT_EQ(gate_.started(5).back(), 13u);
  gate_.release(1);
  EXPECT_EQ(next_answer().id, 1u);
  EXPECT_EQ(gate_.started(6).back(), 3u);
  for (std::uint64_t id : {2, 3, 12, 13}) gate_.release(id);
}

TEST_F(Queue, TheTwoHundredFiftySeventhWaitingRequestIsRefusedAtOnce) {
  start_workers();
  // Each of the four gets its own owner, because a single owner would occupy no more than two
  // workers.
  for (std::uint64_t id = 1; id <= 4; ++id) {
    fs_helper::accept_request(*queue_, request(id, OwnerKey{id, 0}), frames_);
  }
  // Has to be settled before the queue is filled: a request not yet taken by a worker would still
  // be waiting and bring the refusal one too early.
  ASSERT_EQ(gate_.started(4).size(), 4u);  // every worker is busy now
  for (std::uint64_t id = 100; id < 100 + fs_helper::kMaxWaiting; ++id) {
    // The ids spread over seven owners, so the limit is reached by the total and not by one
    // owner's share.
    fs_helper::accept_request(*queue_, request(id, OwnerKey{id % 7, 9}), frames_);
  }
  EXPECT_FALSE(answer_within(50ms));
  // The workers are all held in the gate, so this answer must come from accept_request itself and
  // not from serving.
  fs_helper::accept_request(*queue_, request(5000, A), frames_);
  HelperAnswer refusal = next_answer();
  EXPECT_EQ(refusal.id, 5000u);
  EXPECT_EQ(refusal.owner, A);
  EXPECT_EQ(refusal.subject, fs_test::wp("/a"));
  EXPECT_EQ(std::get<FsError>(refusal.outcome.error()),
            (FsError{HelperRequestKind::RepoRoot, fs_test::wp("/a"), FsErrorKind::HelperBusy,
                     std::nullopt, fs_helper::kBusyText}));
  // The waiting ones are still answered.
  for (std::uint64_t id = 1; id <= 4; ++id) gate_.release(id);
  for (std::uint64_t id = 100; id < 100 + fs_helper::kMaxWaiting; ++id) gate_.release(id);
  std::set<std::uint64_t> answered;
  // A set drops repeats, so the size below matches only if every accepted request was answered
  // under its own id.
  for (std::uint64_t i = 0; i < 4 + fs_helper::kMaxWaiting; ++i) answered.insert(next_answer().id);
  EXPECT_EQ(answered.size(), 4 + fs_helper::kMaxWaiting);
  EXPECT_FALSE(answered.contains(5000));
}

TEST_F(Queue, AFailureWhileServingAnswersInternalErrorAndTheWorkerGoesOn) {
  start_workers();
  // Releasing both ids first lets the requests run straight through the gate once a worker takes
  // them.
  gate_.release(Gate::kPanics);
  gate_.release(1);
  fs_helper::accept_request(*queue_, request(Gate::kPanics, A), frames_);
  HelperAnswer failed = next_answer();
  // The exception thrown in Gate::serve arrives as an ordinary error answer that still names the
  // request's kind and path.
  EXPECT_EQ(std::get<FsError>(failed.outcome.error()),
            (FsError{HelperRequestKind::RepoRoot, fs_test::wp("/a"), FsErrorKind::HelperInternal,
                     std::nullopt, fs_helper::kInternalText}));
  fs_helper::accept_request(*queue_, request(1, A), frames_);
  EXPECT_TRUE(next_answer().outcome.has_value());
}

TEST(SendAnswer, AnAnswerTooLargeToSendIsReplacedByItsFailure) {
  auto [frames, receiver] = platform::Channel<frame::AnswerFrame>::make();
  HelperAnswer answer;
  answer.id = 3;
  answer.owner = {4, 5};
  answer.kind = HelperRequestKind::Read;
  answer.subject = fs_test::wp("/big");
  // The content alone fills the limit of 536870912 bytes; the 27 bytes ahead of it bring the
  // message to 536870939, the number in the expected error text.
  answer.outcome = HelperPayload{
      HelperPayload::Read{fs_test::wp("/big"), {}, std::string(frame::kMaxBody, 'x')}};
  // 27 bytes of words, paths and metadata ahead of the content.
  fs_helper::send_answer(frames, std::move(answer));
  auto bytes = receiver.try_recv();
  ASSERT_TRUE(bytes);
  // The replacement fits in the head; a tail still holding the old content would follow it onto
  // the output.
  EXPECT_EQ(bytes->tail, "");
  frame::MemoryInput input(bytes->head);
  wire::Bytes body;
  auto sent = frame::read_answer(input, body);
  ASSERT_TRUE(sent);
  const HelperAnswer& replacement = std::get<HelperAnswer>(*sent);
  // The id, owner and subject are carried over from the answer that was dropped, so the requester
  // can tell which request failed.
  EXPECT_EQ(replacement.id, 3u);
  EXPECT_EQ(replacement.owner, (OwnerKey{4, 5}));
  EXPECT_EQ(replacement.subject, fs_test::wp("/big"));
  EXPECT_EQ(std::get<FsError>(replacement.outcome.error()),
            (FsError{HelperRequestKind::Read, fs_test::wp("/big"), FsErrorKind::AnswerNotSent,
                     std::nullopt,
                     "the answer could not be sent: the message claims to be 536870939 bytes"}));
}

// A file that holds fewer bytes than its answer announced leaves the frame part-way: the writer
// ends its output there, so the window sees the helper stop instead of waiting for the rest.
TEST(WriteAnswers, AFileEndingBeforeItsFrameEndsTheOutput) {
  auto made = platform::files::make_private_folder("helper-writer-test");
  ASSERT_TRUE(made);
  const std::string path = *made + "/f";
  // The temporary stream is flushed and closed at the end of this statement, so the ten bytes are
  // in the file before it is opened below.
  std::ofstream(path, std::ios::binary) << "ten bytes!";
  auto [frames, receiver] = platform::Channel<frame::AnswerFrame>::make();
  HelperAnswer answer;
  answer.kind = HelperRequestKind::Read;
  answer.subject = fs_test::wp(path);
  // The content stays empty because the bytes come from the FileTail below, whose length of 11 is
  // one more than the file holds.
  answer.outcome = HelperPayload{HelperPayload::Read{fs_test::wp(path), {}, {}}};
  fs_helper::send_answer(
      frames, answer,
      frame::FileTail{platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), 11});
  fs_helper::send_answer(frames, answer);  // never written
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The thread takes over the receiver; the lambda is mutable because moving a captured value out
  // changes the closure.
  std::thread writer([receiver = std::move(receiver), out = ends[1]]() mutable {
    fs_helper::write_answers(std::move(receiver), out);
  });
  frame::FdInput input(ends[0]);
  wire::Bytes body;
  // Returns once the output ends, since the eleventh byte never comes; if the writer kept its end
  // open, this read would block.
  auto first = frame::read_answer(input, body);
  // Joined before the ASSERT below, which leaves the test when it fails: destroying a std::thread
  // that is still joinable would terminate the process.
  writer.join();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "the message ended part-way");
  ::close(ends[0]);
  ::close(ends[1]);
  (void)platform::files::remove_tree(*made);
}

// The match is exact and case-sensitive and looks at the second element of argv alone. Arguments
// after it do not matter, while the same word in the first or third place does not count.
TEST(HelperInvocation, OnlyTheExactFirstArgumentCounts) {
  struct Case {
    std::vector<const char*> arguments;
    bool helper;
  };
  const Case cases[] = {
      {{"tollix", "--zqm-fs-helper"}, true},
      {{"tollix", "--zqm-fs-helper", "more"}, true},
      {{"tollix", "x", "--zqm-fs-helper"}, false},
      {{"tollix", "--ZQM-FS-HELPER"}, false},
      {{"tollix", "--zqm-fs-helperx"}, false},
      {{"tollix"}, false},
      {{"--zqm-fs-helper"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The elements are char*, as in the argv of main, hence the cast; the literals behind them
    // must not be written to.
    for (const char* a : c.arguments) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(fs_helper::is_helper_invocation(argv), c.helper) << c.arguments.back();
  }
}

}  // namespace helper_queue_test
