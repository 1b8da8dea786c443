#include "vessmer-text/src/lang/c/syntax.hpp"

#include "vessmer-text/src/lang/c/mod.hpp"

namespace vessmer_text::c {
namespace {

using namespace scan_detail;
using K = HighlightKind;

std::size_t find_close(const std::u32string& c, std::size_t from) {
  for (std::size_t i = from; i + 1 < c.size(); ++i)
    if (c[i] == '*' && c[i + 1] == '/') return i;
  return std::u32string::npos;
}

std::size_t skip_space(const std::u32string& c, std::size_t i) {
  while (i < c.size() && is_space(c[i])) ++i;
  return i;
}

std::size_t skip_blanks(const std::u32string& c, std::size_t i) {
  while (i < c.size() && (c[i] == ' ' || c[i] == '\t')) ++i;
  return i;
}

std::size_t name_end(const std::u32string& c, std::size_t i) {
  while (i < c.size() && is_name_char(c[i])) ++i;
  return i;
}

}  // namespace

LineScan scan_line(std::string_view line, ScanState state) {
  const std::u32string c = decode_line(line);
  const std::size_t n = c.size();
  LineScan out;
  auto& spans = out.spans;
  std::size_t i = 0;
  if (state != 0) {
    const std::size_t close = find_close(c, 0);
    if (close == std::u32string::npos) {
      if (n > 0) push(spans, 0, n, K::Comment);
      out.state = 1;
      return out;
    }
    i = close + 2;
    push(spans, 0, i, K::Comment);
  }
  std::size_t first = skip_space(c, i);
  while (i < n) {
    const char32_t ch = c[i];
    const char32_t next = i + 1 < n ? c[i + 1] : 0;
    if (ch == '"' || ch == '\'') {
      std::size_t j = i + 1;
      while (j < n && c[j] != ch) j += c[j] == '\\' ? 2 : 1;
      const std::size_t end = j < n ? j + 1 : n;
      push(spans, i, end, K::String);
      i = end;
    } else if (ch == '#' && i == first) {
      std::size_t j = skip_blanks(c, i + 1);
      if (j < n && (is_letter(c[j]) || c[j] == '_')) {
        const std::size_t name_start = j;
        j = name_end(c, j);
        push(spans, i, j, K::Directive);
        const std::u32string_view name(c.data() + name_start, j - name_start);
        const bool include_like =
            name == U"include" || name == U"include_next" || name == U"import";
        i = j;
        if (include_like) {
          const std::size_t k = skip_blanks(c, j);
          if (k < n && c[k] == '<') {
            std::size_t m = k + 1;
            while (m < n && c[m] != '>') ++m;
            const std::size_t end = m < n ? m + 1 : n;
            push(spans, k, end, K::String);
            i = end;
          }
        }
      } else {
        push(spans, i, i + 1, K::Directive);
        ++i;
      }
    } else if (ch == '/' && next == '/') {
      push(spans, i, n, K::Comment);
      return out;
    } else if (ch == '/' && next == '*') {
      const std::size_t close = find_close(c, i + 2);
      const bool was_first = i == first;
      if (close == std::u32string::npos) {
        push(spans, i, n, K::Comment);
        out.state = 1;
        return out;
      }
      push(spans, i, close + 2, K::Comment);
      i = close + 2;
      if (was_first) first = skip_space(c, i);
    } else if (is_digit(ch) || (ch == '.' && is_digit(next))) {
      const bool hex = ch == '0' && (next == 'x' || next == 'X');
      std::size_t j = i;
      while (j < n) {
        const char32_t d = c[j];
        if (is_alnum(d) || d == '.') {
          ++j;
        } else if ((d == '+' || d == '-') && j > i) {
          const char32_t before = c[j - 1];
          const bool exponent =
              hex ? (before == 'p' || before == 'P') : (before == 'e' || before == 'E');
          if (!exponent) break;
          ++j;
        } else {
          break;
        }
      }
      push(spans, i, j, K::Number);
      i = j;
    } else if (is_letter(ch) || ch == '_') {
      const std::size_t j = name_end(c, i);
      std::string word;
      for (std::size_t k = i; k < j; ++k) word.push_back(static_cast<char>(c[k]));
      if (is_keyword(word) || is_amiga_type(word)) {
        push(spans, i, j, K::Mnemonic);
      } else if (is_extension_keyword(word)) {
        push(spans, i, j, K::IllegalMnemonic);
      } else if (is_constant_word(word)) {
        push(spans, i, j, K::Number);
      } else if (i == first && j < n && c[j] == ':' && !(j + 1 < n && c[j + 1] == ':')) {
        push(spans, i, j + 1, K::Label);
        i = j + 1;
        continue;
      }
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

bool looks_like_source(std::span<const std::string> lines) {
  ScanState state = 0;
  std::size_t counted = 0, matches = 0;
  bool keyword_start = false;
  for (const std::string& line : lines) {
    const LineScan scan = scan_line(line, state);
    state = scan.state;
    const std::u32string c = decode_line(line);
    auto in_comment = [&](std::size_t p) {
      for (const HighlightSpan& s : scan.spans)
        if (s.kind == K::Comment && s.start <= p && p < s.end) return true;
      return false;
    };
    std::size_t last = c.size();
    while (last > 0 && (is_space(c[last - 1]) || in_comment(last - 1))) --last;
    if (last == 0) continue;
    ++counted;
    const char32_t significant = c[last - 1];
    const HighlightSpan* first = nullptr;
    for (const HighlightSpan& s : scan.spans)
      if (s.kind != K::Comment) {
        first = &s;
        break;
      }
    bool starts_clean = first != nullptr;
    if (first)
      for (std::size_t p = 0; p < first->start; ++p)
        if (!is_space(c[p]) || in_comment(p)) starts_clean = false;
    if (starts_clean && (first->kind == K::Mnemonic || first->kind == K::IllegalMnemonic ||
                         first->kind == K::Directive)) {
      keyword_start = true;
      ++matches;
    } else if (significant == ';' || significant == '{' || significant == '}') {
      ++matches;
    }
  }
  return counted > 4 && keyword_start && matches * 2 >= counted;
}

}  // namespace vessmer_text::c
