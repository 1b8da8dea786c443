// The widgets that float something above the tree: the pick list and the delayed tooltip.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/pick_list.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/tests/print_rect.hpp"

namespace toolkit {
namespace popup_test {

using namespace std::chrono_literals;

struct Chose {
  std::size_t index;
  friend bool operator==(const Chose&, const Chose&) = default;
};

// A pick list at (10, top) in cells of 9.6 by 20.8 (size 16): each row 30.8 tall.
Element<Chose> colours(float top, std::optional<std::size_t> selected = 1) {
  return container(pick_list<Chose>({"red", "green", "blue"}, selected,
                                    [](std::size_t i) { return Chose{i}; })
                       .placeholder("pick one")
                       .id("colour"))
      .padding(Padding{top, 0, 0, 10});
}

constexpr float kRow = 20.8f + 10;

TEST(PickList, APressOpensTheListBelowAndAPressOnAnOptionChoosesIt) {
  ViewSimulator<Chose> sim(colours(10), {300, 300});
  auto field = sim.find("colour");
  ASSERT_TRUE(field);
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.click(field->center());
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  const Rect list = sim.ui().overlay_bounds()[0];
  EXPECT_EQ(list, (Rect{10, field->bottom(), field->width, 3 * kRow}));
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
  for (Point second : {Point{290, 290}, field}) {
    sim.click(field);
    ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
    sim.click(second);
    EXPECT_TRUE(sim.ui().overlay_bounds().empty());
    EXPECT_TRUE(sim.messages().empty());
  }
}

TEST(PickList, OpensAboveWhereThereIsNoRoomBelow) {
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
  sim.click(field);
  EXPECT_EQ(sim.key(NamedKey::Escape), EventStatus::Captured);
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  // Opening highlights the current choice; the arrows stop at the ends.
  EXPECT_EQ(sim.key(NamedKey::ArrowDown), EventStatus::Captured);
  EXPECT_EQ(sim.ui().overlay_bounds().size(), 1u);
  sim.key(NamedKey::ArrowDown);
  sim.key(NamedKey::ArrowDown);
  EXPECT_EQ(sim.key(NamedKey::Enter), EventStatus::Captured);
  EXPECT_EQ(sim.messages(), std::vector<Chose>{{2}});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.key(NamedKey::Space);
  for (int i = 0; i < 5; ++i) sim.key(NamedKey::ArrowUp);
  sim.key(Key::character(" "));
  EXPECT_EQ(sim.messages(), std::vector<Chose>{{0}});
  // A press elsewhere takes the focus away.
  sim.click({290, 290});
  EXPECT_EQ(sim.key(NamedKey::Enter), EventStatus::Ignored);
}

TEST(PickList, TheFieldShowsTheChoiceOrThePlaceholderAndTheListHighlightsTheChoice) {
  const PickListMenuStyle menu;
  for (std::optional<std::size_t> selected :
       {std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    ViewSimulator<Chose> sim(colours(10, selected), {300, 300});
    RecordingPainter closed;
    sim.ui().draw(closed, sim.cursor());
    ASSERT_FALSE(closed.texts.empty());
    EXPECT_EQ(closed.texts[0].text, selected ? "green" : "pick one");
    // Shrinking to the widest label: "pick one" is 8 cells.
    EXPECT_EQ(sim.find("colour")->width, 8 * 9.6f + 8 + 9.6f + 20);
    sim.click(sim.find("colour")->center());
    RecordingPainter open;
    sim.ui().draw(open, sim.cursor());
    std::vector<std::string> lit;
    for (const auto& t : open.texts)
      if (t.color == menu.selected_text_color) lit.push_back(t.text);
    EXPECT_EQ(lit, selected ? std::vector<std::string>{"green"} : std::vector<std::string>{});
  }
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
  EXPECT_EQ(sim.last_redraw(), (RedrawRequest{RedrawRequest::Kind::At, start + 300ms}));
  sim.advance(150ms);
  sim.move_to({95, 50});  // moving on the target does not restart the wait
  sim.advance(149ms);
  sim.redraw();
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.advance(1ms);
  sim.redraw();
  ASSERT_EQ(sim.ui().overlay_bounds().size(), 1u);
  const Rect shown = sim.ui().overlay_bounds()[0];
  EXPECT_FLOAT_EQ(shown.x, 80 + (40 - 28.8f) / 2);
  EXPECT_EQ(shown.y, 64);
  EXPECT_FLOAT_EQ(shown.width, 28.8f);
  EXPECT_EQ(sim.last_redraw().kind, RedrawRequest::Kind::NextFrame);
  // The tip takes no pointer from what lies beneath it.
  sim.move_to({90, 70});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty());
  sim.move_to({90, 50});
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
  sim.advance(1s);
  sim.redraw();
  sim.move_to({95, 50});
  EXPECT_TRUE(sim.ui().overlay_bounds().empty()) << "not back while the pointer rests";
  sim.move_to({90, 100});
  sim.move_to({90, 50});
  sim.advance(300ms);
  sim.redraw();
  EXPECT_EQ(sim.ui().overlay_bounds().size(), 1u) << "back after leaving and resting again";
}

// A tip that a rebuild puts deep inside parts that showed no layer before shows there.
TEST(Tooltip, ATipARebuildPutsAmongPlainPartsShows) {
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
    TooltipWidget w(space(px(1), px(1)).into_widget(), text("x").into_widget());
    w.position = c.position;
    w.gap = 4;
    EXPECT_EQ(w.place(tip, c.target, {110, 110}, window), c.at) << int(c.position);
  }
  TooltipWidget loose(space(px(1), px(1)).into_widget(), text("x").into_widget());
  loose.snap_within_viewport = false;
  EXPECT_EQ(loose.place(tip, {0, 2, 10, 10}, {}, window), (Point{-10, -8}));
}

}  // namespace popup_test
}  // namespace toolkit
