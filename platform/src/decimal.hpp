// Unsigned decimal and hexadecimal numbers as configuration lines and tool output write them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace platform {

// An optional "+" and then only decimal digits, whose value fits 64 bits; nothing otherwise
// (no sign other than one "+", no spaces, no empty text).
[[nodiscard]] inline std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Only hexadecimal digits of either case, whose value fits 64 bits; nothing otherwise (no sign,
// no prefix, no spaces, no empty text).
[[nodiscard]] inline std::optional<std::uint64_t> parse_hex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (value > (UINT64_MAX >> 4)) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

// The same, for a value that must also fit the unsigned type N.
template <class N>
[[nodiscard]] std::optional<N> parse_decimal_as(std::string_view text) {
  const std::optional<std::uint64_t> value = parse_decimal(text);
  if (!value || *value > std::numeric_limits<N>::max()) return std::nullopt;
  return static_cast<N>(*value);
}

}  // namespace platform
