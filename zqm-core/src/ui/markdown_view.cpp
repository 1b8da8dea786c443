/*
 * Builds a column of themed widgets from Markdown text in one pass. view_widget trims the text
 * with page_part, parses it, caps the number of blocks and sends each block to the method of Page
 * for its type. Page carries the theme, font and sizes for that one call. Its methods draw either
 * styled runs from rich_spans or, once a block passes kBlockBytes, one plain text. Tables and list
 * markers are strings padded by character count, so they line up only in a fixed-width font.
 */
#include "zqm-core/src/ui/markdown_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/text_widget.hpp"
#include "zqm-core/src/ui/selectable_text.hpp"

namespace markdown {

using toolkit::Element;
using toolkit::Never;
using toolkit::Span;

namespace {

toolkit::Color tk(theme::Color c) {
  return {c.r, c.g, c.b, c.a};
}

// Takes a string rather than a char because the box-drawing characters it repeats are several
// bytes long in UTF-8: 48 of the three-byte rule character give 144 bytes. With n = 0 the result
// is empty.
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Widths must come from here and not from size(): a bullet or an accented letter is one character
// but several bytes, and padding by bytes would push the table borders out of line.
std::size_t chars(std::string_view s) {
  return toolkit::count_chars(s);
}

// Counts the visible text of the runs, in bytes. A link adds its text but not its url. This is the
// measure compared with kBlockBytes throughout Page.
std::size_t run_bytes(const std::vector<MarkdownSpan>& spans) {
  std::size_t bytes = 0;
  for (const MarkdownSpan& run : spans)
    std::visit([&](const auto& r) { bytes += r.text.size(); }, run);
  return bytes;
}

std::string runs_text(const std::vector<MarkdownSpan>& spans) {
  std::string out;
  out.reserve(run_bytes(spans));
  for (const MarkdownSpan& run : spans) std::visit([&](const auto& r) { out += r.text; }, run);
  return out;
}

// A size as the note writes it: "640 KiB", "4.8 MiB".
std::string size_text(std::size_t bytes) {
  char out[32];
  // KiB are rounded up, so 1 byte reads "1 KiB" and only 0 reads "0 KiB". From 1048576 bytes on,
  // the text switches to MiB with one decimal, "1.0 MiB" at first.
  if (bytes < (std::size_t{1} << 20)) {
    std::snprintf(out, sizeof out, "%zu KiB", (bytes + 1023) / 1024);
  } else {
    std::snprintf(out, sizeof out, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  }
  return out;
}

// What the blocks of one page share. Theme and font are references, so a Page must not outlive the
// call that made it.
struct Page {
  const theme::ResolvedTheme& theme;
  const toolkit::Font& font;
  float size;
  toolkit::Color selection;

  selectable_text::Selectable text(std::vector<Span> spans, float at_size, bool wrap) const {
    return std::move(selectable_text::selectable(std::move(spans))
                         .font(font)
                         .text_color(tk(theme.fg))
                         .selection_color(selection)
                         .size(at_size)
                         .wrap(wrap));
  }

  // A fixed run of 48 characters, not fitted to the width of the page.
  Element<Never> rule() const {
    return toolkit::text(repeat("\u2500", 48))
        .font(font)
        .size(size)
        .line_height(1.3f)
        .color(tk(theme.border));
  }

  // Code and tables scroll sideways, with the quiet scroll bars of the panes.
  Element<Never> sideways(selectable_text::Selectable content) const {
    const toolkit::Color fg = tk(theme.fg), accent = tk(theme.accent);
    // The colours are captured by value because the closure is handed to the scrollable, which is
    // returned from here, after fg and accent are gone.
    auto style = [fg, accent](toolkit::ScrollableStatus s) {
      toolkit::ScrollableStyle out;
      auto rail = [&](bool flagged) {
        toolkit::RailStyle r;
        r.border = {toolkit::Color::transparent(), 0, toolkit::Radius::all(2)};
        r.scroller_border = {toolkit::Color::transparent(), 0, toolkit::Radius::all(2)};
        float alpha = 0.10f;
        toolkit::Color c = fg;
        // Only the rail the status flags reacts; the other stays at the faint 0.10. The factor
        // multiplies the colour's own alpha, so a theme colour that is already translucent gets
        // fainter still.
        if (flagged && s.kind == toolkit::ScrollableStatus::Kind::Hovered) alpha = 0.32f;
        if (flagged && s.kind == toolkit::ScrollableStatus::Kind::Dragged)
          c = accent, alpha = 0.55f;
        r.scroller_color = c.with_alpha(c.a * alpha);
        return r;
      };
      out.vertical_rail = rail(s.vertical);
      out.horizontal_rail = rail(s.horizontal);
      return out;
    };
    return toolkit::scrollable(std::move(content))
        .horizontal()
        .scrollbar({10, 0, 10})
        .width(toolkit::Length::fill())
        .style(style);
  }

  // A block's runs as spans; past the block bound, its text as one plain run, so a block of
  // hundreds of thousands of runs is laid out as one.
  std::vector<Span> runs(const std::vector<MarkdownSpan>& spans, theme::Color c, float at) const {
    // The bound is inclusive: a block of exactly 65536 bytes keeps its styles, one byte more loses
    // them.
    if (run_bytes(spans) <= kBlockBytes) return rich_spans(spans, theme, font, c, at);
    return {{.text = runs_text(spans), .size = at, .font = font, .color = tk(c)}};
  }

  // Lines of a large list or quote as one plain text: prefix and plain runs, a line each.
  Element<Never> plain_lines(std::vector<std::string> lines, theme::Color c) const {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) joined += '\n';
      joined += lines[i];
    }
    return text({{.text = std::move(joined), .size = size, .font = font, .color = tk(c)}}, size,
                true);
  }

  Element<Never> paragraph(const block::Paragraph& p) const {
    return text(runs(p.spans, theme.fg, size), size, true);
  }

  // Levels 1 and 2 get a larger size, the first accent and a rule below; deeper levels keep the
  // body size and differ by colour alone. At size 14 the sizes are 17, 15.5 and 14.
  Element<Never> heading(const block::Heading& h, const HeadingId& heading_id) const {
    const float at = h.level == 1 ? size + 3.0f : h.level == 2 ? size + 1.5f : size;
    const theme::Color c = h.level <= 2 ? theme.accent : theme.accent_2;
    Element<Never> title = text(runs(h.spans, c, at), at, true);
    if (h.level <= 2) title = toolkit::column(std::move(title), rule()).spacing(1.0f);
    // An empty function means that no ids are wanted. The line passed on counts from the start of
    // the shown text, which is a prefix of the source, so it is the source line as long as the
    // caller passes the text from its beginning.
    if (!heading_id) return title;
    return toolkit::container(std::move(title)).id(heading_id(h.line));
  }

  Element<Never> list(const block::List& l) const {
    // One running count per depth, indexed by depth. Bullets advance it too, so a numbered item
    // after a bullet at its depth takes the next number.
    std::vector<std::size_t> counters;
    std::size_t bytes = 0;
    for (const MarkdownListItem& item : l.items) bytes += run_bytes(item.spans);
    if (bytes > kBlockBytes) {
      std::vector<std::string> lines;
      for (const MarkdownListItem& item : l.items) {
        counters.resize(item.depth + 1, 0);
        lines.push_back(list_prefix(item, ++counters[item.depth]) + runs_text(item.spans));
      }
      return plain_lines(std::move(lines), theme.fg);
    }
    std::vector<Element<Never>> items;
    for (const MarkdownListItem& item : l.items) {
      // Resizing also shrinks, which drops the counts of deeper levels, so a nested list starts
      // again at 1 under each new parent. Items at depths 0, 1, 1, 0, 1 are counted 1, 1, 2, 2, 1.
      counters.resize(item.depth + 1, 0);
      ++counters[item.depth];
      std::vector<Span> spans;
      spans.push_back({.text = list_prefix(item, counters[item.depth]),
                       .font = font,
                       .color = tk(theme.muted)});
      for (Span& s : rich_spans(item.spans, theme, font, theme.fg, size))
        spans.push_back(std::move(s));
      items.push_back(text(std::move(spans), size, true));
    }
    return toolkit::column(std::move(items)).spacing(std::round(0.25f * size));
  }

  Element<Never> code(const block::CodeBlock& b) const {
    std::string joined;
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
      if (i) joined += '\n';
      joined += b.lines[i];
    }
    std::vector<Span> spans{
        {.text = std::move(joined), .size = size, .font = font, .color = tk(theme.fg)}};
    // The lines stay unwrapped and scroll inside the frame, so the padding, background and border
    // hold still while the code moves.
    return toolkit::container(sideways(text(std::move(spans), size, false)))
        .padding(0.5f * size)
        .background(tk(theme.surface_2))
        .border({tk(theme.border), 1.0f, toolkit::Radius::all(4.0f)});
  }

  Element<Never> table(const block::Table& t) const {
    // Every row is padded to the widest cells: a few wide cells over many rows would make a
    // text far larger than the table's own. Past the bound, the rows as written.
    const std::vector<std::size_t> widths = column_widths(t);
    // Characters in one drawn row: the left border, then for each column its width, two spaces and
    // a border. Widths 3 and 5 give 1 + 6 + 8 = 15, the length that table_row and table_rule
    // produce.
    std::size_t width = 1;
    for (std::size_t w : widths) width += w + 3;
    // The 4 stands for the header and the three rules. One cell of 1000 characters over 100 rows
    // would need 104 * 1004 = 104416 characters, so such a table goes out unpadded, with cells
    // joined by bars and their inline markup left in.
    if ((t.rows.size() + 4) * width > kBlockBytes) {
      std::vector<std::string> lines;
      const auto line = [](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t j = 0; j < cells.size(); ++j) out += (j ? " | " : "") + cells[j];
        return out;
      };
      lines.push_back(line(t.header));
      for (const auto& r : t.rows) lines.push_back(line(r));
      return plain_lines(std::move(lines), theme.fg);
    }
    TableText tt = table_text(t);
    // Head and body are separate spans only to colour the header. They run on in one text, so both
    // scroll and are selected together.
    std::vector<Span> spans{
        {.text = std::move(tt.head), .size = size, .font = font, .color = tk(theme.accent)},
        {.text = std::move(tt.body), .size = size, .font = font, .color = tk(theme.fg)}};
    return sideways(text(std::move(spans), size, false));
  }

  Element<Never> quote(const block::Quote& q) const {
    std::size_t bytes = 0;
    for (const auto& line : q.lines) bytes += run_bytes(line);
    if (bytes > kBlockBytes) {
      std::vector<std::string> plain;
      // The bar at the left is repeated for each line here and takes the muted colour of the text,
      // as the whole quote becomes a single span.
      for (const auto& line : q.lines) plain.push_back("\u258F " + runs_text(line));
      return plain_lines(std::move(plain), theme.muted);
    }
    std::vector<Element<Never>> lines;
    for (const auto& line : q.lines) {
      std::vector<Span> spans{{.text = "\u258F ", .font = font, .color = tk(theme.accent)}};
      for (Span& s : rich_spans(line, theme, font, theme.muted, size))
        spans.push_back(std::move(s));
      lines.push_back(text(std::move(spans), size, true));
    }
    return toolkit::column(std::move(lines)).spacing(std::round(0.2f * size));
  }
};

}  // namespace

// Gives one span per run, in order. Runs never nest, so at most one of the cases below changes the
// base style. Emphasis is shown by colour alone, with no italic face, and a link's url is dropped.
// Code, emphasis and links replace the given colour, so they stand out inside a muted quote too.
std::vector<Span> rich_spans(const std::vector<MarkdownSpan>& spans,
                             const theme::ResolvedTheme& theme, const toolkit::Font& font,
                             theme::Color color, float size) {
  toolkit::Font bold = font;
  bold.weight = toolkit::Weight::Bold;
  std::vector<Span> out;
  out.reserve(spans.size());
  for (const MarkdownSpan& run : spans) {
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          Span s{.text = r.text, .size = size, .font = font, .color = tk(color)};
          if constexpr (std::is_same_v<R, span::Strong>) s.font = bold;
          if constexpr (std::is_same_v<R, span::Emphasis>) s.color = tk(theme.accent_2);
          if constexpr (std::is_same_v<R, span::Code>) {
            s.color = tk(theme.accent_2);
            s.highlight =
                toolkit::SpanHighlight{tk(theme.surface_2), {toolkit::Color::transparent(), 0, {}}};
          }
          if constexpr (std::is_same_v<R, span::Link>) {
            s.color = tk(theme.accent);
            s.underline = true;
          }
          out.push_back(std::move(s));
        },
        run);
  }
  return out;
}

std::string table_rule(const std::vector<std::size_t>& widths, std::string_view left,
                       std::string_view middle, std::string_view right) {
  std::string out(left);
  for (std::size_t j = 0; j < widths.size(); ++j) {
    if (j) out += middle;
    // Two more than the column width, for the spaces table_row puts on either side of a cell.
    // Widths 3 and 5 give runs of 5 and 7.
    out += repeat("\u2500", widths[j] + 2);
  }
  out += right;
  return out;
}

// The widths decide the number of columns: a short row is filled with blank cells, and cells
// beyond the last width are left out.
std::string table_row(const std::vector<std::string>& cells,
                      const std::vector<std::size_t>& widths) {
  std::string out = "\u2502";
  for (std::size_t j = 0; j < widths.size(); ++j) {
    const std::string cell = j < cells.size() ? cells[j] : std::string();
    out += ' ';
    out += cell;
    // The min keeps the unsigned subtraction from wrapping when a cell is wider than its column;
    // such a cell still gets one space. At width 5, "ab" is followed by 5 - 2 + 1 = 4 spaces.
    out += std::string(widths[j] - std::min(widths[j], chars(cell)) + 1, ' ');
    out += "\u2502";
  }
  return out;
}

namespace {

// Measuring and drawing both go through this, so markup such as emphasis marks never counts
// towards a width.
std::vector<std::string> plain_cells(const std::vector<std::string>& row) {
  std::vector<std::string> out;
  out.reserve(row.size());
  for (const auto& c : row) out.push_back(plain_text(c));
  return out;
}

// Expects cells already reduced to plain text. The column count is that of the longest row, header
// included, which keeps every index in widen within range: a header of one cell over a row "bb",
// "ccc" gives widths 2 and 3.
std::vector<std::size_t> widths_of(const std::vector<std::string>& header,
                                   const std::vector<std::vector<std::string>>& rows) {
  std::size_t n = header.size();
  for (const auto& r : rows) n = std::max(n, r.size());
  std::vector<std::size_t> widths(n, 0);
  auto widen = [&](const std::vector<std::string>& row) {
    for (std::size_t j = 0; j < row.size(); ++j) widths[j] = std::max(widths[j], chars(row[j]));
  };
  widen(header);
  for (const auto& r : rows) widen(r);
  return widths;
}

}  // namespace

std::vector<std::size_t> column_widths(const block::Table& table) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(table.rows.size());
  for (const auto& r : table.rows) rows.push_back(plain_cells(r));
  return widths_of(plain_cells(table.header), rows);
}

TableText table_text(const block::Table& table) {
  const std::vector<std::string> header = plain_cells(table.header);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(table.rows.size());
  for (const auto& r : table.rows) rows.push_back(plain_cells(r));
  const std::vector<std::size_t> widths = widths_of(header, rows);
  TableText t;
  // The head ends with a line break because the body follows it directly in the same text. The
  // body ends with the bottom rule and no break, so no empty line is left under the table.
  t.head = table_rule(widths, "\u250C", "\u252C", "\u2510") + "\n" + table_row(header, widths) +
           "\n" + table_rule(widths, "\u251C", "\u253C", "\u2524") + "\n";
  for (const auto& r : rows) t.body += table_row(r, widths) + "\n";
  t.body += table_rule(widths, "\u2514", "\u2534", "\u2518");
  return t;
}

// Both kinds of marker take four characters after the indent, so item texts at one depth align: 7
// gives " 7. " and 12 gives "12. ". From 100 on, the prefix grows by a character. Bullets repeat
// after three depths, so depth 4 uses the second one.
std::string list_prefix(const MarkdownListItem& item, std::size_t count) {
  std::string indent = repeat("  ", item.depth);
  if (item.ordered) {
    std::string number = std::to_string(count);
    if (number.size() < 2) number.insert(0, 2 - number.size(), ' ');
    return indent + number + ". ";
  }
  static constexpr std::string_view kBullets[] = {"\u2022", "\u25E6", "\u25AA"};
  return indent + "  " + std::string(kBullets[item.depth % 3]) + " ";
}

std::string_view page_part(std::string_view text) {
  if (text.size() <= kPageBytes) return text;
  // The search starts at the last byte that fits, so the break itself is kept and the result is at
  // most kPageBytes long.
  const std::size_t line_end = text.rfind('\n', kPageBytes - 1);
  if (line_end != std::string_view::npos) return text.substr(0, line_end + 1);
  // The byte at cut is the first one dropped. While it is a UTF-8 continuation byte, the cut moves
  // back to the start of that character, so none is split. The index is valid because the text is
  // longer than kPageBytes here.
  std::size_t cut = kPageBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string cut_note(std::size_t whole) {
  return "Only the first part of this " + size_text(whole) +
         " page is shown: pages are drawn up to " + size_text(kPageBytes) + " and " +
         std::to_string(kPageBlocks) + " blocks.";
}

std::unique_ptr<toolkit::Widget> view_widget(std::string_view text,
                                             const theme::ResolvedTheme& theme,
                                             const toolkit::Font& font, float size,
                                             const HeadingId& heading_id, std::size_t whole) {
  const toolkit::Color accent = tk(theme.accent);
  const Page page{theme, font, size, accent.with_alpha(accent.a * 0.35f)};
  // Covers the default of 0, and makes the size in the note at least that of the text at hand.
  whole = std::max(whole, text.size());
  const std::string_view shown = page_part(text);
  std::vector<MarkdownBlock> parsed = parse(shown);
  // Must be worked out before the resize below, which removes the evidence that there were too
  // many blocks.
  const bool cut = shown.size() < whole || parsed.size() > kPageBlocks;
  if (parsed.size() > kPageBlocks) parsed.resize(kPageBlocks);
  std::vector<Element<Never>> blocks;
  for (const MarkdownBlock& b : parsed) {
    // Each block type has its own branch and there is no fallback, so a new alternative of
    // MarkdownBlock needs a branch here, or the lambda ends without returning an element.
    blocks.push_back(std::visit(
        [&](const auto& v) -> Element<Never> {
          using B = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<B, block::Heading>) return page.heading(v, heading_id);
          if constexpr (std::is_same_v<B, block::Paragraph>) return page.paragraph(v);
          if constexpr (std::is_same_v<B, block::List>) return page.list(v);
          if constexpr (std::is_same_v<B, block::CodeBlock>) return page.code(v);
          if constexpr (std::is_same_v<B, block::Table>) return page.table(v);
          if constexpr (std::is_same_v<B, block::Quote>) return page.quote(v);
          if constexpr (std::is_same_v<B, block::Rule>) return page.rule();
        },
        b));
  }
  if (cut) {
    blocks.push_back(toolkit::text(cut_note(whole))
                         .font(font)
                         .size(size)
                         .line_height(1.3f)
                         .color(tk(theme.muted)));
  }
  return toolkit::column(std::move(blocks))
      .spacing(std::round(0.6f * size))
      .width(toolkit::Length::fill())
      .into_widget();
}

}  // namespace markdown
