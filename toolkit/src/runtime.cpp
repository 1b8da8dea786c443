#include "toolkit/src/runtime.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <system_error>

namespace toolkit {

void Inbox::push(std::function<void(Runtime&)> item) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    items_.push_back(std::move(item));
  }
  if (waker_) waker_();
}

std::vector<std::function<void(Runtime&)>> Inbox::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(items_, {});
}

void Inbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  items_.clear();
}

Runtime::Runtime(Program& program, Host& host, const TextMeasurer& measurer, Size window)
    : program_(program),
      host_(host),
      ui_(measurer, window),
      inbox_(std::make_shared<Inbox>([&host] { host.wake(); })) {
  ui_.set_clipboard(host.clipboard());
}

Runtime::~Runtime() {
  *alive_ = false;
  inbox_->close();
  for (auto& w : workers_) w.thread.request_stop();
  workers_.clear();  // joins
  for (auto& [key, t] : timers_) host_.stop_timer(t.id);
}

void Runtime::boot() {
  run_task(program_.boot());
  sync_subscriptions();
  rebuild();
  process();
}

void Runtime::send(AnyMessage message) {
  queue_.push_back(std::move(message));
  process();
}

namespace {

// Whether the event moves the pointer over the tree, or the tree under it: its travel, its
// entering and leaving the window, the wheel.
bool moves_pointer(const Event& event) {
  const auto* mouse = std::get_if<MouseEvent>(&event);
  return mouse != nullptr && !std::holds_alternative<mouse::ButtonPressed>(*mouse) &&
         !std::holds_alternative<mouse::ButtonReleased>(*mouse);
}

}  // namespace

EventStatus Runtime::dispatch(const Event& event) {
  // The host's own redraw event belongs to the frame being made; anything else sees the
  // subscriptions of the state it arrives in.
  const bool redraw = event_as<window::RedrawRequested>(event) != nullptr;
  const bool key = std::holds_alternative<KeyboardEvent>(event);
  const bool pointer = std::holds_alternative<MouseEvent>(event);
  // An event meets the tree of the state it arrives in; a key may meet the tree of a state
  // before while no widget holds the keyboard, since none of it would take the key, and the
  // pointer while every update since kept the tree's layout, since it would find the same
  // parts where it is.
  if (key ? ui_.holds_keyboard() : !(pointer && tree_stands_)) settle_view();
  if (!redraw) settle_subscriptions();
  if (const auto* m = event_as<mouse::CursorMoved>(event)) cursor_ = Cursor::at(m->position);
  if (event_as<mouse::CursorLeft>(event)) cursor_ = Cursor::unavailable();
  if (const auto* r = event_as<window::Resized>(event)) ui_.resize(r->size);

  EventResult result = ui_.dispatch(event, cursor_, host_.now());
  for (auto& m : result.messages) queue_.push_back(std::move(m));
  for (const auto& l : listeners_) {
    if (auto v = l.make(event, result.status))
      queue_.push_back(std::any_cast<AnyMessage>(std::move(*v)));
  }
  host_.request_redraw(result.redraw);
  if (redraw) host_.set_input_method(result.input_method);
  process(key ? Source::Typed : pointer ? Source::Pointer : Source::Other);
  // Only the pointer's travel moves the pointer's shape at once. After a key, a tick or a
  // button, which leave the pointer where it was, the shape can wait for the frame the change
  // shows in: a press and its release before one frame then ask for it once.
  interaction_owed_ = true;
  if (!host_.shows_frames() || moves_pointer(event)) settle_interaction();
  return result.status;
}

void Runtime::settle_interaction() {
  if (!interaction_owed_) return;
  interaction_owed_ = false;
  host_.set_interaction(ui_.interaction(cursor_));
}

void Runtime::settle_subscriptions() {
  if (!subscriptions_owed_) return;
  subscriptions_owed_ = false;
  sync_subscriptions();
}

void Runtime::timer_fired(std::uint64_t id) {
  settle_subscriptions();  // the tick of a timer the new state has stopped is dropped
  auto k = timer_keys_.find(id);
  if (k == timer_keys_.end()) return;  // stopped after the tick was queued
  auto t = timers_.find(k->second);
  queue_.push_back(std::any_cast<AnyMessage>(t->second.make(host_.now())));
  process();
}

void Runtime::drain() {
  for (auto& item : inbox_->take()) item(*this);
  process();
}

void Runtime::draw(Painter& painter, Color text_color) {
  settle_view();
  ui_.draw(painter, cursor_, text_color);
}

void Runtime::settle_view() {
  if (!view_owed_) return;
  view_owed_ = false;
  tree_stands_ = false;
  ui_.rebuild(program_.view());
  ++view_builds_;
}

void Runtime::frame_shown() {
  ui_.release_retired();
  settle_subscriptions();
  settle_interaction();
  program_.frame_shown();
}

void Runtime::run_task(Task<AnyMessage> task) {
  std::move(task).start(
      *this, [this](std::any v) { queue_.push_back(std::any_cast<AnyMessage>(std::move(v))); });
}

void Runtime::process(Source source) {
  // Messages produced while processing join the queue of the loop already running.
  if (processing_) return;
  processing_ = true;
  while (!queue_.empty() || !operations_.empty()) {
    bool updated = false;
    bool view_stale = false;
    bool layout_stale = false;
    bool subscriptions_stale = false;
    while (!queue_.empty()) {
      AnyMessage m = std::move(queue_.front());
      queue_.pop_front();
      run_task(program_.update(std::move(m)));
      updated = true;
      const bool view = program_.view_kept();
      if (!program_.layout_kept() && !view) layout_stale = true;
      if (!view) view_stale = true;
      if (!program_.subscriptions_kept()) subscriptions_stale = true;
    }
    if (updated && view_stale) {
      // Keys typed faster than frames mostly leave what the subscriptions read: then no key
      // asks for them again before the next one meets the listeners.
      if (subscriptions_stale) {
        if (host_.shows_frames())
          subscriptions_owed_ = true;
        else
          sync_subscriptions();
      }
      // After a typed key, with nothing to run on the new tree and no widget holding the
      // keyboard, the tree is built when the frame is made or the next event needs it: keys
      // that come faster than frames then build it once.
      const bool waits = host_.shows_frames() && operations_.empty();
      // After the pointer's event, with nothing to run on the new tree and every part left
      // where it stood, the tree is built when the frame is made or an event needs the new
      // one: a press that follows its pointer's move meets the parts the move left.
      const bool standing =
          source == Source::Pointer && !layout_stale && (!view_owed_ || tree_stands_);
      if (waits && standing) {
        view_owed_ = true;
        tree_stands_ = true;
        host_.request_redraw({RedrawRequest::Kind::NextFrame, {}});
      } else if (source == Source::Typed && waits && !ui_.holds_keyboard()) {
        view_owed_ = true;
        tree_stands_ = false;
        host_.request_redraw({RedrawRequest::Kind::NextFrame, {}});
      } else {
        rebuild();
      }
    } else if (subscriptions_stale) {
      // The tree stands and no frame follows: the subscriptions are settled now.
      subscriptions_owed_ = false;
      sync_subscriptions();
    }
    auto ops = std::exchange(operations_, {});
    if (!ops.empty()) settle_view();
    for (auto& [op, done] : ops) run_operation(std::move(op), done);
  }
  processing_ = false;
}

void Runtime::rebuild() {
  view_owed_ = false;
  tree_stands_ = false;
  ui_.rebuild(program_.view());
  ++view_builds_;
  host_.request_redraw({RedrawRequest::Kind::NextFrame, {}});
}

void Runtime::run_operation(std::unique_ptr<Operation> op, const ValueSink& done) {
  // Follow-up operations run on the same tree, one after the other.
  while (op) {
    ui_.operate(*op);
    Operation::Outcome o = op->finish();
    if (o.value) done(std::move(*o.value));
    op = std::move(o.chain);
  }
}

void Runtime::sync_subscriptions() {
  Subscription<AnyMessage> sub = program_.subscription();
  std::set<SubscriptionKey> seen;
  std::vector<ListenerRecipe> listeners;
  std::map<SubscriptionKey, Timer> timers;
  for (auto& r : sub.recipes()) {
    if (!seen.insert(r.key).second) continue;  // the first of equal keys counts
    if (auto* t = std::get_if<TimerRecipe>(&r.kind)) {
      auto old = timers_.find(r.key);
      if (old != timers_.end()) {
        // Same identity: the running timer keeps its rhythm; the recipe is refreshed.
        timers.emplace(r.key, Timer{old->second.id, std::move(t->make)});
        timers_.erase(old);
      } else {
        std::uint64_t id = next_timer_++;
        timers.emplace(r.key, Timer{id, std::move(t->make)});
        timer_keys_.emplace(id, r.key);
        host_.start_timer(id, t->interval);
      }
    } else {
      listeners.push_back(std::move(std::get<ListenerRecipe>(r.kind)));
    }
  }
  for (auto& [key, t] : timers_) {
    host_.stop_timer(t.id);
    timer_keys_.erase(t.id);
  }
  timers_ = std::move(timers);
  listeners_ = std::move(listeners);
}

void Runtime::operate(std::unique_ptr<Operation> op, ValueSink done) {
  operations_.emplace_back(std::move(op), std::move(done));
}

void Runtime::spawn(std::function<std::any()> job, ValueSink done) {
  spawn_answering(std::move(job), std::move(done), nullptr);
}

void Runtime::spawn_answering(std::function<std::any()> job, ValueSink done, FailureAnswer failed) {
  std::erase_if(workers_, [](const Worker& w) { return w.finished->load(); });
  const std::uint64_t number = next_job_++;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<Inbox> inbox = inbox_;
  // The failure's answer, or nothing when the job has none (or making it threw too).
  auto failure = [failed, number](const std::string& why) -> std::optional<std::any> {
    if (failed) {
      try {
        return failed(why);
      } catch (...) {
      }
    }
    std::fprintf(stderr, "worker job failed: %s\n", why.c_str());
    return std::nullopt;
  };
  auto body = [job = std::move(job), done, inbox, finished, failure, number] {
    std::optional<std::any> value;
    try {
      value = job();
    } catch (...) {
      value = failure(describe_current_failure(number));
    }
    if (auto box = inbox.lock(); box && value)
      box->push([done, v = std::move(*value)](Runtime&) { done(v); });
    finished->store(true);
  };
  std::optional<std::string> refused = std::exchange(refused_spawn_, std::nullopt);
  if (!refused) {
    try {
      workers_.push_back({std::jthread(std::move(body)), finished});
      return;
    } catch (const std::system_error& e) {
      refused = e.code().message();
    }
  }
  // No thread: the answer still comes later, on this thread, like any job's.
  if (auto value = failure("task " + std::to_string(number) + " could not start: " + *refused))
    inbox_->push([done, v = std::move(*value)](Runtime&) { done(v); });
}

void Runtime::pick(const FileDialog& dialog, PathsSink done) {
  auto alive = alive_;
  host_.pick(dialog, [this, alive, done = std::move(done)](std::vector<std::filesystem::path> p) {
    if (!*alive) return;
    done(std::move(p));
    process();
  });
}

void Runtime::exit() {
  exit_requested_ = true;
  host_.exit();
}

}  // namespace toolkit
