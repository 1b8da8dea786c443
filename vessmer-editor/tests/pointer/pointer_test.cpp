// Clicks, drags, the wheel, the sidebar edge and window events, sent through the editor's
// update as the toolkit and the panes deliver them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace pointer_test {

namespace m = editor_app::message;
using toolkit::ScrollDelta;

// Cells of 10 by 20 pixels. Documents here have fewer than ten lines, so the gutter is 7
// cells and the text starts 8 + 70 pixels from the pane's left edge, 8 from its top.
constexpr float kCell = 10;
constexpr float kRow = 20;
constexpr float kTextLeft = 78;

float left_half(std::size_t column) {
  return kTextLeft + kCell * static_cast<float>(column) + 2;
}
float right_half(std::size_t column) {
  return kTextLeft + kCell * static_cast<float>(column) + 7;
}
float row_y(std::size_t row) {
  return 8 + kRow * static_cast<float>(row) + 10;
}

struct Window : editor_test::MarkedEditor {
  explicit Window(std::string_view marked, std::uint8_t profile = 0) : MarkedEditor(marked) {
    app.keymap_profile = profile;
    app.cell_width = kCell;
    app.line_height = kRow;
    window(toolkit::window::Resized{{800, 600}});
  }

  void send(editor_app::EditorMessage message) {
    (void)editor_app::update(app, std::move(message));
  }
  void mouse(toolkit::MouseEvent event) {
    send(m::Event{editor_app::InputEvent{toolkit::Event{std::move(event)}}});
  }
  void window(toolkit::WindowEvent event) {
    send(m::Event{editor_app::InputEvent{toolkit::Event{std::move(event)}}});
  }
  void move(float x, float y) { send(m::PanePointerMoved{{x, y}, pane().id}); }
  void press() { mouse(toolkit::mouse::ButtonPressed{toolkit::MouseButton::Left}); }
  void release() { mouse(toolkit::mouse::ButtonReleased{toolkit::MouseButton::Left}); }
  void click(float x, float y) {
    move(x, y);
    press();
    release();
  }
  void wheel(ScrollDelta delta) { mouse(toolkit::mouse::WheelScrolled{delta}); }
};

ScrollDelta lines(float x, float y = 0) {
  return {ScrollDelta::Unit::Lines, x, y};
}
ScrollDelta pixels(float x, float y = 0) {
  return {ScrollDelta::Unit::Pixels, x, y};
}

TEST(PointerClick, PlacesTheCaretOnTheNearestBoundary) {
  struct Case {
    const char* what;
    float x;
    float y;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"left half of a character", left_half(3), row_y(0), "hel|lo\nworld"},
      {"right half of a character", right_half(3), row_y(0), "hell|o\nworld"},
      {"second line", left_half(2), row_y(1), "hello\nwo|rld"},
      {"past the line's end", left_half(40), row_y(0), "hello|\nworld"},
      {"in the gutter", 20, row_y(1), "hello\n|world"},
      {"below the last row", left_half(1), row_y(9), "hello\nw|orld"},
      {"above the text area", left_half(1), 3, "hello\nworld|"},
  };
  for (const std::uint8_t profile : {0, 1}) {
    for (const auto& c : cases) {
      Window w("hello\nworld|", profile);
      w.click(c.x, c.y);
      EXPECT_EQ(w.shown(), c.shown) << c.what << ", profile " << int(profile);
      EXPECT_FALSE(w.app.drag_selecting) << c.what;
    }
  }
}

TEST(PointerDrag, SelectsOnceThePointerLeavesThePressedCell) {
  struct Case {
    std::uint8_t profile;
    float x;
    std::string shown;
    std::uint8_t mode;
  };
  // The press lands on the left half of the character at offset 5.
  const std::vector<Case> cases = {
      {0, left_half(5) + 1, "abcde|fghij", editor_app::kModeNormal},
      {0, right_half(5), "abcde|fghij", editor_app::kModeNormal},
      {0, left_half(7), "abcde[fgh]|ij", editor_app::kModeNormal},
      {0, right_half(3), "abc|[de]fghij", editor_app::kModeNormal},
      {1, right_half(5), "abcde|fghij", editor_app::kModeNormal},
      {1, left_half(7), "abcde[fg]|hij", vim::kModeVisual},
      {1, right_half(3), "abcd|[e]fghij", vim::kModeVisual},
  };
  for (const auto& c : cases) {
    Window w("abcdefghij|", c.profile);
    w.move(left_half(5), row_y(0));
    w.press();
    ASSERT_TRUE(w.app.drag_selecting);
    w.move(c.x, row_y(0));
    EXPECT_EQ(w.shown(), c.shown) << "profile " << int(c.profile) << " x " << c.x;
    EXPECT_EQ(w.pane().mode, c.mode);
    // After the release, moving the pointer selects nothing more.
    w.release();
    w.move(left_half(9), row_y(0));
    EXPECT_EQ(w.shown(), c.shown);
  }
}

TEST(PointerPress, WhatAPressDoesNotTouch) {
  {
    // A press in Visual mode returns the pane to Normal mode.
    Window w("ab[cd]|ef", 1);
    w.pane().mode = vim::kModeVisual;
    w.click(left_half(1), row_y(0));
    EXPECT_EQ(w.shown(), "a|bcdef");
    EXPECT_EQ(w.pane().mode, editor_app::kModeNormal);
  }
  {
    // The pointer left the pane: the press has no pane to act on.
    Window w("abcdef|");
    w.move(left_half(1), row_y(0));
    w.send(m::PanePointerLeft{});
    w.press();
    EXPECT_EQ(w.shown(), "abcdef|");
    EXPECT_FALSE(w.app.drag_selecting);
  }
  {
    // A pane that shows a rendered page keeps focus and caret to its own scrollable.
    Window w("abcdef|");
    w.app.rendered_panes.insert(w.pane().id);
    w.click(left_half(1), row_y(0));
    EXPECT_EQ(w.shown(), "abcdef|");
    EXPECT_FALSE(w.app.drag_selecting);
  }
  {
    // Other buttons are ignored.
    Window w("abcdef|");
    w.move(left_half(1), row_y(0));
    w.mouse(toolkit::mouse::ButtonPressed{toolkit::MouseButton::Right});
    EXPECT_EQ(w.shown(), "abcdef|");
  }
}

TEST(PointerPress, StandardProfileStartsANewUndoStep) {
  Window w("ab|");
  auto& text = w.text();
  (void)text.replace(vessmer_text::CharOffset{2}, vessmer_text::CharOffset{2}, "c");
  w.click(left_half(0), row_y(0));
  (void)text.replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "x");
  text.commit_pending();
  (void)text.undo();
  EXPECT_EQ(text.text().to_string(), "abc");
}

TEST(PointerPress, ByteViewCellsPickTheirByte) {
  // 40 bytes at 16 a row: offsets take 8 digits, byte i's hex digits start at column
  // 10 + 3i (one more after the eighth) and its character at column 61 + i.
  struct Case {
    std::size_t column;
    std::size_t row;
    std::size_t byte;
  };
  const std::vector<Case> cases = {
      {10, 0, 0},  {11, 0, 0},  {13, 1, 17},
      {35, 0, 8},  {61, 2, 32}, {12, 0, 99},  // the gap between two hex cells
      {13, 3, 99},                            // past the last row
  };
  for (const auto& c : cases) {
    Window w("x|");
    const editor_app::DocumentId id = w.app.next_document_id++;
    w.app.documents.emplace(
        id, editor_app::EditorDocument(editor_app::ByteContent{std::string(40, '\x41')}));
    w.pane().document = id;
    w.pane().byte_caret = 99;
    w.click(8 + kCell * static_cast<float>(c.column) + 5, row_y(c.row));
    EXPECT_EQ(w.pane().byte_caret, c.byte) << "column " << c.column << " row " << c.row;
  }
}

TEST(PointerWheel, HorizontalStepsKeepTheirFraction) {
  struct Case {
    const char* what;
    std::size_t start;
    std::vector<ScrollDelta> deltas;
    std::size_t hscroll;
  };
  // The long line is 200 columns and the pane shows 71 of them.
  const std::vector<Case> cases = {
      {"two halves make a column", 10, {lines(0.5f), lines(0.5f)}, 9},
      {"a turn the other way drops the half", 10, {lines(0.5f), lines(-0.5f)}, 10},
      {"two halves the other way", 10, {lines(0.5f), lines(-0.5f), lines(-0.5f)}, 11},
      {"pixels are divided by the cell width", 10, {pixels(25)}, 8},
      {"never before the first column", 1, {lines(3)}, 0},
      {"never past the longest line", 0, {lines(-1000)}, 129},
  };
  for (const auto& c : cases) {
    Window w(std::string(200, 'x') + "\nshort|");
    w.pane().hscroll = c.start;
    for (const auto& d : c.deltas) w.wheel(d);
    EXPECT_EQ(w.pane().hscroll, c.hscroll) << c.what;
  }
}

TEST(PointerWheel, VerticalLinesGlideAndPixelsMoveAtOnce) {
  std::string text;
  for (int i = 0; i < 9; ++i) text += "line\n";
  Window w(text + "last|");
  w.app.wheel.glide.pending = 0;
  w.wheel(lines(0, -3));
  EXPECT_TRUE(w.app.wheel.active);
  EXPECT_EQ(w.app.wheel.pane, w.pane().id);
  EXPECT_NE(w.app.wheel.glide.pending, 0);

  // A pixel delta stops the glide and moves the pane by itself.
  w.wheel(pixels(0, -45));
  EXPECT_EQ(w.app.wheel.glide.pending, 0);
  EXPECT_TRUE(w.pane().top_line > 0 || w.pane().row_offset > 0);
}

TEST(PointerWheel, ARenderedPageUnderThePointerScrollsItself) {
  Window w(std::string(200, 'x') + "|");
  w.pane().hscroll = 5;
  w.app.rendered_panes.insert(w.pane().id);
  w.move(left_half(1), row_y(0));
  w.wheel(lines(-3, -3));
  EXPECT_EQ(w.pane().hscroll, 5u);
  EXPECT_FALSE(w.app.wheel.active);

  w.send(m::PageScrolled{w.pane().id, 120});
  EXPECT_EQ(w.app.preview_offsets.at(w.pane().id), 120);
}

TEST(SidebarResize, FollowsThePointerWithinItsLimits) {
  struct Case {
    float x;
    float width;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {540, 300}, {-10000, 140}, {10000, 720}, {nan, 260}, {500, 260},
  };
  for (const auto& c : cases) {
    Window w("a|");
    w.app.workspace = editor_app::Workspace{};
    w.app.workspace->explorer_width = 260;
    w.send(m::PointerMoved{{500, 40}});
    w.send(m::BeginSidebarResize{});
    w.send(m::PointerMoved{{c.x, 40}});
    EXPECT_EQ(w.app.workspace->explorer_width, c.width) << c.x;
    EXPECT_EQ(w.app.layout_changed, c.width != 260) << c.x;
    // The release of the button ends the resize as well as its own message does.
    w.release();
    w.send(m::PointerMoved{{520, 40}});
    EXPECT_EQ(w.app.workspace->explorer_width, c.width) << c.x;
  }

  Window w("a|");
  w.send(m::BeginSidebarResize{});
  EXPECT_FALSE(w.app.sidebar_resize.has_value());
}

TEST(WindowEvents, CtrlHeldAcrossAFocusLossDoesNotGoToDefinition) {
  for (const bool unfocus : {false, true}) {
    Window w("alpha beta|");
    w.app.host_goes_to_definition = true;
    // Ctrl as the window reports it.
    w.send(m::Event{editor_app::InputEvent{toolkit::ModifiersChanged{{.control = true}}}});
    if (unfocus) {
      w.window(toolkit::window::Unfocused{});
      w.window(toolkit::window::Focused{});
    }
    w.click(left_half(7), row_y(0));
    EXPECT_EQ(w.shown(), "alpha b|eta");
    const auto* request =
        w.app.host_request
            ? std::get_if<editor_app::host_request::GoToDefinition>(&*w.app.host_request)
            : nullptr;
    if (unfocus) {
      EXPECT_EQ(request, nullptr);
    } else {
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(request->word, "beta");
    }
  }
}

TEST(WindowEvents, OpeningTheWindowRevealsTheActiveTab) {
  Window w("abc|");
  w.app.tabs.reveal_pending = false;
  const toolkit::Event opened{toolkit::WindowEvent{toolkit::window::Opened{}}};
  static_cast<void>(editor_app::dispatch(w.app, m::Event{editor_app::InputEvent{opened}}));
  EXPECT_TRUE(w.app.tabs.reveal_pending);
}

TEST(WindowEvents, FocusSizeAndClose) {
  Window w("abc|");
  EXPECT_EQ(w.app.window_width, 800);
  w.window(toolkit::window::Resized{{1000, 400}});
  EXPECT_EQ(w.app.window_width, 1000);
  EXPECT_EQ(w.app.window_height, 400);

  // Losing focus with Ctrl held forgets Ctrl.
  w.app.modifiers.control = true;
  w.window(toolkit::window::Unfocused{});
  EXPECT_FALSE(w.app.window_focused);
  EXPECT_TRUE(w.app.modifiers.none());
  w.window(toolkit::window::Focused{});
  EXPECT_TRUE(w.app.window_focused);

  // Closing with unsaved edits asks first.
  (void)w.text().replace(vessmer_text::CharOffset{0}, vessmer_text::CharOffset{0}, "x");
  w.window(toolkit::window::CloseRequested{});
  ASSERT_TRUE(w.app.pending_close.has_value());
  const auto* close = std::get_if<editor_app::pending_question::Close>(&*w.app.pending_close);
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->quit);
}

}  // namespace pointer_test
