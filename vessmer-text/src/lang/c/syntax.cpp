/*
 * Turns a line of C into highlight spans, and uses the same spans to judge whether a text is C.
 * scan_units does the scanning for bytes and scalar values alike; scan_line_into runs it through
 * read_line, which yields character offsets, while looks_like_source runs it on raw bytes and
 * hands its byte spans to judge_line. The state, 1 inside an open block comment, links one line to
 * the next, so lines have to be scanned in order, starting from 0.
 */
#include "vessmer-text/src/lang/c/syntax.hpp"

#include <algorithm>
#include <iterator>

#include "vessmer-text/src/lang/c/mod.hpp"

namespace vessmer_text::c {
namespace {

using namespace scan_detail;
using K = HighlightKind;

template <typename Unit>
std::size_t skip_blanks(const Unit* c, std::size_t n, std::size_t i) {
  while (i < n && (c[i] == ' ' || c[i] == '\t')) ++i;
  return i;
}

// Whether the name at `c` (ASCII name characters) spells `word`.
template <typename Unit>
bool spells(const Unit* c, std::size_t length, std::string_view word) {
  if (length != word.size()) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (c[k] != static_cast<unsigned char>(word[k])) return false;
  return true;
}

// The class of a name, or None. No list holds a word longer than a few dozen characters.
template <typename Unit>
K name_kind(const Unit* c, std::size_t length) {
  constexpr std::size_t kLongest = 32;
  // Longer names are turned away before the copy, which keeps it within narrow; the cast loses
  // nothing, as name_end let only ASCII characters through.
  if (length > kLongest) return K::None;
  char narrow[kLongest];
  for (std::size_t k = 0; k < length; ++k) narrow[k] = static_cast<char>(c[k]);
  const std::string_view word(narrow, length);
  if (is_keyword(word) || is_amiga_type(word)) return K::Mnemonic;
  if (is_extension_keyword(word)) return K::IllegalMnemonic;
  if (is_constant_word(word)) return K::Number;
  return K::None;
}

// One line's characters at `c` (its UTF-8 bytes, or scalar values), spans counted in them;
// the state the line ends in.
template <typename Unit>
ScanState scan_units(const Unit* c, std::size_t n, ScanState state,
                     std::vector<HighlightSpan>& spans) {
  std::size_t i = 0;
  if (state != 0) {
    const std::size_t close = find_comment_close(c, n, 0);
    if (close == std::u32string::npos) {
      if (n > 0) push(spans, 0, n, K::Comment);
      return 1;
    }
    i = close + 2;
    push(spans, 0, i, K::Comment);
  }
  std::size_t first = space_end(c, n, i);
  while (i < n) {
    const char32_t ch = c[i];
    const char32_t next = i + 1 < n ? c[i + 1] : 0;
    if (ch == '"' || ch == '\'') {
      std::size_t j = i + 1;
      while (j < n && c[j] != ch) j += c[j] == '\\' ? 2 : 1;
      // A backslash steps over two units, so j can pass n: for a quote, an a and a final
      // backslash, n is 3 and j goes 1, 2, 4. An unclosed string ends with its line.
      const std::size_t end = j < n ? j + 1 : n;
      push(spans, i, end, K::String);
      i = end;
    } else if (ch == '#' && i == first) {
      std::size_t j = skip_blanks(c, n, i + 1);
      if (j < n && (is_letter(c[j]) || c[j] == '_')) {
        const std::size_t name_start = j;
        j = name_end(c, n, j);
        push(spans, i, j, K::Directive);
        const Unit* name = c + name_start;
        const std::size_t length = j - name_start;
        const bool include_like = spells(name, length, "include") ||
                                  spells(name, length, "include_next") ||
                                  spells(name, length, "import");
        i = j;
        // Only the "<...>" form needs this; a quoted name is left to the string branch. In
        // "#include <a.h>" the directive takes 0 to 8 and the header name 9 to 14.
        if (include_like) {
          const std::size_t k = skip_blanks(c, n, j);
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
      return 0;
    } else if (ch == '/' && next == '*') {
      const std::size_t close = find_comment_close(c, n, i + 2);
      const bool was_first = i == first;
      if (close == std::u32string::npos) {
        push(spans, i, n, K::Comment);
        return 1;
      }
      push(spans, i, close + 2, K::Comment);
      i = close + 2;
      if (was_first) first = space_end(c, n, i);
    } else if (is_digit(ch) || (ch == '.' && is_digit(next))) {
      // In hex, e is a digit and p marks the exponent: "1e+5" is one number, but "0x1e+5" stops
      // before the plus.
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
      const std::size_t j = name_end(c, n, i);
      // Classes go before labels, so a keyword followed by a colon stays a keyword. A label must
      // be first on the line with its colon attached, and "::" does not make one.
      const K kind = name_kind(c + i, j - i);
      if (kind != K::None) {
        push(spans, i, j, kind);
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
  return 0;
}

}  // namespace

void scan_line_into(std::string_view line, ScanState state, LineScan& out, LineReading reading) {
  out.spans.clear();
  out.state = read_line(line, reading, out.spans, [&](const auto* c, std::size_t n) {
    return scan_units(c, n, state, out.spans);
  });
}

LineScan scan_line(std::string_view line, ScanState state) {
  LineScan out;
  scan_line_into(line, state, out);
  return out;
}

namespace {

// What one line tells the content test, from its characters at `c` and its scan in the same
// units: whether it counts (something but space and comment), matches, and begins with a
// keyword.
struct LineVerdict {
  bool counted = false;
  bool matches = false;
  bool keyword_start = false;
};

template <typename Unit>
LineVerdict judge_line(const Unit* c, std::size_t n, const std::vector<HighlightSpan>& spans) {
  // The spans are in order and never overlap: only the last one starting at or before a
  // position can hold it.
  auto in_comment = [&](std::size_t p) {
    const auto after =
        std::upper_bound(spans.begin(), spans.end(), p,
                         [](std::size_t at, const HighlightSpan& s) { return at < s.start; });
    return after != spans.begin() && std::prev(after)->kind == K::Comment &&
           p < std::prev(after)->end;
  };
  // Strips space and comments from the end in any mix, so "x; // note" is judged by its semicolon.
  std::size_t last = n;
  while (last > 0) {
    if (const std::size_t width = space_before(c, last))
      last -= width;
    else if (in_comment(last - 1))
      --last;
    else
      break;
  }
  if (last == 0) return {};
  const char32_t significant = c[last - 1];
  const HighlightSpan* first = nullptr;
  for (const HighlightSpan& s : spans)
    if (s.kind != K::Comment) {
      first = &s;
      break;
    }
  // Only space may precede the first span that isn't a comment; a comment or an unclassed name
  // there rules out a keyword start.
  bool starts_clean = first != nullptr;
  for (std::size_t p = 0; starts_clean && p < first->start;) {
    const std::size_t width = space_at(c, n, p);
    if (width == 0 || in_comment(p)) starts_clean = false;
    p += width;
  }
  // Such a line matches whatever it ends with: "#define N 4" does, though its last character is 4.
  if (starts_clean && (first->kind == K::Mnemonic || first->kind == K::IllegalMnemonic ||
                       first->kind == K::Directive))
    return {true, true, true};
  return {true, significant == ';' || significant == '{' || significant == '}', false};
}

}  // namespace

bool looks_like_source(std::span<const std::string> lines) {
  ScanState state = 0;
  std::size_t counted = 0, matches = 0;
  bool keyword_start = false;
  std::vector<HighlightSpan> spans;  // one line's, the storage reused
  for (const std::string& line : lines) {
    // The line's bytes in place: the verdict reads the spans in the units they were found in.
    spans.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    // Carrying the state keeps lines inside a block comment from being counted.
    state = scan_units(bytes, line.size(), state, spans);
    const LineVerdict verdict = judge_line(bytes, line.size(), spans);
    counted += verdict.counted;
    matches += verdict.matches;
    keyword_start = keyword_start || verdict.keyword_start;
  }
  // At least five counted lines are needed, and half must match: of 7, 4 will do (8 >= 7) and 3
  // will not.
  return counted > 4 && keyword_start && matches * 2 >= counted;
}

}  // namespace vessmer_text::c
