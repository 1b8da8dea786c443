/*
 * Answers two requests from one constant table of BASIC V2 keywords: a help card for a single word
 * and a Markdown page listing the keywords by category. The card path checks the highlight kind,
 * normalises the word's case and looks for an equal keyword. The page path walks the category list
 * and picks the matching rows for each heading. Both read the same rows, so an edited summary
 * changes the card and the page together. The table is immutable; the one object built at run time
 * is the page string, created on the first request and kept.
 */
#include "vessmer-text/src/machine/basic_help.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace vessmer_text::basic_help {
namespace {

// Row order matters just within a category, where the page prints rows as they stand here. The
// lookup compares whole keywords, so INPUT# and INPUT can stand in either order. The array size
// has to follow the number of rows: too small does not compile, while too large leaves blank rows
// at the end that an empty word would match.
constexpr std::array<KeywordDoc, 68> kV2{{
    {"END", "Ends the program and returns to READY.", "Program flow"},
    {"FOR", "Starts a counting loop: FOR I=1 TO 10 STEP 2.", "Program flow"},
    {"TO", "Gives the limit of a FOR loop.", "Program flow"},
    {"STEP", "Gives the increment of a FOR loop (1 when left out).", "Program flow"},
    {"NEXT", "Ends a FOR loop; NEXT I,J closes two loops.", "Program flow"},
    {"GOTO", "Jumps to a line number: GOTO 100.", "Program flow"},
    {"GO", "The separated spelling of GO TO \u2014 same jump, two words.", "Program flow"},
    {"IF", "Tests a condition: IF A=1 THEN 200.", "Program flow"},
    {"THEN", "Follows IF: a line number to jump to, or statements to run.", "Program flow"},
    {"GOSUB", "Calls a subroutine at a line number; RETURN comes back.", "Program flow"},
    {"RETURN", "Returns from the subroutine GOSUB called.", "Program flow"},
    {"ON", "Chooses a target by value: ON X GOTO 100,200,300.", "Program flow"},
    {"STOP", "Stops the program with BREAK IN line; CONT resumes.", "Program flow"},
    {"CONT", "Continues a program stopped by STOP or RUN/STOP.", "Program flow"},
    {"RUN", "Clears variables and runs the program, optionally from a line: RUN 100.",
     "Program flow"},
    {"REM", "A remark: the rest of the line is ignored.", "Program flow"},
    {"WAIT", "Waits until a memory location matches a mask: WAIT 198,1.", "Program flow"},
    {"NEW", "Erases the program and all variables.", "Program flow"},
    {"LIST", "Lists the program, or a range of lines: LIST 100-200.", "Program flow"},
    {"LET", "Assigns a value; the word itself may be left out: LET A=1.", "Variables & data"},
    {"DIM", "Declares arrays: DIM A(20),B$(5).", "Variables & data"},
    {"DATA", "Holds constants for READ: DATA 1,2,\"X\".", "Variables & data"},
    {"READ", "Reads the next DATA items into variables.", "Variables & data"},
    {"RESTORE", "Makes READ start again from the first DATA item.", "Variables & data"},
    {"CLR", "Clears all variables, arrays and the GOSUB stack.", "Variables & data"},
    {"DEF", "Defines a one-line function: DEF FN F(X)=X*X.", "Variables & data"},
    {"FN", "Calls a function made with DEF: FN F(3).", "Variables & data"},
    {"INPUT#", "Reads values from an open file: INPUT#1,A$.", "Input & output"},
    {"INPUT", "Asks the user for values: INPUT \"NAME\";N$.", "Input & output"},
    {"GET", "Reads one key without waiting; empty when none is pressed.", "Input & output"},
    {"PRINT#", "Writes values to an open file: PRINT#1,A$.", "Input & output"},
    {"PRINT", "Writes values to the screen; ? is its short form.", "Input & output"},
    {"OPEN", "Opens a file or device: OPEN 1,8,2,\"NAME,S,W\".", "Input & output"},
    {"CLOSE", "Closes an open file: CLOSE 1.", "Input & output"},
    {"CMD", "Sends PRINT output to an open file instead of the screen.", "Input & output"},
    {"LOAD", "Loads a program: LOAD \"NAME\",8.", "Input & output"},
    {"SAVE", "Saves the program: SAVE \"NAME\",8.", "Input & output"},
    {"VERIFY", "Compares the program in memory with a saved one.", "Input & output"},
    {"TAB(", "Moves the PRINT position to a column: PRINT TAB(10);\"X\".", "Input & output"},
    {"SPC(", "Prints a number of spaces: PRINT SPC(5);\"X\".", "Input & output"},
    {"POS", "The cursor's current column (the argument is ignored): POS(0).", "Input & output"},
    {"SGN", "The sign of a number: -1, 0 or 1.", "Numbers & logic"},
    {"INT", "Rounds down to a whole number: INT(-2.5) is -3.", "Numbers & logic"},
    {"ABS", "The absolute value of a number.", "Numbers & logic"},
    {"SQR", "The square root of a number.", "Numbers & logic"},
    {"RND", "A random number from 0 up to 1: RND(1).", "Numbers & logic"},
    {"LOG", "The natural logarithm of a number.", "Numbers & logic"},
    {"EXP", "e raised to a power.", "Numbers & logic"},
    {"COS", "The cosine of an angle in radians.", "Numbers & logic"},
    {"SIN", "The sine of an angle in radians.", "Numbers & logic"},
    {"TAN", "The tangent of an angle in radians.", "Numbers & logic"},
    {"ATN", "The arctangent, in radians.", "Numbers & logic"},
    {"AND", "Bitwise and logical AND of two 16-bit values.", "Numbers & logic"},
    {"OR", "Bitwise and logical OR of two 16-bit values.", "Numbers & logic"},
    {"NOT", "Bitwise and logical NOT: NOT 0 is -1.", "Numbers & logic"},
    {"LEN", "The length of a string.", "Strings"},
    {"STR$", "A number as a string: STR$(12) is \" 12\".", "Strings"},
    {"VAL", "The number a string starts with: VAL(\"12AB\") is 12.", "Strings"},
    {"ASC", "The PETSCII code of a string's first character.", "Strings"},
    {"CHR$", "The character with a PETSCII code: CHR$(147) clears the screen.", "Strings"},
    {"LEFT$", "The first characters of a string: LEFT$(A$,3).", "Strings"},
    {"RIGHT$", "The last characters of a string: RIGHT$(A$,3).", "Strings"},
    {"MID$", "Part of a string: MID$(A$,2,3).", "Strings"},
    {"POKE", "Writes a byte into memory: POKE 53280,0.", "System"},
    {"PEEK", "Reads a byte from memory: PEEK(53280).", "System"},
    {"SYS", "Calls machine code at an address: SYS 49152.", "System"},
    {"USR", "Calls the machine-code function whose address is at 785-786.", "System"},
    {"FRE", "Bytes of BASIC memory free; add 65536 if negative.", "System"},
}};

// Sets the order of the page's headings. Each name has to equal the category text in the rows
// exactly; a row with a category not listed here would still get a help card but would silently
// drop off the page.
constexpr std::array<std::string_view, 6> kV2Categories{
    "Program flow", "Variables & data", "Input & output", "Numbers & logic", "Strings", "System"};

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and no caller
// has to copy it.
std::span<const KeywordDoc> v2_keywords() {
  return kV2;
}

// Looks up one whole word, not a prefix: `PRINT#` finds its own row rather than the one for
// `PRINT`, and `TAB` without its parenthesis finds nothing because the keyword is stored as
// `TAB(`. An empty or unknown word gives nullopt.
std::optional<HelpCard> help_v2(std::string_view word, HighlightKind kind) {
  // Without this test, a word of another kind that happens to spell a keyword, such as FOR, would
  // get a card too.
  if (kind != HighlightKind::Mnemonic) return std::nullopt;
  const bool question = word == "?";
  // The question mark has no row of its own, so it borrows the one for PRINT; the flag is kept
  // because the title and the extra line below depend on it.
  const std::string key = question ? std::string("PRINT") : keyword_upper(word);
  const auto it = std::ranges::find(kV2, key, &KeywordDoc::keyword);
  if (it == kV2.end()) return std::nullopt;
  // The title shows the normalised key, so `goto` is headed GOTO. The first line is the summary
  // and the second the category, both copied out of the table's views.
  HelpCard card{question ? std::string("? (PRINT)") : key,
                {std::string(it->summary), std::string(it->category)}};
  if (question) card.lines.emplace_back("`?` is the ROM's abbreviation for PRINT.");
  return card;
}

// The static local is initialised once, even when several threads make the first call together,
// and the returned reference stays valid until the program shuts down.
const std::string& page_v2() {
  // The lambda is called on the spot so that a const string can be filled by loops.
  static const std::string page = [] {
    std::string p =
        "# Commodore BASIC V2 Keywords\n\n"
        "These are the words the C64's ROM BASIC tokenizes, grouped by purpose. BASIC finds a "
        "keyword at any position outside quotes and needs no spaces around it: `FORI=1TO10` is "
        "a complete loop header, and `PRINTER` prints the variable `ER`. That is why the "
        "editor colours a keyword inside a longer word. Memory addresses are not listed here; "
        "the machines' hardware pages hold the memory maps.\n\n";
    // Scans the whole table once per category, which lets rows be grouped on the page whatever
    // their position in the table. The first bullet under "Program flow" is the END row, the first
    // one under "Strings" is LEN.
    for (std::string_view category : kV2Categories) {
      p += "## " + std::string(category) + "\n\n";
      for (const KeywordDoc& row : kV2) {
        if (row.category != category) continue;
        p += "- `" + std::string(row.keyword) + "` \u2014 " + std::string(row.summary) + "\n";
      }
      // The blank line ends the bullet list, so the next heading starts cleanly.
      p += "\n";
    }
    p += "## Sources\n\n"
         "The *Commodore 64 User's Guide* and the *Commodore 64 Programmer's Reference Guide*, "
         "cross-checked against the ROM's token table at $80\u2013$CB. This page is generated "
         "from the table the editor shows on hover.\n";
    return p;
  }();
  return page;
}

// Goes through UTF-16, since ICU's case mapping works on UnicodeString. Characters without an
// upper case, such as `$`, `#` and `(`, pass through unchanged. Full mapping can change the
// length, as when `ß` becomes `SS`, so the result must not be indexed with offsets from the input.
std::string keyword_upper(std::string_view word) {
  std::string out;
  // The length is passed explicitly because a string_view need not end in a NUL. Malformed UTF-8
  // becomes U+FFFD, which matches no keyword.
  icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())))
      .toUpper()
      .toUTF8String(out);
  return out;
}

}  // namespace vessmer_text::basic_help
