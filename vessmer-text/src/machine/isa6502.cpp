/*
 * Holds the 6502 instruction set as constant tables and turns them into two kinds of text: a help
 * card for one mnemonic and a Markdown page for the whole set. A kLegal row names a slice of the
 * shared kModes table, and modes_of cuts that slice out for the card builder and the page builder
 * alike. A lookup uppercases the word, lets the highlight kind pick the table, finds the row and
 * formats it, giving nullopt when nothing matches. The tables are compile-time constants, so spans
 * and row pointers into them stay valid for the whole run.
 */
#include <algorithm>
#include <array>

#include "vessmer-text/src/machine/isa.hpp"
#include "vessmer-text/src/machine/text_util.hpp"

namespace vessmer_text::isa {
namespace {

// One flat list of addressing modes, grouped by instruction in the order of kLegal, which refers
// to it by index. Row position carries meaning: inserting or removing a row shifts the groups
// after it, so first_mode of the later kLegal rows must move too. LDX, for example, has first_mode
// 81 and mode_count 5, which gives rows 81 to 85: opcodes A2, A6, B6, AE and BE. Cycles are text
// because some carry the `*` mark.
constexpr std::array<Mode6502, 151> kModes{{
    {"Immediate", "69", "2", 2},     {"Zero Page", "65", "3", 2},
    {"Zero Page,X", "75", "4", 2},   {"Absolute", "6D", "4", 3},
    {"Absolute,X", "7D", "4*", 3},   {"Absolute,Y", "79", "4*", 3},
    {"(Indirect,X)", "61", "6", 2},  {"(Indirect),Y", "71", "5*", 2},
    {"Immediate", "29", "2", 2},     {"Zero Page", "25", "3", 2},
    {"Zero Page,X", "35", "4", 2},   {"Absolute", "2D", "4", 3},
    {"Absolute,X", "3D", "4*", 3},   {"Absolute,Y", "39", "4*", 3},
    {"(Indirect,X)", "21", "6", 2},  {"(Indirect),Y", "31", "5*", 2},
    {"Accumulator", "0A", "2", 1},   {"Zero Page", "06", "5", 2},
    {"Zero Page,X", "16", "6", 2},   {"Absolute", "0E", "6", 3},
    {"Absolute,X", "1E", "7", 3},    {"Relative", "90", "2*", 2},
    {"Relative", "B0", "2*", 2},     {"Relative", "F0", "2*", 2},
    {"Zero Page", "24", "3", 2},     {"Absolute", "2C", "4", 3},
    {"Relative", "30", "2*", 2},     {"Relative", "D0", "2*", 2},
    {"Relative", "10", "2*", 2},     {"Implied", "00", "7", 1},
    {"Relative", "50", "2*", 2},     {"Relative", "70", "2*", 2},
    {"Implied", "18", "2", 1},       {"Implied", "D8", "2", 1},
    {"Implied", "58", "2", 1},       {"Implied", "B8", "2", 1},
    {"Immediate", "C9", "2", 2},     {"Zero Page", "C5", "3", 2},
    {"Zero Page,X", "D5", "4", 2},   {"Absolute", "CD", "4", 3},
    {"Absolute,X", "DD", "4*", 3},   {"Absolute,Y", "D9", "4*", 3},
    {"(Indirect,X)", "C1", "6", 2},  {"(Indirect),Y", "D1", "5*", 2},
    {"Immediate", "E0", "2", 2},     {"Zero Page", "E4", "3", 2},
    {"Absolute", "EC", "4", 3},      {"Immediate", "C0", "2", 2},
    {"Zero Page", "C4", "3", 2},     {"Absolute", "CC", "4", 3},
    {"Zero Page", "C6", "5", 2},     {"Zero Page,X", "D6", "6", 2},
    {"Absolute", "CE", "6", 3},      {"Absolute,X", "DE", "7", 3},
    {"Implied", "CA", "2", 1},       {"Implied", "88", "2", 1},
    {"Immediate", "49", "2", 2},     {"Zero Page", "45", "3", 2},
    {"Zero Page,X", "55", "4", 2},   {"Absolute", "4D", "4", 3},
    {"Absolute,X", "5D", "4*", 3},   {"Absolute,Y", "59", "4*", 3},
    {"(Indirect,X)", "41", "6", 2},  {"(Indirect),Y", "51", "5*", 2},
    {"Zero Page", "E6", "5", 2},     {"Zero Page,X", "F6", "6", 2},
    {"Absolute", "EE", "6", 3},      {"Absolute,X", "FE", "7", 3},
    {"Implied", "E8", "2", 1},       {"Implied", "C8", "2", 1},
    {"Absolute", "4C", "3", 3},      {"Indirect", "6C", "5", 3},
    {"Absolute", "20", "6", 3},      {"Immediate", "A9", "2", 2},
    {"Zero Page", "A5", "3", 2},     {"Zero Page,X", "B5", "4", 2},
    {"Absolute", "AD", "4", 3},      {"Absolute,X", "BD", "4*", 3},
    {"Absolute,Y", "B9", "4*", 3},   {"(Indirect,X)", "A1", "6", 2},
    {"(Indirect),Y", "B1", "5*", 2}, {"Immediate", "A2", "2", 2},
    {"Zero Page", "A6", "3", 2},     {"Zero Page,Y", "B6", "4", 2},
    {"Absolute", "AE", "4", 3},      {"Absolute,Y", "BE", "4*", 3},
    {"Immediate", "A0", "2", 2},     {"Zero Page", "A4", "3", 2},
    {"Zero Page,X", "B4", "4", 2},   {"Absolute", "AC", "4", 3},
    {"Absolute,X", "BC", "4*", 3},   {"Accumulator", "4A", "2", 1},
    {"Zero Page", "46", "5", 2},     {"Zero Page,X", "56", "6", 2},
    {"Absolute", "4E", "6", 3},      {"Absolute,X", "5E", "7", 3},
    {"Implied", "EA", "2", 1},       {"Immediate", "09", "2", 2},
    {"Zero Page", "05", "3", 2},     {"Zero Page,X", "15", "4", 2},
    {"Absolute", "0D", "4", 3},      {"Absolute,X", "1D", "4*", 3},
    {"Absolute,Y", "19", "4*", 3},   {"(Indirect,X)", "01", "6", 2},
    {"(Indirect),Y", "11", "5*", 2}, {"Implied", "48", "3", 1},
    {"Implied", "08", "3", 1},       {"Implied", "68", "4", 1},
    {"Implied", "28", "4", 1},       {"Accumulator", "2A", "2", 1},
    {"Zero Page", "26", "5", 2},     {"Zero Page,X", "36", "6", 2},
    {"Absolute", "2E", "6", 3},      {"Absolute,X", "3E", "7", 3},
    {"Accumulator", "6A", "2", 1},   {"Zero Page", "66", "5", 2},
    {"Zero Page,X", "76", "6", 2},   {"Absolute", "6E", "6", 3},
    {"Absolute,X", "7E", "7", 3},    {"Implied", "40", "6", 1},
    {"Implied", "60", "6", 1},       {"Immediate", "E9", "2", 2},
    {"Zero Page", "E5", "3", 2},     {"Zero Page,X", "F5", "4", 2},
    {"Absolute", "ED", "4", 3},      {"Absolute,X", "FD", "4*", 3},
    {"Absolute,Y", "F9", "4*", 3},   {"(Indirect,X)", "E1", "6", 2},
    {"(Indirect),Y", "F1", "5*", 2}, {"Implied", "38", "2", 1},
    {"Implied", "F8", "2", 1},       {"Implied", "78", "2", 1},
    {"Zero Page", "85", "3", 2},     {"Zero Page,X", "95", "4", 2},
    {"Absolute", "8D", "4", 3},      {"Absolute,X", "9D", "5", 3},
    {"Absolute,Y", "99", "5", 3},    {"(Indirect,X)", "81", "6", 2},
    {"(Indirect),Y", "91", "6", 2},  {"Zero Page", "86", "3", 2},
    {"Zero Page,Y", "96", "4", 2},   {"Absolute", "8E", "4", 3},
    {"Zero Page", "84", "3", 2},     {"Zero Page,X", "94", "4", 2},
    {"Absolute", "8C", "4", 3},      {"Implied", "AA", "2", 1},
    {"Implied", "A8", "2", 1},       {"Implied", "BA", "2", 1},
    {"Implied", "8A", "2", 1},       {"Implied", "9A", "2", 1},
    {"Implied", "98", "2", 1},
}};

// The two numbers are the start and length of the instruction's group in kModes, and the groups
// join without gaps: ADC's 0 + 8 is AND's start 8, AND's 8 + 8 is ASL's start 16, and TYA at 150
// with length 1 ends the 151 rows. The flag text has seven fixed slots, N V B D I Z C, so
// `--B-I--` means B and I. Rows are alphabetical, and the page prints them in this order.
constexpr std::array<Instruction6502, 56> kLegal{{
    {"ADC", "Add memory to accumulator with carry", "NV---ZC", 0, 8},
    {"AND", "AND memory with accumulator", "N----Z-", 8, 8},
    {"ASL", "Shift left one bit (memory or accumulator)", "N----ZC", 16, 5},
    {"BCC", "Branch on carry clear", "-------", 21, 1},
    {"BCS", "Branch on carry set", "-------", 22, 1},
    {"BEQ", "Branch on result zero", "-------", 23, 1},
    {"BIT", "Test bits in memory with accumulator", "NV---Z-", 24, 2},
    {"BMI", "Branch on result minus", "-------", 26, 1},
    {"BNE", "Branch on result not zero", "-------", 27, 1},
    {"BPL", "Branch on result plus", "-------", 28, 1},
    {"BRK", "Force break", "--B-I--", 29, 1},
    {"BVC", "Branch on overflow clear", "-------", 30, 1},
    {"BVS", "Branch on overflow set", "-------", 31, 1},
    {"CLC", "Clear carry flag", "------C", 32, 1},
    {"CLD", "Clear decimal mode", "---D---", 33, 1},
    {"CLI", "Clear interrupt disable bit", "----I--", 34, 1},
    {"CLV", "Clear overflow flag", "-V-----", 35, 1},
    {"CMP", "Compare memory with accumulator", "N----ZC", 36, 8},
    {"CPX", "Compare memory with index X", "N----ZC", 44, 3},
    {"CPY", "Compare memory with index Y", "N----ZC", 47, 3},
    {"DEC", "Decrement memory by one", "N----Z-", 50, 4},
    {"DEX", "Decrement index X by one", "N----Z-", 54, 1},
    {"DEY", "Decrement index Y by one", "N----Z-", 55, 1},
    {"EOR", "Exclusive-OR memory with accumulator", "N----Z-", 56, 8},
    {"INC", "Increment memory by one", "N----Z-", 64, 4},
    {"INX", "Increment index X by one", "N----Z-", 68, 1},
    {"INY", "Increment index Y by one", "N----Z-", 69, 1},
    {"JMP", "Jump to new location", "-------", 70, 2},
    {"JSR", "Jump to subroutine, saving the return address", "-------", 72, 1},
    {"LDA", "Load accumulator with memory", "N----Z-", 73, 8},
    {"LDX", "Load index X with memory", "N----Z-", 81, 5},
    {"LDY", "Load index Y with memory", "N----Z-", 86, 5},
    {"LSR", "Shift right one bit (memory or accumulator)", "N----ZC", 91, 5},
    {"NOP", "No operation", "-------", 96, 1},
    {"ORA", "OR memory with accumulator", "N----Z-", 97, 8},
    {"PHA", "Push accumulator on stack", "-------", 105, 1},
    {"PHP", "Push processor status on stack", "-------", 106, 1},
    {"PLA", "Pull accumulator from stack", "N----Z-", 107, 1},
    {"PLP", "Pull processor status from stack", "NVBDIZC", 108, 1},
    {"ROL", "Rotate one bit left (memory or accumulator)", "N----ZC", 109, 5},
    {"ROR", "Rotate one bit right (memory or accumulator)", "N----ZC", 114, 5},
    {"RTI", "Return from interrupt", "NVBDIZC", 119, 1},
    {"RTS", "Return from subroutine", "-------", 120, 1},
    {"SBC", "Subtract memory from accumulator with borrow", "NV---ZC", 121, 8},
    {"SEC", "Set carry flag", "------C", 129, 1},
    {"SED", "Set decimal mode", "---D---", 130, 1},
    {"SEI", "Set interrupt disable status", "----I--", 131, 1},
    {"STA", "Store accumulator in memory", "-------", 132, 7},
    {"STX", "Store index X in memory", "-------", 139, 3},
    {"STY", "Store index Y in memory", "-------", 142, 3},
    {"TAX", "Transfer accumulator to index X", "N----Z-", 145, 1},
    {"TAY", "Transfer accumulator to index Y", "N----Z-", 146, 1},
    {"TSX", "Transfer stack pointer to index X", "N----Z-", 147, 1},
    {"TXA", "Transfer index X to accumulator", "N----Z-", 148, 1},
    {"TXS", "Transfer index X to stack pointer", "-------", 149, 1},
    {"TYA", "Transfer index Y to accumulator", "N----Z-", 150, 1},
}};

// An alias needs a row of its own because find_row matches the exact name; its text sends the
// reader to the main mnemonic, as SBX does to AXS. Keep the array size equal to the row count: too
// small fails to compile, too large compiles and leaves empty rows that the page would print.
constexpr std::array<Illegal6502, 31> kIllegal{{
    {"AHX", "Stores A AND X AND (high byte of the address + 1); unstable on some chips."},
    {"SHA", "Alias of AHX."},
    {"ALR", "AND with an immediate value, then LSR A."},
    {"ASR", "Alias of ALR."},
    {"ANC", "AND with an immediate value, then copies bit 7 into the carry."},
    {"ANC2", "ANC at the second opcode $2B; behaves as ANC $0B."},
    {"ARR", "AND with an immediate value, then ROR A; V and C come from bits 5 and 6."},
    {"AXS", "X = (A AND X) minus an immediate value, without borrow; sets N, Z and C."},
    {"SBX", "Alias of AXS."},
    {"DCP", "DEC memory, then CMP it with A."},
    {"DCM", "Alias of DCP."},
    {"ISC", "INC memory, then SBC it from A."},
    {"INS", "Alias of ISC."},
    {"ISB", "Alias of ISC."},
    {"LAS", "A, X and S = memory AND S."},
    {"LAE", "Alias of LAS."},
    {"LDS", "Alias of LAS."},
    {"LAX", "Loads A and X with the same memory value."},
    {"LXA", "A and X = (A OR a chip-dependent constant) AND an immediate value; unstable."},
    {"RLA", "ROL memory, then AND it with A."},
    {"RRA", "ROR memory, then ADC it to A."},
    {"SAX", "Stores A AND X; flags unchanged."},
    {"SBC2", "SBC with an immediate value at the second opcode $EB."},
    {"SHX", "Stores X AND (high byte of the address + 1); unstable on page crossings."},
    {"SHY", "Stores Y AND (high byte of the address + 1); unstable on page crossings."},
    {"SLO", "ASL memory, then ORA it with A."},
    {"SRE", "LSR memory, then EOR it with A."},
    {"TAS", "S = A AND X, then stores S AND (high byte of the address + 1)."},
    {"SHS", "Alias of TAS."},
    {"XAA", "A = (A OR a chip-dependent constant) AND X AND an immediate value; unstable."},
    {"ANE", "Alias of XAA."},
}};

// ACME's own names for opcodes the table above lists under no name of theirs.
constexpr std::array<Illegal6502, 3> kAcmeOnly{{
    {"DOP", "Double NOP: reads one operand byte and does nothing else."},
    {"TOP", "Triple NOP: reads a two-byte operand and does nothing else."},
    {"JAM", "Halts the CPU until a reset (also called KIL or HLT)."},
}};

// Linear search for the first row whose mnemonic equals the given text, or null if there is none.
// The comparison is case-sensitive and the tables are upper case, so callers convert the word
// first. The result points into the array passed in, which must outlive it; the tables here do.
template <typename Row, std::size_t N>
const Row* find_row(const std::array<Row, N>& rows, std::string_view upper) {
  const auto it = std::ranges::find(rows, upper, &Row::mnemonic);
  return it == rows.end() ? nullptr : &*it;
}

// Builds the card from the summary, the flags and then one line per addressing mode, in table
// order.
HelpCard legal_card(const Instruction6502& row) {
  HelpCard card{std::string(row.mnemonic),
                {std::string(row.summary), "Flags " + std::string(row.flags)}};
  for (const Mode6502& m : modes_of(row)) {
    std::string line(m.mode);
    // Pads the mode name to 14 columns so the opcodes line up; the longest name, `(Indirect,X)`,
    // has 12 characters. The size test keeps the unsigned subtraction from wrapping round for a
    // longer name. LDA's first line becomes `Immediate`, five spaces of padding, then ` $A9  2B
    // 2cy`.
    if (line.size() < 14) line.append(14 - line.size(), ' ');
    line += " $" + std::string(m.opcode) + "  " + std::to_string(m.bytes) + "B  " +
            std::string(m.cycles) + "cy";
    card.lines.push_back(std::move(line));
  }
  return card;
}

// Carries the behaviour text alone, since Illegal6502 rows here hold no flags, sizes or cycles.
// The suffix in the heading sets the card apart from a legal one.
HelpCard illegal_card(const Illegal6502& row) {
  return {std::string(row.mnemonic) + " (illegal opcode)", {std::string(row.behaviour)}};
}

// Writes the page as Markdown from the same rows the cards use, so a table edit reaches both. The
// introduction explains the `*` mark and the flag slots by hand, and has to be changed along with
// the tables if either notation changes.
std::string build_page_6502() {
  std::string p =
      "# 6502/6510 Instruction Set\n\n"
      "Every documented instruction of the 6502 and the C64's 6510 with its addressing modes, "
      "opcodes, sizes and cycle counts, then the undocumented opcodes.\n\n"
      "A cycle count marked `*` takes one cycle more when the address crosses a page; a taken "
      "branch also adds one. The flag column uses the seven slots `N V B D I Z C`: a letter "
      "marks a flag the instruction may write (an affected flag is not necessarily set), `-` "
      "one it leaves alone. Branches read flags and are listed with none.\n\n"
      "## Legal instructions\n\n";
  for (const Instruction6502& row : kLegal) {
    // The string_view fields are copied into std::string first because joining with `+` needs a
    // string operand.
    p += "### " + std::string(row.mnemonic) + " \u2014 " + std::string(row.summary) + "\n\n";
    p += "Flags `" + std::string(row.flags) + "`\n\n";
    p += "| Mode | Opcode | Bytes | Cycles |\n|---|---|---|---|\n";
    for (const Mode6502& m : modes_of(row)) {
      // Table text goes in unescaped, so a `|` inside a field would split the cell. The first row
      // for LDA comes out as `| Immediate | A9 | 2 | 2 |`.
      p += "| " + std::string(m.mode) + " | " + std::string(m.opcode) + " | " +
           std::to_string(m.bytes) + " | " + std::string(m.cycles) + " |\n";
    }
    // The blank line ends the Markdown table; without it the next heading would follow the last
    // row directly.
    p += "\n";
  }
  p += "## Illegal / undocumented opcodes\n\n"
       "The descriptions are the community-standard ones. Several of these opcodes are "
       "unstable on some CPU revisions, and no cycle tables are given for them.\n\n"
       "| Mnemonic | Behavior |\n|---|---|\n";
  // Walks kIllegal and not kAcmeOnly, so DOP, TOP and JAM have ACME cards but no line in this
  // table.
  for (const Illegal6502& row : kIllegal) {
    p += "| " + std::string(row.mnemonic) + " | " + std::string(row.behaviour) + " |\n";
  }
  p += "\n## Sources\n\n"
       "Legal opcodes and cycle counts: the *Commodore 64 Programmer's Reference Guide*, "
       "Appendix L. This page is generated from the same tables the editor shows on hover.\n";
  return p;
}

}  // namespace

std::span<const Instruction6502> legal_6502() {
  return kLegal;
}
// Turns the index pair of a kLegal row into a view of its modes, without copying. first_mode +
// mode_count must not exceed 151, because subspan does not report a bad range but has undefined
// behaviour. JMP, with 70 and 2, yields opcodes 4C and 6C.
std::span<const Mode6502> modes_of(const Instruction6502& instruction) {
  return std::span<const Mode6502>(kModes).subspan(instruction.first_mode, instruction.mode_count);
}
std::span<const Illegal6502> illegal_6502() {
  return kIllegal;
}

// The highlight kind decides which table is searched, and there is no fallback to the other one:
// `lax` passed as Mnemonic gives nullopt, while the same word as IllegalMnemonic gives a card.
// Letter case in the word does not matter.
std::optional<HelpCard> help_6502(std::string_view word, HighlightKind kind) {
  const std::string upper = text_util::ascii_upper(word);
  if (kind == HighlightKind::Mnemonic) {
    if (const auto* row = find_row(kLegal, upper)) return legal_card(*row);
  } else if (kind == HighlightKind::IllegalMnemonic) {
    if (const auto* row = find_row(kIllegal, upper)) return illegal_card(*row);
  }
  return std::nullopt;
}

// Adds ACME's extra names and a usage hint to the illegal cards; other kinds go through help_6502
// unchanged.
std::optional<HelpCard> help_6502_acme(std::string_view word, HighlightKind kind) {
  if (kind != HighlightKind::IllegalMnemonic) return help_6502(word, kind);
  const std::string upper = text_util::ascii_upper(word);
  const Illegal6502* row = find_row(kIllegal, upper);
  // kIllegal is asked first, so its row would win if a name stood in both tables. `jam` misses
  // there and is found in kAcmeOnly.
  if (row == nullptr) row = find_row(kAcmeOnly, upper);
  if (row == nullptr) return std::nullopt;
  HelpCard card = illegal_card(*row);
  // Appended after the shared card is built, so cards from help_6502 stay free of this
  // assembler-specific line.
  card.lines.emplace_back("Needs `!cpu 6510` in ACME.");
  return card;
}

const std::string& page_6502() {
  // A function-local static is initialized on the first call, even with several threads calling,
  // and later calls reuse it. The returned reference therefore stays valid until the program shuts
  // down.
  static const std::string page = build_page_6502();
  return page;
}

}  // namespace vessmer_text::isa
