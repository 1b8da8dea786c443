/*
 * Decodes, encodes, validates and repairs UTF-8. first_invalid and lossy both walk the text with
 * decode and advance by the length it reports. That length is set for a malformed sequence too,
 * which lets lossy resume right after the damage, while first_invalid stops at its first byte.
 */
#include "platform/src/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace platform::utf8 {

Decoded decode_beyond_ascii(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t more = 0;
  char32_t code = 0;
  // The range the second byte must fall in; it is narrower after E0, ED, F0 and F4, which is
  // what rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    // The lead byte gives the top bits and each later byte adds six: E2 82 AC starts at 2, becomes
    // 0x82 and ends as 0x20AC.
    more = 2, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // 80 to BF are continuation bytes, C0 and C1 could only start overlong forms, and F5 to FF lie
    // beyond U+10FFFF.
    return {};
  }
  for (std::size_t k = 1; k <= more; ++k) {
    if (at + k >= text.size()) return {kReplacement, k, false};
    const unsigned char next = byte(at + k);
    // The offending byte is not consumed: E2 82 41 reports length 2, so 41 is decoded next as a
    // character of its own.
    if (next < low || next > high) return {kReplacement, k, false};
    // The narrower range applies to the second byte only.
    low = 0x80, high = 0xBF;
    code = (code << 6) | (next & 0x3F);
  }
  return {code, more + 1, true};
}

// The code is not checked: callers pass a value up to 0x10FFFF that is no surrogate.
void append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::optional<std::size_t> first_invalid(std::string_view bytes) noexcept {
  const std::size_t n = bytes.size();
  std::size_t at = 0;
  while (at < n) {
    // Eight ASCII bytes at a time: most text is plain ASCII, and the rope checks every edit.
    if (at + 8 <= n) {
      std::uint64_t word;
      // memcpy, because the position need not be aligned for a 64-bit read.
      std::memcpy(&word, bytes.data() + at, 8);
      // A byte above 0x7F has its top bit set, and the mask tests all eight whatever the byte
      // order.
      if ((word & 0x8080808080808080ull) == 0) {
        at += 8;
        continue;
      }
    }
    const Decoded d = decode(bytes, at);
    if (!d.valid) return at;
    at += d.length;
  }
  return std::nullopt;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode(bytes, at);
    if (d.valid) {
      out.append(bytes, at, d.length);
    } else {
      append(out, kReplacement);
    }
    at += d.length;
  }
  return out;
}

}  // namespace platform::utf8
