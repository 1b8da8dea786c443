// Word completion: Ctrl+P puts the nearest word of the document that continues the word
// before the caret in its place, each further press the next one back (going on with the
// words after the caret from the farthest), Ctrl+N walks the same circle the other way, and
// passing an end of the circle gives back what was typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "toolkit/src/keyboard.hpp"
#include "vessmer-editor/src/app/cycle.hpp"
#include "vessmer-editor/src/edit_context.hpp"

namespace complete {

// How far on each side of the caret a press looks for words, in characters.
inline constexpr std::size_t kWindowChars = 200000;

// Ctrl+N or Ctrl+P alone (under the Vim profile only in Insert mode); none for any other key.
std::optional<CompletionDirection> completion_key(const toolkit::Key& key,
                                                  toolkit::Modifiers modifiers, bool vim_profile,
                                                  std::uint8_t mode);

void complete_word(editor_app::EditContext& context, CompletionDirection direction);

}  // namespace complete
