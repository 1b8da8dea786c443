/*
 * Highlights 6502-family assembly one line at a time for three dialects, and judges whether a
 * sample of lines looks like such source. A dialect is a set of flags and word lists; `scan_units`
 * is the one scanner behind them all, and the flags switch its branches on or off. The state
 * passed between lines is 1 while a block comment is open and 0 otherwise, so lines have to be
 * scanned in order, each with the state the line before it returned. Words are looked up in hash
 * sets, which the built-in dialects share and which are found by the dialect object's address.
 */
#include "vessmer-text/src/lang/asm65xx.hpp"

#include <algorithm>
#include <array>

namespace vessmer_text::asm65xx {
namespace {

using namespace scan_detail;
using K = HighlightKind;

// Entries are lower case and without the leading `.`, because the scan looks up only the name
// behind it, lowered. `define`, `if`, `import` and `importonce` stand in the preprocessor list as
// well: `.if` is looked up here and `#if` there.
constexpr std::array<std::string_view, 51> kKickDirectives{
    "align",      "assert",        "asserterror", "break",    "by",       "byte",
    "const",      "cpu",           "define",      "disk",     "dw",       "dword",
    "encoding",   "enum",          "error",       "errorif",  "eval",     "file",
    "filemodify", "filenamespace", "fill",        "fillword", "for",      "function",
    "if",         "import",        "importonce",  "label",    "lohifill", "macro",
    "memblock",   "modify",        "namespace",   "pc",       "plugin",   "print",
    "printnow",   "pseudocommand", "pseudopc",    "return",   "segment",  "segmentdef",
    "segmentout", "struct",        "te",          "text",     "var",      "while",
    "wo",         "word",          "zp"};

constexpr std::array<std::string_view, 9> kKickPreprocessor{
    "define", "elif", "else", "endif", "if", "import", "importif", "importonce", "undef"};

// The words that follow a `!`. Some are all digits, such as `08`, which is why the scan takes any
// run of letters and digits there instead of a name. Both `kAcme` and `k45` use this list, so an
// entry added here is highlighted in both.
constexpr std::array<std::string_view, 65> kAcmePseudoOps{
    "08",     "16",      "24",      "32",    "8",       "addr",       "address",   "al",
    "align",  "as",      "be16",    "be24",  "be32",    "bin",        "binary",    "by",
    "byte",   "cbm",     "convtab", "cpu",   "ct",      "do",         "endoffile", "eof",
    "error",  "fi",      "fill",    "for",   "h",       "hex",        "if",        "ifdef",
    "ifndef", "initmem", "le16",    "le24",  "le32",    "macro",      "pet",       "pseudopc",
    "raw",    "realpc",  "rl",      "rs",    "scr",     "scrxor",     "serious",   "set",
    "skip",   "sl",      "source",  "src",   "subzone", "symbollist", "sz",        "text",
    "to",     "tx",      "warn",    "while", "wo",      "word",       "xor",       "zn",
    "zone"};

// `nop` stands outside the two shared macros because `k6502` lists it and `k45gs02` does not. The
// macros hold 33 and 22 words and count towards both array sizes: 33 + 1 + 22 = 56, and 33 + 22 +
// 90 = 145. A word added to either macro therefore changes both sizes.
#define VESSMER_6502_COMMON                                                                      \
  "adc", "and", "asl", "bcc", "bcs", "beq", "bit", "bmi", "bne", "bpl", "brk", "bvc", "bvs",     \
      "clc", "cld", "cli", "clv", "cmp", "cpx", "cpy", "dec", "dex", "dey", "eor", "inc", "inx", \
      "iny", "jmp", "jsr", "lda", "ldx", "ldy", "lsr"
#define VESSMER_6502_TAIL                                                                    \
  "ora", "pha", "php", "pla", "plp", "rol", "ror", "rti", "rts", "sbc", "sec", "sed", "sei", \
      "sta", "stx", "sty", "tax", "tay", "tsx", "txa", "txs", "tya"

constexpr std::array<std::string_view, 56> k6502{VESSMER_6502_COMMON, "nop", VESSMER_6502_TAIL};

constexpr std::array<std::string_view, 145> k45gs02{VESSMER_6502_COMMON,
                                                    VESSMER_6502_TAIL,
                                                    "bra",
                                                    "phx",
                                                    "phy",
                                                    "plx",
                                                    "ply",
                                                    "stz",
                                                    "trb",
                                                    "tsb",
                                                    "bbr0",
                                                    "bbr1",
                                                    "bbr2",
                                                    "bbr3",
                                                    "bbr4",
                                                    "bbr5",
                                                    "bbr6",
                                                    "bbr7",
                                                    "bbs0",
                                                    "bbs1",
                                                    "bbs2",
                                                    "bbs3",
                                                    "bbs4",
                                                    "bbs5",
                                                    "bbs6",
                                                    "bbs7",
                                                    "rmb0",
                                                    "rmb1",
                                                    "rmb2",
                                                    "rmb3",
                                                    "rmb4",
                                                    "rmb5",
                                                    "rmb6",
                                                    "rmb7",
                                                    "smb0",
                                                    "smb1",
                                                    "smb2",
                                                    "smb3",
                                                    "smb4",
                                                    "smb5",
                                                    "smb6",
                                                    "smb7",
                                                    "asr",
                                                    "asw",
                                                    "bru",
                                                    "bsr",
                                                    "cle",
                                                    "cpz",
                                                    "dew",
                                                    "dez",
                                                    "inw",
                                                    "inz",
                                                    "lbcc",
                                                    "lbcs",
                                                    "lbeq",
                                                    "lbmi",
                                                    "lbne",
                                                    "lbpl",
                                                    "lbra",
                                                    "lbru",
                                                    "lbvc",
                                                    "lbvs",
                                                    "ldz",
                                                    "neg",
                                                    "phw",
                                                    "phz",
                                                    "plz",
                                                    "row",
                                                    "rtn",
                                                    "see",
                                                    "tab",
                                                    "taz",
                                                    "tba",
                                                    "tsy",
                                                    "tys",
                                                    "tza",
                                                    "eom",
                                                    "map",
                                                    "adcq",
                                                    "andq",
                                                    "aslq",
                                                    "cpq",
                                                    "deq",
                                                    "eorq",
                                                    "inq",
                                                    "ldq",
                                                    "lsrq",
                                                    "orq",
                                                    "rolq",
                                                    "rorq",
                                                    "sbcq",
                                                    "stq"};

#undef VESSMER_6502_COMMON
#undef VESSMER_6502_TAIL

// Asked only after the regular mnemonics, so a word in both lists of a dialect would show as
// regular. `asr` is illegal here but a regular mnemonic in `k45gs02`.
constexpr std::array<std::string_view, 31> kKickIllegal{
    "ahx",  "sha", "alr", "asr", "anc", "anc2", "arr", "axs", "sbx", "dcp", "dcm",
    "isc",  "ins", "isb", "las", "lae", "lds",  "lax", "lxa", "rla", "rra", "sax",
    "sbc2", "shx", "shy", "slo", "sre", "tas",  "shs", "xaa", "ane"};

constexpr std::array<std::string_view, 22> kAcmeIllegal{
    "anc", "ane", "arr", "asr", "dcp", "dop", "isc", "jam", "las", "lax", "lxa",
    "rla", "rra", "sax", "sbx", "sha", "shx", "shy", "slo", "sre", "tas", "top"};

// Too many words for an array's size fail to compile by themselves, but too few would leave empty
// entries at its end without a sound; this catches those.
static_assert(all_filled(kKickDirectives) && all_filled(kKickPreprocessor) &&
              all_filled(kAcmePseudoOps) && all_filled(k6502) && all_filled(k45gs02) &&
              all_filled(kKickIllegal) && all_filled(kAcmeIllegal));

// Having no `pseudo_ops` matters beyond the missing words: it makes `!name` a label. This is the
// only one of the three dialects with block comments, hence the only one whose lines can hand on
// state 1 when scanning starts from 0.
const Asm65xxDialect kKick{
    .directives = WordList{kKickDirectives},
    .preprocessor = WordList{kKickPreprocessor},
    .pseudo_ops = std::nullopt,
    .mnemonics = k6502,
    .illegal = kKickIllegal,
    .semicolon_comments = false,
    .slash_comments = true,
    .block_comments = true,
    .octal_numbers = false,
    .at_strings = true,
    .at_labels = false,
    .column_zero_labels = false,
    .anonymous_labels = false,
};

// Same flags as `kAcme`; the two differ in their mnemonics and in the illegal ones, of which this
// has none. Leaving `directives` out makes `.name` a label.
const Asm65xxDialect k45{
    .directives = std::nullopt,
    .preprocessor = std::nullopt,
    .pseudo_ops = WordList{kAcmePseudoOps},
    .mnemonics = k45gs02,
    .illegal = {},
    .semicolon_comments = true,
    .slash_comments = true,
    .block_comments = false,
    .octal_numbers = true,
    .at_strings = false,
    .at_labels = true,
    .column_zero_labels = true,
    .anonymous_labels = true,
};

const Asm65xxDialect kAcme{
    .directives = std::nullopt,
    .preprocessor = std::nullopt,
    .pseudo_ops = WordList{kAcmePseudoOps},
    .mnemonics = k6502,
    .illegal = kAcmeIllegal,
    .semicolon_comments = true,
    .slash_comments = true,
    .block_comments = false,
    .octal_numbers = true,
    .at_strings = false,
    .at_labels = true,
    .column_zero_labels = true,
    .anonymous_labels = true,
};

// The dialect's word lists as hash sets, made once for each of the three dialects.
struct Lookup {
  // A list the dialect leaves out becomes an empty set, which no longer tells "absent" from
  // "empty". `scan_units` needs that difference and so asks the dialect itself whether a list is
  // there.
  explicit Lookup(const Asm65xxDialect& d)
      : directives(d.directives.value_or(WordList{})),
        preprocessor(d.preprocessor.value_or(WordList{})),
        pseudo_ops(d.pseudo_ops.value_or(WordList{})),
        mnemonics(d.mnemonics),
        illegal(d.illegal) {}
  WordSet directives, preprocessor, pseudo_ops, mnemonics, illegal;
};

// One line's characters at `c` (its UTF-8 bytes, or scalar values), spans counted in them.
template <typename Unit>
ScanState scan_units(const Unit* c, std::size_t n, ScanState state, const Asm65xxDialect& d,
                     const Lookup& words, std::vector<HighlightSpan>& spans) {
  std::size_t i = 0;

  if (state != 0) {
    // The comment open from an earlier line comes first. An empty line inside it gets no span but
    // still returns 1, so the comment carries on below it.
    const std::size_t close = find_comment_close(c, n, 0);
    if (close == std::u32string::npos) {
      if (n > 0) push(spans, 0, n, K::Comment);
      return 1;
    }
    i = close + 2;
    push(spans, 0, i, K::Comment);
  } else if (d.anonymous_labels) {
    // A run of one repeated sign that leads the line is a label only if white space or the line's
    // end follows: `-- dex` gives a label over the two dashes, while `-5` gives none. On a miss
    // `i` stays 0 and the loop below reads the line from its start.
    const std::size_t j = space_end(c, n, 0);
    if (j < n && (c[j] == '+' || c[j] == '-')) {
      std::size_t k = j;
      while (k < n && c[k] == c[j]) ++k;
      if (k == n || space_at(c, n, k) > 0) {
        push(spans, j, k, K::Label);
        i = k;
      }
    }
  }

  // Each branch that does not return moves `i` forward, which is what ends the loop. Spans are
  // added from left to right and do not overlap, since the next one starts at or after the end of
  // the last.
  while (i < n) {
    const char32_t ch = c[i];
    // At the line's last character this is 0, which fails every test of a following character
    // without a bounds check in each branch.
    const char32_t next = i + 1 < n ? c[i + 1] : 0;
    if (ch == '"' || ch == '\'') {
      // A backslash has no meaning here, so the next quote of the same kind closes the string. An
      // unclosed one runs to the line's end and leaves the state alone, so the next line starts as
      // code.
      std::size_t j = i + 1;
      while (j < n && c[j] != ch) ++j;
      const std::size_t end = j < n ? j + 1 : n;
      push(spans, i, end, K::String);
      i = end;
    } else if (ch == '$' && is_hex_digit(next)) {
      // `$d020` becomes one span of five characters; a `$` with no hex digit behind it falls
      // through to the last branch and gets none.
      std::size_t j = i + 1;
      while (j < n && is_hex_digit(c[j])) ++j;
      push(spans, i, j, K::Number);
      i = j;
    } else if (ch == '%' && (next == '0' || next == '1')) {
      // Asking for a 0 or 1 right after the sign keeps a `%` before anything else from starting a
      // number.
      std::size_t j = i + 1;
      while (j < n && (c[j] == '0' || c[j] == '1')) ++j;
      push(spans, i, j, K::Number);
      i = j;
    } else if (ch == '&' && d.octal_numbers && next >= '0' && next <= '7') {
      std::size_t j = i + 1;
      while (j < n && c[j] >= '0' && c[j] <= '7') ++j;
      push(spans, i, j, K::Number);
      i = j;
    } else if (is_digit(ch)) {
      std::size_t j = i;
      while (j < n && is_digit(c[j])) ++j;
      // The dot joins the number only with a digit behind it: `1.5` is one span, while in `1.` the
      // span ends before the dot.
      if (j + 1 < n && c[j] == '.' && is_digit(c[j + 1])) {
        ++j;
        while (j < n && is_digit(c[j])) ++j;
      }
      push(spans, i, j, K::Number);
      i = j;
    } else if (ch == '/' && d.slash_comments && next == '/') {
      push(spans, i, n, K::Comment);
      return 0;
    } else if (ch == '/' && d.block_comments && next == '*') {
      const std::size_t close = find_comment_close(c, n, i + 2);
      if (close == std::u32string::npos) {
        push(spans, i, n, K::Comment);
        return 1;
      }
      push(spans, i, close + 2, K::Comment);
      i = close + 2;
    } else if (ch == ';' && d.semicolon_comments) {
      push(spans, i, n, K::Comment);
      return 0;
    } else if (ch == '@' && d.at_strings && next == '"') {
      // Here a backslash does skip the character after it, so `\"` does not end the string. A
      // backslash at the very end of the line takes `j` to n + 1, and the `j < n` test below then
      // sets the end to n.
      std::size_t j = i + 2;
      while (j < n && c[j] != '"') j += c[j] == '\\' ? 2 : 1;
      const std::size_t end = j < n ? j + 1 : n;
      push(spans, i, end, K::String);
      i = end;
    } else if (ch == '@' && d.at_labels && (is_letter(next) || next == '_')) {
      std::size_t j = name_end(c, n, i + 1);
      if (j < n && c[j] == ':') ++j;
      push(spans, i, j, K::Label);
      i = j;
    } else if (ch == '!' && d.pseudo_ops) {
      // A `!` with no letter or digit behind it, as in `!=`, is passed over alone so that what
      // follows is still read.
      if (!is_alnum(next)) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < n && is_alnum(c[j])) ++j;
      if (words.pseudo_ops.contains_lowered(c + i + 1, j - i - 1)) push(spans, i, j, K::Directive);
      // An unknown word is stepped over whole though it got no span; otherwise the `lda` in `!lda`
      // would be read as a mnemonic.
      i = j;
    } else if (ch == '!' && (is_letter(next) || next == '_' || next == '+' || next == '-')) {
      // Takes in both a definition such as `!loop:` and a reference such as `!loop-` or `!++`,
      // where the signs trail the name or stand without one.
      std::size_t j = name_end(c, n, i + 1);
      while (j < n && (c[j] == '+' || c[j] == '-')) ++j;
      if (j < n && c[j] == ':') ++j;
      push(spans, i, j, K::Label);
      i = j;
    } else if (ch == '#' && (is_letter(next) || next == '_')) {
      const std::size_t j = name_end(c, n, i + 1);
      if (d.preprocessor && words.preprocessor.contains_lowered(c + i + 1, j - i - 1))
        push(spans, i, j, K::Directive);
      // An unknown `#name` gets no span and is not read as a mnemonic either. `#$20` never comes
      // here, as `$` is no letter: the `#` is passed alone and `$20` becomes a number.
      i = j;
    } else if (ch == '.' && (is_letter(next) || next == '_')) {
      std::size_t j = name_end(c, n, i + 1);
      // The test is whether the dialect has a directive list, not whether the word is in it. With
      // a list, an unknown `.name` stays without a span; without one, every `.name` is a label,
      // its colon included.
      if (d.directives) {
        if (words.directives.contains_lowered(c + i + 1, j - i - 1))
          push(spans, i, j, K::Directive);
      } else {
        if (j < n && c[j] == ':') ++j;
        push(spans, i, j, K::Label);
      }
      i = j;
    } else if (is_letter(ch) || ch == '_') {
      // The order of these tests decides what a word is. A colon wins over everything, so `lda:`
      // is a label, and its span leaves the colon out. Mnemonics come before the column 0 rule, so
      // `rts` at the start of a line stays a mnemonic while `start` there becomes a label in
      // dialects with `column_zero_labels`.
      const std::size_t j = name_end(c, n, i);
      if (j < n && c[j] == ':') {
        push(spans, i, j, K::Label);
      } else if (words.mnemonics.contains_lowered(c + i, j - i)) {
        push(spans, i, j, K::Mnemonic);
      } else if (words.illegal.contains_lowered(c + i, j - i)) {
        push(spans, i, j, K::IllegalMnemonic);
      } else if (i == 0 && d.column_zero_labels) {
        push(spans, i, j, K::Label);
      }
      i = j;
    } else {
      ++i;
    }
  }
  return 0;
}

}  // namespace

// Callers should pass on this reference and not a copy of the dialect: `known_lookup` goes by
// address, and a copy would have its word sets built anew for each line scanned.
const Asm65xxDialect& kickassembler() {
  return kKick;
}
const Asm65xxDialect& gs02() {
  return k45;
}
const Asm65xxDialect& acme6502() {
  return kAcme;
}

WordList kick_directives() {
  return kKickDirectives;
}
WordList kick_preprocessor() {
  return kKickPreprocessor;
}
WordList acme_pseudo_ops() {
  return kAcmePseudoOps;
}
WordList mnemonics_6502() {
  return k6502;
}
WordList mnemonics_45gs02() {
  return k45gs02;
}
WordList kick_illegal() {
  return kKickIllegal;
}
WordList acme_illegal() {
  return kAcmeIllegal;
}

namespace {

// `scan_units` only appends, so spans left in `out` from an earlier line have to be cleared first;
// clearing keeps the vector's storage for the next line.
void scan_with(std::string_view line, ScanState state, const Asm65xxDialect& d, const Lookup& words,
               LineScan& out, LineReading reading) {
  out.spans.clear();
  // The lambda is generic because `c` may point to bytes or to scalar values; `scan_units` is
  // instantiated for whichever it is given.
  out.state = read_line(line, reading, out.spans, [&](const auto* c, std::size_t n) {
    return scan_units(c, n, state, d, words, out.spans);
  });
}

// The word sets of our three dialects, made once; nothing for a dialect of the caller's own.
const Lookup* known_lookup(const Asm65xxDialect& d) {
  // Built on the first call, whichever dialect that is for, and kept until the program ends, so
  // the returned pointers stay good. Initialization of function-local statics is guarded by the
  // language, so first calls from several threads are no problem.
  static const Lookup kick_words(kKick), gs02_words(k45), acme_words(kAcme);
  return &d == &kAcme   ? &acme_words
         : &d == &kKick ? &kick_words
         : &d == &k45   ? &gs02_words
                        : nullptr;
}

}  // namespace

void scan_line_into(std::string_view line, ScanState state, const Asm65xxDialect& d, LineScan& out,
                    LineReading reading) {
  if (const Lookup* known = known_lookup(d)) return scan_with(line, state, d, *known, out, reading);
  // A dialect of the caller's own has its word sets made for the line. An empty optional of
  // them on every line's path was cleared byte by byte, a fourteenth of a pass.
  scan_with(line, state, d, Lookup(d), out, reading);
}

// Starts with a new `LineScan` each time. A loop over many lines can keep one and call
// `scan_line_into`, which reuses the storage of its spans.
LineScan scan_line(std::string_view line, ScanState state, const Asm65xxDialect& d) {
  LineScan out;
  scan_line_into(line, state, d, out);
  return out;
}

LineScan scan_kickassembler(std::string_view line, ScanState state) {
  return scan_line(line, state, kKick);
}
LineScan scan_45gs02(std::string_view line, ScanState state) {
  return scan_line(line, state, k45);
}
LineScan scan_acme(std::string_view line, ScanState state) {
  return scan_line(line, state, kAcme);
}

// Counts the lines that are not plainly comments and, among them, those that show a mark of
// assembly. Each line is scanned from state 0, so a block comment's inner lines count as code
// unless they begin with one of the comment signs tested below.
bool looks_like_source(std::span<const std::string> lines, const Asm65xxDialect& d) {
  // Holds the sets for a caller's own dialect, built once for the whole sample. It has to outlive
  // `words`, which may refer into it.
  std::optional<Lookup> own;
  const Lookup* known = known_lookup(d);
  const Lookup& words = known ? *known : own.emplace(d);
  std::vector<HighlightSpan> spans;  // one line's, the storage reused
  std::size_t code = 0, matches = 0;
  for (const std::string& line : lines) {
    const std::string_view t = trim(line);
    // `*=$0801` sets the program counter and stays in as code, where its `$` makes it match; other
    // lines led by `*` are taken for the inside of a block comment.
    if (t.empty() || t.starts_with(';') || t == "*" || t.starts_with("//") || t.starts_with("/*") ||
        (t.starts_with('*') && !t.starts_with("*=")))
      continue;
    ++code;
    // The line's bytes in place, the spans left in bytes: every span but a comment begins
    // with the ASCII character that tells its kind, so its first byte is that character.
    spans.clear();
    // The whole line is scanned, not the trimmed `t`: column 0 labels depend on the real start,
    // and the span offsets are used to index `line` below. The cast to unsigned bytes keeps those
    // above 127 from turning into huge values when widened to `char32_t`.
    scan_units(reinterpret_cast<const unsigned char*>(line.data()), line.size(), 0, d, words,
               spans);
    bool match = false;
    const HighlightSpan* first = nullptr;
    // A directive or a number with a base sign settles the line at once. A decimal number does
    // not, as ordinary prose has those too, but it can still be the `first` span.
    for (const HighlightSpan& s : spans) {
      if (s.kind == K::Comment) continue;
      if (!first) first = &s;
      const char lead = line[s.start];
      if ((s.kind == K::Number &&
           (lead == '$' || lead == '%' || (lead == '&' && d.octal_numbers))) ||
          s.kind == K::Directive) {
        match = true;
        break;
      }
    }
    // A leading mnemonic or label is weaker evidence, since `and` is also an English word, so the
    // line must be short as well. `and #15 ; low bits` has two words once its comment is cut and
    // matches; `and then we go home` has five and does not.
    if (!match && first &&
        (first->kind == K::Mnemonic || first->kind == K::IllegalMnemonic ||
         first->kind == K::Label)) {
      std::string_view rest = line;
      rest = rest.substr(0, rest.find(';'));
      rest = rest.substr(0, rest.find("//"));
      match = split_words(rest).size() < 4;
    }
    if (match) ++matches;
  }
  // At least five code lines are needed, and two in five of them must match: of 5 lines, 2 matches
  // are enough and 1 is not. A sample with fewer lines is turned down even if all of them match,
  // which also covers an empty one.
  return code >= 5 && static_cast<float>(matches) >= 0.4f * static_cast<float>(code);
}

}  // namespace vessmer_text::asm65xx
