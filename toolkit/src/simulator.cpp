/*
 * Drives a user interface without a window by feeding it events and keeping what comes back. The
 * pointer and key helpers go through event(), which updates the cursor, dispatches at the
 * simulated time and queues the messages, while redraw() dispatches by itself. TestHost runs on a
 * separate clock and fires its timers from it.
 */
#include "toolkit/src/simulator.hpp"

namespace toolkit {

// A measurer passed in is kept as a pointer, so it must outlive the simulator. measurer_ is
// declared before ui_ because ui_ is built from it.
Simulator::Simulator(std::unique_ptr<Widget> root, Size window, const TextMeasurer* measurer)
    : measurer_(measurer ? measurer : &cells_), ui_(*measurer_, window) {
  ui_.set_clipboard(&clipboard_);
  ui_.rebuild(std::move(root));
}

EventStatus Simulator::key(Key k, Modifiers modifiers, std::optional<std::string> text) {
  KeyPressed p{k, k, {}, KeyLocation::Standard, modifiers, std::move(text), false};
  EventStatus s = event(KeyboardEvent{p});
  event(KeyboardEvent{KeyReleased{k, k, {}, KeyLocation::Standard, modifiers}});
  return s;
}

void Simulator::type(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Gathers one UTF-8 character: a lead byte and the 10xxxxxx bytes after it. For C3 A9, A9 & C0
    // is 80, so n becomes 2 and both bytes form one key.
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    std::string c(text.substr(i, n));
    key(Key::character(c), {}, c);
    i += n;
  }
}

EventStatus Simulator::redraw() {
  EventResult r = ui_.dispatch(WindowEvent{window::RedrawRequested{now_}}, cursor_, now_);
  for (auto& m : r.messages) messages_.push_back(std::move(m));
  // Only a redraw replaces the kept request; event() leaves it as it was.
  input_method_ = r.input_method;
  redraw_ = r.redraw;
  return r.status;
}

std::vector<operation::Visited> Simulator::visit() {
  operation::Visit v;
  ui_.operate(v);
  return std::move(v.found);
}

std::optional<Rect> Simulator::find(const WidgetId& id) {
  for (const auto& v : visit())
    if (v.id == id) return v.bounds;
  return std::nullopt;
}

std::optional<Rect> Simulator::find_text(std::string_view text) {
  for (const auto& v : visit())
    if (v.text && *v.text == text) return v.bounds;
  return std::nullopt;
}

// The text is read only when id is empty, so one of the two must be given. The first match
// decides: with no visible area it gives nothing, even if a later element matches too.
std::optional<Rect> Simulator::visible_of(const std::optional<WidgetId>& id,
                                          std::optional<std::string_view> text) {
  for (const auto& v : visit()) {
    bool match = id ? v.id == *id : (v.text && *v.text == *text);
    if (!match) continue;
    if (v.visible.width <= 0 || v.visible.height <= 0) return std::nullopt;
    return v.visible;
  }
  return std::nullopt;
}

EventStatus Simulator::event(const Event& e) {
  if (const auto* m = event_as<mouse::CursorMoved>(e)) cursor_ = Cursor::at(m->position);
  if (event_as<mouse::CursorLeft>(e)) cursor_ = Cursor::unavailable();
  if (const auto* r = event_as<window::Resized>(e)) ui_.resize(r->size);
  EventResult r = ui_.dispatch(e, cursor_, now_);
  for (auto& m : r.messages) messages_.push_back(std::move(m));
  redraw_ = r.redraw;
  return r.status;
}

EventStatus Simulator::move_to(Point p) {
  return event(MouseEvent{mouse::CursorMoved{p}});
}
EventStatus Simulator::press(MouseButton b) {
  return event(MouseEvent{mouse::ButtonPressed{b}});
}
EventStatus Simulator::release(MouseButton b) {
  return event(MouseEvent{mouse::ButtonReleased{b}});
}
EventStatus Simulator::wheel(ScrollDelta d) {
  return event(MouseEvent{mouse::WheelScrolled{d}});
}

EventStatus Simulator::click(Point p, MouseButton b) {
  move_to(p);
  EventStatus s = press(b);
  release(b);
  return s;
}

bool Simulator::click_id(const WidgetId& id, MouseButton b) {
  auto r = visible_of(id, std::nullopt);
  if (!r) return false;
  click(r->center(), b);
  return true;
}

bool Simulator::click_text(std::string_view text, MouseButton b) {
  auto r = visible_of(std::nullopt, text);
  if (!r) return false;
  click(r->center(), b);
  return true;
}

bool Simulator::wheel_id(const WidgetId& id, ScrollDelta d) {
  auto r = visible_of(id, std::nullopt);
  if (!r) return false;
  move_to(r->center());
  wheel(d);
  return true;
}

void TestHost::start_timer(std::uint64_t id, std::chrono::nanoseconds interval) {
  timers[id] = {id, interval, now_};
  next_[id] = now_ + interval;
  started_log.push_back(id);
}

void TestHost::stop_timer(std::uint64_t id) {
  timers.erase(id);
  next_.erase(id);
  stopped_log.push_back(id);
}

void TestHost::advance(std::chrono::nanoseconds by) {
  const Instant end = now_ + by;
  while (true) {
    auto due = next_.end();
    // Picks the earliest due time; on a tie the lowest id wins, as the map is walked in id order.
    for (auto it = next_.begin(); it != next_.end(); ++it)
      if (it->second <= end && (due == next_.end() || it->second < due->second)) due = it;
    if (due == next_.end()) break;
    now_ = due->second;
    std::uint64_t id = due->first;
    // Stepped before the callback, which may stop this timer and erase the entry. A 10 ms timer
    // started now and advanced by 25 ms fires at 10 and 20, then waits for 30.
    due->second += timers[id].interval;
    if (runtime_) runtime_->timer_fired(id);
  }
  now_ = end;
}

}  // namespace toolkit
