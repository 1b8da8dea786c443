/*
 * Produces the 45GS02 help card and the Markdown reference page from the same instruction lookup.
 * The lookup joins two sources: a local table of instructions added after the 6502, and the shared
 * 6502 table, whose flag strings are widened to eight slots. The page does not walk those tables;
 * it follows the scanner's mnemonic list, cuts it into consecutive groups by fixed counts and
 * looks up each name. Invariants tie the list, the counts and the tables together while the page
 * is built. The finished page is cached on first use, whereas a card is put together on each
 * request.
 */
#include <algorithm>
#include <array>

#include "platform/src/invariant.hpp"
#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/machine/isa.hpp"
#include "vessmer-text/src/machine/text_util.hpp"

namespace vessmer_text::isa {
namespace {

// One instruction beyond the 6502 base set. The generation text goes straight onto the help card,
// while the page groups by the counts in kGenerations, so moving an instruction to another
// generation means changing both places.
struct Extended {
  std::string_view mnemonic;  // lower case, as the scanner knows it
  std::string_view summary;
  std::string_view generation;
  std::string_view flags;  // N V E B D I Z C; empty where the table has none
};

// Eight dashes and an empty flag string mean different things: `bra` shows "Flags --------" on its
// card, while `map` has no flags line at all and an empty cell on the page. Rows are found by
// name, so their order does not affect the page.
constexpr std::array<Extended, 90> kExtended{{
    {"bra", "Branch always", "65C02", "--------"},
    {"phx", "Push X on the stack", "65C02", "--------"},
    {"phy", "Push Y on the stack", "65C02", "--------"},
    {"plx", "Pull X from the stack", "65C02", "N-----Z-"},
    {"ply", "Pull Y from the stack", "65C02", "N-----Z-"},
    {"stz", "Store zero in memory (Z register on the 45GS02)", "65C02", "--------"},
    {"trb", "Test and reset memory bits with A", "65C02", "------Z-"},
    {"tsb", "Test and set memory bits with A", "65C02", "------Z-"},
    {"bbr0", "Branch if bit 0 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr1", "Branch if bit 1 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr2", "Branch if bit 2 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr3", "Branch if bit 3 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr4", "Branch if bit 4 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr5", "Branch if bit 5 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr6", "Branch if bit 6 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbr7", "Branch if bit 7 of a zero-page byte is clear", "R65C02", "--------"},
    {"bbs0", "Branch if bit 0 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs1", "Branch if bit 1 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs2", "Branch if bit 2 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs3", "Branch if bit 3 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs4", "Branch if bit 4 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs5", "Branch if bit 5 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs6", "Branch if bit 6 of a zero-page byte is set", "R65C02", "--------"},
    {"bbs7", "Branch if bit 7 of a zero-page byte is set", "R65C02", "--------"},
    {"rmb0", "Clear bit 0 of a zero-page byte", "R65C02", "--------"},
    {"rmb1", "Clear bit 1 of a zero-page byte", "R65C02", "--------"},
    {"rmb2", "Clear bit 2 of a zero-page byte", "R65C02", "--------"},
    {"rmb3", "Clear bit 3 of a zero-page byte", "R65C02", "--------"},
    {"rmb4", "Clear bit 4 of a zero-page byte", "R65C02", "--------"},
    {"rmb5", "Clear bit 5 of a zero-page byte", "R65C02", "--------"},
    {"rmb6", "Clear bit 6 of a zero-page byte", "R65C02", "--------"},
    {"rmb7", "Clear bit 7 of a zero-page byte", "R65C02", "--------"},
    {"smb0", "Set bit 0 of a zero-page byte", "R65C02", "--------"},
    {"smb1", "Set bit 1 of a zero-page byte", "R65C02", "--------"},
    {"smb2", "Set bit 2 of a zero-page byte", "R65C02", "--------"},
    {"smb3", "Set bit 3 of a zero-page byte", "R65C02", "--------"},
    {"smb4", "Set bit 4 of a zero-page byte", "R65C02", "--------"},
    {"smb5", "Set bit 5 of a zero-page byte", "R65C02", "--------"},
    {"smb6", "Set bit 6 of a zero-page byte", "R65C02", "--------"},
    {"smb7", "Set bit 7 of a zero-page byte", "R65C02", "--------"},
    {"asr", "Arithmetic shift right (A or memory)", "65CE02", "N-----ZC"},
    {"asw", "Arithmetic shift left of a 16-bit word", "65CE02", "N-----ZC"},
    {"bru", "Branch unconditionally (BRA)", "65CE02", "--------"},
    {"bsr", "Branch to subroutine, 16-bit relative", "65CE02", "--------"},
    {"cle", "Clear the stack extend flag E", "65CE02", "--E-----"},
    {"cpz", "Compare memory with Z", "65CE02", "N-----ZC"},
    {"dew", "Decrement a 16-bit word in zero page", "65CE02", "N-----Z-"},
    {"dez", "Decrement Z by one", "65CE02", "N-----Z-"},
    {"inw", "Increment a 16-bit word in zero page", "65CE02", "N-----Z-"},
    {"inz", "Increment Z by one", "65CE02", "N-----Z-"},
    {"lbcc", "Long branch on carry clear (16-bit offset)", "65CE02", "--------"},
    {"lbcs", "Long branch on carry set", "65CE02", "--------"},
    {"lbeq", "Long branch on result zero", "65CE02", "--------"},
    {"lbmi", "Long branch on result minus", "65CE02", "--------"},
    {"lbne", "Long branch on result not zero", "65CE02", "--------"},
    {"lbpl", "Long branch on result plus", "65CE02", "--------"},
    {"lbra", "Long branch always", "65CE02", "--------"},
    {"lbru", "Long branch unconditionally (LBRA)", "65CE02", "--------"},
    {"lbvc", "Long branch on overflow clear", "65CE02", "--------"},
    {"lbvs", "Long branch on overflow set", "65CE02", "--------"},
    {"ldz", "Load Z with memory", "65CE02", "N-----Z-"},
    {"neg", "Negate A (two's complement)", "65CE02", "N-----Z-"},
    {"phw", "Push a 16-bit word (immediate or absolute)", "65CE02", "--------"},
    {"phz", "Push Z on the stack", "65CE02", "--------"},
    {"plz", "Pull Z from the stack", "65CE02", "N-----Z-"},
    {"row", "Rotate a 16-bit word left", "65CE02", "N-----ZC"},
    {"rtn", "Return from subroutine and drop n bytes of stack", "65CE02", "--------"},
    {"see", "Set the stack extend flag E", "65CE02", "--E-----"},
    {"tab", "Transfer A to the base page register B", "65CE02", "--------"},
    {"taz", "Transfer A to Z", "65CE02", "N-----Z-"},
    {"tba", "Transfer B to A", "65CE02", "N-----Z-"},
    {"tsy", "Transfer the stack pointer high byte to Y", "65CE02", "N-----Z-"},
    {"tys", "Transfer Y to the stack pointer high byte", "65CE02", "--------"},
    {"tza", "Transfer Z to A", "65CE02", "N-----Z-"},
    {"eom", "End of mapping sequence; the 45GS02's no-operation", "4502", "--------"},
    {"map", "Set the memory map from A, X, Y and Z", "4502", ""},
    {"adcq", "Add a 32-bit value to Q with carry", "MEGA65", "NV----ZC"},
    {"andq", "AND a 32-bit value with Q", "MEGA65", "N-----Z-"},
    {"aslq", "Shift Q (or memory) left one bit, 32 bits", "MEGA65", "N-----ZC"},
    {"cpq", "Compare a 32-bit value with Q", "MEGA65", "N-----ZC"},
    {"deq", "Decrement Q (or memory), 32 bits", "MEGA65", "N-----Z-"},
    {"eorq", "Exclusive-OR a 32-bit value with Q", "MEGA65", "N-----Z-"},
    {"inq", "Increment Q (or memory), 32 bits", "MEGA65", "N-----Z-"},
    {"ldq", "Load Q with a 32-bit value", "MEGA65", "N-----Z-"},
    {"lsrq", "Shift Q (or memory) right one bit, 32 bits", "MEGA65", "N-----ZC"},
    {"orq", "OR a 32-bit value with Q", "MEGA65", "N-----Z-"},
    {"rolq", "Rotate Q (or memory) left one bit, 32 bits", "MEGA65", "N-----ZC"},
    {"rorq", "Rotate Q (or memory) right one bit, 32 bits", "MEGA65", "N-----ZC"},
    {"sbcq", "Subtract a 32-bit value from Q with borrow", "MEGA65", "NV----ZC"},
    {"stq", "Store Q as 32 bits", "MEGA65", "--------"},
}};

// A section of the reference page, covering a run of neighbouring names in the scanner's list.
struct Generation {
  std::string_view title;
  std::string_view description;
  std::size_t count;  // consecutive in the scanner's mnemonic list
};

// The order and the counts must mirror the scanner's list. The sections start at indexes 0, 55,
// 63, 95, 129 and 131, and the counts add up to 145. The last five counts add up to 90, the size
// of kExtended; the first covers names that come from the 6502 table.
constexpr std::array<Generation, 6> kGenerations{{
    {"6502", "The NMOS base set, with the same opcodes (there is no `nop`: `eom` takes its place).",
     55},
    {"65C02", "The CMOS additions: stack pushes of X and Y, an always-branch, bit test-and-set.",
     8},
    {"R65C02", "Rockwell's bit instructions, one mnemonic per bit of each family.", 32},
    {"65CE02", "The Z register, the base page register B, 16-bit words and long branches.", 34},
    {"4502", "The C65's memory mapper.", 2},
    {"MEGA65", "32-bit operations on Q, the registers A, X, Y and Z taken together.", 14},
}};

// The eight-slot form of a 6502 flag string: the E slot goes in after V.
std::string eight_slot(std::string_view seven) {
  // A seven-slot "NV---ZC" becomes "NV----ZC". The new slot is always a dash, as no 6502
  // instruction touches E. The input needs at least two characters, because substr(2) throws on
  // anything shorter.
  return std::string(seven.substr(0, 2)) + "-" + std::string(seven.substr(2));
}

// Finds a mnemonic in the shared 6502 table, whose names are in upper case, hence the conversion.
// NOP is refused even though the table may hold it, so that `nop` gets no card here and `eom`
// stands in its place. Returns null when nothing matches.
const Instruction6502* base_row(std::string_view lower) {
  const std::string upper = text_util::ascii_upper(lower);
  // The row has to be bound by reference: its address is returned, and a copy would be gone by
  // then. The pointer refers to the table behind the span, not to the span itself.
  for (const Instruction6502& row : legal_6502()) {
    if (row.mnemonic == upper && row.mnemonic != "NOP") return &row;
  }
  return nullptr;
}

// The common form of a row from either table. Flags are an owned string because the widened 6502
// form is built on the fly; the generation can stay a view since it points at a string literal in
// both cases.
struct Entry {
  std::string summary;
  std::string flags;
  std::string_view generation;
};

// Tries the extended table first and the 6502 table second, so a name present in both would take
// its extended row. The argument must be lower case: `PHX` would miss the extended row `phx`. For
// example, `lda` is not in kExtended, is found as LDA and gets the generation "6502".
std::optional<Entry> entry(std::string_view lower) {
  const auto it = std::ranges::find(kExtended, lower, &Extended::mnemonic);
  if (it != kExtended.end()) {
    return Entry{std::string(it->summary), std::string(it->flags), it->generation};
  }
  if (const auto* row = base_row(lower)) {
    return Entry{std::string(row->summary), eight_slot(row->flags), "6502"};
  }
  return std::nullopt;
}

// Walks the scanner's list once from front to back, with `at` marking where the current section
// begins, then appends the directives. Summaries go into table cells unescaped, so a `|` in one
// would split its cell.
std::string build_page_45gs02() {
  std::string p =
      "# 45GS02 Instruction Set (ACME)\n\n"
      "The MEGA65's CPU, grouped by the CPU generation that introduced each instruction. "
      "What is listed is what ACME accepts under `!cpu m65`. There is no `nop`: on the 45GS02 "
      "its opcode is `eom`. The 6502's undocumented opcodes do not exist on this CPU, and "
      "flags are given in eight slots `N V E B D I Z C`, E being the 65CE02's stack extend "
      "flag.\n\n";
  // Taking the names from the scanner makes a mnemonic without documentation trip an invariant
  // instead of just being absent from the page.
  const auto mnemonics = asm65xx::mnemonics_45gs02();
  std::size_t at = 0;
  for (const Generation& g : kGenerations) {
    p += "## " + std::string(g.title) + "\n\n" + std::string(g.description) + "\n\n";
    p += "| Mnemonic | Summary | Flags |\n|---|---|---|\n";
    for (std::size_t i = 0; i < g.count; ++i) {
      // Has to come before the indexing below, since reading past the end of the list would be
      // undefined. It trips when the counts add up to more than the list holds.
      ZQM_INVARIANT(at + i < mnemonics.size(), "every scanner mnemonic is documented");
      const auto e = entry(mnemonics[at + i]);
      // Guards the dereferences of `e` that follow. It trips when a listed name is in neither
      // table, which includes `nop`.
      ZQM_INVARIANT(e.has_value(), "every scanner mnemonic is documented");
      p += "| " + text_util::ascii_upper(mnemonics[at + i]) + " | " + e->summary + " | " +
           e->flags + " |\n";
    }
    // Moves on to the next section; after the first one `at` is 55, the index of the first 65C02
    // name.
    at += g.count;
    p += "\n";
  }
  // Catches the opposite mismatch: names left over after the last section would otherwise be
  // missing from the page. The checks cover counts and presence, not order, so a name moved across
  // a section border in the scanner's list would land under the wrong heading unnoticed.
  ZQM_INVARIANT(at == mnemonics.size(), "every scanner mnemonic is documented");
  p += "## Pseudo opcodes\n\n"
       "ACME 0.97's directive set. Directives start with an exclamation mark (`!byte`, not "
       "`.byte`). A leading full stop names a zone-local label, an at sign a cheap local "
       "label, and standalone runs of minus or plus signs are anonymous labels.\n\n";
  // Sorting needs a copy of its own, which leaves the scanner's set untouched and makes the page
  // independent of that set's order. The two calls must return views of the same underlying range,
  // as one supplies the start and the other the end.
  std::vector<std::string_view> ops(asm65xx::acme_pseudo_ops().begin(),
                                    asm65xx::acme_pseudo_ops().end());
  std::ranges::sort(ops);
  // Prints eight directives to a line, the last line taking what remains: 20 directives would give
  // lines of 8, 8 and 4. The separator is put before every item but the first of a line, so no
  // line ends with one.
  for (std::size_t i = 0; i < ops.size(); i += 8) {
    for (std::size_t k = i; k < std::min(i + 8, ops.size()); ++k) {
      if (k > i) p += " \u00b7 ";
      p += "`!" + std::string(ops[k]) + "`";
    }
    // Two spaces before the newline are Markdown's hard line break; without them the rows would
    // flow together into one paragraph.
    p += "  \n";
  }
  p += "\n## Sources\n\n"
       "Mnemonics and directives were probed against the installed ACME 0.97; summaries and "
       "flags follow the *MEGA65 Book*'s instruction appendix. This page is generated from the "
       "same tables the editor shows on hover.\n";
  return p;
}

}  // namespace

// For `ldq` the card is titled LDQ and has four lines: the summary, "Flags N-----Z-", "Since:
// MEGA65" and the note on Q. For `lda` the note is left out and the third line reads "Since:
// 6502". Other highlight kinds and unknown words give nullopt.
std::optional<HelpCard> help_45gs02(std::string_view word, HighlightKind kind) {
  if (kind != HighlightKind::Mnemonic) return std::nullopt;
  // Lowering the case first is what lets `LDQ` typed in capitals find its lower-case row.
  const std::string lower = text_util::ascii_lower(word);
  const auto e = entry(lower);
  if (!e) return std::nullopt;
  HelpCard card{text_util::ascii_upper(lower), {e->summary}};
  if (!e->flags.empty()) card.lines.push_back("Flags " + e->flags);
  card.lines.push_back("Since: " + std::string(e->generation));
  // Depends on the exact generation text in kExtended; renaming it there would drop this note
  // without any error.
  if (e->generation == "MEGA65") card.lines.emplace_back("Q is A/X/Y/Z combined (A lsb, Z msb).");
  return card;
}

// The invariants of the page run on the first call, not at program start, so a mismatch between
// the tables and the scanner shows up when the page is first requested. Help cards do not trigger
// these checks.
const std::string& page_45gs02() {
  static const std::string page = build_page_45gs02();
  return page;
}

}  // namespace vessmer_text::isa
