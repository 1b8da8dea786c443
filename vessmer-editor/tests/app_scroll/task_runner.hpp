// Runs tasks the way the application loop does, over a laid-out view: widget operations on
// the view's tree (with their follow-ups), worker jobs at once.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/task.hpp"
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"

namespace editor_test {

class OperationRunner final : public toolkit::TaskRunner {
 public:
  explicit OperationRunner(std::unique_ptr<toolkit::Widget> view) : sim(std::move(view)) {}

  void operate(std::unique_ptr<toolkit::Operation> op, toolkit::ValueSink done) override {
    while (op) {
      sim.ui().operate(*op);
      toolkit::Operation::Outcome outcome = op->finish();
      if (outcome.value) done(std::move(*outcome.value));
      op = std::move(outcome.chain);
    }
  }
  void spawn(std::function<std::any()> job, toolkit::ValueSink done) override { done(job()); }
  void exit() override {}

  // The values the task yields.
  template <class T>
  std::vector<T> run(toolkit::Task<T> task) {
    std::vector<T> values;
    std::move(task).start(*this, [&](std::any v) { values.push_back(std::any_cast<T>(v)); });
    return values;
  }

  toolkit::Vector scroll_offset(const toolkit::WidgetId& id) {
    struct Read final : toolkit::Operation {
      const toolkit::WidgetId& want;
      std::optional<toolkit::Vector> got;
      explicit Read(const toolkit::WidgetId& w) : want(w) {}
      void scrollable(toolkit::ScrollTarget& t, const toolkit::WidgetId* id, const toolkit::Rect&,
                      const toolkit::Rect&) override {
        if (id != nullptr && *id == want) got = t.offset();
      }
    } read(id);
    sim.ui().operate(read);
    EXPECT_TRUE(read.got) << "no scrollable " << id;
    return read.got.value_or(toolkit::Vector{});
  }

  toolkit::Simulator sim;
};

// A rendered page: a tall column in the pane's 300-pixel scrollable.
inline std::unique_ptr<toolkit::Widget> markdown_page(editor_app::PaneId pane) {
  return toolkit::scrollable(
             toolkit::column<toolkit::Never>(toolkit::space(toolkit::px(400), toolkit::px(2000))))
      .id(editor_app::markdown_scroll_id(pane))
      .height(toolkit::px(300))
      .into_widget();
}

}  // namespace editor_test
