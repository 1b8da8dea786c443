// Markdown shown as widgets: every block of the parsed text becomes one element of a
// column, drawn in the theme's colours as selectable text. Read-only: links are shown, not
// followed, and nothing here publishes a message.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/src/element.hpp"
#include "toolkit/src/paragraph.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/markdown.hpp"

namespace markdown {

// Gives the widget id of the heading on a 1-based source line.
using HeadingId = std::function<std::string(std::size_t line)>;

// The runs of a block as rich-text spans in the block's colour and size.
std::vector<toolkit::Span> rich_spans(const std::vector<MarkdownSpan>& spans,
                                      const theme::ResolvedTheme& theme, const toolkit::Font& font,
                                      theme::Color color, float size);

// The box-drawing lines of a table whose columns are `widths` characters wide.
std::string table_rule(const std::vector<std::size_t>& widths, std::string_view left,
                       std::string_view middle, std::string_view right);
std::string table_row(const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& widths);
// The head and body texts of a table, cells reduced to their plain text.
struct TableText {
  std::string head;
  std::string body;
};
TableText table_text(const block::Table& table);

// The prefix of a list item at a depth, with its depth's count when ordered.
std::string list_prefix(const MarkdownListItem& item, std::size_t count);

std::unique_ptr<toolkit::Widget> view_widget(std::string_view text,
                                             const theme::ResolvedTheme& theme,
                                             const toolkit::Font& font, float size,
                                             const HeadingId& heading_id = nullptr);

template <class M>
toolkit::Element<M> view(std::string_view text, const theme::ResolvedTheme& theme,
                         const toolkit::Font& font, float size,
                         const HeadingId& heading_id = nullptr) {
  return toolkit::Element<M>(view_widget(text, theme, font, size, heading_id));
}

}  // namespace markdown
