/*
 * Edits rectangular blocks of text, repeats an insert down a column, and indents or outdents
 * lines. A column insert runs through several calls: start_column_insert opens a group and stores
 * a record in the pane's Vim state, insert_text and backspace edit the first line and mirror the
 * change in that record, and leave_insert repeats the recorded text on the other lines before
 * committing. Block loops run from the bottom line up, so edits do not shift the lines still to
 * come. Columns are in characters and are cut off at the end of short lines.
 */
#include "vessmer-editor/src/vim/block.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "vessmer-editor/src/vim/caret.hpp"

namespace vim {

using editor_app::EditContext;
using vessmer_text::CharOffset;

namespace {

std::size_t line_length(const vessmer_text::TextDocument& text, std::uint64_t line) {
  const auto range = text.line_range(line);
  return range.content_end - range.start;
}

// A column past the end gives the line's end, before its break: column 9 on a line of 4 characters
// is start + 4.
CharOffset at_column(const vessmer_text::TextDocument& text, std::uint64_t line,
                     std::uint64_t column) {
  return text.line_range(line).start + std::min<std::uint64_t>(column, line_length(text, line));
}

void set_normal(const EditContext& context) {
  context.pane.mode = static_cast<std::uint8_t>(VimMode::Normal);
}

// Pops bytes until a UTF-8 lead byte has gone, so a multi-byte character is never left half
// removed. Empty text stays empty.
void drop_last_char(std::string& text) {
  while (!text.empty()) {
    const bool lead = (static_cast<unsigned char>(text.back()) & 0xC0) != 0x80;
    text.pop_back();
    if (lead) return;
  }
}

}  // namespace

std::optional<Block> block_of(const EditContext& context) {
  const auto& text = context.text();
  const auto anchor = text.offset_to_position(context.pane.anchor());
  const auto caret = text.offset_to_position(context.pane.caret());
  if (!anchor || !caret) return std::nullopt;
  return Block{std::min(anchor->line, caret->line), std::max(anchor->line, caret->line),
               std::min(anchor->column, caret->column), std::max(anchor->column, caret->column)};
}

// Leaves the block mode even when the document is read-only, but then neither the text nor the
// register changes.
void delete_block(const EditContext& context) {
  const auto block = block_of(context);
  set_normal(context);
  if (context.document.read_only || !block) return;
  auto& text = context.text();
  // One slot per line, filled by index, restores top-to-bottom order although the loop runs
  // upwards. A line too short for the block keeps an empty slot, so the register text still has a
  // line for it.
  std::vector<std::string> pieces(block->last_line - block->first_line + 1);
  text.begin_group();
  for (std::uint64_t line = block->last_line + 1; line-- > block->first_line;) {
    const auto range = text.line_range(line);
    const std::uint64_t length = range.content_end - range.start;
    // The right column is inclusive, hence the + 1. For columns 2 to 4, a line of 10 characters
    // loses 3, a line of 4 loses 2, and a line of 2 is skipped by the next test.
    const std::uint64_t end = std::min(block->right + 1, length);
    if (block->left >= end) continue;
    const CharOffset from = range.start + block->left;
    const CharOffset to = range.start + end;
    pieces[line - block->first_line] = text.rope().slice({from, to}).to_string();
    (void)text.replace(from, to, "");
  }
  text.commit_pending();
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? "\n" : "") + pieces[i];
  context.registers.record(
      std::nullopt, vessmer_text::Append::No,
      vessmer_text::RegisterText::make(std::move(joined), vessmer_text::Shape::Characterwise));
  set_caret(context, at_column(text, block->first_line, block->left));
}

// Inserting uses the block's left column, and appending the one after its right column: columns 2
// to 4 give 2 or 5. The group opened here stays open while the user types, until leave_insert
// commits it.
void start_column_insert(const EditContext& context, bool append) {
  if (context.document.read_only) return;
  const auto block = block_of(context);
  if (!block) return;
  auto& keys = context.pane.vim;
  const bool to_line_end = append && keys.block_to_line_end;
  const std::uint64_t column = append ? block->right + 1 : block->left;
  auto& text = context.text();
  const CharOffset caret = to_line_end ? text.line_range(block->first_line).content_end
                                       : at_column(text, block->first_line, column);
  keys.column_insert =
      ColumnInsert{{}, block->first_line, block->last_line, column, append, to_line_end};
  context.pane.mode = static_cast<std::uint8_t>(VimMode::Insert);
  text.begin_group();
  set_caret(context, caret);
}

// The first line already holds the text from typing, so the loop stops just below it.
void finish_column_insert(const EditContext& context, const ColumnInsert& insert) {
  if (insert.text.empty() || insert.first_line == insert.last_line) return;
  auto& text = context.text();
  for (std::uint64_t line = insert.last_line; line > insert.first_line; --line) {
    // Typing or deleting may have changed the number of lines since the record was made, so lines
    // that no longer exist are skipped.
    if (line >= text.len_lines()) continue;
    const auto range = text.line_range(line);
    // Appending to line ends reaches lines of every length; at a fixed column, lines that end
    // before it are passed over.
    if (insert.to_line_end) {
      (void)text.replace(range.content_end, range.content_end, insert.text);
    } else if (range.content_end - range.start >= insert.column) {
      const CharOffset at = range.start + insert.column;
      (void)text.replace(at, at, insert.text);
    }
  }
  clamp_caret(context, true);
}

void leave_insert(const EditContext& context) {
  auto& keys = context.pane.vim;
  if (keys.column_insert) {
    // The record is moved out and cleared before the repeat, so no column insert is active while
    // it runs. The commit comes afterwards, so it takes in the repeated text too.
    const ColumnInsert insert = std::move(*keys.column_insert);
    keys.column_insert.reset();
    finish_column_insert(context, insert);
  }
  context.text().commit_pending();
  set_normal(context);
}

void insert_text(const EditContext& context, std::string_view typed) {
  if (context.document.read_only || typed.empty()) return;
  auto& text = context.text();
  const CharOffset caret = context.pane.caret();
  if (!text.replace(caret, caret, typed)) return;
  const std::size_t chars = static_cast<std::size_t>(std::ranges::count_if(
      typed, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  set_caret(context, caret + chars);
  // Recorded only after the document has accepted the edit, so refused text is not repeated on the
  // other lines.
  if (auto& insert = context.pane.vim.column_insert) insert->text += typed;
}

void backspace(const EditContext& context) {
  if (context.document.read_only) return;
  const CharOffset caret = context.pane.caret();
  if (caret.value == 0) return;
  if (!context.text().replace(caret - 1, caret, "")) return;
  set_caret(context, caret - 1);
  if (auto& insert = context.pane.vim.column_insert) drop_last_char(insert->text);
}

void type_into_block(const EditContext& context, std::string_view typed) {
  auto& pane = context.pane;
  if (context.document.read_only) {
    set_normal(context);
    set_caret(context, pane.caret());
    return;
  }
  const auto block = block_of(context);
  if (!block || typed.empty()) return;
  auto& text = context.text();
  // These can be used unchecked because block_of has just resolved the same two offsets. They are
  // looked up again because a Block does not tell which corner is the anchor.
  const auto anchor = text.offset_to_position(pane.anchor());
  const auto caret = text.offset_to_position(pane.caret());
  const std::uint64_t column = std::max(anchor->column, caret->column);
  text.begin_group();
  for (std::uint64_t line = block->last_line + 1; line-- > block->first_line;) {
    const auto range = text.line_range(line);
    if (range.content_end - range.start < column) continue;
    (void)text.replace(range.start + column, range.start + column, typed);
  }
  text.commit_pending();
  const std::size_t chars = static_cast<std::size_t>(std::ranges::count_if(
      typed, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  // Each end moves right by the typed length on its own line, so the next character typed goes in
  // after this one.
  const CharOffset new_anchor = at_column(text, anchor->line, anchor->column + chars);
  const CharOffset new_caret = at_column(text, caret->line, caret->column + chars);
  if (auto checked = text.check_range(new_anchor, new_caret)) pane.selection = *checked;
}

void indent_lines(const EditContext& context, bool indent) {
  if (context.document.read_only) return;
  auto& text = context.text();
  auto& pane = context.pane;
  const std::string spaces(context.indent_width, ' ');
  // With nothing selected, indenting puts spaces at the caret, not at the line's start. Outdenting
  // a bare caret goes on to the loop below and treats its line.
  if (indent && pane.anchor() == pane.caret()) {
    const CharOffset caret = pane.caret();
    text.begin_group();
    const auto inserted = text.replace(caret, caret, spaces);
    text.commit_pending();
    if (!inserted) return;
    if (auto checked = text.check_range(caret + spaces.size(), caret + spaces.size()))
      pane.selection = *checked;
    return;
  }
  const auto start = text.offset_to_position(std::min(pane.anchor(), pane.caret()));
  const auto end = text.offset_to_position(std::max(pane.anchor(), pane.caret()));
  if (!start || !end) return;
  text.begin_group();
  for (std::size_t line = end->line + 1; line-- > start->line;) {
    const auto range = text.line_range(line);
    if (indent) {
      // Empty lines are not indented, which keeps them free of trailing spaces.
      if (range.content_end > range.start) (void)text.replace(range.start, range.start, spaces);
      continue;
    }
    const std::string content = text.line_string(line);
    std::size_t blanks = 0;
    // Removes at most one indent of leading spaces and stops at a tab: with width 4, six spaces
    // lose 4, and two spaces before a tab lose 2.
    while (blanks < content.size() && blanks < context.indent_width && content[blanks] == ' ')
      ++blanks;
    if (blanks > 0) (void)text.replace(range.start, range.start + blanks, "");
  }
  text.commit_pending();
  // Both ends keep their old column numbers, limited to the new line lengths. The anchor goes to
  // the upper end and the caret to the lower.
  const CharOffset anchor = at_column(text, start->line, start->column);
  const CharOffset caret = at_column(text, end->line, end->column);
  if (auto checked = text.check_range(anchor, caret)) pane.selection = *checked;
}

}  // namespace vim
