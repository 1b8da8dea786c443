// The line scanner of Motorola-syntax 68000 assembly (as vasm reads it), its word-list
// predicates and its content test. No state crosses a line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::asm68000 {

// ASCII case-insensitive; "move.l" matches "move" with a one-character size suffix.
bool is_mnemonic(std::string_view word);
bool is_directive(std::string_view word);

LineScan scan_line(std::string_view line);
// The same into `out`, whose span storage is kept for the next line.
void scan_line_into(std::string_view line, LineScan& out,
                    LineReading reading = LineReading::InPlace);
// The bound form the retro engine calls; the state is ignored and 0 comes back.
LineScan scan_bound(std::string_view line, ScanState state);

bool looks_like_source(std::span<const std::string> lines);

}  // namespace vessmer_text::asm68000
