// A selection drag held past a pane's top or bottom edge: each tick scrolls the pane and
// extends the selection to the text under the pointer, held inside the text area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vessmer-editor/src/app/commands.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/panes.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/tests/search/marked_editor.hpp"

namespace drag_scroll_test {

namespace m = editor_app::message;
using vessmer_text::CharOffset;

// Cells of 10 by 20 pixels; nine lines keep the gutter at 7 cells, so the text starts 78
// pixels from the pane's left edge and 8 from its top. Every line is five characters long
// with its line break.
constexpr float kCell = 10;
constexpr float kRow = 20;
constexpr const char* kNineLines = "0abc\n1abc\n2abc\n3abc\n4abc\n5abc\n6abc\n7abc\n8abc";

float left_half(std::size_t column) {
  return 78 + kCell * static_cast<float>(column) + 2;
}
float row_y(std::size_t row) {
  return 8 + kRow * static_cast<float>(row) + 10;
}
CharOffset at(std::size_t line, std::size_t column) {
  return CharOffset{line * 5 + column};
}

// A window short enough that the nine lines do not fit.
struct Window : editor_test::MarkedEditor {
  explicit Window(std::uint8_t profile = 0) : MarkedEditor(kNineLines) {
    app.keymap_profile = profile;
    app.cell_width = kCell;
    app.line_height = kRow;
    send(m::Event{editor_app::InputEvent{
        toolkit::Event{toolkit::WindowEvent{toolkit::window::Resized{{800, 160}}}}}});
  }

  void send(editor_app::EditorMessage message) {
    (void)editor_app::update(app, std::move(message));
  }
  void mouse(toolkit::MouseEvent event) {
    send(m::Event{editor_app::InputEvent{toolkit::Event{std::move(event)}}});
  }
  void move(float x, float y) { send(m::PanePointerMoved{{x, y}, pane().id}); }
  void press() { mouse(toolkit::mouse::ButtonPressed{toolkit::MouseButton::Left}); }
  void release() { mouse(toolkit::mouse::ButtonReleased{toolkit::MouseButton::Left}); }
  void tick() { send(m::DragScrollTick{}); }

  std::size_t rows() { return pane().visible_rows; }
  float below_bottom() { return static_cast<float>(rows()) * kRow + 8 + 200; }
};

TEST(DragScrollTick, ScrollsAndExtendsPastEitherEdge) {
  struct Case {
    const char* what;
    std::uint8_t profile;
    bool down;
    std::uint8_t mode;
  };
  const std::vector<Case> cases = {
      {"standard, below the bottom", 0, true, editor_app::kModeNormal},
      {"standard, above the top", 0, false, editor_app::kModeNormal},
      {"vim, below the bottom", 1, true, vim::kModeVisual},
      {"vim, above the top", 1, false, vim::kModeVisual},
  };
  for (const auto& c : cases) {
    Window w(c.profile);
    ASSERT_LE(w.rows(), 3u) << "the fixture's window must be shorter than the text";
    if (!c.down) w.pane().top_line = 6;
    const std::size_t first = w.pane().top_line;
    // The press lands on column 1 of the pane's second row.
    w.move(left_half(1), row_y(1));
    w.press();
    const CharOffset anchor = at(first + 1, 1);
    ASSERT_EQ(w.pane().anchor(), anchor) << c.what;

    // 200 pixels past the edge scrolls at the fastest speed, two rows a tick.
    w.move(left_half(2), c.down ? w.below_bottom() : -200.0f);
    ASSERT_EQ(editor_app::drag_scroll_speed(w.app), c.down ? 2 * kRow : -2 * kRow) << c.what;
    // Above the text the move selects nothing, so the tick is what extends the selection and
    // turns a Vim pane from Normal to Visual.
    if (!c.down) {
      ASSERT_EQ(w.pane().caret(), anchor) << c.what;
      ASSERT_EQ(w.pane().mode, editor_app::kModeNormal) << c.what;
    }
    for (int i = 0; i < 2; ++i) {
      const std::size_t top = w.pane().top_line;
      w.tick();
      const std::size_t scrolled = c.down ? top + 2 : top - 2;
      EXPECT_EQ(w.pane().top_line, scrolled) << c.what << ", tick " << i;
      EXPECT_EQ(w.pane().row_offset, 0.0f) << c.what;
      // The pointer is held on the first or last shown row; column 2 is the boundary nearest
      // to the left half of its cell in both keymaps.
      const std::size_t line = c.down ? scrolled + w.rows() - 1 : scrolled;
      EXPECT_EQ(w.pane().caret(), at(line, 2)) << c.what << ", tick " << i;
      EXPECT_EQ(w.pane().anchor(), anchor) << c.what;
      EXPECT_EQ(w.pane().mode, c.mode) << c.what;
    }
  }
}

TEST(DragScrollTick, NothingWithoutAHeldDragPastTheFocusedPanesEdge) {
  struct Case {
    const char* what;
    void (*after_drag)(Window&);
  };
  const std::vector<Case> cases = {
      {"the button was released", [](Window& w) { w.release(); }},
      {"the pointer came back inside (amount zero)",
       [](Window& w) { w.move(left_half(3), row_y(0)); }},
      {"another pane has the focus",
       [](Window& w) {
         const editor_app::PaneId pressed = w.app.pointer_press->pane;
         static_cast<void>(editor_app::run_pane_command(w.app, 2, true));
         auto& tab = w.app.tabs.active_tab_mut().content;
         std::vector<editor_app::PaneId> ids;
         panel::collect_leaf_ids(*tab.tree(), ids);
         for (editor_app::PaneId id : ids) {
           if (id != pressed) tab.focused = id;
         }
         ASSERT_NE(tab.focused, pressed);
         // The pressed pane is still there and past its edge.
         ASSERT_NE(editor_app::drag_scroll_speed(w.app), 0);
       }},
  };
  for (const auto& c : cases) {
    Window w;
    w.move(left_half(1), row_y(1));
    w.press();
    w.move(left_half(2), w.below_bottom());
    c.after_drag(w);
    const auto pane_state = [&w] {
      std::vector<std::size_t> out;
      auto& tab = w.app.tabs.active_tab_mut().content;
      std::vector<editor_app::PaneId> ids;
      panel::collect_leaf_ids(*tab.tree(), ids);
      for (editor_app::PaneId id : ids) {
        const editor_app::EditorPane* p = panel::find_leaf(*tab.tree(), id);
        out.insert(out.end(), {p->top_line, p->anchor().value, p->caret().value});
      }
      return out;
    };
    const auto before = pane_state();
    w.tick();
    EXPECT_EQ(pane_state(), before) << c.what;
  }
}

TEST(DragScrollTick, PanesWithoutTextToSelectStillOnlyScroll) {
  {
    // A pane with no visible row has no text area to hold the pointer in.
    Window w;
    w.move(left_half(1), row_y(0));
    w.press();
    w.move(left_half(2), w.below_bottom());
    const CharOffset caret = w.pane().caret();
    const std::size_t top = w.pane().top_line;
    w.pane().visible_rows = 0;
    editor_app::drag_scroll_tick(w.app);
    EXPECT_EQ(w.pane().top_line, top + 2);
    EXPECT_EQ(w.pane().caret(), caret);
    EXPECT_EQ(w.pane().anchor(), at(0, 1));
  }
  {
    // A press on a byte pane's top margin is already past its edge: the pane scrolls and
    // has no text selection to extend.
    Window w;
    const editor_app::DocumentId id = w.app.next_document_id++;
    w.app.documents.emplace(
        id, editor_app::EditorDocument(editor_app::ByteContent{std::string(400, '\x41')}));
    w.pane().document = id;
    w.pane().top_line = 2;
    w.move(8 + kCell * 10 + 5, 3);
    w.press();
    ASSERT_EQ(editor_app::drag_scroll_speed(w.app), -2.0f);
    w.tick();
    EXPECT_EQ(w.pane().top_line, 1u);
    EXPECT_EQ(w.pane().row_offset, kRow - 2);
  }
}

}  // namespace drag_scroll_test
