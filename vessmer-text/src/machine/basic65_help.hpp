// Keyword documentation of MEGA65 BASIC 65: one table feeds both the reference page and the
// help card shown for a keyword under the pointer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/help_card.hpp"
#include "vessmer-text/src/lang/spans.hpp"
#include "vessmer-text/src/machine/basic_help.hpp"

namespace vessmer_text::basic_help {

// In alphabetical (byte) order.
std::span<const KeywordDoc> basic65_keywords();
// The category names in the order the page lists them.
std::span<const std::string_view> basic65_categories();

std::optional<HelpCard> help_65(std::string_view word, HighlightKind kind);
// Built once on first use.
const std::string& page_65();

}  // namespace vessmer_text::basic_help
