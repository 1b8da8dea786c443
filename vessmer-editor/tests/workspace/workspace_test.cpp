// Comparison side descriptions, the explorer look-ups, and scrolling the active tab into view.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/simulator.hpp"
#include "toolkit/src/space.hpp"
#include "vessmer-editor/src/comparison/sides.hpp"
#include "vessmer-editor/src/workspace/explorer_lookup.hpp"
#include "vessmer-editor/src/workspace/scroll_into_view.hpp"
#include "vessmer-editor/src/workspace/side_description.hpp"

namespace workspace_test {

using namespace compare::side;

// The binary flag decides whether content is described, not the byte count: zero bytes with the
// flag set still give a sentence, while unflagged content and plain text give nullopt. The path
// with a stray 0xFF byte must come out as valid UTF-8, with U+FFFD (EF BF BD) in place of that
// byte.
TEST(SideDescription, EachKindOfSide) {
  // Forty hex digits, of which the description keeps the first nine, 012345678. The seven-digit id
  // in the same table is shorter than that and is shown whole.
  const std::string commit40 = "0123456789abcdef0123456789abcdef01234567";
  const struct {
    compare::ComparisonSide side;
    std::optional<std::string> expected;
  } cases[] = {
      {Text{}, std::nullopt},
      {Content{"plain", false, 5}, std::nullopt},
      {Content{std::string("\0\1", 2), true, 2}, "a binary file of 2 bytes"},
      {Content{"", true, 0}, "a binary file of 0 bytes"},
      {SymbolicLink{"../target file"}, "a symbolic link to ../target file"},
      {SymbolicLink{"bad\xff"}, "a symbolic link to bad\xEF\xBF\xBD"},
      {Submodule{commit40}, "a submodule at 012345678"},
      {Submodule{"abc1234"}, "a submodule at abc1234"},
      {Directory{}, "a directory"},
      {IoFailure{std::errc::permission_denied}, "permission denied"},
      {IoFailure{std::errc::no_such_file_or_directory}, "no such file or directory"},
      {OtherFailure{"Git could not read the object"}, "Git could not read the object"},
  };
  // The index printed on failure is that of the variant alternative, not of the row, so two rows
  // of the same kind print the same number.
  for (const auto& c : cases) {
    EXPECT_EQ(compare::describe_side(c.side), c.expected) << c.side.index();
  }
}

// Takes the longer path: side_of turns the scan's content into a comparison side, and
// describe_side words it. The texts must match those expected from sides built directly.
TEST(SideDescription, FromTheScansSides) {
  using S = comparison::SideContent;
  // The table dereferences the parsed id, so the assertion has to come before it.
  const auto commit = comparison::CommitId::parse("0123456789abcdef0123456789abcdef01234567");
  ASSERT_TRUE(commit);
  const struct {
    S content;
    std::optional<std::string> expected;
  } cases[] = {
      {S{S::Absent{}}, std::nullopt},
      {S{S::File{false, {comparison::FileBody::Text{"x"}}}}, std::nullopt},
      {S{S::File{true, {comparison::FileBody::Binary{1234}}}}, "a binary file of 1234 bytes"},
      {S{S::Symlink{"t"}}, "a symbolic link to t"},
      {S{S::Submodule{*commit}}, "a submodule at 012345678"},
      {S{S::Directory{}}, "a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare::describe_side(compare::side_of(c.content)), c.expected);
  }
  // The scan's own words for what has no kind here.
  const S unreadable{S::Unreadable{{comparison::UnreadableReason::Git{"git failed"}}}};
  // Compared with the content's own description() instead of a literal, so this holds whatever
  // wording the scan picks.
  EXPECT_EQ(compare::describe_side(compare::side_of(unreadable)), unreadable.description());
}

TEST(ExplorerLookup, RootFolderById) {
  // Id 9 is there twice on purpose: the look-up must return the first match in list order, /b, and
  // not /c.
  const std::vector<explorer::WorkspaceRoot> roots = {{7, "/a"}, {9, "/b"}, {9, "/c"}};
  EXPECT_EQ(explorer::root_folder_by_id(roots, 9), std::filesystem::path("/b"));
  EXPECT_EQ(explorer::root_folder_by_id(roots, 7), std::filesystem::path("/a"));
  EXPECT_EQ(explorer::root_folder_by_id(roots, 8), std::nullopt);
  EXPECT_EQ(explorer::root_folder_by_id({}, 7), std::nullopt);
}

// The key also fills the row's second field, and the third is 0, since these tests vary just the
// key and the two flags.
explorer::TreeRow folder_row(const char* key, bool is_folder, bool is_expanded) {
  return explorer::TreeRow{key, key, 0, is_folder, is_expanded};
}

TEST(ExplorerLookup, RowKeysAndExpandedFolders) {
  explorer::ExplorerShared shared;
  // The two maps are filled by hand and must stay inverse to each other: one look-up starts from a
  // row's key, the other from a path.
  shared.key_to_path = {{"k1", "/w/src"}, {"k2", "/w/doc"}};
  shared.path_to_key = {{"/w/src", "k1"}, {"/w/doc", "k2"}};
  const explorer::TreeRow src = folder_row("k1", true, true);
  EXPECT_EQ(*explorer::path_for_row_key(shared, src), "/w/src");
  // A miss is a null pointer, so callers have to check before dereferencing. K1 differs from k1 in
  // case alone and still misses.
  EXPECT_EQ(explorer::path_for_row_key(shared, folder_row("K1", true, true)), nullptr)
      << "exact keys";
  EXPECT_EQ(explorer::path_for_row_key(shared, folder_row("gone", true, false)), nullptr);

  // k1 occurs twice, collapsed first and expanded second. A search that stopped at the first row
  // with the key would wrongly answer false for /w/src.
  const std::vector<explorer::TreeRow> rows = {
      folder_row("k2", true, false), folder_row("k1", true, false), folder_row("k1", true, true),
      folder_row("x", false, false)};
  const std::vector<explorer::TreeRow> collapsed = {folder_row("k1", true, false),
                                                    folder_row("k2", true, false)};
  // Path equality explains two of the rows: /w//src has the same components as /w/src, while
  // /w/src/ ends in an extra empty component and so is a different path. /w/other has no key at
  // all.
  const struct {
    const std::vector<explorer::TreeRow>* rows;
    std::filesystem::path path;
    bool expected;
  } cases[] = {
      {&rows, "/w/src", true},   // the second row with the key is expanded
      {&rows, "/w//src", true},  // paths match by components
      {&rows, "/w/doc", false},   {&collapsed, "/w/src", false},
      {&rows, "/w/other", false}, {&rows, "/w/src/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(explorer::shows_expanded(shared, *c.rows, c.path), c.expected) << c.path;
  }
}

// Holds the offset in place of a real scrollable. Both the absolute and the relative call change
// it, so the tests don't depend on which one the operation uses.
struct FakeScroll final : toolkit::ScrollTarget {
  toolkit::Vector at;
  void scroll_to(toolkit::Vector v) override { at = v; }
  void scroll_by(toolkit::Vector d) override { at = at + d; }
  toolkit::Vector offset() const override { return at; }
};

// Reports the strip and the target as a walk would, then runs the follow-up on the strip.
std::optional<float> reveal(float offset, float viewport, float content_left, float left,
                            float width) {
  editor_app::ScrollIntoView op("strip", "tab");
  FakeScroll strip;
  // The vertical offset starts at 7, not 0, so a follow-up that reset it would be caught by the
  // check below.
  strip.at = {offset, 7};
  const toolkit::WidgetId strip_id = "strip", tab_id = "tab";
  // Rectangles are x, y, width, height. The content's left edge is passed separately because the
  // target's place in the content is measured from it.
  op.scrollable(strip, &strip_id, {0, 0, viewport, 30}, {content_left, 0, 2000, 30});
  op.container(&tab_id, {left, 0, width, 30}, false, [](toolkit::Operation&) {});
  auto outcome = op.finish();
  EXPECT_FALSE(outcome.value.has_value()) << "never a message";
  // No follow-up means the target is already in view, which the tables write as nullopt.
  if (!outcome.chain) return std::nullopt;
  // The follow-up gets empty rectangles, so the offset it applies must have been settled by the
  // first pass.
  outcome.chain->scrollable(strip, &strip_id, {}, {});
  EXPECT_EQ(strip.at.y, 7) << "the vertical offset stays";
  return strip.at.x;
}

// The target's place in the content is left minus content_left. Left edge: 50 - 10 = 40 lies
// before offset 100, so the strip goes to 40. Right edge: 350 + 80 = 430 passes a 300 viewport by
// 130, so it goes to 130. At width 400 aligning the right edge would give 450 and hide the tab's
// start, so 350 is used.
TEST(ScrollIntoView, ScrollsOnlyWhenAnEdgeIsOutByMoreThanHalfAPixel) {
  const struct {
    // The fractions are quarters and halves, which a float holds exactly, so the rows on the
    // half-pixel limit aren't blurred by rounding.
    float offset, viewport, content_left, left, width;
    std::optional<float> expected;
  } cases[] = {
      {100, 300, 0, 99.25f, 50, 99.25f},
      {100, 300, 0, 99.75f, 50, std::nullopt},
      {100, 300, 0, 99.5f, 50, std::nullopt},  // exactly half a pixel out
      {0, 300, 0, 250, 50.5f, std::nullopt},
      {0, 300, 0, 250, 50.75f, 0.75f},
      {0, 300, 0, 350, 80, 130},
      {0, 300, 0, 350, 400, 350},  // wider than the viewport: left edges aligned
      {100, 300, 10, 50, 80, 40},
      {100, 300, 0, 150, 50, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = reveal(c.offset, c.viewport, c.content_left, c.left, c.width);
    // Stops the test on a mismatch, because the expected value is dereferenced below whenever
    // there is a result.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.left << " " << c.width;
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.expected);
    }
  }
}

TEST(ScrollIntoView, FirstMatchesOfTheWalkAreMeasured) {
  const toolkit::WidgetId strip_id = "strip", tab_id = "tab", other = "other";
  FakeScroll strip;
  auto nothing = [](toolkit::Operation&) {};
  {
    editor_app::ScrollIntoView op("strip", "tab");
    op.scrollable(strip, &strip_id, {0, 0, 300, 30}, {0, 0, 900, 30});
    EXPECT_EQ(op.new_offset(), std::nullopt) << "target absent";
    // The target ends at 400 + 50 = 450, which is 150 past the 300 viewport. Had the later
    // container at 10 or the later 1000-wide scrollable replaced the first, the target would
    // already be in view and no offset would come out.
    op.container(&tab_id, {400, 0, 50, 30}, false, nothing);
    op.container(&tab_id, {10, 0, 50, 30}, false, nothing);
    op.scrollable(strip, &strip_id, {0, 0, 1000, 30}, {0, 0, 900, 30});
    EXPECT_EQ(op.new_offset(), 150.0f) << "the first container and scrollable count";
  }
  {
    // A fresh operation, since the first one keeps what it has measured. Widgets with another id
    // or none must be passed over, which leaves the target without a scrollable.
    editor_app::ScrollIntoView op("strip", "tab");
    op.container(&tab_id, {400, 0, 50, 30}, false, nothing);
    op.container(&other, {0, 0, 1, 1}, false, nothing);
    op.container(nullptr, {0, 0, 1, 1}, false, nothing);
    op.scrollable(strip, &other, {0, 0, 300, 30}, {0, 0, 900, 30});
    op.scrollable(strip, nullptr, {0, 0, 300, 30}, {0, 0, 900, 30});
    EXPECT_EQ(op.new_offset(), std::nullopt) << "scrollable absent";
    EXPECT_EQ(op.finish().chain, nullptr);
  }
}

// The real walk over a laid-out strip of tabs 100 wide in a 300-wide scrollable.
TEST(ScrollIntoView, RevealsTheActiveTabOfALaidOutStrip) {
  auto strip = [](int active) {
    auto tabs = toolkit::row<toolkit::Never>();
    for (int i = 0; i < 10; ++i) {
      auto tab = toolkit::container(toolkit::space(toolkit::px(100), toolkit::px(20)));
      // The id goes to the active tab alone, so a rebuild with another index moves it to a
      // different widget.
      if (i == active) tab.id(editor_app::kActiveTabId);
      tabs.push(std::move(tab));
    }
    return toolkit::scrollable(std::move(tabs))
        .horizontal()
        .id(editor_app::kTabStripId)
        .width(toolkit::px(300))
        .into_widget();
  };
  // One simulator serves every step, so each reveal starts from the offset the previous one left.
  toolkit::Simulator sim(strip(7), {400, 100});
  const struct {
    int active;
    // Tab 7 spans 700 to 800, so the offset becomes 500 and its edge shows at 200; tab 8 gives 600
    // and again 200. Tab 2 lies to the left, so the offset drops to 200 and its edge to 0. Tab 3
    // spans 300 to 400, inside 200 to 500, so nothing scrolls and it shows at 100.
    float left;  // the active tab's left edge on screen after the reveal
  } steps[] = {{7, 200}, {8, 200}, {2, 0}, {3, 100}};
  for (const auto& s : steps) {
    sim.rebuild(strip(s.active));
    auto op = editor_app::reveal_active_tab_operation();
    sim.ui().operate(*op);
    // The first walk just measures; the scrolling happens in a second walk with the chained
    // operation, if there is one.
    if (auto chain = op->finish().chain) sim.ui().operate(*chain);
    const auto tab = sim.find(editor_app::kActiveTabId);
    ASSERT_TRUE(tab) << s.active;
    EXPECT_FLOAT_EQ(tab->x, s.left) << s.active;
  }
}

}  // namespace workspace_test
