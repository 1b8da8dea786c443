/*
 * Checks a wrapper that asks for the input method at a caret and turns committed text into a
 * message. Events go in through send, and the outcome is read in three places: the dispatch
 * result, the request the simulator holds, and the log of events that reached the wrapped
 * Recorder. The request is made while a redraw is handled, so the tests redraw before they look at
 * it.
 */
#include "zqm-core/src/ui/ime_anchor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/simulator.hpp"
#include "zqm-core/tests/ui/recorder.hpp"

namespace ime_anchor_test {

using ime_anchor::ImeAnchor;
using toolkit::Event;
using toolkit::InputMethodEvent;
using toolkit::InputMethodRequest;
using toolkit::Preedit;
using toolkit::Rect;
using zqm_ui::testing::Recorder;

struct Typed {
  std::string text;
  friend bool operator==(const Typed&, const Typed&) = default;
};

namespace im = toolkit::input_method;

// One anchor whose top-left corner lies at (200, 100), over a recording pane.
struct Pane {
  // The view's recorder writes through a pointer to this vector, so the Pane must stay in place
  // for as long as a simulator uses its view.
  std::vector<Event> seen;
  // Relative to the anchor's own corner; the padding in view() moves it to (200 + 10, 100 + 20) =
  // (210, 120) in the window. An empty caret turns the anchor off.
  std::optional<Rect> caret = Rect{10, 20, 1, 18};
  toolkit::InputPurpose purpose = toolkit::InputPurpose::Normal;

  // Builds a new tree from the current fields, so a change to caret or purpose shows only in views
  // made afterwards.
  toolkit::Element<Typed> view() {
    return toolkit::container(ImeAnchor<Typed>(Recorder(&seen, {300, 200}),
                                               [](std::string t) { return Typed{std::move(t)}; })
                                  .text_size(18)
                                  .caret(caret)
                                  .purpose(purpose))
        .padding(toolkit::Padding{100, 0, 0, 200});
  }
  std::size_t input_method_events() const {
    std::size_t n = 0;
    // as_input_method gives null for other kinds of event, so logged redraws are not counted.
    for (const auto& e : seen) n += toolkit::as_input_method(e) != nullptr;
    return n;
  }
};

// Skips the simulator's pointer helpers and returns the whole result, so status, redraw request
// and messages can be checked for one event.
toolkit::EventResult send(toolkit::Simulator& sim, InputMethodEvent e) {
  return sim.ui().dispatch(Event{e}, sim.cursor(), {});
}

TEST(ImeAnchor, AsksForTheInputMethodAtTheCaretInWindowCoordinates) {
  Pane pane;
  pane.purpose = toolkit::InputPurpose::Terminal;
  toolkit::ViewSimulator<Typed> sim(pane.view());
  sim.redraw();
  ASSERT_TRUE(sim.input_method());
  EXPECT_EQ(*sim.input_method(),
            (InputMethodRequest{Rect{210, 120, 1, 18}, toolkit::InputPurpose::Terminal, {}}));
  // The redraw itself still reaches the pane.
  ASSERT_EQ(pane.seen.size(), 1u);
  EXPECT_TRUE(toolkit::event_as<toolkit::window::RedrawRequested>(pane.seen[0]));
}

TEST(ImeAnchor, PreeditThenCommitPublishesOnceAndClears) {
  Pane pane;
  toolkit::ViewSimulator<Typed> sim(pane.view());

  // The selection is counted in bytes: each of the two kana takes three in UTF-8, so 0 to 6 covers
  // both.
  auto pre = send(sim, im::Preedit{"にほ", std::pair<std::size_t, std::size_t>{0, 6}});
  // Ignored here does not mean passed on: the count at the end of the test shows that the pane saw
  // no input-method event.
  EXPECT_EQ(pre.status, toolkit::EventStatus::Ignored);
  EXPECT_EQ(pre.redraw.kind, toolkit::RedrawRequest::Kind::NextFrame);
  EXPECT_TRUE(pre.messages.empty());

  // The host rebuilds the view every frame; the pre-edit lives in the widget's tree state.
  sim.rebuild(pane.view());
  sim.redraw();
  ASSERT_TRUE(sim.input_method());
  // The event carries no text size; the 18 comes from the anchor's text_size and is added when the
  // request is made.
  EXPECT_EQ(sim.input_method()->preedit,
            (Preedit{"にほ", std::pair<std::size_t, std::size_t>{0, 6}, 18.0f}));

  auto commit = send(sim, im::Commit{"日本"});
  EXPECT_EQ(commit.status, toolkit::EventStatus::Captured);
  EXPECT_EQ(commit.redraw.kind, toolkit::RedrawRequest::Kind::NextFrame);
  ASSERT_EQ(commit.messages.size(), 1u);
  EXPECT_EQ(std::move(commit.messages[0]).take<Typed>(), Typed{"日本"});

  sim.redraw();
  ASSERT_TRUE(sim.input_method());
  EXPECT_FALSE(sim.input_method()->preedit);
  EXPECT_EQ(pane.input_method_events(), 0u);
}

TEST(ImeAnchor, EmptyCommitOpenedAndClosedClearWithoutPublishing) {
  for (InputMethodEvent ending : {InputMethodEvent{im::Commit{""}}, InputMethodEvent{im::Opened{}},
                                  InputMethodEvent{im::Closed{}}}) {
    SCOPED_TRACE(ending.index());
    Pane pane;
    toolkit::ViewSimulator<Typed> sim(pane.view());
    // Gives the ending event a pre-edit to clear; without it the final check would hold even if
    // nothing was cleared.
    send(sim, im::Preedit{"a", std::nullopt});
    auto r = send(sim, ending);
    EXPECT_TRUE(r.messages.empty());
    // Of the endings only a commit with text is Captured; these still ask for a new frame because
    // the shown pre-edit has to go.
    EXPECT_EQ(r.status, toolkit::EventStatus::Ignored);
    EXPECT_EQ(r.redraw.kind, toolkit::RedrawRequest::Kind::NextFrame);
    sim.redraw();
    ASSERT_TRUE(sim.input_method());
    EXPECT_FALSE(sim.input_method()->preedit);
    EXPECT_EQ(pane.input_method_events(), 0u);
  }
}

TEST(ImeAnchor, WithoutACaretEverythingGoesToTheContent) {
  Pane pane;
  // Without a caret the anchor makes no request and publishes no message, and the commit reaches
  // the content as an ordinary event.
  pane.caret.reset();
  toolkit::ViewSimulator<Typed> sim(pane.view());
  sim.redraw();
  EXPECT_FALSE(sim.input_method());
  auto r = send(sim, im::Commit{"x"});
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(pane.input_method_events(), 1u);
  // The redraw was logged first, so the commit is the last entry.
  ASSERT_TRUE(toolkit::event_as<im::Commit>(pane.seen.back()));
  EXPECT_EQ(toolkit::event_as<im::Commit>(pane.seen.back())->text, "x");
}

TEST(ImeAnchor, OfTwoAnchorsWithCaretsTheFirstToHandleTheRedrawPlacesIt) {
  std::vector<Event> left_seen, right_seen;
  auto anchor = [](std::vector<Event>* seen, Rect caret) {
    return ImeAnchor<Typed>(Recorder(seen, {100, 50}), [](std::string t) { return Typed{t}; })
        .caret(caret);
  };
  toolkit::ViewSimulator<Typed> sim(
      toolkit::row<Typed>(anchor(&left_seen, {5, 5, 1, 10}), anchor(&right_seen, {7, 7, 1, 12})));
  sim.redraw();
  ASSERT_TRUE(sim.input_method());
  // The left anchor sits at the window's origin, so its caret is unchanged. Had the right one
  // replaced the request, x would be 100 + 7 = 107.
  EXPECT_EQ(sim.input_method()->cursor, (Rect{5, 5, 1, 10}));
  EXPECT_EQ(right_seen.size(), 1u);  // the second still sees the redraw
}

}  // namespace ime_anchor_test
