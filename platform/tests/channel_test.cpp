// The channel between threads: what a receive that does not wait for ever tells apart (a value,
// nothing yet, the time running out, every sender gone), and the values still queued when the
// last sender goes; several values sent at once, everything queued taken at once, and a
// channel used again for its next answer.
#include "platform/src/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace channel_test {

using namespace std::chrono_literals;
using platform::Channel;
using platform::RecvError;

TEST(Channel, ReceivesThatDoNotWaitTellEmptyTimedOutAndClosedApart) {
  // What try_recv and a short recv_for answer with the channel in each state.
  const struct {
    const char* state;
    bool queued;
    bool senders_gone;
    std::expected<int, RecvError> try_answer;
    std::expected<int, RecvError> timed_answer;
  } cases[] = {
      {"a value waits", true, false, 7, 7},
      {"nothing yet, a sender left", false, false, std::unexpected(RecvError::Empty),
       std::unexpected(RecvError::TimedOut)},
      {"every sender gone, nothing left", false, true, std::unexpected(RecvError::Closed),
       std::unexpected(RecvError::Closed)},
      {"every sender gone, a value left", true, true, 7, 7},
  };
  for (const auto& c : cases) {
    for (bool timed : {false, true}) {
      auto [sender, receiver] = Channel<int>::make();
      if (c.queued) {
        ASSERT_FALSE(sender.send(7).has_value());
      }
      if (c.senders_gone) sender.reset();
      const auto got = timed ? receiver.recv_for(5ms) : receiver.try_recv();
      EXPECT_EQ(got, timed ? c.timed_answer : c.try_answer)
          << c.state << (timed ? " (recv_for)" : " (try_recv)");
    }
  }
}

TEST(Channel, TimedReceiveWakesForAValueOrTheLastSenderLeavingBeforeItsLimit) {
  for (bool send : {true, false}) {
    auto [sender, receiver] = Channel<std::string>::make();
    std::thread other([sender = std::move(sender), send]() mutable {
      std::this_thread::sleep_for(20ms);
      if (send) (void)sender.send("late");
      sender.reset();
    });
    const auto started = std::chrono::steady_clock::now();
    // The limit is far beyond the sender's delay: the wait ends on what the sender does.
    const auto got = receiver.recv_for(30s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    if (send) {
      EXPECT_EQ(got, std::string("late"));
    } else {
      EXPECT_EQ(got, std::unexpected(RecvError::Closed));
    }
    other.join();
    EXPECT_EQ(receiver.try_recv(), std::unexpected(RecvError::Closed));
  }
}

TEST(Channel, ASendToAGoneReceiverGivesTheValueBack) {
  auto [sender, receiver] = Channel<std::string>::make();
  receiver.reset();
  EXPECT_EQ(sender.send("kept"), std::optional<std::string>("kept"));
}

TEST(Channel, SendingSeveralAtOnceKeepsTheirOrderThroughABoundAndStopsAtAGoneReceiver) {
  // Into an unbounded channel, and one that holds two, emptied by a receiver as it goes.
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(capacity);
    auto [sender, receiver] = Channel<int>::make(capacity);
    std::vector<int> got;
    std::thread taking([&, &receiver = receiver] {
      while (auto value = receiver.recv()) got.push_back(*value);
    });
    std::vector<int> values{1, 2, 3, 4, 5};
    EXPECT_EQ(sender.send_all(values), 5u);
    EXPECT_TRUE(values.empty());
    sender.reset();
    taking.join();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
  }
  auto [sender, receiver] = Channel<int>::make();
  receiver.reset();
  std::vector<int> values{1, 2};
  EXPECT_EQ(sender.send_all(values), 0u);
  EXPECT_TRUE(values.empty());
}

TEST(Channel, TakingEverythingQueuedKeepsTheOrderAndTellsEmptyAndClosedApart) {
  const struct {
    const char* state;
    std::vector<int> queued;
    bool senders_gone;
    std::vector<int> already;  // what the caller's queue holds before
    std::expected<std::size_t, RecvError> answer;
    std::vector<int> after;
  } cases[] = {
      {"three wait", {1, 2, 3}, false, {}, 3u, {1, 2, 3}},
      {"three wait behind two taken before", {3, 4, 5}, false, {1, 2}, 3u, {1, 2, 3, 4, 5}},
      {"nothing yet", {}, false, {9}, std::unexpected(RecvError::Empty), {9}},
      {"every sender gone, two left", {1, 2}, true, {}, 2u, {1, 2}},
      {"every sender gone, nothing left", {}, true, {}, std::unexpected(RecvError::Closed), {}},
  };
  for (const auto& c : cases) {
    // recv_all is asked only where it does not wait for ever.
    for (bool waiting : {false, true}) {
      if (waiting && c.queued.empty() && !c.senders_gone) continue;
      SCOPED_TRACE(std::string(c.state) + (waiting ? " (recv_all)" : " (try_recv_all)"));
      auto [sender, receiver] = Channel<int>::make();
      for (int value : c.queued) ASSERT_FALSE(sender.send(value).has_value());
      if (c.senders_gone) sender.reset();
      std::vector<int> into = c.already;
      EXPECT_EQ(waiting ? receiver.recv_all(into) : receiver.try_recv_all(into), c.answer);
      EXPECT_EQ(into, c.after);
      // What was taken is gone from the channel.
      EXPECT_EQ(receiver.try_recv(),
                std::unexpected(c.senders_gone ? RecvError::Closed : RecvError::Empty));
    }
  }
}

TEST(Channel, ValuesTakenOneAtATimeWhileMoreArriveKeepTheirOrder) {
  // The queue never runs empty here, so the slots of taken values are reused under it again
  // and again; a batch receive then takes the rest from wherever the queue's head stands.
  auto [sender, receiver] = Channel<std::string>::make();
  int next_taken = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_FALSE(sender.send(std::to_string(i)).has_value());
    if (i % 3 != 0) {
      ASSERT_EQ(receiver.try_recv(), std::to_string(next_taken)) << "after sending " << i;
      ++next_taken;
    }
  }
  std::vector<std::string> rest{"before"};
  ASSERT_EQ(receiver.try_recv_all(rest), std::size_t(1000 - next_taken));
  ASSERT_EQ(rest.size(), std::size_t(1001 - next_taken));
  EXPECT_EQ(rest.front(), "before");
  for (std::size_t at = 1; at < rest.size(); ++at)
    ASSERT_EQ(rest[at], std::to_string(next_taken + int(at) - 1));
  EXPECT_EQ(receiver.try_recv(), std::unexpected(RecvError::Empty));
}

TEST(Channel, TakingEverythingWhileSendersRaceLosesNothingAndFreesABound) {
  // Two senders, one sending one at a time and one several at once, into an unbounded channel
  // and into one that holds three, so that senders wait for the room each taking makes.
  constexpr int kEach = 20000;
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE(capacity);
    auto [sender, receiver] = Channel<int>::make(capacity);
    std::thread one([sender]() mutable {
      for (int i = 0; i < kEach; ++i) (void)sender.send(i);
    });
    std::thread batches([sender]() mutable {
      std::vector<int> batch;
      for (int i = 0; i < kEach; ++i) {
        batch.push_back(kEach + i);
        if (batch.size() == 7 || i + 1 == kEach) (void)sender.send_all(batch);
      }
    });
    sender.reset();
    std::vector<int> got;
    std::size_t counted = 0;
    for (bool waiting = false;; waiting = !waiting) {
      auto taken = waiting ? receiver.recv_all(got) : receiver.try_recv_all(got);
      if (taken) {
        counted += *taken;
      } else if (taken.error() == RecvError::Closed) {
        break;
      }
    }
    one.join();
    batches.join();
    ASSERT_EQ(got.size(), std::size_t{2 * kEach});
    EXPECT_EQ(counted, got.size());
    // Each sender's values come in the order it sent them.
    int next_single = 0, next_batched = kEach;
    for (int value : got) {
      if (value < kEach) {
        ASSERT_EQ(value, next_single++);
      } else {
        ASSERT_EQ(value, next_batched++);
      }
    }
  }
}

TEST(Channel, AReopenedChannelDeliversOnlyWhatItsNewSenderSends) {
  // A channel used again for one answer at a time: refused while an earlier sender lives, and
  // an answer an earlier sender left untaken is dropped, so it never reaches a later use.
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "the first answer taken" : "the first answer left");
    auto [first, receiver] = Channel<std::string>::make();
    EXPECT_FALSE(receiver.reopen().has_value()) << "the first sender lives";
    ASSERT_FALSE(first.send("for the first").has_value());
    EXPECT_FALSE(receiver.reopen().has_value()) << "the first sender lives";
    first.reset();
    if (taken) {
      EXPECT_EQ(receiver.try_recv(), std::string("for the first"));
    }

    auto second = receiver.reopen();
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(receiver.reopen().has_value()) << "the second sender lives";
    EXPECT_EQ(receiver.try_recv(), std::unexpected(RecvError::Empty));
    std::thread answering([sender = std::move(*second)]() mutable {
      std::this_thread::sleep_for(5ms);
      (void)sender.send("for the second");
    });
    EXPECT_EQ(receiver.recv(), std::string("for the second"));
    answering.join();
    EXPECT_EQ(receiver.recv_for(1ms), std::unexpected(RecvError::Closed));
    EXPECT_TRUE(receiver.reopen().has_value());
  }
}

}  // namespace channel_test
