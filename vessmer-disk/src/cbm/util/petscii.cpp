/*
 * Converts between PETSCII bytes and UTF-8 text through one table, and formats bytes as a hex
 * dump. Going to text is a direct lookup by byte followed by UTF-8 encoding. Going back decodes
 * one character at a time and searches the table from byte 0 up, so the round trip need not return
 * the same byte when several bytes share a character. No function here reports an error: malformed
 * or unknown input gets a substitute.
 */
#include "vessmer-disk/src/cbm/util/petscii.hpp"

#include <array>

namespace cbm::util {
namespace {

// clang-format off
constexpr std::array<char32_t, 256> kTable{
    // 00
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    // 10
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    // 20
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    // 30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 40
    0x0040, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    // 50
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x005B, 0x00A3, 0x005D, 0x2191, 0x2190,
    // 60
    0x2501, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    // 70
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x254B, 0xFFFD, 0x2503, 0x2592, 0xFFFD,
    // 80
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    // 90
    0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    // A0
    0x00A0, 0x258C, 0x2584, 0x2594, 0x2581, 0x258E, 0x2592, 0x2595, 0xFFFD, 0xFFFD, 0x2595, 0x2523, 0x2597, 0x2517, 0x2513, 0x2582,
    // B0
    0x250F, 0x253B, 0x2533, 0x252B, 0x258E, 0x258D, 0x2595, 0x2594, 0x2594, 0x2583, 0x2713, 0x2596, 0x259D, 0x2518, 0x2598, 0x259A,
    // C0
    0x2501, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    // D0
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x254B, 0xFFFD, 0x2503, 0x2592, 0xFFFD,
    // E0
    0x00A0, 0x258C, 0x2584, 0x2594, 0x2581, 0x258E, 0x2592, 0x2595, 0xFFFD, 0xFFFD, 0x2595, 0x2523, 0x2597, 0x2517, 0x2513, 0x2582,
    // F0
    0x250F, 0x253B, 0x2533, 0x252B, 0x258E, 0x258D, 0x2595, 0x2594, 0x2594, 0x2583, 0x2713, 0x2596, 0x259D, 0x2518, 0x2598, 0x2592,
};
// clang-format on

constexpr char kHex[] = "0123456789abcdef";

// One character of UTF-8 text; a malformed sequence gives U+FFFD and consumes one byte.
char32_t next_char(std::string_view text, std::size_t& at) {
  // The caller must make sure that at lies inside the text, as it is read without a check.
  const auto lead = static_cast<unsigned char>(text[at]);
  // The high bits of the first byte give the length; 0 stands for a byte that can't begin a
  // sequence, such as a continuation byte.
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  // Also covers a sequence cut off by the end of the text. Stepping one byte on guarantees
  // progress and lets the next call start afresh there.
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The shift leaves only the payload bits of the first byte: mask 0x1F for two bytes, 0x0F for
  // three, 0x07 for four. C2 A3 gives 0x02, and then 0x02 << 6 | 0x23 = 0xA3.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    // A continuation byte has 10 as its top bits. Only the first byte is skipped on failure, so
    // the byte that broke the sequence is looked at again as a possible start.
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  at += length;
  return c;
}

}  // namespace

char32_t petscii_char(std::uint8_t byte) noexcept {
  // The table has 256 entries, so any byte is a valid index.
  return kTable[byte];
}

// Splits the code point into groups of six bits from the low end, with the length marked in the
// first byte. U+2501 becomes E2 94 81.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string petscii_to_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  // A lower bound: a byte gives at least one byte of text, and more for characters outside ASCII.
  out.reserve(bytes.size());
  for (const auto byte : bytes) append_utf8(out, kTable[byte]);
  return out;
}

std::string quoted_name(std::span<const std::uint8_t> bytes) {
  std::string out = "\"";
  for (const auto byte : bytes) {
    // Tested on the byte, before the table is used, so just the quote itself is escaped.
    if (byte == 0x22) {
      out += "\\\"";
    } else {
      append_utf8(out, kTable[byte]);
    }
  }
  out += '"';
  return out;
}

Bytes text_to_petscii(std::string_view text) {
  Bytes out;
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t c = next_char(text, at);
    // The substitute, kept if the search below finds nothing.
    std::uint8_t byte = 0x7F;
    for (std::size_t b = 0; b < kTable.size(); ++b) {
      // Stopping at the first match gives the lowest byte: A is listed at 0x61 and 0xC1 and gives
      // 0x61. U+FFFD is itself in the table, so a broken sequence gives the byte of its first
      // entry, 0x00, and not 0x7F.
      if (kTable[b] == c) {
        byte = static_cast<std::uint8_t>(b);
        break;
      }
    }
    out.push_back(byte);
  }
  return out;
}

std::string hex_dump(std::span<const std::uint8_t> bytes) {
  // The loop below would print a padded row for empty input; this returns the bare offset.
  if (bytes.empty()) return "0000: ";
  std::string out;
  std::size_t offset = 0;
  do {
    if (offset != 0) out += '\n';
    std::string number;
    // Digits are taken from the low end and put in front, padded to four: offset 0x1A0 gives 01a0.
    // Offsets above 0xFFFF get more digits and are not cut.
    for (std::size_t v = offset; v != 0 || number.size() < 4; v >>= 4)
      number.insert(number.begin(), kHex[v & 0xF]);
    out += number;
    out += ": ";
    const std::size_t end = std::min(bytes.size(), offset + 16);
    // Runs over all 16 columns even in a short last row, so the blanks keep the text column
    // aligned.
    for (std::size_t i = offset; i < offset + 16; ++i) {
      if (i < end) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
        out += ' ';
      } else {
        out += "   ";
      }
    }
    for (std::size_t i = offset; i < end; ++i) {
      // The text column shows the bytes as ASCII, not through the PETSCII table.
      out += bytes[i] >= 0x20 && bytes[i] <= 0x7E ? static_cast<char>(bytes[i]) : '.';
    }
    offset += 16;
  } while (offset < bytes.size());
  return out;
}

}  // namespace cbm::util
