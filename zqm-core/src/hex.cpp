/*
 * Formats single rows of a hex dump and maps a character column back to a byte of its row.
 * format_row and byte_at_column work out the same layout separately, so a change to the spacing in
 * one must be made in the other.
 */
#include "zqm-core/src/hex.hpp"

#include <algorithm>

namespace hex {
namespace {

constexpr char digits[] = "0123456789ABCDEF";

// When a row holds 16 bytes, one more space splits its halves.
std::size_t gap(std::uint16_t n) {
  return n == 16 ? 1 : 0;
}

}  // namespace

std::uint16_t offset_width(std::uint64_t length) {
  // A dump of 0x100000001 bytes has the largest offset 0x100000000, which takes nine digits;
  // shorter dumps stay at eight.
  std::uint64_t largest = length == 0 ? 0 : length - 1;
  std::uint16_t count = 1;
  while (largest >= 16) {
    largest /= 16;
    ++count;
  }
  return std::max<std::uint16_t>(count, 8);
}

std::optional<std::string> format_row(std::span<const std::uint8_t> bytes, std::size_t row,
                                      std::uint16_t n) {
  std::size_t start = 0;
  if (n == 0 || __builtin_mul_overflow(row, std::size_t{n}, &start) || start >= bytes.size()) {
    return std::nullopt;
  }
  const std::size_t end = std::min(start + n, bytes.size());

  std::string hex_part;
  hex_part.reserve(3 * std::size_t{n} + 1);
  // Runs over the full row width, padding past the end, so the text column of a short last row
  // still lines up.
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) hex_part += ' ';
    if (i == 8 && n == 16) hex_part += ' ';
    if (start + i < end) {
      hex_part += digits[bytes[start + i] >> 4];
      hex_part += digits[bytes[start + i] & 0xF];
    } else {
      hex_part += "  ";
    }
  }
  std::string text_part;
  text_part.reserve(n);
  for (std::size_t i = start; i < end; ++i) {
    const auto b = bytes[i];
    text_part += b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
  }
  text_part.resize(n, ' ');

  const std::uint16_t w = offset_width(bytes.size());
  std::string out;
  out.reserve(w + 2 + hex_part.size() + 3 + text_part.size() + 1);
  out.append(w, '0');
  for (std::size_t at = w, value = start; at > 0 && value > 0; value >>= 4)
    out[--at] = digits[value & 0xF];
  out += "  ";
  out += hex_part;
  out += "  |";
  out += text_part;
  out += '|';
  return out;
}

std::optional<std::size_t> byte_at_column(RowLayout layout, std::size_t column) {
  // With an offset of 8 digits and 16 bytes, byte 8 has its digits at 8 + 2 + 24 + 1 = 35 and the
  // text starts at 61. The data's length is unknown here, so padding cells of a short row also
  // yield an index.
  const std::size_t w = layout.offset_width, n = layout.bytes_per_row,
                    g = gap(layout.bytes_per_row);
  const std::size_t text_start = w + 3 * n + g + 4;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t s = w + 2 + 3 * i + (i >= 8 ? g : 0);
    if ((column >= s && column < s + 2) || column == text_start + i) return i;
  }
  return std::nullopt;
}

}  // namespace hex
