#include "vessmer-text/src/lang/basic/syntax.hpp"

namespace vessmer_text::basic {
namespace {

using namespace scan_detail;
using K = HighlightKind;

std::string upper_ascii(const std::u32string& c, std::size_t from, std::size_t to) {
  std::string w;
  for (std::size_t i = from; i < to; ++i) {
    const char32_t u = c[i] >= 'a' && c[i] <= 'z' ? c[i] - 32 : c[i];
    w.push_back(u < 0x80 ? static_cast<char>(u) : '?');
  }
  return w;
}

}  // namespace

std::optional<std::size_t> match_keyword(const std::u32string& line, std::size_t at,
                                         const BasicDialect& dialect) {
  for (std::string_view word : dialect.keywords) {
    if (at + word.size() > line.size()) continue;
    bool equal = true;
    for (std::size_t k = 0; k < word.size() && equal; ++k) {
      char32_t c = line[at + k];
      if (c >= 'a' && c <= 'z') c -= 32;
      equal = c == static_cast<unsigned char>(word[k]);
    }
    if (equal) return word.size();
  }
  return std::nullopt;
}

LineScan scan_line(std::string_view text, const BasicDialect& dialect) {
  const std::u32string c = decode_line(text);
  const std::size_t n = c.size();
  LineScan out;
  auto& spans = out.spans;
  std::size_t e = 0;
  while (e < n && c[e] == ' ') ++e;
  if (e < n && is_digit(c[e])) {
    std::size_t j = e;
    while (j < n && is_digit(c[j])) ++j;
    push(spans, e, j, K::Label);
    e = j;
  }
  bool in_word = false;
  while (e < n) {
    const char32_t ch = c[e];
    if (ch == '"') {
      std::size_t j = e + 1;
      while (j < n && c[j] != '"') ++j;
      const std::size_t end = j < n ? j + 1 : n;
      push(spans, e, end, K::String);
      e = end;
      in_word = false;
      continue;
    }
    if (const auto k = match_keyword(c, e, dialect)) {
      const std::size_t end = e + *k;
      push(spans, e, end, K::Mnemonic);
      in_word = false;
      const std::string word = upper_ascii(c, e, end);
      const bool rem = word == "REM";
      const bool data = word == "DATA";
      if (rem) {
        if (end < n) push(spans, end, n, K::Comment);
        return out;
      }
      e = end;
      if (data) {
        bool quoted = false;
        while (e < n && (quoted || c[e] != ':')) {
          if (c[e] == '"') quoted = !quoted;
          ++e;
        }
      }
      continue;
    }
    if (ch == '?') {
      push(spans, e, e + 1, K::Mnemonic);
      ++e;
      in_word = false;
      continue;
    }
    if (!in_word && (is_digit(ch) || (ch == '.' && e + 1 < n && is_digit(c[e + 1])))) {
      std::size_t j = e;
      while (j < n && is_digit(c[j])) ++j;
      if (j < n && c[j] == '.') {
        ++j;
        while (j < n && is_digit(c[j])) ++j;
      }
      if (j < n && (c[j] == 'E' || c[j] == 'e')) {
        std::size_t k = j + 1;
        if (k < n && (c[k] == '+' || c[k] == '-')) ++k;
        if (k < n && is_digit(c[k])) {
          while (k < n && is_digit(c[k])) ++k;
          j = k;
        }
      }
      push(spans, e, j, K::Number);
      e = j;
      continue;
    }
    in_word = is_alnum(ch) || ch == '$' || ch == '%';
    ++e;
  }
  return out;
}

LineScan scan_v2(std::string_view line, ScanState) {
  return scan_line(line, v2());
}
LineScan scan_65(std::string_view line, ScanState) {
  return scan_line(line, basic65());
}

}  // namespace vessmer_text::basic
