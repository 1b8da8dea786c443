// The document panes drawn offscreen: the notices, the byte view with its caret cells, a
// reference page and the split tree; what each shows, in which colours, and what the pointer
// over it sends.
#include "vessmer-editor/src/render/document_pane.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/src/render/text_pane.hpp"
#include "vessmer-editor/tests/app_scroll/task_runner.hpp"
#include "vessmer-editor/tests/editor/support.hpp"
#include "vessmer-editor/tests/sidebar/widget_walk.hpp"
#include "zqm-core/src/hex.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"
#include "zqm-core/src/ui/selectable_text.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace document_pane_test {

namespace m = editor_app::message;
using editor_app::DocumentId;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using editor_app::EditorPane;
using editor_app::PaneId;
using editor_app::PaneTree;
using Screen = toolkit::testing::Screen<EditorMessage>;

// Line height in pixels given to the app. Vertical expectations are built from it and the 8 pixel
// padding: byte row r starts at 8 + 20 × r, so row 2 starts at 48. Helpers that aim at the middle
// of a row add a literal 10, half of this value, so the two change together.
constexpr float kRow = 20;

toolkit::Color colour(theme::Color c) {
  return theme::to_toolkit(c);
}

// A text of the laid-out view with the background of the box its span sits in (the span's
// own container, or a pane row's piece).
struct Shown {
  std::string content;
  toolkit::Color color;
  // Empty when the enclosing container, or the pane row's piece, paints no background of its own.
  // An empty value compares unequal to every colour, so the tests can compare it with a theme
  // colour directly.
  std::optional<toolkit::Color> background;
  toolkit::Rect bounds;
  toolkit::Font font;
  float text_size = 0;
  toolkit::LineHeight line_height;
};

// Flattens the laid-out tree into copies, in the order the walk reaches the widgets. The content
// strings are owned, so a result stays usable after the tree is rebuilt. Tests depend on the
// order: the caret's hex cell has to come before its character cell.
std::vector<Shown> texts_of(toolkit::Widget& root, const toolkit::Node& node) {
  std::vector<Shown> out;
  // The container the walk reached last. A text takes its background from here, which relies on a
  // container being visited before the text it wraps.
  const toolkit::ContainerWidget* last_box = nullptr;
  sidebar_test::walk(root, &node, {}, [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
    // A pane row paints its pieces itself instead of holding text widgets, so they are read from
    // its paint description. A row cut by the caret therefore gives several entries, an uncut one
    // a single entry. The early return keeps the row out of the widget checks below.
    if (const auto row = editor_render::row_paint(w, bounds)) {
      for (const auto& p : row->pieces) {
        out.push_back({p.text, p.color, p.background, p.bounds, p.font, row->text_size,
                       toolkit::LineHeight::absolute(row->line_height)});
      }
      return;
    }
    if (const auto* box = dynamic_cast<const toolkit::ContainerWidget*>(&w)) last_box = box;
    if (const auto* text = dynamic_cast<const toolkit::TextWidget*>(&w)) {
      // A text without a colour of its own is recorded as black, so a test that expects a theme
      // colour also fails when the colour was never set.
      out.push_back({text->content, text->color.value_or(toolkit::Color::black()),
                     last_box ? last_box->style.background : std::nullopt, bounds, text->font,
                     text->text_size, text->line_height});
    }
  });
  return out;
}

// Containers of the laid-out view filled with `fill`, with their bounds.
std::vector<toolkit::Rect> boxes_filled(toolkit::Widget& root, const toolkit::Node& node,
                                        toolkit::Color fill) {
  std::vector<toolkit::Rect> out;
  sidebar_test::walk(root, &node, {}, [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
    if (const auto row = editor_render::row_paint(w, bounds)) {
      // One row can add several rectangles: its whole bounds when the tint matches, and then one
      // for each matching piece. Counts taken from the result are counts of painted areas, not of
      // rows.
      if (row->tint == fill) out.push_back(bounds);
      for (const auto& p : row->pieces)
        if (p.background == fill) out.push_back(p.bounds);
      return;
    }
    const auto* box = dynamic_cast<const toolkit::ContainerWidget*>(&w);
    if (box && box->style.background && *box->style.background == fill) out.push_back(bounds);
  });
  return out;
}

// One editor window whose focused pane shows what the test puts there, measured with the
// embedded font as the host measures it, and its pane tree on an offscreen screen.
class Panes {
 public:
  // The GUI has to exist before the font is measured, so ensure_gui comes first. The default width
  // of 900 gives a lone byte pane 16 bytes a row, while each half of a left-right split gets 8;
  // several tests are built on those two widths.
  explicit Panes(toolkit::Size window = {900, 400}) : window_(window) {
    toolkit::testing::ensure_gui();
    app.theme = theme::neon_retro();
    app.font_size = 15;
    // The advance of one digit at size 15, the same size as app.font_size. Expected x positions
    // are worked out as 8 + cell × column, so width and font size have to describe the same font.
    app.cell_width = toolkit::testing::gui_measurer()->advance(editor_render::hack_font(), 15, "0");
    app.line_height = kRow;
    app_fixture::resize(app, window.width, window.height);
  }

  EditorPane& focused() { return editor_app::focused_leaf_mut(app); }
  EditorPane& pane(PaneId id) { return app_fixture::pane(app, id); }
  // Dereferences the tab's tree without a check: the active tab must hold a pane tree, as the
  // fixture's window does.
  const PaneTree& tree() { return *app.tabs.active_tab().content.tree(); }

  // Only the pane's document is switched here. Caret, first row and row offset are left to the
  // test, which sets them after this call when it depends on them.
  DocumentId show_bytes(std::string bytes) {
    const DocumentId id = editor_test::add_byte_document(app, std::move(bytes));
    focused().document = id;
    return id;
  }
  DocumentId show_text(std::string_view text, std::optional<editor_app::Path> path = {}) {
    const DocumentId id = app_fixture::add_document(app, std::move(path), text);
    focused().document = id;
    return id;
  }
  // Splits the focused pane; the new pane shows the same document and takes the focus.
  PaneId split(panel::Axis axis) {
    app_fixture::run(app,
                     m::MenuAction{axis == panel::Axis::LeftRight ? editor_test::kSplitLeftRight
                                                                  : editor_test::kSplitTopBottom});
    // The split leaves the focus on the old pane, so a second action steps to the new one. The id
    // is read after that step; read earlier it would name the old pane.
    app_fixture::run(app, m::MenuAction{editor_test::kNextPane});
    return focused().id;
  }

  // Builds the view afresh from the app's present state on each call, so a test changes app and
  // simply asks again. The first call creates the offscreen screen and later calls rebuild that
  // same one.
  Screen& screen() {
    auto view = editor_render::pane_tree_view(app, tree(), app.tabs.active_tab().content.focused);
    // Taken before the view is moved into the screen, because the moved-from view can no longer be
    // asked for its widget.
    root_ = &view.widget();
    if (!screen_)
      screen_ = std::make_unique<Screen>(std::move(view), window_);
    else
      screen_->rebuild(std::move(view));
    return *screen_;
  }
  std::vector<Shown> texts() {
    // Has to run before root_ is read: it sets root_ and lays out the node tree that is walked in
    // step with it. Widgets and nodes must come from the same build.
    Screen& s = screen();
    return texts_of(*root_, s.ui().root_node());
  }
  // Usable only after screen(), texts(), filled() or shot() has run once; until then root_ is
  // null. It refers to the view built last.
  toolkit::Widget& root() { return *root_; }
  std::vector<toolkit::Rect> filled(toolkit::Color fill) {
    Screen& s = screen();
    return boxes_filled(*root_, s.ui().root_node(), fill);
  }
  // Saves the picture of the tree as it stands for people to look at.
  void shot(const std::string& name) {
    // A picture that cannot be saved is reported but does not end the test, so the checks after it
    // still run.
    EXPECT_TRUE(zqm_ui::testing::save_shot(screen().image(), std::string("documents/") + name))
        << name;
  }

  // Public so that tests can set editor state directly. A change shows only after the next call
  // that rebuilds the view.
  EditorApp app = app_fixture::window();

 private:
  toolkit::Size window_;
  std::unique_ptr<Screen> screen_;
  // Not owned: it points into the view that screen_ holds, and is renewed on every rebuild.
  toolkit::Widget* root_ = nullptr;
};

// The pointer leads into the vector passed in, so that vector has to be a named one that outlives
// the result. With equal texts the first in walk order wins, which in a left-right split is the
// left pane's.
const Shown* find(const std::vector<Shown>& shown, std::string_view content) {
  for (const Shown& s : shown)
    if (s.content == content) return &s;
  return nullptr;
}

std::size_t count(const std::vector<Shown>& shown, std::string_view content) {
  return static_cast<std::size_t>(std::count_if(
      shown.begin(), shown.end(), [&](const Shown& s) { return s.content == content; }));
}

std::string row_text(std::string_view bytes, std::size_t row, std::uint16_t per_row) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  // A row the formatter does not have becomes "?", which cannot equal a real row with its eight
  // offset digits. The test then fails on a readable comparison instead of on an empty optional.
  return hex::format_row(data, row, per_row).value_or("?");
}

std::string scroll_id(PaneId pane) {
  // The id is spelled out here again, so it must match the one the page view gives its scrollable;
  // otherwise the lookups find nothing.
  return "md-view-scroll-" + std::to_string(pane);
}
std::string anchor_id(PaneId pane, std::size_t anchor) {
  // The anchor is the one-based source line of the heading: a page that opens with its title has
  // anchor 1 there.
  return "md-view-anchor-" + std::to_string(pane) + "-" + std::to_string(anchor);
}

// Bytes run from 0x20 to 0x7F and start over after 96 of them, so byte 96 is 0x20 again. Staying
// below 0x80 keeps the cast to char free of negative values.
std::string ascending(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(0x20 + i % 0x60);
  return out;
}

TEST(DocumentNotice, LoadingAndFailedDocumentsSayWhatHappened) {
  struct Case {
    editor_app::LoadState state;
    std::string first;
    std::string second;
    bool failed;
    const char* shot;
  };
  const std::vector<Case> cases = {
      {editor_app::load_state::Loading{}, "Loading prg.bin…", "Waiting for the filesystem helper.",
       false, "notice-loading.png"},
      {editor_app::load_state::Failed{"Permission denied"}, "Could not load prg.bin",
       "Permission denied\n\nFile ▸ Reload from Disk tries this file again.", true,
       "notice-failed.png"},
  };
  for (const Case& c : cases) {
    Panes panes;
    // The document gets a path because both notices name the file: "/work/prg.bin" has to appear
    // as "prg.bin". Its text stays empty, and the load state written next decides what the pane
    // shows.
    const DocumentId id = panes.show_text("", editor_app::Path("/work/prg.bin"));
    panes.app.documents.at(id).load_state = c.state;
    panes.shot(c.shot);
    // Every pane that shows the document shows the notice.
    panes.split(panel::Axis::LeftRight);
    const auto shown = panes.texts();
    // These counts are assertions because the lines below dereference what find returns; a missing
    // text has to stop the test here.
    ASSERT_EQ(count(shown, c.first), 2u) << c.first;
    ASSERT_EQ(count(shown, c.second), 2u) << c.second;
    const Shown& first = *find(shown, c.first);
    const Shown& second = *find(shown, c.second);
    const auto& th = panes.app.theme;
    EXPECT_EQ(first.color, colour(c.failed ? th.danger : th.muted)) << c.first;
    EXPECT_EQ(second.color, colour(th.muted)) << c.second;
    for (const Shown* line : {&first, &second}) {
      EXPECT_EQ(line->font, editor_render::hack_font());
      EXPECT_EQ(line->text_size, 15);
      EXPECT_EQ(line->line_height, toolkit::LineHeight::absolute(kRow));
      EXPECT_FLOAT_EQ(line->bounds.x, 8) << "inside the padding";
    }
    EXPECT_FLOAT_EQ(first.bounds.y, 8);
    // 8 of padding, 20 for the first line and 10 for the gap put the second text at 38.
    EXPECT_FLOAT_EQ(second.bounds.y, 8 + kRow + kRow / 2) << "half a line between";
    EXPECT_FALSE(panes.filled(colour(th.bg)).empty());
    // A focused and an unfocused pane look the same: a notice is never dimmed.
    EXPECT_TRUE(panes.filled(colour(th.scrim)).empty());
  }
}

TEST(DocumentNotice, APaneWhoseDocumentIsGoneStopsTheView) {
  Panes panes;
  panes.focused().document = 999;
  // The death test runs the statement in a child process and matches its error output, so the
  // abort does not take the other tests with it.
  EXPECT_DEATH(
      static_cast<void>(editor_render::document_pane_view(panes.app, panes.focused(), true)),
      "a pane's document is in the document map");
}

TEST(ByteView, RowsFromTheFirstVisibleRow) {
  // 100 bytes at 16 a row: 7 rows of 8 offset digits, the last holding 4 bytes.
  const std::string bytes = ascending(100);
  // first and end are the expected rows as a half-open range: top 2 with 3 visible rows gives 2 to
  // 5, that is rows 2, 3 and 4.
  struct Case {
    std::size_t top;
    std::size_t visible;
    float offset;
    std::size_t first;
    std::size_t end;
  };
  const std::vector<Case> cases = {
      {0, 40, 0, 0, 7},    // everything fits
      {2, 3, 0, 2, 5},     // three rows from the third
      {2, 3, 0.5f, 2, 6},  // one more for the row cut at the bottom
      {6, 3, 0, 6, 7},     // the last row alone
      {50, 3, 0, 6, 7},    // scrolled past the end: the last row still shows
      {0, 0, 0, 0, 0},     // no visible row
  };
  for (const Case& c : cases) {
    Panes panes;
    panes.show_bytes(bytes);
    panes.focused().top_line = c.top;
    panes.focused().visible_rows = c.visible;
    panes.focused().row_offset = c.offset;
    // The caret lies beyond the 100 bytes, so no row is cut into pieces and every text found is a
    // whole row that can be compared with row_text.
    panes.focused().byte_caret = 1000;  // no caret cells in the way
    const auto shown = panes.texts();
    std::vector<std::string> rows;
    for (const Shown& s : shown) rows.push_back(s.content);
    std::vector<std::string> expected;
    for (std::size_t r = c.first; r < c.end; ++r) expected.push_back(row_text(bytes, r, 16));
    EXPECT_EQ(rows, expected) << "top " << c.top << " visible " << c.visible;
    // With no visible row the list is empty and front() would have nothing to return.
    if (c.first < c.end) {
      // The first row drawn stands at the top padding whichever row it is: top 50 draws row 6 at y
      // 8. The offset is in pixels and shifts the rows up, so 0.5 puts row 2 at 7.5.
      EXPECT_FLOAT_EQ(shown.front().bounds.y, 8 - c.offset) << "top " << c.top;
      EXPECT_FLOAT_EQ(shown.front().bounds.x, 8);
      EXPECT_EQ(shown.front().color, colour(panes.app.theme.fg));
    }
  }
  // The expected rows above come from the formatter itself, so one is pinned as a literal. Row 6
  // starts at byte 96, or 0x60, where the ascending bytes begin again at 0x20.
  EXPECT_EQ(row_text(bytes, 6, 16).substr(0, 22), "00000060  20 21 22 23 ");
}

TEST(ByteView, TheCaretsHexAndCharacterCells) {
  // For byte b of its row the hex digits start at column 10 + 3 × b, plus 1 from the ninth byte of
  // a 16-byte row on; the character stands at 61 + b, or at 36 + b with 8 a row. Caret 99 is byte
  // 3 of row 6: columns 19 and 64.
  struct Case {
    float window;
    std::size_t length;
    std::size_t caret;
    std::size_t per_row;
    std::size_t hex_column;
    std::size_t char_column;
    const char* shot;
  };
  const std::vector<Case> cases = {
      // Byte 9 of a 16-byte row: 9 × 3 + 10 + 1 and 9 + 61.
      {900, 100, 25, 16, 38, 70, "byte-16-caret.png"},
      {900, 100, 16 + 7, 16, 31, 68, nullptr},  // the last byte before the middle gap
      {900, 100, 99, 16, 19, 64, nullptr},      // in the short last row
      {600, 100, 13, 8, 25, 41, "byte-8-caret.png"},
      {600, 100, 0, 8, 10, 36, nullptr},
  };
  for (const Case& c : cases) {
    Panes panes({c.window, 400});
    const std::string bytes = ascending(c.length);
    panes.show_bytes(bytes);
    panes.focused().byte_caret = c.caret;
    // Checked first because the expected columns and the row text hold only for this row width.
    ASSERT_EQ(editor_app::bytes_per_row(panes.app, panes.focused()), c.per_row);
    const auto& th = panes.app.theme;
    const std::string row = row_text(bytes, c.caret / c.per_row, c.per_row);
    const auto shown = panes.texts();
    // The five parts the caret cuts a row into: text before the digits, the two digits, the
    // stretch between, the character, and the rest. The rest can be empty when the caret is on the
    // row's last byte, so empty pieces are skipped below.
    const std::vector<std::string> pieces = {
        row.substr(0, c.hex_column), row.substr(c.hex_column, 2),
        row.substr(c.hex_column + 2, c.char_column - c.hex_column - 2),
        row.substr(c.char_column, 1), row.substr(c.char_column + 1)};
    std::vector<std::string> lit;
    // cell_width belongs to the app's font size, while the byte view may draw at a size of its
    // own. Scaling by the ratio of the two gives the width of a column as drawn.
    const float cell = panes.app.cell_width *
                       editor_app::byte_font_size(panes.app, panes.focused()) / panes.app.font_size;
    for (const Shown& s : shown) {
      const bool is_lit = s.background == colour(th.accent);
      if (!is_lit) continue;
      lit.push_back(s.content);
      EXPECT_EQ(s.color, colour(th.bg));
    }
    // Compares the whole list, so a third highlighted piece or a swapped order fails too.
    EXPECT_EQ(lit, (std::vector<std::string>{pieces[1], pieces[3]})) << "caret " << c.caret;
    const Shown* hex_cell = nullptr;
    for (const Shown& s : shown)
      if (s.background == colour(th.accent) && !hex_cell) hex_cell = &s;
    ASSERT_NE(hex_cell, nullptr);
    EXPECT_NEAR(hex_cell->bounds.x, 8 + cell * static_cast<float>(c.hex_column), 0.01)
        << "caret " << c.caret;
    for (const std::string& piece : pieces) {
      if (piece.empty()) continue;
      EXPECT_NE(find(shown, piece), nullptr) << "[" << piece << "]";
    }
    if (c.shot) panes.shot(c.shot);
  }
}

TEST(ByteView, AnEmptyDocumentShowsEightZerosAndNoCaret) {
  Panes panes;
  panes.show_bytes("");
  const auto shown = panes.texts();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].content, "00000000  <empty>");
  EXPECT_EQ(shown[0].color, colour(panes.app.theme.muted));
  // The caret was not moved out of the way and the pane has the focus, so it is the empty document
  // that leaves the cells out.
  EXPECT_TRUE(panes.filled(colour(panes.app.theme.accent)).empty());
  panes.shot("byte-empty.png");
}

TEST(ByteView, AnUnfocusedPaneIsDimmedAndShowsNoCaret) {
  Panes panes;
  const std::string bytes = ascending(100);
  panes.show_bytes(bytes);
  panes.focused().byte_caret = 25;
  const PaneId left = panes.focused().id;
  panes.split(panel::Axis::LeftRight);
  // split() left the focus on the right pane. It is set back by hand so that the right one is the
  // unfocused pane to be dimmed.
  panes.app.tabs.active_tab_mut().content.focused = left;
  theme::Color dim = panes.app.theme.scrim;
  // Dimming uses the scrim colour at this alpha, and the fill is matched exactly, alpha included.
  dim.a = 0.4f;
  const auto& th = panes.app.theme;
  // Only the right half is dimmed, over its whole size; only the left shows caret cells.
  const auto dims = panes.filled(colour(dim));
  // One rectangle means the dimming is a single layer over the pane, not a tint repeated on its
  // rows.
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_GT(dims[0].x, 400);
  EXPECT_FLOAT_EQ(dims[0].height, 400);
  const auto lit = panes.filled(colour(th.accent));
  ASSERT_EQ(lit.size(), 2u);
  for (const auto& cell : lit) EXPECT_LT(cell.x, 450);
  panes.shot("byte-split-unfocused-right.png");
}

// The byte pane laid out on a screen: the pointer's move over it tells the editor where it is,
// and the window's press then lands the caret.
struct PressCase {
  const char* what;
  float x;
  float y;
  // Empty when the point hits no byte; the caret must then stay where it was.
  std::optional<std::size_t> byte;
};

// The position and the press travel separately. The screen's move yields a message with the
// position, which must run through the update first, because the button event that follows carries
// no coordinates and acts on the last known place.
void press_through_screen(Panes& panes, const PressCase& c) {
  Screen& screen = panes.screen();
  screen.move_to({c.x, c.y});
  auto moved = screen.messages();
  ASSERT_EQ(moved.size(), 1u) << c.what;
  const auto* hover = std::get_if<m::PanePointerMoved>(&moved[0]);
  ASSERT_NE(hover, nullptr) << c.what;
  EXPECT_EQ(hover->pane, panes.focused().id);
  // Moves the message that hover points into, so hover must not be read after this line.
  app_fixture::run(panes.app, std::move(moved[0]));
  screen.press();
  screen.release();
  EXPECT_TRUE(screen.messages().empty()) << "presses are the window's: " << c.what;
  app_fixture::run(panes.app, m::Event{editor_app::InputEvent{toolkit::Event{
                                  toolkit::mouse::ButtonPressed{toolkit::MouseButton::Left}}}});
  app_fixture::run(panes.app, m::Event{editor_app::InputEvent{toolkit::Event{
                                  toolkit::mouse::ButtonReleased{toolkit::MouseButton::Left}}}});
}

TEST(ByteView, PressesPickTheByteUnderThePointer) {
  // Exists only to supply the measured cell width, since the table of points is built before each
  // case makes its own window.
  Panes probe;
  const float cell = probe.app.cell_width;
  const auto column_x = [cell](std::size_t column) {
    return 8 + cell * static_cast<float>(column) + cell / 2;
  };
  const auto row_y = [](std::size_t row) { return 8 + kRow * static_cast<float>(row) + 10; };
  const std::vector<PressCase> cases = {
      {"first hex digit of byte 0", column_x(10), row_y(0), 0},
      {"second hex digit of byte 17", column_x(14), row_y(1), 17},
      {"character cell of byte 37", column_x(61 + 5), row_y(2), 37},
      {"the gap between two hex cells", column_x(12), row_y(0), std::nullopt},
      {"the offset column", column_x(3), row_y(0), std::nullopt},
      {"7 pixels from the left edge", 7, row_y(0), std::nullopt},
      {"above the first row", column_x(10), 7, std::nullopt},
      {"below the last row", column_x(10), row_y(6), std::nullopt},
      {"past the last byte of the last row", column_x(10 + 3 * 9), row_y(2), std::nullopt},
  };
  for (const PressCase& c : cases) {
    Panes panes;
    panes.show_bytes(ascending(40));
    // Outside the 40 bytes of the document, so no hit can produce it: a caret still at 99 proves
    // that the press picked nothing.
    panes.focused().byte_caret = 99;
    press_through_screen(panes, c);
    EXPECT_EQ(panes.focused().byte_caret, c.byte.value_or(99)) << c.what;
    // A lone pane starts at the window's corner, so window coordinates serve as pane coordinates
    // here. In a split the pane's origin would have to be taken off first.
    EXPECT_EQ(editor_render::byte_pane_hit(panes.app, panes.focused(), c.x, c.y), c.byte) << c.what;
  }
  {
    // Scrolled by two rows and resting 5 pixels into the next: the pointer's row shifts too.
    Panes panes;
    panes.show_bytes(ascending(100));
    panes.focused().top_line = 2;
    panes.focused().row_offset = 5;
    // The first row shown, row 2, covers y 3 to 23, so y 24 falls in row 3, which starts at byte
    // 48. If the offset were ignored, the same point would lie in row 2 and give byte 32.
    press_through_screen(panes, {"scrolled", column_x(10), 8 + kRow - 5 + 1, 48});
    EXPECT_EQ(panes.focused().byte_caret, 48u);
  }
}

TEST(ReferencePage, RendersThePageInAScrollableOfItsOwn) {
  Panes panes({1400, 300});
  std::string page = "# Kernal calls\n\n";
  for (int i = 0; i < 6; ++i)
    page +=
        "CHROUT prints the character in the accumulator to the current output device, "
        "which is the screen unless a file was opened.\n\n";
  page += "## CHRIN\n\nReads a character.\n";
  panes.show_text(page);
  const PaneId id = panes.focused().id;
  // Rendering is switched on per pane, not per document: the set holds pane ids.
  panes.app.rendered_panes.insert(id);
  Screen& screen = panes.screen();
  const auto scroll = screen.find(scroll_id(id));
  ASSERT_TRUE(scroll);
  EXPECT_EQ(*scroll, (toolkit::Rect{0, 0, 1400, 300}));
  ASSERT_TRUE(screen.find(anchor_id(id, 1))) << "the first heading";
  ASSERT_TRUE(screen.find(anchor_id(id, 15))) << "the second heading";
  // The page is 80 cells wide, padding included, however wide the pane.
  std::vector<toolkit::Rect> pages;
  sidebar_test::walk(panes.root(), &screen.ui().root_node(), {},
                     [&](toolkit::Widget& w, const toolkit::Rect& bounds) {
                       const auto* box = dynamic_cast<const toolkit::ContainerWidget*>(&w);
                       // The page box is recognised by its finite maximum width; the count of one
                       // below confirms that no other container has such a limit.
                       if (box && box->max_width < toolkit::kInfinity) pages.push_back(bounds);
                     });
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_FLOAT_EQ(pages[0].width, 80 * panes.app.cell_width);
  EXPECT_FLOAT_EQ(pages[0].x, 0);
  // The quiet scroll bar of the editor's panes: 10 pixels at the right edge, fg at a tenth.
  const QImage picture = screen.image();
  const toolkit::Color fg = colour(panes.app.theme.fg);
  const toolkit::Color bg = colour(panes.app.theme.bg);
  const float a = 0.1f * fg.a;
  // Both samples lie inside the strip from 1390 to 1399, one near each edge, and 1385 lies just
  // outside it. The expected colour is the bar laid over the background, bg × (1 - a) + fg × a for
  // each channel.
  for (const int x : {1391, 1398}) {
    const QColor seen = picture.pixelColor(x, 20);
    EXPECT_NEAR(seen.redF(), bg.r * (1 - a) + fg.r * a, 0.01) << x;
    EXPECT_NEAR(seen.greenF(), bg.g * (1 - a) + fg.g * a, 0.01) << x;
    EXPECT_NEAR(seen.blueF(), bg.b * (1 - a) + fg.b * a, 0.01) << x;
  }
  const QColor left_of_bar = picture.pixelColor(1385, 20);
  EXPECT_NEAR(left_of_bar.redF(), bg.r, 0.01);

  // A wheel step in lines is the editor's to glide; a touch pad scrolls the page itself and
  // the page reports where it stands.
  static_cast<void>(screen.messages());
  screen.move_to({200, 150});
  // Drops whatever the move sent, so the single message counted below can only come from the
  // wheel.
  static_cast<void>(screen.messages());
  EXPECT_EQ(screen.wheel({toolkit::ScrollDelta::Unit::Lines, 0, -1}),
            toolkit::EventStatus::Captured);
  auto got = screen.messages();
  ASSERT_EQ(got.size(), 1u);
  const auto* wheel = std::get_if<m::PaneScrolled>(&got[0]);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->pane, id);
  // A pixel delta of -40 moves the content up, so the reported offset is +40.
  screen.wheel({toolkit::ScrollDelta::Unit::Pixels, 0, -40});
  got = screen.messages();
  ASSERT_EQ(got.size(), 1u);
  const auto* scrolled = std::get_if<m::PageScrolled>(&got[0]);
  ASSERT_NE(scrolled, nullptr);
  EXPECT_EQ(scrolled->pane, id);
  EXPECT_FLOAT_EQ(scrolled->offset, 40);
}

TEST(ReferencePage, AnAnchorTaskPutsTheHeadingAtTheTop) {
  Panes panes({900, 300});
  std::string page = "# One\n\n";
  for (int i = 0; i < 40; ++i) page += "Line " + std::to_string(i) + ".\n\n";
  page += "## Two\n\n";
  // The lines after the second heading matter as well: without enough page below it, the scroll
  // would stop at the end before the heading reached the top.
  for (int i = 0; i < 40; ++i) page += "More " + std::to_string(i) + ".\n\n";
  panes.show_text(page);
  const PaneId id = panes.focused().id;
  panes.app.rendered_panes.insert(id);
  editor_test::OperationRunner runner(
      editor_render::document_pane_view(panes.app, panes.focused(), true).into_widget());
  const auto top = runner.sim.find(scroll_id(id));
  const auto heading = runner.sim.find(anchor_id(id, 83));
  ASSERT_TRUE(top && heading);
  auto task = editor_render::markdown_anchor_task(id, 83);
  ASSERT_TRUE(task);
  static_cast<void>(runner.run(std::move(*task)));
  // Both positions were taken before scrolling, so their difference is the distance that brings
  // the heading to the top edge.
  EXPECT_FLOAT_EQ(runner.scroll_offset(scroll_id(id)).y, heading->y - top->y);
  // An anchor the page does not have scrolls nothing.
  auto missing = editor_render::markdown_anchor_task(id, 2);
  ASSERT_TRUE(missing);
  static_cast<void>(runner.run(std::move(*missing)));
  EXPECT_FLOAT_EQ(runner.scroll_offset(scroll_id(id)).y, heading->y - top->y);
}

// A page was parsed and laid out again on every frame, every key and every scroll: a few
// megabytes of Markdown froze the window.
TEST(ReferencePage, IsBuiltOncePerChangeOfItsTextAndShowsALongTextInPart) {
  Panes panes({900, 300});
  panes.show_text("# One\n\nFirst text.\n");
  panes.app.rendered_panes.insert(panes.focused().id);
  // Draws a frame and returns the addresses of its selectable texts. Equal lists mean that the
  // very same widgets were kept, which equal contents alone would not show.
  const auto texts = [&panes] {
    panes.screen();
    return sidebar_test::all_of<selectable_text::SelectableText>(panes.root());
  };
  const auto built = texts();
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(texts(), built) << "a frame with nothing changed keeps the page it built";
  panes.app.font_size = 16;
  const auto resized = texts();
  EXPECT_NE(resized, built) << "a new text size builds it again";

  auto* text = editor_app::focused_document_mut(panes.app).text();
  // "# One" and its two line breaks take 7 characters, so 7 to 12 covers "First" in the second
  // paragraph.
  ASSERT_TRUE(text->replace(vessmer_text::CharOffset{7}, vessmer_text::CharOffset{12}, "Second"));
  const auto edited = texts();
  ASSERT_EQ(edited.size(), 2u);
  EXPECT_NE(edited, resized);
  EXPECT_EQ(edited[1]->spans.at(0).text, "Second text.");

  // Past a page's bound the first part is shown, with the note that says so.
  std::string lines;
  while (lines.size() <= 3 * markdown::kPageBytes) lines += "A **line** of the long page.\n\n";
  // Puts a new document into the same pane, which stays a rendered one because the set goes by
  // pane id.
  panes.show_text(lines);
  texts();
  std::vector<std::string> plain;
  for (const auto* t : sidebar_test::all_of<toolkit::TextWidget>(panes.root()))
    plain.push_back(t->content);
  ASSERT_FALSE(plain.empty());
  // The note is the last plain text of the page and is made from the full length of the document,
  // not from the part shown.
  EXPECT_EQ(plain.back(), markdown::cut_note(lines.size()));
}

TEST(ReferencePage, Picture) {
  Panes panes({900, 360});
  panes.show_text(
      "# CHROUT\n\nOutputs the character in the **accumulator** to the current output "
      "channel.\n\n## Registers\n\n- A: the character\n- X, Y: kept\n\n```\nLDA #$41\nJSR "
      "$FFD2\n```\n");
  panes.app.rendered_panes.insert(panes.focused().id);
  panes.shot("reference-page.png");
}

TEST(PaneTree, SplitsShowBothSidesWithABarBetween) {
  struct Case {
    panel::Axis axis;
    toolkit::Rect bar;
    const char* shot;
  };
  // The bar is 4 pixels thick and the rest is shared equally: (900 - 4) / 2 = 448 and (400 - 4) /
  // 2 = 198.
  const std::vector<Case> cases = {
      {panel::Axis::LeftRight, {448, 0, 4, 400}, "split-left-right.png"},
      {panel::Axis::TopBottom, {0, 198, 900, 4}, "split-top-bottom.png"},
  };
  for (const Case& c : cases) {
    Panes panes;
    panes.show_bytes(ascending(200));
    panes.focused().byte_caret = 3;
    const PaneId bytes_pane = panes.focused().id;
    panes.split(c.axis);
    // Changes only the new pane, which split() focused; the byte pane keeps its document and is
    // found again through bytes_pane.
    panes.show_text("hello");
    EXPECT_EQ(panes.filled(colour(panes.app.theme.surface)), std::vector<toolkit::Rect>{c.bar});
    const auto shown = panes.texts();
    const std::size_t per_row = editor_app::bytes_per_row(panes.app, panes.pane(bytes_pane));
    EXPECT_EQ(per_row, c.axis == panel::Axis::LeftRight ? 8u : 16u);
    EXPECT_NE(find(shown, row_text(ascending(200), 1, per_row)), nullptr) << "the byte side";
    // The second side is the text pane, read along its first row (the caret cuts the word).
    const auto in_second = [&c](const toolkit::Rect& r) {
      return c.axis == panel::Axis::LeftRight ? r.x >= c.bar.x + 4 : r.y >= c.bar.y + 4;
    };
    // The padding of 8 applies inside each pane, so below a horizontal bar the first row is at 198
    // + 4 + 8 = 210.
    const float first_row = c.axis == panel::Axis::LeftRight ? 8 : c.bar.y + c.bar.height + 8;
    std::string second_row;
    for (const Shown& s : shown) {
      if (in_second(s.bounds) && std::abs(s.bounds.y - first_row) < 1) second_row += s.content;
    }
    EXPECT_NE(second_row.find("hello"), std::string::npos) << second_row;
    // Only the focused text side shows caret cells; the byte side shows none.
    const auto lit = panes.filled(colour(panes.app.theme.accent));
    EXPECT_FALSE(lit.empty());
    for (const auto& cell : lit) EXPECT_TRUE(in_second(cell)) << cell.x << "," << cell.y;
    panes.shot(c.shot);
  }
}

TEST(PaneTree, ALeafWithoutADocumentIsEmpty) {
  Panes panes;
  // A tree made by hand, because the app's own tree already holds a pane with a document.
  const PaneTree empty{panel::Placeholder{}};
  toolkit::ViewSimulator<EditorMessage> sim(editor_render::pane_tree_view(panes.app, empty, 0));
  EXPECT_TRUE(sim.visit().empty());
  EXPECT_EQ(sim.ui().root_node().size(), (toolkit::Size{0, 0}));
}

TEST(PanePointer, MovesReportThePanePositionAndNothingElse) {
  Panes panes;
  panes.show_bytes(ascending(10));
  const PaneId left = panes.focused().id;
  const PaneId right = panes.split(panel::Axis::LeftRight);
  Screen& screen = panes.screen();
  struct Case {
    toolkit::Point at;
    PaneId pane;
    toolkit::Point inside;
  };
  // Positions are reported relative to the pane: the right one starts at 448 + 4 = 452, so x 460
  // in the window is 8 inside it.
  for (const Case& c : {Case{{100, 50}, left, {100, 50}}, Case{{460, 70}, right, {8, 70}}}) {
    screen.move_to(c.at);
    const auto got = screen.messages();
    ASSERT_EQ(got.size(), 1u);
    const auto* moved = std::get_if<m::PanePointerMoved>(&got[0]);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->pane, c.pane);
    EXPECT_EQ(moved->position, c.inside);
  }
  screen.press();
  screen.release();
  // The same line step that a reference page captures gives no message here, since a byte pane has
  // no scrollable of its own.
  screen.wheel({toolkit::ScrollDelta::Unit::Lines, 0, -1});
  EXPECT_TRUE(screen.messages().empty()) << "no press, release or wheel handler";
  EXPECT_EQ(screen.interaction(), toolkit::Interaction::None);
}

}  // namespace document_pane_test
