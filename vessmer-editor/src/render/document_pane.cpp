/*
 * Draws the tree of panes and, in each pane, whatever its document calls for: a loading or failure
 * notice, a rendered markdown page, a hex view or the text view. The tree is walked recursively,
 * and each leaf is wrapped so that pointer moves reach the program with the pane's id. Elements
 * are built from the state without changing it; scrolling and pointer positions come back as
 * messages. Two helpers serve other code: one scrolls a markdown page to an anchor, the other
 * tells a matcher whether two places lie in the same syntax region.
 */
#include "vessmer-editor/src/render/document_pane.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "platform/src/invariant.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/lazy.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app_scroll/measure.hpp"
#include "vessmer-editor/src/app_scroll/pane_wheel_capture.hpp"
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "vessmer-editor/src/render/kept.hpp"
#include "vessmer-editor/src/render/text_pane.hpp"
#include "zqm-core/src/hex.hpp"
#include "zqm-core/src/ui/markdown_view.hpp"
#include "zqm-core/src/ui/style.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorApp;
using editor_app::EditorDocument;
using editor_app::EditorMessage;
using editor_app::EditorPane;
using toolkit::Length;

constexpr float kSplitBar = 4;
// Limits the width of a rendered page: with cells 9 wide, its container stops growing at 720.
constexpr std::size_t kPageColumns = 80;

toolkit::Color tk(theme::Color c) {
  return theme::to_toolkit(c);
}

Element filled(Element content, theme::Color background) {
  return toolkit::container(std::move(content))
      .width(Length::fill())
      .height(Length::fill())
      .background(tk(background));
}

// Two lines: what happened to the document and what the user can do about it.
Element notice(const EditorApp& app, std::string first, theme::Color first_colour,
               std::string second) {
  const auto line = [&app](std::string text, theme::Color colour) {
    return toolkit::text(std::move(text))
        .font(hack_font())
        .size(app.font_size)
        .line_height(toolkit::LineHeight::absolute(app.line_height))
        .color(tk(colour));
  };
  auto lines = toolkit::column(line(std::move(first), first_colour),
                               line(std::move(second), app.theme.muted))
                   .spacing(app.line_height / 2);
  return toolkit::container(std::move(lines))
      .padding(kInset)
      .width(Length::fill())
      .height(Length::fill())
      .background(tk(app.theme.bg));
}

// The text may be absent; the page is then built from an empty source with a whole length of 0.
Element reference_page(const EditorApp& app, const EditorPane& pane,
                       const EditorDocument& document) {
  const auto* text = document.text();
  const editor_app::PaneId id = pane.id;
  // Built once per change of the text, the text size or the theme, and kept with its layout
  // through the frames between: every key and every scroll of a long page would otherwise
  // parse and lay it out again. Only as much of the text as a page shows is copied.
  KeyWriter key;
  // Everything the builder below reads has to be in this key, or a stale page stays on screen. The
  // pane's id belongs to it because the anchors made inside the page carry that id.
  key.put(id).put(text != nullptr).put(app.font_size).put(theme_serial(app.theme));
  // The revision alone would not do: two documents can share a revision number, and the text's id
  // keeps them apart.
  if (text != nullptr) key.put(text->id()).put(text->revision().value);
  // The height follows the content, since the page sits in a scrollable that needs its full
  // length.
  const toolkit::Sizing sizing{Length::fill(), Length::shrink()};
  // The builder holds app by reference and the text by pointer, so both must still be alive
  // whenever it runs.
  auto page = toolkit::lazy<EditorMessage>(key.take(), sizing, [&app, text, id] {
    std::string source;
    std::size_t whole = 0;
    if (text != nullptr) {
      const vessmer_text::Rope& rope = text->rope();
      whole = rope.len_bytes();
      // At most one byte more than a page shows is copied, and a shorter text ends at its own
      // length. The full length is handed on separately as whole, so a long text isn't mistaken
      // for one that ends where the copy does.
      source = rope.copy_bytes(vessmer_text::ByteOffset{0},
                               vessmer_text::ByteOffset{std::min(whole, markdown::kPageBytes + 1)});
    }
    return markdown::view<EditorMessage>(
        source, app.theme, hack_font(), app.font_size,
        [id](std::size_t line) { return editor_app::markdown_anchor_id(id, line); }, whole);
  });
  // Computed here and captured by value, because the style callback is called after this function
  // has returned.
  const theme::ScrollbarColors bars = theme::scrollbar_colors(app.theme.fg, app.theme.accent);
  auto scroll =
      toolkit::scrollable(toolkit::container(std::move(page))
                              .padding(kInset)
                              .max_width(static_cast<float>(kPageColumns) * app.cell_width))
          .id(editor_app::markdown_scroll_id(id))
          .scrollbar({10, 0, 10})
          .width(Length::fill())
          .height(Length::fill())
          .style([bars](toolkit::ScrollableStatus status) {
            return theme::pane_scrollbar_style(bars, status);
          })
          // Remembered per pane, so the session and a reopened page keep the place.
          .on_scroll([id](const toolkit::ScrollViewport& viewport) {
            return EditorMessage{m::PageScrolled{id, viewport.offset.y}};
          });
  // The window state has no wheel-suppress flag of its own: a page always takes its wheel.
  return filled(editor_app::pane_wheel_capture(std::move(scroll), id, false), app.theme.bg);
}

// The row with the caret's byte: its hex cell and its character cell stand out.
Element caret_row(const std::string& row, std::size_t within, std::size_t per_row,
                  std::size_t digits, float font_size, float cell, float line_height,
                  const theme::ResolvedTheme& th) {
  // These columns must match the layout of hex::format_row: the offset, two spaces, three columns
  // per byte and, in rows of 16, one more space after the eighth byte. With 8 offset digits, byte
  // 10 of a 16-byte row starts at 30 + 8 + 2 + 1 = 41.
  const std::size_t hex = within * 3 + digits + 2 + (within > 7 && per_row == 16 ? 1 : 0);
  // The 53 is 3 * 16 + 4 plus the extra space in the middle of a 16-byte row. With 8 digits, byte
  // 10 of such a row has its character at 10 + 8 + 53 = 71; byte 3 of an 8-byte row has it at 3 +
  // 8 + 28 = 39.
  const std::size_t character = within + digits + (per_row == 16 ? 53 : 3 * per_row + 4);
  const auto plain = [&](std::size_t from, std::size_t to) {
    return styled_span(row.substr(from, to - from), font_size, cell, line_height, th.fg,
                       hack_font());
  };
  const auto lit = [&](std::size_t at, std::size_t count) {
    return cell_span(row.substr(at, count), font_size, cell, line_height, th.bg, th.accent);
  };
  // Five spans that together cover the row without gap or overlap, so a row with the caret has the
  // same width as one without it.
  return toolkit::row(plain(0, hex), lit(hex, 2), plain(hex + 2, character), lit(character, 1),
                      plain(character + 1, row.size()));
}

Element byte_view(const EditorApp& app, const EditorPane& pane, const EditorDocument& document,
                  bool focused) {
  const auto* content = std::get_if<editor_app::ByteContent>(&document.content);
  ZQM_INVARIANT(content != nullptr, "a byte document holds its bytes");
  const std::string& bytes = content->bytes;
  const std::size_t length = bytes.size();
  // Used as a divisor further down, so it must not be 0.
  const std::size_t per_row = editor_app::bytes_per_row(app, pane);
  const std::size_t digits = hex::offset_width(length);
  const float font_size = editor_app::byte_font_size(app, pane);
  // The cell shrinks or grows with the byte view's own text size: cells 10 wide at size 20 become
  // 7.5 at size 15. A text size of 0 would divide by zero, so the normal cell width is used then.
  const float cell =
      app.font_size > 0 ? app.cell_width * font_size / app.font_size : app.cell_width;
  const theme::ResolvedTheme& th = app.theme;

  auto rows = toolkit::column<EditorMessage>();
  if (length == 0) {
    rows.push(
        styled_span("00000000  <empty>", font_size, cell, app.line_height, th.muted, hack_font()));
  } else {
    // Rounds up so that a partly filled last row counts: 33 bytes at 16 per row make 3 rows.
    const std::size_t count = length / per_row + (length % per_row != 0 ? 1 : 0);
    // Keeps at least the last row in view when top_line lies beyond the end. The count is at least
    // 1 here, as the empty document was handled above, so the subtraction can't wrap.
    const std::size_t first = std::min(pane.top_line, count - 1);
    // When the top row is partly scrolled away, part of one more row shows at the bottom.
    const std::size_t shown = pane.visible_rows + (pane.row_offset > 0 ? 1 : 0);
    // Compares the rows left with the rows wanted before adding, so first + shown is computed only
    // when it stays below count. With 3 rows, first 1 and 20 shown, 2 rows are left and the end is
    // 3.
    const std::size_t end = count - first > shown ? first + shown : count;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             length);
    const std::size_t caret = pane.byte_caret;
    for (std::size_t r = first; r < end; ++r) {
      const auto row = hex::format_row(data, r, static_cast<std::uint16_t>(per_row));
      ZQM_INVARIANT(row.has_value(), "a byte row below the last formats");
      // The caret's row is its byte position divided by the row length: byte 37 at 16 per row is
      // in row 2, at place 5. An unfocused pane shows no caret.
      if (focused && caret / per_row == r) {
        rows.push(caret_row(*row, caret % per_row, per_row, digits, font_size, cell,
                            app.line_height, th));
      } else {
        rows.push(styled_span(*row, font_size, cell, app.line_height, th.fg, hack_font()));
      }
    }
  }
  // A pane resting between two rows shows the top row cut by the sub-row offset.
  Element body = toolkit::container(std::move(rows))
                     .padding(toolkit::Padding{kInset - pane.row_offset, kInset, kInset, kInset})
                     .width(Length::fill())
                     .height(Length::fill())
                     .clip()
                     .background(tk(th.bg));
  if (focused) return body;
  // A copy of the scrim colour with its own alpha, laid over an unfocused pane to dim it.
  theme::Color dim = th.scrim;
  dim.a = kDimAlpha;
  return toolkit::stack(std::move(body),
                        filled(toolkit::space(Length::fill(), Length::fill()), dim));
}

Element chosen_content(const EditorApp& app, const EditorPane& pane, bool focused) {
  const auto found = app.documents.find(pane.document);
  ZQM_INVARIANT(found != app.documents.end(), "a pane's document is in the document map");
  const EditorDocument& document = found->second;
  // The load state is examined before the kind of content, so a document that is still loading or
  // has failed gets a notice and doesn't reach the views that read its content.
  if (std::holds_alternative<editor_app::load_state::Loading>(document.load_state)) {
    if (document.page_name) {
      return notice(app, "Loading " + *document.page_name + "…", app.theme.muted,
                    "Waiting for its documents to be read.");
    }
    return notice(app, "Loading " + editor_app::document_title(document) + "…", app.theme.muted,
                  "Waiting for the filesystem helper.");
  }
  if (const auto* failed = std::get_if<editor_app::load_state::Failed>(&document.load_state)) {
    return notice(app, "Could not load " + editor_app::document_title(document), app.theme.danger,
                  failed->reason + "\n\nFile ▸ Reload from Disk tries this file again.");
  }
  // Tested before the byte check, so a pane marked as rendered gets the markdown page whatever its
  // document holds.
  if (app.rendered_panes.contains(pane.id)) return reference_page(app, pane, document);
  if (document.is_bytes()) return byte_view(app, pane, document, focused);
  // A line wheel over a text pane scrolls that pane, not the focused one: over any other
  // pane it scrolls nothing.
  return editor_app::pane_wheel_capture(text_pane_view(app, pane, focused), pane.id, false);
}

// The characters of UTF-8 text that start between two byte positions.
std::size_t chars_between(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t count = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted. In "aé", the bytes 61 C3
  // A9 give 1 + 1 + 0 = 2. The end position must not exceed the text's size, and a start at or
  // past the end gives 0.
  for (std::size_t i = from; i < to; ++i)
    count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

bool same_region(const vessmer_text::SyntaxAt& a, const vessmer_text::SyntaxAt& b) {
  return a.depth == b.depth && a.language == b.language && a.layer == b.layer;
}

}  // namespace

// Calls itself for both children of a split and ends at the leaves. The focused id is passed down
// unchanged and compared at each leaf, so an id that matches none leaves every pane drawn as
// unfocused.
Element pane_tree_view(const EditorApp& app, const editor_app::PaneTree& node,
                       editor_app::PaneId focused) {
  if (const auto* leaf = std::get_if<panel::Leaf<EditorPane>>(&node.node))
    return document_pane_view(app, leaf->pane, leaf->pane.id == focused);
  const auto* split = std::get_if<panel::Split<EditorPane>>(&node.node);
  // A node that is neither leaf nor split takes up no room.
  if (split == nullptr) return Element(toolkit::space(Length::shrink(), Length::shrink()));
  const auto side = [&](const editor_app::PaneTree& child) {
    return toolkit::container(pane_tree_view(app, child, focused))
        .width(Length::fill())
        .height(Length::fill());
  };
  // TopBottom puts the children in a column with a bar as wide as the pane area and 4 high; the
  // other axis puts them in a row with the bar's measures swapped. Both sides fill, and only the
  // bar has a fixed thickness.
  const bool stacked = split->axis == panel::Axis::TopBottom;
  auto bar = toolkit::container(toolkit::space(Length::fill(), Length::fill()))
                 .width(stacked ? Length::fill() : toolkit::px(kSplitBar))
                 .height(stacked ? toolkit::px(kSplitBar) : Length::fill())
                 .background(tk(app.theme.surface));
  if (stacked)
    return toolkit::column(side(*split->first), std::move(bar), side(*split->second))
        .width(Length::fill())
        .height(Length::fill());
  return toolkit::row(side(*split->first), std::move(bar), side(*split->second))
      .width(Length::fill())
      .height(Length::fill());
}

Element document_pane_view(const EditorApp& app, const EditorPane& pane, bool focused) {
  // Copied so that the handler holds the id itself and not a reference to the pane, which could
  // change before the pointer moves.
  const editor_app::PaneId id = pane.id;
  return toolkit::mouse_area<EditorMessage>(toolkit::container(chosen_content(app, pane, focused))
                                                .width(Length::fill())
                                                .height(Length::fill()))
      .on_move([id](toolkit::Point at) {
        return EditorMessage{m::PanePointerMoved{at, id}};
      });
}

std::optional<toolkit::Task<EditorMessage>> markdown_anchor_task(editor_app::PaneId pane,
                                                                 std::size_t anchor) {
  // Works in two steps: the first task yields the anchor's offset, and only then can the scroll
  // task be made from it. The scroll id must be the one reference_page gives its scrollable, or
  // the scroll reaches nothing.
  return editor_app::anchor_offset_task(pane, anchor).then([pane](float offset) {
    return toolkit::task::scroll_to<EditorMessage>(editor_app::markdown_scroll_id(pane),
                                                   toolkit::Vector{0, offset});
  });
}

// The returned predicate keeps a reference to the document and a view of the text, so both must
// outlive it and stay unchanged while it is used. `start` is the document's character offset of
// the text's first byte.
std::function<bool(std::size_t byte)> syntax_region_probe(
    const vessmer_text::TextDocument& document, vessmer_text::CharOffset start,
    std::string_view text, const vessmer_text::SyntaxAt& reference) {
  using vessmer_text::SyntaxContext;
  // With no known syntax at the reference there is nothing to compare, so every position is
  // accepted.
  if (reference.context == SyntaxContext::Unknown) return [](std::size_t) { return true; };
  // The last byte asked and the characters before it: the matcher walks one way.
  return [&document, start, text, reference, at = std::size_t{0},
          chars = std::size_t{0}](std::size_t byte) mutable {
    // Positions past the end count as the end, which keeps the character count within the text.
    byte = std::min(byte, text.size());
    // Only the bytes between the last position and this one are counted, so walking through the
    // text doesn't recount it from the start on each call. In "aéb", asking for byte 3 first gives
    // 2 characters.
    if (byte >= at) {
      chars += chars_between(text, at, byte);
    } else {
      // Going back subtracts instead: from byte 3 to byte 1 in "aéb" takes away the one character
      // é and leaves 1.
      chars -= chars_between(text, byte, at);
    }
    at = byte;
    // Syntax is looked up by character offset while the caller asks in bytes, which is why the
    // count is kept.
    const vessmer_text::SyntaxAt here = document.syntax_at(start + chars);
    // An unknown place is accepted and not rejected, so missing syntax information doesn't hide a
    // match.
    if (here.context == SyntaxContext::Unknown) return true;
    if (here.context != reference.context) return false;
    // An equal context isn't enough: depth, language and layer must agree as well, so two strings
    // at different depths count as different regions.
    return same_region(here, reference);
  };
}

}  // namespace editor_render
