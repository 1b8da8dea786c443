#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/display_list.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/text_input.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/tooltip.hpp"
#include "toolkit/src/user_interface.hpp"
#include "toolkit/tests/listening.hpp"

namespace toolkit {
namespace lazy_test {

struct Pressed {
  std::string what;
};

// A widget that counts its layouts.
class Counting final : public Widget {
 public:
  explicit Counting(int& layouts) : layouts_(layouts) {}
  const char* name() const override { return "counting"; }
  Sizing size() const override { return {Length::fill(), px(20)}; }
  Node layout(Tree&, LayoutContext&, const Limits& limits) override {
    ++layouts_;
    return Node(limits.resolve(Length::fill(), px(20), {0, 20}));
  }
  void draw(const Tree&, DrawContext&, Layout) const override {}

 private:
  int& layouts_;
};

struct Parts {
  int builds = 0;
  int layouts = 0;
  // A column of a kept part between two plain ones.
  Element<Pressed> view(const std::string& key, const std::string& label) {
    return Element<Pressed>(
        column<Pressed>(text("above"),
                        lazy<Pressed>(key, Sizing{Length::fill(), Length::shrink()},
                                      [this, label] {
                                        ++builds;
                                        return column<Pressed>(
                                            button(text(label)).on_press(Pressed{label}),
                                            Element<Pressed>(std::make_unique<Counting>(layouts)));
                                      }),
                        text("below")));
  }
};

TEST(Lazy, APartIsBuiltAndLaidOutAgainOnlyWhenItsKeyOrRoomChanges) {
  Parts parts;
  ViewSimulator<Pressed> sim(parts.view("a", "first"), {300, 200});
  EXPECT_EQ(parts.builds, 1);
  EXPECT_EQ(parts.layouts, 1);
  ASSERT_TRUE(sim.find_text("first"));

  // The same key: the part built for it stays, with its layout, whatever the builder would
  // make now.
  sim.rebuild(parts.view("a", "second"));
  EXPECT_EQ(parts.builds, 1);
  EXPECT_EQ(parts.layouts, 1);
  EXPECT_TRUE(sim.find_text("first"));
  EXPECT_FALSE(sim.find_text("second"));
  // Its widgets still answer, with what they were built with.
  ASSERT_TRUE(sim.click_text("first"));
  auto messages = sim.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].what, "first");

  // A new key builds it again.
  sim.rebuild(parts.view("b", "second"));
  EXPECT_EQ(parts.builds, 2);
  EXPECT_EQ(parts.layouts, 2);
  EXPECT_TRUE(sim.find_text("second"));
  EXPECT_FALSE(sim.find_text("first"));

  // Other room lays it out again; the same room again does not.
  sim.ui().resize({400, 200});
  EXPECT_EQ(parts.layouts, 3);
  sim.ui().relayout();
  EXPECT_EQ(parts.layouts, 3);
  EXPECT_EQ(parts.builds, 2);

  // What follows the part sits below it.
  const auto part = sim.find_text("second");
  const auto below = sim.find_text("below");
  ASSERT_TRUE(part && below);
  EXPECT_GT(below->y, part->y);
}

TEST(Lazy, AnEventThatChangesLayoutLaysKeptPartsOutAgain) {
  // An operation may change what a kept part's widgets hold (a scroll, a focus), so after one
  // the part is laid out afresh.
  Parts parts;
  ViewSimulator<Pressed> sim(parts.view("a", "first"), {300, 200});
  ASSERT_EQ(parts.layouts, 1);
  auto none = operation::focus(WidgetId("nothing"));
  sim.ui().operate(*none);
  sim.rebuild(parts.view("a", "first"));
  EXPECT_EQ(parts.layouts, 2);
  EXPECT_EQ(parts.builds, 1);
}

TEST(Lazy, APlainPartHearsOnlyThePointer) {
  for (const bool plain : {false, true}) {
    int events = 0;
    ViewSimulator<Pressed> sim(
        lazy<Pressed>(
            "k", Sizing{px(50), px(20)},
            [&] { return Element<Pressed>(std::make_unique<Listening>(events)); }, plain),
        {100, 100});
    sim.key(NamedKey::Enter);  // a press and a release
    EXPECT_EQ(events, plain ? 0 : 2) << plain;
    sim.move_to({10, 10});
    EXPECT_EQ(events, plain ? 1 : 3) << plain;
  }
}

// A frame's recording over the one before, and the same frame drawn afresh, call by call.
struct Frames {
  DisplayList shown{Rect{0, 0, 300, 200}};

  // Records the next frame over the one shown; whether it matched a fresh drawing and how
  // many calls it copied.
  std::pair<bool, std::size_t> next(const UserInterface& ui, const Cursor& cursor) {
    DisplayList now(shown.viewport());
    now.set_previous(&shown);
    ui.draw(now, cursor, Color::black());
    now.set_previous(nullptr);
    DisplayList fresh(shown.viewport());
    ui.draw(fresh, cursor, Color::black());
    bool same = now.ops().size() == fresh.ops().size();
    for (std::size_t i = 0; same && i < now.ops().size(); ++i)
      same = same_op(now, now.ops()[i], fresh, fresh.ops()[i]);
    std::size_t copied = 0;
    for (const auto& run : now.copied()) copied += run.count;
    shown = std::move(now);
    return {same, copied};
  }
};

TEST(Lazy, APartWithWidgetStateIsCopiedOnlyWhileNothingReachedItAndThePointerStayed) {
  ViewSimulator<Pressed> sim(
      column<Pressed>(text("above"),
                      lazy<Pressed>("k", Sizing{Length::shrink(), Length::shrink()},
                                    [] { return button(text("press")).on_press(Pressed{"p"}); })),
      {300, 200});
  const auto at = sim.find_text("press");
  ASSERT_TRUE(at);
  const Point over{at->x + 2, at->y + 2};
  Frames frames;
  frames.next(sim.ui(), Cursor::at({250, 190}));
  struct Step {
    const char* what;
    std::function<void()> before;
    Cursor cursor;
    bool copied;
  };
  auto focus = operation::focus(WidgetId("nothing"));
  const std::vector<Step> steps{
      {"a quiet frame", [] {}, Cursor::at({250, 190}), true},
      {"the pointer moved over the button", [&] { sim.move_to(over); }, Cursor::at(over), false},
      {"a quiet frame, hovered", [] {}, Cursor::at(over), true},
      {"the button pressed", [&] { sim.press(); }, Cursor::at(over), false},
      {"an operation", [&] { sim.ui().operate(*focus); }, Cursor::at(over), false},
      {"the button released", [&] { sim.release(); }, Cursor::at(over), false},
      {"a pointer elsewhere with no event", [] {}, Cursor::at({250, 190}), false},
      {"a quiet frame again", [] {}, Cursor::at({250, 190}), true},
  };
  for (const Step& step : steps) {
    step.before();
    const auto [same, copied] = frames.next(sim.ui(), step.cursor);
    EXPECT_TRUE(same) << step.what;
    EXPECT_EQ(copied > 0, step.copied) << step.what;
  }
}

// Whether two recordings make the same calls.
bool same_calls(const DisplayList& a, const DisplayList& b) {
  if (a.ops().size() != b.ops().size()) return false;
  for (std::size_t i = 0; i < a.ops().size(); ++i)
    if (!same_op(a, a.ops()[i], b, b.ops()[i])) return false;
  return true;
}

// A toolbar of a button with a tip, a field and a strip that scrolls asks for a redraw whenever an
// event changes what it shows: it is drawn again after those events and after the pointer comes
// over it or leaves it, and copied after events that change nothing of it (the pointer moving or
// pressing elsewhere with nothing in it focused), each frame as a fresh drawing would make it.
TEST(Lazy, APartThatAsksForRedrawsIsDrawnAgainOnlyAfterWhatChangesItsLook) {
  const auto toolbar = [] {
    return row<Pressed>(
        tooltip(button(text("press")).on_press(Pressed{"p"}), text("presses"),
                TooltipPosition::Bottom),
        text_input<Pressed>("", "field").id("f").width(px(80)).on_input([](std::string v) {
          return Pressed{std::move(v)};
        }),
        text("label"),
        scrollable(row<Pressed>(text("one"), text("two"), text("three"), text("four")).spacing(8))
            .id("strip")
            .horizontal()
            .width(px(60)));
  };
  ViewSimulator<Pressed> sim(
      column<Pressed>(text("above"),
                      lazy<Pressed>("k", Sizing{Length::shrink(), Length::shrink()}, toolbar)),
      {300, 200});
  const auto button_at = sim.find_text("press");
  const auto field_at = sim.find(WidgetId("f"));
  ASSERT_TRUE(button_at && field_at);
  const Point on_button{button_at->x + 2, button_at->y + 2};
  const Point on_field{field_at->x + 4, field_at->y + 4};
  const auto strip_at = sim.find(WidgetId("strip"));
  ASSERT_TRUE(strip_at);
  const Point on_strip{strip_at->x + 10, strip_at->y + 4};
  const Point off{250, 190}, off_too{260, 150};
  sim.move_to(off);
  Frames frames;
  frames.next(sim.ui(), sim.cursor());
  struct Step {
    const char* what;
    std::function<void()> event;
    bool copied;
    bool looks_changed;
  };
  auto focus_field = operation::focus(WidgetId("f"));
  const std::vector<Step> steps{
      {"a quiet frame", [] {}, true, false},
      {"the pointer moved elsewhere", [&] { sim.move_to(off_too); }, true, false},
      {"pressed and released elsewhere", [&] { sim.click(off); }, true, false},
      {"the pointer came over the button", [&] { sim.move_to(on_button); }, false, true},
      {"a quiet frame over the button", [] {}, true, false},
      {"the pointer left the part", [&] { sim.move_to(off); }, false, true},
      {"the button pressed", [&] { sim.move_to(on_button), sim.press(); }, false, true},
      {"the pointer dragged off while held", [&] { sim.move_to(off); }, false, false},
      {"the button released off it", [&] { sim.release(); }, false, true},
      {"a click into the field", [&] { sim.click(on_field); }, false, true},
      {"the pointer moved off with the field focused", [&] { sim.move_to(off); }, false, false},
      {"a redraw with the field focused", [&] { sim.redraw(); }, true, false},
      {"a key that moves the field's caret", [&] { sim.key(NamedKey::ArrowRight); }, false, true},
      {"a key the field does nothing with", [&] { sim.key(NamedKey::Escape); }, true, false},
      {"a press elsewhere takes the focus from the field", [&] { sim.press(); }, false, true},
      {"the release elsewhere", [&] { sim.release(); }, true, false},
      {"the field focused by an operation", [&] { sim.ui().operate(*focus_field); }, false, true},
      {"the wheel scrolls the strip", [&] { sim.move_to(on_strip), sim.wheel({.x = -2}); }, false,
       true},
      {"a quiet frame over the strip", [] {}, true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const DisplayList before = frames.shown;
    step.event();
    const auto [same, copied] = frames.next(sim.ui(), sim.cursor());
    EXPECT_TRUE(same);
    EXPECT_EQ(copied > 0, step.copied);
    EXPECT_EQ(!same_calls(before, frames.shown), step.looks_changed);
  }
  // The click on the button was released off it: it pressed nothing.
  EXPECT_TRUE(sim.messages().empty());
}

// A part whose widgets draw the same wherever the pointer is and whatever their state (a box
// of texts in an area that reports presses) is copied as a plain part, while a part that
// shows the pointer (a button's shade) or a pop-up (a tip) is drawn again after an event.
TEST(Lazy, APartMadeOnlyOfWhatDrawsTheSameIsCopiedAfterThePointersEvents) {
  struct Case {
    const char* name;
    std::function<Element<Pressed>()> part;
    bool copied_after_events;
  };
  const std::vector<Case> cases{
      {"texts in an area that reports presses",
       [] {
         return Element<Pressed>(
             mouse_area<Pressed>(container(row<Pressed>(text("name"), text("size")))
                                     .padding(2)
                                     .background(Color::rgb(0, 0, 1)))
                 .on_press(Pressed{"row"})
                 .on_enter(Pressed{"in"}));
       },
       true},
      {"a button", [] { return Element<Pressed>(button(text("name")).on_press(Pressed{"b"})); },
       false},
      {"a text with a tip",
       [] {
         return Element<Pressed>(
             tooltip(text("name"), text("the whole name"), TooltipPosition::Bottom));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewSimulator<Pressed> sim(
        column<Pressed>(text("above"),
                        lazy<Pressed>("k", Sizing{Length::shrink(), Length::shrink()}, c.part)),
        {300, 200});
    const auto at = sim.find_text("name");
    ASSERT_TRUE(at);
    const Point over{at->x + 2, at->y + 2};
    Frames frames;
    frames.next(sim.ui(), Cursor::at({250, 190}));
    sim.move_to(over);
    sim.press();
    sim.release();
    const auto [same, copied] = frames.next(sim.ui(), Cursor::at(over));
    EXPECT_TRUE(same);
    EXPECT_EQ(copied > 0, c.copied_after_events);
    // Its areas still hear the pointer.
    if (c.copied_after_events) {
      EXPECT_EQ(sim.messages().size(), 2u);
    }
  }
}

// A column of kept rows, `label` naming each row's text; the rows are keyed by their text,
// and row `press` is a button.
Element<Pressed> kept_rows(const std::vector<std::string>& labels, int& builds,
                           std::size_t press = 0, bool fill = false) {
  std::vector<KeptColumnWidget::Part> parts;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string label = labels[i];
    const bool button_row = i == press;
    const Sizing sizing{fill && i == 1 ? Length::fill() : Length::shrink(), Length::shrink()};
    parts.push_back({std::make_shared<const std::string>(label + (button_row ? "*" : "")), sizing,
                     [label, button_row, fill, i, &builds]() -> std::unique_ptr<Widget> {
                       ++builds;
                       Element<Pressed> content =
                           button_row
                               ? Element<Pressed>(button(text(label)).on_press(Pressed{label}))
                               : Element<Pressed>(text(label));
                       if (fill && i == 1)
                         content = Element<Pressed>(container(std::move(content))
                                                        .width(Length::fill())
                                                        .background(Color::rgb(0, 0, 1)));
                       return std::move(content).into_widget();
                     }});
  }
  return Element<Pressed>(column<Pressed>(text("title"), kept_column<Pressed>(std::move(parts))));
}

TEST(KeptColumn, RowsAreBuiltOnlyForNewKeysAndDrawAsAFreshFrameWould) {
  int builds = 0;
  const std::vector<std::string> first{"alpha", "beta", "gamma", "delta", "epsilon"};
  ViewSimulator<Pressed> sim(kept_rows(first, builds), {300, 200});
  EXPECT_EQ(builds, 5);
  Frames frames;
  frames.next(sim.ui(), Cursor::at({290, 190}));
  struct Step {
    const char* what;
    std::vector<std::string> labels;
    int built;           // rows built for the frame
    std::size_t copied;  // calls copied from the frame before
  };
  const std::vector<Step> steps{
      {"the same rows", first, 0, 7},
      {"one row changed", {"alpha", "beta", "GAMMA", "delta", "epsilon"}, 1, 6},
      {"a row added at the end", {"alpha", "beta", "GAMMA", "delta", "epsilon", "zeta"}, 1, 7},
      {"the last two gone", {"alpha", "beta", "GAMMA", "delta"}, 0, 6},
      {"scrolled by a row", {"beta", "GAMMA", "delta", "eta"}, 4, 0},
  };
  for (const Step& step : steps) {
    const int before = builds;
    sim.rebuild(kept_rows(step.labels, builds));
    EXPECT_EQ(builds - before, step.built) << step.what;
    const auto [same, copied] = frames.next(sim.ui(), Cursor::at({290, 190}));
    EXPECT_TRUE(same) << step.what;
    // The title is drawn afresh; an unchanged row in its place is copied: its text, and the
    // first row's button (three calls).
    EXPECT_EQ(copied, step.copied) << step.what;
    for (const std::string& label : step.labels) EXPECT_TRUE(sim.find_text(label)) << step.what;
  }
  // The button of a kept row still answers the pointer; a key reaches no row.
  sim.key(NamedKey::Enter);
  ASSERT_TRUE(sim.click_text("beta"));
  const auto messages = sim.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].what, "beta");
}

TEST(KeptColumn, LaysRowsOutAsAColumnOfTheSameLazyPartsWould) {
  for (const bool fill : {false, true}) {
    int builds = 0;
    const std::vector<std::string> labels{"one", "two", "three"};
    ViewSimulator<Pressed> kept(kept_rows(labels, builds, 0, fill), {300, 200});
    // The same rows as lazy parts in a plain column.
    std::vector<Element<Pressed>> rows;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::string label = labels[i];
      const bool filling = fill && i == 1;
      rows.push_back(lazy<Pressed>(
          label, Sizing{filling ? Length::fill() : Length::shrink(), Length::shrink()},
          [label, i, filling]() -> Element<Pressed> {
            Element<Pressed> content =
                i == 0 ? Element<Pressed>(button(text(label)).on_press(Pressed{label}))
                       : Element<Pressed>(text(label));
            if (!filling) return content;
            return Element<Pressed>(container(std::move(content))
                                        .width(Length::fill())
                                        .background(Color::rgb(0, 0, 1)));
          },
          true));
    }
    ViewSimulator<Pressed> plain(
        Element<Pressed>(column<Pressed>(text("title"), column<Pressed>(std::move(rows)))),
        {300, 200});
    for (const std::string& label : labels) {
      const auto a = kept.find_text(label);
      const auto b = plain.find_text(label);
      ASSERT_TRUE(a && b) << label;
      EXPECT_EQ(*a, *b) << label << (fill ? " with a filling row" : "");
    }
    DisplayList x(Rect{0, 0, 300, 200}), y(Rect{0, 0, 300, 200});
    kept.ui().draw(x, Cursor::at({290, 190}), Color::black());
    plain.ui().draw(y, Cursor::at({290, 190}), Color::black());
    EXPECT_TRUE(damage(x, y).empty()) << fill;
  }
}

// A widget that says when it is taken apart.
class Dying final : public Widget {
 public:
  explicit Dying(int& died) : died_(died) {}
  ~Dying() override { ++died_; }
  const char* name() const override { return "dying"; }
  Sizing size() const override { return {px(10), px(10)}; }
  Node layout(Tree&, LayoutContext&, const Limits& limits) override {
    return Node(limits.resolve(px(10), px(10), {10, 10}));
  }
  void draw(const Tree&, DrawContext&, Layout) const override {}

 private:
  int& died_;
};

// A replaced tree is taken apart when the host says the frame is shown, not while the next
// frame is being made; without that word it goes at the next replacement.
TEST(UserInterfaceRetired, AReplacedTreeWaitsForTheShownFrameOrTheNextReplacement) {
  int first = 0, second = 0, third = 0;  // outlive the interface, which takes the last apart
  FixedCellMeasurer measurer;
  UserInterface ui(measurer, {100, 100});
  ui.rebuild(std::make_unique<Dying>(first));
  ui.rebuild(std::make_unique<Dying>(second));
  EXPECT_EQ(first, 0) << "kept while the new frame is made";
  ui.release_retired();
  EXPECT_EQ(first, 1);
  ui.rebuild(std::make_unique<Dying>(third));
  ui.rebuild(std::make_unique<Dying>(first));
  EXPECT_EQ(second, 1) << "no word from a host: gone at the next replacement";
  EXPECT_EQ(third, 0);
}

}  // namespace lazy_test
}  // namespace toolkit
