// What the editor knows about C beyond the grammar, as C is written for the Amiga with vbcc:
// the Amiga type names, the constant words, the vbcc extension keywords and their help, and
// the closing-bracket line test of the fold ranges.
#pragma once

#include <optional>
#include <string_view>

#include "vessmer-text/src/lang/help_card.hpp"
#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text::c {

// Exact, case-sensitive.
bool is_keyword(std::string_view word);
bool is_amiga_type(std::string_view word);
bool is_constant_word(std::string_view word);
bool is_extension_keyword(std::string_view word);

// Only for words coloured IllegalMnemonic or Keyword.
std::optional<HelpCard> extension_help(std::string_view word, HighlightKind kind);

// ")", "]" or "}" alone on the line, optionally followed by one ";" or ",".
std::optional<char> closing_line(std::string_view line);

}  // namespace vessmer_text::c
