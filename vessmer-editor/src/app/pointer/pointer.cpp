/*
 * Turns pointer positions into text or byte offsets and uses them to place carets, extend
 * selections, scroll and resize the sidebar. PanePointerMoved stores the position in
 * pane_under_pointer; a left press takes it from there, focuses the pane and records the press,
 * and later moves or scroll ticks extend the selection from the pane's anchor. A left release ends
 * the selection, strip and sidebar drags alike. Hit tests return nothing when the layout sizes are
 * not positive, so callers must handle an empty result.
 */
#include "vessmer-editor/src/app/pointer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/src/invariant.hpp"
#include "vessmer-editor/src/app/caret_scroll.hpp"
#include "vessmer-editor/src/app/close_guard.hpp"
#include "vessmer-editor/src/app/geometry.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/app/keys/vim_grammar.hpp"
#include "vessmer-editor/src/app/keys/vim_modes.hpp"
#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/messages/strip_messages.hpp"
#include "vessmer-editor/src/app/rows.hpp"
#include "vessmer-editor/src/app_scroll/wheel_scroll.hpp"
#include "zqm-core/src/hex.hpp"

namespace {

using editor_app::EditorApp;
using editor_app::EditorPane;
using vessmer_text::CharOffset;

// Zero has one digit, since the count starts at 1; 1000 is divided three times and gives 4.
std::size_t decimal_digits(std::size_t n) {
  std::size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Whole cells of a non-negative pixel distance, saturating; NaN counts as 0.
std::size_t whole_cells(float value) {
  if (!(value > 0)) return 0;
  // The limit is tested before the cast, because converting a float too large for the integer type
  // is undefined behaviour.
  if (value >= static_cast<float>(std::numeric_limits<std::size_t>::max()))
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(value);
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
  // The test subtracts instead of adding, so it cannot overflow itself.
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

// The character index of `line` whose display cells hold column `target`; the line's length
// when none does.
std::size_t column_holding(std::string_view line, std::size_t target) {
  std::size_t cells = 0;
  std::size_t index = 0;
  for (std::size_t i = 0; i < line.size(); ++index) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // A tab fills up to the next tab stop. With a kTabStop of 4, the tab in "a\tb" covers columns
    // 1 to 3, so target 3 gives index 1 and target 4 gives index 2, the "b".
    cells += c == '\t' ? editor_app::kTabStop - cells % editor_app::kTabStop : 1;
    if (cells > target) return index;
    // The lead byte gives the length of the UTF-8 sequence, 3 bytes for 0xE2, so `i` steps by
    // bytes while `index` counts characters. Apart from tabs, each character counts as one cell.
    i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  }
  return index;
}

}  // namespace

namespace render {

namespace {

// `exact`: nothing over the gutter or past the last row instead of the nearest text.
std::optional<CharOffset> position_at(const EditorApp& app, const EditorPane& pane, float x,
                                      float y, bool nearest, bool exact) {
  const auto found = app.documents.find(pane.document);
  if (found == app.documents.end()) return std::nullopt;
  const vessmer_text::TextDocument* text = found->second.text();
  ZQM_INVARIANT(text != nullptr, editor_app::kTextOnlyForBytes);
  const float height = app.line_height;
  const float cell = app.cell_width;
  // Both sizes are divisors below. The negated tests also turn away NaN.
  if (!(height > 0) || !(cell > 0)) return std::nullopt;

  // The text starts 8 pixels down, and row_offset adds the part of the first row that is scrolled
  // away. With rows of 20 and no offset, y = 50 gives 42 / 20, which is row 2.
  const float from_top = y - 8 + pane.row_offset;
  if (!(from_top >= 0)) return std::nullopt;
  const auto rows = editor_app::pane_rows_layout(app, pane);
  const std::size_t at = whole_cells(from_top / height);
  // An exact hit needs a laid-out row that belongs to a line of the text; otherwise the nearest
  // row is used below.
  if (exact && (at >= rows.size() || rows[at].line >= text->len_lines())) return std::nullopt;
  // This last line is the fallback for an empty layout. The inner max keeps the subtraction from
  // wrapping at zero lines.
  editor_app::DisplayRow row{std::max<std::size_t>(text->len_lines(), 1) - 1, 0};
  if (!rows.empty()) row = rows[std::min(at, rows.size() - 1)];

  const std::string line = text->line_string(row.line);
  std::size_t first_column = pane.hscroll;
  if (app.wrap) {
    const std::size_t columns = std::max<std::size_t>(editor_app::pane_text_columns(app, pane), 1);
    const std::size_t width = editor_app::display_width(line);
    const std::size_t last = width == 0 ? 0 : (width + columns - 1) / columns - 1;
    first_column = columns * std::min(row.segment, last);
  }

  // The gutter is as wide as the largest line number plus 6 cells, so 120 lines give 9, and a diff
  // pane has one more. This has to agree with the drawn gutter, or clicks land on the wrong
  // column.
  std::size_t gutter = decimal_digits(std::max<std::size_t>(text->len_lines(), 1)) + 6;
  if (pane.diff) ++gutter;
  const float from_left = x - 8 - static_cast<float>(gutter) * cell;
  if (exact && !(from_left >= 0)) return std::nullopt;
  // A point over the gutter that is not an exact hit counts as the first visible column.
  std::size_t target = first_column;
  if (from_left > 0) {
    const float cells = from_left / cell;
    // At 2.6 cells the nearest boundary is 3, while the cell that holds the point is 2.
    target = saturating_add(first_column, whole_cells(nearest ? std::round(cells) : cells));
  }
  // A target past the end of the line becomes the line's length, so a click to the right of the
  // text lands at its end.
  const std::size_t column = column_holding(line, target);
  const auto offset = text->position_to_offset({row.line, column});
  if (!offset) return std::nullopt;
  return *offset;
}

}  // namespace

std::optional<CharOffset> text_position_at_point(const EditorApp& app, const EditorPane& pane,
                                                 float x, float y, bool nearest) {
  return position_at(app, pane, x, y, nearest, false);
}

std::optional<CharOffset> text_cell_at_point(const EditorApp& app, const EditorPane& pane, float x,
                                             float y) {
  return position_at(app, pane, x, y, false, true);
}

}  // namespace render

namespace editor_render {

std::optional<std::size_t> byte_pane_hit(const EditorApp& app, const EditorPane& pane, float x,
                                         float y) {
  const auto found = app.documents.find(pane.document);
  if (found == app.documents.end()) return std::nullopt;
  const auto* bytes = std::get_if<editor_app::ByteContent>(&found->second.content);
  if (bytes == nullptr) return std::nullopt;
  const std::size_t length = bytes->bytes.size();
  const float height = app.line_height;
  // The cell width is scaled from the app's font size to the byte pane's: 8 pixels at size 16
  // become 6 at size 12. The font size is checked first because it divides.
  const float cell = app.font_size > 0
                         ? app.cell_width * editor_app::byte_font_size(app, pane) / app.font_size
                         : 0;
  if (!(height > 0) || !(cell > 0)) return std::nullopt;

  const float from_top = y - 8 + pane.row_offset;
  if (!(from_top >= 0)) return std::nullopt;
  const std::size_t per_row = editor_app::bytes_per_row(app, pane);
  // top_line counts byte rows here, so it is added to the row within the view.
  const std::size_t row = saturating_add(whole_cells(from_top / height), pane.top_line);
  // The row count is rounded up without an addition that could overflow: 100 bytes at 16 per row
  // make 7 rows. Empty content has no rows, so nothing is hit. Passing this test also keeps the
  // multiplication below in range.
  if (row >= length / per_row + (length % per_row != 0 ? 1 : 0)) return std::nullopt;
  const float from_left = x - 8;
  if (!(from_left >= 0)) return std::nullopt;
  const hex::RowLayout layout{hex::offset_width(length), static_cast<std::uint16_t>(per_row)};
  const auto within = hex::byte_at_column(layout, whole_cells(from_left / cell));
  if (!within) return std::nullopt;
  const std::size_t offset = row * per_row + *within;
  // The last row may be partly filled: with 100 bytes at 16 per row, cell 4 of row 6 would be byte
  // 100, which does not exist.
  if (offset >= length) return std::nullopt;
  return offset;
}

std::optional<CharOffset> selection_offset_at_point(const EditorApp& app, const EditorPane& pane,
                                                    float x, float y) {
  const auto under = render::text_position_at_point(app, pane, x, y, false);
  if (!under) return std::nullopt;
  const auto* text = app.documents.at(pane.document).text();
  ZQM_INVARIANT(text != nullptr, editor_app::kTextOnlyForBytes);
  // With the anchor at 3 and the pointer on character 7, the end is 8 and the selection covers 7.
  // On character 2, before the anchor, the end stays 2. At the end of the text there is no
  // character left to cover.
  if (*under >= pane.anchor() && under->value < text->len_chars()) return *under + 1;
  return under;
}

}  // namespace editor_render

namespace editor_app {
namespace {

PaneTree* active_tree(EditorApp& app) {
  if (active_host_tab(app)) return nullptr;
  return app.tabs.active_tab_mut().content.tree();
}

// Puts the pane's caret at `caret` (clamped to the text) and its anchor at `anchor`.
void select(EditorPane& pane, const vessmer_text::TextDocument& text, CharOffset anchor,
            CharOffset caret) {
  const CharOffset length{text.len_chars()};
  // Anchor and caret keep their order, so a backward selection has its caret before its anchor.
  pane.selection = *text.check_range(std::min(anchor, length), std::min(caret, length));
}

void left_press(EditorApp& app) {
  app.sidebar_focused = false;
  // A bar that holds the keyboard without a drop-down lets go at a click anywhere, so the
  // keys after it reach what was clicked. A press on a title has already opened its menu.
  if (std::holds_alternative<menu::TitleFocused>(app.menu)) app.menu = menu::Closed{};
  const auto under = app.pane_under_pointer;
  // The press uses up the stored position; the next PanePointerMoved puts one back.
  app.pane_under_pointer.reset();
  // A rendered page takes no caret, so a press there starts no selection drag.
  if (!under || app.rendered_panes.contains(under->pane)) return;
  PaneTree* tree = active_tree(app);
  EditorPane* pane = tree == nullptr ? nullptr : panel::find_leaf(*tree, under->pane);
  if (pane == nullptr) return;
  // The focus moves before the caret does, because scroll_caret_into_view is told no pane.
  app.tabs.active_tab_mut().content.focused = pane->id;
  EditorDocument& document = app.documents.at(pane->document);

  app.press_offset.reset();
  if (document.is_bytes()) {
    // A press between the byte cells leaves the byte caret where it was, though the pane still
    // takes the focus.
    if (const auto byte = editor_render::byte_pane_hit(app, *pane, under->x, under->y)) {
      pane->byte_caret = *byte;
      scroll_caret_into_view(app);
    }
  } else {
    // This keeps the cell that was hit, while the caret goes to the nearest boundary: a press 2.7
    // cells into a line of single-cell characters stores 2 and puts the caret at 3.
    // PanePointerMoved compares against the cell to tell a click from a drag.
    app.press_offset = render::text_position_at_point(app, *pane, under->x, under->y, false);
    if (const auto offset = render::text_position_at_point(app, *pane, under->x, under->y, true)) {
      // A plain press ends a Visual mode, and the selection collapses to the pressed place.
      if (vim::is_visual(pane->mode)) pane->mode = kModeNormal;
      select(*pane, *document.text(), *offset, *offset);
      if (app.modifiers.control) go_to_definition(app, *offset);
    }
    if (app.keymap_profile == 0) document.text()->commit_pending();
  }
  app.drag_selecting = true;
  // The press remembers its pane and position, so that drag_scroll_tick can go on extending when
  // no further move arrives.
  app.pointer_press = PointerPress{pane->id, under->x, under->y};
  app.drag_pointer_y = under->y;
  // Fresh key state drops a half-typed command, so it does not act on the newly placed caret.
  pane->vim = vim::KeyState{};
}

// Runs for each left release, wherever the press began, so a drag cannot outlive the button.
// Clearing state that was never set does no harm.
void left_release(EditorApp& app) {
  app.drag_selecting = false;
  app.pointer_press.reset();
  app.drag_pointer_y.reset();
  app.press_offset.reset();
  (void)end_strip_drag(app);
  app.sidebar_resize.reset();
}

// The widest of the lines a text pane shows, in display columns.
std::size_t widest_shown_line(const EditorApp& app, const EditorPane& pane,
                              const vessmer_text::TextDocument& text) {
  std::size_t widest = 0;
  std::size_t last_line = std::numeric_limits<std::size_t>::max();
  for (const DisplayRow& row : pane_rows_layout(app, pane)) {
    // Rows wrapped from one line follow each other, so comparing with the previous row is enough
    // to measure the line once. The starting value of last_line stands for no line.
    if (row.line == last_line) continue;
    last_line = row.line;
    widest = std::max(widest, display_width(text.line_string(row.line)));
  }
  return widest;
}

void wheel(EditorApp& app, const toolkit::ScrollDelta& delta) {
  // A rendered page's scroll offset arrives through PageScrolled, so the wheel over it must not
  // move the focused pane as well.
  if (app.pane_under_pointer && app.rendered_panes.contains(app.pane_under_pointer->pane)) return;
  if (active_host_tab(app)) return;

  // A delta in lines counts directly as columns, and one in pixels is divided by the cell width.
  // Without a cell width there is no sideways movement.
  const float columns = delta.unit == toolkit::ScrollDelta::Unit::Lines ? delta.x
                        : app.cell_width > 0                            ? delta.x / app.cell_width
                                                                        : 0.0f;
  long step = 0;
  if (columns != 0 && std::isfinite(columns)) {
    // The fraction left from the other direction is dropped, so turning round responds at once.
    if ((app.wheel_columns_left < 0) != (columns < 0)) app.wheel_columns_left = 0;
    const float sum = app.wheel_columns_left + columns;
    // Fractions are saved up until they make a whole column: three deltas of 0.4 give steps of 0,
    // 0 and 1, and about 0.2 stays for the next one.
    const float whole = std::trunc(sum);
    // The clamp keeps the value within what a long can hold, since an oversized conversion is
    // undefined.
    step = static_cast<long>(std::clamp(whole, -1e9f, 1e9f));
    app.wheel_columns_left = sum - whole;
  }

  if (delta.y != 0) {
    if (delta.unit == toolkit::ScrollDelta::Unit::Pixels) {
      // Pixel deltas are applied directly, so a glide still running is stopped first and does not
      // add to them.
      stop_wheel_glide(app);
      scroll_focused_by(app, delta.y);
    } else {
      wheel_scroll_input(app, app.tabs.active_tab().content.focused, delta);
    }
  }

  EditorPane& pane = focused_leaf_mut(app);
  const auto* text = focused_document(app).text();
  // A byte pane has no sideways scroll, so it is done after the vertical part.
  if (text == nullptr) return;
  if (!app.wrap) {
    const std::size_t shown = pane_text_columns(app, pane);
    // This is measured after the vertical scroll. Even with a step of 0, the clamp below pulls
    // hscroll back when the lines now shown are shorter.
    const std::size_t widest = widest_shown_line(app, pane, *text);
    // With the widest line at 120 and 80 columns shown, hscroll may reach 40. A positive step
    // lowers it, towards the start of the lines.
    const long limit = static_cast<long>(widest > shown ? widest - shown : 0);
    const long moved = static_cast<long>(pane.hscroll) - step;
    pane.hscroll = static_cast<std::size_t>(std::clamp(moved, 0L, limit));
  }
  follow_comparison_scroll(app);
}

// Moves the focused pane's caret to `target` and keeps its anchor, both clamped to the text.
void extend_drag_selection(EditorApp& app, CharOffset target) {
  enter_visual_for_drag(app);
  EditorPane& pane = focused_leaf_mut(app);
  select(pane, *focused_document(app).text(), pane.anchor(), target);
}

}  // namespace

void enter_visual_for_drag(EditorApp& app) {
  // Only keymap profile 1 has Visual modes to enter; in other profiles the selection alone shows
  // the drag.
  if (app.keymap_profile != 1 || active_host_tab(app)) return;
  enter_visual_mode(app);
}

void drag_scroll_tick(EditorApp& app) {
  const float amount = drag_scroll_speed(app);
  if (amount == 0 || !app.pointer_press || active_host_tab(app)) return;
  // When the focus has moved since the press, the tick stops here, because scrolling and selecting
  // would act on another pane.
  if (app.tabs.active_tab().content.focused != app.pointer_press->pane) return;
  // The amount is positive past the bottom edge, where the pane moves towards the end.
  scroll_focused_by(app, -amount);

  const EditorPane& pane = focused_leaf(app);
  // A byte pane scrolls but has no text selection to extend.
  if (focused_document(app).text() == nullptr) return;
  const float top = 8;
  // One pixel is taken off so that the point stays inside the last row: 10 rows of 20 end at 207,
  // which is still row 9 when row_offset is 0.
  const float bottom = static_cast<float>(pane.visible_rows) * app.line_height + 8 - 1;
  // A pane without a visible row has no text area to hold the pointer in.
  if (!(bottom >= top)) return;
  const float y = std::clamp(app.pointer_press->y, top, bottom);
  // The lookup comes after the scroll, so the held pointer meets the newly shown text and the
  // selection grows with each tick.
  const auto target = render::text_position_at_point(app, pane, app.pointer_press->x, y, true);
  if (target) extend_drag_selection(app, *target);
}

Task pointer_window_event(EditorApp& app, const toolkit::Event& event) {
  if (const auto* press = toolkit::event_as<toolkit::mouse::ButtonPressed>(event)) {
    if (press->button == toolkit::MouseButton::Left) left_press(app);
  } else if (const auto* release = toolkit::event_as<toolkit::mouse::ButtonReleased>(event)) {
    if (release->button == toolkit::MouseButton::Left) left_release(app);
  } else if (const auto* scrolled = toolkit::event_as<toolkit::mouse::WheelScrolled>(event)) {
    wheel(app, scrolled->delta);
  } else if (toolkit::event_as<toolkit::mouse::CursorLeft>(event)) {
    // Without a stored position, a press before the pointer returns to a pane places no caret.
    app.pane_under_pointer.reset();
  } else if (toolkit::event_as<toolkit::window::Opened>(event)) {
    // A restored session with more tabs than fit shows its active one.
    app.tabs.reveal_pending = true;
  } else if (const auto* resized = toolkit::event_as<toolkit::window::Resized>(event)) {
    set_window_size(app, resized->size.width, resized->size.height);
  } else if (toolkit::event_as<toolkit::window::CloseRequested>(event)) {
    // The question when unsaved work is shown, else the running-save guard.
    return request_window_close(app, false);
  } else if (toolkit::event_as<toolkit::window::Focused>(event)) {
    app.window_focused = true;
    // Files may have changed while another window was in front, so the documents are reloaded on
    // return.
    reload_documents(app);
  } else if (toolkit::event_as<toolkit::window::Unfocused>(event)) {
    app.window_focused = false;
    // A key released while the window had no focus never reports it.
    app.modifiers = {};
    persist_config(app);
  }
  return Task::none();
}

}  // namespace editor_app

namespace editor_app::arms {

Task handle(EditorApp& app, message::PanePointerMoved& x) {
  // The position is stored even without a drag, because left_press and wheel read it later.
  app.pane_under_pointer = PointerPress{x.pane, x.position.x, x.position.y};
  if (!app.drag_selecting || app.rendered_panes.contains(x.pane)) return Task::none();
  PaneTree* tree = active_tree(app);
  const EditorPane* pane = tree == nullptr ? nullptr : panel::find_leaf(*tree, x.pane);
  if (pane == nullptr || app.documents.at(pane->document).text() == nullptr) return Task::none();
  // The press position follows the pointer only inside the pane where it began, since the
  // coordinates are relative to that pane.
  if (app.pointer_press && app.pointer_press->pane == x.pane) {
    app.pointer_press->x = x.position.x;
    app.pointer_press->y = x.position.y;
    app.drag_pointer_y = x.position.y;
  }
  const EditorPane& focused = focused_leaf(app);
  // A drag that wanders over another pane does not extend the selection there.
  if (focused.id != pane->id) return Task::none();

  const auto cell = render::text_position_at_point(app, *pane, x.position.x, x.position.y, false);
  if (!cell) return Task::none();
  // A click only starts selecting once the pointer leaves the cell it landed on.
  if (app.press_offset == cell && focused.caret() == focused.anchor() &&
      !vim::is_visual(focused.mode))
    return Task::none();
  // Profile 1 puts the caret on the nearest boundary; the others use the cell under the pointer,
  // and a forward drag includes it.
  const auto target =
      app.keymap_profile == 1
          ? render::text_position_at_point(app, *pane, x.position.x, x.position.y, true)
          : editor_render::selection_offset_at_point(app, *pane, x.position.x, x.position.y);
  if (!target) return Task::none();
  extend_drag_selection(app, *target);
  scroll_caret_into_view(app);
  return Task::none();
}

Task handle(EditorApp& app, message::PointerMoved& x) {
  // The position is kept before any return, because BeginSidebarResize takes it as the start of
  // its drag.
  app.pointer_position = x.position;
  if (!app.sidebar_resize || !app.workspace) return Task::none();
  const auto [start_x, start_width] = *app.sidebar_resize;
  // The width is worked out from the start of the drag, not from the last move, so clamping adds
  // up no error. Starting at x 300 with width 260, a pointer at 350 gives 310.
  float width = start_width + (x.position.x - start_x);
  // This must come before the clamp, which would let NaN through.
  if (!std::isfinite(width)) width = kSidebarDefaultWidth;
  width = std::clamp(width, kSidebarMinWidth, kSidebarMaxWidth);
  // Only a real change of width marks the layout as changed, so moves beyond either limit do not.
  if (std::abs(width - app.workspace->explorer_width) > std::numeric_limits<float>::epsilon()) {
    app.workspace->explorer_width = width;
    app.layout_changed = true;
  }
  recompute_rows(app);
  return Task::none();
}

Task handle(EditorApp& app, message::PanePointerLeft&) {
  app.pane_under_pointer.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::BeginSidebarResize&) {
  // The start position and width are saved together as the base for each later move. With no
  // workspace there is no width to change.
  if (app.workspace)
    app.sidebar_resize = std::pair{app.pointer_position.x, app.workspace->explorer_width};
  return Task::none();
}

Task handle(EditorApp& app, message::EndSidebarResize&) {
  app.sidebar_resize.reset();
  return Task::none();
}

Task handle(EditorApp& app, message::DragScrollTick&) {
  drag_scroll_tick(app);
  return Task::none();
}

Task handle(EditorApp& app, message::PageScrolled& x) {
  // Offsets are kept only for rendered panes and finite values, and forget_closed_panes drops them
  // once the pane is gone.
  if (app.rendered_panes.contains(x.pane) && std::isfinite(x.offset))
    app.preview_offsets[x.pane] = x.offset;
  return Task::none();
}

}  // namespace editor_app::arms
