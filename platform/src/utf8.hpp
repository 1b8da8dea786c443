// UTF-8 as every library reads and writes it: one character decoded or encoded, whole texts
// checked, and bytes made text. Broken UTF-8 reads one way everywhere: each maximal broken
// sequence (the longest start of a well-formed sequence, or a single byte that starts none) is
// one U+FFFD. So "E1 80 41" reads U+FFFD and "A"; "C0 80" reads two U+FFFD, since C0 never
// starts a sequence; an encoded surrogate "ED A0 80" reads three.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// One character: its code point and the bytes it takes when `valid`; otherwise U+FFFD and the
// length of the broken sequence. The length is never 0, so a walk always advances.
struct Decoded {
  char32_t code = kReplacement;
  std::size_t length = 1;
  bool valid = false;
};

// The character at `at`, which must be below text.size(). ASCII is decoded inline: the
// scanners call this for every character of a document.
[[nodiscard]] Decoded decode_beyond_ascii(std::string_view text, std::size_t at) noexcept;
[[nodiscard]] inline Decoded decode(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  return decode_beyond_ascii(text, at);
}

// Appends the encoding of `code`, a value below 0x110000, bit for bit: surrogates are written
// as the three bytes they would take.
void append(std::string& out, char32_t code);

// The offset of the first byte that is not well-formed UTF-8, if any.
[[nodiscard]] std::optional<std::size_t> first_invalid(std::string_view bytes) noexcept;
[[nodiscard]] inline bool valid(std::string_view bytes) noexcept {
  return !first_invalid(bytes);
}

// The bytes as text: well-formed characters kept, each broken sequence one U+FFFD.
[[nodiscard]] std::string lossy(std::string_view bytes);

}  // namespace platform::utf8
