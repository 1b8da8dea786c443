/*
 * Parses a small Markdown dialect in two passes, first into blocks by line, then into spans within
 * a block's text. BlockParser looks at the current line, picks a block kind and lets that kind's
 * method consume lines through the shared index i_. Headings, quotes, list items and paragraphs go
 * through parse_inline(), while code lines and table cells are kept as plain text. The line tests
 * after the anonymous namespace serve both to start a block and to end the one before it.
 */
#include "zqm-core/src/ui/markdown.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/src/invariant.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace markdown {
namespace {

using zqm::unicode::trim;
using zqm::unicode::trim_end;
using zqm::unicode::trim_start;

// The lines are views into the text, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

bool is_fence(std::string_view line) {
  return trim_start(line).starts_with("```");
}
// The backticks that begin a line after its leading white space.
std::size_t backtick_run(std::string_view line) {
  const std::string_view t = trim_start(line);
  return std::min(t.find_first_not_of('`'), t.size());
}
// A fence closes its block only with at least as many backticks as the one that opened it and
// nothing after them but white space, so a body may hold a shorter fence, or one with a word
// after it, as it is.
bool closes_fence(std::string_view line, std::size_t opening) {
  const std::size_t run = backtick_run(line);
  return run >= opening && trim(trim_start(line).substr(run)).empty();
}
bool is_quote(std::string_view line) {
  return trim_start(line).starts_with('>');
}

// The header row alone proves nothing, since prose may hold a bar; the separator under it decides.
// The bounds check must stay ahead of the look at the next line.
bool is_table_start(const std::vector<std::string_view>& lines, std::size_t i) {
  return lines[i].find('|') != std::string_view::npos && i + 1 < lines.size() &&
         is_table_separator(lines[i + 1]);
}

bool starts_with_white_space(std::string_view line) {
  return !line.empty() && zqm::unicode::is_white_space(platform::utf8::decode(line, 0).code);
}

// The first position at or after a given one where `match` holds. The last answer is kept:
// it stands for every later query up to the position it found, and the inline parser only asks
// from further on, so each search reads a stretch of the text once over the whole parse.
template <class Match>
class NextMatch {
 public:
  NextMatch(std::size_t end, Match match) : end_(end), match_(match) {}

  // After a search from 3 that found 9, queries from 3 to 9 answer 9 without reading; one from 10
  // searches anew. A failed search leaves found_ at end_, so later queries up to the end fail at
  // once.
  std::optional<std::size_t> from(std::size_t start) {
    if (!known_ || start < searched_from_ || start > found_) {
      known_ = true;
      searched_from_ = start;
      found_ = start;
      while (found_ < end_ && !match_(found_)) ++found_;
    }
    if (found_ >= end_) return std::nullopt;
    return found_;
  }

 private:
  std::size_t end_;
  Match match_;
  bool known_ = false;
  std::size_t searched_from_ = 0;  // nothing matches in [searched_from_, found_)
  std::size_t found_ = 0;
};

struct PendingItem {
  std::size_t depth;
  bool ordered;
  std::string text;
};

class BlockParser {
 public:
  explicit BlockParser(std::string_view text) : lines_(split_lines(text)) {}

  // The order of the tests settles lines that fit several kinds: "# a | b" is a heading even above
  // a separator, and "- a | b" above one starts a table, not a list. Every branch must advance i_
  // by at least one line, or the loop would not end. The blocks are moved out, so a parser runs
  // once.
  std::vector<MarkdownBlock> run() {
    while (i_ < lines_.size()) {
      const std::string_view line = trim_end(lines_[i_]);
      if (line.empty()) {
        ++i_;
      } else if (is_fence(line)) {
        code_block();
      } else if (auto heading = heading_level(line)) {
        // The second value is the heading's line number in the source, counted from 1.
        blocks_.push_back(block::Heading{heading->level, i_ + 1, parse_inline(heading->text)});
        ++i_;
      } else if (is_rule(line)) {
        blocks_.push_back(block::Rule{});
        ++i_;
      } else if (is_table_start(lines_, i_)) {
        table();
      } else if (is_quote(line)) {
        quote();
      } else if (list_marker(line).kind != MarkerKind::None) {
        list();
      } else {
        paragraph();
      }
    }
    return std::move(blocks_);
  }

 private:
  void code_block() {
    // What follows the opening fence's backticks is ignored.
    const std::size_t opening = backtick_run(lines_[i_++]);
    block::CodeBlock code;
    // Body lines are taken untrimmed, so indentation survives. Without a closing fence the block
    // runs to the end of the text.
    while (i_ < lines_.size() && !closes_fence(lines_[i_], opening))
      code.lines.emplace_back(lines_[i_++]);
    if (i_ < lines_.size()) ++i_;  // the closing fence
    blocks_.push_back(std::move(code));
  }

  void table() {
    block::Table t{split_row(lines_[i_]), {}};
    // Skips the header and the separator, which is_table_start() has already checked. Rows are not
    // matched against the header, so their cell counts may differ from it.
    i_ += 2;
    while (i_ < lines_.size() && lines_[i_].find('|') != std::string_view::npos) {
      t.rows.push_back(split_row(lines_[i_++]));
    }
    blocks_.push_back(std::move(t));
  }

  void quote() {
    block::Quote q;
    while (i_ < lines_.size() && is_quote(lines_[i_])) {
      std::string_view content = trim_start(lines_[i_++]);
      // One space after the mark belongs to it and further ones are content. A bare ">" leaves an
      // empty text, which still adds a line to the quote.
      content.remove_prefix(content.starts_with("> ") ? 2 : 1);
      q.lines.push_back(parse_inline(content));
    }
    blocks_.push_back(std::move(q));
  }

  // Collects the items as raw text first and parses them at the end, so that emphasis may span a
  // wrapped line. `indents` is a stack of the open levels' indents, strictly increasing from
  // bottom to top.
  void list() {
    const ListMarker first = list_marker(trim_end(lines_[i_]));
    std::vector<std::size_t> indents;
    std::vector<PendingItem> items;
    while (i_ < lines_.size()) {
      const std::string_view line = trim_end(lines_[i_]);
      const ListMarker marker = list_marker(line);
      if (marker.kind != MarkerKind::None) {
        // A marker of the other kind ends the list at the first item's indent or left of it; run()
        // then starts a new list there. Further in, it is a nested item, which is why each item
        // records whether it is ordered.
        if (marker.kind != first.kind && marker.indent <= first.indent) break;
        while (!indents.empty() && indents.back() > marker.indent) indents.pop_back();
        // After the pops the top is at most this indent, so a push happens only for a new level.
        // Indents 0, 2, 4, 2 give depths 0, 1, 2, 1; indents 0, 4, 2 give 0, 1, 1.
        if (indents.empty() || indents.back() < marker.indent) indents.push_back(marker.indent);
        items.push_back(PendingItem{indents.size() - 1, marker.kind == MarkerKind::Ordered,
                                    std::string(marker.text)});
      } else if (line.empty()) {
        break;
      } else if (starts_with_white_space(line) && !heading_level(line) && !is_fence(line)) {
        // Holds because run() calls list() only on a marker line, so the first pass adds an item.
        ZQM_INVARIANT(!items.empty(), "a list starts with an item");
        items.back().text += ' ';
        items.back().text += trim(line);
      } else {
        break;
      }
      ++i_;
    }
    block::List out;
    for (auto& item : items) {
      out.items.push_back(MarkdownListItem{parse_inline(item.text), item.depth, item.ordered});
    }
    blocks_.push_back(std::move(out));
  }

  void paragraph() {
    std::string text;
    bool first = true;
    while (i_ < lines_.size()) {
      const std::string_view line = trim_end(lines_[i_]);
      // These tests repeat the ones in run(): a block kind added there but not here would be
      // swallowed by a paragraph directly above it. The first line is taken untested, which
      // guarantees progress.
      if (!first && (line.empty() || heading_level(line) || is_rule(line) || is_fence(line) ||
                     is_quote(line) || list_marker(line).kind != MarkerKind::None ||
                     is_table_start(lines_, i_))) {
        break;
      }
      if (!first) text += ' ';
      text += trim(line);
      first = false;
      ++i_;
    }
    blocks_.push_back(block::Paragraph{parse_inline(text)});
  }

  std::vector<std::string_view> lines_;
  std::size_t i_ = 0;
  std::vector<MarkdownBlock> blocks_;
};

}  // namespace

std::optional<HeadingLine> heading_level(std::string_view line) {
  const std::string_view t = trim_start(line);
  std::size_t run = 0;
  while (run < t.size() && t[run] == '#') ++run;
  // One to six marks and then a space are required: "## Title" gives level 2 and "Title", while
  // "#tag" and a lone "#" are no headings.
  if (run < 1 || run > 6 || run >= t.size() || t[run] != ' ') return std::nullopt;
  return HeadingLine{static_cast<std::uint8_t>(run), trim(t.substr(run))};
}

// Needs three or more of one mark and nothing between them: "---" is a rule, "--", "-*-" and "- -
// -" are not.
bool is_rule(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.size() < 3) return false;
  for (char mark : {'-', '*', '_'}) {
    if (t.find_first_not_of(mark) == std::string_view::npos) return true;
  }
  return false;
}

// The outer bars are optional: "| a | b |" and "a | b" both give "a" and "b". Bars next to each
// other inside the row keep an empty cell, as in "a||b".
std::vector<std::string> split_row(std::string_view line) {
  std::string_view t = trim(line);
  if (t.starts_with('|')) t.remove_prefix(1);
  if (t.size() >= 2 && t.ends_with('|')) t.remove_suffix(1);
  std::vector<std::string> cells;
  for (;;) {
    const std::size_t bar = t.find('|');
    // Added before the exit test, so the piece after the last bar counts and even an empty line
    // gives one cell.
    cells.emplace_back(trim(t.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    t.remove_prefix(bar + 1);
  }
  return cells;
}

bool is_table_separator(std::string_view line) {
  const std::string_view t = trim(line);
  // A bar is required, so a plain "---" stays a rule.
  if (t.find('-') == std::string_view::npos || t.find('|') == std::string_view::npos) return false;
  for (const std::string& cell : split_row(line)) {
    if (cell.empty() || cell.find_first_not_of(":-") != std::string::npos ||
        cell.find('-') == std::string::npos) {
      return false;
    }
  }
  return true;
}

// The indent is measured whether or not a marker follows. A tab adds 4 wherever it stands and
// other white space 1, so "\t12) x" gives indent 4, an ordered item and the text "x"; the number
// itself is dropped.
ListMarker list_marker(std::string_view line) {
  ListMarker m;
  std::size_t at = 0;
  while (at < line.size()) {
    const auto d = platform::utf8::decode(line, at);
    if (!zqm::unicode::is_white_space(d.code)) break;
    m.indent += d.code == U'\t' ? 4 : 1;
    at += d.length;
  }
  const std::string_view t = line.substr(at);
  if (t.starts_with("- ") || t.starts_with("* ") || t.starts_with("+ ")) {
    m.kind = MarkerKind::Unordered;
    m.text = t.substr(2);
    return m;
  }
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits > 0 && (t.substr(digits).starts_with(". ") || t.substr(digits).starts_with(") "))) {
    m.kind = MarkerKind::Ordered;
    m.text = t.substr(digits + 2);
    return m;
  }
  return m;
}

std::vector<MarkdownBlock> parse(std::string_view text) {
  return BlockParser(text).run();
}

// Scans once from left to right, turning a delimiter into a span when its closing partner is found
// and leaving it as text otherwise. What lies inside a span is cut out as it is and not parsed
// again. Positions count characters, and `at` maps them to bytes.
std::vector<MarkdownSpan> parse_inline(std::string_view text) {
  // Byte offsets of every character, and one past the end, so runs are cut by character.
  std::vector<std::size_t> at;
  for (std::size_t b = 0; b < text.size(); b += platform::utf8::decode(text, b).length)
    at.push_back(b);
  const std::size_t n = at.size();
  at.push_back(text.size());
  const auto ch = [&](std::size_t i) -> char32_t {
    return platform::utf8::decode(text, at[i]).code;
  };
  const auto cut = [&](std::size_t from, std::size_t to) {
    return std::string(text.substr(at[from], at[to] - at[from]));
  };
  // One search per closing delimiter, each remembering its last answer: every unclosed `[`, or
  // `[a](` without `)`, would otherwise read on to the end of the text.
  const auto is = [&](char32_t c) { return [&ch, c](std::size_t p) { return ch(p) == c; }; };
  NextMatch strong_close(
      n, [&](std::size_t p) { return ch(p) == U'*' && p + 1 < n && ch(p + 1) == U'*'; });
  NextMatch star(n, is(U'*'));
  NextMatch underscore(n, is(U'_'));
  NextMatch close_bracket(n, is(U']'));
  NextMatch close_paren(n, is(U')'));
  NextMatch backtick(n, is(U'`'));

  std::vector<MarkdownSpan> spans;
  std::string pending;
  // Text gathered so far has to go out before the new span to keep the reading order.
  const auto add = [&](MarkdownSpan s) {
    if (!pending.empty()) spans.push_back(span::Text{std::exchange(pending, {})});
    spans.push_back(std::move(s));
  };

  std::size_t i = 0;
  while (i < n) {
    const char32_t c = ch(i);
    // At least two characters must remain for the closing pair. Where none is found, the star is
    // tried as emphasis: "**a*" gives the text "*" and then the emphasis "a".
    if (c == U'*' && i + 1 < n && ch(i + 1) == U'*' && n - (i + 2) >= 2) {
      if (auto close = strong_close.from(i + 2)) {
        add(span::Strong{cut(i + 2, *close)});
        i = *close + 2;
        continue;
      }
    }
    if (c == U'*' || c == U'_') {
      // The closing mark may not follow directly, so "__" stays text and makes no empty emphasis.
      if (auto p = (c == U'*' ? star : underscore).from(i + 1); p && *p > i + 1) {
        add(span::Emphasis{cut(i + 1, *p)});
        i = *p + 1;
        continue;
      }
    } else if (c == U'[') {
      // The "(" must come right after the "]". In "[a](b)" q is 2 and r is 5, which cuts out "a"
      // and "b" and goes on at 6.
      if (auto q = close_bracket.from(i + 1); q && *q + 2 < n && ch(*q + 1) == U'(') {
        if (auto r = close_paren.from(*q + 2)) {
          add(span::Link{cut(i + 1, *q), cut(*q + 2, *r)});
          i = *r + 1;
          continue;
        }
      }
    } else if (c == U'`') {
      if (auto p = backtick.from(i + 1)) {
        add(span::Code{cut(i + 1, *p)});
        i = *p + 1;
        continue;
      }
    }
    pending += text.substr(at[i], at[i + 1] - at[i]);
    ++i;
  }
  if (!pending.empty()) spans.push_back(span::Text{std::move(pending)});
  return spans;
}

std::string plain_text(std::string_view text) {
  std::string out;
  for (const MarkdownSpan& s : parse_inline(text)) {
    // The generic lambda compiles only while every span kind has a `text` member. "a *b*" gives "a
    // b".
    std::visit([&](const auto& run) { out += run.text; }, s);
  }
  return out;
}

}  // namespace markdown
