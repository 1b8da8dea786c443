/*
 * Runs small bodies on background threads through jobs::start and checks what the receiving slot
 * reports about them. A start hands back a slot and a refusal; the body sends values through its
 * Sender, and the test thread takes them with jobs::collect or the slot's own try_receive.
 * Promises and futures hold a body at a known point, so the order of sending and receiving does
 * not rest on timing. The count of running jobs spans tests, which is why the settle test first
 * waits for earlier jobs to end.
 */
#include "tollix/src/jobs/jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace jobs_test {

using namespace std::chrono_literals;

// Polls as the tick would until the slot is emptied or two seconds pass.
template <class T>
jobs::Received<T> collect_within(jobs::Slot<T>& slot) {
  // The deadline is looked at only after a poll, so the slot is polled at least once, and a job
  // that never answers yields an Empty result for the caller's checks instead of hanging the run.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  for (;;) {
    jobs::Received<T> got = jobs::collect(slot);
    if (got.poll != jobs::Poll::Empty || std::chrono::steady_clock::now() > deadline) return got;
    std::this_thread::sleep_for(1ms);
  }
}

TEST(JobFrame, OneAnswerEmptiesTheSlot) {
  auto [slot, refused] =
      jobs::start<std::string>([](const jobs::Sender<std::string>& out) { out.send("built"); });
  ASSERT_FALSE(refused);
  ASSERT_TRUE(slot);
  const jobs::Received<std::string> got = collect_within(slot);
  EXPECT_EQ(got.poll, jobs::Poll::Answer);
  EXPECT_EQ(got.value, "built");
  EXPECT_FALSE(slot);
  // An absent slot is one test and no answer.
  EXPECT_EQ(jobs::collect(slot).poll, jobs::Poll::Empty);
}

TEST(JobFrame, ABodyThatThrowsOrReturnsWithoutSendingClosesTheChannelEmpty) {
  auto [thrown, r1] =
      jobs::start<int>([](const jobs::Sender<int>&) { throw std::runtime_error("disk on fire"); });
  auto [silent, r2] = jobs::start<int>([](const jobs::Sender<int>&) {});
  ASSERT_FALSE(r1);
  ASSERT_FALSE(r2);
  // Pointers let collect empty the original slots, which the last check in the loop looks at.
  for (jobs::Slot<int>* slot : {&thrown, &silent}) {
    const jobs::Received<int> got = collect_within(*slot);
    EXPECT_EQ(got.poll, jobs::Poll::Closed);
    EXPECT_FALSE(got.value);
    // Emptied: a new start of the same kind is allowed.
    EXPECT_FALSE(*slot);
  }
}

TEST(JobFrame, AWaitingChannelKeepsTheSlot) {
  std::promise<void> go;
  auto [slot, refused] =
      jobs::start<int>([ready = go.get_future().share()](const jobs::Sender<int>& out) {
        ready.wait();
        out.send(7);
      });
  ASSERT_FALSE(refused);
  // The body cannot pass its wait before go is set, so this poll must find an open channel with
  // nothing in it. Empty here must leave the slot in place, or the later answer would be lost.
  EXPECT_EQ(jobs::collect(slot).poll, jobs::Poll::Empty);
  EXPECT_TRUE(slot);
  go.set_value();
  EXPECT_EQ(collect_within(slot).value, 7);
}

TEST(JobFrame, AReplacedJobsLateAnswerGoesNowhere) {
  std::promise<void> go;
  std::promise<bool> sent;
  auto [slot, r1] =
      jobs::start<int>([ready = go.get_future().share(), &sent](const jobs::Sender<int>& out) {
        ready.wait();
        // The result of send travels back through a promise, because only the job's thread learns
        // whether anyone could still receive the value.
        sent.set_value(out.send(1));
      });
  ASSERT_FALSE(r1);
  auto [newer, r2] = jobs::start<int>([](const jobs::Sender<int>& out) { out.send(2); });
  ASSERT_FALSE(r2);
  slot = std::move(newer);  // the older receiving end is dropped
  // The body is released only after its slot was replaced. Released earlier, it could send while
  // the old receiving end still existed, and the false expected below would depend on timing.
  go.set_value();
  EXPECT_FALSE(sent.get_future().get());
  const jobs::Received<int> got = collect_within(slot);
  EXPECT_EQ(got.value, 2);
}

TEST(JobFrame, ProgressAndTheAnswerOfOneBurstArriveInOrderInOneTick) {
  std::promise<void> done;
  auto [slot, refused] = jobs::start<int>([&done](const jobs::Sender<int>& out) {
    for (int i = 1; i <= 5; ++i) out.send(i);
    done.set_value();
  });
  ASSERT_FALSE(refused);
  // done is set after the fifth send, so once this wait ends all five values have been sent and
  // the loop needs no sleeping or retrying.
  done.get_future().wait();
  // One tick drains what has arrived; the channel closes only after the last value.
  std::vector<int> seen;
  for (;;) {
    ASSERT_TRUE(slot);
    jobs::Received<int> got = slot->try_receive();
    // After the fifth value the poll may be Empty or Closed, depending on whether the thread has
    // finished; either ends the loop.
    if (got.poll != jobs::Poll::Answer) break;
    seen.push_back(*got.value);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(JobFrame, ARefusedThreadLeavesNoSlotAndNeverRunsTheBody) {
  std::atomic<bool> ran = false;
  jobs::refuse_next_spawn_for_tests("Resource temporarily unavailable");
  auto [slot, refused] = jobs::start<int>([&ran](const jobs::Sender<int>&) { ran = true; });
  EXPECT_EQ(refused, "Resource temporarily unavailable");
  EXPECT_FALSE(slot);
  // A body that ran in spite of the refusal would need a moment to set the flag; without this
  // pause the check below could pass too early.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(ran);
  // Only the one start was refused.
  auto [next, again] = jobs::start<int>([](const jobs::Sender<int>& out) { out.send(1); });
  EXPECT_FALSE(again);
  EXPECT_EQ(collect_within(next).value, 1);
}

// The program's end waits for running jobs: a job counts as running until what it holds is gone,
// and a refused start counts as none.
TEST(JobFrame, SettleWaitsForRunningJobsAndWhatTheyHold) {
  ASSERT_TRUE(jobs::settle(10s)) << "an earlier test's job still runs";
  struct Held {
    std::atomic<bool>* gone;
    explicit Held(std::atomic<bool>* flag) : gone(flag) {}
    // The source gives up its flag, so moving the capture into the job does not set gone when the
    // emptied original is destroyed; only the last owner does.
    Held(Held&& other) noexcept : gone(std::exchange(other.gone, nullptr)) {}
    ~Held() {
      if (gone) {
        // The delay widens the gap between the body's return and the end of its captures. A settle
        // that counted only the body would come back with gone still false.
        std::this_thread::sleep_for(20ms);
        *gone = true;
      }
    }
  };
  std::atomic<bool> gone = false;
  std::promise<void> release;
  auto [slot, refused] = jobs::start<int>(
      [held = Held(&gone), wait = release.get_future()](const jobs::Sender<int>& out) mutable {
        wait.wait();
        out.send(1);
      });
  ASSERT_FALSE(refused);
  EXPECT_FALSE(jobs::settle(30ms));
  release.set_value();
  EXPECT_TRUE(jobs::settle(10s));
  EXPECT_TRUE(gone) << "the job's captures outlived its count";

  jobs::refuse_next_spawn_for_tests("no threads");
  EXPECT_TRUE(jobs::start<int>([](const jobs::Sender<int>&) {}).second);
  // With no time to wait, this succeeds only if the refused start left nothing in the count.
  EXPECT_TRUE(jobs::settle(0ms));
}

}  // namespace jobs_test
