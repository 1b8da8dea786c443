// Stepping through display rows when lines wrap: a line of display width t shows as
// max(1, ceil(t / columns)) rows (segments), and lines hidden by collapsed folds show none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "vessmer-text/src/document.hpp"

namespace fold {

struct DisplayStep {
  std::uint64_t line = 0;
  std::uint64_t segment = 0;
  std::uint64_t rows_left = 0;  // rows that could not be moved before the first or last line
  friend bool operator==(const DisplayStep&, const DisplayStep&) = default;
};

// Moves |delta| display rows from (line, segment), down for a positive delta. `hidden` holds
// the sorted, disjoint hidden line ranges (first and last line, inclusive).
DisplayStep step_display_rows(const vessmer_text::TextDocument& document,
                              std::span<const std::pair<std::uint64_t, std::uint64_t>> hidden,
                              std::size_t columns, std::uint64_t line, std::uint64_t segment,
                              std::int64_t delta);

}  // namespace fold
