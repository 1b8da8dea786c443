/*
 * Works out the white space that starts a line opened at the caret: the current line's own indent,
 * one level deeper when the text before the caret opens a block. `new_line_indent` gathers the
 * line, the language's rules and a probe over the document's highlighting, and `indent_for_line`
 * decides from those arguments alone. Offsets stay document offsets throughout, as the probe
 * answers in them. Comments and strings are told apart through the probe, so a brace inside either
 * is not taken for an opening one.
 */
#include "vessmer-text/src/indent.hpp"

#include <algorithm>

#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/lang/line_scan.hpp"
#include "vessmer-text/src/lang/registry.hpp"

namespace vessmer_text::indent {
namespace {

// The word scans below stop one character past this limit: a word of 20 letters comes out 13 long
// and `in_list` refuses it, where a cut at 12 could match by its prefix.
constexpr std::size_t kMaxWord = 12;

bool blank(char32_t c) {
  return c == U' ' || c == U'\t';
}
bool word_char(char32_t c) {
  return c != U' ' && c != U'\t' && c != U';';
}
bool is_string(SyntaxContext c) {
  return c == SyntaxContext::String || c == SyntaxContext::RawString;
}

bool in_list(std::span<const std::string_view> words, std::u32string_view word) {
  if (word.empty() || word.size() > kMaxWord) return false;
  return std::ranges::any_of(words, [&](std::string_view w) {
    return w.size() == word.size() &&
           std::equal(w.begin(), w.end(), word.begin(),
                      [](char a, char32_t b) { return static_cast<unsigned char>(a) == b; });
  });
}

// Unknown reads as code, so that without highlighting a `{` still opens a block.
SyntaxContext context(const SyntaxProbe& probe, std::uint64_t offset) {
  const SyntaxContext c = probe.context_at(offset);
  return c == SyntaxContext::Unknown ? SyntaxContext::Code : c;
}

class DocumentProbe final : public SyntaxProbe {
 public:
  explicit DocumentProbe(const TextDocument& d) : d_(d) {}
  SyntaxContext context_at(std::uint64_t offset) const override {
    // A document without a language reads as plain text; here it counts as code.
    if (d_.syntax().language() == nullptr) return SyntaxContext::Unknown;
    const SyntaxAt at = d_.syntax_at(CharOffset{offset});
    return at.known ? at.context : SyntaxContext::Unknown;
  }
  std::optional<HighlightSpan> span_at(std::uint64_t offset) const override {
    return d_.span_at(CharOffset{offset});
  }

 private:
  const TextDocument& d_;
};

}  // namespace

NewLineIndent indent_for_line(std::u32string_view line, std::uint64_t line_start,
                              std::uint64_t caret, const Rules& rules, const SyntaxProbe& probe,
                              std::size_t indent_width) {
  // Clamping the caret to the line's end keeps `at` within the line for every offset from S up to,
  // not including, C.
  const std::uint64_t S = line_start, C = std::min<std::uint64_t>(caret, S + line.size());
  auto at = [&](std::uint64_t offset) { return line[offset - S]; };
  std::string W;
  for (std::uint64_t i = S; i < C && blank(at(i)); ++i) W.push_back(static_cast<char>(at(i)));
  const NewLineIndent plain{W, std::nullopt};

  // The first significant character, stepping over comments.
  std::uint64_t first = S;
  while (first < C) {
    if (blank(at(first))) {
      ++first;
      continue;
    }
    if (context(probe, first) != SyntaxContext::Comment) break;
    const auto span = probe.span_at(first);
    // A span that does not end past `first` would hold the loop here for good, so the line just
    // keeps its indent.
    if (!span || span->end <= first) return plain;
    first = span->end;
  }
  if (first >= C) return plain;
  if (is_string(context(probe, first))) return plain;

  bool starts_block = false;
  if (!rules.opens_block_at_start.empty()) {
    std::uint64_t end = first;
    while (end < C && word_char(at(end)) && end - first <= kMaxWord) ++end;
    starts_block = in_list(rules.opens_block_at_start, line.substr(first - S, end - first));
  }

  bool brace = false;
  bool add = false;
  // The last significant character before the caret, stepping back over comments.
  std::optional<std::uint64_t> last;
  for (std::uint64_t k = C; k > S;) {
    const std::uint64_t i = k - 1;
    if (blank(at(i))) {
      k = i;
      continue;
    }
    if (context(probe, i) == SyntaxContext::Comment) {
      const auto span = probe.span_at(i);
      // A comment begun on an earlier line, or a span that would not move `k` back, ends the
      // search with `last` empty; then only a block word at the line's start adds a level.
      if (!span || span->start < S || span->start >= k) break;
      k = span->start;
      continue;
    }
    last = i;
    break;
  }

  if (!last) {
    add = starts_block;
  } else {
    const std::uint64_t K = *last;
    const SyntaxContext kc = context(probe, K);
    if (kc == SyntaxContext::Code) {
      if (at(K) == U'{' || starts_block) {
        add = true;
        brace = at(K) == U'{';
      } else if (at(K) == U':' && rules.colon_opens_block) {
        add = true;
      }
    } else if (is_string(kc)) {
      add = starts_block;
    }
    if (!add) {
      // For a line ending in `else do`, `begin` walks back from the `o` to the `d` and the list is
      // asked for `do`. Inside a string the word counts only where the string's span starts right
      // at it.
      std::uint64_t begin = K + 1;
      while (begin > S && word_char(at(begin - 1)) && K + 1 - begin <= kMaxWord) --begin;
      if (in_list(rules.opens_block_at_end, line.substr(begin - S, K + 1 - begin))) {
        const SyntaxContext fc = context(probe, begin);
        const auto span = probe.span_at(begin);
        add = fc == SyntaxContext::Code || (is_string(fc) && span && span->start == begin);
      }
    }
  }
  if (!add) return plain;

  NewLineIndent result{W, std::nullopt};
  // One tab anywhere in the indent makes the added level a tab; an empty indent gets spaces.
  if (W.find('\t') != std::string::npos) {
    result.indent.push_back('\t');
  } else {
    result.indent.append(indent_width, ' ');
  }
  // With the caret between `{` and `}`, an indent of two spaces and a width of 4, the new line
  // gets six spaces and the closer two.
  if (brace && C < S + line.size() && at(C) == U'}') result.closer = W;
  return result;
}

NewLineIndent new_line_indent(const TextDocument& document, CharOffset caret,
                              std::size_t indent_width) {
  if (caret.value > document.len_chars()) return {};
  const auto position = document.offset_to_position(caret);
  if (!position) return {};
  const LineRange range = document.line_range(position->line);
  const std::u32string line = scan_detail::decode_line(document.line_string(position->line));
  Rules rules;
  // Without a language both word lists stay empty and a colon opens nothing, which leaves `{` as
  // the one opener.
  if (const Language* language = document.syntax().language()) {
    rules = {language->opens_block_at_end, language->opens_block_at_start,
             language->colon_opens_block};
  }
  return indent_for_line(line, range.start.value, caret.value, rules, DocumentProbe(document),
                         indent_width);
}

}  // namespace vessmer_text::indent
