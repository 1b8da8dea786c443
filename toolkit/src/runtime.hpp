// The application loop: boot, then for every message update and its task, subscriptions
// recomputed and diffed, the view rebuilt and laid out, and the operations tasks asked for
// run on that new tree. A Host gives the loop its clock, timers, redraws and wake-ups.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/subscription.hpp"
#include "toolkit/src/task.hpp"
#include "toolkit/src/user_interface.hpp"

namespace toolkit {

class Runtime;

class Host {
 public:
  virtual ~Host() = default;
  virtual Instant now() const = 0;
  virtual void start_timer(std::uint64_t id, std::chrono::nanoseconds interval) = 0;
  virtual void stop_timer(std::uint64_t id) = 0;
  virtual void request_redraw(const RedrawRequest& when) = 0;
  virtual void set_interaction(Interaction interaction) = 0;
  // Called from any thread: the loop has work waiting in its inbox.
  virtual void wake() = 0;
  virtual void exit() = 0;
  // Platform services; the defaults are a host without them.
  virtual Clipboard* clipboard() { return nullptr; }
  // After each frame's redraw event: where the input method goes, or off.
  virtual void set_input_method(const std::optional<InputMethodRequest>&) {}
  // A non-blocking picker; `done` runs once on the loop's thread.
  virtual void pick(const FileDialog&, PathsSink done) { done({}); }
  // Whether the host calls Runtime::frame_shown after every frame a change asks for. Such a
  // host gets its frame first: the subscriptions and the pointer shape follow it.
  virtual bool shows_frames() const { return false; }
};

// Work handed to the loop from other threads; runs on the loop's thread when drained.
class Inbox {
 public:
  explicit Inbox(std::function<void()> waker) : waker_(std::move(waker)) {}
  void push(std::function<void(Runtime&)> item);
  std::vector<std::function<void(Runtime&)>> take();
  // The loop is gone: later pushes are dropped.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::function<void(Runtime&)>> items_;
  std::function<void()> waker_;
  bool closed_ = false;
};

// The untyped program the loop runs; Application<State, M> is the typed one.
class Program {
 public:
  virtual ~Program() = default;
  virtual Task<AnyMessage> boot() = 0;
  virtual Task<AnyMessage> update(AnyMessage message) = 0;
  virtual std::unique_ptr<Widget> view() = 0;
  virtual Subscription<AnyMessage> subscription() = 0;
  // The host has shown a frame: work that would compete with making it starts here.
  virtual void frame_shown() {}
  // Asked after each update: whether it left everything the view shows as it was, so that
  // the tree built before still stands for the state (a periodic poll that found nothing).
  virtual bool view_kept() { return false; }
  // Asked after each update: whether it left every part of the view where it stood, with the
  // same handlers, and changed at most how some look (the shade of a row under the pointer).
  // The pointer's next event may then meet the tree built before, and the tree is built once,
  // for the frame or for the first event that needs the new one.
  virtual bool layout_kept() { return false; }
  // Asked after each update: whether it left what the subscriptions read as the update before
  // left it, so that the timers and listeners running (or owed) stand as they are, unasked.
  virtual bool subscriptions_kept() { return false; }
  // Whether the state's first screen is complete (what the boot asked for has come back): a
  // host that shows frames shows only the window's background until it is, or until a bound,
  // so that the first frame seen with anything on it is the one the state settles on.
  virtual bool first_screen_ready() { return true; }
};

class Runtime final : private TaskRunner {
 public:
  Runtime(Program& program, Host& host, const TextMeasurer& measurer, Size window);
  ~Runtime() override;

  void boot();
  EventStatus dispatch(const Event& event);
  void timer_fired(std::uint64_t id);
  // Runs what other threads handed in, then the messages it produced.
  void drain();
  void send(AnyMessage message);

  void draw(Painter& painter, Color text_color = Color::black());
  // Hosts call this once a frame they drew is on screen.
  void frame_shown();
  Interaction interaction() const { return ui_.interaction(cursor_); }
  const Cursor& cursor() const { return cursor_; }
  UserInterface& ui() {
    settle_view();
    return ui_;
  }
  // Builds the tree a typed key left to be built, if any: a host calls it before it records
  // a frame.
  void settle_view();
  std::shared_ptr<Inbox> inbox() { return inbox_; }
  bool exit_requested() const { return exit_requested_; }
  bool first_screen_ready() { return program_.first_screen_ready(); }
  std::size_t running_timers() const { return timers_.size(); }
  std::size_t view_builds() const { return view_builds_; }
  // For tests: the next job's thread is not made, as if the system refused it with `reason`.
  void refuse_next_spawn(std::string reason) { refused_spawn_ = std::move(reason); }

 private:
  void operate(std::unique_ptr<Operation> op, ValueSink done) override;
  void spawn(std::function<std::any()> job, ValueSink done) override;
  // Every job is caught whole on its thread; one that throws, or whose thread cannot be made,
  // answers `failed` when it has one, else is reported on standard error and answers nothing.
  void spawn_answering(std::function<std::any()> job, ValueSink done,
                       FailureAnswer failed) override;
  void exit() override;
  Clipboard* clipboard() override { return host_.clipboard(); }
  void pick(const FileDialog& dialog, PathsSink done) override;

  void run_task(Task<AnyMessage> task);
  // What the messages being processed come from: a typed key's and the pointer's tree may wait
  // for the frame.
  enum class Source : std::uint8_t { Other, Typed, Pointer };
  void process(Source source = Source::Other);
  void rebuild();
  void sync_subscriptions();
  // What a host that shows frames gets after the frame (see Host::shows_frames), done now.
  void settle_subscriptions();
  void settle_interaction();
  void run_operation(std::unique_ptr<Operation> op, const ValueSink& done);

  struct Timer {
    std::uint64_t id;
    std::function<std::any(Instant)> make;
  };
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  Program& program_;
  Host& host_;
  UserInterface ui_;
  Cursor cursor_;
  std::shared_ptr<Inbox> inbox_;
  std::deque<AnyMessage> queue_;
  std::vector<std::pair<std::unique_ptr<Operation>, ValueSink>> operations_;
  std::map<SubscriptionKey, Timer> timers_;
  std::map<std::uint64_t, SubscriptionKey> timer_keys_;
  std::vector<ListenerRecipe> listeners_;
  std::vector<Worker> workers_;
  std::uint64_t next_timer_ = 1;
  std::uint64_t next_job_ = 1;
  std::optional<std::string> refused_spawn_;
  std::size_t view_builds_ = 0;
  bool processing_ = false;
  bool exit_requested_ = false;
  bool subscriptions_owed_ = false;
  bool view_owed_ = false;  // the state changed since the tree was built
  // While the view is owed: every update since the tree was built kept its layout, so the
  // pointer's events may still meet it.
  bool tree_stands_ = false;
  bool interaction_owed_ = false;
  // Answers that arrive after the loop is gone (a picker still open) are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A handle for threads the application starts itself: send() hands a message to the loop.
template <class M>
class Proxy {
 public:
  explicit Proxy(std::shared_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
  void send(M m) const {
    inbox_->push([m = std::move(m)](Runtime& r) mutable { r.send(AnyMessage(std::move(m))); });
  }

 private:
  std::shared_ptr<Inbox> inbox_;
};

template <class State, class M>
class Application final : public Program {
 public:
  using BootFn = std::function<std::pair<State, Task<M>>()>;
  using UpdateFn = std::function<Task<M>(State&, M)>;
  using ViewFn = std::function<Element<M>(const State&)>;
  using SubscriptionFn = std::function<Subscription<M>(const State&)>;
  using FrameShownFn = std::function<void(State&)>;
  using ViewKeptFn = std::function<bool(State&)>;
  using ReadyFn = std::function<bool(const State&)>;

  Application(BootFn boot, UpdateFn update, ViewFn view, SubscriptionFn subscription = nullptr)
      : boot_(std::move(boot)),
        update_(std::move(update)),
        view_(std::move(view)),
        subscription_(std::move(subscription)) {}

  Task<AnyMessage> boot() override {
    auto [state, task] = boot_();
    state_.emplace(std::move(state));
    return box(std::move(task));
  }
  Task<AnyMessage> update(AnyMessage message) override {
    return box(update_(*state_, std::move(message).template take<M>()));
  }
  std::unique_ptr<Widget> view() override { return view_(*state_).into_widget(); }
  Subscription<AnyMessage> subscription() override {
    if (!subscription_) return {};
    return subscription_(*state_).map([](M m) { return AnyMessage(std::move(m)); });
  }

  void frame_shown() override {
    if (frame_shown_ && state_) frame_shown_(*state_);
  }
  void on_frame_shown(FrameShownFn f) { frame_shown_ = std::move(f); }
  bool view_kept() override { return view_kept_ && state_ && view_kept_(*state_); }
  void on_view_kept(ViewKeptFn f) { view_kept_ = std::move(f); }
  bool layout_kept() override { return layout_kept_ && state_ && layout_kept_(*state_); }
  void on_layout_kept(ViewKeptFn f) { layout_kept_ = std::move(f); }
  bool subscriptions_kept() override {
    return subscriptions_kept_ && state_ && subscriptions_kept_(*state_);
  }
  void on_subscriptions_kept(ViewKeptFn f) { subscriptions_kept_ = std::move(f); }
  bool first_screen_ready() override { return !ready_ || !state_ || ready_(*state_); }
  void on_first_screen_ready(ReadyFn f) { ready_ = std::move(f); }

  State& state() { return *state_; }

 private:
  static Task<AnyMessage> box(Task<M> t) {
    return std::move(t).map([](M m) { return AnyMessage(std::move(m)); });
  }
  BootFn boot_;
  UpdateFn update_;
  ViewFn view_;
  SubscriptionFn subscription_;
  FrameShownFn frame_shown_;
  ViewKeptFn view_kept_;
  ViewKeptFn layout_kept_;
  ViewKeptFn subscriptions_kept_;
  ReadyFn ready_;
  std::optional<State> state_;
};

}  // namespace toolkit
