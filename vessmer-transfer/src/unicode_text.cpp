#include "vessmer-transfer/src/unicode_text.hpp"

#include "platform/src/utf8.hpp"

namespace unicode_text {

namespace {

bool is_control(char32_t c) noexcept {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, i);
    const std::string_view bytes = text.substr(i, d.length);
    i += d.length;
    if (!d.valid) {
      platform::utf8::append(out, platform::utf8::kReplacement);
      continue;
    }
    switch (d.code) {
      case U'\r':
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
    if (is_control(d.code))
      platform::utf8::append(out, platform::utf8::kReplacement);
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
    const platform::utf8::Decoded d = platform::utf8::decode(text, from);
    if (!d.valid || !is_white_space(d.code)) break;
    from += d.length;
  }
  return from;
}

std::string_view trim(std::string_view text) noexcept {
  std::size_t begin = skip_white_space(text, 0);
  // From the end: find the last character that is not white space by walking forward once.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, i);
    i += d.length;
    if (!d.valid || !is_white_space(d.code)) end = i;
  }
  return text.substr(begin, end - begin);
}

}  // namespace unicode_text
