/*
 * Decides which of several overlapping captures colours a place, and cuts the requested ranges
 * into runs of one colour each. flatten_paint sweeps over the points where captures start or end
 * and asks winner once for each stretch between them. Point lookups call winner as well, so they
 * follow the same precedence as the paint.
 */
#include "vessmer-text/src/context/grammar/paint.hpp"

#include <algorithm>

#include "vessmer-text/src/context/grammar/query.hpp"

namespace vessmer_text::grammar {

// winner handles Escape, Comment and String before it compares ranks, so the ranks of those kinds
// matter only where spans are sorted.
int kind_rank(HighlightKind kind) {
  switch (kind) {
    case HighlightKind::Escape:
      return 7;
    case HighlightKind::Comment:
      return 6;
    case HighlightKind::Function:
      return 5;
    case HighlightKind::Constant:
      return 4;
    case HighlightKind::Property:
      return 2;
    case HighlightKind::Variable:
      return 1;
    default:
      return 3;
  }
}

const CaptureSpan* winner(std::span<const CaptureSpan* const> competitors) {
  std::uint64_t depth = 0;
  bool any = false;
  for (const CaptureSpan* span : competitors) {
    depth = any ? std::max(depth, span->depth) : span->depth;
    any = true;
  }
  if (!any) return nullptr;
  const CaptureSpan* text_like = nullptr;  // longest Comment or String, later on ties
  const CaptureSpan* best = nullptr;       // greatest by rank then length, later on ties
  for (const CaptureSpan* span : competitors) {
    // A deeper layer hides shallower ones completely: even a long outer comment loses to a short
    // span of an embedded language.
    if (span->depth != depth) continue;
    if (span->kind == HighlightKind::Escape) return span;
    const std::uint64_t length = span->end - span->start;
    if (span->kind == HighlightKind::Comment || span->kind == HighlightKind::String) {
      if (text_like == nullptr || length >= text_like->end - text_like->start) text_like = span;
    } else if (best == nullptr) {
      best = span;
    } else {
      const int rank = kind_rank(span->kind);
      const int best_rank = kind_rank(best->kind);
      if (rank > best_rank || (rank == best_rank && length >= best->end - best->start)) {
        best = span;
      }
    }
  }
  if (best != nullptr) {
    // The longer one wins, and a tie goes to the other kind. A keyword inside a comment stays
    // comment-coloured, while a property capture with the same extent as its string, say 4..10 for
    // both, beats the string.
    if (text_like != nullptr && text_like->end - text_like->start > best->end - best->start) {
      return text_like;
    }
    return best;
  }
  return text_like;
}

std::expected<std::vector<HighlightSpan>, std::string> flatten_paint(
    std::span<const CaptureSpan> spans, std::span<const CharRange> ranges, Deadline deadline) {
  struct Clipped {
    std::uint64_t start;
    std::uint64_t end;
    const CaptureSpan* span;
  };
  std::vector<HighlightSpan> out;
  std::vector<Clipped> selected;
  std::vector<std::uint64_t> bounds;
  std::vector<const Clipped*> active;
  std::vector<const CaptureSpan*> competitors;
  for (const CharRange range : ranges) {
    const std::uint64_t v = range.start.value;
    const std::uint64_t w = range.end.value;
    selected.clear();
    for (const CaptureSpan& span : spans) {
      const std::uint64_t start = std::max(v, span.start);
      const std::uint64_t end = std::min(span.end, w);
      if (start < end) selected.push_back({start, end, &span});
    }
    std::ranges::stable_sort(selected, {}, &Clipped::start);
    // No capture starts or ends between two neighbouring bounds, so one winner holds for the whole
    // stretch. For range 10..20 with a string 5..18 and an escape 12..15, the bounds 10, 12, 15,
    // 18, 20 give string, escape, string and an unpainted rest.
    bounds.assign({v, w});
    for (const Clipped& c : selected) {
      bounds.push_back(c.start);
      bounds.push_back(c.end);
    }
    std::ranges::sort(bounds);
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    active.clear();
    std::size_t next = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      const std::uint64_t a = bounds[i];
      const std::uint64_t b = bounds[i + 1];
      if (i % 1024 == 0 && deadline_reached(deadline)) {
        return std::unexpected(std::string("paint flattening exceeded its bounded deadline"));
      }
      // Spans join in sorted order; since the selection is sorted by start, appending keeps
      // the active list in that order too.
      while (next < selected.size() && selected[next].start <= a)
        active.push_back(&selected[next++]);
      // Since each clipped end is itself a bound, a capture that ends before b has already ended
      // by a. Those left cover all of a..b.
      std::erase_if(active, [b](const Clipped* c) { return c->end < b; });
      if (active.empty()) continue;
      competitors.clear();
      for (const Clipped* c : active) competitors.push_back(c->span);
      const CaptureSpan* win = winner(competitors);
      if (win == nullptr) continue;
      // Joins stretches of one kind even when different captures won them, which keeps the list of
      // runs short.
      if (!out.empty() && out.back().end == a && out.back().kind == win->kind) {
        out.back().end = b;
      } else {
        out.push_back({a, b, win->kind});
      }
    }
  }
  return out;
}

}  // namespace vessmer_text::grammar
