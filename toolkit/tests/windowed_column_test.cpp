#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/src/button.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/operation.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/text_widget.hpp"
#include "toolkit/src/windowed_column.hpp"

namespace toolkit {
namespace windowed_column_test {

struct Picked {
  std::size_t row;
};

constexpr float kRow = 10;
constexpr float kGap = 2;
constexpr float kHead = 30;

std::string label(std::size_t i) {
  return "row " + std::to_string(i);
}

// A 100-high scroll area over a 30-high header and `count` rows 10 high, 2 apart.
Element<Picked> listing(std::size_t count, std::optional<std::size_t> kept = std::nullopt) {
  std::vector<Element<Picked>> head;
  head.push_back(container(text("header")).height(px(kHead)).id("header"));
  auto column = windowed_column<Picked>(
      std::move(head), {.count = count, .height = kRow, .spacing = kGap, .kept = kept},
      [](std::size_t i) {
        return container(button(text(label(i)).size(8)).on_press(Picked{i}).padding(0))
            .height(px(kRow))
            .id(label(i));
      },
      px(200));
  return scrollable(std::move(column)).id("list").height(px(100)).width(px(200));
}

// Scrolled as far as it goes, the last row ends at the area's bottom edge exactly when the
// scroll length is that of every row.
void expect_last_row_at_the_bottom(ViewSimulator<Picked>& sim, std::size_t count) {
  auto op = operation::scroll_to("list", {0, 1e9f});
  sim.ui().operate(*op);
  const auto last = sim.find(label(count - 1));
  const auto area = sim.find("list");
  ASSERT_TRUE(last && area);
  EXPECT_FLOAT_EQ(last->bottom(), area->bottom());
  EXPECT_FLOAT_EQ(last->y, area->bottom() - kRow);
}

TEST(WindowedColumn, BuildsTheRowsOnScreenAndAMarginWhileTheScrollLengthCountsEveryRow) {
  ViewSimulator<Picked> sim(listing(1000), {300, 300});
  expect_last_row_at_the_bottom(sim, 1000);

  struct Case {
    const char* what;
    float offset;
    std::size_t first_built, last_built;  // inclusive
  };
  // Row i starts at 32 + 12 i; the area shows 100 of it from the offset; 32 rows around.
  const Case cases[] = {
      {"at the top", 0, 0, 5 + 32},
      {"in the middle", 32 + 12 * 500, 500 - 32, 500 + 8 + 32},
      {"at the end", kHead + kGap + 1000 * kRow + 999 * kGap - 100, 991 - 32, 999},
  };
  for (const Case& c : cases) {
    auto op = operation::scroll_to("list", {0, c.offset});
    sim.ui().operate(*op);
    EXPECT_TRUE(sim.find(label(c.first_built))) << c.what;
    EXPECT_TRUE(sim.find(label(c.last_built))) << c.what;
    if (c.first_built > 0) {
      EXPECT_FALSE(sim.find(label(c.first_built - 1))) << c.what;
    }
    if (c.last_built < 999) {
      EXPECT_FALSE(sim.find(label(c.last_built + 1))) << c.what;
    }
    // A built row sits where the whole column would put it.
    const auto r = sim.find(label(c.first_built));
    ASSERT_TRUE(r) << c.what;
    EXPECT_FLOAT_EQ(r->y, kHead + kGap + float(c.first_built) * (kRow + kGap) - c.offset) << c.what;
  }
}

TEST(WindowedColumn, TheWheelBuildsTheRowsItScrollsToAndTheirPressesReachThem) {
  ViewSimulator<Picked> sim(listing(1000), {300, 300});
  EXPECT_FALSE(sim.find(label(200)));
  // 40 lines of 60: 2,400 down, so row 197 (at 2,396) leads the area.
  ASSERT_TRUE(sim.wheel_id("list", {ScrollDelta::Unit::Lines, 0, -40}));
  EXPECT_TRUE(sim.find(label(200)));
  EXPECT_FALSE(sim.find(label(100)));
  ASSERT_TRUE(sim.click_text(label(200)));
  const auto picked = sim.messages();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].row, 200u);
}

TEST(WindowedColumn, TheKeptRowIsBuiltFarOffScreenAndOutsideAScrollAreaEveryRowIs) {
  ViewSimulator<Picked> sim(listing(1000, 900), {300, 300});
  const auto kept = sim.find(label(900));
  ASSERT_TRUE(kept);
  EXPECT_FLOAT_EQ(kept->y, kHead + kGap + 900 * (kRow + kGap));
  EXPECT_FALSE(sim.find(label(899)));

  std::vector<Element<Picked>> none;
  ViewSimulator<Picked> bare(
      windowed_column<Picked>(std::move(none), {.count = 50, .height = kRow},
                              [](std::size_t i) { return container(text(label(i))).id(label(i)); }),
      {300, 100});
  EXPECT_TRUE(bare.find(label(0)));
  EXPECT_TRUE(bare.find(label(49)));
}

TEST(WindowedColumn, AListThatShrinksUnderTheOffsetShowsItsLastRows) {
  ViewSimulator<Picked> sim(listing(1000), {300, 300});
  auto op = operation::scroll_to("list", {0, 9000});
  sim.ui().operate(*op);
  ASSERT_TRUE(sim.find(label(760)));
  sim.rebuild(listing(20));
  expect_last_row_at_the_bottom(sim, 20);
  EXPECT_TRUE(sim.find(label(19)));
  EXPECT_TRUE(sim.find(label(12)));
  EXPECT_FALSE(sim.find(label(760)));
}

// The listing above with keyed rows: row i shows texts[i], which is its key, and `builds`
// counts the rows built.
Element<Picked> keyed_listing(const std::vector<std::string>& texts, int& builds) {
  std::vector<Element<Picked>> head;
  head.push_back(container(text("header")).height(px(kHead)));
  auto column = windowed_column<Picked>(
      std::move(head), {.count = texts.size(), .height = kRow, .spacing = kGap},
      [&texts](std::size_t i, std::string& key) { key += texts[i]; },
      [&builds](std::size_t i, LazyKey key) {
        ++builds;
        return container(button(text(*key).size(8)).on_press(Picked{i}).padding(0))
            .height(px(kRow));
      },
      px(200));
  return scrollable(std::move(column)).id("list").height(px(100)).width(px(200));
}

TEST(WindowedColumn, AKeyedRowIsBuiltAgainOnlyWhenItsKeyChangesAndAKeptRowStillTakesPresses) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 1000; ++i) texts.push_back(label(i));
  int builds = 0;
  ViewSimulator<Picked> sim(keyed_listing(texts, builds), {300, 300});
  EXPECT_EQ(builds, 5 + 32 + 1);  // rows 0 to 37

  struct Case {
    const char* what;
    std::function<void()> change;
    int built;
    const char* shown;  // a text the listing shows after the change
    const char* gone;   // one it no longer shows
  };
  const Case cases[] = {
      {"the same keys", [] {}, 0, "row 3", nullptr},
      {"one row's key", [&] { texts[3] = "row three"; }, 1, "row three", "row 3"},
      {"that row's key back", [&] { texts[3] = "row 3"; }, 1, "row 3", "row three"},
      {"a key of a row not built", [&] { texts[500] = "row five hundred"; }, 0, "row 37", nullptr},
      {"two keys", [&] { texts[0] = texts[1] = "twin"; }, 2, "twin", "row 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    builds = 0;
    sim.rebuild(keyed_listing(texts, builds));
    EXPECT_EQ(builds, c.built);
    EXPECT_TRUE(sim.find_text(c.shown));
    if (c.gone) {
      EXPECT_FALSE(sim.find_text(c.gone));
    }
  }

  // A scroll by one row lays the column out again and builds only the row it brings in.
  builds = 0;
  auto op = operation::scroll_to("list", {0, kRow + kGap});
  sim.ui().operate(*op);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(sim.find_text(label(38)));
  // A kept row's presses reach it.
  ASSERT_TRUE(sim.click_text(label(5)));
  const auto picked = sim.messages();
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].row, 5u);
}

}  // namespace windowed_column_test
}  // namespace toolkit
