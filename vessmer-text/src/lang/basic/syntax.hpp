// The BASIC line scanner: keywords are found the way the machines read a line, anywhere,
// also inside what looks like a variable name, the first table entry that matches winning.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/basic/mod.hpp"
#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::basic {

// Length of the first keyword the line spells at `at` (a-z read as A-Z), or nothing.
std::optional<std::size_t> match_keyword(const std::u32string& line, std::size_t at,
                                         const BasicDialect& dialect);

LineScan scan_line(std::string_view line, const BasicDialect& dialect);
// The same into `out`, whose span storage is kept for the next line.
void scan_line_into(std::string_view line, const BasicDialect& dialect, LineScan& out,
                    LineReading reading = LineReading::InPlace);
// The bound forms the retro engine calls; the state is ignored and 0 comes back.
LineScan scan_v2(std::string_view line, ScanState state);
LineScan scan_65(std::string_view line, ScanState state);

}  // namespace vessmer_text::basic
