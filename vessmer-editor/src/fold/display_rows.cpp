/*
 * Walks a position of line and segment up or down by display rows, taking several rows at once
 * inside a wrapped line and one row for each change of line. Hidden ranges are jumped over without
 * using up rows. The walk ends when the rows are spent or the document ends, and what is left is
 * reported.
 */
#include "vessmer-editor/src/fold/display_rows.hpp"

#include <algorithm>

#include "vessmer-editor/src/app/rows.hpp"

namespace fold {
namespace {

using Hidden = std::pair<std::uint64_t, std::uint64_t>;

const Hidden* hidden_range_of(std::span<const Hidden> hidden, std::uint64_t line) {
  auto after = std::upper_bound(hidden.begin(), hidden.end(), line,
                                [](std::uint64_t l, const Hidden& h) { return l < h.first; });
  if (after == hidden.begin()) return nullptr;
  const Hidden& h = *std::prev(after);
  return line <= h.second ? &h : nullptr;
}

std::uint64_t segments_of(const vessmer_text::TextDocument& document, std::uint64_t line,
                          std::size_t columns) {
  const std::size_t width = editor_app::display_width(document.line_string(line));
  return editor_app::segment_count(width, columns);
}

}  // namespace

DisplayStep step_display_rows(const vessmer_text::TextDocument& document,
                              std::span<const Hidden> hidden, std::size_t columns,
                              std::uint64_t line, std::uint64_t segment, std::int64_t delta) {
  const std::uint64_t line_count = document.len_lines();
  // Negated as unsigned, since the smallest signed value has no positive counterpart.
  std::uint64_t rows =
      delta < 0 ? 0 - static_cast<std::uint64_t>(delta) : static_cast<std::uint64_t>(delta);
  if (delta > 0) {
    while (rows > 0) {
      const std::uint64_t segments = segments_of(document, line, columns);
      if (segment + 1 < segments) {
        // With 3 segments, a move of 5 from segment 0 takes 2 here and leaves 3 for the lines
        // below.
        const std::uint64_t take = std::min(rows, segments - 1 - segment);
        segment += take;
        rows -= take;
        continue;
      }
      std::uint64_t next = line + 1;
      if (const Hidden* h = hidden_range_of(hidden, next)) next = h->second + 1;
      if (next >= line_count) break;
      line = next;
      segment = 0;
      --rows;
    }
  } else {
    while (rows > 0) {
      if (segment > 0) {
        const std::uint64_t take = std::min(rows, segment);
        segment -= take;
        rows -= take;
        continue;
      }
      if (line == 0) break;
      std::uint64_t previous = line - 1;
      if (const Hidden* h = hidden_range_of(hidden, previous))
        previous = h->first == 0 ? 0 : h->first - 1;
      line = previous;
      // Going up enters a line at its last segment, so its wrapped rows are then crossed from the
      // bottom.
      segment = segments_of(document, line, columns) - 1;
      --rows;
    }
  }
  return {line, segment, rows};
}

}  // namespace fold
