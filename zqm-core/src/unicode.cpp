#include "zqm-core/src/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"

namespace zqm::unicode {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    if (!is_white_space(d.code)) break;
    at += d.length;
  }
  return text.substr(at);
}

std::string_view trim_end(std::string_view text) {
  // Walk forward, remembering where the last non-space character ended; backward
  // decoding of UTF-8 is not worth its own code here.
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    at += d.length;
    if (!is_white_space(d.code)) end = at;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

bool is_blank(std::string_view text) {
  return trim(text).empty();
}

std::string lower_case(std::string_view text) {
  // Most names are ASCII, where the full mapping is A to Z alone.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string out(text);
    for (char& c : out) c = platform::ascii_lower(c);
    return out;
  }
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace zqm::unicode
