/*
 * Checks the arithmetic of eased scrolling, wheel distances and drag speeds at the edges, with
 * fixed times instead of a real clock. ease_step takes a share out of pending, returns it and
 * stores the time, so one SmoothScroll carries a glide from tick to tick. The wheel and drag
 * helpers are checked from tables of plain inputs and results.
 */
#include "zqm-core/src/scroll.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scroll_test {

using namespace std::chrono_literals;
using toolkit::ScrollDelta;

TEST(SmoothScroll, FirstStepTakesAboutAFifth) {
  scroll::SmoothScroll s{std::nullopt, 100};
  const toolkit::Instant t0{};
  // With no previous step there is no elapsed time to measure, yet the glide moves at once: 20.43
  // of 100, leaving 79.57.
  EXPECT_NEAR(scroll::ease_step(s, t0), 20.43f, 0.01f);
  EXPECT_NEAR(s.pending, 79.57f, 0.01f);
  EXPECT_EQ(s.previous_step, t0);
}

TEST(SmoothScroll, SharesByElapsedTimeWithACap) {
  const struct {
    std::chrono::nanoseconds elapsed;
    float share;
  } cases[] = {
      {16700us, 0.379f},
      {32ms, 0.599f},
      {1s, 0.599f},  // a late tick moves no more than one after 32 ms
      {0ns, 0.0f},
  };
  // The shares fit 1 - exp(-t / 35 ms): 16.7 ms gives 0.379 and 32 ms gives 0.599. Both signs must
  // behave alike.
  for (const auto& c : cases) {
    for (float sign : {1.0f, -1.0f}) {
      const toolkit::Instant t0{};
      scroll::SmoothScroll s{t0, sign * 1000};
      const float step = scroll::ease_step(s, t0 + c.elapsed);
      EXPECT_NEAR(step, sign * 1000 * c.share, 1.0f) << c.elapsed.count();
      EXPECT_NEAR(s.pending + step, sign * 1000, 1e-3f);
    }
  }
}

TEST(SmoothScroll, SnapsToTheTargetAndStops) {
  scroll::SmoothScroll small{toolkit::Instant{}, 0.4f};
  EXPECT_EQ(scroll::ease_step(small, toolkit::Instant{} + 16ms), 0.4f);
  EXPECT_EQ(small.pending, 0.0f);
  // Clearing the time makes the next glide begin with a first step again.
  EXPECT_EQ(small.previous_step, std::nullopt);

  scroll::SmoothScroll idle{toolkit::Instant{}, 0.0f};
  EXPECT_EQ(scroll::ease_step(idle, toolkit::Instant{} + 16ms), 0.0f);
  EXPECT_EQ(idle.previous_step, std::nullopt);

  // A whole glide ends exactly on the target.
  scroll::SmoothScroll glide{std::nullopt, -250};
  float moved = 0;
  toolkit::Instant now{};
  for (int tick = 0; tick < 200 && glide.pending != 0.0f; ++tick, now += 16ms)
    moved += scroll::ease_step(glide, now);
  EXPECT_EQ(glide.pending, 0.0f);
  EXPECT_NEAR(moved, -250, 1e-3f);
}

TEST(WheelPixels, Table) {
  const ScrollDelta three_notches{ScrollDelta::Unit::Lines, 0, 3};
  const struct {
    ScrollDelta delta;
    std::optional<std::uint32_t> setting;
    float pixels;
  } cases[] = {
      {three_notches, 3u, 180},
      {three_notches, std::numeric_limits<std::uint32_t>::max(), 180},  // one page per notch
      {three_notches, std::nullopt, 180},                               // no setting
      {three_notches, 0u, 0},
      {three_notches, 5u, 300},
      {{ScrollDelta::Unit::Lines, 4, -1}, 3u, -60},  // only the vertical amount
      {{ScrollDelta::Unit::Pixels, 2, 7.5f}, 0u, 7.5f},
  };
  // At 20 pixels a line, three notches of five lines give 3 * 5 * 20 = 300.
  for (const auto& c : cases) EXPECT_EQ(scroll::wheel_pixels(c.delta, 20, c.setting), c.pixels);
  EXPECT_EQ(scroll::wheel_pixels(three_notches, 20), 180);
}

TEST(DragEdgeSpeed, Table) {
  const struct {
    float pointer;
    float speed;
  } cases[] = {
      {96, 2.0f},   {0, 25.0f},   {-300, 40.0f}, {100, 0.0f},    {300, 0.0f},
      {500, -2.0f}, {504, -2.0f}, {600, -25.0f}, {2000, -40.0f},
  };
  // Speed here is a quarter of the distance outside 100 to 500, held between 2 and 40: pointer 0
  // gives 100 / 4 = 25. The top edge itself is still inside, the bottom edge is not.
  for (const auto& c : cases) {
    EXPECT_EQ(scroll::drag_edge_speed(c.pointer, 100, 500, 20), c.speed) << c.pointer;
  }
}

}  // namespace scroll_test
