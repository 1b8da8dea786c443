// Which highlight kind a capture name of a highlight query stands for, per language.
#pragma once

#include <string_view>

#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text::highlight {

// The language's override table first, then the general one; `HighlightKind::None` when
// neither names the capture or the grammar key is not one of ours. Names compare whole.
HighlightKind capture_kind(std::string_view grammar_key, std::string_view capture);

}  // namespace vessmer_text::highlight
