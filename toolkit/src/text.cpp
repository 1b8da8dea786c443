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
        float with = line_has_word ? line_width + space * float(i - line_end) + w : w;
        if (line_has_word && with > max_width) {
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
