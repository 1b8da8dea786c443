#include "vessmer-text/src/context/retro.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/src/invariant.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/asm68000/syntax.hpp"
#include "vessmer-text/src/lang/basic/syntax.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vessmer_text::retro {
namespace {

// Reads the rope's lines in order, each with its break, walking the chunks once.
class LineReader {
 public:
  LineReader(const Rope& rope, std::uint64_t line)
      : rope_(rope), byte_(rope.line_to_byte(line).value) {}

  // The next line's bytes (empty at the end of the text, where the last line may be empty):
  // a view of the chunk that holds the whole line, or of a copy when the line spans chunks.
  // It lasts until the next call.
  std::string_view next() {
    line_.clear();
    bool copied = false;
    for (;;) {
      if (chunk_.empty() || pos_ >= chunk_.size()) {
        const RopeChunk chunk = rope_.chunk_at_byte(ByteOffset{byte_});
        if (chunk.text.empty()) return line_;
        chunk_ = chunk.text;
        pos_ = byte_ - chunk.start.value;
      }
      const std::size_t from = pos_;
      const std::size_t end = find_break(chunk_, pos_);
      const bool broke = end != std::string_view::npos;
      const std::size_t to = broke ? end : chunk_.size();
      byte_ += to - from;
      pos_ = to;
      if (broke && !copied) return chunk_.substr(from, to - from);
      line_.append(chunk_.substr(from, to - from));
      copied = true;
      if (broke) return line_;
    }
  }

 private:
  // The offset just past the first line break at or after `from`, or npos. Every break
  // begins with a byte from 0x0A to 0x0D, 0xC2 or 0xE2; other bytes are passed over fast.
  static std::size_t find_break(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b > 0x0D && b < 0xC2) continue;
      if (b == 0x0A || b == 0x0B || b == 0x0C) return i + 1;
      if (b == 0x0D) return i + 1 < s.size() && s[i + 1] == '\n' ? i + 2 : i + 1;
      if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85)
        return i + 2;
      if (b == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
           static_cast<unsigned char>(s[i + 2]) == 0xA9))
        return i + 3;
    }
    return std::string_view::npos;
  }

  const Rope& rope_;
  std::size_t byte_;
  std::string_view chunk_;
  std::size_t pos_ = 0;
  std::string line_;
};

bool carries_state(RetroKind kind) {
  return kind == RetroKind::Asm6502Kick || kind == RetroKind::Asm45gs02 ||
         kind == RetroKind::Asm6502Acme;
}

void tidy_covered(std::vector<CharRange>& covered) {
  std::sort(covered.begin(), covered.end(), [](const CharRange& x, const CharRange& y) {
    return std::pair(x.start, x.end) < std::pair(y.start, y.end);
  });
  std::vector<CharRange> merged;
  for (const CharRange& r : covered) {
    if (!merged.empty() && r.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, r.end);
    else
      merged.push_back(r);
  }
  if (merged.size() > kRetroMaxRanges)
    merged.erase(merged.begin(), merged.end() - static_cast<std::ptrdiff_t>(kRetroMaxRanges));
  covered = std::move(merged);
}

bool before(const HighlightSpan& x, const HighlightSpan& y) {
  return std::pair(x.start, x.end) < std::pair(y.start, y.end);
}
constexpr auto before_span = before;

// The span list of a request: the kept spans and the runs of new ones (one run per scanned
// range, in the order they were added) sorted by position with a stable sort, a span equal to
// the one before it removed, and only the last kRetroMaxSpans kept.
//
// Each run is sorted already when its scanner gave every line's spans in order (the others
// are sorted first, stably), and merging sorted runs, the earlier run first among equal
// positions, is the stable sort of them all. The merge runs from the back and stops once the
// list is full, so the spans that would be dropped are never copied.
std::vector<HighlightSpan> tidy_spans(std::span<const HighlightSpan> kept,
                                      std::vector<HighlightSpan>& fresh,
                                      const std::vector<std::size_t>& runs) {
  std::vector<HighlightSpan> sorted_kept;
  if (!std::is_sorted(kept.begin(), kept.end(), before)) {
    sorted_kept.assign(kept.begin(), kept.end());
    std::stable_sort(sorted_kept.begin(), sorted_kept.end(), before);
    kept = sorted_kept;
  }
  std::vector<std::span<const HighlightSpan>> parts{kept};
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t end = r + 1 < runs.size() ? runs[r + 1] : fresh.size();
    const auto first = fresh.begin() + static_cast<std::ptrdiff_t>(runs[r]);
    const auto last = fresh.begin() + static_cast<std::ptrdiff_t>(end);
    if (!std::is_sorted(first, last, before)) std::stable_sort(first, last, before);
    parts.emplace_back(fresh.data() + runs[r], end - runs[r]);
  }
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  std::vector<HighlightSpan> out(std::min(total, kRetroMaxSpans));
  std::size_t filled = out.size();  // out[filled..] is the end of the list
  std::vector<std::size_t> left;    // of each part, the spans not yet taken
  for (const auto& part : parts) left.push_back(part.size());
  while (filled > 0) {
    // The last span by position; among equal positions the one added last, of the latest run.
    std::size_t pick = parts.size();
    for (std::size_t p = parts.size(); p-- > 0;) {
      if (left[p] == 0) continue;
      if (pick == parts.size() || before(parts[pick][left[pick] - 1], parts[p][left[p] - 1]))
        pick = p;
    }
    if (pick == parts.size()) break;
    const HighlightSpan& span = parts[pick][--left[pick]];
    // A span equal to the one after it in the sorted list is a repeat the list drops.
    if (filled < out.size() && out[filled] == span) continue;
    out[--filled] = span;
  }
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(filled));
  return out;
}

// The most new spans whose storage a thread keeps between requests (24 MB).
constexpr std::size_t kScratchSpans = std::size_t{1} << 20;

// A time budget read once every this many lines.
constexpr std::uint64_t kLinesPerClockRead = 64;

// The kind's scanner into `out`, reusing its storage.
void scan_into(RetroKind kind, std::string_view line, ScanState state, LineScan& out) {
  switch (kind) {
    case RetroKind::Asm6502Kick:
      return asm65xx::scan_line_into(line, state, asm65xx::kickassembler(), out);
    case RetroKind::Asm45gs02:
      return asm65xx::scan_line_into(line, state, asm65xx::gs02(), out);
    case RetroKind::Asm6502Acme:
      return asm65xx::scan_line_into(line, state, asm65xx::acme6502(), out);
    case RetroKind::Asm68000:
      return asm68000::scan_line_into(line, out);
    case RetroKind::BasicV2:
      return basic::scan_line_into(line, basic::v2(), out);
    case RetroKind::Basic65:
      return basic::scan_line_into(line, basic::basic65(), out);
  }
  out = {};
}

}  // namespace

LineScan scan(RetroKind kind, std::string_view line, ScanState state) {
  switch (kind) {
    case RetroKind::Asm6502Kick:
      return asm65xx::scan_kickassembler(line, state);
    case RetroKind::Asm45gs02:
      return asm65xx::scan_45gs02(line, state);
    case RetroKind::Asm6502Acme:
      return asm65xx::scan_acme(line, state);
    case RetroKind::Asm68000:
      return asm68000::scan_bound(line, state);
    case RetroKind::BasicV2:
      return basic::scan_v2(line, state);
    case RetroKind::Basic65:
      return basic::scan_65(line, state);
  }
  return {};
}

std::expected<RetroState, std::string> prepare(RetroKind kind, const Rope& text,
                                               const RetroState* previous,
                                               std::span<const CharRange> ranges,
                                               Clock::time_point deadline, PassReport* report) {
  RetroState state;
  state.kind = kind;
  // The spans of the previous state are read where they are, not copied.
  std::span<const HighlightSpan> kept;
  if (previous && previous->kind == kind) {
    state.checkpoints = previous->checkpoints;
    if (!previous->stale) {
      state.covered = previous->covered;
      kept = previous->spans;
    }
  }
  PassReport pass;
  LineScan scanned;  // one line's result, its storage reused line after line
  // The new spans, in storage this thread keeps from one request to the next: a large file's
  // request makes a few hundred thousand, and fresh memory for them cost more than the scan.
  thread_local std::vector<HighlightSpan> fresh;
  fresh.clear();
  std::vector<std::size_t> runs;  // where the new spans of each scanned range begin
  const std::size_t length = text.len_chars();
  const std::uint64_t last_line = text.len_lines() - 1;
  const bool stateful = carries_state(kind);
  if (stateful && previous && previous->kind == kind && !previous->stale) {
    state.states_from = previous->states_from;
    state.line_states = previous->line_states;
  }
  bool states_taken = false;      // by a range this pass scanned
  std::vector<ScanState> states;  // the starting states of the scanned range's lines

  for (const CharRange& range : ranges.first(std::min(ranges.size(), kRetroMaxRanges))) {
    if (range.start > range.end || range.end.value > length)
      return std::unexpected("requested scalar range " + std::to_string(range.start.value) + ".." +
                             std::to_string(range.end.value) + " is outside document length " +
                             std::to_string(length));
    if (std::any_of(state.covered.begin(), state.covered.end(), [&](const CharRange& c) {
          return c.start <= range.start && range.end <= c.end;
        }))
      continue;
    const std::uint64_t start_line = text.char_to_line(range.start);
    const std::uint64_t end_line = text.char_to_line(range.end);
    auto cp = state.checkpoints.upper_bound(start_line);
    ZQM_INVARIANT(cp != state.checkpoints.begin(), "line zero checkpoint always exists");
    --cp;
    const std::uint64_t first = cp->first;
    ScanState current = cp->second;
    const std::uint64_t distance = end_line >= first ? end_line - first + 1 : 1;
    const std::uint64_t stop = first + std::min(distance, kRetroLinesPerPass);
    const std::uint64_t last = std::min(stop - 1, last_line);
    if (!pass.first_line) pass.first_line = first;

    LineReader reader(text, first);
    std::uint64_t line_char = 0;
    runs.push_back(fresh.size());
    states.clear();
    for (std::uint64_t line = first; line <= last; ++line) {
      // The clock is read before the first line and then every few lines: a line takes well
      // under a microsecond, so the deadline is still kept to a fraction of a millisecond.
      if ((line - first) % kLinesPerClockRead == 0 && Clock::now() >= deadline)
        return std::unexpected("retro syntax preparation exceeded the 500 ms deadline");
      if (line % kRetroCheckpointEvery == 0) state.checkpoints[line] = current;
      const std::string_view bytes = reader.next();
      ++pass.lines_scanned;
      const bool kept = line >= start_line && line <= end_line;
      if (line == start_line) line_char = text.line_to_char(line).value;
      if (!kept && !stateful) continue;  // a stateless scanner leaves nothing to carry
      if (kept && stateful && states.size() < kRetroLineStates) states.push_back(current);
      scan_into(kind, bytes, current, scanned);
      current = stateful ? scanned.state : 0;
      if (kept) {
        for (HighlightSpan s : scanned.spans) {
          s.start += line_char;
          s.end += line_char;
          fresh.push_back(s);
        }
        // Most lines are ASCII, and asking that eight bytes at a time beats counting them.
        line_char += scan_detail::is_ascii(bytes) ? bytes.size() : zqm::unicode::count_chars(bytes);
      }
    }
    state.checkpoints[stop] = current;
    if (end_line < stop) state.covered.push_back(range);
    if (stateful && (!states_taken || states.size() > state.line_states.size())) {
      states_taken = true;
      state.states_from = start_line;
      state.line_states = states;
    }
  }
  tidy_covered(state.covered);
  state.spans = tidy_spans(kept, fresh, runs);
  if (fresh.capacity() > kScratchSpans) fresh = {};
  if (report) *report = pass;
  return state;
}

bool shift_through_edit(std::uint64_t& a, std::uint64_t& b, std::uint64_t s, std::uint64_t e,
                        std::uint64_t n, bool covered) {
  const std::uint64_t shift = n - e;  // wraps for a shrinking edit; sums wrap back
  if (covered && a <= s && b >= e) {
    b += shift;
  } else if (s < b) {
    if (a >= e) {
      a += shift;
      b += shift;
    } else if (s <= a && b <= e) {
      return false;
    } else if (a <= s && b >= e) {
      b += shift;
    } else if (a < s) {
      b = s;
    } else {
      a = n;
      b += shift;
    }
  }
  return a < b;
}

void invalidate(RetroState& state, std::uint64_t edit_line, std::uint64_t start,
                std::uint64_t old_end, std::uint64_t new_end) {
  state.checkpoints.erase(state.checkpoints.lower_bound(edit_line), state.checkpoints.end());
  state.checkpoints.try_emplace(0, ScanState{0});
  // The lines up to the edited one still start as they did.
  if (edit_line < state.states_from)
    state.line_states.clear();
  else
    state.line_states.resize(
        std::min<std::uint64_t>(state.line_states.size(), edit_line - state.states_from + 1));
  std::erase_if(state.covered, [&](CharRange& r) {
    std::uint64_t a = r.start.value, b = r.end.value;
    const bool keep = shift_through_edit(a, b, start, old_end, new_end, true);
    r = {CharOffset{a}, CharOffset{b}};
    return !keep;
  });
  std::erase_if(state.spans, [&](HighlightSpan& sp) {
    return !shift_through_edit(sp.start, sp.end, start, old_end, new_end, false);
  });
  state.stale = true;
}

namespace {

// The state `line` starts in, where it is known.
std::optional<ScanState> start_state(const RetroState& state, std::uint64_t line) {
  if (!carries_state(state.kind)) return ScanState{0};
  if (const auto at = state.checkpoints.find(line); at != state.checkpoints.end())
    return at->second;
  if (line >= state.states_from && line - state.states_from < state.line_states.size())
    return state.line_states[line - state.states_from];
  return std::nullopt;
}

void shift_spans(RetroState& state, std::uint64_t start, std::uint64_t old_end,
                 std::uint64_t new_end) {
  std::erase_if(state.spans, [&](HighlightSpan& sp) {
    return !shift_through_edit(sp.start, sp.end, start, old_end, new_end, false);
  });
}

}  // namespace

bool edit(RetroState& state, const Rope& before, CharOffset start, CharOffset old_end,
          std::string_view new_text) {
  const std::uint64_t line = before.char_to_line(start);
  const std::uint64_t new_end = start.value + zqm::unicode::count_chars(new_text);
  const Rope::LineSpan span = before.line_span(line);
  const std::optional<ScanState> from = start_state(state, line);
  // The line after the edit, from its start to its next line's.
  const std::uint64_t line_start = span.start.value;
  const std::uint64_t line_next = span.next.value + new_end - old_end.value;
  const bool inside =
      before.char_to_line(old_end) == line && break_ends(new_text).empty() &&
      std::any_of(state.covered.begin(), state.covered.end(), [&](const CharRange& c) {
        return c.start <= span.start && old_end <= c.end && span.next <= c.end;
      });
  if (!inside || !from) {
    invalidate(state, line, start.value, old_end.value, new_end);
    return false;
  }
  const std::string old_line = before.slice({span.start, span.next}).to_string();
  const std::string edited = before.slice({span.start, start}).to_string() + std::string(new_text) +
                             before.slice({old_end, span.next}).to_string();
  LineScan scanned;
  scan_into(state.kind, edited, *from, scanned);
  bool same_end = true;
  if (carries_state(state.kind)) {
    LineScan was;
    scan_into(state.kind, old_line, *from, was);
    same_end = was.state == scanned.state;
  }
  if (same_end) {
    // Every line but this one reads as it did and starts as it did: only moved.
    std::erase_if(state.covered, [&](CharRange& r) {
      std::uint64_t a = r.start.value, b = r.end.value;
      const bool keep = shift_through_edit(a, b, start.value, old_end.value, new_end, true);
      r = {CharOffset{a}, CharOffset{b}};
      return !keep;
    });
    shift_spans(state, start.value, old_end.value, new_end);
  } else {
    invalidate(state, line, start.value, old_end.value, new_end);
  }
  // The line's spans as its scan gives them, in the list's order.
  std::stable_sort(scanned.spans.begin(), scanned.spans.end(), before_span);
  std::vector<HighlightSpan> fresh;
  for (HighlightSpan s : scanned.spans) {
    s.start += line_start;
    s.end += line_start;
    if (fresh.empty() || !(fresh.back() == s)) fresh.push_back(s);
  }
  const auto first =
      std::lower_bound(state.spans.begin(), state.spans.end(), line_start,
                       [](const HighlightSpan& s, std::uint64_t at) { return s.start < at; });
  const auto last =
      std::lower_bound(first, state.spans.end(), line_next,
                       [](const HighlightSpan& s, std::uint64_t at) { return s.start < at; });
  const auto at = state.spans.erase(first, last);
  state.spans.insert(at, fresh.begin(), fresh.end());
  if (state.spans.size() > kRetroMaxSpans)
    state.spans.erase(state.spans.begin(),
                      state.spans.end() - static_cast<std::ptrdiff_t>(kRetroMaxSpans));
  return same_end;
}

std::optional<HighlightSpan> span_at(const RetroState& state, std::uint64_t offset) {
  // Spans are sorted and never overlap, so only the last one starting at or before the
  // offset can hold it.
  auto it = std::upper_bound(state.spans.begin(), state.spans.end(), offset,
                             [](std::uint64_t p, const HighlightSpan& s) { return p < s.start; });
  if (it == state.spans.begin()) return std::nullopt;
  --it;
  if (offset < it->end) return *it;
  return std::nullopt;
}

std::optional<SyntaxContext> class_at(const RetroState& state, std::uint64_t offset) {
  if (std::none_of(state.covered.begin(), state.covered.end(), [&](const CharRange& r) {
        return r.start.value <= offset && offset < r.end.value;
      }))
    return std::nullopt;
  const auto span = span_at(state, offset);
  if (!span) return SyntaxContext::Code;
  if (span->kind == HighlightKind::Comment) return SyntaxContext::Comment;
  if (span->kind == HighlightKind::String) return SyntaxContext::String;
  return SyntaxContext::Code;
}

}  // namespace vessmer_text::retro
