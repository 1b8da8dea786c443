// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fs_agent::utf8 {

// The length of the well-formed sequence at the front of `in` and its code point, or 0.
inline std::size_t decode_one(std::string_view in, char32_t& code_point) {
  if (in.empty()) return 0;
  const auto b0 = static_cast<std::uint8_t>(in[0]);
  if (b0 < 0x80) {
    code_point = b0;
    return 1;
  }
  std::size_t length;
  char32_t value;
  std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (in.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(in[i]);
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  code_point = value;
  return length;
}

inline bool valid(std::string_view in) {
  while (!in.empty()) {
    char32_t ignored;
    std::size_t n = decode_one(in, ignored);
    if (n == 0) return false;
    in.remove_prefix(n);
  }
  return true;
}

}  // namespace fs_agent::utf8
