// What the retro line scanners exchange with the engine that drives them: which scanner a
// language uses, the one-byte state carried from line to line, and one line's result.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/ascii_case.hpp"
#include "vessmer-text/src/lang/spans.hpp"

namespace vessmer_text {

enum class RetroKind : std::uint8_t {
  Asm6502Kick = 0,  // 6502-assembly
  Asm45gs02 = 1,    // 45gs02-assembly
  Asm6502Acme = 2,  // 6502-acme-assembly
  Asm68000 = 3,     // 68000-assembly
  BasicV2 = 4,      // basic
  Basic65 = 5,      // basic-65
};

// 0 is normal; 1 means an unterminated "/*" comment runs into the next line.
using ScanState = std::uint8_t;

// Spans count characters from the start of the line, end exclusive.
struct LineScan {
  std::vector<HighlightSpan> spans;
  ScanState state = 0;

  friend bool operator==(const LineScan&, const LineScan&) = default;
};

// How a scanner reads a line: its UTF-8 bytes in place, the spans found in bytes and counted
// again in characters where the line goes beyond ASCII, or the line decoded to scalar values
// first. Both give the same spans: every character a scanner looks for is ASCII, and a
// character beyond it, one unit or several, matches nothing but White_Space.
enum class LineReading : std::uint8_t { InPlace, Decoded };

namespace scan_detail {

// The line as scalar values, so every position is a character index. Malformed UTF-8
// (never in a document) becomes one U+FFFD per broken sequence.
std::u32string decode_line(std::string_view line);
// The characters from `from` up to `to` as UTF-8 again.
std::string encode_chars(const std::u32string& chars, std::size_t from, std::size_t to);

inline bool is_letter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
inline bool is_alnum(char32_t c) {
  return is_letter(c) || is_digit(c);
}
inline bool is_name_char(char32_t c) {
  return is_alnum(c) || c == '_';
}
inline bool is_hex_digit(char32_t c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// The scanners' characters arrive as bytes or code points alike: both widen to a code point.
inline char32_t ascii_lower(char32_t c) {
  return platform::ascii_lower(c);
}
// Unicode White_Space.
bool is_space(char32_t c);

// How many units the White_Space character at `i` (below `n`) takes, or 0: a scalar value is
// one unit, a UTF-8 character its bytes. Beyond ASCII, White_Space is U+0085, U+00A0
// (C2 85, C2 A0), U+1680 (E1 9A 80), U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
// (E2 80 80 to E2 81 9F) and U+3000 (E3 80 80); a broken sequence is never one of them, as
// decoding reads it as U+FFFD.
inline std::size_t space_at(const char32_t* c, std::size_t, std::size_t i) {
  return is_space(c[i]) ? 1 : 0;
}
inline bool is_ascii_space(unsigned char b) {
  return (b >= 0x09 && b <= 0x0D) || b == 0x20;
}
inline std::size_t space_at(const unsigned char* c, std::size_t n, std::size_t i) {
  const unsigned char b = c[i];
  if (b < 0x80) return is_ascii_space(b) ? 1 : 0;
  if (b == 0xC2) return i + 1 < n && (c[i + 1] == 0x85 || c[i + 1] == 0xA0) ? 2 : 0;
  if (b < 0xE1 || b > 0xE3 || i + 2 >= n) return 0;
  const unsigned char b1 = c[i + 1], b2 = c[i + 2];
  if (b == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
  if (b == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
  if (b1 == 0x80)
    return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
}

// How many units the White_Space character that ends just before `i` takes, or 0.
inline std::size_t space_before(const char32_t* c, std::size_t i) {
  return i > 0 && is_space(c[i - 1]) ? 1 : 0;
}
inline std::size_t space_before(const unsigned char* c, std::size_t i) {
  if (i == 0) return 0;
  if (c[i - 1] < 0x80) return is_ascii_space(c[i - 1]) ? 1 : 0;
  if (i >= 2 && space_at(c, i, i - 2) == 2) return 2;
  return i >= 3 && space_at(c, i, i - 3) == 3 ? 3 : 0;
}

// The loops below are private to each scanner's file (static), as a function of the file's
// own would be: GCC inlines them into a scanner's loop then, and not as inline functions of the
// library, which left the 6502 scanner a tenth slower.

// Index of the first "*/" at or after `from` among the `n` characters at `c`, or npos.
template <typename Unit>
static std::size_t find_comment_close(const Unit* c, std::size_t n, std::size_t from) {
  for (std::size_t i = from; i + 1 < n; ++i)
    if (c[i] == '*' && c[i + 1] == '/') return i;
  return std::u32string::npos;
}

// The end of the run of White_Space that `i` starts.
template <typename Unit>
static std::size_t space_end(const Unit* c, std::size_t n, std::size_t i) {
  while (i < n) {
    const std::size_t width = space_at(c, n, i);
    if (width == 0) break;
    i += width;
  }
  return i;
}

// The end of the run of name characters (ASCII letters, digits, "_") that `i` starts.
template <typename Unit>
static std::size_t name_end(const Unit* c, std::size_t n, std::size_t i) {
  while (i < n && is_name_char(c[i])) ++i;
  return i;
}
// Lowercased ASCII text of [from, to); other characters are kept as '?' so they never
// match a word list entry.
std::string lower_word(const std::u32string& chars, std::size_t from, std::size_t to);
// Trims Unicode whitespace at both ends, or at the start only.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
// Splits at Unicode whitespace.
std::vector<std::string_view> split_words(std::string_view text);

// Whether every byte of the text is ASCII: then each byte is one character. Eight bytes at a
// time: every line of a pass is asked, and a byte at a time took a twentieth of the pass.
inline bool is_ascii(std::string_view text) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080u) == 0;
}

// Makes the offsets of `spans`, which are in order and never overlap, count the characters of
// `line` before them instead of its bytes, each broken sequence one character as decode_line
// reads it. Every offset lies where a character starts, or at the line's end.
void count_chars_of(std::string_view line, std::span<HighlightSpan> spans);

// Calls `scan(units, count)` over the line's characters as `reading` asks, `units` pointing at
// unsigned char (the line's bytes) or char32_t, and returns the state the scan returns; the
// spans it added to `spans` count characters either way.
template <typename Scan>
ScanState read_line(std::string_view line, LineReading reading, std::vector<HighlightSpan>& spans,
                    Scan&& scan) {
  if (reading == LineReading::Decoded) {
    const std::u32string chars = decode_line(line);
    return scan(chars.data(), chars.size());
  }
  const std::size_t first = spans.size();
  const ScanState state = scan(reinterpret_cast<const unsigned char*>(line.data()), line.size());
  if (!is_ascii(line)) count_chars_of(line, std::span(spans).subspan(first));
  return state;
}

// A fixed set of short lower-case ASCII words, looked up by a word in any case without
// making a string of it: an open-addressed hash table of views of the words.
class WordSet {
 public:
  explicit WordSet(std::span<const std::string_view> words);
  // Whether the characters at `word`, ASCII letters lowercased, are an entry; as with
  // lower_word, a character beyond ASCII never matches.
  template <typename Unit>
  bool contains_lowered(const Unit* word, std::size_t length) const {
    if (length == 0 || length > longest_) return false;
    char lowered[kLongest];
    for (std::size_t i = 0; i < length; ++i) {
      const char32_t c = word[i];
      lowered[i] = c >= 0x80 ? '?' : static_cast<char>(ascii_lower(c));
    }
    return contains(std::string_view(lowered, length));
  }
  bool contains(std::string_view word) const;

 private:
  static constexpr std::size_t kLongest = 32;
  static std::size_t hash(std::string_view word);
  std::vector<std::string_view> slots_;  // an empty view is a free slot
  std::size_t mask_ = 0;
  std::size_t longest_ = 0;
};

// A word table declared longer than its initialiser would hide a missing word as an empty
// entry; every table is checked with this at compile time.
template <typename Words>
constexpr bool all_filled(const Words& words) {
  for (std::string_view w : words)
    if (w.empty()) return false;
  return true;
}

inline void push(std::vector<HighlightSpan>& spans, std::size_t a, std::size_t b, HighlightKind k) {
  spans.push_back({a, b, k});
}

}  // namespace scan_detail

}  // namespace vessmer_text
