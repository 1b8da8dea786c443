// The wheel's glide: each notch adds to a pending distance and every animation tick moves the
// view by an exponentially shrinking share of what is left (time constant 35 ms). Also the
// speed of scrolling while a selection is dragged past a pane's edge.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/src/event.hpp"

namespace scroll {

struct SmoothScroll {
  std::optional<toolkit::Instant> previous_step;
  float pending = 0;  // pixels; positive in the direction of a positive wheel delta
};

// Moves the glide one step and returns the distance to scroll now.
float ease_step(SmoothScroll& state, toolkit::Instant now);

// Pixels to add to the pending distance for one wheel event. Line deltas use the system's
// lines-per-notch setting, asked on every call; this platform has none, which counts as the
// setting being unavailable (3 lines).
float wheel_pixels(const toolkit::ScrollDelta& delta, float line_height);
// The same with the setting given: nothing means unavailable, the largest value means one
// page per notch (both 3 lines); 0 scrolls nothing.
float wheel_pixels(const toolkit::ScrollDelta& delta, float line_height,
                   std::optional<std::uint32_t> lines_per_notch);

// Positive above the top edge (towards the start), negative at or below the bottom edge,
// 0 between; at least 2 pixels and at most two units. `unit` is at least 1.
float drag_edge_speed(float pointer, float top, float bottom, float unit);

}  // namespace scroll
