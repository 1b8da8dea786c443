// The engine around the retro line scanners: scans the lines that cover the requested
// ranges, keeps the scanner state at checkpoint lines so later requests start close to what
// they need, remembers which ranges are fully coloured, and is adjusted in place by edits.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vessmer-text/src/lang/line_scan.hpp"
#include "vessmer-text/src/lang/spans.hpp"
#include "vessmer-text/src/positions.hpp"
#include "vessmer-text/src/rope.hpp"

namespace vessmer_text {

inline constexpr std::size_t kRetroMaxRanges = 16;
inline constexpr std::size_t kRetroMaxSpans = 100000;
inline constexpr std::uint64_t kRetroLinesPerPass = 50000;
inline constexpr std::uint64_t kRetroCheckpointEvery = 256;
inline constexpr std::size_t kRetroLineStates = 4096;

// Invariants: `covered` sorted, disjoint, not touching, at most 16 entries; `spans` sorted
// by (start, end), no consecutive duplicates, at most 100000; `checkpoints` holds line 0;
// `line_states` at most kRetroLineStates entries.
struct RetroState {
  std::vector<CharRange> covered;
  std::vector<HighlightSpan> spans;  // char offsets from the start of the document
  std::map<std::uint64_t, ScanState> checkpoints{{0, 0}};
  // The state each line from `states_from` on starts in, for the lines of the longest range a
  // pass coloured (the lines a pane shows): a line typed into there is scanned again at once.
  // Kept only for the kinds whose state runs from line to line.
  std::uint64_t states_from = 0;
  std::vector<ScanState> line_states;
  bool stale = false;
  RetroKind kind = RetroKind::Asm6502Kick;

  friend bool operator==(const RetroState&, const RetroState&) = default;
};

namespace retro {

using Clock = std::chrono::steady_clock;

// How far the last pass went, for callers that watch the work a request costs.
struct PassReport {
  std::uint64_t lines_scanned = 0;
  std::optional<std::uint64_t> first_line;  // of the first range that was scanned
};

// The line scanner of a kind.
LineScan scan(RetroKind kind, std::string_view line, ScanState state);

std::expected<RetroState, std::string> prepare(RetroKind kind, const Rope& text,
                                               const RetroState* previous,
                                               std::span<const CharRange> ranges,
                                               Clock::time_point deadline,
                                               PassReport* report = nullptr);

// After the characters from `start` to `old_end` were replaced by text ending at `new_end`;
// `edit_line` is the line holding `start`.
void invalidate(RetroState& state, std::uint64_t edit_line, std::uint64_t start,
                std::uint64_t old_end, std::uint64_t new_end);

// Before the characters from `start` to `old_end` of `before` are replaced by `new_text`. An
// edit inside one covered line whose starting state is known has that line scanned again; when
// the line then ends in the state it ended in before, every other line keeps its colours, only
// moved, and the state is as a new pass would make it: true. Otherwise the state is
// invalidated as above (keeping the edited line's new colours where it was scanned): false.
bool edit(RetroState& state, const Rope& before, CharOffset start, CharOffset old_end,
          std::string_view new_text);

// Comment, String or Code at the offset, nothing when no covered range holds it.
std::optional<SyntaxContext> class_at(const RetroState& state, std::uint64_t offset);

// The span that holds the offset, if any.
std::optional<HighlightSpan> span_at(const RetroState& state, std::uint64_t offset);

// Shifts a range or span by an edit; false when it is to be dropped. `covered` selects the
// rule for covered ranges (which grow at their end) over the one for spans.
bool shift_through_edit(std::uint64_t& a, std::uint64_t& b, std::uint64_t start,
                        std::uint64_t old_end, std::uint64_t new_end, bool covered);

}  // namespace retro

}  // namespace vessmer_text
