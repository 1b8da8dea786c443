// The Visual Block rectangle (lines between anchor and caret, the character columns between
// theirs), its deletion and its column insert; indentation of lines; and the plain typing of
// Insert mode that a column insert records.
#pragma once

#include <cstdint>
#include <string_view>

#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/edit_context.hpp"

namespace vim {

struct Block {
  std::uint64_t first_line = 0;
  std::uint64_t last_line = 0;
  std::uint64_t left = 0;
  std::uint64_t right = 0;  // inclusive
  friend bool operator==(const Block&, const Block&) = default;
};

std::optional<Block> block_of(const editor_app::EditContext& context);

void delete_block(const editor_app::EditContext& context);
void start_column_insert(const editor_app::EditContext& context, bool append);
// Copies the typed text to the block's other lines, last line first.
void finish_column_insert(const editor_app::EditContext& context, const ColumnInsert& insert);

// Escape in Insert mode: applies the column insert, closes the edit group, Normal mode.
void leave_insert(const editor_app::EditContext& context);
// Text typed in Insert mode, inserted at the caret and recorded by an open column insert.
void insert_text(const editor_app::EditContext& context, std::string_view text);
// Backspace in Insert mode: the character before the caret, and the column insert's last.
void backspace(const editor_app::EditContext& context);

// The standard profile's typing into a block selection: the text goes on every line of the
// block at the right-most of the two columns, and the block moves right with it.
void type_into_block(const editor_app::EditContext& context, std::string_view text);

void indent_lines(const editor_app::EditContext& context, bool indent);

}  // namespace vim
