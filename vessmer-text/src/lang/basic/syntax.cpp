#include "vessmer-text/src/lang/basic/syntax.hpp"

#include <array>
#include <vector>

namespace vessmer_text::basic {
namespace {

using namespace scan_detail;
using K = HighlightKind;

// A dialect's keywords by their first letter, each letter's in table order: the first
// keyword that matches at a position is the first of its letter's that matches, and a
// position whose letter begins none (most of them) is passed over without a comparison.
class KeywordIndex {
 public:
  explicit KeywordIndex(std::span<const std::string_view> keywords) {
    for (std::string_view word : keywords) {
      if (word.empty()) continue;  // never spelt
      const auto first = static_cast<unsigned char>(word.front());
      if (first < by_first_.size()) by_first_[first].push_back(word);
    }
  }

  // The first keyword spelt at `at` (a-z read as A-Z), or nothing.
  template <typename Unit>
  std::optional<std::string_view> match(const Unit* c, std::size_t n, std::size_t at) const {
    const char32_t first = upper(c[at]);
    if (first >= by_first_.size()) return std::nullopt;
    for (std::string_view word : by_first_[first]) {
      if (at + word.size() > n) continue;
      std::size_t k = 1;
      while (k < word.size() && upper(c[at + k]) == static_cast<unsigned char>(word[k])) ++k;
      if (k == word.size()) return word;
    }
    return std::nullopt;
  }

 private:
  static char32_t upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
  std::array<std::vector<std::string_view>, 128> by_first_;
};

// The index of either dialect of ours, made once; nothing for a dialect of the caller's own.
const KeywordIndex* known_index(const BasicDialect& dialect) {
  static const KeywordIndex v2_index(v2().keywords), basic65_index(basic65().keywords);
  if (&dialect == &v2()) return &v2_index;
  if (&dialect == &basic65()) return &basic65_index;
  return nullptr;
}

const KeywordIndex& index_of(const BasicDialect& dialect, std::optional<KeywordIndex>& other) {
  if (const KeywordIndex* known = known_index(dialect)) return *known;
  return other.emplace(dialect.keywords);
}

// One line's characters at `c` (its UTF-8 bytes, or scalar values), spans counted in them.
template <typename Unit>
void scan_units(const Unit* c, std::size_t n, const KeywordIndex& keywords,
                std::vector<HighlightSpan>& spans) {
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
    if (const auto word = keywords.match(c, n, e)) {
      const std::size_t end = e + word->size();
      push(spans, e, end, K::Mnemonic);
      in_word = false;
      if (*word == "REM") {
        if (end < n) push(spans, end, n, K::Comment);
        return;
      }
      e = end;
      if (*word == "DATA") {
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
}

}  // namespace

std::optional<std::size_t> match_keyword(const std::u32string& line, std::size_t at,
                                         const BasicDialect& dialect) {
  if (at >= line.size()) return std::nullopt;
  std::optional<KeywordIndex> other;
  const auto word = index_of(dialect, other).match(line.data(), line.size(), at);
  if (!word) return std::nullopt;
  return word->size();
}

namespace {

void scan_with(std::string_view line, const KeywordIndex& keywords, LineScan& out,
               LineReading reading) {
  out.spans.clear();
  out.state = read_line(line, reading, out.spans, [&](const auto* c, std::size_t n) {
    scan_units(c, n, keywords, out.spans);
    return ScanState{0};
  });
}

}  // namespace

void scan_line_into(std::string_view line, const BasicDialect& dialect, LineScan& out,
                    LineReading reading) {
  if (const KeywordIndex* known = known_index(dialect))
    return scan_with(line, *known, out, reading);
  // A dialect of the caller's own has its index made for the line. An empty optional of it
  // (3 KB) on every line's path was cleared byte by byte, a tenth of a pass.
  scan_with(line, KeywordIndex(dialect.keywords), out, reading);
}

LineScan scan_line(std::string_view text, const BasicDialect& dialect) {
  LineScan out;
  scan_line_into(text, dialect, out);
  return out;
}

LineScan scan_v2(std::string_view line, ScanState) {
  return scan_line(line, v2());
}
LineScan scan_65(std::string_view line, ScanState) {
  return scan_line(line, basic65());
}

}  // namespace vessmer_text::basic
