// The anchor measuring of rendered pages, the tab strip's reveal task and the wheel wrapper
// around text panes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "vessmer-editor/src/app_scroll/measure.hpp"
#include "vessmer-editor/src/app_scroll/pane_wheel_capture.hpp"
#include "vessmer-editor/src/workspace/scroll_into_view.hpp"
#include "vessmer-editor/tests/app_scroll/task_runner.hpp"

namespace editor_test {
namespace measure_test {

using editor_app::AnchorOffset;
using editor_app::EditorMessage;
namespace message = editor_app::message;

// Checks the measuring of anchors in rendered pages, the task that reveals the active tab, and the
// wrapper that takes wheel movement over text panes. AnchorOffset is first driven by hand, hook by
// hook, with this do-nothing scroll target standing in for a real one. The tasks then run through
// OperationRunner on laid-out widgets, which also covers ids and layout. The wheel wrapper is
// tested by the messages a simulated view gives back.
struct NoScroll final : toolkit::ScrollTarget {
  void scroll_to(toolkit::Vector) override {}
  void scroll_by(toolkit::Vector) override {}
  toolkit::Vector offset() const override { return {}; }
};

TEST(AnchorOffset, IdsNameThePaneAndTheAnchor) {
  const AnchorOffset op(12, 3);
  // The pane comes first and the anchor second. The table of the next test spells these ids out,
  // so a change of format has to be made there as well.
  EXPECT_EQ(op.scroll_id, "md-view-scroll-12");
  EXPECT_EQ(op.anchor_id, "md-view-anchor-12-3");
}

// The hooks as a walk calls them, in the order given; y of each match.
TEST(AnchorOffset, OffsetFromTheRecordedMatches) {
  struct Seen {
    bool scrollable;  // else a container
    std::string id;
    float y;
  };
  const struct {
    std::vector<Seen> walk;
    // The anchor's y minus the scrollable's, never below 0: 350 - 100 gives 250, while 40 - 100 is
    // negative and gives 0. In the last case the later matches replace the earlier ones, 400 - 50
    // = 350, so the result must not be fixed at the first pair.
    std::optional<float> want;
    const char* label;
  } cases[] = {
      {{{true, "md-view-scroll-4", 100}, {false, "md-view-anchor-4-1", 350}}, 250, "below"},
      {{{true, "md-view-scroll-4", 100}, {false, "md-view-anchor-4-1", 40}}, 0, "above the top"},
      {{{true, "md-view-scroll-4", 100}}, std::nullopt, "no anchor"},
      {{{false, "md-view-anchor-4-1", 350}}, std::nullopt, "no scrollable"},
      {{{true, "md-view-scroll-4", 100},
        {false, "md-view-anchor-4-2", 900},
        {false, "md-view-anchor-5-1", 800},
        {true, "md-view-scroll-5", 0}},
       std::nullopt,
       "other anchors and other panes"},
      {{{true, "md-view-scroll-4", 100},
        {false, "md-view-anchor-4-1", 150},
        {false, "md-view-anchor-4-1", 400},
        {true, "md-view-scroll-4", 50}},
       350,
       "the last match wins"},
  };
  NoScroll target;
  for (const auto& c : cases) {
    AnchorOffset op(4, 1);
    for (const auto& s : c.walk) {
      const toolkit::Rect bounds{0, s.y, 300, 20};
      if (s.scrollable) {
        op.scrollable(target, &s.id, bounds, bounds);
      } else {
        // The callback that would visit children is empty, because the walk is a flat list.
        op.container(&s.id, bounds, false, [](toolkit::Operation&) {});
      }
    }
    // Containers without an id are passed as null. One at the end of each walk shows that it is
    // accepted and leaves the recorded matches alone.
    op.container(nullptr, {0, 0, 1, 1}, false, [](toolkit::Operation&) {});
    EXPECT_EQ(op.offset(), c.want) << c.label;
    auto outcome = op.finish();
    // Without both matches the operation ends with no value, so the task yields nothing instead of
    // a made-up offset.
    EXPECT_EQ(outcome.value.has_value(), c.want.has_value()) << c.label;
    if (outcome.value && c.want) {
      EXPECT_EQ(std::any_cast<float>(*outcome.value), *c.want) << c.label;
    }
    EXPECT_EQ(outcome.chain, nullptr) << c.label;
  }
}

// A page whose scrollable starts 50 below the window top, with anchor 2 under 400 of text.
std::unique_ptr<toolkit::Widget> page_with_anchor(bool with_anchor) {
  auto body = toolkit::column<toolkit::Never>(toolkit::space(toolkit::px(400), toolkit::px(400)));
  if (with_anchor) {
    body.push(toolkit::container(toolkit::space(toolkit::px(400), toolkit::px(20)))
                  .id(editor_app::markdown_anchor_id(9, 2)));
  }
  // Makes the content far taller than the 300 of the scrollable, so the page can really scroll.
  body.push(toolkit::space(toolkit::px(400), toolkit::px(2000)));
  // The leading space moves the scrollable and the anchor down together. The anchor lies at 50 +
  // 400 = 450 in the window, and taking off the scrollable's 50 leaves the 400 expected below.
  return toolkit::column<toolkit::Never>(toolkit::space(toolkit::px(400), toolkit::px(50)),
                                         toolkit::scrollable(std::move(body))
                                             .id(editor_app::markdown_scroll_id(9))
                                             .height(toolkit::px(300)))
      .into_widget();
}

TEST(AnchorOffset, TaskMeasuresALaidOutPage) {
  OperationRunner runner(page_with_anchor(true));
  EXPECT_EQ(runner.run(editor_app::anchor_offset_task(9, 2)), std::vector<float>{400});
  EXPECT_TRUE(runner.run(editor_app::anchor_offset_task(9, 3)).empty()) << "another anchor";
  OperationRunner without(page_with_anchor(false));
  EXPECT_TRUE(without.run(editor_app::anchor_offset_task(9, 2)).empty());
}

TEST(TabStripReveal, TaskScrollsTheStripToTheActiveTab) {
  auto tabs = toolkit::row<toolkit::Never>();
  for (int i = 0; i < 10; ++i) {
    auto tab = toolkit::container(toolkit::space(toolkit::px(100), toolkit::px(20)));
    // Ten tabs of 100 each, so this one covers 600 to 700 and starts outside the 300 wide strip.
    if (i == 6) tab.id(editor_app::kActiveTabId);
    tabs.push(std::move(tab));
  }
  OperationRunner runner(toolkit::scrollable(std::move(tabs))
                             .horizontal()
                             .id(editor_app::kTabStripId)
                             .width(toolkit::px(300))
                             .into_widget());
  // The task yields no value; its effect is the changed scroll offset. Showing the tab's right
  // edge at 700 in a width of 300 takes an offset of 700 - 300 = 400.
  EXPECT_TRUE(runner.run(editor_app::tab_strip_reveal_task()).empty());
  EXPECT_FLOAT_EQ(runner.scroll_offset(editor_app::kTabStripId).x, 400) << "right edge at 700";
}

// A 200 by 200 pane whose content reports the wheel it sees as a strip scroll of its y.
toolkit::Element<EditorMessage> wrapped_pane(bool pass_through) {
  auto content =
      toolkit::mouse_area<EditorMessage>(toolkit::space(toolkit::px(200), toolkit::px(200)))
          .on_scroll([](toolkit::ScrollDelta d) {
            // Packs both axes into one number, so a changed or lost axis shows up: 2 across gives
            // 2000, and 1 across with -1 down gives 999.
            return EditorMessage{message::ScrollTabStrip{d.y + 1000 * d.x}};
          });
  return editor_app::pane_wheel_capture(toolkit::Element<EditorMessage>(std::move(content)), 5,
                                        pass_through);
}

TEST(PaneWheelCapture, CapturesVerticalLineMovementOverThePane) {
  using Unit = toolkit::ScrollDelta::Unit;
  // Who gets the wheel: the wrapper, which turns it into a PaneScrolled message, the wrapped
  // content, or neither.
  enum class Goes { Editor, Content, Nowhere };
  const struct {
    toolkit::ScrollDelta delta;
    bool pass_through;
    toolkit::Point at;
    Goes goes;
    const char* label;
  } cases[] = {
      {{Unit::Lines, 0, -3}, false, {100, 100}, Goes::Editor, "3 lines down"},
      {{Unit::Lines, 0, 1}, false, {1, 199}, Goes::Editor, "1 line up at a corner"},
      {{Unit::Lines, 2, 0}, false, {100, 100}, Goes::Content, "horizontal lines"},
      {{Unit::Lines, 1, -1}, false, {100, 100}, Goes::Content, "diagonal lines"},
      {{Unit::Lines, 0, 0}, false, {100, 100}, Goes::Content, "no movement"},
      {{Unit::Pixels, 0, -30}, false, {100, 100}, Goes::Content, "touch pad pixels"},
      {{Unit::Lines, 0, -3}, true, {100, 100}, Goes::Content, "pass-through"},
      {{Unit::Lines, 0, -3}, false, {300, 100}, Goes::Nowhere, "beside the pane"},
  };
  for (const auto& c : cases) {
    toolkit::ViewSimulator<EditorMessage> sim(wrapped_pane(c.pass_through), {400, 400});
    // The wheel acts at the pointer's position, so the pointer has to be placed first.
    sim.move_to(c.at);
    // Throws away anything the move itself produced, leaving only the wheel's messages for the
    // checks.
    static_cast<void>(sim.messages());
    const auto status = sim.wheel(c.delta);
    const auto got = sim.messages();
    switch (c.goes) {
      case Goes::Editor: {
        EXPECT_EQ(status, toolkit::EventStatus::Captured) << c.label;
        // Exactly one message also shows that the content did not react to a captured wheel as
        // well.
        ASSERT_EQ(got.size(), 1u) << c.label;
        const auto* scrolled = std::get_if<message::PaneScrolled>(&got[0]);
        ASSERT_NE(scrolled, nullptr) << c.label;
        EXPECT_EQ(scrolled->delta, c.delta) << c.label;
        // The 5 is the pane id given to the wrapper in wrapped_pane.
        EXPECT_EQ(scrolled->pane, 5u) << c.label;
        break;
      }
      case Goes::Content: {
        ASSERT_EQ(got.size(), 1u) << c.label;
        const auto* own = std::get_if<message::ScrollTabStrip>(&got[0]);
        ASSERT_NE(own, nullptr) << c.label;
        // The delta has to reach the content unchanged on both axes. The values are small whole
        // numbers, so comparing them exactly is fine.
        EXPECT_EQ(own->step, c.delta.y + 1000 * c.delta.x) << c.label;
        break;
      }
      case Goes::Nowhere:
        EXPECT_TRUE(got.empty()) << c.label;
        break;
    }
  }
}

}  // namespace measure_test
}  // namespace editor_test
