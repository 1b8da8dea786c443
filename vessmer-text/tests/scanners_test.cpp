/*
 * Checks the line scanners for 6502-family assembler dialects, 68000 assembler, BASIC and C, along
 * with the tests that judge whether a list of lines looks like source in one of these languages.
 * Tables of cases pair a line and its starting state with the spans and end state expected, and a
 * shared helper runs a scanner over them. A second table wraps the scanners in one signature, so
 * that the same lines can go through each of them, read in place or decoded first. State passes
 * between scans by value alone, so neither cases nor tests depend on an earlier one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "vessmer-text/src/lang/asm65xx.hpp"
#include "vessmer-text/src/lang/asm68000/syntax.hpp"
#include "vessmer-text/src/lang/basic/syntax.hpp"
#include "vessmer-text/src/lang/c/mod.hpp"
#include "vessmer-text/src/lang/c/syntax.hpp"
#include "vessmer-text/tests/span_notation.hpp"

namespace vessmer_text {
namespace scanners_test {

using testing::show;
using Spans = std::vector<std::string>;

struct LineCase {
  std::string_view line;
  ScanState in;
  // Expected spans in the order they stand in the line, each written as its kind followed by its
  // text in quotes. Quotes inside the text are not escaped, so the string "ab" appears as
  // String""ab"". Text that gets no highlighting has no entry, and an empty list therefore claims
  // that nothing in the line is marked.
  Spans spans;
  ScanState out;
};

// Scans each row on its own: the state a row ends in is not handed to the next one, so a row that
// continues a comment must set its own starting state. The scanner is a plain function pointer,
// which a function of exactly this signature or a lambda without captures can fill.
void expect_cases(const std::vector<LineCase>& cases,
                  LineScan (*scan)(std::string_view, ScanState)) {
  for (const LineCase& c : cases) {
    const LineScan got = scan(c.line, c.in);
    // The spans hold positions, so the line is needed again to turn them into text. A failed
    // EXPECT lets the loop go on, and one run reports all the rows that differ.
    EXPECT_EQ(show(c.line, got.spans), c.spans) << "line: " << c.line;
    EXPECT_EQ(got.state, c.out) << "line: " << c.line;
  }
}

// In this dialect a name in column 0 needs its colon to be a label, and ";" starts no comment.
// Prefixes count only with a fitting digit after them: "%2" leaves "%" unmarked and gives the
// number 2, while "$g" gives nothing. The point in "1." stays outside the number because no digit
// follows it. A quote left open, as in "'x", runs to the end of the line.
TEST(Asm65xxScanner, KickAssemblerLines) {
  expect_cases(
      {
          {"loop: lda #$0F // x",
           0,
           {"Label\"loop\"", "Mnemonic\"lda\"", "Number\"$0F\"", "Comment\"// x\""},
           0},
          {".byte 1", 0, {"Directive\".byte\"", "Number\"1\""}, 0},
          {".foo", 0, {}, 0},
          {"#importonce", 0, {"Directive\"#importonce\""}, 0},
          {"#lda", 0, {}, 0},  // a word after "#" is never a mnemonic
          {"!loop+", 0, {"Label\"!loop+\""}, 0},
          {"!loop:", 0, {"Label\"!loop:\""}, 0},
          {"!+", 0, {"Label\"!+\""}, 0},
          {"!:", 0, {}, 0},
          {"; text", 0, {}, 0},
          {"/* a", 0, {"Comment\"/* a\""}, 1},
          {"b */ rts", 1, {"Comment\"b */\"", "Mnemonic\"rts\""}, 0},
          {"still inside", 1, {"Comment\"still inside\""}, 1},
          {"lda /* x */ sta", 0, {"Mnemonic\"lda\"", "Comment\"/* x */\"", "Mnemonic\"sta\""}, 0},
          {"@\"a\\\"b\"", 0, {"String\"@\"a\\\"b\"\""}, 0},
          {"'x", 0, {"String\"'x\""}, 0},
          {"\"ab\" 'c'", 0, {"String\"\"ab\"\"", "String\"'c'\""}, 0},
          {"LDA lda", 0, {"Mnemonic\"LDA\"", "Mnemonic\"lda\""}, 0},
          {"nop", 0, {"Mnemonic\"nop\""}, 0},
          {"sbc2 lax", 0, {"Illegal\"sbc2\"", "Illegal\"lax\""}, 0},
          {"1.5 1.", 0, {"Number\"1.5\"", "Number\"1\""}, 0},
          {"%0101 %2 $ $g", 0, {"Number\"%0101\"", "Number\"2\""}, 0},
          {"&17", 0, {"Number\"17\""}, 0},           // no octal numbers: "&" is stepped over
          {"start ldx", 0, {"Mnemonic\"ldx\""}, 0},  // no column-0 labels here
      },
      asm65xx::scan_kickassembler);
}

TEST(Asm65xxScanner, AcmeLines) {
  expect_cases(
      {
          {"!BYTE $01, %0101, &17 ; data",
           0,
           {"Directive\"!BYTE\"", "Number\"$01\"", "Number\"%0101\"", "Number\"&17\"",
            "Comment\"; data\""},
           0},
          {"!foo", 0, {}, 0},
          {"!08 1", 0, {"Directive\"!08\"", "Number\"1\""}, 0},
          {"-", 0, {"Label\"-\""}, 0},
          {"  ++ ", 0, {"Label\"++\""}, 0},
          {"--\n", 0, {"Label\"--\""}, 0},
          {"+label", 0, {}, 0},
          {"+- x", 0, {}, 0},  // a run of one character only
          {"start ldx #0", 0, {"Label\"start\"", "Mnemonic\"ldx\"", "Number\"0\""}, 0},
          {"  start", 0, {}, 0},
          {".loop:", 0, {"Label\".loop:\""}, 0},
          {"@skip", 0, {"Label\"@skip\""}, 0},
          {"jam top", 0, {"Illegal\"jam\"", "Illegal\"top\""}, 0},
          {"/* no block */", 0, {}, 0},
          {"@\"x\"", 0, {"String\"\"x\"\""}, 0},  // no @-strings: the quote opens a string
          {"lda // c", 0, {"Mnemonic\"lda\"", "Comment\"// c\""}, 0},
      },
      asm65xx::scan_acme);
}

// The first two rows use one word in two positions: "nop" is missing from this dialect's
// mnemonics, so it falls through to the label rule in column 0 and is left unmarked when indented.
// A word added to the mnemonic list would change both results.
TEST(Asm65xxScanner, Gs02Lines) {
  expect_cases(
      {
          {"nop", 0, {"Label\"nop\""}, 0},  // not a mnemonic here: column 0 makes it a label
          {"  nop", 0, {}, 0},
          {"  ldq $1234", 0, {"Mnemonic\"ldq\"", "Number\"$1234\""}, 0},
          {"  bbr7 lax", 0, {"Mnemonic\"bbr7\""}, 0},  // no illegal opcodes in this dialect
          {"!cpu m65", 0, {"Directive\"!cpu\""}, 0},
      },
      asm65xx::scan_45gs02);
}

// Words in any case and of any length against the dialect's lists, and lines with characters
// beyond ASCII, whose spans still count characters, not bytes (the notation shows each such
// character as "?").
TEST(Asm65xxScanner, WordsAndCharactersBeyondAscii) {
  // Positions must be counted in characters for these rows to hold. In "ä lda" the mnemonic starts
  // at character 2 but at byte 3, so a byte position applied to the characters would show "da "
  // instead of "lda". The near misses show that a listed word matches whole: "ldaa" and "lda_" are
  // different words, and so is a pseudo-op with one letter more or less.
  expect_cases(
      {
          {"  LdA #1", 0, {"Mnemonic\"LdA\"", "Number\"1\""}, 0},
          {"  ld ldaa lda_ lda", 0, {"Mnemonic\"lda\""}, 0},  // near misses are no mnemonics
          {"  !ByTe 1", 0, {"Directive\"!ByTe\"", "Number\"1\""}, 0},
          {"  !SymbolList", 0, {"Directive\"!SymbolList\""}, 0},  // the longest pseudo-op
          {"  !symbollists !symbollis", 0, {}, 0},
          {"  ldaxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0, {}, 0},
          {"  J\xC3\xA4M jam", 0, {"Illegal\"jam\""}, 0},  // "ä" ends no word of the list
          {"\xC3\xA4 lda #$01 ; \xE2\x82\xAC",
           0,
           {"Mnemonic\"lda\"", "Number\"$01\"", "Comment\"; ?\""},
           0},
          {"  !text \"Gr\xC3\xBC\xC3\x9F\" ; \xF0\x9F\x98\x80 x",
           0,
           {"Directive\"!text\"", "String\"\"Gr??\"\"", "Comment\"; ? x\""},
           0},
          {"\xC3\xA4\xC3\xB6 rts", 0, {"Mnemonic\"rts\""}, 0},
          {"\xE2\x80\x80+ nop", 0, {"Label\"+\"", "Mnemonic\"nop\""}, 0},  // U+2000 is a space
      },
      asm65xx::scan_acme);
  // The first two rows form a pair: a comment opened on one line with a character beyond ASCII at
  // its very end, then closed on the next, which starts in state 1. In the last row
  // ".pseudocommands" stays unmarked although a listed directive is its beginning.
  expect_cases(
      {
          {".TEXT \"\xC3\xA4\" /* \xC3\xA4",
           0,
           {"Directive\".TEXT\"", "String\"\"?\"\"", "Comment\"/* ?\""},
           1},
          {"\xC3\xA4 */ rts", 1, {"Comment\"? */\"", "Mnemonic\"rts\""}, 0},
          {"#ImportOnce", 0, {"Directive\"#ImportOnce\""}, 0},
          {".pseudocommand .pseudocommands", 0, {"Directive\".pseudocommand\""}, 0},
      },
      asm65xx::scan_kickassembler);
}

// Every scanner over a line, read as the given reading asks.
using Scanner = void (*)(std::string_view, ScanState, LineScan&, LineReading);
// Ties a name to a scanner. The name is used in failure messages and also as the key by which the
// written-out cases below pick their scanner.
struct NamedScanner {
  std::string_view name;
  Scanner scan;
};
// An entry added here is taken up by the in-place and decoded comparison without further changes,
// but renaming one breaks the cases that look it up by name. The lambdas capture nothing, as they
// must to convert to a function pointer, and so each names its dialect in its body. Those for
// 68000 and BASIC drop the incoming state, since their scanners take none.
const NamedScanner kScanners[] = {
    {"kickassembler",
     [](std::string_view l, ScanState s, LineScan& out, LineReading r) {
       asm65xx::scan_line_into(l, s, asm65xx::kickassembler(), out, r);
     }},
    {"45gs02", [](std::string_view l, ScanState s, LineScan& out,
                  LineReading r) { asm65xx::scan_line_into(l, s, asm65xx::gs02(), out, r); }},
    {"acme", [](std::string_view l, ScanState s, LineScan& out,
                LineReading r) { asm65xx::scan_line_into(l, s, asm65xx::acme6502(), out, r); }},
    {"68000", [](std::string_view l, ScanState, LineScan& out,
                 LineReading r) { asm68000::scan_line_into(l, out, r); }},
    {"basic v2", [](std::string_view l, ScanState, LineScan& out,
                    LineReading r) { basic::scan_line_into(l, basic::v2(), out, r); }},
    {"basic 65", [](std::string_view l, ScanState, LineScan& out,
                    LineReading r) { basic::scan_line_into(l, basic::basic65(), out, r); }},
    {"c", [](std::string_view l, ScanState s, LineScan& out,
             LineReading r) { c::scan_line_into(l, s, out, r); }},
};

// Every scanner reads a line's bytes in place and counts its spans in characters where the line
// goes beyond ASCII; the same line decoded first must give the very same spans and state,
// whatever the line holds and whichever state it starts in. The lines beyond ASCII carry such
// characters where each scanner looks: in comments, strings and names, as White_Space where a
// space decides (before an anonymous label, before a C directive or label, at a C line's end),
// as line breaks, and as broken sequences.
TEST(LineScanners, ReadInPlaceOrDecodedAlike) {
  // The repeated piece has 23 characters, so 400 rounds make a line of 9200. It mixes words of the
  // four families, which gives each scanner matches all along the line rather than one long
  // stretch of unmarked text.
  std::string long_words;
  for (int i = 0; i < 400; ++i) long_words += "lda move.l PRINT#1 int ";
  // The lines need not be valid in any of the languages, because the two readings are compared
  // with each other and not with a fixed result. Some literals are split after a hex escape for a
  // reason: "\x9F" followed directly by "e" would be read as one longer escape, since such an
  // escape takes in all hex digits that follow. Keep the split when editing them.
  const std::vector<std::string> lines{
      "",
      "\tlda\t#$0F\t; tabbed",
      "loop:\tmove.l\td0,d1\t; copy",
      "10\tPRINT\t\"A\":GOTO\t10",
      "\t#include\t<exec/types.h>",
      "LdA MOVE.W DC.B xref.l Rts fOr foreground Tab( __chip ULONG",
      long_words,
      std::string(5000, 'a') + " rts",  // a word longer than any list's
      "\"" + std::string(3000, 'x'),    // a string still open at the line's end
      "  lda \"open",
      "  dc.b 'open",
      "20 PRINT \"OPEN",
      "x = \"a\\\"b",
      "/* open",
      "still inside",
      "b */ rts",
      "*/",
      "lda /* x */ sta /",
      "* a whole comment",
      "; a whole comment",
      "30 REM",
      "40 DATA 1,\"A:B\",3:PRINT",
      "1$ dbra d0,1$ $FF %0101 @17 &17 1.5 1E+3 .5 0x1p-3",
      "!byte $01 : !text \"t\" ; x",
      "-- ++ + - @local: !loop+ #import",
      "\xC3\xA4 lda #$01 ; \xE2\x82\xAC",
      "\tmove.l\td0,d1 ; gr\xC3\xBC\xC3\x9F",
      "50 PRINT \"\xE2\x99\xA5\"",
      "\xE2\x80\x80+ nop",
      "\xC3 lda \xFF\xFE rts \xED\xA0\x80",  // broken sequences
      // In comments and strings.
      "  lda table+1,x  ; Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x80\x94 Zo\xC3\xAB \xE2\x96\x92",
      "; \xE2\x96\x92\xE2\x96\x92 lda \"x\" $01",
      "  !text \"\xE2\x96\x92\" ; \xC3\xA5\xC3\xA4\xC3\xB6",
      "  lda /* \xC3\xBC */ sta // \xC3\xBC",
      "\xC3\xBC /* \xC3\xBC",
      "\xC3\xBC */ \xC3\xBC rts",
      "* Gr\xC3\xBC\xC3\x9F"
      "e \"x\" $FF",
      "\tdc.b\t'\xC3\xA4',\"\xC3\xB6\" ; \xC3\xBC",
      "10 PRINT \"\xE2\x96\x92\xE2\x96\x90\";SC:REM GR\xC3\x9C\xC3\x9F"
      "E",
      "20 DATA \"\xC3\xA4:\",\xC3\xB6:PRINT",
      "s = \"\xC3\xA4\\\xC3\xB6\\\"\xC3\xBC\"; // Zo\xC3\xAB",
      "@\"\\\xE2\x96\x92\" rts",  // an escape before a character of three bytes
      "  \"\xE2\x80\" lda",       // a broken sequence just before the closing quote
      // In names and words: a character beyond ASCII ends every word.
      "Gr\xC3\xBC\xC3\x9F"
      "e lda",
      "zo\xC3\xAB: rts",
      "\xC3\xA4"
      "bc: move.l d0,d1",
      "!\xC3\xA4 .\xC3\xA4 #\xC3\xA4 @\xC3\xA4 \xC3\xA4:",
      "lda\xC3\xA4 PRINT\xC3\xA4 1\xC3\xA4"
      "5 $F\xC3\xA4 move.\xC3\xA4",
      "30 PR\xC3\x8FINT 1.\xC3\xA4"
      "5",
      "  l\xC3\xA4"
      "bel: x; \xC3\xA4: y;",
      // White_Space beyond ASCII where a space decides, and near misses that are no spaces
      // (U+0120 and U+0145 end in the bytes of U+00A0 and U+0085, U+200B is no White_Space).
      "\xC2\xA0\xC2\xA0+ nop",
      "\xE3\x80\x80-\xE1\x9A\x80lda",
      "--\xE2\x80\xAF",
      "+\xE2\x81\x9F",
      "\xC4\xA0+ nop",
      "\xC5\x85- nop",
      "\xE2\x80\x8B+ nop",
      "\xE2\x80\x8A+\xE2\x80\x8B",
      "\xE1\x9A\x80#include <\xC3\xA4.h>",
      "\xE2\x80\x82\xE2\x80\x83/* \xC3\xA4 */\xE3\x80\x80"
      "done: x",
      "\xC4\xA0# define X",
      "\xE2\x80\xAF loop: i++;",
      // Line breaks beyond ASCII, as the engine hands lines over with their breaks.
      "+\xC2\x85",
      "-\xE2\x80\xA8",
      "  lda #1 ; \xC3\xA4\xE2\x80\xA9",
      "\xC3\xA4 lda\r\n",
      "40 PRINT \"\xC3\xA4\xC2\x85",
      "/* \xC3\xA4\xE2\x80\xA8",
      // Broken sequences beside the characters the scanners look for.
      "\xE1\x80+ \xC0\x80lda \xF0\x9F\x98\"x\xED\xA0\x80\" ;\x80",
      "\xC2+ \xE2\x80 \xE2\x80\xC2\xA0- \xE3\x80",
  };
  // Seven scanners take each line in two states and two readings, which makes 28 scans per line.
  for (const auto& scanner : kScanners) {
    for (const std::string& line : lines) {
      for (const ScanState state : {ScanState{0}, ScanState{1}}) {
        // Both results start out fresh for each pair, so spans left from an earlier line cannot
        // hide or cause a difference.
        LineScan in_place, decoded;
        scanner.scan(line, state, in_place, LineReading::InPlace);
        scanner.scan(line, state, decoded, LineReading::Decoded);
        // Compares the results as wholes, spans and end state together. The message shows at most
        // 60 bytes of the line, which keeps the 9200-character one readable; the cast prints the
        // state as a number whatever integer type it has.
        EXPECT_EQ(in_place, decoded)
            << scanner.name << ", state " << int(state) << ": " << line.substr(0, 60);
      }
    }
  }
}

// Lines beyond ASCII through each family's scanner, read both ways, against their spans
// written out: a character beyond ASCII is one position whatever its bytes, and the notation
// shows it as "?".
TEST(LineScanners, CharactersBeyondAsciiCountOnce) {
  const struct {
    std::string_view scanner;
    LineCase line;
  } cases[] = {
      {"acme",
       {"  lda table+1,x  ; Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x80\x94 Zo\xC3\xAB \xE2\x96\x92",
        0,
        {"Mnemonic\"lda\"", "Number\"1\"", "Comment\"; Gr??e ? Zo? ?\""},
        0}},
      {"acme",
       {"Gr\xC3\xBC\xC3\x9F"
        "e lda",
        0,
        {"Label\"Gr\"", "Mnemonic\"lda\""},
        0}},
      {"acme", {"\xC2\xA0\xC2\xA0+ nop", 0, {"Label\"+\"", "Mnemonic\"nop\""}, 0}},
      {"acme", {"\xC4\xA0+ nop", 0, {"Mnemonic\"nop\""}, 0}},  // U+0120 is no space
      {"acme", {"+\xC2\x85", 0, {"Label\"+\""}, 0}},           // ended by U+0085
      {"kickassembler",
       {"@\"\\\xE2\x96\x92\" rts", 0, {"String\"@\"\\?\"\"", "Mnemonic\"rts\""}, 0}},
      {"kickassembler", {"/* \xC3\xA4\xE2\x80\xA8", 0, {"Comment\"/* ??\""}, 1}},
      {"68000",
       {"* Gr\xC3\xBC\xC3\x9F"
        "e \"x\" $FF",
        0,
        {"Comment\"* Gr??e \"x\" $FF\""},
        0}},
      {"68000",
       {"\xC3\xA4"
        "bc: move.l d0,d1",
        0,
        {"Label\"bc:\"", "Mnemonic\"move.l\""},
        0}},
      {"68000",
       {"\tdc.b\t'\xC3\xA4',\"\xC3\xB6\" ; \xC3\xBC",
        0,
        {"Directive\"dc.b\"", "String\"'?'\"", "String\"\"?\"\"", "Comment\"; ?\""},
        0}},
      {"basic v2",
       {"10 PRINT \"\xE2\x96\x92\xE2\x96\x90\";SC:REM GR\xC3\x9C\xC3\x9F"
        "E",
        0,
        {"Label\"10\"", "Mnemonic\"PRINT\"", "String\"\"??\"\"", "Mnemonic\"REM\"",
         "Comment\" GR??E\""},
        0}},
      {"basic v2",
       {"30 PR\xC3\x8FINT 1.\xC3\xA4"
        "5",
        0,
        {"Label\"30\"", "Mnemonic\"INT\"", "Number\"1.\"", "Number\"5\""},
        0}},
      {"basic v2",
       {"40 PRINT \"\xC3\xA4\xC2\x85",
        0,
        {"Label\"40\"", "Mnemonic\"PRINT\"", "String\"\"??\""},
        0}},
      {"c",
       {"\xE1\x9A\x80#include <\xC3\xA4.h>", 0, {"Directive\"#include\"", "String\"<?.h>\""}, 0}},
      {"c", {"\xE2\x80\xAF loop: i++;", 0, {"Label\"loop:\""}, 0}},
      {"c", {"\xC4\xA0# define X", 0, {}, 0}},  // after U+0120 the "#" is no directive
      {"c",
       {"s = \"\xC3\xA4\\\xC3\xB6\\\"\xC3\xBC\"; // Zo\xC3\xAB",
        0,
        {"String\"\"?\\?\\\"?\"\"", "Comment\"// Zo?\""},
        0}},
  };
  for (const auto& [name, c] : cases) {
    // The names must match exactly, case and spaces included. The lambda captures "name", a
    // structured binding, which standard C++ allows from C++20 on.
    const auto scanner = std::find_if(std::begin(kScanners), std::end(kScanners),
                                      [&](const NamedScanner& s) { return s.name == name; });
    // An ASSERT rather than an EXPECT, because the iterator is dereferenced below: an unknown name
    // has to end the test here, before the end iterator is used.
    ASSERT_NE(scanner, std::end(kScanners)) << name;
    // Both readings are held to the same expected spans, and each gets a new result object.
    for (const LineReading reading : {LineReading::InPlace, LineReading::Decoded}) {
      LineScan got;
      scanner->scan(c.line, c.in, got, reading);
      const bool in_place = reading == LineReading::InPlace;
      EXPECT_EQ(show(c.line, got.spans), c.spans)
          << name << (in_place ? ", in place: " : ": ") << c.line;
      EXPECT_EQ(got.state, c.out) << name << (in_place ? ", in place: " : ": ") << c.line;
    }
  }
}

// Works on whole lists of lines, where both a minimum number of code lines and a sufficient share
// of recognised ones decide.
TEST(Asm65xxScanner, ContentTest) {
  // Builds a list with known counts behind three filler lines: a comment, an empty line and a lone
  // "*". The fillers must not count as code. With 5 matching and 7 other lines, two fifths of 12
  // is the 4.8 noted below; with the fillers it would be two fifths of 15, which is 6, and the
  // first expectation would fail.
  auto lines = [](std::size_t matching, std::size_t other) {
    std::vector<std::string> l{"; header", "", "*"};
    for (std::size_t i = 0; i < matching; ++i) l.push_back("  lda #$01");
    for (std::size_t i = 0; i < other; ++i) l.push_back("this is plain prose text");
    return l;
  };
  const auto& acme = asm65xx::acme6502();
  EXPECT_TRUE(asm65xx::looks_like_source(lines(5, 7), acme));   // 5 >= 4.8
  EXPECT_FALSE(asm65xx::looks_like_source(lines(4, 8), acme));  // 4 < 4.8
  EXPECT_FALSE(asm65xx::looks_like_source(lines(4, 0), acme));  // fewer than 5 code lines
  // Exactly five code lines, the smallest number that can pass, followed by a comment that does
  // not add to them.
  const std::vector<std::string> kick{"*=$0801",    "  lda #1",  "loop: inx",
                                      "  bne loop", "  jmp end", "// done"};
  EXPECT_TRUE(asm65xx::looks_like_source(kick, asm65xx::kickassembler()));
  // A mnemonic followed by too many words is prose.
  const std::vector<std::string> prose(6, "and the rest of it went on");
  EXPECT_FALSE(asm65xx::looks_like_source(prose, acme));
  // Characters beyond ASCII before a number: its "$" alone makes each line code, as the words
  // are too many for a mnemonic's line.
  const std::vector<std::string> accented(5,
                                          "gr\xC3\xBC\xC3\x9F"
                                          "e = $c000 + 1 ; Zo\xC3\xAB");
  EXPECT_TRUE(asm65xx::looks_like_source(accented, acme));
  // Differs from the list above in the "$" alone. Without it "c000" is one more word, so the pair
  // shows that the number, not the "=" or the comment, made those lines code.
  const std::vector<std::string> accented_prose(5,
                                                "gr\xC3\xBC\xC3\x9F"
                                                "e = c000 + 1 ; Zo\xC3\xAB");
  EXPECT_FALSE(asm65xx::looks_like_source(accented_prose, acme));
}

// Column 0 decides much here. A "*" starts a comment there but not after spaces, and a word there
// is tried as a mnemonic or directive before it becomes a label, unless a colon follows: "rts" is
// a mnemonic, "rts:" a label. "move.y" is a label because "y" is no size suffix. The colon belongs
// to the span of a named label, as in "start:", but not to that of a numbered one, as in "1$:".
TEST(Asm68000Scanner, Lines) {
  expect_cases(
      {
          {"* header", 0, {"Comment\"* header\""}, 0},
          {"  * x", 0, {}, 0},
          {"start: move.l d0,d1 ; copy",
           0,
           {"Label\"start:\"", "Mnemonic\"move.l\"", "Comment\"; copy\""},
           0},
          {"loop", 0, {"Label\"loop\""}, 0},
          {"rts", 0, {"Mnemonic\"rts\""}, 0},
          {"section", 0, {"Directive\"section\""}, 0},
          {"rts:", 0, {"Label\"rts:\""}, 0},
          {".next", 0, {"Label\".next\""}, 0},
          {".", 0, {"Label\".\""}, 0},
          {"  .next", 0, {}, 0},
          {"1$", 0, {"Label\"1$\""}, 0},
          {"1$:", 0, {"Label\"1$\""}, 0},
          {"10 10b", 0, {"Number\"10\"", "Number\"10b\""}, 0},
          {" $FF %0101 @17 $GG $ x",
           0,
           {"Number\"$FF\"", "Number\"%0101\"", "Number\"@17\"", "Number\"$GG\""},
           0},
          {"DC.B 'ab", 0, {"Directive\"DC.B\"", "String\"'ab\""}, 0},
          {"move.x", 0, {"Mnemonic\"move.x\""}, 0},
          {"  move.y", 0, {}, 0},
          {"move.y", 0, {"Label\"move.y\""}, 0},
          {"  lea foo$(a0)", 0, {"Mnemonic\"lea\"", "Label\"foo$\""}, 0},
      },
      asm68000::scan_bound);
}

// Case does not matter, and a word may carry at most one size suffix of one known letter. That
// rules out "move.lw", the bare point of "move." and the doubled "dc.b.w".
TEST(Asm68000Scanner, WordPredicates) {
  for (std::string_view w : {"MOVE.L", "move.w", "Rts", "line_a"})
    EXPECT_TRUE(asm68000::is_mnemonic(w)) << w;
  for (std::string_view w : {"move.lw", "move.", "move.z", "d0", ""})
    EXPECT_FALSE(asm68000::is_mnemonic(w)) << w;
  for (std::string_view w : {"dc.b", "DCB.W", "xref.l", "section"})
    EXPECT_TRUE(asm68000::is_directive(w)) << w;
  EXPECT_FALSE(asm68000::is_directive("dc.b.w"));
}

TEST(Asm68000Scanner, ContentTest) {
  // Two comments come first and do not count, which leaves six code lines. All but the last, "x",
  // are recognised.
  std::vector<std::string> lines{
      "; comment", "* comment",           "main:", "  move.l d0,d1", "loop dbra d0,loop",
      "  rts",     "  section code,code", "x"};
  EXPECT_TRUE(asm68000::looks_like_source(lines));  // 5 of 6
  lines.pop_back();
  // Index 2 is "main:", as the two comments stand before it. Removing it and putting "x" back
  // leaves four recognised lines out of five.
  lines.erase(lines.begin() + 2);
  lines.push_back("x");
  EXPECT_FALSE(asm68000::looks_like_source(lines));  // five code lines only
  // A mnemonic or directive in column 0 without a colon does not match.
  EXPECT_FALSE(asm68000::looks_like_source(std::vector<std::string>(6, "rts")));
}

// Fits the V2 scanner to the signature that expect_cases takes. Within this namespace v2 is
// therefore a scanner, while basic::v2() is the dialect handed to the scanning functions; the
// qualification tells them apart.
LineScan v2(std::string_view line, ScanState s) {
  return basic::scan_v2(line, s);
}
LineScan b65(std::string_view line, ScanState s) {
  return basic::scan_65(line, s);
}

// Keywords are found anywhere in a run of letters, with no word boundary needed, so "SCORE"
// contains OR and "FOREGROUND" starts with FOR. What follows DATA is left unmarked up to a colon
// outside quotes: the one in "A:B" does not end it, the one before PRINT does. An "E" without
// digits after it is no exponent, so "1E" yields the number 1. REM with nothing after it gives no
// empty comment span.
TEST(BasicScanner, V2Lines) {
  expect_cases(
      {
          {"10 PRINT\"HI\":GOTO10",
           0,
           {"Label\"10\"", "Mnemonic\"PRINT\"", "String\"\"HI\"\"", "Mnemonic\"GOTO\"",
            "Number\"10\""},
           0},
          {"20 rem hello", 0, {"Label\"20\"", "Mnemonic\"rem\"", "Comment\" hello\""}, 0},
          {"25 REM", 0, {"Label\"25\"", "Mnemonic\"REM\""}, 0},
          {"30 DATA 1,\"A:B\",3:PRINT",
           0,
           {"Label\"30\"", "Mnemonic\"DATA\"", "Mnemonic\"PRINT\""},
           0},
          {"40 INPUT#1,A$", 0, {"Label\"40\"", "Mnemonic\"INPUT#\"", "Number\"1\""}, 0},
          {"GO 10", 0, {"Mnemonic\"GO\"", "Number\"10\""}, 0},
          {"50 A1=1E+3", 0, {"Label\"50\"", "Number\"1E+3\""}, 0},
          {"1E", 0, {"Label\"1\""}, 0},
          {"X=1E:Y=.5", 0, {"Number\"1\"", "Number\".5\""}, 0},
          {"60 ?X", 0, {"Label\"60\"", "Mnemonic\"?\""}, 0},
          {"   ", 0, {}, 0},
          {"SCORE", 0, {"Mnemonic\"OR\""}, 0},
          {"PRINT \"OPEN", 0, {"Mnemonic\"PRINT\"", "String\"\"OPEN\""}, 0},
          {"FOREGROUND", 0, {"Mnemonic\"FOR\""}, 0},  // not a V2 keyword as a whole
      },
      v2);
}

// The larger keyword list changes the outcome for the same text, because the longest match wins:
// FOREGROUND is now one keyword instead of FOR, and LOG10 is taken before LOG can leave "10"
// behind as a number.
TEST(BasicScanner, Basic65Lines) {
  expect_cases(
      {
          {"FOREGROUND 1", 0, {"Mnemonic\"FOREGROUND\"", "Number\"1\""}, 0},
          {"10 LOG10(X)", 0, {"Label\"10\"", "Mnemonic\"LOG10\""}, 0},
          {"BANK 0", 0, {"Mnemonic\"BANK\"", "Number\"0\""}, 0},
      },
      b65);
}

// Takes decoded characters and a position. At 0 the result covers the six characters of "print#"
// and not just the five of "print"; position 6 holds "1", where no keyword starts.
TEST(BasicScanner, MatchKeyword) {
  const std::u32string line = U"print#1";
  EXPECT_EQ(basic::match_keyword(line, 0, basic::v2()), 6u);
  EXPECT_EQ(basic::match_keyword(line, 6, basic::v2()), std::nullopt);
  EXPECT_EQ(basic::match_keyword(U"TA", 0, basic::v2()), std::nullopt);  // "TAB(" runs past
}

// A program needs at least three numbered lines with rising numbers, and a single line without a
// number spoils it, though an empty one does not. 64000 is one above 63999, the highest line
// number Commodore BASIC accepts. After its number a line must start like a statement: "B$(3) ="
// is an assignment, "B(3)" alone is nothing.
TEST(BasicScanner, ContentTests) {
  using L = std::vector<std::string>;
  EXPECT_TRUE(basic::looks_like_source(L{"10 PRINT", "20 GOTO 10", "30 END"}));
  EXPECT_FALSE(basic::looks_like_source(L{"10 PRINT", "20 GOTO 10", "15 END"}));
  EXPECT_FALSE(basic::looks_like_source(L{"10 PRINT", "hello", "20 GOTO 10", "30 END"}));
  EXPECT_FALSE(basic::looks_like_source(L{"10 PRINT", "20 GOTO 10"}));
  EXPECT_FALSE(basic::looks_like_source(L{"10 PRINT", "20 GOTO 10", "64000 END"}));
  EXPECT_TRUE(basic::looks_like_source(L{"10 A=1", "", "20 B$(3) = \"X\"", "30 ?A"}));
  EXPECT_FALSE(basic::looks_like_source(L{"10 A=1", "20 B(3)", "30 ?A"}));
  // An ordinary V2 program must not be claimed for the larger dialect. It takes a keyword that V2
  // lacks, such as WPEEK two lines below.
  EXPECT_FALSE(basic::looks_like_basic_65(L{"10 PRINT", "20 GOTO 10", "30 END"}));
  EXPECT_TRUE(basic::looks_like_basic_65(L{"10 PRINT \"DONE\"", "20 GOTO 10", "30 END"}));
  EXPECT_TRUE(basic::looks_like_basic_65(L{"10 X=WPEEK(1)", "20 GOTO 10", "30 END"}));
  EXPECT_FALSE(basic::looks_like_basic_65(L{}));
}

TEST(CScanner, Lines) {
  expect_cases(
      {
          {"#include <exec/types.h>", 0, {"Directive\"#include\"", "String\"<exec/types.h>\""}, 0},
          {"  # define X 1", 0, {"Directive\"# define\"", "Number\"1\""}, 0},
          {"#", 0, {"Directive\"#\""}, 0},
          {"x = a#b", 0, {}, 0},
          {"ULONG __chip data[4];",
           0,
           {"Mnemonic\"ULONG\"", "Illegal\"__chip\"", "Number\"4\""},
           0},
          {"p = NULL;", 0, {"Number\"NULL\""}, 0},
          {"loop: i++;", 0, {"Label\"loop:\""}, 0},
          {"std::x", 0, {}, 0},
          {"case 1:", 0, {"Mnemonic\"case\"", "Number\"1\""}, 0},
          {"0x1p-3 1e+5 a-5", 0, {"Number\"0x1p-3\"", "Number\"1e+5\"", "Number\"5\""}, 0},
          {"s = \"a\\\"b\"; // c", 0, {"String\"\"a\\\"b\"\"", "Comment\"// c\""}, 0},
          {"/* open", 0, {"Comment\"/* open\""}, 1},
          {"int x; */ y", 1, {"Comment\"int x; */\""}, 0},
          {"/* c */ #define Y", 0, {"Comment\"/* c */\"", "Directive\"#define\""}, 0},
          {"/* c */ done: x", 0, {"Comment\"/* c */\"", "Label\"done:\""}, 0},
      },
      c::scan_line);
}

TEST(CModule, ContentTest) {
  using L = std::vector<std::string>;
  L six{"int a;", "a = 1;", "b = 2;", "c = 3;", "d = 4;", "e = 5;"};
  EXPECT_TRUE(c::looks_like_source(six));
  // The same shape as the list before, with "int a;" replaced. Lines ending in ";" are not enough
  // without at least one C keyword.
  L no_keyword{"z = 0;", "a = 1;", "b = 2;", "c = 3;", "d = 4;", "e = 5;"};
  EXPECT_FALSE(c::looks_like_source(no_keyword));
  // Has its keyword, and each line ends in ";", but four code lines are too few.
  EXPECT_FALSE(c::looks_like_source(L{"int a;", "a = 1;", "b = 2;", "c = 3;"}));
  // The lines inside a block comment are pure comment lines and are not counted.
  L commented{"int a;", "/* start", "this is prose", "and more prose", "end */",
              "a = 1;", "b = 2;",   "c = 3;",        "d = 4;"};
  // Five code lines remain once the four comment lines are left out. Counted as code, those four
  // would lower the share of lines that end like C, so the test has to carry the comment state
  // from line to line.
  EXPECT_TRUE(c::looks_like_source(commented));
  // White_Space beyond ASCII is space before the first keyword (U+3000) and after a line's
  // last ";" (U+00A0, U+2028 as a line's break); U+0120 is no space. Comments and strings
  // beyond ASCII are read as comments and strings.
  const struct {
    L lines;
    // The verdict expected for the list. U+0120 is the telling near miss: its bytes C4 A0 end like
    // those of U+00A0, C2 A0, so looking at the last byte alone would take it for a space and
    // accept the second list.
    bool source;
  } beyond_ascii[] = {
      {{"\xE3\x80\x80int a; // Gr\xC3\xBC\xC3\x9F"
        "e",
        "a = 1;\xC2\xA0", "b = \"\xE2\x96\x92;\";\xE2\x80\xA8",
        "c = 3;\xE3\x80\x80/* Zo\xC3\xAB */", "d = 4;\xC2\xA0", "e = 5;"},
       true},
      {{"int a;", "a = 1;\xC4\xA0", "b = 2;\xC4\xA0", "c = 3;\xC4\xA0", "d = 4;\xC4\xA0", "e = 5;"},
       false},
      {{"\xC4\xA0int a;", "a = 1;", "b = 2;", "c = 3;", "d = 4;", "e = 5;"}, false},
  };
  // The message prints the first two lines, which together tell the three lists apart.
  for (const auto& [lines, source] : beyond_ascii)
    EXPECT_EQ(c::looks_like_source(lines), source) << lines[0] << " / " << lines[1];
}

// These word lists are matched with case, unlike those of the assembler and BASIC scanners:
// "strptr" and "__CHIP" are unknown.
TEST(CModule, WordListsHelpAndClosingLines) {
  EXPECT_TRUE(c::is_amiga_type("STRPTR"));
  EXPECT_FALSE(c::is_amiga_type("strptr"));
  EXPECT_TRUE(c::is_constant_word("FALSE"));
  EXPECT_TRUE(c::is_extension_keyword("__vbccargs"));
  const auto card = c::extension_help("__chip", HighlightKind::Keyword);
  // Stops the test if there is no card, since the next checks read through it.
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->title, "__chip");
  // Adjacent literals join into one string, so the card has two lines here, not three. Text and
  // number of lines must both match.
  EXPECT_EQ(card->lines, (std::vector<std::string>{
                             "Place a static-storage variable in Chip RAM, where the custom "
                             "chips can reach it.",
                             "vbcc extension \u2014 not portable C."}));
  EXPECT_EQ(c::extension_help("__attr", HighlightKind::IllegalMnemonic)->lines[0],
            "Raw type attribute carrier: __attr(\"name\") \u2014 what __regargs and friends "
            "expand to.");
  // Help depends on the kind as well as the word: "__chip" has a card as a Keyword and none as a
  // Mnemonic.
  EXPECT_EQ(c::extension_help("__chip", HighlightKind::Mnemonic), std::nullopt);
  EXPECT_EQ(c::extension_help("__CHIP", HighlightKind::Keyword), std::nullopt);

  struct Case {
    std::string_view line;
    // The bracket that the line closes, or nullopt when it is not purely a closing line.
    std::optional<char> closing;
  };
  // A closing line is one bracket after optional space, followed by at most one "," or ";" in
  // these rows. A second ";" or any further code, as in "} else {", makes it an ordinary line. The
  // temporary vector lives until the loop ends, because the range-for binds it directly.
  for (const Case& k : std::vector<Case>{{"  };", '}'},
                                         {"),", ')'},
                                         {"]", ']'},
                                         {"};;", std::nullopt},
                                         {"} else {", std::nullopt},
                                         {"", std::nullopt}})
    EXPECT_EQ(c::closing_line(k.line), k.closing) << k.line;
}

}  // namespace scanners_test
}  // namespace vessmer_text
