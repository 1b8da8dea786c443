// The inside of a pane that shows a text document: gutter, styled rows, caret, selection,
// search and bracket washes, a comparison's markers and tints, fold markers and the
// placeholders of collapsed folds. Built from the editor's state on every frame; a row whose
// inputs are those of the pane's last frame is taken as that frame built it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vessmer-editor/src/render/cells.hpp"

namespace editor_app {
struct EditorApp;
struct EditorPane;
}  // namespace editor_app

namespace editor_render {

// Only the focused pane paints its caret and bracket pair; an unfocused pane that is not a
// side of a comparison is dimmed.
Element text_pane_view(const editor_app::EditorApp& app, const editor_app::EditorPane& pane,
                       bool focused);

// What one of a pane's rows paints, for tests and tools that look at a laid-out view: the
// row's tint, and each piece's text, colours and font with its cell box in the window.
struct RowPaint {
  struct Piece {
    std::string text;
    toolkit::Color color;
    std::optional<toolkit::Color> background;  // the piece's own
    toolkit::Font font;
    toolkit::Rect bounds;
  };
  std::optional<toolkit::Color> tint;
  float text_size = 0;
  float line_height = 0;  // each piece's, in pixels
  std::vector<Piece> pieces;
};
// What `widget` paints laid out at `bounds`, when it is a pane's row; nothing otherwise.
std::optional<RowPaint> row_paint(const toolkit::Widget& widget, const toolkit::Rect& bounds);

}  // namespace editor_render
