// A large ACME assembly source of the kind a project's entry holds: a BASIC stub, then blocks
// of labelled code, tables and comments, one instruction or directive a line.
#pragma once

#include <cstddef>
#include <string>

namespace tollix_test {

inline constexpr std::size_t kBigSourceLines = 70000;

// `lines` lines, each ending in a line feed.
inline std::string acme_source(std::size_t lines = kBigSourceLines) {
  std::string out;
  out.reserve(lines * 32);
  const char* head[] = {"; generated game source", "!cpu 6510", "!to \"game.prg\", cbm",
                        "* = $0801", "!byte $0b, $08, $0a, $00, $9e, $32, $30, $36, $31, $00"};
  std::size_t n = 0;
  for (const char* line : head) {
    if (n == lines) return out;
    out += line;
    out += '\n';
    ++n;
  }
  for (std::size_t block = 0; n < lines; ++block) {
    const std::string id = std::to_string(block);
    const std::string body[] = {
        "",
        "; block " + id + ": copy a row of the screen",
        "block" + id + ":",
        "        ldx #$" + std::to_string(block % 90 + 10),
        ".loop" + id + "   lda $0400,x",
        "        sta $d800,x   ; colour follows the character",
        "        dex",
        "        bne .loop" + id,
        "        jsr block" + std::to_string(block + 1),
        "        rts",
        "table" + id + " !byte $01, $02, $04, $08, $10, $20, $40, $80",
    };
    for (const std::string& line : body) {
      if (n == lines) break;
      out += line;
      out += '\n';
      ++n;
    }
  }
  return out;
}

}  // namespace tollix_test
