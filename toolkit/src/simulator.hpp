// Headless drivers: a view simulator that lays out an element tree, finds elements by id or
// text and sends pointer events at them, and a test host that runs a whole application
// loop on a simulated clock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/src/platform_tasks.hpp"
#include "toolkit/src/runtime.hpp"

namespace toolkit {

class Simulator {
 public:
  // Without a measurer, text is measured in cells of 0.6 times the size.
  explicit Simulator(std::unique_ptr<Widget> root, Size window = {800, 600},
                     const TextMeasurer* measurer = nullptr);

  void rebuild(std::unique_ptr<Widget> root) { ui_.rebuild(std::move(root)); }
  UserInterface& ui() { return ui_; }
  const TextMeasurer& measurer() const { return *measurer_; }
  const Cursor& cursor() const { return cursor_; }

  std::vector<operation::Visited> visit();
  // Bounds of the widget with the id, or of the first text equal to `text`.
  std::optional<Rect> find(const WidgetId& id);
  std::optional<Rect> find_text(std::string_view text);

  EventStatus event(const Event& e);
  EventStatus move_to(Point p);
  EventStatus press(MouseButton b = MouseButton::Left);
  EventStatus release(MouseButton b = MouseButton::Left);
  EventStatus wheel(ScrollDelta d);
  // Moves to the point, presses and releases; the status of the press.
  EventStatus click(Point p, MouseButton b = MouseButton::Left);
  // Clicks the centre of the visible part of the element; false when it is not in view.
  bool click_id(const WidgetId& id, MouseButton b = MouseButton::Left);
  bool click_text(std::string_view text, MouseButton b = MouseButton::Left);
  // Moves to the centre of the element's visible part and turns the wheel there.
  bool wheel_id(const WidgetId& id, ScrollDelta d);
  Interaction interaction() const { return ui_.interaction(cursor_); }

  // Keyboard: a key pressed and released with its text, as typing it would give.
  EventStatus key(Key key, Modifiers modifiers = {},
                  std::optional<std::string> text = std::nullopt);
  EventStatus key(NamedKey named, Modifiers modifiers = {}) {
    return key(Key::named(named), modifiers);
  }
  // Types each character of the text as one key press.
  void type(std::string_view text);
  // The frame's redraw event; what it asked of the input method is kept.
  EventStatus redraw();
  const std::optional<InputMethodRequest>& input_method() const { return input_method_; }
  // When the widgets asked for the next frame while handling the last event.
  const RedrawRequest& last_redraw() const { return redraw_; }
  Instant now() const { return now_; }
  MemoryClipboard& clipboard() { return clipboard_; }

  std::vector<AnyMessage> take_messages() { return std::exchange(messages_, {}); }
  // The simulated clock events are stamped with.
  void advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  std::optional<Rect> visible_of(const std::optional<WidgetId>& id,
                                 std::optional<std::string_view> text);
  FixedCellMeasurer cells_;
  const TextMeasurer* measurer_;
  UserInterface ui_;
  Cursor cursor_;
  Instant now_{};
  std::vector<AnyMessage> messages_;
  MemoryClipboard clipboard_;
  std::optional<InputMethodRequest> input_method_;
  RedrawRequest redraw_;
};

// A simulator over a typed view: messages come out typed.
template <class M>
class ViewSimulator : public Simulator {
 public:
  explicit ViewSimulator(Element<M> root, Size window = {800, 600},
                         const TextMeasurer* measurer = nullptr)
      : Simulator(std::move(root).into_widget(), window, measurer) {}
  void rebuild(Element<M> root) { Simulator::rebuild(std::move(root).into_widget()); }
  std::vector<M> messages() {
    std::vector<M> out;
    for (auto& m : take_messages()) out.push_back(std::move(m).template take<M>());
    return out;
  }
};

// A host on a simulated clock: timers fire as `advance` moves time, redraw requests and
// pointer shapes are recorded, wake-ups drain at once when the test asks.
class TestHost final : public Host {
 public:
  Instant now() const override { return now_; }
  void start_timer(std::uint64_t id, std::chrono::nanoseconds interval) override;
  void stop_timer(std::uint64_t id) override;
  void request_redraw(const RedrawRequest& when) override { redraw.merge(when); }
  void set_interaction(Interaction i) override { interaction = i; }
  void wake() override { woken = true; }
  void exit() override { exited = true; }
  Clipboard* clipboard() override { return &clip; }
  void set_input_method(const std::optional<InputMethodRequest>& r) override { input_method = r; }
  // Pickers wait here until the test answers them.
  void pick(const FileDialog& d, PathsSink done) override {
    pickers.push_back({d, std::move(done)});
  }
  bool shows_frames() const override { return frames; }

  // Moves the clock, firing every due timer tick in time order.
  void advance(std::chrono::nanoseconds by);
  void attach(Runtime& r) { runtime_ = &r; }

  struct Started {
    std::uint64_t id;
    std::chrono::nanoseconds interval;
    Instant started;
  };
  std::map<std::uint64_t, Started> timers;
  std::vector<std::uint64_t> started_log;
  std::vector<std::uint64_t> stopped_log;
  RedrawRequest redraw;
  Interaction interaction = Interaction::None;
  std::atomic<bool> woken = false;
  bool exited = false;
  MemoryClipboard clip;
  std::optional<InputMethodRequest> input_method;
  bool frames = false;  // the test calls Runtime::frame_shown itself
  struct Picker {
    FileDialog dialog;
    PathsSink answer;
  };
  std::vector<Picker> pickers;

 private:
  Instant now_{std::chrono::seconds(1000)};
  Runtime* runtime_ = nullptr;
  std::map<std::uint64_t, Instant> next_;
};

}  // namespace toolkit
