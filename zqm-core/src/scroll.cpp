/*
 * Pays out pending scroll distance over successive calls, and turns wheel notches and drags past
 * an edge into scroll amounts. Easing state lives in the caller's SmoothScroll.
 */
#include "zqm-core/src/scroll.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scroll {
namespace {

constexpr double time_constant = 0.035;
constexpr double first_step = 0.008;
constexpr double longest_step = 0.032;

float clamp(float x, float low, float high) {
  return std::min(high, std::max(low, x));
}

}  // namespace

float ease_step(SmoothScroll& state, toolkit::Instant now) {
  if (state.pending == 0.0f) {
    state.previous_step.reset();
    return 0.0f;
  }
  double dt = first_step;
  if (state.previous_step) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - *state.previous_step);
    // Time running backwards counts as none, and a long gap as 32 ms, which moves about 60% of the
    // distance.
    dt = std::min(std::max(0.0, static_cast<double>(elapsed.count()) / 1e9), longest_step);
  }
  state.previous_step = now;
  float step = static_cast<float>(1.0 - std::exp(-dt / time_constant)) * state.pending;
  // The exponential only shrinks the rest, so a remainder under half a pixel is taken at once to
  // reach exactly zero.
  if (std::abs(state.pending - step) < 0.5f) step = state.pending;
  state.pending -= step;
  if (state.pending == 0.0f) state.previous_step.reset();
  return step;
}

float wheel_pixels(const toolkit::ScrollDelta& delta, float line_height,
                   std::optional<std::uint32_t> lines_per_notch) {
  if (delta.unit == toolkit::ScrollDelta::Unit::Pixels) return delta.y;
  std::uint32_t factor = 3;
  // The largest value counts as no setting and keeps 3 lines.
  if (lines_per_notch && *lines_per_notch != std::numeric_limits<std::uint32_t>::max()) {
    factor = *lines_per_notch;
  }
  return delta.y * static_cast<float>(factor) * line_height;
}

float wheel_pixels(const toolkit::ScrollDelta& delta, float line_height) {
  return wheel_pixels(delta, line_height, std::nullopt);
}

float drag_edge_speed(float pointer, float top, float bottom, float unit) {
  // Positive above the top, negative from the bottom on; with unit 20, 40 above gives 10 and 200
  // above is held at 40.
  if (pointer < top) return clamp((top - pointer) * 0.25f, 2.0f, 2.0f * unit);
  if (pointer >= bottom) return -clamp((pointer - bottom) * 0.25f, 2.0f, 2.0f * unit);
  return 0.0f;
}

}  // namespace scroll
