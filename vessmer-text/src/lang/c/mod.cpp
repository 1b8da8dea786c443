/*
 * Sorts C words into keywords, Amiga types, constants and vbcc extensions by looking them up in
 * fixed tables, and builds help cards for the extensions. The word tests share no state and
 * compare case exactly. No word stands in two tables, so the order in which a caller asks does not
 * change the answer. closing_line works apart from them: it looks at a whole line to tell whether
 * it holds just a closing bracket.
 */
#include "vessmer-text/src/lang/c/mod.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "vessmer-text/src/lang/line_scan.hpp"

namespace vessmer_text::c {
namespace {

// The words of the language up to C11. vbcc's own words with two underscores are kept in
// kExtensions, so `_Alignof` is found here and `__alignof` there.
constexpr std::array<std::string_view, 44> kKeywords{
    "auto",           "break",        "case",     "char",     "const",      "continue",
    "default",        "do",           "double",   "else",     "enum",       "extern",
    "float",          "for",          "goto",     "if",       "inline",     "int",
    "long",           "register",     "restrict", "return",   "short",      "signed",
    "sizeof",         "static",       "struct",   "switch",   "typedef",    "union",
    "unsigned",       "void",         "volatile", "while",    "_Alignas",   "_Alignof",
    "_Atomic",        "_Bool",        "_Complex", "_Generic", "_Imaginary", "_Noreturn",
    "_Static_assert", "_Thread_local"};

// Lookups are exact, so `ULONG` counts as a type and `ulong` does not.
constexpr std::array<std::string_view, 23> kAmigaTypes{
    "APTR",   "BOOL",   "BYTE",     "CPTR",     "LONG",     "RPTR",       "TEXT",        "WORD",
    "COUNT",  "FLOAT",  "SHORT",    "UBYTE",    "ULONG",    "UWORD",      "DOUBLE",      "STRPTR",
    "UCOUNT", "USHORT", "BYTEBITS", "LONGBITS", "WORDBITS", "CONST_APTR", "CONST_STRPTR"};

constexpr std::array<std::string_view, 3> kConstants{"NULL", "TRUE", "FALSE"};

// Each entry pairs a word with the first text of its help card, so a word added here is at once an
// extension keyword and has help. The outer braces belong to std::array and the inner ones to the
// array inside it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kExtensions{{
    {"__alignof", "Like sizeof, but yields the alignment in bytes of its argument's type."},
    {"__amigainterrupt",
     "AmigaOS interrupt handler: stack checking off, and a d0 result sets the condition codes."},
    {"__attr",
     "Raw type attribute carrier: __attr(\"name\") \u2014 what __regargs and friends expand to."},
    {"__chip", "Place a static-storage variable in Chip RAM, where the custom chips can reach it."},
    {"__fp0ret", "Return this function's floating-point result in fp0 (FPU code only)."},
    {"__entry", "Keep this unreferenced object or function when unused objects are eliminated."},
    {"__far",
     "Keep this static variable out of the small-data segment (no effect in large data "
     "mode)."},
    {"__interrupt",
     "Interrupt handler: saves every register it touches and returns with rte, not rts."},
    {"__near", "Currently ignored by the M68k backend."},
    {"__offsetof", "Builtin offsetof: the byte offset of a member within a struct type."},
    {"__readsmem", "Declares memory the function reads through pointers, for the optimiser."},
    {"__reg", "Pass this parameter, or return this value, in the named register: __reg(\"d0\")."},
    {"__regsused",
     "The registers a function uses or modifies, slash-separated: __regsused(\"d0/d1\")."},
    {"__saveds",
     "Load the small-data pointer (a4) at function entry \u2014 for functions the OS calls."},
    {"__section",
     "Place the variable or function in the named linker section: __section(\"vectab\")."},
    {"__typeof", "Like sizeof, but yields an int representing the type of its argument."},
    {"__varsmodified", "Declares the external variables a function modifies, for the optimiser."},
    {"__varsused", "Declares the external variables a function reads, for the optimiser."},
    {"__writesmem", "Declares memory the function writes through pointers, for the optimiser."},
    {"__regargs", "Use the -fastcall ABI: the first arguments are passed in volatile registers."},
    {"__stdargs", "Use the standard ABI (the default): every argument is passed on the stack."},
    {"__vattr",
     "Raw variable attribute carrier: __vattr(\"name\") \u2014 what __section expands to."},
    {"__vbccargs", "Use vbcc's own register-argument ABI (the -vbcccall convention)."},
}};

// A size larger than its list would leave empty views at the end of the array, and the lookup
// would then say yes to an empty word.
static_assert(scan_detail::all_filled(kKeywords) && scan_detail::all_filled(kAmigaTypes) &&
              scan_detail::all_filled(kConstants));

// A template because the size of each table is part of its type. The search runs from the front
// and compares whole words, so the order of a table is free.
template <typename Words>
bool in(const Words& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool is_keyword(std::string_view word) {
  return in(kKeywords, word);
}
bool is_amiga_type(std::string_view word) {
  return in(kAmigaTypes, word);
}
bool is_constant_word(std::string_view word) {
  return in(kConstants, word);
}
// Compares only the first half of each pair, which is why the shared lookup does not serve here.
bool is_extension_keyword(std::string_view word) {
  return std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](const auto& e) { return e.first == word; });
}

std::optional<HelpCard> extension_help(std::string_view word, HighlightKind kind) {
  // The spelling alone is not enough: a word highlighted as anything else, such as a string or a
  // comment, gets no card even when it matches an entry.
  if (kind != HighlightKind::IllegalMnemonic && kind != HighlightKind::Keyword) return std::nullopt;
  // The card gets its own copies of the strings, with the portability note following the
  // description.
  for (const auto& [name, description] : kExtensions)
    if (name == word)
      return HelpCard{std::string(name),
                      {std::string(description), "vbcc extension \u2014 not portable C."}};
  return std::nullopt;
}

std::optional<char> closing_line(std::string_view line) {
  const std::string_view t = scan_detail::trim(line);
  // The test for an empty line has to come first, since t[0] is read right after it.
  if (t.empty() || (t[0] != ')' && t[0] != ']' && t[0] != '}')) return std::nullopt;
  // After trimming, `  };` gives } and `),` gives ). At most one semicolon or comma may follow the
  // bracket, so `} else {`, `))` and `});` give nothing.
  if (t.size() == 1 || (t.size() == 2 && (t[1] == ';' || t[1] == ','))) return t[0];
  return std::nullopt;
}

}  // namespace vessmer_text::c
