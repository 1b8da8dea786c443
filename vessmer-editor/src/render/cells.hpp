// The pieces every pane row is built from: a span of text set in the embedded monospace font,
// exactly as wide as its characters' cells and clipped there, so that a glyph drawn from a
// fallback font (CJK, emoji) never moves the cells after it; painted cells, hit tests and the
// caret's cell agree.
#pragma once

#include <string>

#include "toolkit/src/element.hpp"
#include "toolkit/src/text.hpp"
#include "vessmer-editor/src/app/message.hpp"
#include "zqm-core/src/theme/resolved.hpp"

namespace editor_render {

using Element = toolkit::Element<editor_app::EditorMessage>;

// One cell per character (a tab must already be expanded to spaces).
std::size_t cell_count(const std::string& text);

// `text` in `color` on `background`, cell width × characters wide and one line high.
Element cell_span(std::string text, float font_size, float cell_width, float line_height,
                  theme::Color color, theme::Color background);

// `text` in `color` and `font` (family "Hack"), cell width × characters wide, no background.
Element styled_span(std::string text, float font_size, float cell_width, float line_height,
                    theme::Color color, toolkit::Font font);

// The regular, bold and italic faces of the embedded monospace font.
toolkit::Font hack_font(toolkit::Weight weight = toolkit::Weight::Normal,
                        toolkit::FontStyle style = toolkit::FontStyle::Normal);

}  // namespace editor_render
