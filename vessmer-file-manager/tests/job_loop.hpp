// The toolkit's real loop around a File Manager task, so that jobs run on the runtime's own
// worker threads: a test starts a task and waits, with a generous bound, for its answers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/runtime.hpp"
#include "toolkit/src/simulator.hpp"

namespace job_loop {

// Answers of type A, from tasks the test starts.
template <class A>
class JobLoop {
 public:
  struct Start {
    std::function<toolkit::Task<A>()> make;
  };
  using Message = std::variant<Start, A>;
  struct State {
    std::vector<A> answers;
  };

  JobLoop() {
    host_.attach(runtime_);
    runtime_.boot();
  }

  // Starts the task on the loop, as an update returning it would.
  void start(std::function<toolkit::Task<A>()> make) {
    runtime_.send(toolkit::AnyMessage(Message(Start{std::move(make)})));
  }
  // Runs what the workers handed back until `count` answers are in or the bound passes.
  const std::vector<A>& wait_for(std::size_t count,
                                 std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (answers().size() < count && std::chrono::steady_clock::now() < end) {
      runtime_.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answers();
  }
  // What came back so far, after running what is waiting.
  const std::vector<A>& answers() {
    runtime_.drain();
    return app_.state().answers;
  }
  toolkit::Runtime& runtime() { return runtime_; }
  toolkit::TestHost& host() { return host_; }

 private:
  static toolkit::Task<Message> update(State& state, Message message) {
    if (auto* start = std::get_if<Start>(&message)) {
      return start->make().map([](A answer) { return Message(std::move(answer)); });
    }
    state.answers.push_back(std::move(std::get<A>(message)));
    return toolkit::Task<Message>::none();
  }
  static toolkit::Element<Message> view(const State&) { return toolkit::column<Message>(); }

  toolkit::Application<State, Message> app_{
      [] {
        return std::pair{State{}, toolkit::Task<Message>::none()};
      },
      update, view};
  toolkit::TestHost host_;
  toolkit::FixedCellMeasurer cells_;
  toolkit::Runtime runtime_{app_, host_, cells_, {100, 100}};
};

}  // namespace job_loop
