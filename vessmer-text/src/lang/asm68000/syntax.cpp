/*
 * Turns one line of 68000-family assembly into highlight spans, and judges whether a block of text
 * is such assembly. Each line is scanned on its own in a single left-to-right pass, and the state
 * handed back is the constant 0, so lines can be scanned in any order. Column zero carries meaning
 * throughout: it decides whether an asterisk opens a comment and whether an unknown word is a
 * label. The scanner and the source test look words up through the same matching routine, so a
 * word added to either table changes both highlighting and detection.
 */
#include "vessmer-text/src/lang/asm68000/syntax.hpp"

#include <array>

namespace vessmer_text::asm68000 {
namespace {

using namespace scan_detail;
using K = HighlightKind;

// Entries are lower case and carry no size suffix, because the lookup lowers the word and strips a
// suffix such as ".l" itself. Condition-code families (bcc, dbcc, fbcc, trapcc and so on) are
// spelled out form by form; nothing derives them.
constexpr std::array<std::string_view, 374> kMnemonics{
    "abcd",     "add",      "adda",     "addi",      "addq",     "addx",     "and",      "andi",
    "asl",      "asr",      "bcc",      "bchg",      "bclr",     "bcs",      "beq",      "bfchg",
    "bfclr",    "bfexts",   "bfextu",   "bfffo",     "bfins",    "bfset",    "bftst",    "bge",
    "bgt",      "bhi",      "bhs",      "bkpt",      "ble",      "blo",      "bls",      "blt",
    "bmi",      "bne",      "bpl",      "bra",       "bset",     "bsr",      "btst",     "bvc",
    "bvs",      "callm",    "cas",      "cas2",      "chk",      "chk2",     "cinva",    "cinvl",
    "cinvp",    "clr",      "cmp",      "cmp2",      "cmpa",     "cmpi",     "cmpm",     "cpusha",
    "cpushl",   "cpushp",   "dbcc",     "dbcs",      "dbeq",     "dbf",      "dbge",     "dbgt",
    "dbhi",     "dbhs",     "dble",     "dblo",      "dbls",     "dblt",     "dbmi",     "dbne",
    "dbpl",     "dbra",     "dbt",      "dbvc",      "dbvs",     "divs",     "divsl",    "divu",
    "divul",    "eor",      "eori",     "exg",       "ext",      "extb",     "fabs",     "facos",
    "fadd",     "fasin",    "fatan",    "fatanh",    "fbeq",     "fbf",      "fbge",     "fbgl",
    "fbgle",    "fbgt",     "fble",     "fblt",      "fbne",     "fbnge",    "fbngl",    "fbngle",
    "fbngt",    "fbnle",    "fbnlt",    "fboge",     "fbogl",    "fbogt",    "fbole",    "fbolt",
    "fbor",     "fbseq",    "fbsf",     "fbsne",     "fbst",     "fbt",      "fbueq",    "fbuge",
    "fbugt",    "fbule",    "fbult",    "fbun",      "fcmp",     "fcos",     "fcosh",    "fdabs",
    "fdadd",    "fdbeq",    "fdbf",     "fdbge",     "fdbgl",    "fdbgle",   "fdbgt",    "fdble",
    "fdblt",    "fdbne",    "fdbnge",   "fdbngl",    "fdbngle",  "fdbngt",   "fdbnle",   "fdbnlt",
    "fdboge",   "fdbogl",   "fdbogt",   "fdbole",    "fdbolt",   "fdbor",    "fdbra",    "fdbseq",
    "fdbsf",    "fdbsne",   "fdbst",    "fdbt",      "fdbueq",   "fdbuge",   "fdbugt",   "fdbule",
    "fdbult",   "fdbun",    "fddiv",    "fdiv",      "fdmove",   "fdmul",    "fdneg",    "fdsqrt",
    "fdsub",    "fetox",    "fetoxm1",  "fgetexp",   "fgetman",  "fint",     "fintrz",   "flog10",
    "flog2",    "flogn",    "flognp1",  "fmod",      "fmove",    "fmovecr",  "fmovem",   "fmul",
    "fneg",     "fnop",     "frem",     "frestore",  "fsabs",    "fsadd",    "fsave",    "fscale",
    "fsdiv",    "fseq",     "fsf",      "fsge",      "fsgl",     "fsgldiv",  "fsgle",    "fsglmul",
    "fsgt",     "fsin",     "fsincos",  "fsinh",     "fsle",     "fslt",     "fsmove",   "fsmul",
    "fsne",     "fsneg",    "fsnge",    "fsngl",     "fsngle",   "fsngt",    "fsnle",    "fsnlt",
    "fsoge",    "fsogl",    "fsogt",    "fsole",     "fsolt",    "fsor",     "fsqrt",    "fsseq",
    "fssf",     "fssne",    "fssqrt",   "fsst",      "fssub",    "fst",      "fsub",     "fsueq",
    "fsuge",    "fsugt",    "fsule",    "fsult",     "fsun",     "ftan",     "ftanh",    "ftentox",
    "ftrapeq",  "ftrapf",   "ftrapge",  "ftrapgl",   "ftrapgle", "ftrapgt",  "ftraple",  "ftraplt",
    "ftrapne",  "ftrapnge", "ftrapngl", "ftrapngle", "ftrapngt", "ftrapnle", "ftrapnlt", "ftrapoge",
    "ftrapogl", "ftrapogt", "ftrapole", "ftrapolt",  "ftrapor",  "ftrapseq", "ftrapsf",  "ftrapsne",
    "ftrapst",  "ftrapt",   "ftrapueq", "ftrapuge",  "ftrapugt", "ftrapule", "ftrapult", "ftrapun",
    "ftst",     "ftwotox",  "illegal",  "jmp",       "jsr",      "lea",      "line_a",   "line_f",
    "linea",    "linef",    "link",     "lsl",       "lsr",      "move",     "move16",   "movea",
    "movec",    "movem",    "movep",    "moveq",     "moves",    "muls",     "mulu",     "nbcd",
    "neg",      "negx",     "nop",      "not",       "or",       "ori",      "pack",     "pea",
    "pflush",   "pflusha",  "pflushan", "pflushn",   "ploadr",   "ploadw",   "pmove",    "pmovefd",
    "ptestr",   "ptestw",   "reset",    "rol",       "ror",      "roxl",     "roxr",     "rtd",
    "rte",      "rtm",      "rtr",      "rts",       "sbcd",     "scc",      "scs",      "seq",
    "sf",       "sge",      "sgt",      "shi",       "shs",      "sle",      "slo",      "sls",
    "slt",      "smi",      "sne",      "spl",       "st",       "stop",     "sub",      "suba",
    "subi",     "subq",     "subx",     "svc",       "svs",      "swap",     "tas",      "trap",
    "trapcc",   "trapcs",   "trapeq",   "trapf",     "trapge",   "trapgt",   "traphi",   "traphs",
    "traple",   "traplo",   "trapls",   "traplt",    "trapmi",   "trapne",   "trappl",   "trapt",
    "trapv",    "trapvc",   "trapvs",   "tst",       "unlk",     "unpk",
};

// Dotted forms such as "dc.b" are found by the whole-word lookup, before any suffix is stripped.
constexpr std::array<std::string_view, 191> kDirectives{
    "align",   "assert",     "auto",      "blk",        "blk.b",  "blk.d",       "blk.l",
    "blk.p",   "blk.q",      "blk.s",     "blk.w",      "blk.x",  "bss",         "bss_c",
    "bss_f",   "cargs",      "clrfo",     "clrso",      "cnop",   "code",        "code_c",
    "code_f",  "comm",       "comment",   "cseg",       "data",   "data_c",      "data_f",
    "db",      "dc",         "dc.b",      "dc.d",       "dc.l",   "dc.p",        "dc.q",
    "dc.s",    "dc.w",       "dc.x",      "dcb",        "dcb.b",  "dcb.d",       "dcb.l",
    "dcb.p",   "dcb.q",      "dcb.s",     "dcb.w",      "dcb.x",  "debug",       "dl",
    "dr",      "dr.b",       "dr.l",      "dr.w",       "ds",     "ds.b",        "ds.d",
    "ds.l",    "ds.p",       "ds.q",      "ds.s",       "ds.w",   "ds.x",        "dseg",
    "dsource", "dw",         "dx",        "dx.b",       "dx.d",   "dx.l",        "dx.p",
    "dx.q",    "dx.s",       "dx.w",      "dx.x",       "echo",   "einline",     "elif",
    "else",    "elseif",     "end",       "endc",       "endif",  "endm",        "endr",
    "entry",   "erem",       "estruct",   "even",       "export", "extrn",       "fail",
    "fo",      "fo.b",       "fo.d",      "fo.l",       "fo.p",   "fo.q",        "fo.s",
    "fo.w",    "fo.x",       "global",    "idnt",       "if",     "if1",         "if2",
    "ifb",     "ifc",        "ifd",       "ifeq",       "ifge",   "ifgt",        "ifle",
    "iflt",    "ifmacrod",   "ifmacrond", "ifmi",       "ifnb",   "ifnc",        "ifnd",
    "ifne",    "ifp1",       "ifpl",      "image",      "import", "incbin",      "incdir",
    "include", "inline",     "jumperr",   "jumpptr",    "list",   "llen",        "load",
    "local",   "macro",      "mask2",     "mexit",      "module", "msource",     "nolist",
    "nopage",  "nref",       "odd",       "offset",     "org",    "output",      "page",
    "plen",    "popsection", "printt",    "printv",     "public", "pushsection", "rem",
    "rept",    "rorg",       "rs",        "rs.b",       "rs.d",   "rs.l",        "rs.p",
    "rs.q",    "rs.s",       "rs.w",      "rs.x",       "rseven", "rsreset",     "rsset",
    "section", "setfo",      "setso",     "showoffset", "so",     "so.b",        "so.d",
    "so.l",    "so.p",       "so.q",      "so.s",       "so.w",   "so.x",        "spc",
    "struct",  "symdebug",   "text",      "ttl",        "vdebug", "weak",        "xdef",
    "xref",    "xref.l",
};

// The array sizes above are written by hand. Too many words for the size is a compile error, but
// too few would compile and leave empty views at the end, so change the count together with the
// list.
static_assert(all_filled(kMnemonics) && all_filled(kDirectives));

constexpr std::string_view kSizeSuffixes = "bdlpqswx";

// The set is built on the first call and shared by later ones; the language guarantees a single
// construction even when threads arrive together.
const WordSet& mnemonic_set() {
  static const WordSet set(kMnemonics);
  return set;
}
const WordSet& directive_set() {
  static const WordSet set(kDirectives);
  return set;
}

// The word itself in any case, or the word before a one-character size suffix.
template <typename Unit>
bool matches(const WordSet& words, const Unit* word, std::size_t length) {
  // The whole word goes first, so that entries which themselves contain a dot match as they stand.
  if (words.contains_lowered(word, length)) return true;
  std::size_t dot = 0;
  while (dot < length && word[dot] != '.') ++dot;
  // Exactly one character must follow the first dot. "move.l" has its dot at 4 and length 6, so it
  // passes; "move." and "a.b.w" fail, and so does a word without a dot, where dot equals length.
  // This also keeps the read of the next character in bounds.
  if (dot + 2 != length) return false;
  const char32_t s = ascii_lower(word[dot + 1]);
  // The range test must precede the cast: with scalar values, U+0162 would otherwise narrow to
  // 0x62, which is 'b', and pass as a size suffix.
  return s < 0x80 && kSizeSuffixes.find(static_cast<char>(s)) != std::string_view::npos &&
         words.contains_lowered(word, dot);
}

// One line's characters at `c` (its UTF-8 bytes, or scalar values), spans counted in them.
template <typename Unit>
void scan_units(const Unit* c, std::size_t n, std::vector<HighlightSpan>& spans) {
  // An asterisk opens a comment only in column zero; further along it may be a multiplication, and
  // the loop below steps over it.
  if (n > 0 && c[0] == '*') {
    push(spans, 0, n, K::Comment);
    return;
  }
  // Every branch of the loop either moves d forward or returns, which guarantees termination and
  // yields spans in order without overlap.
  std::size_t d = 0;
  while (d < n) {
    const char32_t ch = c[d];
    if (ch == '"' || ch == '\'') {
      // There is no escape handling: the string ends at the next quote of the same kind, or at the
      // end of the line if there is none. A doubled quote therefore gives two adjacent strings:
      // 'it''s' becomes 0 to 4 and 4 to 7.
      std::size_t j = d + 1;
      while (j < n && c[j] != ch) ++j;
      const std::size_t end = j < n ? j + 1 : n;
      push(spans, d, end, K::String);
      d = end;
    } else if (ch == '$' || ch == '%' || ch == '@') {
      std::size_t j = d + 1;
      while (j < n && is_alnum(c[j])) ++j;
      // A prefix with nothing alphanumeric after it gets no span, yet d still moves past it. The
      // digits are not checked against the radix.
      if (j > d + 1) push(spans, d, j, K::Number);
      d = j;
    } else if (ch == '.' && d == 0) {
      // Only a dot in column zero starts a label here; elsewhere the dot is skipped and the name
      // after it is read as an ordinary word.
      std::size_t j = 1;
      while (j < n && is_name_char(c[j])) ++j;
      push(spans, 0, j, K::Label);
      d = j;
    } else if (ch == ';') {
      push(spans, d, n, K::Comment);
      return;
    } else if (is_digit(ch)) {
      // Letters are taken along with the digits, so the whole run becomes one span, and only the
      // character after it tells a number from a label.
      std::size_t j = d;
      while (j < n && is_alnum(c[j])) ++j;
      if (j < n && c[j] == '$') {
        push(spans, d, j + 1, K::Label);  // a local label such as "1$"
        ++j;
      } else {
        push(spans, d, j, K::Number);
      }
      d = j;
    } else if (is_letter(ch) || ch == '_') {
      // Dots are part of the word here, so "move.l" reaches the lookup in one piece.
      std::size_t j = d;
      while (j < n && (is_name_char(c[j]) || c[j] == '.')) ++j;
      const bool marked = j < n && (c[j] == '$' || c[j] == ':');
      const bool mnemonic = matches(mnemonic_set(), c + d, j - d);
      const bool directive = !mnemonic && matches(directive_set(), c + d, j - d);
      // A trailing '$' or ':' makes a label of any word, even a mnemonic, so "add:" is a label.
      // Without that mark, column zero makes a label only of a word in neither table: in "start
      // rts", "start" is a label and "rts" a mnemonic. Unknown words further along, such as
      // register and symbol names, get no span.
      if ((!mnemonic && !directive && d == 0) || marked) {
        const std::size_t end = marked ? j + 1 : j;
        push(spans, d, end, K::Label);
        j = end;
      } else if (mnemonic) {
        push(spans, d, j, K::Mnemonic);
      } else if (directive) {
        push(spans, d, j, K::Directive);
      }
      d = j;
    } else {
      ++d;
    }
  }
}

}  // namespace

bool is_mnemonic(std::string_view word) {
  return matches(mnemonic_set(), word.data(), word.size());
}
bool is_directive(std::string_view word) {
  return matches(directive_set(), word.data(), word.size());
}

void scan_line_into(std::string_view line, LineScan& out, LineReading reading) {
  // Clearing a vector keeps its capacity, so a caller that passes the same object for line after
  // line avoids repeated allocation.
  out.spans.clear();
  // The callback takes its pointer as auto because the character type depends on how the line is
  // read; the scan is instantiated for each type it is called with.
  out.state = read_line(line, reading, out.spans, [&](const auto* c, std::size_t n) {
    scan_units(c, n, out.spans);
    return ScanState{0};
  });
}

LineScan scan_line(std::string_view line) {
  LineScan out;
  scan_line_into(line, out);
  return out;
}

// The incoming state is ignored, since no construct here spans lines; the parameter gives this the
// same signature as the scanners of languages that do carry state.
LineScan scan_bound(std::string_view line, ScanState) {
  return scan_line(line);
}

// Each line that is neither blank nor a comment votes, and its indentation weighs as much as its
// first word. Inside this function the name "matches" is the counter and hides the lookup
// template, so words are tested through is_mnemonic and is_directive.
bool looks_like_source(std::span<const std::string> lines) {
  std::size_t code = 0, matches = 0;
  for (const std::string& line : lines) {
    const std::string_view t = trim(line);
    // The test is on the trimmed text, so an indented asterisk line is left out of the count too,
    // although the scanner treats only column zero that way.
    if (t.empty() || t.starts_with(';') || t.starts_with('*')) continue;
    ++code;
    // Indentation has to come from the untrimmed line.
    const bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    const std::vector<std::string_view> words = split_words(t);
    std::string_view first = words.empty() ? std::string_view{} : words[0];
    while (first.ends_with(':')) first.remove_suffix(1);
    const bool colon = t.ends_with(':');
    const bool mnemonic = is_mnemonic(first);
    const bool directive = is_directive(first);
    // A mnemonic counts when indented or when the line ends in a colon, so prose starting with
    // "move" at the margin does not. Other indented lines need a directive. At the margin, a line
    // ending in a colon counts as a label, and an unknown first word counts if a mnemonic follows,
    // as in "start rts". A directive at the margin without a colon adds to the total but not to
    // the matches.
    bool match = false;
    if (mnemonic)
      match = indented || colon;
    else if (indented)
      match = directive;
    else if (colon)
      match = true;
    else if (!directive)
      match = words.size() > 1 && is_mnemonic(words[1]);
    if (match) ++matches;
  }
  // At least six voting lines are required, so short or empty input is rejected, and at least half
  // must match. Doubling avoids rounding: of 7 lines, 4 matches pass (8 >= 7) and 3 do not (6 <
  // 7).
  return code >= 6 && 2 * matches >= code;
}

}  // namespace vessmer_text::asm68000
