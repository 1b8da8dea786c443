// The 68000-family instruction table, with the reference page and the mnemonic help cards
// generated from it, so a page and a hover card can never disagree.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vessmer-text/src/lang/help_card.hpp"
#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text::isa {

struct Instruction68000 {
  std::string_view mnemonic;  // lower case, as vasm's Motorola syntax spells it
  std::string_view summary;
  std::string_view since;  // the earliest CPU or coprocessor that has it
  std::string_view flags;  // X N Z V C; empty for the FPU, which writes FPCC instead
};

// In alphabetical (byte) order.
std::span<const Instruction68000> instructions_68000();
// Exact, case-sensitive: the mnemonic as the table stores it, without a size suffix.
const Instruction68000* find_68000(std::string_view mnemonic);

std::optional<HelpCard> help_68000(std::string_view word, HighlightKind kind);
// Built once on first use.
const std::string& page_68000();

}  // namespace vessmer_text::isa
