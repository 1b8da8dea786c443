// The line scanner of the 6502-family assembly languages. The three dialects differ only
// in data (word lists and switches); the scanning logic is one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::asm65xx {

using WordList = std::span<const std::string_view>;

// Words are lower case; the scanner lowercases what it finds before looking it up.
struct Asm65xxDialect {
  std::optional<WordList> directives;    // after "."
  std::optional<WordList> preprocessor;  // after "#"
  std::optional<WordList> pseudo_ops;    // after "!"
  WordList mnemonics;
  WordList illegal;
  bool semicolon_comments = false;
  bool slash_comments = false;
  bool block_comments = false;
  bool octal_numbers = false;
  bool at_strings = false;
  bool at_labels = false;
  bool column_zero_labels = false;
  bool anonymous_labels = false;
};

const Asm65xxDialect& kickassembler();
const Asm65xxDialect& gs02();
const Asm65xxDialect& acme6502();

// The word lists, for the help and outline code that shares them.
WordList kick_directives();
WordList kick_preprocessor();
WordList acme_pseudo_ops();
WordList mnemonics_6502();
WordList mnemonics_45gs02();
WordList kick_illegal();
WordList acme_illegal();

LineScan scan_line(std::string_view line, ScanState state, const Asm65xxDialect& dialect);
// The same into `out`, whose span storage is kept for the next line.
void scan_line_into(std::string_view line, ScanState state, const Asm65xxDialect& dialect,
                    LineScan& out, LineReading reading = LineReading::InPlace);

// The scanners bound to one dialect each.
LineScan scan_kickassembler(std::string_view line, ScanState state);
LineScan scan_45gs02(std::string_view line, ScanState state);
LineScan scan_acme(std::string_view line, ScanState state);

bool looks_like_source(std::span<const std::string> lines, const Asm65xxDialect& dialect);

}  // namespace vessmer_text::asm65xx
