// Colour texts: "#rgb", "#rrggbb" or "#rrggbbaa", turned into colours or into the message
// that tells the user what is wrong with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace theme {

// Four channels from 0 to 1; alpha 1 is opaque.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

struct WrongLength {
  std::size_t count;
  friend bool operator==(const WrongLength&, const WrongLength&) = default;
};
struct InvalidDigit {
  char32_t character;
  friend bool operator==(const InvalidDigit&, const InvalidDigit&) = default;
};

struct HexColorError {
  std::variant<WrongLength, InvalidDigit> kind;
  std::string message() const;
  friend bool operator==(const HexColorError&, const HexColorError&) = default;
};

std::expected<Color, HexColorError> parse_hex_color(std::string_view text);

// A colour written in the tables of built-in themes: "#rrggbb", always valid there.
Color rgb(std::uint32_t rrggbb);

}  // namespace theme
