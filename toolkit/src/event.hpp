// Events as the host delivers them to the widget tree and to the application's listeners.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "toolkit/src/geometry.hpp"
#include "toolkit/src/keyboard.hpp"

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
// The window was shown for the first time; sent once, before its first size.
struct Opened {};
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
// Files dragged over the window, one event per file; left when the drag leaves or drops.
struct FileHovered {
  std::filesystem::path path;
};
struct FileDropped {
  std::filesystem::path path;
};
struct FilesHoveredLeft {};
}  // namespace window

using WindowEvent =
    std::variant<window::Opened, window::Resized, window::Focused, window::Unfocused,
                 window::CloseRequested, window::RedrawRequested, window::FileHovered,
                 window::FileDropped, window::FilesHoveredLeft>;

using KeyboardEvent = std::variant<KeyPressed, KeyReleased, ModifiersChanged>;

namespace input_method {
// Composition began (the window's input method was enabled).
struct Opened {};
// The text being composed, with its selected byte range, replacing any earlier pre-edit.
struct Preedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> selection;
};
// Composed text to insert; ends the pre-edit.
struct Commit {
  std::string text;
};
struct Closed {};
}  // namespace input_method

using InputMethodEvent = std::variant<input_method::Opened, input_method::Preedit,
                                      input_method::Commit, input_method::Closed>;

using Event = std::variant<MouseEvent, WindowEvent, KeyboardEvent, InputMethodEvent>;

inline const MouseEvent* as_mouse(const Event& e) {
  return std::get_if<MouseEvent>(&e);
}
inline const WindowEvent* as_window(const Event& e) {
  return std::get_if<WindowEvent>(&e);
}
inline const KeyboardEvent* as_keyboard(const Event& e) {
  return std::get_if<KeyboardEvent>(&e);
}
inline const InputMethodEvent* as_input_method(const Event& e) {
  return std::get_if<InputMethodEvent>(&e);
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
  } else if constexpr (is_alternative<T, WindowEvent>::value) {
    const auto* w = std::get_if<WindowEvent>(&e);
    return w ? std::get_if<T>(w) : nullptr;
  } else if constexpr (is_alternative<T, KeyboardEvent>::value) {
    const auto* k = std::get_if<KeyboardEvent>(&e);
    return k ? std::get_if<T>(k) : nullptr;
  } else {
    static_assert(is_alternative<T, InputMethodEvent>::value, "an event kind");
    const auto* i = std::get_if<InputMethodEvent>(&e);
    return i ? std::get_if<T>(i) : nullptr;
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
