// The notation the text tests speak: "ab|c" is the text "abc" with the caret before "c";
// "a[bc]" marks the range 1..3; "a[bc]|" marks both. Offsets count characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vessmer-text/src/positions.hpp"

namespace vessmer_text::testing {

struct Marked {
  std::string text;
  std::optional<CharOffset> caret;
  std::optional<CharRange> range;
};

inline Marked parse_marked(std::string_view marked) {
  Marked out;
  std::size_t chars = 0;
  std::optional<std::size_t> open;
  for (char c : marked) {
    if (c == '|') {
      out.caret = CharOffset{chars};
    } else if (c == '[') {
      open = chars;
    } else if (c == ']') {
      out.range = CharRange{CharOffset{*open}, CharOffset{chars}};
    } else {
      out.text += c;
      chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
  }
  return out;
}

inline std::string print_marked(std::string_view text, std::optional<CharOffset> caret,
                                std::optional<CharRange> range = std::nullopt) {
  std::string out;
  std::size_t chars = 0;
  auto marks = [&] {
    if (range && range->start.value == chars) out += '[';
    if (range && range->end.value == chars) out += ']';
    if (caret && caret->value == chars) out += '|';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      marks();
      ++chars;
    }
    out += text[i];
  }
  marks();
  return out;
}

}  // namespace vessmer_text::testing
