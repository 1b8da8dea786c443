// Vim's editing commands: delete, change and yank over motions, word objects, whole lines
// and Visual selections; x, r, p and P; the commands that enter Insert mode. Each edits
// through the text document, fills the unnamed register with what it took and places the
// caret by the caret rule. Nothing edits a read-only document; yank still works there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/edit_context.hpp"
#include "vessmer-text/src/lines.hpp"

namespace vim {

// End exclusive; a range with start >= end does nothing.
struct OperatorRange {
  vessmer_text::CharOffset start;
  vessmer_text::CharOffset end;
  bool line_wise = false;
  friend bool operator==(const OperatorRange&, const OperatorRange&) = default;
};

// An operator completed by $, 0, b, e, w or the same operator again. `count_before` is the
// count typed before the operator (0 for none); the pending count is the one typed after.
void operator_motion(const editor_app::EditContext& context, Operator op,
                     std::uint64_t count_before, std::string_view motion);
void operator_word(const editor_app::EditContext& context, Operator op, vessmer_text::Motion kind,
                   std::uint64_t count, bool inclusive);
// `which` is "a" or "i"; only "w" completes the object.
void text_object_operator(const editor_app::EditContext& context, Operator op,
                          std::uint64_t count_before, char which, std::string_view object);
void operator_text_object(const editor_app::EditContext& context, Operator op,
                          vessmer_text::TextObject kind, std::uint64_t count);
void apply_operator(const editor_app::EditContext& context, OperatorRange range, Operator op);

std::optional<OperatorRange> visual_range(const editor_app::EditorPane& pane,
                                          const vessmer_text::TextDocument& document);
void operator_visual(const editor_app::EditContext& context, Operator op);

void delete_chars(const editor_app::EditContext& context, std::uint64_t count);
void replace_chars(const editor_app::EditContext& context, std::string_view character,
                   std::uint64_t count);
void paste(const editor_app::EditContext& context, bool after, std::uint64_t count);

// Insert mode at the caret (i); false in a read-only document.
bool enter_insert(const editor_app::EditContext& context);
void append_after_caret(const editor_app::EditContext& context);
void insert_at_line_edge(const editor_app::EditContext& context, bool line_end);
void open_line(const editor_app::EditContext& context, bool below, bool always_number);
std::string open_line_indent(const vessmer_text::TextDocument& document, std::uint64_t indent_width,
                             vessmer_text::CharOffset caret, bool below);
// The BASIC number prefix of the line o or O opens; a refusal goes to the status line.
std::string open_line_number(const editor_app::EditContext& context, bool below,
                             bool always_number);

}  // namespace vim
