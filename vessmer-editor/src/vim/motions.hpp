// Vim motions: by character, line, word, display row, page and document, and to a line
// number; and the key table that names them. Each places the caret by the caret rule, so in
// a Visual mode it extends the selection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-editor/src/fold/display_rows.hpp"
#include "vessmer-text/src/lines.hpp"

namespace vim {

// Where each character of a line starts in display cells (a tab reaches the next multiple
// of 4), and the line's whole width.
struct LineCells {
  std::vector<std::uint64_t> starts;
  std::uint64_t width = 0;
};
LineCells line_cells(std::string_view line);

void word_motion(const editor_app::EditContext& context, vessmer_text::Motion kind,
                 std::uint64_t count);
void move_lines(const editor_app::EditContext& context, std::int64_t delta);
void move_display_rows(const editor_app::EditContext& context, std::int64_t delta);
void scroll_rows(const editor_app::EditContext& context, std::int64_t delta);
void go_to_line(const editor_app::EditContext& context, std::optional<std::uint64_t> count,
                bool first_line);

// Performs the motion a key names in Normal or Visual mode; false when the key names none.
bool apply_motion(const editor_app::EditContext& context, const toolkit::Key& key,
                  std::string_view text, toolkit::Modifiers modifiers, bool pending_g,
                  std::optional<MarkAction> pending_mark);

// Insert mode's arrows, Home and End: move and collapse the selection.
bool insert_motion(const editor_app::EditContext& context, toolkit::NamedKey key);

}  // namespace vim
