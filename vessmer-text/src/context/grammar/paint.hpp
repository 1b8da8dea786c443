// Flattening overlapping capture spans into the painted runs of the requested ranges, and
// the precedence that also answers point lookups.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vessmer-text/src/context/grammar/highlight.hpp"

namespace vessmer_text::grammar {

// Escape 7, Comment 6, Function 5, Constant 4, Property 2, Variable 1, the rest 3.
int kind_rank(HighlightKind kind);

// The winner among spans covering one place, given in their order; nullptr for none.
const CaptureSpan* winner(std::span<const CaptureSpan* const> competitors);

std::expected<std::vector<HighlightSpan>, std::string> flatten_paint(
    std::span<const CaptureSpan> spans, std::span<const CharRange> ranges, Deadline deadline);

}  // namespace vessmer_text::grammar
