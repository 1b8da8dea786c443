/*
 * Turns raw text into the sequences the diff algorithms work on, and passes their operations back.
 * One splitter serves both counting and collecting, so a line index means the same in each. For a
 * line diff, each line is hashed and kept as a view into the caller's text, and both lists go to
 * histogram::diff. For a character diff, each line is decoded on its own to code points, which go
 * to char_diff::diff. No state is kept between calls.
 */
#include "vessmer-diff/src/lib.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vessmer-diff/src/char_diff.hpp"
#include "vessmer-diff/src/histogram.hpp"

namespace diff {
namespace {

// Calls `emit(index, text)` for each line in order, without its ending; returns the line
// count. memchr finds the LFs; a CR inside a segment is either the CR of CR LF or a lone CR.
template <class Emit>
std::uint64_t for_each_line(std::string_view text, Emit&& emit) {
  std::uint64_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* segment_end = lf != nullptr ? lf : end;
    // Splits the segment at its lone CRs. For "a\r\r\nb" the first CR ends "a", the second belongs
    // to the LF and stops the loop, and the code below emits the empty line between them.
    while (const char* cr = static_cast<const char*>(
               std::memchr(p, '\r', static_cast<std::size_t>(segment_end - p)))) {
      if (cr + 1 == lf) break;  // CR LF: one line break
      emit(count++, std::string_view(p, static_cast<std::size_t>(cr - p)));
      p = cr + 1;
    }
    // Without this, "a\r" would yield an extra empty line after "a".
    if (p == end) break;  // the text ended with a lone CR
    // The lf > p test keeps lf[-1] inside the current line; for a text that starts with LF it
    // would otherwise read before the buffer.
    const char* text_end = (lf != nullptr && lf > p && lf[-1] == '\r') ? lf - 1 : segment_end;
    emit(count++, std::string_view(p, static_cast<std::size_t>(text_end - p)));
    p = lf != nullptr ? lf + 1 : end;
  }
  return count;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool decode_utf8(std::string_view bytes, std::u32string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++p;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // C0 and C1 could start nothing but overlong forms, so they are refused here along with stray
    // continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // A sequence needs extra + 1 bytes: E2 86 at the end has 2 where 3 are needed.
    if (end - p <= extra) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char b = p[k];
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not settle the range: E0 80 80 gives 0, below min 0x800, and F4 90
    // 80 80 gives 0x110000.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    p += extra + 1;
  }
  return true;
}

}  // namespace

std::uint64_t line_hash(std::string_view text) {
  LineHasher hasher;
  hasher.update(text);
  return hasher.finish();
}

std::uint64_t content_line_count(std::string_view text) {
  return for_each_line(text, [](std::uint64_t, std::string_view) {});
}

std::vector<DiffLine> collect_lines(std::string_view text, std::uint64_t first, std::uint64_t end) {
  std::vector<DiffLine> lines;
  if (first >= end) return lines;
  // Counting first costs one memchr pass and spares regrowth and page faults on large texts.
  const std::uint64_t last = std::min(end, content_line_count(text));
  // A window past the last line ends here, before last - first could wrap below zero.
  if (first >= last) return lines;
  lines.reserve(static_cast<std::size_t>(last - first));
  for_each_line(text, [&](std::uint64_t index, std::string_view line) {
    if (index >= first && index < end) lines.push_back({line_hash(line), line});
  });
  return lines;
}

LineDiff diff_lines(std::span<const DiffLine> old_lines, std::span<const DiffLine> new_lines) {
  return {histogram::diff(old_lines, new_lines), old_lines.size(), new_lines.size()};
}

LineDiff diff_lines(std::string_view old_text, std::string_view new_text) {
  constexpr std::uint64_t all = UINT64_MAX;
  const std::vector<DiffLine> old_lines = collect_lines(old_text, 0, all);
  const std::vector<DiffLine> new_lines = collect_lines(new_text, 0, all);
  return diff_lines(std::span<const DiffLine>(old_lines), std::span<const DiffLine>(new_lines));
}

std::u32string decode_chars(std::string_view line) {
  std::u32string chars;
  // Neither decoding yields more characters than bytes, so this capacity suffices for both.
  chars.reserve(line.size());
  if (decode_utf8(line, chars)) return chars;
  // A failed decode leaves the characters before the bad byte in the buffer.
  chars.clear();
  // The cast prevents sign extension where char is signed: byte E9 must become U+00E9.
  for (const char c : line) chars.push_back(static_cast<unsigned char>(c));
  return chars;
}

std::vector<DiffOp> diff_chars(std::string_view old_line, std::string_view new_line) {
  const std::u32string old_chars = decode_chars(old_line);
  const std::u32string new_chars = decode_chars(new_line);
  return char_diff::diff(std::span<const char32_t>(old_chars.data(), old_chars.size()),
                         std::span<const char32_t>(new_chars.data(), new_chars.size()));
}

}  // namespace diff
