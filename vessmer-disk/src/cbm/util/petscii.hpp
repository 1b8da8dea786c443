// PETSCII names as text (one fixed table from byte to Unicode character), typed text back to
// PETSCII through the same table, and hex dumps of file contents.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cbm::util {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] char32_t petscii_char(std::uint8_t byte) noexcept;
// UTF-8 text, each byte replaced by its table character.
[[nodiscard]] std::string petscii_to_text(std::span<const std::uint8_t> bytes);
// Double quotes around the text; the byte 0x22 written as backslash and double quote.
[[nodiscard]] std::string quoted_name(std::span<const std::uint8_t> bytes);
// Each character (UTF-8; a broken sequence counts as one U+FFFD) to the lowest byte whose
// table entry it is; characters outside the table become 0x7F.
[[nodiscard]] Bytes text_to_petscii(std::string_view text);
// Rows of 16 bytes ("0010: 41 ... A"), joined by line feeds, none after the last row.
[[nodiscard]] std::string hex_dump(std::span<const std::uint8_t> bytes);

}  // namespace cbm::util
