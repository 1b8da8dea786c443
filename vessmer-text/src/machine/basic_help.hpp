// Keyword documentation of Commodore BASIC V2: one table feeds both the reference page and
// the help card shown for a keyword under the pointer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/help_card.hpp"
#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text::basic_help {

struct KeywordDoc {
  std::string_view keyword;  // upper case
  std::string_view summary;
  std::string_view category;
};

std::span<const KeywordDoc> v2_keywords();

std::optional<HelpCard> help_v2(std::string_view word, HighlightKind kind);
const std::string& page_v2();

// Full Unicode upper-casing, as the keyword lookups of both BASIC references ask.
std::string keyword_upper(std::string_view word);

}  // namespace vessmer_text::basic_help
