// Unsigned decimal numbers as configuration lines and tool output write them.
#pragma once

#include <cstdint>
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

}  // namespace platform
