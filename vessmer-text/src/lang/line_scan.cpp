/*
 * Supplies helpers shared by the line scanners: conversion between UTF-8 and scalar values,
 * recounting of spans, the word table and white space handling. trim, trim_start and split_words
 * find their bounds with space_len and space_len_before and return views into the caller's text,
 * so that text must outlive the results.
 */
#include "vessmer-text/src/lang/line_scan.hpp"

#include <algorithm>

#include "platform/src/utf8.hpp"

namespace vessmer_text::scan_detail {

std::u32string decode_line(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(s, i);
    out.push_back(d.code);
    i += d.length;
  }
  return out;
}

void count_chars_of(std::string_view line, std::span<HighlightSpan> spans) {
  std::size_t byte = 0, chars = 0;
  // Both counters live on between calls, which makes one pass over the line enough but relies on
  // ascending offsets. In a line of "é;", three bytes, the span 2 to 3 becomes 1 to 2.
  auto count = [&](std::uint64_t& offset) {
    while (byte < offset) {
      // A run of ASCII bytes, one character each, then one character beyond ASCII.
      while (byte < offset && static_cast<unsigned char>(line[byte]) < 0x80) {
        ++byte;
        ++chars;
      }
      if (byte < offset) {
        byte += platform::utf8::decode_beyond_ascii(line, byte).length;
        ++chars;
      }
    }
    offset = chars;
  };
  for (HighlightSpan& span : spans) {
    count(span.start);
    count(span.end);
  }
}

std::string encode_chars(const std::u32string& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) platform::utf8::append(out, chars[i]);
  return out;
}

WordSet::WordSet(std::span<const std::string_view> words) {
  // A power of two lets the mask stand in for a modulo, and at most a quarter of the slots fill
  // up, so probing meets a free one: 5 words give 32 slots and mask 31.
  std::size_t size = 8;
  while (size < 4 * words.size()) size *= 2;
  slots_.resize(size);
  mask_ = size - 1;
  for (std::string_view w : words) {
    if (w.empty() || w.size() > kLongest) continue;  // never found by a lookup
    longest_ = std::max(longest_, w.size());
    // A duplicate stops at its own slot. Slots keep views, so the characters behind the words must
    // outlive the set.
    std::size_t at = hash(w) & mask_;
    while (!slots_[at].empty() && slots_[at] != w) at = (at + 1) & mask_;
    slots_[at] = w;
  }
}

std::size_t WordSet::hash(std::string_view word) {
  std::uint32_t h = 2166136261u;
  for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

bool WordSet::contains(std::string_view word) const {
  for (std::size_t at = hash(word) & mask_;; at = (at + 1) & mask_) {
    // Tested before equality, so an empty word is reported absent instead of matching a free slot.
    if (slots_[at].empty()) return false;
    if (slots_[at] == word) return true;
  }
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string lower_word(const std::u32string& chars, std::size_t from, std::size_t to) {
  std::string w;
  w.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = ascii_lower(chars[i]);
    w.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return w;
}

namespace {

// Length of the whitespace character starting at byte i, or 0.
std::size_t space_len(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return is_space(b) ? 1 : 0;
  const std::u32string c = decode_line(s.substr(i, b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2));
  if (c.empty() || !is_space(c[0])) return 0;
  return b >= 0xE0 ? 3 : 2;
}

// Length of the whitespace character ending at byte i (exclusive), or 0.
std::size_t space_len_before(std::string_view s, std::size_t i) {
  // Backs over continuation bytes to a lead byte; three steps suffice, as no White_Space character
  // is longer in UTF-8. The length must equal n, or the character does not end at i.
  for (std::size_t n = 1; n <= 3 && n <= i; ++n) {
    const auto b = static_cast<unsigned char>(s[i - n]);
    if ((b & 0xC0) == 0x80) continue;
    return space_len(s, i - n) == n ? n : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b) {
    const std::size_t n = space_len(text, a);
    if (n == 0) break;
    a += n;
  }
  // Stopping at a leaves blank text as an empty view.
  while (b > a) {
    const std::size_t n = space_len_before(text, b);
    if (n == 0) break;
    b -= n;
  }
  return text.substr(a, b - a);
}

std::string_view trim_start(std::string_view text) {
  std::size_t a = 0;
  while (a < text.size()) {
    const std::size_t n = space_len(text, a);
    if (n == 0) break;
    a += n;
  }
  return text.substr(a);
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = 0;
  bool in_word = false;
  while (i < text.size()) {
    const std::size_t n = space_len(text, i);
    if (n > 0) {
      // Only a space that follows a word ends one, so runs of space yield no empty words.
      if (in_word) words.push_back(text.substr(start, i - start));
      in_word = false;
      i += n;
    } else {
      if (!in_word) start = i;
      in_word = true;
      ++i;
    }
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

}  // namespace vessmer_text::scan_detail
