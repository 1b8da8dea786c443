// Moving the focused pane by pixels in text, wrapped text and byte views, and the wheel glide
// played out by animation frames on an injected clock.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "vessmer-editor/tests/app_scroll/task_runner.hpp"
#include "vessmer-editor/tests/editor/support.hpp"

namespace editor_test {
namespace wheel_scroll_test {

using namespace std::chrono_literals;

// Height of a row in pixels. The distances in the cases are multiples or fractions of it, so -30
// means one and a half rows down.
constexpr float kLine = 20;

// Newlines go between the lines and not after the last, so lines(100) has exactly 100 lines,
// numbered 0 to 99, with no empty line at the end to scroll onto.
std::string lines(std::size_t n, std::string_view each = "x") {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) s += '\n';
    s += each;
  }
  return s;
}

// Scrolling does nothing while the line height is zero, so a window has to get its height here
// before a test can move it.
EditorApp text_window(std::string_view text) {
  EditorApp app = window(text);
  app.line_height = kLine;
  return app;
}

// A scroll position: the top line, the wrapped row within that line, and how many pixels of that
// row are already scrolled out above the pane. A larger place is further down the document.
struct Place {
  std::size_t top = 0;
  std::size_t segment = 0;
  float offset = 0;
};

// Writes the pane's fields directly instead of scrolling there, so a case starts at an exact
// position that owes nothing to the code under test.
void place(EditorApp& app, Place p) {
  EditorPane& pane = focused_leaf_mut(app);
  pane.top_line = p.top;
  pane.top_segment = p.segment;
  pane.row_offset = p.offset;
}

// The offset tolerance of 0.001 is finer than the 0.005 pixel misses in the snapping cases, so a
// position left just beside a row boundary still fails.
void expect_at(const EditorApp& app, Place want, const std::string& label) {
  const EditorPane& pane = focused_leaf(app);
  EXPECT_EQ(pane.top_line, want.top) << label;
  EXPECT_EQ(pane.top_segment, want.segment) << label;
  EXPECT_NEAR(pane.row_offset, want.offset, 1e-3) << label;
}

// The largest finite float passes the check that drops infinite distances, so it has to be clamped
// at an end of the document without overflowing a row count.
constexpr float kHuge = std::numeric_limits<float>::max();

TEST(ScrollFocusedBy, TextLinesWithoutWrapping) {
  // 100 lines; line 19's fold hides 20 to 29; the lines after 95 are folded into line 95.
  const struct {
    Place from;
    float distance;
    Place want;
    const char* label;
  } cases[] = {
      {{10, 0, 0}, -30, {11, 0, 10}, "down a row and a half"},
      {{10, 0, 10}, 15, {9, 0, 15}, "up across a boundary"},
      {{10, 0, 7}, 0, {10, 0, 7}, "no distance"},
      {{10, 0, 0}, -40.005f, {12, 0, 0}, "just past a boundary snaps onto it"},
      {{10, 0, 0}, -39.995f, {12, 0, 0}, "just short of a boundary snaps onto it"},
      {{10, 0, 0}, -39.98f, {11, 0, 19.98f}, "farther than the snap stays between rows"},
      {{10, 0, 5}, 5, {10, 0, 0}, "back onto the row's top"},
      {{1, 0, 5}, 100, {0, 0, 0}, "up past the first line"},
      {{0, 0, 0}, 7, {0, 0, 0}, "up at the first line"},
      {{18, 0, 0}, -40, {30, 0, 0}, "over a collapsed fold down"},
      {{30, 0, 0}, 20, {19, 0, 0}, "over a collapsed fold up"},
      {{90, 0, 0}, -1000, {95, 0, 0}, "down past the end stops at the last visible line"},
      {{94, 0, 0}, -25, {95, 0, 0}, "onto the last visible line lands on its top"},
      {{50, 0, 0}, -kHuge, {95, 0, 0}, "the largest distance down"},
      {{50, 0, 0}, kHuge, {0, 0, 0}, "the largest distance up"},
  };
  for (const auto& c : cases) {
    EditorApp app = text_window(lines(100));
    // Both ends of a hidden range are included: 29 is hidden and 30 is the next visible line.
    focused_leaf_mut(app).folds.hidden = {{20, 29}, {96, 99}};
    place(app, c.from);
    scroll_focused_by(app, c.distance);
    expect_at(app, c.want, c.label);
  }
}

TEST(ScrollFocusedBy, WrappedText) {
  // At 80 columns: line 0 shows as 3 rows, line 1 as 1, line 2 as 2, line 3 as 1.
  const std::string text =
      std::string(200, 'a') + "\nb\n" + std::string(90, 'c') + "\n" + std::string(5, 'd');
  const struct {
    Place from;
    float distance;
    bool hide_line_1;
    Place want;
    const char* label;
  } cases[] = {
      {{0, 0, 0}, -50, false, {0, 2, 10}, "within one line's rows"},
      {{0, 2, 10}, 25, false, {0, 1, 5}, "up a row"},
      {{0, 2, 0}, -20, false, {1, 0, 0}, "to the next line"},
      {{0, 2, 0}, -20, true, {2, 0, 0}, "over a collapsed fold"},
      {{2, 0, 0}, 20, true, {0, 2, 0}, "back over a collapsed fold"},
      {{1, 0, 0}, -1000, false, {3, 0, 0}, "down past the end"},
      {{2, 1, 0}, -25, false, {3, 0, 0}, "onto the last row lands on its top"},
      {{1, 0, 3}, 1000, false, {0, 0, 0}, "up past the start"},
      {{1, 0, 0}, -kHuge, false, {3, 0, 0}, "the largest distance down"},
  };
  for (const auto& c : cases) {
    EditorApp app = text_window(text);
    app.wrap = true;
    if (c.hide_line_1) focused_leaf_mut(app).folds.hidden = {{1, 1}};
    place(app, c.from);
    scroll_focused_by(app, c.distance);
    expect_at(app, c.want, c.label);
  }
}

// The row count is the byte count divided by 8, rounded up: 100 bytes make 13 rows with the last
// at index 12, while 96 bytes make exactly 12 with the last at 11. The last row stays at offset 0
// even for a move shorter than a row, and an empty document stays at row 0 in both directions.
TEST(ScrollFocusedBy, ByteRows) {
  // Before the window reports its size a byte pane shows 8 bytes a row.
  const struct {
    std::size_t bytes;
    Place from;
    float distance;
    Place want;
    const char* label;
  } cases[] = {
      {100, {0, 0, 0}, -30, {1, 0, 10}, "down a row and a half"},
      {100, {2, 0, 5}, 5, {2, 0, 0}, "back onto a row's top"},
      {100, {2, 0, 0}, 100, {0, 0, 0}, "up past the first row"},
      {100, {11, 0, 0}, -25, {12, 0, 0}, "onto the last row (13 rows)"},
      {100, {12, 0, 0}, -5, {12, 0, 0}, "within the last row"},
      {96, {5, 0, 0}, -1000, {11, 0, 0}, "exactly 12 rows"},
      {100, {5, 0, 0}, -kHuge, {12, 0, 0}, "the largest distance down"},
      {100, {5, 0, 0}, kHuge, {0, 0, 0}, "the largest distance up"},
      {0, {0, 0, 0}, -100, {0, 0, 0}, "empty, down"},
      {0, {0, 0, 0}, 100, {0, 0, 0}, "empty, up"},
      {0, {0, 0, 0}, -5, {0, 0, 0}, "empty, less than a row"},
  };
  for (const auto& c : cases) {
    EditorApp app = text_window("");
    // The text document only serves to open a pane; the case swaps in a byte document of the
    // wanted size before anything is measured.
    focused_leaf_mut(app).document = add_byte_document(app, std::string(c.bytes, 'z'));
    place(app, c.from);
    scroll_focused_by(app, c.distance);
    expect_at(app, c.want, c.label);
  }
}

// An unusable distance or line height must leave the position exactly as it was. The start has an
// offset of 4, so resetting to the top of the row would fail as well as moving.
TEST(ScrollFocusedBy, IgnoresWhatCannotBeMeasured) {
  const struct {
    float line_height;
    float distance;
    const char* label;
  } cases[] = {
      {kLine, std::numeric_limits<float>::quiet_NaN(), "a distance that is not a number"},
      {kLine, -std::numeric_limits<float>::infinity(), "an infinite distance"},
      {0, -30, "no line height yet"},
  };
  for (const auto& c : cases) {
    EditorApp app = text_window(lines(100));
    // This replaces the height set by text_window, which lets the last case run with zero, where
    // dividing a distance into rows has no meaning.
    app.line_height = c.line_height;
    place(app, {10, 0, 4});
    scroll_focused_by(app, c.distance);
    expect_at(app, {10, 0, 4}, c.label);
  }
}

// A wheel delta counted in lines, with no sideways part. As with distances, a negative value
// scrolls down.
toolkit::ScrollDelta notches(float y) {
  return {toolkit::ScrollDelta::Unit::Lines, 0, y};
}

// Frames 16 ms apart from `start` until the glide has nothing left (at most 200 frames).
int play_out(EditorApp& app, toolkit::Instant start) {
  int frames = 0;
  toolkit::Instant now = start;
  // The frame limit makes a glide that never settles end the loop, so the test reports a failure
  // instead of hanging.
  while (app.wheel.glide.pending != 0 && frames < 200) {
    // A text pane is moved directly inside the frame call, so there is no task to hand back.
    EXPECT_TRUE(wheel_scroll_frame(app, now).is_none());
    now += 16ms;
    ++frames;
  }
  return frames;
}

// Each input returns the total still to be scrolled, not its own share. One notch is 3 lines of 20
// pixels, so two notches down give -120. Input for another pane starts from zero: the total
// becomes 60, not -60.
TEST(WheelGlide, InputAddsToTheGestureOfOnePane) {
  EditorApp app = text_window(lines(100));
  const PaneId focused = focused_leaf(app).id;
  EXPECT_FLOAT_EQ(wheel_scroll_input(app, focused, notches(-1)), -60) << "3 lines a notch";
  EXPECT_FLOAT_EQ(wheel_scroll_input(app, focused, notches(-1)), -120);
  // No frame has run yet, so the step time is set by hand; otherwise the check that changing panes
  // clears it would pass without proving anything.
  app.wheel.glide.previous_step = toolkit::Instant{} + 5s;
  EXPECT_FLOAT_EQ(wheel_scroll_input(app, focused + 1, notches(1)), 60)
      << "another pane discards what was left";
  EXPECT_FALSE(app.wheel.glide.previous_step);
  EXPECT_EQ(app.wheel.pane, focused + 1);
  // Pixel deltas are not multiplied by the line height: 60 - 7.5 leaves 52.5.
  EXPECT_FLOAT_EQ(
      wheel_scroll_input(app, focused + 1, {toolkit::ScrollDelta::Unit::Pixels, 0, -7.5f}), 52.5f)
      << "pixels pass unchanged";
  // Adding a NaN would turn the whole total into NaN, which no later input could repair, so the
  // old total has to survive.
  EXPECT_FLOAT_EQ(
      wheel_scroll_input(app, focused + 1, notches(std::numeric_limits<float>::quiet_NaN())), 52.5f)
      << "a delta that is not a number is dropped";
}

TEST(WheelGlide, FramesGlideOntoAWholeRow) {
  EditorApp app = text_window(lines(100));
  place(app, {10, 0, 0});
  wheel_scroll_input(app, focused_leaf(app).id, notches(-1));
  const toolkit::Instant t0 = toolkit::Instant{} + 10s;
  // The first step counts 8 ms: 60 × (1 − e^(−8/35)).
  EXPECT_TRUE(wheel_scroll_frame(app, t0).is_none());
  // That is about 12.26 pixels, still inside row 10, so the top line has not changed yet.
  expect_at(app, {10, 0, 60 * (1 - std::exp(-8.0f / 35))}, "first frame");
  float last_offset = 0;
  std::size_t last_top = 10;
  toolkit::Instant now = t0 + 16ms;
  for (int i = 0; i < 200 && app.wheel.glide.pending != 0; ++i, now += 16ms) {
    const EditorPane& pane = focused_leaf(app);
    // The position is copied out before the step, because the reference shows the pane's new
    // values once the frame has moved it.
    last_top = pane.top_line;
    last_offset = pane.row_offset;
    static_cast<void>(wheel_scroll_frame(app, now));
    const EditorPane& after = focused_leaf(app);
    // The offset drops back when a new row reaches the top, so it can only be compared while the
    // top line stays the same.
    EXPECT_TRUE(after.top_line > last_top ||
                (after.top_line == last_top && after.row_offset >= last_offset))
        << "frame " << i << " moves forward";
  }
  // The exact zero matters: shrinking by a share alone would leave a tiny rest for a long time,
  // and the loops here run until nothing is pending.
  EXPECT_EQ(app.wheel.glide.pending, 0);
  expect_at(app, {13, 0, 0}, "three whole rows down");
}

// After the first frame about -95.5 of the -120 pixels are left. The next frame comes a full
// second later but counts as 32 ms, so it uses about 60 percent of that, some 57 pixels. Without
// the limit it would jump almost the whole way at once.
TEST(WheelGlide, ALongPauseStepsAtMost32Milliseconds) {
  EditorApp app = text_window(lines(100));
  place(app, {10, 0, 0});
  wheel_scroll_input(app, focused_leaf(app).id, notches(-2));
  const toolkit::Instant t0 = toolkit::Instant{} + 10s;
  static_cast<void>(wheel_scroll_frame(app, t0));
  const float before = app.wheel.glide.pending;
  static_cast<void>(wheel_scroll_frame(app, t0 + 1s));
  EXPECT_NEAR(before - app.wheel.glide.pending, before * (1 - std::exp(-32.0f / 35)), 1e-3);
}

// A step that cannot move the pane drops the rest of the glide and its step time. Otherwise frames
// would go on pushing against the end, and the leftover would have to be cancelled before
// scrolling back.
TEST(WheelGlide, StopsAtAnEndOfTheDocument) {
  const struct {
    Place from;
    float notch;
    const char* label;
  } cases[] = {{{99, 0, 0}, -1, "last line, down"}, {{0, 0, 0}, 1, "first line, up"}};
  for (const auto& c : cases) {
    EditorApp app = text_window(lines(100));
    place(app, c.from);
    wheel_scroll_input(app, focused_leaf(app).id, notches(c.notch));
    static_cast<void>(wheel_scroll_frame(app, toolkit::Instant{} + 1s));
    EXPECT_EQ(app.wheel.glide.pending, 0) << c.label;
    EXPECT_FALSE(app.wheel.glide.previous_step) << c.label;
    expect_at(app, c.from, c.label);
  }
}

TEST(WheelGlide, AGestureOverAnotherPaneStopsAtTheNextFrame) {
  EditorApp app = text_window(lines(100));
  place(app, {10, 0, 0});
  // Any id other than the focused leaf's will do, since the frame compares the gesture's pane with
  // the focused one.
  const PaneId other = focused_leaf(app).id + 40;
  wheel_scroll_input(app, other, notches(-1));
  EXPECT_TRUE(wheel_scroll_frame(app, toolkit::Instant{} + 1s).is_none());
  EXPECT_EQ(app.wheel.glide.pending, 0);
  expect_at(app, {10, 0, 0}, "the focused pane does not move");
}

// With a host tab in front there is no text pane to move. The direct scroll has no expectation of
// its own and only has to return; the frame then has to drop the 60 pixels left from the earlier
// notch.
TEST(WheelGlide, AHostTabStopsTheGlide) {
  EditorApp app = text_window(lines(100));
  place(app, {10, 0, 0});
  wheel_scroll_input(app, focused_leaf(app).id, notches(-1));
  static_cast<void>(open_host_tab(app, "files", "Files"));
  ASSERT_TRUE(active_host_tab(app));
  scroll_focused_by(app, -40);
  EXPECT_TRUE(wheel_scroll_frame(app, toolkit::Instant{} + 1s).is_none());
  EXPECT_EQ(app.wheel.glide.pending, 0);
}

TEST(WheelGlide, NoGestureMeansNoGlide) {
  EditorApp app = text_window(lines(100));
  // Set directly rather than through wheel_scroll_input, so there is a distance to scroll but no
  // pane it belongs to. The frame must clear both values instead of applying them to the focused
  // pane.
  app.wheel.glide.pending = 30;
  app.wheel.glide.previous_step = toolkit::Instant{};
  EXPECT_TRUE(wheel_scroll_frame(app, toolkit::Instant{} + 1s).is_none());
  EXPECT_EQ(app.wheel.glide.pending, 0);
  EXPECT_FALSE(app.wheel.glide.previous_step);
}

// For a rendered pane the frame returns a task that scrolls the page's widget, and the runner
// applies it to a real page. The widget's offset grows downwards, so a pending -60 ends as an
// offset of +60, while the text pane keeps its place.
TEST(WheelGlide, ARenderedPageScrollsItsOwnScrollable) {
  EditorApp app = text_window(lines(10));
  place(app, {3, 0, 0});
  const PaneId page = 7;
  app.rendered_panes.insert(page);
  wheel_scroll_input(app, page, notches(-1));
  OperationRunner runner(markdown_page(page));
  // Reads the offset from the runner each time it is called, so every check sees the result of the
  // latest task.
  const auto offset = [&] { return runner.scroll_offset(markdown_scroll_id(page)).y; };
  toolkit::Instant now = toolkit::Instant{} + 1s;
  runner.run(wheel_scroll_frame(app, now));
  EXPECT_NEAR(offset(), 60 * (1 - std::exp(-8.0f / 35)), 1e-3) << "down by the step";
  for (int i = 0; i < 200 && app.wheel.glide.pending != 0; ++i) {
    now += 16ms;
    runner.run(wheel_scroll_frame(app, now));
  }
  EXPECT_NEAR(offset(), 60, 1e-3);
  EXPECT_TRUE(wheel_scroll_frame(app, now + 16ms).is_none()) << "nothing left, no task";
  expect_at(app, {3, 0, 0}, "the text pane stays");
}

TEST(WheelGlide, StopClearsTheGlideButKeepsThePane) {
  EditorApp app = text_window(lines(100));
  const PaneId focused = focused_leaf(app).id;
  wheel_scroll_input(app, focused, notches(-1));
  // One frame has to run first so that a step time exists for the stop to clear.
  static_cast<void>(wheel_scroll_frame(app, toolkit::Instant{} + 1s));
  stop_wheel_glide(app);
  EXPECT_EQ(app.wheel.glide.pending, 0);
  EXPECT_FALSE(app.wheel.glide.previous_step);
  EXPECT_EQ(app.wheel.pane, focused);
  // With nothing pending the loop ends before its first frame, which shows that no movement is
  // left over after the stop.
  EXPECT_EQ(play_out(app, toolkit::Instant{} + 2s), 0);
}

}  // namespace wheel_scroll_test
}  // namespace editor_test
