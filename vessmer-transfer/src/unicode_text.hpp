// The few Unicode rules the device clients read answers with: UTF-8 validity, the lossy
// decoding that puts U+FFFD in place of broken bytes, White_Space for splitting and trimming,
// and the one-line form in which text from outside is shown. Small on purpose: the clients
// link nothing heavier than the platform layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode_text {

[[nodiscard]] bool is_utf8(std::string_view bytes) noexcept;

// The character at `at` (< text.size()): its code point and the bytes it takes when the
// sequence is valid; otherwise the length of the broken subsequence (at least 1) and
// `valid` false.
struct Decoded {
  char32_t c = 0;
  std::size_t length = 1;
  bool valid = false;
};
[[nodiscard]] Decoded decode(std::string_view text, std::size_t at) noexcept;

// Each maximal broken subsequence becomes one U+FFFD.
[[nodiscard]] std::string lossy(std::string_view bytes);

// Text from a device or an outside tool as it may be shown on one line (a status, a report, a
// label); what was received is kept as it came, only its display goes through here. Each
// broken sequence is one U+FFFD, as in `lossy`. Tab, line feed, carriage return (a CR LF pair
// once) and the line and paragraph separators become one space: they part words, and without
// them a second line could start that looks like a message of ours. Every other control
// character (C0, DEL, C1) becomes U+FFFD, so an escape sequence shows that something was there
// instead of acting on a terminal or hiding what follows.
[[nodiscard]] std::string one_line(std::string_view text);

// The Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

// The first position at or after `from` that is not white space (text.size() at the end).
// The text is read as UTF-8; a broken byte is not white space.
[[nodiscard]] std::size_t skip_white_space(std::string_view text, std::size_t from) noexcept;

[[nodiscard]] std::string_view trim(std::string_view text) noexcept;

}  // namespace unicode_text
