/*
 * Turns colour text such as "#2ee6d6" and packed 0xRRGGBB numbers into Color values with channels
 * from 0 to 1. parse_hex_color trims the text, drops leading # signs, rejects the first character
 * that is not a hex digit and then picks the layout by length. HexColorError::message puts a
 * failure into words.
 */
#include "zqm-core/src/theme/hex.hpp"

#include <cstdint>

#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace theme {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

float channel(unsigned byte) {
  return static_cast<float>(byte) / 255.0f;
}

}  // namespace

std::string HexColorError::message() const {
  if (const auto* length = std::get_if<WrongLength>(&kind)) {
    return "expected 3, 6 or 8 hex digits (like #2ee6d6), got " + std::to_string(length->count);
  }
  std::string out = "'";
  platform::utf8::append(out, std::get<InvalidDigit>(kind).character);
  out += "' is not a hex digit";
  return out;
}

std::expected<Color, HexColorError> parse_hex_color(std::string_view text) {
  std::string_view digits = zqm::unicode::trim(text);
  while (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);

  // The character test covers the whole rest before the length is looked at.
  for (std::size_t at = 0; at < digits.size();) {
    // Decodes whole characters so that the error names the full character, not one byte of it. The
    // 0x80 test comes first because the cast to char could cut a larger code down to something
    // that looks like a digit.
    const auto decoded = platform::utf8::decode(digits, at);
    if (decoded.code >= 0x80 || digit_value(static_cast<char>(decoded.code)) < 0) {
      return std::unexpected(HexColorError{InvalidDigit{decoded.code}});
    }
    at += decoded.length;
  }

  const auto pair = [&](std::size_t i) {
    return static_cast<unsigned>(digit_value(digits[i]) * 16 + digit_value(digits[i + 1]));
  };
  // Doubles the digit, as 17 * d = 16 * d + d: "a" gives 170, the same as "aa".
  const auto single = [&](std::size_t i) {
    return static_cast<unsigned>(17 * digit_value(digits[i]));
  };
  switch (digits.size()) {
    case 3:
      return Color{channel(single(0)), channel(single(1)), channel(single(2)), 1.0f};
    case 6:
      return Color{channel(pair(0)), channel(pair(2)), channel(pair(4)), 1.0f};
    case 8:
      return Color{channel(pair(0)), channel(pair(2)), channel(pair(4)), channel(pair(6))};
    default:
      return std::unexpected(HexColorError{WrongLength{digits.size()}});
  }
}

Color rgb(std::uint32_t rrggbb) {
  return Color{channel((rrggbb >> 16) & 0xFF), channel((rrggbb >> 8) & 0xFF),
               channel(rrggbb & 0xFF), 1.0f};
}

}  // namespace theme
