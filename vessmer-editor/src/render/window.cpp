/*
 * Composes the whole editor window as an element tree from a const `EditorApp`; user input comes
 * back as messages, so nothing here changes state. `window_view` picks one of two compositions: a
 * host tab gets the reduced layout of `host_tab_window_view`, anything else is built inside out
 * from `main_column`, through the sidebar and menu bar, to a tracked background layer. Overlays
 * are stacked above that layer, and the dialog is handed back beside the stack. Hover help runs in
 * two steps: `hover_card` turns the pointer's place into a token and looks up its text, then
 * `hover_card_view` places the result at the pointer.
 */
#include "vessmer-editor/src/render/window.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/src/decimal.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/mouse_area.hpp"
#include "toolkit/src/space.hpp"
#include "toolkit/src/stack.hpp"
#include "toolkit/src/text_widget.hpp"
#include "vessmer-editor/src/app/app.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/pointer.hpp"
#include "vessmer-editor/src/render/color_picker.hpp"
#include "vessmer-editor/src/render/dialog_layer.hpp"
#include "vessmer-editor/src/render/document_pane.hpp"
#include "vessmer-editor/src/render/find_bar.hpp"
#include "vessmer-editor/src/render/menu_bar.hpp"
#include "vessmer-editor/src/render/start_page.hpp"
#include "vessmer-editor/src/render/status_bar.hpp"
#include "vessmer-editor/src/render/tab_strip.hpp"
#include "vessmer-editor/src/sidebar/sidebar_view.hpp"
#include "vessmer-text/src/machine/machine.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace editor_render {
namespace {

namespace m = editor_app::message;
using editor_app::EditorApp;
using editor_app::EditorMessage;
using toolkit::Length;

// The card's corner sits this far below the pointer, clear of the pointer's own picture.
constexpr float kCardBelowPointer = 18;

// "$d020" → 0xD020: hexadecimal digits of either case after an optional "+", at most 32 bits.
std::optional<std::uint32_t> dollar_address(std::string_view token) {
  if (!token.starts_with('$')) return std::nullopt;
  token.remove_prefix(1);
  if (token.starts_with('+')) token.remove_prefix(1);
  const std::optional<std::uint64_t> value = platform::parse_hex(token);
  // Nine significant digits, as in "$100000000", still parse into 64 bits, so the range test has
  // to come before the narrowing cast.
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Every failed lookup ends in no card: a token that is no dollar address, an unknown machine id, a
// machine without a register table, or an address that table doesn't name.
std::optional<HoverCard> register_card(const EditorApp& app, std::string_view token) {
  const auto address = dollar_address(token);
  if (!address) return std::nullopt;
  const auto* machine = vessmer_text::machine::by_id(app.machine);
  if (machine == nullptr || machine->register_at == nullptr) return std::nullopt;
  const auto* reg = machine->register_at(*address);
  if (reg == nullptr) return std::nullopt;
  char hex[16];
  // Pads to at least four digits, so "$fe" is titled "$00FE ". The longest case is "$", eight
  // digits, a space and the terminator, 11 bytes of the 16.
  std::snprintf(hex, sizeof hex, "$%04X ", *address);
  return HoverCard{hex + std::string(reg->name), {std::string(reg->description)}};
}

Element hover_card_view(const EditorApp& app, HoverCard card) {
  const float f = app.font_size;
  auto column = toolkit::column<EditorMessage>().spacing(2).push(
      toolkit::text(std::move(card.title))
          .size(std::max(0.85f * f, 10.0f))
          .color(theme::to_toolkit(app.theme.accent)));
  for (std::string& line : card.lines) {
    column.push(toolkit::text(std::move(line))
                    .size(std::max(0.75f * f, 9.0f))
                    .color(theme::to_toolkit(app.theme.fg)));
  }
  auto box = toolkit::container(std::move(column))
                 .padding(8)
                 .style(view_styles::dialog(app.theme.surface, app.theme.accent));
  // Two empty spaces push the box into place, since a stack layer starts at the window's corner: a
  // pointer at (200, 100) puts the box's corner at (200, 118). The clamps keep a negative pointer
  // coordinate from becoming a negative length.
  const toolkit::Point at = app.pointer_position;
  return toolkit::column<EditorMessage>(
      toolkit::space(Length::shrink(), Length::fixed(std::max(0.0f, at.y + kCardBelowPointer))),
      toolkit::row<EditorMessage>(
          toolkit::space(Length::fixed(std::max(0.0f, at.x)), Length::shrink()), std::move(box)));
}

// Moves anywhere are the window's pointer position, which drags, the ghost, the colour
// picker's anchor and the hover card read; it captures nothing.
Element tracked(Element content) {
  return toolkit::mouse_area<EditorMessage>(std::move(content))
      .on_move([](toolkit::Point p) -> EditorMessage { return m::PointerMoved{p}; })
      .on_exit(m::PanePointerLeft{});
}

// Filling both directions matters beyond the colour: the callers wrap this in `tracked`, so its
// size is the area in which pointer moves are reported.
Element filled(const EditorApp& app, Element content) {
  return toolkit::container(std::move(content))
      .width(Length::fill())
      .height(Length::fill())
      .background(theme::to_toolkit(app.theme.bg));
}

// Requires an active tab that holds a pane tree. `window_view` sends host tabs elsewhere before
// calling this.
Element main_column(const EditorApp& app) {
  const auto& tab = app.tabs.active_tab();
  const editor_app::PaneTree* tree = tab.content.tree();
  ZQM_INVARIANT(tree != nullptr, "focused pane");
  Element panes = editor_app::is_blank(app)
                      ? start_page_view(app.theme, hack_font(), start_page_content(app))
                      : pane_tree_view(app, *tree, tab.content.focused);
  // Only the panes' container fills the height; the bars around it keep their own, so opening the
  // find bar takes its room from the panes.
  auto column = toolkit::column<EditorMessage>(
      tab_strip_view(app),
      toolkit::container(std::move(panes)).width(Length::fill()).height(Length::fill()));
  if (app.find_bar) column.push(find_bar_view(app));
  column.push(status_bar_view(app));
  return std::move(column).width(Length::fill()).height(Length::fill());
}

// Without a workspace the main column passes through unchanged, with no divider to drag.
Element with_sidebar(const EditorApp& app, Element main) {
  if (!app.workspace) return main;
  const float s = editor_app::chrome_scale(app.font_size);
  auto divider = toolkit::container(toolkit::space(Length::shrink(), Length::fill()))
                     .width(Length::fixed(4 * s))
                     .height(Length::fill())
                     .background(theme::to_toolkit(app.theme.border));
  return toolkit::row<EditorMessage>(workspace_sidebar(app),
                                     toolkit::mouse_area<EditorMessage>(std::move(divider))
                                         .on_press(m::BeginSidebarResize{})
                                         .interaction(toolkit::Interaction::ResizingHorizontally),
                                     std::move(main))
      .height(Length::fill());
}

// The layers every composition shares above its pointer area, bottom to top.
// The open menu, the card under the pointer, the dragged tab's label and the colour picker,
// frontmost last.
std::vector<Element> overlays(const EditorApp& app, std::optional<Element> card) {
  std::vector<Element> shown;
  if (auto menu = editor_menu::dropdown_view(app)) shown.push_back(std::move(*menu));
  if (card) shown.push_back(std::move(*card));
  if (auto ghost = drag_ghost_view(app)) shown.push_back(std::move(*ghost));
  if (auto picker = color_picker_view(app)) shown.push_back(std::move(*picker));
  return shown;
}

void push_overlays(const EditorApp& app, toolkit::Stack<EditorMessage>& layers,
                   std::optional<Element> card) {
  for (Element& overlay : overlays(app, std::move(card))) layers.push(std::move(overlay));
}

}  // namespace

// Each test guards the steps after it, and any miss means no card. The result depends on the state
// alone, so it is worked out anew for each view.
std::optional<HoverCard> hover_card(const EditorApp& app) {
  if (editor_app::modal_owns_typing(app) || !app.pane_under_pointer) return std::nullopt;
  const editor_app::PointerPress& hover = *app.pane_under_pointer;
  if (app.rendered_panes.contains(hover.pane) || editor_app::active_host_tab(app))
    return std::nullopt;
  const editor_app::PaneTree* tree = app.tabs.active_tab().content.tree();
  // The hover record names a pane by id, which the active tab's tree may not contain; the null
  // result covers that.
  const editor_app::EditorPane* pane = tree ? panel::find_leaf(*tree, hover.pane) : nullptr;
  if (pane == nullptr) return std::nullopt;
  const auto found = app.documents.find(pane->document);
  // Byte documents have to be turned away here, because `text()` is dereferenced just below.
  if (found == app.documents.end() || found->second.is_bytes()) return std::nullopt;
  const vessmer_text::Language* language = editor_app::effective_language(found->second);
  if (language == nullptr) return std::nullopt;
  const vessmer_text::TextDocument& text = *found->second.text();

  const auto offset = render::text_cell_at_point(app, *pane, hover.x, hover.y);
  if (!offset) return std::nullopt;
  const auto span = text.span_at(*offset);
  if (!span) return std::nullopt;
  const auto position = text.offset_to_position(*offset);
  if (!position) return std::nullopt;
  const auto line = text.line_range(position->line);
  // A highlight span may run over several lines, so it is cut to the hovered one. With a span of
  // 30 to 50 and a line from 40 to 59, the token is 40 to 50. An empty cut gives no card.
  const std::uint64_t start = std::max<std::uint64_t>(span->start, line.start.value);
  const std::uint64_t end = std::min<std::uint64_t>(span->end, line.content_end.value);
  if (start >= end) return std::nullopt;
  const std::string token =
      text.rope()
          .slice({vessmer_text::CharOffset{start}, vessmer_text::CharOffset{end}})
          .to_string();

  // Numbers are settled before `word_help` is checked, so a language without word help still gets
  // register cards, and a number that names no register never falls through to word help.
  if (span->kind == vessmer_text::HighlightKind::Number) return register_card(app, token);
  if (language->word_help == nullptr) return std::nullopt;
  auto help = language->word_help(token, span->kind);
  if (!help) return std::nullopt;
  return HoverCard{std::move(help->title), std::move(help->lines)};
}

// Passes no hover card, as `hover_card` yields none while a host tab is active.
HostTabParts host_tab_parts(const EditorApp& app) {
  HostTabParts parts{tab_strip_view(app), std::nullopt, overlays(app, std::nullopt),
                     dialog_layer_view(app)};
  // The test is for presence, not content: an empty command line still shows its ":".
  if (app.host_command_line) {
    parts.command_line = Element(toolkit::text(":" + *app.host_command_line)
                                     .font(hack_font())
                                     .size(app.font_size)
                                     .color(theme::to_toolkit(app.theme.fg)));
  }
  return parts;
}

// The placeholder stands where the host's content goes; if it fills the height, as the one from
// `window_view` does, the command line sits at the bottom edge.
WindowView host_tab_window_view(const EditorApp& app, Element placeholder) {
  HostTabParts parts = host_tab_parts(app);
  auto column = toolkit::column<EditorMessage>(std::move(parts.tab_strip), std::move(placeholder));
  if (parts.command_line) column.push(std::move(*parts.command_line));
  auto layers = toolkit::stack<EditorMessage>(
      tracked(filled(app, std::move(column).width(Length::fill()).height(Length::fill()))));
  for (Element& overlay : parts.overlays) layers.push(std::move(overlay));
  return {std::move(layers).width(Length::fill()).height(Length::fill()), std::move(parts.dialog)};
}

WindowView window_view(const EditorApp& app) {
  const auto& tabs = app.tabs;
  if (tabs.active < tabs.tabs.size() && editor_app::active_host_tab(app)) {
    return host_tab_window_view(app, toolkit::space(Length::shrink(), Length::fill()));
  }
  Element body = with_sidebar(app, main_column(app));
  // The bar spans the whole window, above the sidebar too.
  if (app.show_menu_bar) {
    body = toolkit::column<EditorMessage>(editor_menu::menu_row_view(app), std::move(body))
               .width(Length::fill())
               .height(Length::fill());
  }
  // Tracking wraps the background layer alone; menus, card, ghost and picker are pushed above it
  // as separate layers.
  auto layers = toolkit::stack<EditorMessage>(tracked(filled(app, std::move(body))));
  std::optional<Element> card;
  if (auto shown = hover_card(app)) card = hover_card_view(app, std::move(*shown));
  push_overlays(app, layers, std::move(card));
  return {std::move(layers).width(Length::fill()).height(Length::fill()), dialog_layer_view(app)};
}

}  // namespace editor_render
