// Vim marks, the search repeat of n and N, and the substitute command. Marks are per
// document, a letter each (a and A differ), kept where they were set: edits do not move them
// and every jump clamps them to the document.
#pragma once

#include <cstdint>
#include <string_view>

#include "vessmer-editor/src/app/key_state.hpp"
#include "vessmer-editor/src/edit_context.hpp"

namespace vim {

// m, ` or ' followed by a letter.
void mark_command(const editor_app::EditContext& context, MarkAction action, char letter);
void set_mark(const editor_app::EditContext& context, char letter);
void jump_to_mark(const editor_app::EditContext& context, char letter, bool line_wise);

// The next (or previous) occurrence of the last search text, wrapping around the document.
void search_next(const editor_app::EditContext& context, bool forward);

enum class LineScope : std::uint8_t { CaretLine = 0, Document = 1, VisualLines = 2 };

// `command` begins with "s/": s/pattern/replacement/flags.
void substitute(const editor_app::EditContext& context, std::string_view command, LineScope scope,
                bool force_global);

// The editor's one-line prompts, run by Enter with the prompt's text.
enum class PromptKind : std::uint8_t { GoToLine = 0, SetMark = 1, JumpToMark = 2 };
void run_prompt(const editor_app::EditContext& context, PromptKind kind, std::string_view text);

// Enter in the search prompt: the text becomes the last search, Normal mode, then n.
void run_search_prompt(const editor_app::EditContext& context, std::string_view text);

}  // namespace vim
