/*
 * Drives small widget trees through a simulator and checks which messages, capture statuses and
 * pointer interactions come out. A test builds a tree, moves the pointer, then presses, turns the
 * wheel, sends keys or lets simulated time pass, and compares what the widgets published with a
 * list. Order matters: presses and wheel turns carry no position of their own and act where the
 * last move left the pointer. Reading the messages also empties the store, so a later check in the
 * same test sees just what was published since. The helper widgets write into counters or vectors
 * owned by the test, which have to outlive the simulator.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/tests/listening.hpp"
#include "toolkit/tests/print_rect.hpp"

namespace toolkit {
namespace event_test {

// The Lower values come from the area at the bottom of a stack, so finding one in the result means
// that the event got through the layers above it.
enum class Kind {
  LowerPress,
  LowerRight,
  LowerMiddle,
  LowerRelease,
  LowerEnter,
  LowerExit,
  LowerWheel,
  LowerMove,
  UpperPress,
  Dismiss,
  Save
};
struct Msg {
  Kind kind;
  // Holds the wheel's vertical delta for LowerWheel and the pointer's horizontal position for
  // LowerMove; it stays 0 for the other kinds.
  float x = 0;
  friend bool operator==(const Msg&, const Msg&) = default;
};

// Handles each kind of pointer event with its own message, so an event that reaches this layer
// leaves a trace. It fills both axes, which puts it under the pointer wherever the tests move
// within the window.
MouseArea<Msg> lower_area() {
  return mouse_area<Msg>(space(Length::fill(), Length::fill()))
      .on_press({Kind::LowerPress})
      .on_right_press({Kind::LowerRight})
      .on_middle_press({Kind::LowerMiddle})
      .on_release({Kind::LowerRelease})
      .on_enter({Kind::LowerEnter})
      .on_exit({Kind::LowerExit})
      .on_scroll([](ScrollDelta d) {
        return Msg{Kind::LowerWheel, d.y};
      })
      .on_move([](Point p) {
        return Msg{Kind::LowerMove, p.x};
      });
}

// A window-filling lower layer under an upper panel at (50,50)-(150,100) whose pointer
// interaction is `upper`.
Element<Msg> layered(Interaction upper) {
  // The panel has no message handlers, so it publishes nothing itself. Whatever a test reads was
  // sent by the lower area, and `upper` alone decides whether that area is reached.
  auto panel = mouse_area<Msg>(space(px(100), px(50))).interaction(upper);
  // The two spaces shift the panel 50 down and 50 right. They claim no pointer, so at (10,10) the
  // lower area still gets everything.
  auto top = column(vertical_space(50), row(horizontal_space(50), std::move(panel)));
  return stack(lower_area(), std::move(top));
}

// Drops the payload, so a test can compare the order of events without repeating coordinates and
// deltas.
std::vector<Kind> kinds(std::vector<Msg> ms) {
  std::vector<Kind> k;
  for (auto& m : ms) k.push_back(m.kind);
  return k;
}

// Sends the same sequence with and without a claiming panel over the pointer, so the expected
// result is either the full list or nothing.
TEST(ToolkitEvents, UpperLayerThatClaimsThePointerHidesItFromBelow) {
  struct Case {
    const char* name;
    Interaction upper;
    Point at;
    std::vector<Kind> expected;  // after move, left, right, middle press, release, wheel
  };
  // Follows the steps of the loop below: one move gives the enter and then the move, the left
  // button gives press and release, and the right press, the middle press and the wheel come last.
  const std::vector<Kind> all = {Kind::LowerEnter,   Kind::LowerMove,  Kind::LowerPress,
                                 Kind::LowerRelease, Kind::LowerRight, Kind::LowerMiddle,
                                 Kind::LowerWheel};
  const std::vector<Case> cases = {
      {"explicit arrow over the panel blocks", Interaction::Idle, {100, 75}, {}},
      {"hand over the panel blocks", Interaction::Pointer, {100, 75}, {}},
      {"no preference lets the pointer through", Interaction::None, {100, 75}, all},
      {"outside the panel the lower layer sees all", Interaction::Idle, {10, 10}, all},
  };
  for (const auto& c : cases) {
    ViewSimulator<Msg> sim(layered(c.upper), {200, 200});
    // The move has to come first, since the calls after it give no position and act on this point.
    sim.move_to(c.at);
    sim.press(MouseButton::Left);
    sim.release(MouseButton::Left);
    sim.press(MouseButton::Right);
    sim.press(MouseButton::Middle);
    sim.wheel({ScrollDelta::Unit::Lines, 0, 1});
    EXPECT_EQ(kinds(sim.messages()), c.expected) << c.name;
  }
}

// Staying within the lower area's bounds is not enough to remain inside it: the pointer must also
// not be claimed by a layer above.
TEST(ToolkitEvents, PointerMovingUnderAnUpperLayerLeavesTheLowerArea) {
  ViewSimulator<Msg> sim(layered(Interaction::Idle), {200, 200});
  sim.move_to({10, 10});
  // (100,75) lies on the panel, which spans 50 to 150 across and 50 to 100 down. The lower area
  // covers this point too, yet it publishes an exit and no move.
  sim.move_to({100, 75});
  sim.move_to({10, 10});
  EXPECT_EQ(kinds(sim.messages()),
            (std::vector<Kind>{Kind::LowerEnter, Kind::LowerMove, Kind::LowerExit, Kind::LowerEnter,
                               Kind::LowerMove}));
  // Back at (10,10) the pointer is over the lower area, which sets no interaction, so the panel's
  // Idle must not linger from the earlier move.
  EXPECT_EQ(sim.interaction(), Interaction::None);
}

// A window-filling layer that takes the keyboard's events and the redraw, and notes whether
// the pointer reached it with each.
class PointerWitness final : public Widget {
 public:
  // Stores a reference, so the vector must be declared before the simulator that owns this widget
  // and live longer than it.
  explicit PointerWitness(std::vector<bool>& saw) : saw_(saw) {}
  const char* name() const override { return "pointer witness"; }
  Sizing size() const override { return {Length::fill(), Length::fill()}; }
  Node layout(Tree&, LayoutContext&, const Limits& limits) override { return Node(limits.max()); }
  void draw(const Tree&, DrawContext&, Layout) const override {}
  EventStatus on_event(Tree&, EventContext& ctx, Layout, const Event& event) override {
    // Skips mouse events, so the vector gets one entry for each key or redraw event. The entry is
    // true when the cursor handed down still has a position and false when a layer above has taken
    // it away.
    if (!as_mouse(event)) saw_.push_back(ctx.cursor.position.has_value());
    // Taking nothing leaves the event's result to the other layers, so the witness does not change
    // what it observes.
    return EventStatus::Ignored;
  }
  // Keys and redraws must be declared here, because a part that does not ask for them can be
  // passed by and would then record nothing.
  Concerns concerns() const override { return {.keys = true, .redraws = true, .overlays = false}; }

 private:
  std::vector<bool>& saw_;
};

// The panel has no use for keys or redraws and may be skipped for them, but its claim on the
// pointer must still count for the layers beneath it.
TEST(ToolkitEvents, ALayerThatPassesAnEventByStillHidesThePointerFromBelow) {
  // Bottom to top: the witness; the panel of `layered`, which takes no keys and no redraw;
  // a layer above both that takes keys and claims nothing.
  struct Case {
    const char* name;
    Interaction panel;
    Point at;
    bool seen;  // whether the witness sees the pointer with the key and the redraw
  };
  const Case cases[] = {
      {"over a panel that claims the pointer", Interaction::Idle, {100, 75}, false},
      {"over a panel that claims nothing", Interaction::None, {100, 75}, true},
      {"beside the panel", Interaction::Idle, {10, 10}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> saw;
    // Counts what the topmost layer hears and is passed to it by reference, so it is declared
    // ahead of the simulator.
    int heard = 0;
    auto panel = mouse_area<Msg>(space(px(100), px(50))).interaction(c.panel);
    auto middle = column(vertical_space(50), row(horizontal_space(50), std::move(panel)));
    ViewSimulator<Msg> sim(
        stack(Element<Msg>(std::make_unique<PointerWitness>(saw)), std::move(middle),
              Element<Msg>(std::make_unique<Listening>(heard))),
        {200, 200});
    sim.move_to(c.at);
    // Starts the record afresh, so that it holds exactly the entries made by the key and the
    // redraw.
    saw.clear();
    // One call sends both a press and a release, which accounts for two of the three entries
    // expected below.
    sim.key(NamedKey::Enter);
    sim.redraw();
    // Shows that the top layer really was handed events. Without this, the test would also pass if
    // that layer were left out altogether, and the case under test would not have been exercised.
    EXPECT_GT(heard, 0);
    EXPECT_EQ(saw, (std::vector<bool>{c.seen, c.seen, c.seen})) << "press, release, redraw";
  }
}

// Claiming the pointer and capturing an event are separate: the backdrop does the first everywhere
// and the second just for the press it handles.
TEST(ToolkitEvents, CapturedStatusComesOutWithEachEvent) {
  // The upper layer's backdrop takes left presses; the wheel nobody takes.
  auto backdrop = mouse_area<Msg>(space(Length::fill(), Length::fill()))
                      .on_press({Kind::Dismiss})
                      .interaction(Interaction::Idle);
  ViewSimulator<Msg> sim(stack(lower_area(), std::move(backdrop)), {200, 200});
  // The backdrop hides the pointer from the area below but has no use for a move, so the status is
  // Ignored and no enter or move is published.
  EXPECT_EQ(sim.move_to({20, 20}), EventStatus::Ignored);
  EXPECT_EQ(sim.press(MouseButton::Left), EventStatus::Captured);
  // The lower area does handle right presses, but the claimed pointer keeps this one from it.
  // Ignored here means that no layer took the event, not that it fell through to the bottom.
  EXPECT_EQ(sim.press(MouseButton::Right), EventStatus::Ignored);
  EXPECT_EQ(sim.wheel({ScrollDelta::Unit::Pixels, 0, 3}), EventStatus::Ignored);
  // A single message proves that neither the right press nor the wheel reached the lower area,
  // which would have answered both.
  EXPECT_EQ(kinds(sim.messages()), (std::vector<Kind>{Kind::Dismiss}));
  EXPECT_EQ(sim.interaction(), Interaction::Idle);
}

// Covers the button in two ways: through whole clicks in a simulator, and by asking for its status
// directly with hand-made state and cursor.
TEST(ToolkitEvents, ButtonPublishesOnReleaseOverItAndShowsItsStatus) {
  auto view = [](bool enabled) {
    auto b = button<Msg>(text("Save")).padding(8);
    // A button is enabled by having a message to publish. Without this call it ignores the press,
    // as the disabled case expects.
    if (enabled) b.on_press({Kind::Save});
    // The outer padding puts the button's corner at (10,10). With its own padding of 8, the points
    // (20,20) and (21,21) fall inside it, while (190,190) is far outside.
    return Element<Msg>(container(std::move(b)).padding(10));
  };
  struct Case {
    const char* name;
    bool enabled;
    Point press_at;
    Point release_at;
    std::vector<Kind> expected;
    EventStatus press_status;
  };
  const std::vector<Case> cases = {
      {"click", true, {20, 20}, {21, 21}, {Kind::Save}, EventStatus::Captured},
      {"released outside", true, {20, 20}, {190, 190}, {}, EventStatus::Captured},
      {"pressed outside", true, {190, 190}, {20, 20}, {}, EventStatus::Ignored},
      {"disabled", false, {20, 20}, {20, 20}, {}, EventStatus::Ignored},
  };
  for (const auto& c : cases) {
    ViewSimulator<Msg> sim(view(c.enabled), {200, 200});
    sim.move_to(c.press_at);
    // The press is captured as soon as it lands on an enabled button, even in the case where the
    // release elsewhere later cancels the click.
    EXPECT_EQ(sim.press(), c.press_status) << c.name;
    // Moving between press and release separates the two conditions: a message needs both the
    // press and the release to be over the button.
    sim.move_to(c.release_at);
    sim.release();
    EXPECT_EQ(kinds(sim.messages()), c.expected) << c.name;
  }

  // The raw pointer keeps the concrete type, so that `status` and `on_press` can be reached.
  // Ownership goes to the unique_ptr on the next line, so `probe` must not be deleted.
  auto* probe = new ButtonWidget(text("x").into_widget());
  std::unique_ptr<Widget> owner(probe);
  ButtonWidget::State st;
  Rect r{0, 0, 10, 10};
  // The cursor is inside the 10 by 10 bounds, yet the answer is Disabled: having no message
  // outranks hovering.
  EXPECT_EQ(probe->status(st, Cursor::at({5, 5}), r), ButtonStatus::Disabled);
  probe->on_press = AnyMessage(Msg{Kind::Save});
  EXPECT_EQ(probe->status(st, Cursor::at({5, 5}), r), ButtonStatus::Hovered);
  // x = 50 is outside the 10-wide bounds, so an enabled button that is not pressed falls back to
  // Active.
  EXPECT_EQ(probe->status(st, Cursor::at({50, 5}), r), ButtonStatus::Active);
  st.pressed = true;
  // The cursor is still outside, but a held press outranks its position, so a button keeps its
  // pressed look while the pointer is dragged away.
  EXPECT_EQ(probe->status(st, Cursor::at({50, 5}), r), ButtonStatus::Pressed);
}

// The lookup calls report whether their target exists, and the messages show whether the click
// landed on the right button.
TEST(ToolkitEvents, FindAndClickByTextAndId) {
  ViewSimulator<Msg> sim(
      column(button(text("Open")).on_press(Msg{Kind::UpperPress}),
             container(button(text("Save")).on_press(Msg{Kind::Save})).id("save-box")),
      {200, 200});
  EXPECT_TRUE(sim.click_text("Save"));
  // The id belongs to the container around the button, so the click is aimed at the container's
  // bounds and must still reach the button within.
  EXPECT_TRUE(sim.click_id("save-box"));
  // No text in the tree matches, so the call returns false and adds nothing to the messages
  // compared next.
  EXPECT_FALSE(sim.click_text("Close"));
  // One Save for each successful click. An UpperPress here would mean that a click had hit the
  // other button in the column.
  EXPECT_EQ(kinds(sim.messages()), (std::vector<Kind>{Kind::Save, Kind::Save}));
}

// The button publishes in its own message type and the simulator reads another; `map` is the one
// place where they are converted.
TEST(ToolkitEvents, MapConvertsChildMessagesThroughOneNode) {
  struct Child {
    int n;
  };
  struct Parent {
    int wrapped;
  };
  Element<Child> child = button(text("go")).on_press(Child{7});
  // Multiplying by ten makes the conversion visible: the child's 7 must arrive as 70, which
  // neither an unconverted nor a twice converted value would give.
  Element<Parent> parent = std::move(child).map([](Child c) { return Parent{c.n * 10}; });
  ViewSimulator<Parent> sim(std::move(parent), {100, 100});
  sim.click_text("go");
  auto ms = sim.messages();
  // Stops the test when there is no message, since the next line indexes the vector.
  ASSERT_EQ(ms.size(), 1u);
  EXPECT_EQ(ms[0].wrapped, 70);
}

TEST(ToolkitEvents, WidgetStateKeptByPositionAndTag) {
  // A pressed button keeps its state across a rebuild of the same shape, and loses it when
  // another kind of widget takes its place.
  auto with_button = [] {
    return Element<Msg>(column(text("a"), button(text("b")).on_press(Msg{Kind::Save})));
  };
  ViewSimulator<Msg> sim(with_button(), {100, 100});
  // Looked up once and used again later, which holds because each rebuild with `with_button`
  // yields the same layout.
  auto at = sim.find_text("b")->center();
  sim.move_to(at);
  sim.press();
  // Replaces the widgets between press and release. The new button has never seen a press, so the
  // Save below can come only from state carried over from the old one.
  sim.rebuild(with_button());
  sim.release();
  EXPECT_EQ(kinds(sim.messages()), (std::vector<Kind>{Kind::Save}));

  sim.move_to(at);
  sim.press();
  // Puts a mouse area in the button's place. It shows the same text at the same position, but
  // being another kind of widget it cannot take over the button's state, which is dropped.
  sim.rebuild(column(text("a"), mouse_area<Msg>(text("b"))));
  // The button returns with fresh, unpressed state, so the release that follows completes no
  // click. The earlier Save was already taken out by the previous check and cannot disturb this
  // one.
  sim.rebuild(with_button());
  sim.release();
  EXPECT_TRUE(sim.messages().empty());
}

TEST(ToolkitEvents, DoubleClickNeedsTwoNearbyPressesInTime) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::chrono::milliseconds gap;
    // The offset applied to every second press, so that the two presses of a pair lie this far
    // apart.
    Vector moved;
    int presses;
    int expected_doubles;
  };
  // Both limits are inclusive: 400ms counts and 401ms does not. Distance is not measured in a
  // straight line: (4,-4) is about 5.7 away and still counts, while 4.5 along one axis is too far.
  const std::vector<Case> cases = {
      {"quick pair", 150ms, {0, 0}, 2, 1},
      {"at the time limit", 400ms, {4, -4}, 2, 1},
      {"too slow", 401ms, {0, 0}, 2, 0},
      {"too far", 100ms, {4.5f, 0}, 2, 0},
      {"a third press starts a new pair", 100ms, {0, 0}, 3, 1},
      {"four presses are two pairs", 100ms, {0, 0}, 4, 2},
  };
  for (const auto& c : cases) {
    auto area = mouse_area<Msg>(space(px(100), px(100)))
                    .on_press({Kind::LowerPress})
                    .on_double_click({Kind::Save});
    ViewSimulator<Msg> sim(std::move(area), {200, 200});
    Point at{50, 50};
    for (int i = 0; i < c.presses; ++i) {
      // Even presses land on `at` and odd ones on the shifted point. With three presses, the third
      // is back where the first was.
      sim.move_to(i % 2 ? at + c.moved : at);
      sim.press();
      sim.release();
      // The clock moves at this point and nowhere else in the loop, so two successive presses are
      // exactly `gap` apart.
      sim.advance(c.gap);
    }
    int doubles = 0, presses = 0;
    for (auto k : kinds(sim.messages())) {
      // Adds the comparison's result as 0 or 1. Four presses form the pairs 1-2 and 3-4 and give
      // 2; pairing 2-3 as well would give 3.
      doubles += k == Kind::Save;
      presses += k == Kind::LowerPress;
    }
    EXPECT_EQ(doubles, c.expected_doubles) << c.name;
    // A press that completes a double click still publishes its ordinary press message, so this
    // count always equals the number of presses made.
    EXPECT_EQ(presses, c.presses) << c.name;
  }
}

// A scroll area that moves along one axis must leave the other axis to whatever encloses it.
TEST(ToolkitEvents, HorizontalStripLeavesTheVerticalWheelToItsMouseArea) {
  auto strip = row<Msg>();
  // Twenty tabs of 40 make 800, far more than the 100 shown, so the strip has room to scroll and
  // an unmoved tab is not merely a clamped one.
  for (int i = 0; i < 20; ++i)
    strip.push(container(space(px(40), px(20))).id("tab-" + std::to_string(i)));
  // The mouse area encloses the strip, so it hears the wheel only when the strip has not captured
  // it.
  auto view = mouse_area<Msg>(scrollable(std::move(strip)).id("strip").horizontal().width(px(100)))
                  .on_scroll([](ScrollDelta d) {
                    return Msg{Kind::LowerWheel, d.y};
                  });
  ViewSimulator<Msg> sim(std::move(view), {200, 100});
  ASSERT_TRUE(sim.wheel_id("strip", {ScrollDelta::Unit::Lines, 0, -1}));
  auto ms = sim.messages();
  ASSERT_EQ(ms.size(), 1u);
  // The handler stores the vertical delta in `x`, so -1 shows that the wheel's value arrived
  // unchanged.
  EXPECT_FLOAT_EQ(ms[0].x, -1);
  EXPECT_FLOAT_EQ(sim.find("tab-0")->x, 0);
  // A horizontal pixel delta scrolls the strip itself and goes no further.
  sim.wheel_id("strip", {ScrollDelta::Unit::Pixels, -30, 0});
  // The content moves by the delta itself: -30 pixels take the first tab from 0 to -30.
  EXPECT_FLOAT_EQ(sim.find("tab-0")->x, -30);
  // Since the strip captured this wheel, the mouse area around it publishes nothing.
  EXPECT_TRUE(sim.messages().empty());
}

TEST(ToolkitDrawing, TextBaselinesColoursAndClips) {
  // Gives each character half the font size in width, which makes positions predictable without a
  // real font.
  FixedCellMeasurer cells(0.5f);
  auto tree = container(column(text("one").size(10).line_height(2.0f),
                               text("two").size(10).color(Color::rgb(1, 0, 0))))
                  .padding(4)
                  .text_color(Color::rgb(0, 0, 1))
                  .background(Color::white())
                  .border({Color::black(), 1, Radius::all(2)})
                  .clip();
  // The measurer is handed over by address, so it is declared first and outlives the simulator.
  Simulator sim(std::move(tree).into_widget(), {100, 100}, &cells);
  RecordingPainter p;
  sim.ui().draw(p, Cursor::unavailable());
  ASSERT_EQ(p.texts.size(), 2u);
  // Line height 20, glyph box 10 (ascent 8, descent 2): baseline 5 + 8 below the line's top.
  EXPECT_FLOAT_EQ(p.texts[0].baseline.y, 4 + 13);
  EXPECT_FLOAT_EQ(p.texts[0].baseline.x, 4);
  // The first text sets no colour of its own and takes the container's; the second keeps the red
  // it was given.
  EXPECT_EQ(p.texts[0].color, Color::rgb(0, 0, 1));
  EXPECT_EQ(p.texts[1].color, Color::rgb(1, 0, 0));
  // The second text starts below the padding of 4 and the first line's 20. Its line is 13 high
  // around a glyph box of 10, which leaves 1.5 above, and the ascent adds 8: 33.5 in all.
  EXPECT_FLOAT_EQ(p.texts[1].baseline.y, 4 + 20 + 1.5f + 8);
  ASSERT_EQ(p.strokes.size(), 1u);
  EXPECT_FLOAT_EQ(p.strokes[0].width, 1);
  ASSERT_EQ(p.clips.size(), 1u);
  EXPECT_EQ(p.depth, 0);
}

// The listener (or a space in its place) deep inside every kind of part that only draws or
// follows the pointer, beside parts with nothing that takes keys.
Element<Msg> nested(int& events, bool listener, bool keys) {
  // Both choices go through the same wrapping below, so the tree around the listener does not
  // depend on whether it is there.
  Element<Msg> inner =
      listener
          ? Element<Msg>(std::make_unique<Listening>(events, keys)).map([](Msg m) { return m; })
          : Element<Msg>(space(px(50), px(20)));
  auto part = mouse_area<Msg>(button(container(std::move(inner))).on_press({Kind::Save}))
                  .on_press({Kind::LowerPress});
  auto tipped =
      tooltip(scrollable(column<Msg>(std::move(part))), text("tip"), TooltipPosition::Bottom);
  // The key differs between the two contents, so a rebuild that swaps them does not keep the old
  // subtree. The shared pointer keeps the closure copyable, and because the builder moves the
  // element out, it can deliver it only once.
  auto kept =
      lazy<Msg>(listener ? "listener" : "space", Sizing{Length::shrink(), Length::shrink()},
                [t = std::make_shared<Element<Msg>>(std::move(tipped))] { return std::move(*t); });
  return Element<Msg>(row<Msg>(text("beside"), stack(std::move(kept), space(px(10), px(10)))))
      .map([](Msg m) { return m; });
}

// Whether a subtree takes keys depends on its deepest parts, so the answer has to pass up through
// each wrapper and be renewed when the tree is rebuilt.
TEST(ToolkitEvents, KeysReachWhatTakesThemWhereverItLiesAndPassTheRestBy) {
  struct Case {
    const char* name;
    bool keys;
    int after_keys;  // events heard after a key's press and release
  };
  for (const Case& c : {Case{"takes keys", true, 2}, Case{"takes none", false, 0}}) {
    SCOPED_TRACE(c.name);
    int events = 0;
    ViewSimulator<Msg> sim(nested(events, true, c.keys), {300, 200});
    sim.key(NamedKey::Enter);
    EXPECT_EQ(events, c.after_keys);
    // The pointer reaches it either way.
    sim.move_to({60, 10});
    // The single move adds one event in both cases: declining keys does not cut a part off from
    // the pointer.
    EXPECT_EQ(events, c.after_keys + 1);
  }
  // A tree that took no keys and is rebuilt with a part that does passes the keys to it.
  int events = 0;
  ViewSimulator<Msg> sim(nested(events, false, true), {300, 200});
  sim.key(NamedKey::Enter);
  // The listener now exists for the first time, so what was known about the previous tree's
  // interest in keys must not be reused.
  sim.rebuild(nested(events, true, true));
  sim.key(NamedKey::Enter);
  // Two events stem from the second key's press and release; the first key was sent before any
  // listener was there to count it.
  EXPECT_EQ(events, 2);
  // And one that loses it passes them by again.
  sim.rebuild(nested(events, false, true));
  sim.key(NamedKey::Enter);
  EXPECT_EQ(events, 2);
}

// Hands everything to its one part, and takes the pointer itself, so that no part beneath it is
// passed by: the walk every pointer event made before draw-only parts were passed by.
class TakesPointer final : public Widget {
 public:
  explicit TakesPointer(std::unique_ptr<Widget> content) : content_(std::move(content)) {}
  const char* name() const override { return "takes pointer"; }
  // Reporting the content's own sizing keeps the wrapper from altering the layout, so scenes with
  // and without it can be compared point for point.
  Sizing size() const override { return content_->size(); }
  // Exposes the content as the one child, which is why the state for it is found at
  // `tree.children[0]` in the methods below.
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits& limits) override {
    // Returns the content's node as its own instead of nesting it. The other methods can therefore
    // hand on the layout they receive without stepping down a level.
    return content_->layout(tree.children[0], ctx, limits);
  }
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override {
    content_->draw(tree.children[0], ctx, layout);
  }
  EventStatus on_event(Tree& tree, EventContext& ctx, Layout layout, const Event& event) override {
    // Passes on the content's status unchanged, so the wrapper adds no capture that could make the
    // compared scenes differ.
    return content_->on_event(tree.children[0], ctx, layout, event);
  }
  Interaction mouse_interaction(const Tree& tree, Layout layout, const Cursor& cursor,
                                const Rect& viewport) const override {
    return content_->mouse_interaction(tree.children[0], layout, cursor, viewport);
  }

 private:
  std::unique_ptr<Widget> content_;
};

// Draws nothing, takes nothing, and counts the pointer's events that still reach it.
class DrawsOnlyWitness final : public Widget {
 public:
  explicit DrawsOnlyWitness(int& heard) : heard_(heard) {}
  const char* name() const override { return "draws-only witness"; }
  // Declares that there is nothing here to deliver events to, which allows the walk to skip this
  // part. The counter shows whether it did.
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return {px(10), px(10)}; }
  Node layout(Tree&, LayoutContext&, const Limits&) override { return Node({10, 10}); }
  void draw(const Tree&, DrawContext&, Layout) const override {}
  EventStatus on_event(Tree&, EventContext&, Layout, const Event& event) override {
    // Reached for a mouse event only if the walk did not skip this part.
    if (as_mouse(event)) ++heard_;
    return EventStatus::Ignored;
  }

 private:
  int& heard_;
};

struct Said {
  std::string what;
  friend bool operator==(const Said&, const Said&) = default;
  // Lets a failed comparison print the text of each message rather than its raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const Said& s) { return os << s.what; }
};

// Scenes whose pointer-taking parts lie among draw-only ones: with `whole`, every draw-only leaf
// takes the pointer, so that the walk reaches every part.
struct PointerScene {
  bool whole;
  // Points to the test's counter. The witness binds to the integer itself, so the counter must
  // outlive the built elements, while the scene object need not.
  int* heard;

  // The single place where the two variants differ: the element is returned as it is, or wrapped
  // so that it takes the pointer. The scenes pass their draw-only leaves through here.
  Element<Said> leaf(Element<Said> e) const {
    if (!whole) return e;
    return Element<Said>(std::make_unique<TakesPointer>(std::move(e).into_widget()));
  }
  Element<Said> label(const char* t) const { return leaf(text(t)); }
  // Puts the name in front of each message, so a mismatch shows both what happened and which part
  // it happened to.
  Element<Said> area(const std::string& name, Element<Said> content) const {
    return mouse_area<Said>(std::move(content))
        .on_press({name + " press"})
        .on_release({name + " release"})
        .on_enter({name + " enter"})
        .on_exit({name + " exit"})
        .interaction(Interaction::Pointer);
  }
  // Three rows of a listing in a clipping box that shows two and a half of them.
  Element<Said> rows() const {
    auto list = column<Said>();
    for (const char* name : {"first", "second", "third"})
      list = std::move(list).push(
          area(name,
               container(row<Said>()
                             .push(leaf(horizontal_space(8)))
                             .push(label(name))
                             .push(label("12 KB"))
                             .push(leaf(Element<Said>(std::make_unique<DrawsOnlyWitness>(*heard)))))
                   .padding(2)
                   .width(Length::fill())
                   .height(px(20))));
    // Three rows of 20 make 60 in a box of 50, so the third row, from 40 to 60, is cut off after
    // its first 10.
    return container(std::move(list)).clip(true).height(px(50)).width(px(150));
  }
  // A lower area under a panel that claims the pointer and a layer of text that claims nothing.
  Element<Said> layers() const {
    auto panel = area("panel", container(label("panel")).width(px(100)).height(px(50)));
    auto upper =
        column(leaf(vertical_space(50)), row(leaf(horizontal_space(50)), std::move(panel)));
    // Lies above the panel and the lower area but claims nothing, so events have to pass through
    // it to both.
    auto note = column(leaf(vertical_space(20)), label("over everything"));
    return stack(
        area("lower", container(label("lower")).width(Length::fill()).height(Length::fill())),
        std::move(upper), std::move(note));
  }
  // A button row under a modal scrim that takes every press, with the dialog's button above.
  Element<Said> modal() const {
    auto below = row<Said>()
                     .push(button<Said>(label("Open")).on_press({"open"}))
                     .push(button<Said>(label("Save")).on_press({"save"}));
    // Handles the press and claims the pointer, so the buttons beneath it should get neither
    // presses nor hover.
    auto scrim = mouse_area<Said>(container(leaf(space(Length::fill(), Length::fill()))))
                     .on_press({"scrim press"})
                     .interaction(Interaction::Idle);
    auto dialog = container(column<Said>()
                                .push(label("Close the project?"))
                                .push(button<Said>(label("OK")).on_press({"ok"})))
                      .width(Length::fill())
                      .height(Length::fill())
                      .center();
    return stack(std::move(below), std::move(scrim), std::move(dialog));
  }
  // A tall list in a scroll area whose bar is dragged out of the area.
  Element<Said> dragged() const {
    auto list = column<Said>();
    for (int i = 0; i < 20; ++i) list = std::move(list).push(label("line"));
    auto scroll = scrollable(std::move(list))
                      .width(px(100))
                      .height(px(60))
                      .on_scroll([](const ScrollViewport& v) {
                        // Cuts the offset to whole pixels, so the message is a short, stable text
                        // to compare.
                        return Said{"scrolled " + std::to_string(int(v.offset.y))};
                      });
    return row<Said>().push(std::move(scroll)).push(area("beside", label("beside")));
  }
};

// Runs each scene twice, once with draw-only parts that can be skipped and once with parts that
// all take the pointer, and requires the same outcome after every step.
TEST(ToolkitEvents, PointerEventsReachWhatTheyReachedWhenDrawOnlyPartsArePassedBy) {
  struct Step {
    // Only Move reads `at`; the other kinds act at the pointer's current place or, for Leave, take
    // it away.
    enum Kind { Move, Press, Release, Wheel, Leave } kind;
    Point at = {};
  };
  using S = Step;
  // One walk serves all scenes. In the listing, (60,45) is on the visible part of the third row
  // and (60,58) is within that row's height but beyond the clip at 50. In the scroll scene, the
  // press at (97,3) grabs the bar at the right edge and is dragged to (160,90), outside the area,
  // before the release.
  const std::vector<Step> walk = {
      {S::Move, {5, 5}},   {S::Press},           {S::Release},        {S::Move, {30, 30}},
      {S::Move, {60, 45}}, {S::Press},           {S::Move, {60, 58}}, {S::Release},
      {S::Move, {97, 3}},  {S::Press},           {S::Move, {97, 40}}, {S::Move, {160, 90}},
      {S::Release},        {S::Move, {120, 70}}, {S::Press},          {S::Release},
      {S::Wheel},          {S::Move, {170, 10}}, {S::Leave},
  };
  struct Case {
    const char* name;
    // A pointer to a member function, because each scene is built twice, from two objects that
    // differ in `whole`.
    Element<Said> (PointerScene::*scene)() const;
  };
  for (const Case& c : {Case{"listing rows in a clipping box", &PointerScene::rows},
                        Case{"overlapping layers", &PointerScene::layers},
                        Case{"a modal dialog over buttons", &PointerScene::modal},
                        Case{"a scroll bar's captured drag", &PointerScene::dragged}}) {
    SCOPED_TRACE(c.name);
    int heard = 0;
    ViewSimulator<Said> passed((PointerScene{false, &heard}.*c.scene)(), {200, 100});
    ViewSimulator<Said> walked((PointerScene{true, &heard}.*c.scene)(), {200, 100});
    for (std::size_t i = 0; i < walk.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = walk[i];
      // Takes the base type, so one closure sends the same step to both simulators.
      const auto run = [&](Simulator& sim) {
        switch (step.kind) {
          case S::Move:
            return sim.move_to(step.at);
          case S::Press:
            return sim.press();
          case S::Release:
            return sim.release();
          case S::Wheel:
            return sim.wheel({ScrollDelta::Unit::Lines, 0, -2});
          case S::Leave:
            return sim.event(MouseEvent{mouse::CursorLeft{}});
        }
        return EventStatus::Ignored;
      };
      // Status, messages and interaction are compared after each step rather than at the end, so a
      // difference is reported at the step that caused it.
      EXPECT_EQ(run(passed), run(walked));
      EXPECT_EQ(passed.messages(), walked.messages());
      EXPECT_EQ(passed.interaction(), walked.interaction());
    }
  }
  // What draws only hears none of it.
  int heard = 0;
  ViewSimulator<Said> sim(PointerScene{false, &heard}.rows(), {200, 100});
  // Rows are 20 high, so y = 10 is in the first and y = 30, used next, is in the second.
  sim.click({20, 10});
  sim.move_to({20, 30});
  EXPECT_EQ(heard, 0);
  // The move from one row to the next publishes the exit of the first before the enter of the
  // second.
  EXPECT_EQ(
      sim.messages(),
      (std::vector<Said>{
          {"first enter"}, {"first press"}, {"first release"}, {"first exit"}, {"second enter"}}));
}

}  // namespace event_test
}  // namespace toolkit
