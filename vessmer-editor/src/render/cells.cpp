/*
 * Turns a string into a one-line element whose width is computed from its character count instead
 * of being measured from its glyphs. Both span functions forward to one builder and differ only in
 * the font and in whether a background is painted. The count behind the width is the one callers
 * can ask for, so column arithmetic elsewhere matches what is drawn.
 */
#include "vessmer-editor/src/render/cells.hpp"

#include "toolkit/src/container.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {

namespace {

Element fixed_cells(std::string text, float font_size, float cell_width, float line_height,
                    theme::Color color, toolkit::Font font,
                    std::optional<theme::Color> background) {
  // Counted before the text is moved into the widget below, since the string can't be relied on
  // afterwards. Five characters in cells 8 wide give a span 40 wide, even if a glyph draws wider.
  const float width = cell_width * static_cast<float>(cell_count(text));
  auto span = toolkit::container(toolkit::text(std::move(text))
                                     .font(std::move(font))
                                     .size(font_size)
                                     .line_height(toolkit::LineHeight::absolute(line_height))
                                     .color(theme::to_toolkit(color))
                                     .no_wrap())
                  .width(width)
                  .height(line_height)
                  .clip();
  if (background) std::move(span).background(theme::to_toolkit(*background));
  return Element(std::move(span));
}

}  // namespace

std::size_t cell_count(const std::string& text) {
  return toolkit::count_chars(text);
}

Element cell_span(std::string text, float font_size, float cell_width, float line_height,
                  theme::Color color, theme::Color background) {
  return fixed_cells(std::move(text), font_size, cell_width, line_height, color, hack_font(),
                     background);
}

Element styled_span(std::string text, float font_size, float cell_width, float line_height,
                    theme::Color color, toolkit::Font font) {
  return fixed_cells(std::move(text), font_size, cell_width, line_height, color, std::move(font),
                     std::nullopt);
}

toolkit::Font hack_font(toolkit::Weight weight, toolkit::FontStyle style) {
  return toolkit::Font{"Hack", weight, style};
}

}  // namespace editor_render
