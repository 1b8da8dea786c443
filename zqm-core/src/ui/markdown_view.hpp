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

// A page is rendered up to these bounds: past kPageBytes of text or kPageBlocks blocks only
// its first part is shown, with a one-line note under it, and a block whose text passes
// kBlockBytes is drawn as its plain text, without its inline runs. Every widget of a page is
// built and laid out at once, so a page far beyond the program's own documents (and an NDK's
// largest autodoc) would otherwise take seconds and gigabytes.
inline constexpr std::size_t kPageBytes = std::size_t{1} << 20;
inline constexpr std::size_t kPageBlocks = 10000;
inline constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// The start of a text that a page shows: whole lines within kPageBytes, or, when the first
// line alone is longer, its characters within kPageBytes.
std::string_view page_part(std::string_view text);

// The note under a page shown in part; `whole` is the whole text's size in bytes.
std::string cut_note(std::size_t whole);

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
// The width of each column in characters, cells reduced to their plain text.
std::vector<std::size_t> column_widths(const block::Table& table);

// The prefix of a list item at a depth, with its depth's count when ordered.
std::string list_prefix(const MarkdownListItem& item, std::size_t count);

// `whole`, when given, is the size of the text that `text` is the start of: a caller with a
// long text need hand over no more than kPageBytes + 1 of it.
std::unique_ptr<toolkit::Widget> view_widget(std::string_view text,
                                             const theme::ResolvedTheme& theme,
                                             const toolkit::Font& font, float size,
                                             const HeadingId& heading_id = nullptr,
                                             std::size_t whole = 0);

template <class M>
toolkit::Element<M> view(std::string_view text, const theme::ResolvedTheme& theme,
                         const toolkit::Font& font, float size,
                         const HeadingId& heading_id = nullptr, std::size_t whole = 0) {
  return toolkit::Element<M>(view_widget(text, theme, font, size, heading_id, whole));
}

}  // namespace markdown
