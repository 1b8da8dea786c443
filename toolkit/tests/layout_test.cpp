/*
 * Lays out small widget trees in a window of known size and compares the resulting bounds with
 * numbers worked out by hand. Most tests give a block an id, build the tree, let a simulator lay
 * it out and look the block up again by that id. Text tests use a measurer with fixed cells, so
 * line breaks and heights follow from counting characters. Later tests rebuild the tree in the
 * same simulator to check what is kept between layouts, such as measured text and scroll offsets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/wrap_row.hpp"
#include "toolkit/tests/print_rect.hpp"

namespace toolkit {
namespace layout_test {

struct Msg {
  int n = 0;
};

// A block of fixed size with an id, so its bounds can be read back.
Element<Never> block(std::string id, Length w, Length h) {
  return container(space(w, h)).id(std::move(id));
}
// Takes plain numbers as fixed pixel sizes, so that the tables below stay short.
Element<Never> block(std::string id, float w, float h) {
  return block(std::move(id), px(w), px(h));
}

// The expected values in the tables depend on this default window of 200 by 100, since filling and
// centring are worked out from it.
Rect bounds_in(Element<Never> root, const std::string& id, Size window = {200, 100}) {
  Simulator sim(std::move(root).into_widget(), window);
  auto r = sim.find(id);
  // Records a missing id as a failure but carries on. The fallback below then avoids reading an
  // empty optional, and the remaining cases still run.
  EXPECT_TRUE(r.has_value()) << id;
  return r.value_or(Rect{});
}

struct LengthCase {
  const char* name;
  // A function rather than a finished tree, because laying out consumes the element; each case
  // builds its own when its turn comes.
  std::function<Element<Never>()> tree;
  const char* id;
  Rect expected;
};

TEST(ToolkitLayout, LengthsPaddingAndAlignment) {
  const std::vector<LengthCase> cases = {
      {"fixed child in shrinking row",
       [] { return Element<Never>(row(block("a", 30, 10))); },
       "a",
       {0, 0, 30, 10}},
      {"fill takes what fixed leaves",
       [] { return Element<Never>(row(block("a", 50, 10), block("b", Length::fill(), px(10)))); },
       "b",
       {50, 0, 150, 10}},
      {"portions split the rest 1:3",
       [] {
         // The shares are 1 and 3 of 200, so the first block gets 50 and the second starts there
         // with 150.
         return Element<Never>(row(block("a", Length::fill_portion(1), px(10)),
                                   block("b", Length::fill_portion(3), px(10))));
       },
       "b",
       {50, 0, 150, 10}},
      {"spacing between children",
       [] { return Element<Never>(row(block("a", 20, 10), block("b", 20, 10)).spacing(7.5f)); },
       "b",
       {27.5f, 0, 20, 10}},
      {"row padding per side",
       [] {
         // The four values run top, right, bottom, left: the child ends up at x = 4 and y = 1.
         return Element<Never>(row(block("a", 20, 10)).padding(Padding{1, 2, 3, 4}));
       },
       "a",
       {4, 1, 20, 10}},
      {"row centres across",
       [] {
         // The row is as high as its tallest child, 40, so the block of 10 sits at (40 - 10) / 2 =
         // 15.
         return Element<Never>(
             row(block("a", 20, 40), block("b", 20, 10)).align(Alignment::Center));
       },
       "b",
       {20, 15, 20, 10}},
      {"column ends across",
       [] {
         // The widest child makes the column 50 wide, and 50 - 20 puts the narrow one at 30.
         return Element<Never>(
             column(block("a", 50, 10), block("b", 20, 10)).align(Alignment::End));
       },
       "b",
       {30, 10, 20, 10}},
      {"column fill shares height with spacing",
       [] {
         // Spacing is taken off before the rest is shared: 100 - 10 leaves 90, or 45 each, and the
         // second block starts at 45 + 10 = 55.
         return Element<Never>(
             column(block("a", px(10), Length::fill()), block("b", px(10), Length::fill()))
                 .spacing(10)
                 .height(Length::fill()));
       },
       "b",
       {0, 55, 10, 45}},
      {"container centres its child",
       [] {
         // The container must fill both axes, or it would shrink around the child and leave
         // nothing to centre in: (200 - 20) / 2 = 90 and (100 - 10) / 2 = 45.
         return Element<Never>(
             container(block("a", 20, 10)).width(Length::fill()).height(Length::fill()).center());
       },
       "a",
       {90, 45, 20, 10}},
      {"container padding and end alignment",
       [] {
         // The padding also holds at the far edges: 100 - 5 - 20 = 75 across and 50 - 5 - 10 = 35
         // down.
         return Element<Never>(container(block("a", 20, 10))
                                   .width(100)
                                   .height(50)
                                   .padding(5)
                                   .align_x(Alignment::End)
                                   .align_y(Alignment::End));
       },
       "a",
       {75, 35, 20, 10}},
      {"max width caps a filling container",
       [] {
         // The space asks for the full 200, and the cap reduces it to 64.5 without rounding.
         return Element<Never>(container(space(Length::fill(), px(5))).id("c").max_width(64.5f));
       },
       "c",
       {0, 0, 64.5f, 5}},
      {"min height lifts a small one",
       [] { return Element<Never>(container(space(px(5), px(5))).id("c").min_height(30)); },
       "c",
       {0, 0, 5, 30}},
      {"fixed larger than the window is clamped",
       [] { return block("a", 500, 10); },
       "a",
       {0, 0, 200, 10}},
      {"fractional sizes stay fractional",
       [] { return Element<Never>(row(block("a", 10.25f, 3.5f), block("b", 0.5f, 1))); },
       "b",
       {10.25f, 0, 0.5f, 1}},
      {"shrinking row with a filling child grows to the window",
       [] {
         // Neither the container nor the row sets a width. The filling space inside is what
         // stretches both to 200, while the height stays that of the block.
         return Element<Never>(container(row(block("a", 10, 10), horizontal_space())).id("c"));
       },
       "c",
       {0, 0, 200, 10}},
      {"a child filling across makes its row fill",
       [] { return Element<Never>(row(block("a", 10, 30), block("b", px(10), Length::fill()))); },
       "b",
       {10, 0, 10, 100}},
      {"a child filling across takes a fixed row's height",
       [] {
         // The fixed height wins over the 30 of the tallest child, and the filling child takes all
         // 40 of it.
         return Element<Never>(
             row(block("a", 10, 30), block("b", px(10), Length::fill())).height(40));
       },
       "b",
       {10, 0, 10, 40}},
      {"a column fitting its items is as long as they are, a filling one at its cap",
       [] {
         // The filling item could have 60, the window's 100 less 30 and 10, but stops at its cap
         // of 40. The column then ends at 30 + 40 + 10 = 80 instead of running on to 100.
         return Element<Never>(container(column(block("a", 10, 30),
                                                container(space(Length::fill(), Length::fill()))
                                                    .height(Length::fill())
                                                    .max_height(40),
                                                block("b", 10, 10))
                                             .fit_items())
                                   .id("c"));
       },
       "c",
       {0, 0, 200, 80}},
      {"a filling item of a fitting column takes what the others leave below its cap",
       [] {
         // Here the cap of 90 does not bind: the others leave 100 - 30 - 10 = 60, and the item
         // starts below the first block at 30.
         return Element<Never>(column(block("a", 10, 30),
                                      container(space(Length::fill(), Length::fill()))
                                          .id("f")
                                          .height(Length::fill())
                                          .max_height(90),
                                      block("b", 10, 10))
                                   .fit_items());
       },
       "f",
       {0, 30, 200, 60}},
  };
  for (const auto& c : cases) {
    // Compares exactly, without a tolerance; the case's name tells which row of the table failed.
    EXPECT_EQ(bounds_in(c.tree(), c.id), c.expected) << c.name;
  }
}

TEST(ToolkitLayout, TextIsMeasuredInCellsAndWraps) {
  FixedCellMeasurer cells(0.5f);
  struct Case {
    const char* name;
    std::string content;
    Wrapping wrap;
    float width;
    Size expected;
  };
  // In 40 pixels 8 cells fit: "aaa bbb" takes 7, or 35, and "ccc" goes to a second line. Without
  // wrapping the same text would need 55, and its box is held to 40. A line break at the very end
  // opens one more, empty line, so the CRLF case is 3 lines or 39 high.
  const std::vector<Case> cases = {
      {"n characters are n cells", "abcdef", Wrapping::None, 200, {30, 13}},
      {"multi-byte characters count once",
       "\xe2\x96\xb8\xe2\x94\x82x",
       Wrapping::None,
       200,
       {15, 13}},
      {"newlines make lines", "ab\ncdef", Wrapping::None, 200, {20, 26}},
      {"word wrap breaks at spaces", "aaa bbb ccc", Wrapping::Word, 40, {35, 26}},
      {"no wrap overflows the width", "aaa bbb ccc", Wrapping::None, 40, {40, 13}},
      // "aaaa", "aaaa", "aa b": the last piece of the word takes the next word in.
      {"a long word breaks where it overflows", "aaaaaaaaaa b", Wrapping::Word, 20, {20, 39}},
      {"a long word breaks between characters", "ééééé", Wrapping::Word, 10, {10, 39}},
      {"a line narrower than a character holds one", "abc", Wrapping::Word, 3, {3, 39}},
      {"CRLF ends a line without a cell", "ab\r\ncdef\r\n", Wrapping::None, 200, {20, 39}},
      {"a lone CR stays in the line", "ab\rc", Wrapping::None, 200, {20, 13}},
  };
  for (const auto& c : cases) {
    Simulator sim(container(text(c.content).size(10).line_height(1.3f).wrapping(c.wrap))
                      .id("t")
                      .max_width(c.width)
                      .into_widget(),
                  {200, 100}, &cells);
    auto r = sim.find("t");
    // Ends the test here, since the next lines read through the optional.
    ASSERT_TRUE(r) << c.name;
    EXPECT_FLOAT_EQ(r->width, c.expected.width) << c.name;
    EXPECT_FLOAT_EQ(r->height, c.expected.height) << c.name;
  }
}

// Counts the words measured, to see which layouts measure again.
class CountingMeasurer final : public TextMeasurer {
 public:
  // The one counted call. Measuring goes on through the fixed cells, so counting does not alter
  // the sizes.
  float advance(const Font& f, float size, std::string_view text) const override {
    ++calls;
    return cells.advance(f, size, text);
  }
  FontMetrics metrics(const Font& f, float size) const override { return cells.metrics(f, size); }
  FixedCellMeasurer cells{0.5f};
  // Mutable because `advance` is const in the interface. A count of zero after a layout means that
  // the earlier result was used again.
  mutable int calls = 0;
};

TEST(ToolkitLayout, TextLayoutIsKeptWhileTextFontAndWidthStay) {
  CountingMeasurer counting;
  auto make = [](std::string content, float size, float width) {
    return container(text(std::move(content)).size(size)).id("t").max_width(width).into_widget();
  };
  Simulator sim(make("aaa bbb ccc ddd", 10, 40), {200, 100}, &counting);
  // The first layout has to measure something; otherwise the zero counts expected below would
  // prove nothing.
  ASSERT_GT(counting.calls, 0);
  struct Step {
    const char* name;
    std::string content;
    float size;
    float width;
    bool measured;
    float height;
  };
  // Each step is judged against the one before it, so the order matters: a repeated step must not
  // measure, a changed one must. At size 20 the seven characters need 70 of the 200, so the height
  // of 26 is one taller line and not two.
  const std::vector<Step> steps = {
      {"the same frame again", "aaa bbb ccc ddd", 10, 40, false, 26},
      {"another width", "aaa bbb ccc ddd", 10, 200, true, 13},
      {"the same again", "aaa bbb ccc ddd", 10, 200, false, 13},
      {"another text", "aaa bbb", 10, 200, true, 13},
      {"another size", "aaa bbb", 20, 200, true, 26},
  };
  for (const auto& step : steps) {
    // Cleared before each rebuild, so that the count covers this step alone.
    counting.calls = 0;
    // Rebuilds within the same simulator, because the measured text is kept in the state that
    // survives from one tree to the next.
    sim.rebuild(make(step.content, step.size, step.width));
    const auto r = sim.find("t");
    ASSERT_TRUE(r) << step.name;
    EXPECT_EQ(counting.calls > 0, step.measured) << step.name;
    EXPECT_FLOAT_EQ(r->height, step.height) << step.name;
  }
}

TEST(ToolkitLayout, StackLayersTakeTheFirstLayersSize) {
  // The second layer fills, yet it gets the first layer's 120 by 40 and not the window: its block
  // is centred at (120 - 10) / 2 = 55 and (40 - 10) / 2 = 15.
  auto tree =
      stack(block("base", 120, 40),
            container(block("top", 10, 10)).width(Length::fill()).height(Length::fill()).center());
  Simulator sim(std::move(tree).into_widget(), {200, 100});
  EXPECT_EQ(sim.find("base"), (Rect{0, 0, 120, 40}));
  EXPECT_EQ(sim.find("top"), (Rect{55, 15, 10, 10}));
}

TEST(ToolkitLayout, AWrappingRowStartsALineWhereTheNextChildWouldCrossTheEdge) {
  // Blocks 60, 50 and 30 wide, 10 apart, lines 6 apart, each line centred across.
  const struct {
    const char* name;
    // The three blocks and two gaps need 60 + 10 + 50 + 10 + 30 = 160. A width of 160 therefore
    // still holds them on one line, and 159 sends the last one down.
    float width;
    Rect a, b, c;
    // The line heights plus 6 between lines: 20 + 6 + 10 = 36 for two lines, and 10 + 6 + 20 + 6 +
    // 10 = 52 for three.
    float height;
  } cases[] = {
      {"all on one line", 200, {0, 5, 60, 10}, {70, 0, 50, 20}, {130, 5, 30, 10}, 20},
      {"exactly full", 160, {0, 5, 60, 10}, {70, 0, 50, 20}, {130, 5, 30, 10}, 20},
      {"the last child moves down to the left",
       159,
       {0, 5, 60, 10},
       {70, 0, 50, 20},
       {0, 26, 30, 10},
       36},
      {"one child to a line", 70, {0, 0, 60, 10}, {0, 16, 50, 20}, {0, 42, 30, 10}, 52},
      {"a child wider than the row is cut to it, alone on its line",
       40,
       {0, 0, 40, 10},
       {0, 16, 40, 20},
       {0, 42, 30, 10},
       52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto wrapping = wrap_row<Never>()
                        .spacing(10)
                        .line_spacing(6)
                        .align(Alignment::Center)
                        .push(block("a", 60, 10))
                        .push(block("b", 50, 20))
                        .push(block("c", 30, 10));
    // The column sets the width under test, as the window is wider than any case. The block below
    // it shows the height that the wrapping row reports to its parent.
    auto tree = column(std::move(wrapping), block("below", 5, 5)).width(px(c.width));
    Simulator sim(std::move(tree).into_widget(), {300, 200});
    EXPECT_EQ(sim.find("a"), c.a);
    EXPECT_EQ(sim.find("b"), c.b);
    EXPECT_EQ(sim.find("c"), c.c);
    EXPECT_EQ(sim.find("below"), (Rect{0, c.height, 5, 5})) << "the row is as high as its lines";
  }
}

TEST(ToolkitLayout, ScrollOffsetsMoveContentAndClamp) {
  auto make = [] {
    auto col = column<Never>();
    for (int i = 0; i < 10; ++i) col.push(block("row-" + std::to_string(i), 50, 20));
    return Element<Never>(scrollable(std::move(col)).id("list").height(px(50)));
  };
  struct Case {
    Vector offset;
    // The fourth row lies at 60 before scrolling, so this is 60 less the clamped offset: 24.5 for
    // 35.5, and -90 for both 150 and 999.
    float expected_row3_y;
    Vector expected_offset;
  };
  // Content 200 high in a 50-high viewport: offsets clamp to 0..150.
  const std::vector<Case> cases = {
      {{0, 0}, 60, {0, 0}},      {{0, 35.5f}, 24.5f, {0, 35.5f}},
      {{0, 150}, -90, {0, 150}}, {{0, 999}, -90, {0, 150}},
      {{0, -5}, 60, {0, 0}},     {{40, 10}, 50, {0, 10}},  // no horizontal overflow: x clamps to 0
  };
  for (const auto& c : cases) {
    Simulator sim(make().into_widget(), {200, 100});
    auto op = operation::scroll_to("list", c.offset);
    // Operations run on the tree that is already laid out; the lookup that follows sees the new
    // offset without a rebuild.
    sim.ui().operate(*op);
    EXPECT_FLOAT_EQ(sim.find("row-3")->y, c.expected_row3_y) << c.offset.y;
    auto vis = operation::visible_bounds("row-3");
    sim.ui().operate(*vis);
    // The cast has to name exactly the type stored in the result, since any_cast throws on a
    // different one.
    auto v = std::any_cast<std::optional<Rect>>(*vis->finish().value);
    // The row is 20 high in a viewport of 50. The bounds are strict, so a row starting exactly at
    // 50, as with offset 10, counts as hidden.
    bool in_view = c.expected_row3_y + 20 > 0 && c.expected_row3_y < 50;
    EXPECT_EQ(v.has_value(), in_view) << c.offset.y;
  }
}

TEST(ToolkitLayout, ScrollStateSurvivesRebuildAndRelayout) {
  auto make = [](int rows) {
    auto col = column<Never>();
    for (int i = 0; i < rows; ++i) col.push(block("row-" + std::to_string(i), 50, 20));
    return scrollable(std::move(col)).id("list").height(px(50)).into_widget();
  };
  Simulator sim(make(10), {200, 100});
  auto op = operation::scroll_to("list", {0, 100});
  sim.ui().operate(*op);
  sim.rebuild(make(10));
  // The sixth row lies at 100, so an offset of 100 that survived the rebuild brings it to 0.
  EXPECT_FLOAT_EQ(sim.find("row-5")->y, 0);
  // Fewer rows: the offset is clamped to the new content at the next layout.
  sim.rebuild(make(4));
  // Four rows make 80 in a viewport of 50, so the offset of 100 is cut to 30 and the first row
  // sits at -30.
  EXPECT_FLOAT_EQ(sim.find("row-0")->y, -30);
  // The size is unchanged, but laying out again must not clamp a second time or reset the offset.
  sim.ui().resize({200, 100});
  EXPECT_FLOAT_EQ(sim.find("row-0")->y, -30);
}

TEST(ToolkitLayout, WheelScrollsInLinesAndPixels) {
  auto col = column<Never>();
  for (int i = 0; i < 50; ++i) col.push(block("row-" + std::to_string(i), 50, 20));
  Simulator sim(scrollable(std::move(col)).id("list").height(px(100)).into_widget(), {200, 200});
  // The wheel goes to whatever is under the pointer, so the pointer has to be over the list first.
  sim.move_to({10, 10});
  EXPECT_EQ(sim.wheel({ScrollDelta::Unit::Lines, 0, -1}), EventStatus::Captured);
  // A negative vertical delta moves the content up, by kWheelLine pixels for one line.
  EXPECT_FLOAT_EQ(sim.find("row-0")->y, -kWheelLine);
  sim.wheel({ScrollDelta::Unit::Pixels, 0, 15.5f});
  // Pixel deltas are applied as they are, fraction included, and add to the offset already
  // reached; a positive one moves the content back down.
  EXPECT_FLOAT_EQ(sim.find("row-0")->y, -kWheelLine + 15.5f);
  // A horizontal wheel on a vertical list is not taken.
  EXPECT_EQ(sim.wheel({ScrollDelta::Unit::Lines, -1, 0}), EventStatus::Ignored);
  // Outside the viewport the wheel passes by.
  sim.move_to({10, 150});
  // At y = 150 the pointer is within the window but below the list, which is 100 high.
  EXPECT_EQ(sim.wheel({ScrollDelta::Unit::Lines, 0, -1}), EventStatus::Ignored);
}

}  // namespace layout_test
}  // namespace toolkit
