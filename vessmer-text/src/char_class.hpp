// Character classes for word motions and text objects.
#pragma once

#include <cstdint>

namespace vessmer_text {

enum class CharClass : std::uint8_t { Whitespace = 0, Word = 1, Punctuation = 2, None = 255 };

// Motions treat U+000A as whitespace; text objects treat it as no character, so that a
// word object never crosses a line.
enum class ClassScope : std::uint8_t { Motion, TextObject };

// White_Space is whitespace; U+005F and Alphabetic or Numeric characters are word
// characters; everything else is punctuation.
CharClass classify(char32_t c, ClassScope scope);

}  // namespace vessmer_text
