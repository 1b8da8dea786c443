/*
 * Turns keys into caret moves for the pane held by the EditContext. apply_motion dispatches for
 * Normal and Visual modes: a pending mark comes first, then named keys, then a pending g, then the
 * single-character table. The motion functions work out a target from the current caret and hand
 * it to set_caret, leaving the caret alone when there is no target; insert_motion writes the
 * selection itself. move_lines and move_display_rows pass over collapsed folds. Two-key commands
 * span two calls: the first sets a pending field in pane.vim, and the second receives it as a
 * parameter.
 */
#include "vessmer-editor/src/vim/motions.hpp"

#include <algorithm>

#include "vessmer-editor/src/vim/caret.hpp"
#include "vessmer-editor/src/vim/marks.hpp"

namespace vim {

using editor_app::EditContext;
using vessmer_text::CharOffset;
using vessmer_text::Motion;
using vessmer_text::TextPosition;

// For "a\tb" the starts are 0, 1 and 4 and the width is 5. An empty line gives no starts and width
// 0, which move_display_rows has to treat apart.
LineCells line_cells(std::string_view line) {
  LineCells cells;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    // UTF-8 continuation bytes add no entry, so starts has one element per code point and can be
    // indexed by a character column.
    if ((byte & 0xC0) == 0x80) continue;
    cells.starts.push_back(cells.width);
    cells.width = byte == '\t' ? (cells.width / 4 + 1) * 4 : cells.width + 1;
  }
  return cells;
}

namespace {

// Steps the line by |delta| lines that are not hidden in collapsed folds, stopping at the
// first and last line.
std::uint64_t step_visible_lines(const EditContext& context, std::uint64_t line,
                                 std::int64_t delta) {
  // Both ends of a hidden pair are inclusive. The single pass over the pairs relies on ascending
  // order: with (3,5) and (6,8) hidden, a step down from 2 goes 3, 6, 9, and the reverse pass up
  // from 9 goes 8, 5, 2.
  const auto& hidden = context.pane.folds.hidden;
  const std::uint64_t last = context.text().len_lines() - 1;
  // Negating after the cast to unsigned gives the right magnitude even for the smallest int64,
  // where negating the signed value would overflow.
  std::uint64_t steps =
      delta < 0 ? 0 - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);
  for (; steps > 0; --steps) {
    if (delta > 0) {
      std::uint64_t next = line + 1;
      for (const auto& [first, end] : hidden)
        if (next >= first && next <= end) next = end + 1;
      // When everything below is hidden, next ends up past the last line and the line reached so
      // far is kept.
      if (next > last) break;
      line = next;
    } else {
      if (line == 0) break;
      std::uint64_t previous = line - 1;
      bool blocked = false;
      for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
        if (previous >= it->first && previous <= it->second) {
          if (it->first == 0)
            blocked = true;
          else
            previous = it->first - 1;
        }
      }
      if (blocked) break;
      line = previous;
    }
  }
  return line;
}

std::size_t line_length(const vessmer_text::TextDocument& text, std::size_t line) {
  const auto range = text.line_range(line);
  return range.content_end - range.start;
}

void line_end_motion(const EditContext& context, std::uint64_t count) {
  const auto target = context.text().motion_target(context.pane.caret(), Motion::LineEnd, count);
  if (target) set_caret(context, target->offset);
}

}  // namespace

// Also serves Left, Right and LineStart, since the kind alone decides the target.
void word_motion(const EditContext& context, Motion kind, std::uint64_t count) {
  const auto target = context.text().motion_target(context.pane.caret(), kind, count);
  if (target) set_caret(context, target->offset);
}

// The column is taken afresh from the caret on each call and cut to the new line's length. From
// column 10 onto a 3-character line the target is column 3, and the next move starts from the
// caret placed there; no wished-for column is remembered.
void move_lines(const EditContext& context, std::int64_t delta) {
  const auto& text = context.text();
  const auto position = text.offset_to_position(context.pane.caret());
  if (!position) return;
  const std::uint64_t line = step_visible_lines(context, position->line, delta);
  if (line == position->line) return;
  const std::size_t column = std::min(position->column, line_length(text, line));
  const auto offset = text.position_to_offset({line, column});
  if (offset) set_caret(context, *offset);
}

// Keeps the caret's cell within its display row. With w = 10 and a caret at cell 17 of a 25-cell
// line, the segment is 1 and the cell within it 7; one row down aims at cell 27, which is cut to
// 25, the end of the line. Without a wrap width it moves by whole lines.
void move_display_rows(const EditContext& context, std::int64_t delta) {
  if (!context.wrap_columns || *context.wrap_columns == 0) return move_lines(context, delta);
  const std::uint64_t w = *context.wrap_columns;
  const auto& text = context.text();
  const auto position = text.offset_to_position(context.pane.caret());
  if (!position) return;
  const LineCells cells = line_cells(text.line_string(position->line));
  const std::uint64_t g =
      position->column < cells.starts.size() ? cells.starts[position->column] : cells.width;
  const std::uint64_t row_count = (cells.width + w - 1) / w;
  // A caret at the end of an exactly full line would land one row too far: width 20, w 10 and g 20
  // give 2, cut to 1. An empty line has row_count 0, so row_count - 1 would wrap and is avoided.
  const std::uint64_t segment = cells.width == 0 ? 0 : std::min(g / w, row_count - 1);
  const auto step =
      fold::step_display_rows(text, context.pane.folds.hidden, w, position->line, segment, delta);
  if (step.line == position->line && step.segment == segment) return;
  const LineCells target_cells = line_cells(text.line_string(step.line));
  const std::uint64_t target = std::min((g - segment * w) + step.segment * w, target_cells.width);
  std::size_t column = target_cells.starts.size();
  // Picks the first character that ends beyond the target cell, so a target inside a tab selects
  // the tab. If none does, column stays at the line's end.
  for (std::size_t i = 0; i < target_cells.starts.size(); ++i) {
    const std::uint64_t end =
        i + 1 < target_cells.starts.size() ? target_cells.starts[i + 1] : target_cells.width;
    if (end > target) {
      column = i;
      break;
    }
  }
  const auto offset = text.position_to_offset({step.line, column});
  if (offset) set_caret(context, *offset);
}

// Moves the caret and the top of the view by the same delta, each stopping on its own at the
// document's edges. Without wrapping the top is a whole line, so its segment goes back to 0.
void scroll_rows(const EditContext& context, std::int64_t delta) {
  auto& pane = context.pane;
  pane.row_offset = 0;
  if (context.wrap_columns && *context.wrap_columns > 0) {
    move_display_rows(context, delta);
    const auto top =
        fold::step_display_rows(context.text(), pane.folds.hidden, *context.wrap_columns,
                                pane.top_line, pane.top_segment, delta);
    pane.top_line = top.line;
    pane.top_segment = top.segment;
    return;
  }
  move_lines(context, delta);
  pane.top_line = step_visible_lines(context, pane.top_line, delta);
  pane.top_segment = 0;
}

// A count is a 1-based line number and overrides first_line: 5 goes to index 4, 0 to the first
// line, and 99 in a 10-line document to index 9. It stays optional because G without a count means
// the last line.
void go_to_line(const EditContext& context, std::optional<std::uint64_t> count, bool first_line) {
  const auto& text = context.text();
  const std::uint64_t last = text.len_lines() - 1;
  std::uint64_t line = first_line ? 0 : last;
  if (count) line = *count == 0 ? 0 : std::min(*count - 1, last);
  context.pane.vim.count.reset();
  set_caret(context, text.line_range(line).start);
}

// Returns true when the key is recognised, even if the caret could not move. It never clears
// pending_g or pending_mark in pane.vim, so the caller has to take them out before passing them
// in.
bool apply_motion(const EditContext& context, const toolkit::Key& key, std::string_view text,
                  toolkit::Modifiers modifiers, bool pending_g,
                  std::optional<MarkAction> pending_mark) {
  auto& keys = context.pane.vim;
  const bool block = context.pane.mode == kModeVisualBlock;
  const bool visual = is_visual(context.pane.mode);
  const bool letter = text.size() == 1 &&
                      ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
  // block_to_line_end keeps a block selection reaching to the line ends. Sideways motions and mark
  // jumps end it, while j and k leave it set.
  if (block) {
    static constexpr std::string_view kClears[] = {"h", "l", "b", "e", "w", "0"};
    const auto* named = key.as_named();
    if ((named && (*named == toolkit::NamedKey::Home || *named == toolkit::NamedKey::ArrowLeft ||
                   *named == toolkit::NamedKey::ArrowRight)) ||
        (!named && std::ranges::find(kClears, text) != std::end(kClears)) ||
        (pending_mark && *pending_mark != MarkAction::Set && letter))
      keys.block_to_line_end = false;
  }
  // Comes before the key tables so that m followed by w names mark w instead of moving a word. A
  // key that is not an ASCII letter falls through and acts as usual.
  if (pending_mark && letter) {
    mark_command(context, *pending_mark, text[0]);
    return true;
  }
  if (const auto* named = key.as_named()) {
    switch (*named) {
      case toolkit::NamedKey::ArrowDown:
        move_lines(context, 1);
        return true;
      case toolkit::NamedKey::ArrowUp:
        move_lines(context, -1);
        return true;
      case toolkit::NamedKey::ArrowLeft:
        word_motion(context, Motion::Left, 1);
        return true;
      case toolkit::NamedKey::ArrowRight:
        word_motion(context, Motion::Right, 1);
        return true;
      case toolkit::NamedKey::Home:
        word_motion(context, Motion::LineStart, 1);
        return true;
      case toolkit::NamedKey::End:
        line_end_motion(context, 1);
        if (block) keys.block_to_line_end = true;
        return true;
      default:
        return false;
    }
  }
  if (text.size() != 1) return false;
  // Only g, j and k complete a g; another character returns false instead of running as a plain
  // motion.
  if (pending_g) {
    if (text == "g") {
      go_to_line(context, keys.count, true);
      return true;
    }
    if (text == "j" || text == "k") {
      move_display_rows(context, text == "j" ? 1 : -1);
      return true;
    }
    return false;
  }
  switch (text[0]) {
    case 'h':
      word_motion(context, Motion::Left, 1);
      return true;
    case 'l':
      word_motion(context, Motion::Right, 1);
      return true;
    case 'j':
      move_lines(context, 1);
      return true;
    case 'k':
      move_lines(context, -1);
      return true;
    case '0':
      // With a count already begun, 0 is not a motion: in 10G it belongs to the number.
      if (keys.count) return false;
      word_motion(context, Motion::LineStart, 1);
      return true;
    case '$':
      line_end_motion(context, 1);
      if (block) keys.block_to_line_end = true;
      return true;
    case '4':
      // A 4 that arrives with Shift held acts as $ in a Visual mode, with the pending count; a
      // plain 4 is left to the caller.
      if (!visual || !modifiers.shift) return false;
      line_end_motion(context, take_count(context));
      if (block) keys.block_to_line_end = true;
      return true;
    case 'w':
      word_motion(context, Motion::WordForward, take_count(context));
      return true;
    case 'b':
      word_motion(context, Motion::WordBackward, take_count(context));
      return true;
    case 'e':
      word_motion(context, Motion::WordEnd, take_count(context));
      return true;
    case 'G':
      go_to_line(context, keys.count, false);
      return true;
    case 'g':
      keys.pending_g = true;
      return true;
    case 'n':
      search_next(context, true);
      return true;
    case 'N':
      search_next(context, false);
      return true;
    case 'm':
      keys.pending_mark = MarkAction::Set;
      return true;
    case '`':
      keys.pending_mark = MarkAction::JumpExact;
      return true;
    case '\'':
      keys.pending_mark = MarkAction::JumpLine;
      return true;
    default:
      return false;
  }
}

// Arrows, Home and End return true even at the document's edge, where nothing moves.
bool insert_motion(const EditContext& context, toolkit::NamedKey key) {
  const auto& text = context.text();
  const CharOffset caret = context.pane.caret();
  // Assigns an empty range instead of calling set_caret, and keeps the old selection if the range
  // check fails.
  auto collapse = [&](CharOffset target) {
    const CharOffset clamped = std::min(target, CharOffset{text.len_chars()});
    if (auto checked = text.check_range(clamped, clamped)) context.pane.selection = *checked;
  };
  auto motion = [&](Motion kind) {
    if (auto target = text.motion_target(caret, kind, 1)) collapse(target->offset);
  };
  switch (key) {
    case toolkit::NamedKey::ArrowLeft:
      motion(Motion::Left);
      return true;
    case toolkit::NamedKey::ArrowRight:
      motion(Motion::Right);
      return true;
    case toolkit::NamedKey::Home:
      motion(Motion::LineStart);
      return true;
    case toolkit::NamedKey::End:
      motion(Motion::LineEnd);
      return true;
    case toolkit::NamedKey::ArrowUp:
    case toolkit::NamedKey::ArrowDown: {
      const auto position = text.offset_to_position(caret);
      if (!position) return true;
      const bool down = key == toolkit::NamedKey::ArrowDown;
      if (down ? position->line + 1 >= text.len_lines() : position->line == 0) return true;
      const std::size_t line = down ? position->line + 1 : position->line - 1;
      const auto offset =
          text.position_to_offset({line, std::min(position->column, line_length(text, line))});
      if (offset) collapse(*offset);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vim
