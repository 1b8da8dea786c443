// The pane grid: rows, columns, bytes per row and the byte font, before and after the window
// reports its size; drag scrolling; comparison rows following each other.
#include "vessmer-editor/tests/editor/support.hpp"

#include <cmath>
#include <string>

#include "vessmer-editor/src/app/geometry.hpp"

namespace editor_test {
namespace geometry_test {

// Joins n lines of one character without a final break, so the text has exactly n lines and
// lines(3) is "x\nx\nx". Zero gives the same single "x" as one, because the loop does not run and
// the last "x" is still added.
std::string lines(std::size_t n) {
  std::string s;
  for (std::size_t i = 1; i < n; ++i) s += "x\n";
  return s + "x";
}

TEST(PaneGeometry, ChromeAndMenuHeights) {
  const struct {
    float font;
    float chrome;
    float menu;
  } cases[] = {{15, 86, 26}, {30, 121, 39}, {10, 63, 26 * 10 / 15.0f}};
  for (const auto& c : cases) {
    EditorApp app = window();
    app.font_size = c.font;
    EXPECT_FLOAT_EQ(chrome_scale(30), 1.5f);
    EXPECT_FLOAT_EQ(chrome_height(c.font), c.chrome) << c.font;
    EXPECT_NEAR(menu_bar_height(app), c.menu, 1e-4) << c.font;
  }
}

// Until a resize arrives there is no window size to divide, so a new pane has to come up with
// fixed figures: 40 rows, 80 text columns and 8 bytes per row.
TEST(PaneGeometry, BeforeTheFirstResize) {
  EditorApp app = window(lines(3));
  run(app, message::MenuAction{kNewTab});
  const EditorPane& fresh = focused_leaf(app);
  EXPECT_EQ(fresh.visible_rows, 40u);
  EXPECT_EQ(pane_text_columns(app, fresh), 80u);
  const DocumentId bytes = add_byte_document(app, std::string(1 << 20, 'a'));
  // The document is swapped in the pane directly, without a message, so the byte figures below
  // still come from a window that has reported no size.
  focused_leaf_mut(app).document = bytes;
  EXPECT_EQ(bytes_per_row(app, focused_leaf(app)), 8u);
  EXPECT_FLOAT_EQ(byte_font_size(app, focused_leaf(app)), 15);
  run(app, message::ZoomBy{15});
  EXPECT_FLOAT_EQ(byte_font_size(app, focused_leaf(app)), 18) << "at most 18 before a resize";
  EXPECT_EQ(focused_leaf(app).visible_rows, 40u) << "no height, no row budget";
}

TEST(PaneGeometry, RowsFromTheWindowHeight) {
  const struct {
    bool menu_bar;
    bool split_top_bottom;
    std::size_t want_rows;
  } cases[] = {{true, false, 10}, {false, false, 11}, {true, true, 5}, {false, true, 5}};
  for (const auto& c : cases) {
    EditorApp app = window(lines(50));
    // The height is built from the app's own line height, so the expected rows hold whatever that
    // is. The extra half row keeps the division away from a whole number, where float rounding
    // could tip the result.
    const float lh = app.line_height;
    // Room for 10.5 rows below the chrome and the menu bar.
    const float height = 86 + 26 + 10.5f * lh;
    if (!c.menu_bar) run(app, message::SetMenuBarShown{false});
    if (c.split_top_bottom) run(app, message::MenuAction{kSplitTopBottom});
    resize(app, 1000, height);
    // Without the menu bar its 26 pixels hold 26 / lh more rows.
    const std::size_t expected =
        c.menu_bar ? c.want_rows
                   : static_cast<std::size_t>(
                         std::floor((height - 86) / (c.split_top_bottom ? 2 : 1) / lh));
    // Both halves of a top/bottom split must get the same count. With the menu bar, 10.5 rows
    // divided by 2 is 5.25, which is floored to 5 in each pane.
    for (PaneId id : pane_ids(app, 0)) {
      EXPECT_EQ(pane(app, id).visible_rows, expected)
          << "menu " << c.menu_bar << " split " << c.split_top_bottom << " pane " << id;
    }
  }
}

TEST(PaneGeometry, HidingTheMenuBarRecomputesRowsAndClosesTheMenu) {
  EditorApp app = window(lines(5));
  resize(app, 1000, 600);
  const std::size_t with_menu = focused_leaf(app).visible_rows;
  // The menu is opened by writing the state, so only the message that hides the bar can have
  // closed it again.
  app.menu = menu::Open{0, std::nullopt};
  run(app, message::SetMenuBarShown{false});
  EXPECT_TRUE(std::holds_alternative<menu::Closed>(app.menu));
  EXPECT_EQ(focused_leaf(app).visible_rows,
            static_cast<std::size_t>(std::floor((600 - 86) / app.line_height)));
  // Comparing with one row less means "at least as many as before": the 26 pixels gained may be
  // too few for another whole row.
  EXPECT_GT(focused_leaf(app).visible_rows, with_menu - 1);
}

TEST(PaneGeometry, TextColumnsAndTheGutter) {
  const struct {
    std::size_t line_count;
    bool comparison;
    bool split_left_right;
    bool split_top_bottom;
    std::size_t want;
  } cases[] = {
      {99, false, false, false, 50},   // gutter 2 + 6
      {100, false, false, false, 49},  // gutter 3 + 6
      {99, true, false, false, 49},    // a comparison pane has one more gutter cell
      {99, false, false, true, 50},    // top/bottom leaves the width alone
  };
  for (const auto& c : cases) {
    EditorApp app = window(lines(c.line_count));
    const float cw = app.cell_width;
    if (c.comparison) focused_leaf_mut(app).diff = DiffLink{};
    if (c.split_top_bottom) run(app, message::MenuAction{kSplitTopBottom});
    // The width is the 16-pixel margin, 58 cells and half a cell to spare. A gutter of 8 leaves
    // 50.5, so 50 columns; a gutter of 9, from a third digit or a comparison, leaves 49.5, so 49.
    resize(app, 16 + (8 + 50) * cw + 0.5f * cw, 600);
    EXPECT_EQ(pane_text_columns(app, focused_leaf(app)), c.want) << c.line_count;
  }
}

TEST(PaneGeometry, LeftRightSplitHalvesTheUsableWidth) {
  EditorApp app = window(lines(9));  // gutter 7
  const float cw = app.cell_width;
  // Twice the margin plus 47 cells (7 of gutter, 40 of text), and one cell over, so that each half
  // has half a cell to spare.
  resize(app, 2 * (16 + (7 + 40) * cw) + cw, 600);
  run(app, message::MenuAction{kSplitLeftRight});
  for (PaneId id : pane_ids(app, 0)) EXPECT_EQ(pane_text_columns(app, pane(app, id)), 40u);
  run(app, message::MenuAction{kSplitLeftRight});  // pane 1 again: a quarter of the window
  // The new leaf 3 comes straight after pane 1 and before pane 2, which shows that the first split
  // left the focus in pane 1.
  EXPECT_EQ(pane_ids(app, 0), (std::vector<PaneId>{1, 3, 2}));
  // A quarter holds fewer than half of the 40 columns, because the narrower pane still pays for a
  // whole margin and gutter.
  EXPECT_LT(pane_text_columns(app, pane(app, 1)), 20u);
  EXPECT_EQ(pane_text_columns(app, pane(app, 2)), 40u);
}

TEST(PaneGeometry, BytesPerRowAndByteFont) {
  const struct {
    std::size_t size;
    float cells;  // usable width in cells beyond the 16-pixel margin
    std::size_t want;
  } cases[] = {
      {1 << 20, 78.5f, 16},  // 5 hex digits count as 8: threshold 78
      {1 << 20, 77.5f, 8},
      {0, 78.5f, 16},
  };
  for (const auto& c : cases) {
    EditorApp app = window();
    const DocumentId bytes = add_byte_document(app, std::string(c.size, 'b'));
    focused_leaf_mut(app).document = bytes;
    // The widths lie half a cell on either side of the 78 cells that sixteen bytes need: 4 * 16 +
    // 1 + 8 + 5. An empty document has the same threshold.
    resize(app, 16 + c.cells * app.cell_width, 600);
    EXPECT_EQ(bytes_per_row(app, focused_leaf(app)), c.want) << c.size << " " << c.cells;
    const float font = byte_font_size(app, focused_leaf(app));
    EXPECT_LE(font, app.font_size);
    const float cells = c.want == 16 ? 4 * 16 + 1 + 8 + 5 : 4 * 8 + 8 + 5;
    // The font shrinks only when the row needs more cells than the pane has. Here 78.5 / 78 and
    // 77.5 / 45 are both above 1, so the minimum picks the app's own font size.
    EXPECT_NEAR(font, std::min(app.font_size, c.cells * app.font_size / cells), 1e-3);
  }
}

// The speed is a quarter of the distance past the edge, signed by direction. Ten rows of 20 below
// an inset of 8 put the bottom edge at 208: 40 beyond gives 10, 400 would give 100 but stops at
// 40, and 4 would give 1 but is raised to 2.
TEST(PaneGeometry, DragScrollSpeed) {
  const struct {
    float y;  // pointer, pane coordinates
    float want;
  } cases[] = {
      {8 + 10 * 20 + 40, 10},   // 40 below the bottom edge
      {8 + 10 * 20 + 400, 40},  // capped at two line heights
      {8 + 10 * 20 + 4, 2},     // at least 2
      {8 - 40, -10},            // above the top edge
      {100, 0},                 // inside
  };
  for (const auto& c : cases) {
    EditorApp app = window(lines(100));
    app.line_height = 20;
    focused_leaf_mut(app).visible_rows = 10;
    app.pointer_press = PointerPress{1, 0, 50};
    app.drag_selecting = true;
    app.drag_pointer_y = c.y;
    EXPECT_FLOAT_EQ(drag_scroll_speed(app), c.want) << c.y;
    // A scroll is pending exactly while the speed is not zero, so a pointer back inside the pane
    // ends it.
    EXPECT_EQ(pending_scroll(app).first, c.want != 0);
  }
  EditorApp app = window(lines(100));
  app.pointer_press = PointerPress{1, 0, 50};
  app.drag_selecting = true;
  // Far below any edge, so the pointer alone would scroll; each zero below must come from the one
  // condition set just before it.
  app.drag_pointer_y = 5000;
  app.rendered_panes.insert(1);
  EXPECT_EQ(drag_scroll_speed(app), 0) << "a rendered page does not drag-scroll";
  app.rendered_panes.clear();
  app.pointer_press->pane = 99;
  EXPECT_EQ(drag_scroll_speed(app), 0) << "the dragged pane is gone";
}

TEST(PaneGeometry, ComparisonRowsFollow) {
  using T = DiffTag;
  const std::vector<DiffOp> replaced{{0, 3, 0, 3, T::Equal},
                                     {3, 2, 3, 0, T::Delete},
                                     {5, 0, 3, 3, T::Insert},
                                     {5, 2, 6, 2, T::Equal}};
  const std::vector<DiffOp> inserted{
      {0, 2, 0, 2, T::Equal}, {2, 0, 2, 2, T::Insert}, {2, 1, 4, 1, T::Equal}};
  const struct {
    const std::vector<DiffOp>* ops;
    bool current;
    std::size_t row;
    std::size_t want;
  } cases[] = {
      {&replaced, true, 1, 1},   // equal runs map one to one
      {&replaced, true, 4, 4},   // second inserted row: second replaced line
      {&replaced, true, 5, 4},   // third inserted row: at most the last replaced line
      {&replaced, false, 3, 3},  // a deleted line: the insert that replaced it
      {&replaced, false, 4, 4},  {&replaced, true, 7, 6},  // the last equal run
      {&replaced, true, 20, 20},                           // past every op
      {&inserted, true, 3, 2},                             // a plain insertion: where it sits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(follow_row(*c.ops, c.current, c.row), c.want) << c.current << " " << c.row;
  }
}

TEST(PaneGeometry, AComparisonPartnerFollowsTheFocusedSidesScroll) {
  // The baseline has three lines more at its start; "a" is row 3 there and row 0 here.
  const struct {
    bool focus_baseline;
    std::size_t top;
    std::size_t partner_top;
  } cases[] = {{false, 2, 5}, {false, 0, 3}, {true, 5, 2}, {true, 1, 0}};
  for (const auto& c : cases) {
    EditorApp app = window("a\nb\nc\nd\n");
    const PaneId current = focused_leaf(app).id;
    const DocumentId old_id =
        add_text_document(app, text_of("x\ny\nz\na\nb\nc\nd\n"), std::nullopt);
    std::optional<EditorPane> left =
        new_pane_leaf(app, old_id, 0, 0, 40, DiffLink{current, 0, DiffSide::Baseline});
    // The id is copied out first, because split_leaf is handed the optional itself further down.
    const PaneId baseline = left->id;
    // The links must point at each other, since either side can have the focus and has to find its
    // partner from there.
    focused_leaf_mut(app).diff = DiffLink{baseline, 0, DiffSide::Current};
    auto& tab = app.tabs.active_tab_mut().content;
    split_leaf(*tab.tree(), current, panel::Axis::LeftRight, left);

    const PaneId focused = c.focus_baseline ? baseline : current;
    const PaneId partner = c.focus_baseline ? current : baseline;
    tab.focused = focused;
    pane(app, focused).top_line = c.top;
    pane(app, focused).row_offset = 7;
    follow_comparison_scroll(app);
    EXPECT_EQ(pane(app, partner).top_line, c.partner_top) << c.focus_baseline << " " << c.top;
    EXPECT_EQ(pane(app, partner).row_offset, 7) << c.focus_baseline << " " << c.top;
  }
}

}  // namespace geometry_test
}  // namespace editor_test
