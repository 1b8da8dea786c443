/*
 * Sorts a code point into whitespace, word or punctuation, by plain range tests for ASCII and by
 * ICU properties above it.
 */
#include "vessmer-text/src/char_class.hpp"

#include <unicode/uchar.h>

namespace vessmer_text {

CharClass classify(char32_t c, ClassScope scope) {
  // Has to come before the ASCII tests, whose 0x09 to 0x0D range would make U+000A whitespace.
  if (c == U'\n' && scope == ClassScope::TextObject) return CharClass::None;
  if (c < 0x80) {
    if (c == U' ' || (c >= 0x09 && c <= 0x0D)) return CharClass::Whitespace;
    if (c == U'_' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') ||
        (c >= U'A' && c <= U'Z'))
      return CharClass::Word;
    return CharClass::Punctuation;
  }
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_WHITE_SPACE)) return CharClass::Whitespace;
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(cp) & U_GC_N_MASK) != 0)
    return CharClass::Word;
  return CharClass::Punctuation;
}

}  // namespace vessmer_text
