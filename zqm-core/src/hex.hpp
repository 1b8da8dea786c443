// Rows of a hex dump: offset, bytes in hexadecimal and the same bytes as text. One row is
// formatted on its own, so a view formats only the rows it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hex {

// Digits of the largest offset (L - 1, or 0 for an empty dump), at least 8.
std::uint16_t offset_width(std::uint64_t length);

// Row r of the dump with n bytes per row, or nothing past the end (also when r × n does not
// fit a machine word, or n is 0).
std::optional<std::string> format_row(std::span<const std::uint8_t> bytes, std::size_t row,
                                      std::uint16_t bytes_per_row);

struct RowLayout {
  std::uint16_t offset_width = 8;
  std::uint16_t bytes_per_row = 16;
};

// The byte of the row whose hex digits or text character stand at this character column.
std::optional<std::size_t> byte_at_column(RowLayout layout, std::size_t column);

}  // namespace hex
