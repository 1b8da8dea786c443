/*
 * Holds the word tables of the two dialects and decides whether a text is a numbered BASIC
 * listing. The accessors hand out views of static tables, so a caller owns nothing and nothing
 * changes at run time. Recognition goes line by line: a rising line number is read first, then the
 * rest has to open with ?, a statement of either dialect or an assignment. looks_like_basic_65
 * runs that test first and then searches the same lines for words that V2 lacks.
 */
#include "vessmer-text/src/lang/basic/mod.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::basic {
namespace {

// The scanner takes the first entry that fits, so the order decides how a line is cut: with GO
// ahead of GOTO, `GOTO 10` would be read as GO and then TO. TAB( and SPC( include their
// parenthesis, so TAB alone is not a keyword.
constexpr std::array<std::string_view, 68> kV2Keywords{
    "END",  "FOR",    "NEXT",    "DATA",  "INPUT#", "INPUT",  "DIM",  "READ", "LET",  "GOTO",
    "RUN",  "IF",     "RESTORE", "GOSUB", "RETURN", "REM",    "STOP", "ON",   "WAIT", "LOAD",
    "SAVE", "VERIFY", "DEF",     "POKE",  "PRINT#", "PRINT",  "CONT", "LIST", "CLR",  "CMD",
    "SYS",  "OPEN",   "CLOSE",   "GET",   "NEW",    "TAB(",   "TO",   "FN",   "SPC(", "THEN",
    "NOT",  "STEP",   "AND",     "OR",    "SGN",    "INT",    "ABS",  "USR",  "FRE",  "POS",
    "SQR",  "RND",    "LOG",     "EXP",   "COS",    "SIN",    "TAN",  "ATN",  "PEEK", "LEN",
    "STR$", "VAL",    "ASC",     "CHR$",  "LEFT$",  "RIGHT$", "MID$", "GO",
};

// FOREGROUND and FORMAT stand ahead of FOR, GETKEY ahead of GET and LOG10 ahead of LOG for the
// same reason as in the V2 table. A new word must go above any entry that it begins with, and the
// array size has to be raised too, as surplus initialisers do not compile.
constexpr std::array<std::string_view, 223> k65Keywords{
    "END",     "FORMAT",   "FOREGROUND", "FOR",      "NEXT",      "DATA",     "INPUT#",
    "INPUT",   "DIM",      "READ",       "LET",      "GOTO",      "RUN",      "IF",
    "RESTORE", "GOSUB",    "RETURN",     "REM",      "STOP",      "ON",       "WAIT",
    "LOADIFF", "LOAD",     "SAVEIFF",    "SAVE",     "VERIFY",    "DEF",      "POKE",
    "PRINT#",  "PRINT",    "CONT",       "LIST",     "CLRBIT",    "CLR",      "CMD",
    "SYS",     "OPEN",     "CLOSE",      "GETKEY",   "GET",       "NEW",      "TAB(",
    "TO",      "FN",       "SPC(",       "THEN",     "NOT",       "STEP",     "AND",
    "OR",      "SGN",      "INT",        "ABS",      "USR",       "FREAD#",   "FREEZER",
    "FRE",     "POS",      "SQR",        "RND",      "LOG10",     "LOG2",     "LOG",
    "EXP",     "COS",      "SIN",        "TAN",      "ATN",       "PEEK",     "LEN",
    "STR$",    "VAL",      "ASC",        "CHR$",     "LEFT$",     "RIGHT$",   "MID$",
    "GO64",    "GO",       "RGRAPHIC",   "RCOLOR",   "JOY",       "RPEN",     "DECBIN",
    "DEC",     "HEX$",     "ERR$",       "INSTR",    "ELSE",      "RESUME",   "TRAP",
    "TRON",    "TROFF",    "SOUND",      "VOL",      "AUTO",      "PUDEF",    "GRAPHIC",
    "PAINT",   "CHARDEF",  "CHAR",       "BOX",      "CIRCLE",    "PASTE",    "CUT",
    "LINE",    "MERGE",    "COLOR",      "SCNCLR",   "XOR",       "HELP",     "DOPEN",
    "DOT",     "DO",       "LOOP",       "EXIT",     "DIRECTORY", "DIR",      "DSAVE",
    "DLOAD",   "HEADER",   "SCRATCH",    "COLLECT",  "COPY",      "RENAME",   "BACKUP",
    "DELETE",  "RENUMBER", "KEY",        "MONITOR",  "USING",     "UNTIL",    "WHILE",
    "POT",     "BUMP",     "LPEN",       "RSPPOS",   "RSPRITE",   "RSPCOLOR", "RWINDOW",
    "POINTER", "MOD",      "PIXEL",      "RPALETTE", "RSPEED",    "RPLAY",    "WPEEK",
    "BANK",    "FILTER",   "PLAY",       "TEMPO",    "MOVSPR",    "SPRITE",   "SPRCOLOR",
    "RREG",    "ENVELOPE", "SLEEP",      "CATALOG",  "APPEND",    "DCLOSE",   "BSAVE",
    "BLOAD",   "RECORD",   "CONCAT",     "DVERIFY",  "DCLEAR",    "SPRSAV",   "COLLISION",
    "BEGIN",   "BEND",     "WINDOW",     "BOOT",     "WPOKE",     "FWRITE#",  "DMA",
    "EDMA",    "MEM",      "OFF",        "FAST",     "SPEED",     "TYPE",     "BVERIFY",
    "ECTORY",  "ERASE",    "FIND",       "CHANGE",   "SETBIT",    "SET",      "SCREEN",
    "POLYGON", "ELLIPSE",  "VIEWPORT",   "GCOPY",    "PEN",       "PALETTE",  "DMODE",
    "DPAT",    "GENLOCK",  "BACKGROUND", "BORDER",   "HIGHLIGHT", "MOUSE",    "RMOUSE",
    "DISK",    "CURSOR",   "RCURSOR",    "EDIT",     "FONT",      "FGOTO",    "FGOSUB",
    "MOUNT",   "CHDIR",    "INFO",       "BIT",      "UNLOCK",    "LOCK",     "MKDIR",
    "VSYNC",   "HASBIT",   "STRBIN$",    "RDISK",    "RSPRSYS",   "RPT$",
};

// begins_with_any only asks whether some entry fits, so the order carries no meaning there.
// Functions such as PEEK and joining words such as THEN are absent because they cannot open a
// statement.
constexpr std::array<std::string_view, 36> kV2Statements{
    "END",  "FOR",  "NEXT", "DATA", "INPUT#",  "INPUT", "DIM",    "READ",   "LET",
    "GOTO", "GO",   "RUN",  "IF",   "RESTORE", "GOSUB", "RETURN", "REM",    "STOP",
    "ON",   "WAIT", "LOAD", "SAVE", "VERIFY",  "DEF",   "POKE",   "PRINT#", "PRINT",
    "CONT", "LIST", "CLR",  "CMD",  "SYS",     "OPEN",  "CLOSE",  "GET",    "NEW",
};

// Holds only words that V2 lacks. One hit here is enough for looks_like_basic_65, so adding a word
// that V2 also has would turn plain V2 listings into BASIC 65.
constexpr std::array<std::string_view, 126> k65Statements{
    "APPEND",    "AUTO",     "BACKGROUND", "BACKUP",  "BANK",    "BEGIN",    "BEND",
    "BIT",       "BLOAD",    "BOOT",       "BORDER",  "BOX",     "BSAVE",    "BUMP",
    "BVERIFY",   "CATALOG",  "CHANGE",     "CHAR",    "CHARDEF", "CHDIR",    "CIRCLE",
    "CLRBIT",    "COLLECT",  "COLLISION",  "COLOR",   "CONCAT",  "COPY",     "CURSOR",
    "CUT",       "DCLEAR",   "DCLOSE",     "DEC",     "DELETE",  "DIR",      "DIRECTORY",
    "DISK",      "DLOAD",    "DMA",        "DMODE",   "DO",      "DOPEN",    "DOT",
    "DPAT",      "DSAVE",    "DVERIFY",    "EDIT",    "EDMA",    "ELLIPSE",  "ELSE",
    "ENVELOPE",  "ERASE",    "EXIT",       "FAST",    "FGOSUB",  "FGOTO",    "FILTER",
    "FIND",      "FONT",     "FOREGROUND", "FORMAT",  "FREAD#",  "FREEZER",  "FWRITE#",
    "GCOPY",     "GENLOCK",  "GETKEY",     "GO64",    "GRAPHIC", "HEADER",   "HELP",
    "HIGHLIGHT", "INFO",     "KEY",        "LINE",    "LOADIFF", "LOCK",     "LOOP",
    "MEM",       "MERGE",    "MKDIR",      "MONITOR", "MOUNT",   "MOUSE",    "MOVSPR",
    "OFF",       "PAINT",    "PALETTE",    "PASTE",   "PEN",     "PIXEL",    "PLAY",
    "POLYGON",   "PUDEF",    "RCURSOR",    "RDISK",   "RECORD",  "RENAME",   "RENUMBER",
    "RESUME",    "RGRAPHIC", "RMOUSE",     "SAVEIFF", "SCNCLR",  "SCRATCH",  "SCREEN",
    "SET",       "SETBIT",   "SLEEP",      "SOUND",   "SPEED",   "SPRCOLOR", "SPRITE",
    "SPRSAV",    "TEMPO",    "TRAP",       "TRON",    "TROFF",   "TYPE",     "UNLOCK",
    "UNTIL",     "VIEWPORT", "VOL",        "VSYNC",   "WHILE",   "WINDOW",   "WPOKE",
};

// Renumbering compares a matched keyword with these entries for equality, so they must be spelt
// exactly as in the dialect's keyword table. GO is absent because the renumbering code tracks the
// two-word GO TO itself.
constexpr std::array<std::string_view, 4> kV2LineNumberKeywords{"GOTO", "GOSUB", "THEN", "RUN"};
// RESTORE is here and not in the V2 list because only BASIC 65 lets it name a line; in V2 a number
// after it is left as it stands.
constexpr std::array<std::string_view, 9> k65LineNumberKeywords{
    "GOTO", "GOSUB", "THEN", "RUN", "TRAP", "RESUME", "FGOTO", "FGOSUB", "RESTORE"};

// An initialiser list shorter than its array leaves empty views at the end. Any text starts with
// an empty view, so one such entry would make begins_with_any accept every line.
static_assert(scan_detail::all_filled(kV2Keywords) && scan_detail::all_filled(k65Keywords) &&
              scan_detail::all_filled(kV2Statements) && scan_detail::all_filled(k65Statements));

// The scanner recognises these two objects by their address and reuses a prepared index for them.
// A copy still works, but its index is built anew for each scanned line or keyword lookup.
const BasicDialect kV2{kV2Keywords, kV2LineNumberKeywords};
const BasicDialect k65{k65Keywords, k65LineNumberKeywords};

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Changes a-z only and keeps the length, so the bytes of UTF-8 characters pass through unchanged
// whatever the locale.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

std::string_view skip_spaces(std::string_view s) {
  return scan_detail::trim_start(s);
}

// Tests a bare prefix without a word boundary, since BASIC needs no space after a keyword:
// `PRINTA` passes through PRINT. The text must already be upper case, like the tables.
bool begins_with_any(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return text.starts_with(w); });
}

// A name followed by "=", or by "(" ... ")" and then "=".
bool is_assignment(std::string_view s) {
  if (s.empty() || !is_ascii_letter(s[0])) return false;
  std::size_t i = 0;
  while (i < s.size() &&
         (is_ascii_letter(s[i]) || is_ascii_digit(s[i]) || s[i] == '$' || s[i] == '%'))
    ++i;
  std::string_view rest = skip_spaces(s.substr(i));
  if (rest.starts_with('=')) return true;
  rest = s.substr(i);
  if (!rest.starts_with('(')) return false;
  const std::size_t close = rest.find(')');
  if (close == std::string_view::npos) return false;
  // With `A%(3) = 7` the name ends at index 2, the parenthesis closes at index 2 of `(3) = 7`, and
  // skipping the space leaves `= 7`, which passes.
  return skip_spaces(rest.substr(close + 1)).starts_with('=');
}

}  // namespace

const BasicDialect& v2() {
  return kV2;
}
const BasicDialect& basic65() {
  return k65;
}
std::span<const std::string_view> v2_statements() {
  return kV2Statements;
}
std::span<const std::string_view> basic65_statements() {
  return k65Statements;
}

// Stops at the first line that breaks a rule; blank lines are passed over and not counted. `10
// A=1`, `20 PRINT A`, `30 END` is accepted, while the first two lines alone are too few.
bool looks_like_source(std::span<const std::string> lines) {
  std::size_t numbered = 0;
  std::uint64_t previous = 0;
  bool have_previous = false;
  for (const std::string& line : lines) {
    const std::string_view t = scan_detail::trim(line);
    if (t.empty()) continue;
    std::size_t i = 0;
    std::uint64_t number = 0;
    while (i < t.size() && is_ascii_digit(t[i])) {
      // The cap keeps a long digit run from overflowing: once the value reaches 1000000 it stays
      // there, and the limit test below refuses it.
      number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(t[i] - '0'), 1000000);
      ++i;
    }
    // Equal numbers fail as well as falling ones. have_previous is needed because the first line
    // may be numbered 0, which a plain comparison with the initial 0 would refuse.
    if (i == 0 || number > 63999 || (have_previous && number <= previous)) return false;
    previous = number;
    have_previous = true;
    // The space after the number is optional, so `10PRINT` and `10 PRINT` give the same rest. A
    // number with nothing behind it is refused, as an empty rest passes none of the tests below.
    const std::string_view rest = skip_spaces(t.substr(i));
    const std::string up = upper(rest);
    // The ? is the short form of PRINT and stands in neither table, hence its own test.
    // is_assignment gets the text in its original case because it takes letters of both.
    if (!(rest.starts_with('?') || begins_with_any(up, kV2Statements) ||
          begins_with_any(up, k65Statements) || is_assignment(rest)))
      return false;
    ++numbered;
  }
  return numbered >= 3;
}

bool looks_like_basic_65(std::span<const std::string> lines) {
  if (lines.empty() || !looks_like_source(lines)) return false;
  // WPEEK, LOG10 and LOG2 are functions that the statement table does not hold, so they are looked
  // for separately.
  static constexpr std::array<std::string_view, 4> kExtra{"WPOKE", "WPEEK", "LOG10", "LOG2"};
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    const std::string up = upper(line);
    // Finds the word anywhere in the line, because a statement may follow a colon or THEN without
    // a space, as in `10 IF A THENSCNCLR`.
    auto found = [&](std::string_view w) { return up.find(w) != std::string::npos; };
    return std::any_of(k65Statements.begin(), k65Statements.end(), found) ||
           std::any_of(kExtra.begin(), kExtra.end(), found);
  });
}

}  // namespace vessmer_text::basic
