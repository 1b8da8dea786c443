// Events as the host delivers them to the widget tree and to the application's listeners.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

#include "toolkit/src/geometry.hpp"

namespace toolkit {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct ScrollDelta {
  enum class Unit : std::uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  float x = 0;
  float y = 0;
  friend bool operator==(const ScrollDelta&, const ScrollDelta&) = default;
};

namespace mouse {
struct CursorMoved {
  Point position;
};
struct CursorEntered {};
struct CursorLeft {};
struct ButtonPressed {
  MouseButton button = MouseButton::Left;
};
struct ButtonReleased {
  MouseButton button = MouseButton::Left;
};
struct WheelScrolled {
  ScrollDelta delta;
};
}  // namespace mouse

using MouseEvent = std::variant<mouse::CursorMoved, mouse::CursorEntered, mouse::CursorLeft,
                                mouse::ButtonPressed, mouse::ButtonReleased, mouse::WheelScrolled>;

namespace window {
struct Resized {
  Size size;
};
struct Focused {};
struct Unfocused {};
// The window never closes itself: the application decides what a close request means.
struct CloseRequested {};
struct RedrawRequested {
  Instant at;
};
}  // namespace window

using WindowEvent = std::variant<window::Resized, window::Focused, window::Unfocused,
                                 window::CloseRequested, window::RedrawRequested>;

// Keyboard and input-method events join as further alternatives.
using Event = std::variant<MouseEvent, WindowEvent>;

inline const MouseEvent* as_mouse(const Event& e) {
  return std::get_if<MouseEvent>(&e);
}
inline const WindowEvent* as_window(const Event& e) {
  return std::get_if<WindowEvent>(&e);
}
template <class T, class V>
struct is_alternative;
template <class T, class... A>
struct is_alternative<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};

// The event as one concrete kind (`event_as<mouse::ButtonPressed>(e)`), or null.
template <class T>
const T* event_as(const Event& e) {
  if constexpr (is_alternative<T, MouseEvent>::value) {
    const auto* m = std::get_if<MouseEvent>(&e);
    return m ? std::get_if<T>(m) : nullptr;
  } else {
    static_assert(is_alternative<T, WindowEvent>::value, "an event kind");
    const auto* w = std::get_if<WindowEvent>(&e);
    return w ? std::get_if<T>(w) : nullptr;
  }
}

enum class EventStatus : std::uint8_t { Ignored, Captured };

// The pointer as a widget sees it: at a position, or hidden from it (outside the window,
// or claimed by a layer above).
struct Cursor {
  std::optional<Point> position;

  static Cursor at(Point p) { return {p}; }
  static Cursor unavailable() { return {}; }
  bool is_over(const Rect& r) const { return position && r.contains(*position); }
};

// The pointer shape a widget asks for. None is no preference; Idle is an explicit arrow,
// which still claims the pointer from the layers beneath.
enum class Interaction : std::uint8_t {
  None,
  Idle,
  Pointer,
  Text,
  Grab,
  Grabbing,
  Crosshair,
  NotAllowed,
  ResizingHorizontally,
  ResizingVertically,
  Move,
};

}  // namespace toolkit
