// Character counts, the Unicode White_Space set and full lower-casing, shared by the parsers
// of this library and the listings and filters above it. Decoding UTF-8 itself is
// platform::utf8's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqm::unicode {

// The characters of valid UTF-8 text: the bytes that do not continue a sequence. Inline, for
// the text library that uses it without linking this one.
inline std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The White_Space property: tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t code);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);
// Nothing but white space.
bool is_blank(std::string_view text);

// The whole text under Unicode's full lower-case mapping (final sigma included), as UTF-8;
// bytes that are not UTF-8 become U+FFFD.
std::string lower_case(std::string_view text);

}  // namespace zqm::unicode
