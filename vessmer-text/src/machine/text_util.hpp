// Small text helpers the reference tables share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/src/ascii_case.hpp"

namespace vessmer_text::text_util {

inline std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = platform::ascii_upper(c);
  }
  return out;
}

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = platform::ascii_lower(c);
  }
  return out;
}

// "$" and upper-case hex digits, zero-padded to `width`.
inline std::string hex(std::uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && value != 0; --i, value >>= 4) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return "$" + out;
}

// The text before the first " — ", or all of it.
inline std::string_view before_dash(std::string_view s) {
  const auto at = s.find(" \u2014 ");
  return at == std::string_view::npos ? s : s.substr(0, at);
}

}  // namespace vessmer_text::text_util
