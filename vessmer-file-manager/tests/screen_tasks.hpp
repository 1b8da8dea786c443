// A task's widget operations run on what a simulator has laid out, as the loop runs them on the
// tree drawn after the update that returned it, the jobs a task starts, and where a widget of
// the drawn tree lies.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "toolkit/src/operation.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-file-manager/src/app/update.hpp"

namespace screen_tasks {

// Runs the operations, with their follow-ups, on the simulator's tree; a job runs at once.
class Runner final : public toolkit::TaskRunner {
 public:
  explicit Runner(toolkit::Simulator& sim) : sim_(sim) {}
  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink done) override {
    while (op) {
      sim_.ui().operate(*op);
      toolkit::Operation::Outcome outcome = op->finish();
      if (outcome.value) done(std::move(*outcome.value));
      op = std::move(outcome.chain);
    }
  }
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}
  void run(app::Task task) {
    std::move(task).start(*this, [](std::any) {});
  }

 private:
  toolkit::Simulator& sim_;
};

// How many jobs the task starts, none of them run; its widget operations (a scroll, a focus)
// start nothing.
inline int jobs_started(app::Task task) {
  struct Count final : toolkit::TaskRunner {
    int jobs = 0;
    void operate(std::unique_ptr<toolkit::Operation>, toolkit::ValueSink) override {}
    void spawn(std::function<std::any()>, toolkit::ValueSink) override { ++jobs; }
    void spawn_answering(std::function<std::any()>, toolkit::ValueSink,
                         toolkit::FailureAnswer) override {
      ++jobs;
    }
    void exit() override {}
  } count;
  std::move(task).start(count, [](std::any) {});
  return count.jobs;
}

// The widget's bounds in the window, or with `visible` the part of them left in view (none when
// no part is).
inline std::optional<toolkit::Rect> bounds_of(toolkit::Simulator& sim, const std::string& id,
                                              bool visible) {
  auto op = visible ? toolkit::operation::visible_bounds(id) : toolkit::operation::bounds(id);
  sim.ui().operate(*op);
  auto value = op->finish().value;
  return value ? std::any_cast<std::optional<toolkit::Rect>>(*value) : std::nullopt;
}

// How far the scroll area with the id is scrolled; 0 when there is none.
inline toolkit::Vector offset_of(toolkit::Simulator& sim, const std::string& id) {
  struct Read final : toolkit::Operation {
    const std::string& want;
    toolkit::Vector got;
    explicit Read(const std::string& w) : want(w) {}
    void scrollable(toolkit::ScrollTarget& t, const toolkit::WidgetId* id, const toolkit::Rect&,
                    const toolkit::Rect&) override {
      if (id && *id == want) got = t.offset();
    }
    bool changes_state() const override { return false; }
  } read(id);
  sim.ui().operate(read);
  return read.got;
}

}  // namespace screen_tasks
