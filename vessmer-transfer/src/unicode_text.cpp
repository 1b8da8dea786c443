/*
 * Reads bytes from outside as UTF-8 to check, repair, flatten or trim them. The loops over text
 * step through `decode`, which gives one character or one broken sequence with its length; that
 * length is at least 1, so a walk over any input ends. No state is kept between calls.
 */
#include "vessmer-transfer/src/unicode_text.hpp"

namespace unicode_text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_control(char32_t c) noexcept {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

Decoded decode(std::string_view s, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  char32_t c = 0;
  // Only the second byte's range depends on the lead byte: the raised lower bounds for E0 and F0
  // shut out overlong forms, and the lowered upper bound for F4 ends the range at U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // A break at step k leaves the byte that did not fit unread: E2 82 41 gives length 2, and the
    // next call decodes the 'A' by itself.
    if (at + k >= s.size()) return {0, k, false};
    const unsigned char b = byte(at + k);
    if (b < low || b > high) return {0, k, false};
    low = 0x80;
    high = 0xBF;
    // For E2 82 AC, `c` goes from 2 to 0x82 to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  return {c, need + 1, true};
}

bool is_utf8(std::string_view bytes) noexcept {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = decode(bytes, i);
    if (d.valid)
      out.append(bytes.substr(i, d.length));
    else
      out += kReplacement;
    i += d.length;
  }
  return out;
}

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    const std::string_view bytes = text.substr(i, d.length);
    i += d.length;
    if (!d.valid) {
      out += kReplacement;
      continue;
    }
    switch (d.c) {
      case U'\r':
        // `i` is already past the CR here, so a following LF is skipped; otherwise the pair would
        // become two spaces.
        if (i < text.size() && text[i] == '\n') ++i;
        [[fallthrough]];
      case U'\t':
      case U'\n':
      case U'\u2028':
      case U'\u2029':
        out += ' ';
        continue;
      default:
        break;
    }
    if (is_control(d.c))
      out += kReplacement;
    else
      out += bytes;
  }
  return out;
}

bool is_white_space(char32_t c) noexcept {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::size_t skip_white_space(std::string_view text, std::size_t from) noexcept {
  while (from < text.size()) {
    const Decoded d = decode(text, from);
    if (!d.valid || !is_white_space(d.c)) break;
    from += d.length;
  }
  return from;
}

std::string_view trim(std::string_view text) noexcept {
  std::size_t begin = skip_white_space(text, 0);
  // From the end: find the last character that is not white space by walking forward once.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const Decoded d = decode(text, i);
    i += d.length;
    // A broken sequence counts as text and is not trimmed. If nothing but white space is found,
    // `end` stays at `begin` and the result is empty.
    if (!d.valid || !is_white_space(d.c)) end = i;
  }
  return text.substr(begin, end - begin);
}

}  // namespace unicode_text
