// Instruction-set tables of the 65xx CPUs, and the reference pages and mnemonic help cards
// generated from them, so a page and a hover card can never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/help_card.hpp"
#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text::isa {

struct Mode6502 {
  std::string_view mode;
  std::string_view opcode;  // two upper-case hex digits
  std::string_view cycles;  // a trailing "*" adds one on a page crossing
  std::uint8_t bytes;
};

struct Instruction6502 {
  std::string_view mnemonic;  // upper case
  std::string_view summary;
  std::string_view flags;  // N V B D I Z C
  std::uint16_t first_mode;
  std::uint16_t mode_count;
};

struct Illegal6502 {
  std::string_view mnemonic;  // upper case
  std::string_view behaviour;
};

std::span<const Instruction6502> legal_6502();
std::span<const Mode6502> modes_of(const Instruction6502& instruction);
std::span<const Illegal6502> illegal_6502();

// Word help of the three 65xx languages.
std::optional<HelpCard> help_6502(std::string_view word, HighlightKind kind);
std::optional<HelpCard> help_6502_acme(std::string_view word, HighlightKind kind);
std::optional<HelpCard> help_45gs02(std::string_view word, HighlightKind kind);

// Reference pages, built once on first use.
const std::string& page_6502();
const std::string& page_45gs02();

}  // namespace vessmer_text::isa
