#include "toolkit/src/text.hpp"

#include <algorithm>

namespace toolkit {

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

float FixedCellMeasurer::advance(const Font&, float size, std::string_view text) const {
  return float(count_chars(text)) * ratio_ * size;
}

FontMetrics FixedCellMeasurer::metrics(const Font&, float size) const {
  return {0.8f * size, 0.2f * size};
}

namespace {

// The end of the character that starts at `at` (a UTF-8 sequence; a stray byte is one).
std::size_t char_end(std::string_view s, std::size_t at) {
  std::size_t end = at + 1;
  while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  return end;
}

// The longest run of whole characters from `from` on, before `to`, that fits `max_width`; at
// least one character, so that every line holds something. Answers its end and width.
std::pair<std::size_t, float> fitting_run(const TextMeasurer& m, const Font& font, float size,
                                          std::string_view text, std::size_t from, std::size_t to,
                                          float max_width) {
  std::size_t end = char_end(text, from);
  float width = m.advance(font, size, text.substr(from, end - from));
  while (end < to) {
    const std::size_t next = char_end(text, end);
    const float w = m.advance(font, size, text.substr(from, next - from));
    if (w > max_width) break;
    end = next;
    width = w;
  }
  return {std::min(end, to), width};
}

}  // namespace

std::vector<TextLine> break_lines(const TextMeasurer& m, const Font& font, float size,
                                  std::string_view text, Wrapping wrapping, float max_width) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
    if (nl != std::string_view::npos && stop > start && text[stop - 1] == '\r') --stop;
    std::string_view para = text.substr(start, stop - start);
    float full = m.advance(font, size, para);
    if (wrapping == Wrapping::None || full <= max_width) {
      lines.push_back({start, stop, full});
    } else {
      const float space = m.advance(font, size, " ");
      std::size_t line_begin = 0;  // within para
      std::size_t line_end = 0;
      float line_width = 0;
      bool line_has_word = false;
      std::size_t i = 0;
      while (i <= para.size()) {
        std::size_t word_end = para.find(' ', i);
        if (word_end == std::string_view::npos) word_end = para.size();
        float w = m.advance(font, size, para.substr(i, word_end - i));
        if (word_end > i && w > max_width) {
          // A word wider than the whole line (a long path) starts a line of its own and
          // breaks where it overflows; its last piece is the line the next words join.
          if (line_has_word) lines.push_back({start + line_begin, start + line_end, line_width});
          std::size_t piece = i;
          while (true) {
            auto [cut, cut_width] = fitting_run(m, font, size, para, piece, word_end, max_width);
            if (cut >= word_end) {
              line_begin = piece;
              w = cut_width;
              break;
            }
            lines.push_back({start + piece, start + cut, cut_width});
            piece = cut;
          }
          line_width = w;
        } else if (float with = line_has_word ? line_width + space * float(i - line_end) + w : w;
                   line_has_word && with > max_width) {
          lines.push_back({start + line_begin, start + line_end, line_width});
          line_begin = i;
          line_width = w;
        } else {
          line_width = with;
        }
        line_end = word_end;
        line_has_word = true;
        if (word_end == para.size()) break;
        i = word_end + 1;
        // Runs of spaces belong to the gap between words.
        while (i < para.size() && para[i] == ' ') ++i;
        if (i == para.size()) break;
      }
      lines.push_back({start + line_begin, start + line_end, line_width});
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace toolkit
