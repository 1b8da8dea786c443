// The widgets that float something above the tree: the pick list and the delayed tooltip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/pick_list.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/tests/print_rect.hpp"

namespace toolkit {
namespace popup_test {

using namespace std::chrono_literals;

// The message carries the option's index, counted from 0, and not its label.
struct Chose {
  std::size_t index;
  friend bool operator==(const Chose&, const Chose&) = default;
};

// A pick list at (10, top) in cells of 9.6 by 20.8 (size 16): each row 30.8 tall.
Element<Chose> colours(float top, std::optional<std::size_t> selected = 1) {
  // The second option, "green", is chosen unless a test asks otherwise; an empty optional makes
  // the field show its placeholder.
  return container(pick_list<Chose>({"red", "green", "blue"}, selected,
                                    [](std::size_t i) { return Chose{i}; })
                       .placeholder("pick one")
                       .id("colour"))
      .padding(Padding{top, 0, 0, 10});
}

// The height of the closed field as well as of a list row, so a field at 10 ends at 40.8 and three
// rows take 92.4.
constexpr float kRow = 20.8f + 10;

TEST(PickList, APressOpensTheListBelowAndAPressOnAnOptionChoosesIt) {
  ViewSimulator<Chose> sim(colours(10), {300, 300});
  auto field = sim.find("colour");
  ASSERT_TRUE(field);
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.click(field->center());
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  const Rect list = sim.ui().overlay_bounds()[0];
  // The list hangs directly from the field's lower edge, with the same left edge and width.
  EXPECT_EQ(list, (Rect{10, field->bottom(), field->width, 3 * kRow}));
  // Two and a half rows down is the middle of the third row, so the press there must give index 2.
  sim.move_to({20, list.y + 2.5f * kRow});
  EXPECT_EQ(sim.interaction(), Interaction::Pointer);
  sim.press();
  sim.release();
  EXPECT_EQ(sim.messages(), std::vector<Chose>{{2}});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
}

TEST(PickList, APressElsewhereOrOnTheFieldClosesWithoutChoosing) {
  ViewSimulator<Chose> sim(colours(10), {300, 300});
  const Point field = sim.find("colour")->center();
  // One simulator serves both rounds, so the second also shows that a list once closed opens
  // again. Pressing the field while its list is open closes it rather than opening it anew.
  for (Point second : {Point{290, 290}, field}) {
    sim.click(field);
    ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
    sim.click(second);
    EXPECT_TRUE(sim.ui().overlay_bounds().empty());
    EXPECT_TRUE(sim.messages().empty());
  }
}

TEST(PickList, OpensAboveWhereThereIsNoRoomBelow) {
  // The field ends at 280.8, which leaves 19.2 below it in a window of 300, while the list needs
  // 92.4; above there are 250.
  ViewSimulator<Chose> sim(colours(250), {300, 300});
  auto field = sim.find("colour");
  sim.click(field->center());
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  EXPECT_EQ(sim.ui().overlay_bounds()[0].bottom(), field->y);
}

TEST(PickList, KeysOpenMoveAndChooseOnlyWhileFocused) {
  ViewSimulator<Chose> sim(colours(10), {300, 300});
  EXPECT_EQ(sim.key(NamedKey::ArrowDown), EventStatus::Ignored);  // not focused yet
  const Point field = sim.find("colour")->center();
  // This click both focuses the field and opens the list. Escape then closes the list but leaves
  // the focus, which is why the next arrow is captured.
  sim.click(field);
  EXPECT_EQ(sim.key(NamedKey::Escape), EventStatus::Captured);
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  // Opening highlights the current choice; the arrows stop at the ends.
  EXPECT_EQ(sim.key(NamedKey::ArrowDown), EventStatus::Captured);
  EXPECT_EQ(sim.ui().overlay_bounds().size(), 1u);
  // The highlight starts at 1: the first press takes it to 2, the second has nowhere to go, and
  // Enter chooses 2.
  sim.key(NamedKey::ArrowDown);
  sim.key(NamedKey::ArrowDown);
  EXPECT_EQ(sim.key(NamedKey::Enter), EventStatus::Captured);
  EXPECT_EQ(sim.messages(), std::vector<Chose>{{2}});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  // Nothing rebuilt the view after the choice, so the selection is still 1 and the list opens
  // highlighting it. Five steps up stop at 0.
  sim.key(NamedKey::Space);
  for (int i = 0; i < 5; ++i) sim.key(NamedKey::ArrowUp);
  sim.key(Key::character(" "));
  // Reading the messages also takes them, so the 2 chosen earlier is not in the list here.
  EXPECT_EQ(sim.messages(), std::vector<Chose>{{0}});
  // A press elsewhere takes the focus away.
  sim.click({290, 290});
  EXPECT_EQ(sim.key(NamedKey::Enter), EventStatus::Ignored);
}

TEST(PickList, TheFieldShowsTheChoiceOrThePlaceholderAndTheListHighlightsTheChoice) {
  // A default menu style, used for its selected text colour, by which the highlighted row is told
  // from the others in the drawing.
  const PickListMenuStyle menu;
  for (std::optional<std::size_t> selected :
       {std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    ViewSimulator<Chose> sim(colours(10, selected), {300, 300});
    RecordingPainter closed;
    sim.ui().draw(closed, sim.cursor());
    ASSERT_FALSE(closed.texts.empty());
    // The field's label is the first text drawn while the list is closed.
    EXPECT_EQ(closed.texts[0].text, selected ? "green" : "pick one");
    // Shrinking to the widest label: "pick one" is 8 cells.
    EXPECT_EQ(sim.find("colour")->width, 8 * 9.6f + 8 + 9.6f + 20);
    sim.click(sim.find("colour")->center());
    RecordingPainter open;
    sim.ui().draw(open, sim.cursor());
    // The pointer is still on the field and not over a row, so a lit label comes from the current
    // choice. With no choice nothing may be lit, the field's own text included.
    std::vector<std::string> lit;
    for (const auto& t : open.texts)
      if (t.color == menu.selected_text_color) lit.push_back(t.text);
    EXPECT_EQ(lit, selected ? std::vector<std::string>{"green"} : std::vector<std::string>{});
  }
}

// A pick list of `count` options "o0", "o1", … at (10, top), its scroll bar's scroller drawn
// in a colour of its own that the tests look for.
constexpr Color kScroller = Color::rgb(0.9f, 0.1f, 0.7f);

// Leaving out the bar style gives a scroller painted in kScroller, which is what draws_scroller
// looks for; a caller's own style replaces it.
Element<Chose> numbered(std::size_t count, float top, std::optional<std::size_t> selected,
                        ScrollableStyleFn bar_style = nullptr) {
  std::vector<std::string> options;
  for (std::size_t i = 0; i < count; ++i) options.push_back("o" + std::to_string(i));
  if (!bar_style) {
    bar_style = [](ScrollableStatus) {
      ScrollableStyle s;
      s.vertical_rail.scroller_color = kScroller;
      return s;
    };
  }
  return container(
             pick_list<Chose>(std::move(options), selected, [](std::size_t i) { return Chose{i}; })
                 .id("numbered")
                 .menu_scrollbar_style(std::move(bar_style)))
      .padding(Padding{top, 0, 0, 10});
}

// Draws into a fresh painter and looks for the marker colour among the fills, so it answers for
// the list as it stands now and for the default bar style.
bool draws_scroller(ViewSimulator<Chose>& sim) {
  RecordingPainter painter;
  sim.ui().draw(painter, sim.cursor());
  return std::any_of(painter.fills.begin(), painter.fills.end(),
                     [](const auto& f) { return f.color == kScroller; });
}

// Each case opens the list, checks its place, lets its act scroll or move the highlight, and then
// presses a row. The option chosen by that press shows how far the list had scrolled.
TEST(PickList, AListLongerThanTheRoomIsBoundedByTheWindowAndScrolls) {
  constexpr float kWindow = 300;
  using Act = void (*)(ViewSimulator<Chose>&, const Rect& list);
  // The expected rectangle is that of the freshly opened list, before the act, and an act is a
  // plain function, so its lambda can capture nothing.
  struct Case {
    const char* name;
    std::size_t count;
    float top;  // of the field
    std::optional<std::size_t> selected;
    Act act;
    float list_y, list_height;
    bool scroller;
    // A press this many rows below the list's top, or above its bottom when negative, after
    // the act, and the option it must choose.
    float at_row;
    std::size_t chosen;
  };
  const Act nothing = [](ViewSimulator<Chose>&, const Rect&) {};
  // Twenty rows are 616 tall. Below a field at 10 there is room for 259.2, about 8.4 rows, which
  // leaves 356.8 to scroll. At the last row -0.5 means 15.4 above the list's bottom: with option
  // 15 scrolled to the bottom the offset is 233.6, the press lands at 477.4 in the content, and
  // 477.4 / 30.8 = 15.5 gives 15.
  const Case cases[] = {
      {"a short list is as tall as its rows", 3, 10, 1, nothing, 10 + kRow, 3 * kRow, false, 2.5f,
       2},
      {"the wheel leaves a short list alone", 3, 10, 1,
       [](ViewSimulator<Chose>& sim, const Rect& list) {
         sim.move_to({list.x + 5, list.y + 5});
         // All three rows fit, so there is nothing to scroll and the wheel is left for others.
         EXPECT_EQ(sim.wheel({ScrollDelta::Unit::Lines, 0, -3}), EventStatus::Ignored);
       },
       10 + kRow, 3 * kRow, false, 0.5f, 0},
      {"a long list reaches the window's bottom", 20, 10, 0, nothing, 10 + kRow,
       kWindow - 10 - kRow, true, 0.5f, 0},
      {"a long list goes above where that is roomier", 20, 250, std::nullopt, nothing, 0, 250, true,
       0.5f, 0},
      {"opening scrolls the choice into view at the bottom", 20, 10, 15, nothing, 10 + kRow,
       kWindow - 10 - kRow, true, -0.5f, 15},
      {"moving down past the bottom keeps the highlight in view", 20, 10, 0,
       [](ViewSimulator<Chose>& sim, const Rect&) {
         // The highlight goes from 0 to 10, whose lower edge is at 338.8, so the list has to
         // scroll by 79.6 to show it whole.
         for (int i = 0; i < 10; ++i) sim.key(NamedKey::ArrowDown);
       },
       10 + kRow, kWindow - 10 - kRow, true, -0.5f, 10},
      {"moving back up past the top scrolls up to it", 20, 10, 19,
       [](ViewSimulator<Chose>& sim, const Rect&) {
         // From 19 up to 2 the highlight leaves by the top, and scrolling to it puts row 2 first:
         // offset 61.6, with the press half a row below.
         for (int i = 0; i < 17; ++i) sim.key(NamedKey::ArrowUp);
       },
       10 + kRow, kWindow - 10 - kRow, true, 0.5f, 2},
      {"one wheel line scrolls by the line's pixels", 20, 10, 0,
       [](ViewSimulator<Chose>& sim, const Rect& list) {
         sim.move_to({list.x + 5, list.y + 5});
         EXPECT_EQ(sim.wheel({ScrollDelta::Unit::Lines, 0, -1}), EventStatus::Captured);
       },
       // 0.5 rows and 60 pixels down: row 2.45.
       10 + kRow, kWindow - 10 - kRow, true, 0.5f, 2},
      {"the wheel stops at the last option", 20, 10, 0,
       [](ViewSimulator<Chose>& sim, const Rect& list) {
         sim.move_to({list.x + 5, list.y + 5});
         // Asks for far more than the 356.8 there is, so the offset has to stop at the end for the
         // bottom row to be the last option.
         sim.wheel({ScrollDelta::Unit::Lines, 0, -50});
       },
       10 + kRow, kWindow - 10 - kRow, true, -0.5f, 19},
      {"and back at the first", 20, 10, 19,
       [](ViewSimulator<Chose>& sim, const Rect& list) {
         sim.move_to({list.x + 5, list.y + 5});
         // A positive amount scrolls up, and 5000 pixels are more than the whole range, so the
         // offset has to stop at 0.
         sim.wheel({ScrollDelta::Unit::Pixels, 0, 5000});
       },
       10 + kRow, kWindow - 10 - kRow, true, 0.5f, 0},
      {"dragging the scroller to the rail's end shows the last option", 20, 10, 0,
       [](ViewSimulator<Chose>& sim, const Rect& list) {
         // Near the right edge the point is on the scroll bar, and near the top it is on the
         // scroller, since the list opens unscrolled at option 0.
         sim.move_to({list.right() - 5, list.y + 5});
         sim.press();
         // The drag goes on below the window. The scroller follows to the rail's end and no
         // further.
         sim.move_to({list.right() - 5, kWindow + 100});
         sim.release();
         EXPECT_TRUE(sim.messages().empty()) << "the scroll bar chooses nothing";
       },
       10 + kRow, kWindow - 10 - kRow, true, -0.5f, 19},
      {"a press on the rail's middle centres the scroller there", 20, 10, 0,
       [](ViewSimulator<Chose>& sim, const Rect& list) {
         // Adding the half row of the final press to 5.79 gives 6.29, hence option 6.
         sim.move_to({list.right() - 5, list.y + list.height / 2});
         sim.press();
         sim.release();
         EXPECT_TRUE(sim.messages().empty()) << "the scroll bar chooses nothing";
       },
       // Scrolled half way, 178.4 of 356.8: the list's top shows row 5.79.
       10 + kRow, kWindow - 10 - kRow, true, 0.5f, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewSimulator<Chose> sim(numbered(c.count, c.top, c.selected), {300, kWindow});
    const auto field = sim.find("numbered");
    ASSERT_TRUE(field);
    sim.click(field->center());
    ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
    const Rect list = sim.ui().overlay_bounds()[0];
    // Compared with a tolerance because the places are sums of floats such as 20.8, which are not
    // exact.
    EXPECT_NEAR(list.y, c.list_y, 1e-3);
    EXPECT_NEAR(list.height, c.list_height, 1e-3);
    EXPECT_EQ(list.width, field->width);
    c.act(sim, list);
    // If the act had closed the list, the press below would fall on nothing and the message check
    // would blame the wrong thing.
    ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u) << "still open";
    EXPECT_EQ(draws_scroller(sim), c.scroller);
    // A negative row counts up from the bottom edge, so -0.5 is the middle of the lowest row when
    // that row ends exactly at the edge.
    const float y = c.at_row >= 0 ? list.y + c.at_row * kRow : list.bottom() + c.at_row * kRow;
    sim.click({list.x + 5, y});
    // Exactly one choice: had the act itself chosen something without reading it, that would show
    // here as an extra message.
    EXPECT_EQ(sim.messages(), std::vector<Chose>{{c.chosen}});
  }
}

TEST(PickList, TheListsScrollBarTakesItsStyleByWhereThePointerIs) {
  // Declared before the simulator because the style function keeps a reference to it and is called
  // on each draw of the list.
  std::vector<ScrollableStatus> asked;
  auto record = [&asked](ScrollableStatus s) {
    asked.push_back(s);
    return ScrollableStyle{};
  };
  ViewSimulator<Chose> sim(numbered(20, 10, 0, record), {300, 300});
  sim.click(sim.find("numbered")->center());
  const Rect list = sim.ui().overlay_bounds()[0];
  using Kind = ScrollableStatus::Kind;
  struct Step {
    const char* name;
    Point at;
    std::optional<bool> hold;  // press (true) or release (false) there
    Kind kind;
    bool vertical;
  };
  // On the scroller as well as on the rail, since the list opens at its top; the press at this
  // point therefore starts a drag.
  const Point rail{list.right() - 3, list.y + 5};
  // The steps share one simulator and their order matters: the press in the fourth is still held
  // in the fifth, where the pointer is off the list, and let go in the sixth.
  for (const Step& s : {
           Step{"off the list", {290, 5}, std::nullopt, Kind::Active, false},
           Step{"over the rows", {list.x + 5, list.y + 50}, std::nullopt, Kind::Hovered, false},
           Step{"over the rail", rail, std::nullopt, Kind::Hovered, true},
           Step{"holding the scroller", rail, true, Kind::Dragged, true},
           Step{"held off the list", {290, 290}, std::nullopt, Kind::Dragged, true},
           Step{"let go off the list", {290, 290}, false, Kind::Active, false},
       }) {
    SCOPED_TRACE(s.name);
    sim.move_to(s.at);
    // An empty hold leaves the button as it was; otherwise the value inside picks press or
    // release.
    if (s.hold) *s.hold ? sim.press() : sim.release();
    // Forgets what was asked during the move and the press, so that the one status left is that of
    // the draw below.
    asked.clear();
    RecordingPainter painter;
    sim.ui().draw(painter, sim.cursor());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, s.kind);
    EXPECT_EQ(asked[0].vertical, s.vertical);
  }
  // Letting go at (290, 290) ends a drag and is not a press elsewhere, so the list does not close.
  EXPECT_EQ(sim.ui().overlay_bounds().size(), 1u) << "the scroll bar keeps the list open";
}

// A 40 by 20 target at (80, 40) with a tip "tip" (28.8 by 20.8) 4 below it, after 300 ms.
Element<Never> tipped(TooltipPosition position = TooltipPosition::Bottom) {
  return container(tooltip(container(space(px(40), px(20))).id("target"), text("tip"), position)
                       .gap(4)
                       .delay(300ms))
      .padding(Padding{40, 0, 0, 80});
}

TEST(Tooltip, ShowsAfterRestingOnTheTargetForTheDelayAndHidesWhenLeft) {
  Simulator sim(tipped().into_widget(), {300, 200});
  const Instant start = sim.now();
  sim.move_to({90, 50});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  // The tip appears on a redraw, so resting on the target has to ask for one at the very moment
  // the delay ends.
  EXPECT_EQ(sim.last_redraw(), (RedrawRequest{RedrawRequest::Kind::At, start + 300ms}));
  sim.advance(150ms);
  sim.move_to({95, 50});  // moving on the target does not restart the wait
  // 150 and 149 make 299 ms, one short of the delay. Had the move at 150 begun the wait anew, the
  // tip would still be missing after the next millisecond.
  sim.advance(149ms);
  sim.redraw();
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.advance(1ms);
  sim.redraw();
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  const Rect shown = sim.ui().overlay_bounds()[0];
  // Centred under the target: 80 plus half of the 11.2 left over is 85.6.
  EXPECT_FLOAT_EQ(shown.x, 80 + (40 - 28.8f) / 2);
  // The target's top at 40, its height of 20 and the gap of 4.
  EXPECT_EQ(shown.y, 64);
  EXPECT_FLOAT_EQ(shown.width, 28.8f);
  EXPECT_EQ(sim.last_redraw().kind, RedrawRequest::Kind::NextFrame);
  // The tip takes no pointer from what lies beneath it.
  sim.move_to({90, 70});
  // The point (90, 70) is inside the tip but below the target, so it counts as leaving, and the
  // tip goes.
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.move_to({90, 50});
  // Coming back starts the wait from zero, so 299 ms are again too few.
  sim.advance(299ms);
  sim.redraw();
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
}

// A press on the target puts its tip away: what the press does is not to be covered. The tip
// stays away while the pointer rests there, and comes back only after the pointer has left
// and rested on the target again.
TEST(Tooltip, APressOnTheTargetPutsTheTipAwayUntilThePointerLeaves) {
  Simulator sim(tipped().into_widget(), {300, 200});
  sim.move_to({90, 50});
  sim.advance(300ms);
  sim.redraw();
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  sim.press();
  EXPECT_TRUE(sim.ui().overlay_bounds().empty()) << "gone with the press";
  sim.release();
  // More than three times the delay passes on the target, and neither that nor the move after it
  // may bring the tip back.
  sim.advance(1s);
  sim.redraw();
  sim.move_to({95, 50});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty()) << "not back while the pointer rests";
  // Below both the target, which ends at 60, and the tip, which ends at 84.8, so the pointer has
  // truly left.
  sim.move_to({90, 100});
  sim.move_to({90, 50});
  sim.advance(300ms);
  sim.redraw();
  EXPECT_EQ(sim.ui().overlay_bounds().size(), 1u) << "back after leaving and resting again";
}

// A tip that a rebuild puts deep inside parts that showed no layer before shows there.
TEST(Tooltip, ATipARebuildPutsAmongPlainPartsShows) {
  // Both trees are wrapped in the same column, stack and mouse area, so the rebuild changes just
  // the innermost part while those around it stay of the same kind.
  const auto inside = [](Element<Never> part) {
    return Element<Never>(
        column<Never>(stack(mouse_area<Never>(std::move(part)), space(px(10), px(10)))));
  };
  Simulator sim(
      inside(
          container(container(space(px(40), px(20))).id("target")).padding(Padding{40, 0, 0, 80}))
          .into_widget(),
      {300, 200});
  sim.rebuild(inside(tipped()).into_widget());
  // The target is at the same place in both trees, so this point rests on the one that now has a
  // tip.
  sim.move_to({90, 50});
  sim.advance(300ms);
  sim.redraw();
  EXPECT_EQ(sim.ui().overlay_bounds().size(), 1u);
}

TEST(Tooltip, PlacesTheTipBySideAndKeepsItInsideTheWindow) {
  const Rect target{100, 100, 40, 20};
  const Size tip{30, 10}, window{300, 200};
  struct Case {
    TooltipPosition position;
    Rect target;
    Point at;
  };
  // With a gap of 4, Top gives x = 100 + (40 - 30) / 2 = 105 and y = 100 - 4 - 10 = 86. The last
  // two cases would stick out and are pushed back: Right would be at (294, 192.5) and ends at
  // (270, 190), where the 30 by 10 tip just touches the window's edges.
  const Case cases[] = {
      {TooltipPosition::Top, target, {105, 86}},
      {TooltipPosition::Bottom, target, {105, 124}},
      {TooltipPosition::Left, target, {66, 105}},
      {TooltipPosition::Right, target, {144, 105}},
      {TooltipPosition::FollowCursor, target, {110, 96}},
      {TooltipPosition::Top, {0, 2, 10, 10}, {0, 0}},
      {TooltipPosition::Right, {280, 195, 10, 5}, {270, 190}},
  };
  for (const Case& c : cases) {
    // The tip's size and the target are passed to place as arguments, so the widget's own contents
    // are mere fillers.
    TooltipWidget w(space(px(1), px(1)).into_widget(), text("x").into_widget());
    w.position = c.position;
    w.gap = 4;
    EXPECT_EQ(w.place(tip, c.target, {110, 110}, window), c.at) << int(c.position);
  }
  TooltipWidget loose(space(px(1), px(1)).into_widget(), text("x").into_widget());
  // Without snapping the tip may lie outside the window. The gap is left at its default here, and
  // y = 2 - 10 = -8 shows that default to be 0.
  loose.snap_within_viewport = false;
  EXPECT_EQ(loose.place(tip, {0, 2, 10, 10}, {}, window), (Point{-10, -8}));
}

}  // namespace popup_test
}  // namespace toolkit
