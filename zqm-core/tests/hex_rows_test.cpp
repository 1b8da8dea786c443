/*
 * Checks the hex view's three parts against each other: the width of the offset column, the text
 * of a row, and the way back from a column to the byte shown there.
 */
#include "zqm-core/src/hex.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

namespace hex_rows_test {

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), std::uint8_t{0});
  return v;
}

// The width is that of the last offset, length - 1, and at least 8. A length of 0x100000000 ends
// at FFFFFFFF and fits in 8 digits, while one byte more needs 9.
TEST(HexRows, OffsetWidth) {
  const struct {
    std::uint64_t length;
    std::uint16_t width;
  } cases[] = {
      {0, 8},
      {1, 8},
      {0x100000000ull, 8},
      {0x100000001ull, 9},
      {std::numeric_limits<std::uint64_t>::max(), 16},
  };
  for (const auto& c : cases) EXPECT_EQ(hex::offset_width(c.length), c.width) << c.length;
}

TEST(HexRows, FormatTable) {
  const auto sixteen = counting(16);
  const std::vector<std::uint8_t> hi{'H', 'i', 0x7F};
  const auto forty = counting(40);
  // Row r starts at byte r × n. Row 13 with n = 3 starts at 39, or 0x27, and holds the last of the
  // forty bytes, with the rest padded so that the text column stays in line. Row 3 with n = 16
  // would start at 48, past the end, and gives nothing.
  const struct {
    std::span<const std::uint8_t> bytes;
    std::size_t row;
    std::uint16_t n;
    std::optional<std::string> text;
  } cases[] = {
      {sixteen, 0, 16,
       "00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  |................|"},
      {hi, 0, 16,
       "00000000  48 69 7F" + std::string(3 * 5, ' ') + " " + std::string(3 * 8, ' ') + "  |Hi." +
           std::string(13, ' ') + "|"},
      {forty, 2, 16,
       "00000020  20 21 22 23 24 25 26 27" + std::string(3 * 8 + 1, ' ') + "  | !\"#$%&'" +
           std::string(8, ' ') + "|"},
      {forty, 4, 8, "00000020  20 21 22 23 24 25 26 27  | !\"#$%&'|"},  // no extra space at n = 8
      {forty, 13, 3, "00000027  27        |'  |"},
      {forty, 3, 16, std::nullopt},
      {{}, 0, 16, std::nullopt},
      {sixteen, std::numeric_limits<std::size_t>::max() / 2, 16, std::nullopt},  // r × n overflows
      {sixteen, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex::format_row(c.bytes, c.row, c.n), c.text) << "row " << c.row << " n " << c.n;
  }
}

TEST(HexRows, ByteAtColumn) {
  const hex::RowLayout wide{8, 16};
  // With width 8, byte i has its digits at 10 + 3i, plus 1 from byte 8 on for the gap: byte 7 is
  // at 31, byte 8 at 35, byte 15 at 56. Its character is at 61 + i. Spaces and bars belong to no
  // byte.
  const struct {
    hex::RowLayout layout;
    std::size_t column;
    std::optional<std::size_t> byte;
  } cases[] = {
      {wide, 0, std::nullopt},
      {wide, 9, std::nullopt},
      {wide, 10, 0u},
      {wide, 11, 0u},
      {wide, 12, std::nullopt},
      {wide, 13, 1u},
      {wide, 31, 7u},
      {wide, 34, std::nullopt},
      {wide, 35, 8u},
      {wide, 36, 8u},
      {wide, 56, 15u},
      {wide, 57, 15u},
      {wide, 58, std::nullopt},
      {wide, 60, std::nullopt},
      {wide, 61, 0u},
      {wide, 76, 15u},
      {wide, 77, std::nullopt},
      // n = 8: no gap; text starts at 8 + 24 + 4 = 36.
      {{8, 8}, 32, 7u},
      {{8, 8}, 34, std::nullopt},
      {{8, 8}, 36, 0u},
      {{8, 8}, 43, 7u},
      {{8, 8}, 44, std::nullopt},
      {{9, 16}, 11, 0u},
      {{9, 16}, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex::byte_at_column(c.layout, c.column), c.byte)
        << "w " << c.layout.offset_width << " n " << c.layout.bytes_per_row << " column "
        << c.column;
  }
  // The hit test agrees with the formatted row: each byte's columns hold its digits and its
  // character.
  std::vector<std::uint8_t> bytes(16, 0);
  // The letters A to P are all printable, so none of them is shown as a dot.
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i);
  const std::string row = *hex::format_row(bytes, 0, 16);
  std::vector<std::string> seen(16);
  for (std::size_t col = 0; col < row.size(); ++col) {
    // Collects what is shown in each byte's columns, left to right. Byte 9 is "J", or 4A, and must
    // collect "4AJ". A space or bar wrongly given to a byte would show up as an extra character.
    if (auto b = hex::byte_at_column(wide, col)) seen[*b] += row[col];
  }
  for (std::size_t i = 0; i < 16; ++i) {
    const char digits[] = "0123456789ABCDEF";
    const std::string expected{digits[bytes[i] >> 4], digits[bytes[i] & 15],
                               static_cast<char>(bytes[i])};
    EXPECT_EQ(seen[i], expected);
  }
}

}  // namespace hex_rows_test
