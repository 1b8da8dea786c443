// Small helpers shared by the tests of the file-access code.
#pragma once

#include "vessmer-editor/src/fs_agent/records.hpp"
#include "vessmer-editor/src/fs_agent/wire.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace fs_test {

// "0a 00 ff" (spaces optional) as bytes.
inline wire::Bytes hex(std::string_view text) {
  // Whole bytes are collected here. A last digit left without a partner is dropped, so "0a f"
  // gives the one byte 0x0a.
  wire::Bytes out;
  // Holds the first digit of a pair, or -1 when no digit is waiting.
  int high = -1;
  for (char c : text) {
    int nibble;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else {
      // Skipped characters do not end a pair, so "0 a" still makes 0x0a.
      continue;
    }
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | nibble));
      high = -1;
    }
  }
  return out;
}

// The form hex() reads back: lower case, two digits a byte, single spaces between bytes.
inline std::string to_hex(const wire::Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

inline fs_agent::WirePath wp(std::string_view native) {
  return wire_path::from_path(native);
}

}  // namespace fs_test
