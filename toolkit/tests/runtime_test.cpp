#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"

namespace toolkit {
namespace runtime_test {

using namespace std::chrono_literals;

struct Tick {
  Instant at;
};
struct Press {};
struct SetIdle {
  int idle;
};
struct Seen {
  std::string what;
  bool captured;
};
struct Reveal {};
struct Bounds {
  std::optional<Rect> r;
};
struct Work {
  int n;
};
struct Done {
  int n;
};
struct Emit {
  std::vector<int> values;
};
struct Value {
  int v;
};
// A job that throws: a std::exception, an int, or a std::exception with no failure answer.
struct Risky {
  int how;
};
struct Failed {
  std::string why;
};
using Msg = std::variant<Tick, Press, SetIdle, Seen, Reveal, Bounds, Work, Done, Emit, Value, Risky,
                         Failed>;

struct State {
  int idle = 0;
  int rows = 3;
  std::vector<Msg> log;
  std::vector<Instant> ticks;
  bool listen = false;
  mutable int subscribed = 0;  // how often the loop asked for the subscriptions
};

Task<Msg> update(State& s, Msg m) {
  s.log.push_back(m);
  if (auto* t = std::get_if<Tick>(&m)) {
    s.ticks.push_back(t->at);
    if (s.idle < 1000) ++s.idle;
  } else if (auto* i = std::get_if<SetIdle>(&m)) {
    s.idle = i->idle;
  } else if (std::get_if<Reveal>(&m)) {
    // The view grows in this update; the scroll must see the new rows.
    s.rows = 40;
    return task::bounds("row-30").then([](std::optional<Rect> r) {
      return task::scroll_to<Msg>("list", {0, r ? r->y : 0})
          .and_also(task::visible_bounds("row-30").map(
              [](std::optional<Rect> v) { return Msg(Bounds{v}); }));
    });
  } else if (auto* w = std::get_if<Work>(&m)) {
    int n = w->n;
    return Task<Msg>::perform([n] {
      std::this_thread::sleep_for(1ms);
      return Msg(Done{n * 2});
    });
  } else if (auto* r = std::get_if<Risky>(&m)) {
    int how = r->how;
    auto job = [how]() -> Msg {
      if (how == 1) throw 7;
      throw std::runtime_error("disk gone");
    };
    if (how == 2) return Task<Msg>::perform(job);
    return Task<Msg>::perform(job, [](std::string why) { return Msg(Failed{std::move(why)}); });
  } else if (auto* e = std::get_if<Emit>(&m)) {
    std::vector<Task<Msg>> ts;
    for (int v : e->values) ts.push_back(Task<Msg>::done(Value{v}));
    return Task<Msg>::batch(std::move(ts));
  } else if (std::get_if<Press>(&m)) {
    s.listen = true;
  }
  return Task<Msg>::none();
}

Element<Msg> view(const State& s) {
  auto col = column<Msg>();
  for (int i = 0; i < s.rows; ++i)
    col.push(container(space(px(50), px(20))).id("row-" + std::to_string(i)));
  return column(scrollable(std::move(col)).id("list").height(px(100)),
                button(text("press")).on_press(Msg(Press{})));
}

Subscription<Msg> subscription(const State& s) {
  ++s.subscribed;
  std::vector<Subscription<Msg>> subs;
  subs.push_back(subscription::every(s.idle < 90 ? 33ms : 500ms).map([](Instant at) {
    return Msg(Tick{at});
  }));
  if (s.listen) {
    subs.push_back(subscription::listen_with(
        "mouse", [](const Event& e, EventStatus st) -> std::optional<Msg> {
          if (!as_mouse(e)) return std::nullopt;
          const char* what = event_as<mouse::ButtonPressed>(e) ? "press"
                             : event_as<mouse::CursorMoved>(e) ? "move"
                                                               : "other";
          return Msg(Seen{what, st == EventStatus::Captured});
        }));
  }
  return Subscription<Msg>::batch(std::move(subs));
}

struct Harness {
  Application<State, Msg> app{[] {
                                return std::pair{State{}, Task<Msg>::none()};
                              },
                              update, view, subscription};
  TestHost host;
  FixedCellMeasurer cells;
  Runtime rt{app, host, cells, {400, 300}};
  Harness() {
    host.attach(rt);
    rt.boot();
  }
  State& state() { return app.state(); }
};

TEST(ToolkitRuntime, TimerKeyedByIntervalKeepsItsRhythmAcrossRebuilds) {
  Harness h;
  ASSERT_EQ(h.host.timers.size(), 1u);
  const auto first = h.host.timers.begin()->first;
  // Each tick is an update and a rebuild; the 33 ms timer is the same timer throughout.
  h.host.advance(33ms * 89);
  EXPECT_EQ(h.state().ticks.size(), 89u);
  EXPECT_EQ(h.host.timers.begin()->first, first);
  EXPECT_EQ(h.host.started_log.size(), 1u);
  for (std::size_t i = 1; i < h.state().ticks.size(); ++i)
    EXPECT_EQ(h.state().ticks[i] - h.state().ticks[i - 1], 33ms);
  // The 90th tick crosses the threshold: the 500 ms timer replaces it and counts afresh.
  h.host.advance(33ms);
  EXPECT_EQ(h.state().idle, 90);
  ASSERT_EQ(h.host.timers.size(), 1u);
  EXPECT_NE(h.host.timers.begin()->first, first);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 500ms);
  EXPECT_EQ(h.host.stopped_log, std::vector<std::uint64_t>{first});
  h.host.advance(499ms);
  EXPECT_EQ(h.state().ticks.size(), 90u);
  h.host.advance(1ms);
  EXPECT_EQ(h.state().ticks.size(), 91u);
  // Back to busy: the 33 ms timer starts anew.
  h.rt.send(AnyMessage(Msg(SetIdle{0})));
  EXPECT_EQ(h.host.timers.begin()->second.interval, 33ms);
  EXPECT_EQ(h.host.started_log.size(), 3u);
}

TEST(ToolkitRuntime, ListenersSeeEventsWithTheirStatusAfterTheTree) {
  Harness h;
  auto press_at = h.rt.ui().root_node().child(1).bounds.center();
  h.rt.dispatch(MouseEvent{mouse::CursorMoved{press_at}});
  h.rt.dispatch(MouseEvent{mouse::ButtonPressed{MouseButton::Left}});
  h.rt.dispatch(
      MouseEvent{mouse::ButtonReleased{MouseButton::Left}});  // the click: listening starts
  h.state().log.clear();
  h.rt.dispatch(MouseEvent{mouse::ButtonPressed{MouseButton::Left}});  // captured by the button
  h.rt.dispatch(MouseEvent{mouse::CursorMoved{{390, 290}}});
  h.rt.dispatch(MouseEvent{mouse::ButtonPressed{MouseButton::Left}});  // on empty space
  std::vector<std::pair<std::string, bool>> seen;
  for (auto& m : h.state().log)
    if (auto* s = std::get_if<Seen>(&m)) seen.push_back({s->what, s->captured});
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {"press", true}, {"move", false}, {"press", false}}));
  EXPECT_EQ(h.host.interaction, Interaction::None);
}

TEST(ToolkitRuntime, OperationsRunOnTheTreeBuiltAfterTheirUpdateAndChain) {
  Harness h;
  h.rt.send(AnyMessage(Msg(Reveal{})));
  // The bounds were read on the 40-row tree, the scroll followed, and the visible part was
  // read after the scroll.
  const Bounds* b = nullptr;
  for (auto& m : h.state().log)
    if (auto* x = std::get_if<Bounds>(&m)) b = x;
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->r.has_value());
  EXPECT_FLOAT_EQ(b->r->height, 20);
  EXPECT_FLOAT_EQ(b->r->y, 0);
}

TEST(ToolkitRuntime, TasksAreLazyBatchedAndMapped) {
  int runs = 0;
  {
    auto t = Task<int>::perform([&runs] { return ++runs; });
    auto mapped = std::move(t).map([](int v) { return v + 1; });
    // Dropped without starting: nothing runs.
  }
  EXPECT_EQ(runs, 0);

  Harness h;
  h.rt.send(AnyMessage(Msg(Emit{{1, 2, 3}})));
  std::vector<int> values;
  for (auto& m : h.state().log)
    if (auto* v = std::get_if<Value>(&m)) values.push_back(v->v);
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

TEST(ToolkitRuntime, WorkerResultsComeBackThroughTheInbox) {
  Harness h;
  h.rt.send(AnyMessage(Msg(Work{21})));
  for (int i = 0; i < 500 && !h.host.woken; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(h.host.woken);
  std::size_t builds = h.rt.view_builds();
  h.rt.drain();
  bool done = false;
  for (auto& m : h.state().log)
    if (auto* d = std::get_if<Done>(&m)) done = d->n == 42;
  EXPECT_TRUE(done);
  EXPECT_EQ(h.rt.view_builds(), builds + 1);

  // A proxy hands messages in from any thread.
  Proxy<Msg> proxy(h.rt.inbox());
  std::thread([proxy] { proxy.send(Msg(Value{9})); }).join();
  h.rt.drain();
  EXPECT_TRUE(std::holds_alternative<Value>(h.state().log.back()));
}

// Waits until the loop was woken, then drains it; the failure answers seen so far.
std::vector<std::string> failures_after(Harness& h, std::size_t answers) {
  std::vector<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    if (h.host.woken) {
      h.host.woken = false;
      h.rt.drain();
    }
    seen.clear();
    for (auto& m : h.state().log)
      if (auto* f = std::get_if<Failed>(&m)) seen.push_back(f->why);
    if (seen.size() >= answers) break;
    std::this_thread::sleep_for(1ms);
  }
  return seen;
}

TEST(ToolkitRuntime, AJobThatThrowsOrCannotStartAnswersItsFailure) {
  Harness h;
  // Whatever a job throws it answers once, with the task's number and what was thrown.
  h.rt.send(AnyMessage(Msg(Risky{0})));
  h.rt.send(AnyMessage(Msg(Risky{1})));
  auto seen = failures_after(h, 2);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"task 1 panicked with message \"disk gone\"",
                                            "task 2 panicked"}));

  // A job whose thread is refused answers too, later, on the loop's thread.
  h.rt.refuse_next_spawn("Resource temporarily unavailable");
  h.rt.send(AnyMessage(Msg(Risky{0})));
  EXPECT_EQ(std::ranges::count_if(h.state().log,
                                  [](const Msg& m) { return std::holds_alternative<Failed>(m); }),
            2)
      << "answered while its update ran";
  seen = failures_after(h, 3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), "task 3 could not start: Resource temporarily unavailable");

  // Without a failure answer a throwing job answers nothing and the loop goes on.
  h.rt.send(AnyMessage(Msg(Risky{2})));
  h.rt.send(AnyMessage(Msg(Work{4})));
  for (int i = 0; i < 2000; ++i) {
    h.rt.drain();
    if (std::holds_alternative<Done>(h.state().log.back())) break;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(std::holds_alternative<Done>(h.state().log.back()));
  EXPECT_EQ(failures_after(h, 3).size(), 3u);
}

TEST(ToolkitRuntime, CloseRequestReachesListenersAndNothingCloses) {
  Harness h;
  h.state().listen = true;
  h.rt.send(AnyMessage(Msg(SetIdle{0})));
  EXPECT_EQ(h.rt.dispatch(WindowEvent{window::CloseRequested{}}), EventStatus::Ignored);
  EXPECT_FALSE(h.host.exited);
  h.rt.dispatch(WindowEvent{window::Resized{{123, 45}}});
  EXPECT_EQ(h.rt.ui().window(), (Size{123, 45}));
}

TEST(ToolkitRuntime, SubscriptionMapKeysSeparateSameIntervalTimers) {
  struct S {
    int instance = 1;
  };
  auto sub = [](const S& s) {
    return Subscription<int>::batch({
        subscription::every(60ms).map("instance-" + std::to_string(s.instance),
                                      [i = s.instance](Instant) { return i; }),
        subscription::every(60ms).map([](Instant) { return 0; }),
        subscription::every(60ms).map([](Instant) { return 0; }),
    });
  };
  Application<S, int> app(
      [] {
        return std::pair{S{}, Task<int>::none()};
      },
      [](S& s, int v) {
        if (v == 100) s.instance = 2;
        return Task<int>::none();
      },
      [](const S&) { return Element<int>(text("x")); }, sub);
  TestHost host;
  FixedCellMeasurer cells;
  Runtime rt(app, host, cells, {100, 100});
  host.attach(rt);
  rt.boot();
  // Three recipes, three distinct keys: two lambdas of different types and one per instance.
  EXPECT_EQ(rt.running_timers(), 3u);
  auto before = host.started_log.size();
  rt.send(AnyMessage(100));
  // Only the instance-keyed timer is replaced.
  EXPECT_EQ(host.started_log.size(), before + 1);
  EXPECT_EQ(host.stopped_log.size(), 1u);
}

// The host's word that a frame is shown reaches the program, with the state, each time.
TEST(ToolkitRuntime, AShownFrameReachesTheProgram) {
  Harness h;
  int shown = 0;
  h.app.on_frame_shown([&](State& s) {
    ++shown;
    s.idle = shown;
  });
  h.rt.frame_shown();
  h.rt.frame_shown();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(h.state().idle, 2);
}

// A host that shows frames gets the frame first: a changed timer starts once the frame is
// shown, or before the next event or tick, whichever comes first; the pointer's shape after
// anything but the pointer's travel is looked up once the frame is shown.
TEST(ToolkitRuntime, AHostThatShowsFramesGetsTimersAndThePointerShapeAfterTheFrame) {
  Harness h;
  h.host.frames = true;
  ASSERT_EQ(h.host.started_log.size(), 1u);
  const auto busy = h.host.timers.begin()->first;

  h.rt.send(AnyMessage(Msg(SetIdle{90})));
  EXPECT_EQ(h.host.started_log.size(), 1u);
  h.rt.frame_shown();
  ASSERT_EQ(h.host.timers.size(), 1u);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 500ms);
  EXPECT_EQ(h.host.stopped_log, std::vector<std::uint64_t>{busy});

  // Before any frame: the next event sees the new subscriptions.
  h.rt.send(AnyMessage(Msg(SetIdle{0})));
  h.rt.dispatch(WindowEvent{window::Focused{}});
  ASSERT_EQ(h.host.timers.size(), 1u);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 33ms);

  // A tick of the timer the new state stopped is dropped, not delivered.
  h.rt.send(AnyMessage(Msg(SetIdle{90})));
  const std::size_t ticks = h.state().ticks.size();
  h.host.advance(33ms);
  EXPECT_EQ(h.state().ticks.size(), ticks);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 500ms);

  // The pointer over the button: its shape at once for what moves it over the tree, after the
  // frame for what leaves it where it was (a key, the button's press and release).
  const Point over = h.rt.ui().root_node().child(1).bounds.center();
  h.rt.dispatch(MouseEvent{mouse::CursorMoved{over}});
  EXPECT_EQ(h.host.interaction, Interaction::Pointer);
  const Key a = Key::character("a");
  const struct {
    const char* what;
    std::vector<Event> events;
    bool at_once;
  } cases[] = {
      {"a move", {MouseEvent{mouse::CursorMoved{over}}}, true},
      {"the wheel", {MouseEvent{mouse::WheelScrolled{{ScrollDelta::Unit::Lines, 0, 1}}}}, true},
      {"a key",
       {KeyboardEvent{KeyPressed{a, a, {}, KeyLocation::Standard, {}, "a", false}}},
       false},
      {"a press and its release",
       {MouseEvent{mouse::ButtonPressed{MouseButton::Left}},
        MouseEvent{mouse::ButtonReleased{MouseButton::Left}}},
       false},
  };
  for (const auto& c : cases) {
    h.host.interaction = Interaction::None;
    for (const Event& e : c.events) h.rt.dispatch(e);
    EXPECT_EQ(h.host.interaction, c.at_once ? Interaction::Pointer : Interaction::None) << c.what;
    h.rt.frame_shown();
    EXPECT_EQ(h.host.interaction, Interaction::Pointer) << c.what;
  }
}

// A program may say an update left its view as it was (a poll that found nothing): the tree
// built before stands, no frame is asked for, and the subscriptions still follow the state at
// once, as no frame will settle them. Any update in the same turn that changes the view rebuilds.
TEST(ToolkitRuntime, AnUpdateThatKeepsTheViewBuildsNothingAndStillMovesTheTimers) {
  Harness h;
  h.host.frames = true;
  h.app.on_view_kept([](State& s) {
    return std::holds_alternative<Tick>(s.log.back()) ||
           std::holds_alternative<Value>(s.log.back());
  });
  const std::size_t builds = h.rt.view_builds();
  h.host.redraw = {};
  h.host.advance(33ms * 89);
  EXPECT_EQ(h.state().ticks.size(), 89u);
  EXPECT_EQ(h.rt.view_builds(), builds);
  EXPECT_EQ(h.host.redraw.kind, RedrawRequest::Kind::Wait);
  // The 90th tick moves to the slow timer with no frame shown.
  h.host.advance(33ms);
  ASSERT_EQ(h.host.timers.size(), 1u);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 500ms);
  h.host.advance(500ms);
  EXPECT_EQ(h.state().ticks.size(), 91u);
  EXPECT_EQ(h.rt.view_builds(), builds);

  // An update that changes the view, then kept ones in the same turn: one rebuild.
  h.rt.send(AnyMessage(Msg(Emit{{1, 2}})));
  EXPECT_EQ(h.rt.view_builds(), builds + 1);
  EXPECT_EQ(h.host.redraw.kind, RedrawRequest::Kind::NextFrame);
}

// A slow tick that also leaves what the subscriptions read (here: one after the slow timer took
// over) is not asked for them: the timer runs on in its rhythm. The tick that crosses to the slow
// timer and any update that changes the view still settle them.
TEST(ToolkitRuntime, AnUpdateThatKeepsViewAndSubscriptionsLeavesTheTimersUnasked) {
  Harness h;
  h.host.frames = true;
  h.app.on_view_kept([](State& s) { return std::holds_alternative<Tick>(s.log.back()); });
  h.app.on_subscriptions_kept(
      [](State& s) { return std::holds_alternative<Tick>(s.log.back()) && s.idle > 90; });
  h.host.advance(33ms * 90);
  ASSERT_EQ(h.host.timers.size(), 1u);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 500ms) << "the crossing tick moved it";
  const auto slow = h.host.timers.begin()->first;
  const int asked = h.state().subscribed;
  const std::size_t ticks = h.state().ticks.size();
  h.host.advance(500ms * 4);
  EXPECT_EQ(h.state().ticks.size(), ticks + 4);
  EXPECT_EQ(h.state().subscribed, asked);
  EXPECT_EQ(h.host.timers.begin()->first, slow);
  EXPECT_EQ(h.host.started_log.size(), 2u);
  // Busy again: the view changes, and the subscriptions follow.
  h.rt.send(AnyMessage(Msg(SetIdle{0})));
  h.rt.frame_shown();
  EXPECT_GT(h.state().subscribed, asked);
  EXPECT_EQ(h.host.timers.begin()->second.interval, 33ms);
}

// An update that changes the view but leaves what the subscriptions read (here: anything but a
// change of the idle count) is not asked for them either, with or without a host that shows
// frames; the one that changes it is, and the timer follows.
TEST(ToolkitRuntime, AnUpdateThatChangesTheViewButKeepsTheSubscriptionsLeavesThemUnasked) {
  for (const bool frames : {false, true}) {
    Harness h;
    h.host.frames = frames;
    h.app.on_subscriptions_kept(
        [](State& s) { return !std::holds_alternative<SetIdle>(s.log.back()); });
    const int asked = h.state().subscribed;
    const std::size_t builds = h.rt.view_builds();
    h.rt.send(AnyMessage(Msg(Press{})));
    h.rt.send(AnyMessage(Msg(Emit{{1, 2}})));
    h.rt.frame_shown();
    EXPECT_GT(h.rt.view_builds(), builds) << frames;
    EXPECT_EQ(h.state().subscribed, asked) << frames << ": the listener Press asks for waits";
    h.rt.send(AnyMessage(Msg(SetIdle{95})));
    h.rt.frame_shown();
    EXPECT_GT(h.state().subscribed, asked) << frames;
    ASSERT_EQ(h.host.timers.size(), 1u);
    EXPECT_EQ(h.host.timers.begin()->second.interval, 500ms) << frames;
  }
}

// Typed keys whose tree waits for the frame: a window whose keys, where no field takes them,
// are counted; a field whose text is the state's; a key that opens and focuses the field.
namespace typing {
struct Typed {
  std::string text;
};
struct Edited {
  std::string value;
};
using Msg = std::variant<Typed, Edited>;
struct State {
  std::string typed;  // keys no widget took
  std::string field;  // the field's text
  bool field_shown = false;
};
Task<Msg> update(State& s, Msg m) {
  if (auto* e = std::get_if<Edited>(&m)) {
    s.field = std::move(e->value);
    return Task<Msg>::none();
  }
  const std::string& t = std::get<Typed>(m).text;
  if (t == "/" && !s.field_shown) {
    s.field_shown = true;
    return task::focus<Msg>("field");
  }
  s.typed += t;
  return Task<Msg>::none();
}
Element<Msg> view(const State& s) {
  auto col = column<Msg>(text(s.typed));
  if (s.field_shown)
    col.push(text_input<Msg>("", s.field).id("field").on_input([](std::string v) {
      return Msg(Edited{std::move(v)});
    }));
  return Element<Msg>(std::move(col));
}
Subscription<Msg> keys(const State&) {
  return subscription::listen_with("keys",
                                   [](const Event& e, EventStatus st) -> std::optional<Msg> {
                                     const auto* k = std::get_if<KeyboardEvent>(&e);
                                     const auto* p = k ? std::get_if<KeyPressed>(k) : nullptr;
                                     if (st == EventStatus::Captured || p == nullptr || !p->text)
                                       return std::nullopt;
                                     return Msg(Typed{*p->text});
                                   });
}
struct Harness {
  Application<State, Msg> app{[] {
                                return std::pair{State{}, Task<Msg>::none()};
                              },
                              update, view, keys};
  TestHost host;
  FixedCellMeasurer cells;
  Runtime rt{app, host, cells, {400, 300}};
  Harness() {
    host.frames = true;
    host.attach(rt);
    rt.boot();
  }
  void type(const std::string& t) {
    const Key key = Key::character(t);
    rt.dispatch(KeyboardEvent{KeyPressed{key, key, {}, KeyLocation::Standard, {}, t, false}});
  }
};
}  // namespace typing

// Keys typed faster than frames are each handled at once, and the tree is built once, for the
// frame; but a key that a widget may take meets the tree of the state it arrives in: with a
// field focused (here by a key's own task) every key builds the tree, so typed characters
// each see the text the one before left.
TEST(ToolkitRuntime, KeysNoWidgetTakesBuildTheTreeOnceForTheirFrame) {
  typing::Harness h;
  const std::size_t builds = h.rt.view_builds();
  for (const char* k : {"a", "b", "c"}) h.type(k);
  EXPECT_EQ(h.app.state().typed, "abc");
  EXPECT_EQ(h.rt.view_builds(), builds);
  EXPECT_EQ(h.host.redraw.kind, RedrawRequest::Kind::NextFrame);
  h.rt.settle_view();  // as the frame does
  EXPECT_EQ(h.rt.view_builds(), builds + 1);

  h.type("/");  // opens the field and focuses it: its task needs the new tree at once
  EXPECT_TRUE(h.rt.ui().holds_keyboard());
  const std::size_t focused = h.rt.view_builds();
  for (const char* k : {"x", "y", "z"}) h.type(k);
  EXPECT_EQ(h.app.state().field, "xyz");
  EXPECT_EQ(h.app.state().typed, "abc") << "the field took them";
  EXPECT_EQ(h.rt.view_builds(), focused + 3);
}

// The pointer's events whose updates keep the layout: a box that shades while the pointer is
// over it, or instead drops below a gap that opens above it; a press on it is counted.
namespace pointing {
struct Entered {};
struct Pressed {};
using Msg = std::variant<Entered, Pressed>;
struct State {
  bool entering_moves = false;  // the pointer's entry opens the gap above the box
  bool shaded = false;
  float gap = 0;
  int presses = 0;
  bool layout_kept = false;  // what the last update left
};
Task<Msg> update(State& s, Msg m) {
  s.layout_kept = false;
  if (std::holds_alternative<Pressed>(m)) {
    ++s.presses;
  } else if (s.entering_moves) {
    s.gap = 40;
  } else {
    s.shaded = true;
    s.layout_kept = true;
  }
  return Task<Msg>::none();
}
Element<Msg> view(const State& s) {
  auto box =
      container(space(px(50), px(20))).background(s.shaded ? Color::black() : Color::transparent());
  return column<Msg>()
      .push(space(px(50), px(s.gap)))
      .push(mouse_area<Msg>(Element<Msg>(std::move(box))).on_enter(Entered{}).on_press(Pressed{}));
}
struct Harness {
  Application<State, Msg> app{[] { return std::pair{State{}, Task<Msg>::none()}; }, update, view};
  TestHost host;
  FixedCellMeasurer cells;
  Runtime rt{app, host, cells, {400, 300}};
  Harness() {
    host.frames = true;
    host.attach(rt);
    app.on_layout_kept([](State& s) { return std::exchange(s.layout_kept, false); });
    rt.boot();
  }
  // A press that carries the pointer onto the box, as a host sends it: the move, then the press.
  void press_at(Point at) {
    rt.dispatch(MouseEvent{mouse::CursorMoved{at}});
    rt.dispatch(MouseEvent{mouse::ButtonPressed{MouseButton::Left}});
  }
};
}  // namespace pointing

// A press that follows its move meets the tree of the state the move left: while the move's
// update only shades the box, the press meets the tree built before and the view is built once
// for both; when the move's update opens a gap that moves the box away, the press meets the
// tree built for that state and misses the box.
TEST(ToolkitRuntime, APressMeetsTheLayoutItsMoveLeft) {
  for (const bool moves : {false, true}) {
    SCOPED_TRACE(moves ? "the entry moves the box" : "the entry shades the box");
    pointing::Harness h;
    h.app.state().entering_moves = moves;
    const std::size_t builds = h.rt.view_builds();
    h.press_at({10, 10});
    EXPECT_EQ(h.app.state().presses, moves ? 0 : 1);
    // One build: for the press's update after a shade, for the move's before its press.
    EXPECT_EQ(h.rt.view_builds(), builds + 1);
    h.rt.settle_view();  // as the frame does
    EXPECT_EQ(h.rt.view_builds(), builds + 1) << "nothing was left to build";
    // The box where it now stands takes a press.
    h.press_at({10, moves ? 50.0f : 10.0f});
    EXPECT_EQ(h.app.state().presses, moves ? 1 : 2);
  }
}

}  // namespace runtime_test
}  // namespace toolkit
