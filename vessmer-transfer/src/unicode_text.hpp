// The few Unicode rules the device clients read answers with: UTF-8 validity, the lossy
// decoding that puts U+FFFD in place of broken bytes, and White_Space for splitting and
// trimming. Small on purpose: the clients link nothing heavier than the platform layer.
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

// The Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

// The first position at or after `from` that is not white space (text.size() at the end).
// The text is read as UTF-8; a broken byte is not white space.
[[nodiscard]] std::size_t skip_white_space(std::string_view text, std::size_t from) noexcept;

[[nodiscard]] std::string_view trim(std::string_view text) noexcept;

}  // namespace unicode_text
