// Tasks: lazy values an update returns. Nothing runs until the loop starts the task, and a
// task dropped unstarted does nothing.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <filesystem>
#include <string>

#include "toolkit/src/clipboard.hpp"
#include "toolkit/src/geometry.hpp"
#include "toolkit/src/operation.hpp"

namespace toolkit {

using ValueSink = std::function<void(std::any)>;
// The answer of a job that failed, made from the runner's one-line description of the failure.
using FailureAnswer = std::function<std::any(std::string)>;

struct FileDialog;
using PathsSink = std::function<void(std::vector<std::filesystem::path>)>;

// What a started task may ask of the loop.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Runs the operation on the tree built after the current update; its value goes to `done`.
  virtual void operate(std::unique_ptr<Operation> op, ValueSink done) = 0;
  // Runs `job` on a worker thread; its value comes back to `done` on the loop's thread.
  virtual void spawn(std::function<std::any()> job, ValueSink done) = 0;
  // As spawn, but a job that throws, or whose thread cannot be made, answers `failed` of the
  // runner's description instead of nothing. This default suits runners that run the job in
  // place: it catches around the job.
  virtual void spawn_answering(std::function<std::any()> job, ValueSink done, FailureAnswer failed);
  virtual void exit() = 0;
  // The system clipboard; null where there is none.
  virtual Clipboard* clipboard() { return nullptr; }
  // Shows a picker without blocking; `done` runs once, with no paths when cancelled.
  virtual void pick(const FileDialog&, PathsSink done) { done({}); }
};

using TaskStart = std::function<void(TaskRunner&, const ValueSink&)>;

template <class T>
class [[nodiscard]] Task {
 public:
  using value_type = T;

  Task() = default;
  static Task none() { return {}; }
  static Task done(T value) {
    Task t;
    t.starts_.push_back([v = std::move(value)](TaskRunner&, const ValueSink& sink) { sink(v); });
    return t;
  }
  // `job()` runs on a worker thread and yields T.
  template <class F>
  static Task perform(F job) {
    Task t;
    t.starts_.push_back([job = std::move(job)](TaskRunner& r, const ValueSink& sink) {
      r.spawn([job]() { return std::any(T(job())); }, sink);
    });
    return t;
  }
  static Task batch(std::vector<Task> tasks) {
    Task t;
    for (auto& x : tasks)
      for (auto& s : x.starts_) t.starts_.push_back(std::move(s));
    return t;
  }
  Task&& and_also(Task other) && {
    for (auto& s : other.starts_) starts_.push_back(std::move(s));
    return std::move(*this);
  }

  template <class F>
  auto map(F f) && {
    using U = std::invoke_result_t<F, T>;
    Task<U> out;
    auto shared = std::make_shared<F>(std::move(f));
    for (auto& s : starts_) {
      out.push_start([s = std::move(s), shared](TaskRunner& r, const ValueSink& sink) {
        s(r, [shared, sink](std::any v) {
          sink(std::any(U((*shared)(std::any_cast<T>(std::move(v))))));
        });
      });
    }
    return out;
  }

  // Each value of this task starts the task `f(value)`, whose values are the result's.
  template <class F>
  auto then(F f) && {
    using TU = std::invoke_result_t<F, T>;
    TU out;
    auto shared = std::make_shared<F>(std::move(f));
    for (auto& s : starts_) {
      out.push_start([s = std::move(s), shared](TaskRunner& r, const ValueSink& sink) {
        s(r, [shared, sink, &r](std::any v) {
          TU next = (*shared)(std::any_cast<T>(std::move(v)));
          std::move(next).start(r, sink);
        });
      });
    }
    return out;
  }

  // As perform, with the answer of a job that fails: `failed(description)` yields the T
  // handed back when `job` throws or never starts, so the task always answers once.
  template <class F, class G>
  static Task perform(F job, G failed) {
    Task t;
    t.starts_.push_back([job = std::move(job), failed = std::move(failed)](TaskRunner& r,
                                                                           const ValueSink& sink) {
      r.spawn_answering([job]() { return std::any(T(job())); }, sink,
                        [failed](std::string why) { return std::any(T(failed(std::move(why)))); });
    });
    return t;
  }

  bool is_none() const { return starts_.empty(); }
  void start(TaskRunner& r, const ValueSink& sink) && {
    for (auto& s : starts_) s(r, sink);
  }
  void push_start(TaskStart s) { starts_.push_back(std::move(s)); }

 private:
  std::vector<TaskStart> starts_;
};

// "task 3 panicked with message \"…\"" for a std::exception, "task 3 panicked" for any other
// throw: the description a job's failure answers with. Call it inside a catch block.
[[nodiscard]] std::string describe_current_failure(std::uint64_t number);

namespace task {

// A task that yields the operation's value, typed.
template <class T>
Task<T> operate(std::function<std::unique_ptr<Operation>()> make) {
  Task<T> t;
  t.push_start([make = std::move(make)](TaskRunner& r, const ValueSink& sink) {
    r.operate(make(), [sink](std::any v) { sink(std::move(v)); });
  });
  return t;
}

// Operations that yield nothing: a task of no values.
template <class M>
Task<M> operate_silently(std::function<std::unique_ptr<Operation>()> make) {
  Task<M> t;
  t.push_start([make = std::move(make)](TaskRunner& r, const ValueSink&) {
    r.operate(make(), [](std::any) {});
  });
  return t;
}

template <class M>
Task<M> focus(WidgetId id) {
  return operate_silently<M>([id] { return operation::focus(id); });
}
// Tab and Shift+Tab through the inputs of `ids` (operation::focus_next and focus_previous).
template <class M>
Task<M> focus_next(std::vector<WidgetId> ids) {
  return operate_silently<M>([ids] { return operation::focus_next(ids); });
}
template <class M>
Task<M> focus_previous(std::vector<WidgetId> ids) {
  return operate_silently<M>([ids] { return operation::focus_previous(ids); });
}
template <class M>
Task<M> select_all(WidgetId id) {
  return operate_silently<M>([id] { return operation::select_all(id); });
}
template <class M>
Task<M> scroll_to(WidgetId id, Vector offset) {
  return operate_silently<M>([id, offset] { return operation::scroll_to(id, offset); });
}
// Scrolls to the vertical offset; a sideways scroll the user made stays.
template <class M>
Task<M> scroll_to_y(WidgetId id, float y) {
  return operate_silently<M>([id, y] { return operation::scroll_to_y(id, y); });
}
template <class M>
Task<M> scroll_by(WidgetId id, Vector delta) {
  return operate_silently<M>([id, delta] { return operation::scroll_by(id, delta); });
}
inline Task<std::optional<Rect>> bounds(WidgetId id) {
  return operate<std::optional<Rect>>([id] { return operation::bounds(id); });
}
inline Task<std::optional<Rect>> visible_bounds(WidgetId id) {
  return operate<std::optional<Rect>>([id] { return operation::visible_bounds(id); });
}
// Ends the application's loop.
template <class M>
Task<M> exit() {
  Task<M> t;
  t.push_start([](TaskRunner& r, const ValueSink&) { r.exit(); });
  return t;
}

}  // namespace task

}  // namespace toolkit
