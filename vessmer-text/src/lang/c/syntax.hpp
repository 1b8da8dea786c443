// A C line scanner, for the content test that tells whether a text looks like C (documents
// of C are coloured by tree-sitter).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::c {

// State 1 carries an unterminated "/*" comment into the next line.
LineScan scan_line(std::string_view line, ScanState state);
// The same into `out`, whose span storage is kept for the next line.
void scan_line_into(std::string_view line, ScanState state, LineScan& out,
                    LineReading reading = LineReading::InPlace);

bool looks_like_source(std::span<const std::string> lines);

}  // namespace vessmer_text::c
