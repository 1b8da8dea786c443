// The pointer's events pass by the parts they miss: every event must leave the same messages,
// statuses, redraws, pointer shapes, keyboard holder and drawing as a walk of every part.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/pick_list.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"

namespace toolkit {
namespace pointer_walk_test {

using namespace std::chrono_literals;

// The message of every scene here: a plain string, so that gtest can compare whole message lists
// and print the words that differ.
struct Said {
  std::string what;
  friend bool operator==(const Said&, const Said&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Said& s) { return os << s.what; }
};

// Lays its content out without limits, so that it sticks out of a narrower parent.
class Unclamped final : public Widget {
 public:
  // Takes ownership of the content, which becomes the one child at index 0 in layout and draw.
  explicit Unclamped(std::unique_ptr<Widget> content) : content_(std::move(content)) {}
  const char* name() const override { return "unclamped"; }
  Concerns concerns() const override { return kDrawsOnly; }
  Sizing size() const override { return {}; }
  // The span points at the member itself, so it holds only as long as this widget does.
  std::span<const std::unique_ptr<Widget>> children() const override { return {&content_, 1}; }
  Node layout(Tree& tree, LayoutContext& ctx, const Limits&) override {
    // The parent's limits are ignored and none are passed on, so the child takes its natural size
    // even when the parent has less room.
    Node child = content_->layout(tree.children[0], ctx, Limits::none());
    // Read before the child is moved into the list below, since the node must report the child's
    // full size as its own.
    const Size s = child.size();
    std::vector<Node> kids;
    kids.push_back(std::move(child));
    return Node(s, std::move(kids));
  }
  void draw(const Tree& tree, DrawContext& ctx, Layout layout) const override {
    content_->draw(tree.children[0], ctx, layout.child(0));
  }

 private:
  std::unique_ptr<Widget> content_;
};

// Builds each message from the area's name, so area("row3", …) says "row3 press" or "row3 enter"
// and a mismatch shows which part heard the event.
Element<Said> area(const std::string& name, Element<Said> content) {
  return mouse_area<Said>(std::move(content))
      .on_press({name + " press"})
      .on_release({name + " release"})
      .on_enter({name + " enter"})
      .on_exit({name + " exit"})
      .interaction(Interaction::Pointer);
}

// The label doubles as the message, and it is also the text that a Move step can look up to aim at
// the button.
Element<Said> push(const std::string& label) {
  return button<Said>(text(label)).on_press({label});
}

// A window-filling area under a panel that claims the pointer, and a button on a third layer.
Element<Said> layers() {
  // The spaces put this 100 by 50 panel at (50, 50), so a move to (60, 60) is on the panel and the
  // lower area at once, while (10, 10) is on the lower area alone.
  auto panel = area("panel", container(text("panel")).width(px(100)).height(px(50)));
  auto upper = column(vertical_space(50), row(horizontal_space(50), std::move(panel)));
  auto top = column(vertical_space(10), row(horizontal_space(120), push("Top")));
  // Later arguments lie above earlier ones, so the order here decides which part may claim the
  // pointer first.
  return stack(area("lower", container(text("lower")).width(Length::fill()).height(Length::fill())),
               std::move(upper), std::move(top));
}

// Buttons under a scrim that takes every press, with the dialog's button above it.
Element<Said> modal() {
  auto below = row<Said>().push(push("Open")).push(push("Save"));
  auto scrim = mouse_area<Said>(container(space(Length::fill(), Length::fill())))
                   .on_press({"scrim press"})
                   .interaction(Interaction::Idle);
  // Fills the window just to centre its column; a press at (10, 10) misses the OK button and is
  // left to the scrim, although the button "Open" is beneath.
  auto dialog = container(column<Said>().push(text("Close?")).push(push("OK")))
                    .width(Length::fill())
                    .height(Length::fill())
                    .center();
  return stack(std::move(below), std::move(scrim), std::move(dialog));
}

// Ten rows in a scroll area that shows three, beside a button.
Element<Said> scrolled() {
  auto list = column<Said>();
  // Ten rows of 20 make 200 of content in a view of 60, so after a wheel step the same window
  // point lies over another row than before.
  for (int i = 0; i < 10; ++i) {
    const std::string name = "row" + std::to_string(i);
    list = std::move(list).push(area(name, container(text(name)).width(px(90)).height(px(20))));
  }
  auto scroll = scrollable(std::move(list)).width(px(100)).height(px(60));
  return row<Said>().push(std::move(scroll)).push(push("Beside"));
}

// A scroll bar and a button, each held down and dragged away.
Element<Said> captured() {
  auto list = column<Said>();
  // Twenty lines are far taller than the 60 shown, which gives the scroll bar a range to be
  // dragged through.
  for (int i = 0; i < 20; ++i) list = std::move(list).push(text("line"));
  auto scroll = scrollable(std::move(list))
                    .width(px(100))
                    .height(px(60))
                    .on_scroll([](const ScrollViewport& v) {
                      // The offset is cut to whole pixels, so a drag is reported as text such as
                      // "scrolled 40".
                      return Said{"scrolled " + std::to_string(int(v.offset.y))};
                    });
  return row<Said>().push(std::move(scroll)).push(push("Hold"));
}

// A field kept as a part of its own, a pick list and a button to press elsewhere.
Element<Said> fields() {
  // Building the field inside lazy makes it a subtree of its own, so the events that end its focus
  // have to get through that boundary too.
  auto field = lazy<Said>("field", {px(120), Length::shrink()}, [] {
    // The value is a fixed empty string: typing is heard through on_input, but no scene built
    // later holds the typed text.
    return text_input<Said>("name", "")
        .id("name")
        .on_input([](std::string s) { return Said{"typed " + s}; })
        .width(px(120));
  });
  auto pick = pick_list<Said>({"one", "two", "three"}, 0,
                              [](std::size_t i) { return Said{"chose " + std::to_string(i)}; });
  return row<Said>()
      .push(column<Said>().push(std::move(field)).push(std::move(pick)))
      .push(push("Elsewhere"));
}

// A label with a tip, an area that hears its pointer come and go, and a shaded button.
Element<Said> hovered() {
  // With a delay of zero the tip needs no clock to be advanced, so plain moves are enough to
  // exercise it.
  return row<Said>()
      .push(tooltip(container(text("Tip")).padding(4), text("a tip"), TooltipPosition::Bottom)
                .delay(0ms))
      .push(area("hover", text("hover")))
      .push(push("Shade"));
}

// Buttons that stick out of a narrow box that does not clip them.
Element<Said> sticking_out() {
  auto wide = Element<Said>(
      std::make_unique<Unclamped>(row<Said>().push(push("Wide")).push(push("Far")).into_widget()));
  // The row places "next" by the box's width of 20 and not by what sticks out of it, so its area
  // shares space with the overflowing buttons.
  return row<Said>()
      .push(container(std::move(wide)).width(px(20)).height(px(40)))
      .push(area("next", text("next")));
}

// One thing done to a simulator. The point and the text matter to Move alone; the other kinds act
// where the pointer already is, or on the tree as a whole.
struct Step {
  enum Kind { Move, Press, Release, Wheel, Leave, Type, Rebuild, Focus } kind;
  Point at = {};
  std::string on = {};  // moves to the centre of this text instead
};

// What the tree draws now, as text.
std::string drawn(Simulator& sim) {
  // Fills, strokes and texts are written group by group. Order within a group is part of the
  // picture, but the order between, say, a fill and a text is not.
  RecordingPainter p;
  sim.ui().draw(p, sim.cursor());
  std::ostringstream os;
  // Numbers go out at the stream's default of six significant digits, so smaller differences
  // between two drawings do not show.
  const auto rect = [&](const Rect& r) {
    os << r.x << ',' << r.y << ',' << r.width << ',' << r.height;
  };
  const auto colour = [&](const Color& c) {
    os << ' ' << c.r << ',' << c.g << ',' << c.b << ',' << c.a;
  };
  // The helpers are joined by comma operators, which run left to right, so the name, the rectangle
  // and the colour land in the line in that order.
  for (const auto& f : p.fills) os << "fill ", rect(f.rect), colour(f.color), os << '\n';
  for (const auto& s : p.strokes) os << "stroke ", rect(s.rect), colour(s.color), os << '\n';
  for (const auto& t : p.texts)
    os << "text " << t.text << ' ' << t.baseline.x << ',' << t.baseline.y, colour(t.color),
        os << '\n';
  return os.str();
}

// Carries out one step and returns its status. Type, Rebuild and Focus return a fixed Ignored, so
// for them the status comparison proves nothing and the messages, keyboard holder and drawing have
// to show any difference.
EventStatus run(Simulator& sim, const Step& step, const std::function<Element<Said>()>& scene) {
  switch (step.kind) {
    case Step::Move: {
      Point at = step.at;
      if (!step.on.empty()) {
        // The text is looked up when the step runs, not when the table is built, so each simulator
        // aims by its own tree.
        const auto r = sim.find_text(step.on);
        // An ASSERT cannot be used in a function that returns a value. When the text is not found
        // the failure is recorded and the move goes to the step's point, (0, 0) by default.
        EXPECT_TRUE(r) << step.on;
        if (r) at = r->center();
      }
      return sim.move_to(at);
    }
    case Step::Press:
      return sim.press();
    case Step::Release:
      return sim.release();
    case Step::Wheel:
      return sim.wheel({ScrollDelta::Unit::Lines, 0, -1});
    case Step::Leave:
      // The pointer leaving the window has no position, so it goes in as a raw mouse event rather
      // than as a move.
      return sim.event(MouseEvent{mouse::CursorLeft{}});
    case Step::Type:
      sim.type("x");
      return EventStatus::Ignored;
    case Step::Rebuild:
      // A freshly built tree of the same scene replaces the old one, so whatever differs
      // afterwards comes from state carried across the rebuild.
      sim.rebuild(scene().into_widget());
      return EventStatus::Ignored;
    case Step::Focus: {
      auto focus = operation::focus("name");
      // Focus is given by id, without any pointer event, so it means something just in the scene
      // that has a field called "name".
      sim.ui().operate(*focus);
      return EventStatus::Ignored;
    }
  }
  return EventStatus::Ignored;
}

TEST(ToolkitPointerWalk, PartsTheEventMissesArePassedByWithTheSameOutcome) {
  using S = Step;
  // The scene is a function and not an element, because both simulators need a tree of their own
  // and a Rebuild step needs yet another.
  struct Case {
    const char* name;
    std::function<Element<Said>()> scene;
    std::vector<Step> steps;
  };
  // Points are window coordinates in 200 by 100, and the steps of a case build on each other. In
  // the captured case, for instance, the press at (97, 3) is still held while the pointer goes to
  // (190, 95), well outside the 60 high scroll area. Reordering steps changes what later ones
  // test.
  const std::vector<Case> cases = {
      {"overlapping layers",
       layers,
       {{S::Move, {10, 10}},
        {S::Move, {60, 60}},
        {S::Press},
        {S::Release},
        {S::Move, {}, "Top"},
        {S::Press},
        {S::Move, {10, 90}},
        {S::Release},
        {S::Move, {}, "Top"},
        {S::Press},
        {S::Release},
        {S::Move, {190, 90}},
        {S::Leave}}},
      {"a modal dialog over buttons",
       modal,
       {{S::Move, {10, 10}},
        {S::Press},
        {S::Release},
        {S::Move, {}, "OK"},
        {S::Press},
        {S::Release},
        {S::Move, {10, 10}},
        {S::Leave}}},
      {"a scroll area that moves its rows",
       scrolled,
       {{S::Move, {}, "row1"},
        {S::Wheel},
        {S::Move, {45, 30}},
        {S::Press},
        {S::Release},
        {S::Wheel},
        {S::Press},
        {S::Release},
        {S::Move, {}, "Beside"},
        {S::Press},
        {S::Release},
        {S::Move, {45, 90}},
        {S::Move, {45, 5}},
        {S::Leave}}},
      {"a captured pointer dragged off its widget",
       captured,
       {{S::Move, {97, 3}},
        {S::Press},
        {S::Move, {97, 40}},
        {S::Move, {190, 95}},
        {S::Release},
        {S::Move, {}, "Hold"},
        {S::Press},
        {S::Move, {190, 95}},
        {S::Release},
        {S::Move, {}, "Hold"},
        {S::Press},
        {S::Move, {190, 95}},
        {S::Move, {}, "Hold"},
        {S::Release},
        {S::Move, {50, 90}},
        {S::Leave}}},
      {"a field focused, then a press elsewhere",
       fields,
       {{S::Move, {60, 12}},
        {S::Press},
        {S::Release},
        {S::Type},
        {S::Rebuild},
        {S::Move, {}, "Elsewhere"},
        {S::Press},
        {S::Release},
        {S::Type},
        {S::Focus},
        {S::Press},
        {S::Type},
        {S::Move, {30, 45}},
        {S::Press},
        {S::Release},
        {S::Move, {30, 75}},
        {S::Move, {190, 95}},
        {S::Press},
        {S::Release},
        {S::Move, {30, 45}},
        {S::Press},
        {S::Release},
        {S::Move, {30, 75}},
        {S::Press},
        {S::Release},
        {S::Move, {190, 95}},
        {S::Press},
        {S::Release},
        {S::Type},
        {S::Leave}}},
      {"a hover leaving and the pointer leaving the window",
       hovered,
       {{S::Move, {}, "Tip"},
        {S::Move, {}, "hover"},
        {S::Move, {}, "Shade"},
        {S::Move, {190, 95}},
        {S::Move, {}, "Shade"},
        {S::Leave},
        {S::Move, {}, "Tip"},
        {S::Press},
        {S::Leave},
        {S::Move, {}, "hover"},
        {S::Press},
        {S::Release},
        {S::Leave}}},
      {"buttons that stick out of their box",
       sticking_out,
       {{S::Move, {}, "Far"},
        {S::Press},
        {S::Release},
        {S::Move, {}, "Wide"},
        {S::Press},
        {S::Release},
        {S::Move, {190, 95}},
        {S::Leave}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two simulators with equal trees get the same steps: this one passes by the parts the pointer
    // misses, the other walks them all.
    ViewSimulator<Said> passed(c.scene(), {200, 100});
    ViewSimulator<Said> walked(c.scene(), {200, 100});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const EventStatus p = run(passed, c.steps[i], c.scene);
      // The switch is global and not tied to a simulator, so it is on just while the walked one is
      // used and must be off again before the other is read or stepped.
      walk_parts_the_pointer_misses(true);
      const EventStatus w = run(walked, c.steps[i], c.scene);
      // The pointer shape and the drawing are taken while the switch is still on, so that they too
      // come from the full walk. The same two are read from the other simulator below with the
      // switch off.
      const Interaction shape = walked.interaction();
      const std::string picture = drawn(walked);
      walk_parts_the_pointer_misses(false);
      EXPECT_EQ(p, w);
      // Compared after every step and not once at the end, so a failure names the first step at
      // which the two part ways.
      EXPECT_EQ(passed.messages(), walked.messages());
      EXPECT_EQ(passed.last_redraw(), walked.last_redraw());
      EXPECT_EQ(passed.interaction(), shape);
      EXPECT_EQ(passed.ui().holds_keyboard(), walked.ui().holds_keyboard());
      EXPECT_EQ(drawn(passed), picture);
    }
  }
}

// The steps above must say something: a press on a button that sticks out of its box reaches
// it, and a focus an operation gave is taken by a press elsewhere.
TEST(ToolkitPointerWalk, WhatThePassingByMustNotLose) {
  ViewSimulator<Said> out(sticking_out(), {200, 100});
  const auto far = out.find_text("Far");
  ASSERT_TRUE(far);
  // The box starts at x 0 and is 20 wide, so this proves that the label lies wholly outside it and
  // the click below is a real test of the overflow.
  EXPECT_GT(far->x, 20);
  out.click(far->center());
  // Exactly one message also means that the pointer did not enter the "next" area on its way,
  // which would have said so.
  EXPECT_EQ(out.messages(), std::vector<Said>{{"Far"}});

  ViewSimulator<Said> form(fields(), {200, 100});
  auto focus = operation::focus("name");
  // The pointer has never been over the field, so its focus cannot be known from any earlier
  // pointer event.
  form.ui().operate(*focus);
  EXPECT_TRUE(form.ui().holds_keyboard());
  const auto elsewhere = form.find_text("Elsewhere");
  ASSERT_TRUE(elsewhere);
  form.click(elsewhere->center());
  // The press misses the field and still has to end its focus, so a part that holds the keyboard
  // may not be passed by.
  EXPECT_FALSE(form.ui().holds_keyboard());
}

}  // namespace pointer_walk_test
}  // namespace toolkit
