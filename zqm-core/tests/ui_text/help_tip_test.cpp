/*
 * Tests the help tip from its rules up to its pixels. The phase table and the placement table call
 * plain functions with fixed inputs; the Tip fixture then runs the real widget over a clickable
 * page, moving the clock by hand and following it with a redraw or pointer event so that due
 * phases take effect. The delays that recur are 200 ms of rest before opening and 250 ms of grace
 * before closing. The last test lays out a row's help in a window and saves a picture.
 */
#include "zqm-core/src/ui/help_tip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"

namespace toolkit {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of Rect.
// Failed comparisons then print the four numbers.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
}  // namespace toolkit

namespace help_tip_test {

using namespace toolkit;
using namespace std::chrono_literals;
using namespace help_tip;

TEST(HelpTipPhases, FollowTheTransitionTable) {
  // With now 300 ms after t0, a phase begun at t0 is past both the 200 ms delay and the 250 ms
  // grace. Rows that test the limits count back from now instead.
  const Instant t0{std::chrono::seconds(10)};
  const Instant now = t0 + 300ms;
  struct Case {
    // The phase before and the four inputs come first, then the three results. Opening and Closing
    // carry their start time, and the 199 ms and 249 ms rows expect it unchanged: waiting must not
    // restart the clock.
    TipPhase before;
    bool suppress, over_anchor, over_box, clicked;
    TipPhase after;
    // A second click on the anchor closes the tip and sets the suppression, which keeps a resting
    // pointer from reopening it. Captured is true just for clicks on the anchor; a click in the
    // box gives false here, though the mounted tip still captures it.
    bool suppress_after, captured;
  };
  const Case cases[] = {
      // On the anchor.
      {phase::Pinned{}, false, true, false, true, phase::Closed{}, true, true},
      {phase::Open{}, false, true, false, true, phase::Pinned{}, false, true},
      {phase::Closed{}, false, true, false, true, phase::Pinned{}, false, true},
      {phase::Closed{}, false, true, false, false, phase::Opening{now}, false, false},
      {phase::Closed{}, true, true, false, false, phase::Closed{}, true, false},
      {phase::Opening{t0}, false, true, false, false, phase::Open{}, false, false},
      {phase::Opening{now - 199ms}, false, true, false, false, phase::Opening{now - 199ms}, false,
       false},
      {phase::Opening{now - 200ms}, false, true, false, false, phase::Open{}, false, false},
      {phase::Closing{t0}, false, true, false, false, phase::Open{}, false, false},
      {phase::Pinned{}, false, true, false, false, phase::Pinned{}, false, false},
      // Elsewhere: the suppression ends.
      {phase::Pinned{}, true, false, false, true, phase::Closed{}, false, false},
      {phase::Pinned{}, false, false, true, true, phase::Pinned{}, false, false},
      {phase::Pinned{}, false, false, false, false, phase::Pinned{}, false, false},
      {phase::Opening{t0}, false, false, false, false, phase::Closed{}, false, false},
      {phase::Closed{}, true, false, false, false, phase::Closed{}, false, false},
      {phase::Open{}, false, false, true, false, phase::Open{}, false, false},
      {phase::Open{}, false, false, false, true, phase::Closing{now}, false, false},
      {phase::Closing{t0}, false, false, true, false, phase::Open{}, false, false},
      {phase::Closing{now - 249ms}, false, false, false, false, phase::Closing{now - 249ms}, false,
       false},
      {phase::Closing{now - 250ms}, false, false, false, false, phase::Closed{}, false, false},
  };
  // The rows have no names, so a failure reports its index, counted from zero.
  int row = 0;
  for (const Case& c : cases) {
    Step s = next_phase(c.before, c.suppress, c.over_anchor, c.over_box, c.clicked, now);
    EXPECT_EQ(s.phase, c.after) << "row " << row;
    EXPECT_EQ(s.suppress_reopen, c.suppress_after) << "row " << row;
    EXPECT_EQ(s.captured, c.captured) << "row " << row;
    ++row;
  }
}

TEST(HelpTipPlacement, BelowAboveOrTheRoomierSideInsideTheWindow) {
  struct Case {
    Rect anchor;
    Size window;
    // The box's top left corner. It sits 4 below the anchor, 50 + 16 + 4 = 70, or 4 above it, 250
    // - 4 - 40 = 206, and is then pushed inside the window. With too little room below an anchor
    // at 10 in a window 60 high, 30 becomes 60 - 40 = 20.
    Point at;
  };
  const Size box{100, 40};
  const Case cases[] = {
      {{50, 50, 16, 16}, {400, 300}, {50, 70}},    // below
      {{50, 250, 16, 16}, {400, 300}, {50, 206}},  // no room below: above
      {{350, 50, 16, 16}, {400, 300}, {300, 70}},  // pushed left from the right edge
      {{-20, 50, 16, 16}, {400, 300}, {0, 70}},    // and right from the left edge
      {{50, 30, 16, 16}, {400, 70}, {50, 0}},      // too low for both: more room above
      {{50, 10, 16, 16}, {400, 60}, {50, 20}},     // more room below, held inside
      {{50, 10, 16, 16}, {60, 30}, {0, 0}},        // larger than the window
  };
  for (const Case& c : cases) EXPECT_EQ(place_box(box, c.anchor, c.window), c.at) << c.anchor.y;
}

// The message of the area behind the tip; counting these shows which clicks got past it.
struct Behind {};
// Used for nothing else on the page, so a fill in this colour identifies the active look.
const Color kActive = Color::rgb(1, 0, 0);

// A window-filling area that records presses, under a tip whose anchor is 16 square at
// (50, 50) and whose box is 100 by 40.
Element<Behind> page() {
  // The two looks have the same size, so swapping them does not shift the anchor. The box takes
  // its content's 100 by 40, as the expected bounds show, not the 340 passed last.
  auto tip =
      help_tip::make<Behind>(Element<Behind>(container(space(px(16), px(16)))),
                             Element<Behind>(container(space(px(16), px(16))).background(kActive)),
                             Element<Behind>(container(space(px(100), px(40))).id("box")), 340);
  // The press area comes first and so lies underneath. The padding puts the anchor at (50, 50),
  // which the coordinates in the fixture rely on.
  return stack(mouse_area<Behind>(space(Length::fill(), Length::fill())).on_press(Behind{}),
               container(std::move(tip)).padding(Padding{50, 0, 0, 50}));
}

struct Tip : ::testing::Test {
  ViewSimulator<Behind> sim{page(), {400, 300}};
  // The centre of the anchor, a point in the box, which covers (50, 70) to (150, 110), and a point
  // outside both.
  const Point anchor{58, 58}, in_box{80, 90}, away{300, 250};
  bool shown() { return !sim.ui().overlay_bounds().empty(); }
  // Draws into a recorder and judges the first fill in the active colour, which must cover the
  // anchor exactly. Without such a fill the look is not showing.
  bool active_look() {
    RecordingPainter p;
    sim.ui().draw(p, sim.cursor());
    for (const auto& f : p.fills)
      if (f.color == kActive) return f.rect == Rect{50, 50, 16, 16};
    return false;
  }
  // Counts from the simulator's present time, so compare before advancing the clock.
  RedrawRequest at(std::chrono::nanoseconds from_now) {
    return {RedrawRequest::Kind::At, sim.now() + from_now};
  }
};

TEST_F(Tip, OpensAfterRestingForTheDelayOnTheRedrawItAskedFor) {
  sim.move_to(anchor);
  EXPECT_FALSE(shown());
  // The tip has to ask for its own wake-up, since a resting pointer sends no further events.
  EXPECT_EQ(sim.last_redraw(), at(200ms));
  sim.advance(199ms);
  sim.redraw();
  EXPECT_FALSE(shown());
  EXPECT_FALSE(active_look());
  // The limit is inclusive: 199 + 1 = 200 ms is enough to open.
  sim.advance(1ms);
  sim.redraw();
  ASSERT_TRUE(shown());
  EXPECT_EQ(sim.ui().overlay_bounds()[0], (Rect{50, 70, 100, 40}));
  EXPECT_EQ(sim.last_redraw().kind, RedrawRequest::Kind::NextFrame);
  // The active look is drawn in the anchor's place while the box shows.
  EXPECT_TRUE(active_look());
}

TEST_F(Tip, TheBoxStaysOpenWhileThePointerIsInItAndClosesAfterTheGrace) {
  sim.move_to(anchor);
  sim.advance(200ms);
  sim.redraw();
  // The anchor ends at y 66 and the box starts at 70, so this point is in the gap. Crossing it
  // starts the grace instead of closing at once.
  sim.move_to({58, 68});  // between anchor and box
  EXPECT_EQ(sim.last_redraw(), at(250ms));
  sim.advance(100ms);
  sim.move_to(in_box);
  // Far beyond the grace begun in the gap, which shows that entering the box cancelled it.
  sim.advance(1s);
  sim.redraw();
  EXPECT_TRUE(shown());
  EXPECT_EQ(sim.interaction(), Interaction::Idle);
  sim.move_to(away);
  sim.advance(249ms);
  sim.redraw();
  EXPECT_TRUE(shown());
  sim.move_to(anchor);  // back in time: open again
  // Leaving again starts a new grace of 250 ms. Had the earlier one gone on, the next 249 ms would
  // have closed the box.
  sim.move_to(away);
  sim.advance(249ms);
  sim.redraw();
  EXPECT_TRUE(shown());
  sim.advance(1ms);
  sim.redraw();
  EXPECT_FALSE(shown());
}

TEST_F(Tip, AClickPinsAndASecondClosesUntilThePointerComesBack) {
  sim.move_to(anchor);
  // The press itself is taken. The clock has not moved, so the box shown after it owes nothing to
  // the opening delay.
  EXPECT_EQ(sim.press(), EventStatus::Captured);
  sim.release();
  EXPECT_TRUE(shown());
  sim.move_to(away);
  // Twenty times the grace: a pinned box does not time out.
  sim.advance(5s);
  sim.redraw();
  EXPECT_TRUE(shown());
  // A click in the box keeps it pinned and reaches nothing behind it.
  EXPECT_EQ(sim.click(in_box), EventStatus::Captured);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(sim.messages().empty());
  // The anchor again: closed, and resting there does not reopen it.
  sim.click(anchor);
  EXPECT_FALSE(shown());
  sim.advance(1s);
  sim.redraw();
  EXPECT_FALSE(shown());
  // Leaving the anchor ends the suppression, after which a rest of 200 ms opens the tip as usual.
  sim.move_to(away);
  sim.move_to(anchor);
  sim.advance(200ms);
  sim.redraw();
  EXPECT_TRUE(shown());
  EXPECT_TRUE(sim.messages().empty());
}

TEST_F(Tip, AClickElsewhereClosesAPinnedBoxAndStillReachesItsTarget) {
  sim.click(anchor);
  ASSERT_TRUE(shown());
  sim.click(away);
  EXPECT_FALSE(shown());
  // Exactly one message: the click that pinned the tip was captured, the one elsewhere went
  // through.
  EXPECT_EQ(sim.messages().size(), 1u);
}

TEST_F(Tip, KeysAndInputMethodEventsNeitherOpenNorClose) {
  sim.move_to(away);
  sim.key(NamedKey::Enter);
  sim.event(InputMethodEvent{input_method::Commit{"x"}});
  EXPECT_FALSE(shown());
  // Waiting without a deadline shows that neither event started the opening delay.
  EXPECT_EQ(sim.last_redraw().kind, RedrawRequest::Kind::Wait);
  // Pinned first, so that no grace is running and only the key could close the box.
  sim.click(anchor);
  sim.move_to(away);
  sim.key(NamedKey::Escape);
  EXPECT_TRUE(shown());
}

TEST(HelpTipOnScreen, ARowsTipWrapsItsHelpAtTheWidthLimit) {
  const theme::ResolvedTheme th = theme::neon_retro();
  auto tk = [](theme::Color c) { return Color{c.r, c.g, c.b, c.a}; };
  const char* help =
      "Where the **assembler** looks for `!source` files, one folder per line. Relative "
      "folders start from the project.\n\n- searched in order\n- missing folders are skipped";
  auto view = container(help_tip::row_help<Never>(help, th, 1.0f)).padding(Padding{20, 0, 0, 24});
  toolkit::testing::Screen<Never> screen(Element<Never>(std::move(view)), {420, 220});
  // The centre of the 16 square anchor at (24, 20). A click pins the tip, so no time has to pass.
  screen.click({32, 28});
  ASSERT_EQ(screen.ui().overlay_bounds().size(), 1u);
  const Rect box = screen.ui().overlay_bounds()[0];
  EXPECT_EQ(box.x, 24);
  EXPECT_EQ(box.y, 20 + 16 + 4);
  // The help is longer than one line of 340, so the box takes the full limit; 24 + 340 = 364 still
  // fits the window of 420.
  EXPECT_EQ(box.width, 340);
  QImage img = toolkit::testing::paint(screen, tk(th.bg), tk(th.fg));
  // Saving an image does not create its folder.
  std::filesystem::create_directories(ZQM_UI_TEXT_SHOTS);
  EXPECT_TRUE(img.save(ZQM_UI_TEXT_SHOTS "/help-tip.png", "PNG"));
  // Narrower than the limit, the window's width bounds the box.
  toolkit::testing::Screen<Never> narrow(
      Element<Never>(
          container(help_tip::row_help<Never>(help, th, 1.0f)).padding(Padding{20, 0, 0, 24})),
      {200, 400});
  narrow.click({32, 28});
  ASSERT_EQ(narrow.ui().overlay_bounds().size(), 1u);
  // The box gets the window's 200 and is pushed to x 0. Its height is compared with itself, so
  // only position and width are tested here.
  EXPECT_EQ(narrow.ui().overlay_bounds()[0],
            (Rect{0, 40, 200, narrow.ui().overlay_bounds()[0].height}));
}

}  // namespace help_tip_test
