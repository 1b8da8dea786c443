#include "vessmer-text/src/fold.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/src/utf8.hpp"
#include "vessmer-text/src/char_class.hpp"
#include "vessmer-text/src/parts.hpp"

namespace vessmer_text::fold {
namespace {

bool is_space(char32_t c) {
  // ASCII answered here, as the classifier answers it: most lines lead with spaces or tabs.
  if (c < 0x80) return c == U' ' || (c >= 0x09 && c <= 0x0D);
  return classify(c, ClassScope::Motion) == CharClass::Whitespace;
}

struct LineShape {
  bool blank = true;
  std::size_t indent = 0;
  // Only a closing bracket, optionally followed by one ";" or ",", between white space.
  bool closer = false;
};

// Reads a line one character at a time. Every line break character is white space, so
// feeding a line's break changes nothing: callers need not strip it.
class ShapeScanner {
 public:
  // A line indented deeper than `indent_limit` is decided as soon as that is seen, and reads
  // as blank: for a search that looks only for lines indented at most that far.
  explicit ShapeScanner(std::size_t tab_width, std::size_t indent_limit = SIZE_MAX)
      : tab_(tab_width == 0 ? 1 : tab_width), limit_(indent_limit) {}

  // True once the rest of the line cannot change the shape.
  bool decided() const { return state_ == State::Other || indent_ > limit_; }

  void feed(char32_t c) {
    const bool space = is_space(c);
    switch (state_) {
      case State::Leading:
        if (space) {
          if (c == U' ')
            indent_ += 1;
          else if (c == U'\t')
            indent_ = (indent_ / tab_ + 1) * tab_;
          return;
        }
        state_ = c == U')' || c == U']' || c == U'}' ? State::Bracket : State::Other;
        return;
      case State::Bracket:
        state_ = space ? State::Trailing : c == U';' || c == U',' ? State::Punct : State::Other;
        return;
      case State::Punct:
      case State::Trailing:
        if (!space) state_ = State::Other;
        return;
      case State::Other:
        return;
    }
  }

  LineShape finish() {
    LineShape shape{state_ == State::Leading, indent_,
                    state_ != State::Leading && state_ != State::Other};
    state_ = State::Leading;
    indent_ = 0;
    return shape;
  }

 private:
  enum class State : std::uint8_t { Leading, Bracket, Punct, Trailing, Other };
  std::size_t tab_;
  std::size_t limit_;
  State state_ = State::Leading;
  std::size_t indent_ = 0;
};

// The builder's state after a non-blank line: what decides how the lines after it fold.
struct Previous {
  std::size_t line;
  std::size_t indent;
  bool closed_block;
};

// Turns line shapes, in order, into fold ranges.
class RangeBuilder {
 public:
  // Starts at a line before which no fold is open.
  explicit RangeBuilder(std::size_t first_line = 0) : line_(first_line) {}
  // Goes on after `previous.line` with the caller's folds `open` (their indexes into the
  // caller's list, innermost last) still open; their ends are then told by `outer_ends`.
  RangeBuilder(const Previous& previous,
               const std::vector<std::pair<std::size_t, std::size_t>>& open)
      : previous_(previous), line_(previous.line + 1) {
    for (const auto& [indent, index] : open) stack_.push_back({indent, index, true});
  }

  std::size_t next_line() const { return line_; }
  const std::optional<Previous>& previous() const { return previous_; }
  std::size_t open_count() const { return stack_.size(); }
  std::size_t open_indent(std::size_t i) const { return stack_[i].indent; }
  // How many of the innermost open folds have the header indents the innermost of `indents`
  // (outermost first) have.
  std::size_t common_top(const std::vector<std::size_t>& indents) const {
    std::size_t n = 0;
    while (n < stack_.size() && n < indents.size() &&
           stack_[stack_.size() - 1 - n].indent == indents[indents.size() - 1 - n])
      ++n;
    return n;
  }

  // Takes over folds found elsewhere for a stretch of lines: the open folds from `from` on end
  // at `lasts`, `found` joins the result, the folds `open` (indent, index into `found`) are
  // open after it, and the folding goes on after `previous`.
  void skip(std::size_t from, const std::vector<std::size_t>& lasts,
            const std::vector<FoldRange>& found,
            const std::vector<std::pair<std::size_t, std::size_t>>& open,
            const Previous& previous) {
    for (std::size_t i = from; i < stack_.size(); ++i) end(stack_[i], lasts[i - from]);
    stack_.resize(from);
    const std::size_t base = result_.size();
    result_.insert(result_.end(), found.begin(), found.end());
    for (const auto& [indent, index] : open) stack_.push_back({indent, base + index, false});
    previous_ = previous;
    line_ = previous.line + 1;
  }

  // `count` lines of one shape: from the second on, a line of the shape before changes only
  // which line came last, so the third and later are counted, not added.
  void add_run(const LineShape& shape, std::size_t count) {
    if (count == 0) return;
    if (shape.blank) {
      line_ += count;
      return;
    }
    add(shape);
    if (count == 1) return;
    add(shape);
    line_ += count - 2;
    previous_->line = line_ - 1;
  }

  void add(const LineShape& shape) {
    const std::size_t n = line_++;
    if (shape.blank) return;
    bool closed_block = false;
    while (!stack_.empty() && stack_.back().indent >= shape.indent) {
      const Open top = stack_.back();
      stack_.pop_back();
      if (shape.closer && (stack_.empty() || stack_.back().indent < shape.indent)) {
        end(top, n);
        closed_block = true;
      } else {
        // Blank lines between the block and this line belong to the block.
        end(top, n - 1);
      }
    }
    if (previous_ && previous_->indent < shape.indent && !previous_->closed_block) {
      result_.push_back({previous_->line, previous_->line + 1, previous_->line + 1, stack_.size()});
      stack_.push_back({previous_->indent, result_.size() - 1, false});
    }
    previous_ = Previous{n, shape.indent, closed_block};
  }

  // Ends at the text's end, or before an anchor line (see below): every open fold ends on the
  // line before.
  std::vector<FoldRange> finish() {
    for (const Open& open : stack_) end(open, line_ - 1);
    stack_.clear();
    return std::move(result_);
  }
  // Ends where the rest of the text folds as it did before: the open folds end where those
  // open there before ended, `lasts`, outermost first.
  std::vector<FoldRange> finish_with(const std::vector<std::size_t>& lasts) {
    for (std::size_t i = 0; i < stack_.size(); ++i) end(stack_[i], lasts[i]);
    stack_.clear();
    return std::move(result_);
  }

  // The ends of the caller's folds, as (index, last).
  const std::vector<std::pair<std::size_t, std::size_t>>& outer_ends() const { return outer_ends_; }

 private:
  struct Open {
    std::size_t indent;
    std::size_t index;  // into the result, or into the caller's list when outer
    bool outer;
  };
  void end(const Open& open, std::size_t last) {
    if (open.outer)
      outer_ends_.emplace_back(open.index, last);
    else
      result_[open.index].last = last;
  }

  std::vector<FoldRange> result_;
  std::vector<Open> stack_;
  std::vector<std::pair<std::size_t, std::size_t>> outer_ends_;
  std::optional<Previous> previous_;
  std::size_t line_ = 0;
};

// The byte starts a line break: LF, VT, FF, CR (C0 bytes) or the lead byte of NEL, LS or
// PS. Everything else on a decided line can be skipped a byte at a time.
bool may_break(unsigned char b) {
  return (b >= 0x0A && b <= 0x0D) || b == 0xC2 || b == 0xE2;
}

#if defined(__SSE2__)
// The first byte from `i` on that may start a break, sixteen bytes at a time: a decided line's
// rest is skipped by a compare of each sixteen at once.
std::size_t next_may_break(std::string_view s, std::size_t i) {
  const __m128i lf = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3);
  const __m128i nel_lead = _mm_set1_epi8(static_cast<char>(0xC2));
  const __m128i ls_lead = _mm_set1_epi8(static_cast<char>(0xE2));
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    // LF to CR: the byte less LF is at most 3.
    const __m128i d = _mm_sub_epi8(v, lf);
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(d, three), d),
                     _mm_or_si128(_mm_cmpeq_epi8(v, nel_lead), _mm_cmpeq_epi8(v, ls_lead)));
    if (const int mask = _mm_movemask_epi8(hits); mask != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  while (i < s.size() && !may_break(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}
#else
// Whether any of eight bytes may start a break, eight at a time: a decided line's rest is
// skipped a word at a time.
bool word_may_break(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  const auto has_byte = [&](unsigned char b) {
    const std::uint64_t x = w ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighs) != 0;
  };
  // A byte below 0x0E (a superset of LF, VT, FF and CR), or a lead byte of NEL, LS or PS.
  const bool low = ((w - kOnes * 0x0E) & ~w & kHighs) != 0;
  return low || ((w & kHighs) != 0 && (has_byte(0xC2) || has_byte(0xE2)));
}

std::size_t next_may_break(std::string_view s, std::size_t i) {
  while (i + 8 <= s.size() && !word_may_break(s.data() + i)) i += 8;
  while (i < s.size() && !may_break(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}
#endif

bool is_break(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<FoldRange> fold_ranges_of_lines(const std::vector<std::string>& lines,
                                            std::size_t tab_width) {
  RangeBuilder builder;
  ShapeScanner scanner(tab_width);
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size() && !scanner.decided();) {
      const platform::utf8::Decoded d = platform::utf8::decode(line, i);
      i += d.length;
      scanner.feed(d.code);
    }
    builder.add(scanner.finish());
  }
  return builder.finish();
}

// A line at indent 0 that holds more than a closing bracket ends every fold before it and
// opens none of them: from it on, the ranges depend on the text from it on alone.
bool is_anchor(const LineShape& shape) {
  return !shape.blank && shape.indent == 0 && !shape.closer;
}

// Hands the shapes of the lines from the one that starts at byte `at` to `line(shape)` until
// it answers true; whether it did (false when the text ended first).
template <class Line>
bool scan_lines(const Rope& text, std::size_t at, ShapeScanner& scanner, Line line) {
  const std::size_t total = text.len_bytes();
  while (at < total) {
    const RopeChunk chunk = text.chunk_at_byte(ByteOffset{at});
    const std::string_view s = chunk.text;
    std::size_t i = at - chunk.start.value;
    while (i < s.size()) {
      if (scanner.decided()) {
        i = next_may_break(s, i);
        if (i == s.size()) break;
      }
      const platform::utf8::Decoded d = platform::utf8::decode(s, i);
      i += d.length;
      const char32_t c = d.code;
      if (!is_break(c)) {
        scanner.feed(c);
        continue;
      }
      // CR LF is one break; no chunk ends between the two.
      if (c == U'\r' && i < s.size() && s[i] == '\n') continue;
      if (line(scanner.finish())) return true;
    }
    at = chunk.start.value + s.size();
  }
  return line(scanner.finish());
}

// Adds the lines from the one that starts at byte `at` to the builder until `stop(line,
// shape)` holds for one, which is not added; that line, or nothing when the text ended.
template <class Stop>
std::optional<std::size_t> build_lines(const Rope& text, std::size_t at, RangeBuilder& builder,
                                       ShapeScanner& scanner, Stop stop) {
  const bool stopped = scan_lines(text, at, scanner, [&](const LineShape& shape) {
    if (stop(builder.next_line(), shape)) return true;
    builder.add(shape);
    return false;
  });
  if (stopped) return builder.next_line();
  return std::nullopt;
}

LineShape shape_of_line(const Rope& text, std::size_t line, ShapeScanner& scanner) {
  CharCursor cursor = text.cursor_at(text.line_to_char(line));
  while (!scanner.decided()) {
    const auto c = cursor.next();
    if (!c || is_break(*c)) break;
    scanner.feed(*c);
  }
  return scanner.finish();
}

// How far back an edit looks for a non-blank line before it reads from the text's start
// instead, and how far a part of a large text looks for an anchor to start at.
constexpr std::size_t kLookBack = 4096;

// How many lines a run of the indent bounds covers when it is made: small enough that a run
// whose bound lets a search in reads little, large enough that a search walks few of them.
constexpr std::size_t kRunLines = 256;

// Groups line shapes, in order, into runs of their least indent.
class RunCounter {
 public:
  explicit RunCounter(bool wanted) : wanted_(wanted) {}
  void add(const LineShape& shape) {
    if (!wanted_) return;
    if (!shape.blank) run_.least = std::min(run_.least, shape.indent);
    if (++run_.lines == kRunLines) {
      runs_.push_back(run_);
      run_ = {};
    }
  }
  std::vector<IndentRuns::Run> finish() {
    if (run_.lines > 0) runs_.push_back(run_);
    run_ = {};
    return std::move(runs_);
  }

 private:
  bool wanted_;
  IndentRuns::Run run_;
  std::vector<IndentRuns::Run> runs_;
};

// The runs of `count` lines from `from` on, read afresh.
std::vector<IndentRuns::Run> runs_of_lines(const Rope& text, std::size_t from, std::size_t count,
                                           std::size_t tab_width) {
  RunCounter counter(true);
  ShapeScanner scanner(tab_width);
  std::size_t n = 0;
  if (count > 0)
    scan_lines(text, text.line_to_byte(from).value, scanner, [&](const LineShape& shape) {
      counter.add(shape);
      return ++n == count;
    });
  return counter.finish();
}

// Line shapes kept in two bytes each while a part is read ahead of the lines before it, and
// a run of lines of one shape (the indented body of a block, a data table) in two bytes more.
class CodedShapes {
 public:
  void push(const LineShape& shape) {
    ++lines_;
    if (!codes_.empty() && same(shape, last_)) {
      if (std::uint16_t& back = codes_.back(); back >= kRepeat && back < kRepeatEnd)
        ++back;
      else
        codes_.push_back(kRepeat);
      return;
    }
    last_ = shape;
    if (shape.blank) {
      codes_.push_back(kBlank);
      return;
    }
    const std::uint16_t closer = shape.closer ? kCloser : 0;
    if (shape.indent < kWide) {
      codes_.push_back(static_cast<std::uint16_t>(closer | shape.indent));
    } else {
      codes_.push_back(static_cast<std::uint16_t>(closer | kWide));
      wide_.push_back(shape.indent);
    }
  }
  std::size_t size() const { return lines_; }
  void add_to(RangeBuilder& builder) const {
    std::size_t wide = 0;
    LineShape last;
    for (const std::uint16_t code : codes_) {
      if (code >= kRepeat && code <= kRepeatEnd) {
        builder.add_run(last, code - kRepeat + 1u);
        continue;
      }
      if (code == kBlank) {
        last = LineShape{};
      } else {
        const std::size_t indent = code & kWide;
        last = LineShape{false, indent == kWide ? wide_[wide++] : indent, (code & kCloser) != 0};
      }
      builder.add(last);
    }
  }

 private:
  // Only what folding reads: a blank line's indent is none of its business.
  static bool same(const LineShape& a, const LineShape& b) {
    return a.blank ? b.blank : !b.blank && a.indent == b.indent && a.closer == b.closer;
  }
  // A code is a blank line, a line's indent with the closer bit, or the last shape again
  // from one to 16,384 times. A closer indented too deep for its code stays apart from a
  // blank line.
  static constexpr std::uint16_t kBlank = 0xFFFF;
  static constexpr std::uint16_t kCloser = 0x8000;
  static constexpr std::uint16_t kWide = 0x3FFF;  // the indent is in `wide_`
  static constexpr std::uint16_t kRepeat = 0x4000;
  static constexpr std::uint16_t kRepeatEnd = 0x7FFF;
  std::vector<std::uint16_t> codes_;
  std::vector<std::size_t> wide_;
  LineShape last_;
  std::size_t lines_ = 0;
};

// The builder's state after the non-blank line `line` of a text, read from the text and its
// full fold list: the folds still open are those that hold the line and whose header is
// indented less; one that holds it with its header indented as deep or deeper was closed by
// the line (a closing bracket) and is the only kind that ends on it.
struct StateAfter {
  Previous previous;
  std::vector<std::size_t> open;         // indexes into the fold list, outermost first
  std::vector<std::size_t> open_indent;  // their headers' indents
};

class StateReader {
 public:
  StateReader(const Rope& text, const std::vector<FoldRange>& ranges, std::size_t tab_width)
      : text_(text), ranges_(ranges), scanner_(tab_width) {}

  StateAfter after(std::size_t line, std::size_t indent) {
    StateAfter state{{line, indent, false}, {}, {}};
    // The folds holding the line, innermost first: walking back from the last header before
    // it, a fold that does not hold it rules out every earlier one as deep or deeper.
    auto at = std::lower_bound(ranges_.begin(), ranges_.end(), line,
                               [](const FoldRange& r, std::size_t l) { return r.header < l; });
    std::uint64_t deeper_than = UINT64_MAX;
    while (at != ranges_.begin() && deeper_than > 0) {
      --at;
      if (at->depth >= deeper_than) continue;
      deeper_than = at->depth;
      if (at->last < line) continue;
      const std::size_t header_indent = indent_of(at->header);
      if (header_indent >= indent) {
        state.previous.closed_block = true;
      } else {
        state.open.push_back(static_cast<std::size_t>(at - ranges_.begin()));
        state.open_indent.push_back(header_indent);
      }
    }
    std::reverse(state.open.begin(), state.open.end());
    std::reverse(state.open_indent.begin(), state.open_indent.end());
    return state;
  }

 private:
  std::size_t indent_of(std::uint64_t line) {
    if (auto known = indents_.find(line); known != indents_.end()) return known->second;
    const std::size_t indent = shape_of_line(text_, line, scanner_).indent;
    indents_.emplace(line, indent);
    return indent;
  }

  const Rope& text_;
  const std::vector<FoldRange>& ranges_;
  ShapeScanner scanner_;
  std::unordered_map<std::uint64_t, std::size_t> indents_;
};

// The first of the lines from `from` to before `end` that is not blank and is indented at most
// `limit`; nothing when none is.
std::optional<std::size_t> search_lines(const Rope& text, std::size_t from, std::size_t end,
                                        std::size_t limit, std::size_t tab_width) {
  ShapeScanner scanner(tab_width, limit);
  std::optional<std::size_t> found;
  std::size_t n = from;
  if (limit > 0) {
    scan_lines(text, text.line_to_byte(from).value, scanner, [&](const LineShape& shape) {
      if (!shape.blank && shape.indent <= limit) {
        found = n;
        return true;
      }
      return ++n == end;
    });
    return found;
  }
  // At column 0 a line's first byte mostly tells: a character other than white space is the
  // line looked for, a space or a tab rules it out. Anything else is read as the scan reads it.
  enum class Mode : std::uint8_t { Start, Skip, Read };
  Mode mode = Mode::Start;
  const std::size_t total = text.len_bytes();
  for (std::size_t at = text.line_to_byte(from).value; at < total;) {
    const RopeChunk chunk = text.chunk_at_byte(ByteOffset{at});
    const std::string_view s = chunk.text;
    std::size_t i = at - chunk.start.value;
    while (i < s.size()) {
      if (mode == Mode::Start) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 && !is_space(b)) return n;
        mode = b == ' ' || b == '\t' ? Mode::Skip : Mode::Read;
      }
      if (mode == Mode::Skip || scanner.decided()) {
        i = next_may_break(s, i);
        if (i == s.size()) break;
      }
      const platform::utf8::Decoded d = platform::utf8::decode(s, i);
      i += d.length;
      if (!is_break(d.code)) {
        if (mode == Mode::Read) scanner.feed(d.code);
        continue;
      }
      // CR LF is one break; no chunk ends between the two.
      if (d.code == U'\r' && i < s.size() && s[i] == '\n') continue;
      const LineShape shape = scanner.finish();
      if (mode == Mode::Read && !shape.blank && shape.indent == 0) return n;
      mode = Mode::Start;
      if (++n == end) return std::nullopt;
    }
    at = chunk.start.value + s.size();
  }
  const LineShape shape = scanner.finish();
  if (mode == Mode::Read && !shape.blank && shape.indent == 0) return n;
  return std::nullopt;
}

constexpr std::size_t kBlockRuns = 64;

// The block of 64 runs from run `first_run` on, summed up.
IndentRuns::Run block_of(const IndentRuns& runs, std::size_t first_run) {
  IndentRuns::Run block{0, SIZE_MAX};
  const std::size_t end = std::min(runs.runs.size(), first_run + kBlockRuns);
  for (std::size_t r = first_run; r < end; ++r) {
    block.lines += runs.runs[r].lines;
    block.least = std::min(block.least, runs.runs[r].least);
  }
  return block;
}

void sum_blocks(IndentRuns& runs) {
  runs.blocks.clear();
  for (std::size_t r = 0; r < runs.runs.size(); r += kBlockRuns)
    runs.blocks.push_back(block_of(runs, r));
}

// The run that holds line `line`, and the line it starts at; a block at a time up to it.
std::pair<std::size_t, std::size_t> run_at(const IndentRuns& runs, std::size_t line) {
  std::size_t r = 0, start = 0;
  for (std::size_t b = 0; b < runs.blocks.size() && start + runs.blocks[b].lines <= line; ++b) {
    start += runs.blocks[b].lines;
    r += kBlockRuns;
  }
  while (start + runs.runs[r].lines <= line) start += runs.runs[r++].lines;
  return {r, start};
}

// The first line from `from` on that is not blank and is indented at most `limit`; nothing
// when none is. With indent runs only the runs bounded at most that deep are read, and a run
// read whole in vain is bounded deeper; without, the lines near are read here, the rest in parts
// side by side.
std::optional<std::size_t> first_line_within(const Rope& text, std::size_t from, std::size_t limit,
                                             std::size_t tab_width, IndentRuns* runs) {
  if (runs != nullptr) {
    std::size_t start = 0;
    for (std::size_t b = 0; b < runs->blocks.size(); ++b) {
      const std::size_t block_end = start + runs->blocks[b].lines;
      if (block_end <= from || runs->blocks[b].least > limit) {
        start = block_end;
        continue;
      }
      const std::size_t first_run = b * kBlockRuns;
      const std::size_t last_run = std::min(runs->runs.size(), first_run + kBlockRuns);
      for (std::size_t r = first_run; r < last_run; ++r) {
        IndentRuns::Run& run = runs->runs[r];
        const std::size_t end = start + run.lines;
        if (end > from && run.least <= limit) {
          const std::size_t lo = std::max(start, from);
          if (auto hit = search_lines(text, lo, end, limit, tab_width)) return hit;
          if (lo == start) {
            run.least = limit + 1;
          } else {
            // Only the lines from `lo` on were read: they become a run of their own, bounded
            // deeper, so that the next search from there (the next key on the same line)
            // steps over them instead of reading them again.
            run.lines = lo - start;
            runs->runs.insert(runs->runs.begin() + static_cast<std::ptrdiff_t>(r) + 1,
                              IndentRuns::Run{end - lo, limit + 1});
            sum_blocks(*runs);
            return first_line_within(text, end, limit, tab_width, runs);
          }
        }
        start = end;
      }
      runs->blocks[b] = block_of(*runs, first_run);
    }
    return std::nullopt;
  }
  constexpr std::size_t kNear = 4096;
  const std::size_t line = from + kNear;
  if (auto near = search_lines(text, from, line, limit, tab_width);
      near || line > text.len_breaks())
    return near;
  const std::size_t at = text.line_to_byte(line).value, bytes = text.len_bytes() - at;
  const std::size_t count = parts::count_for(bytes);
  std::vector<std::size_t> starts{line};
  for (std::size_t part = 1; part < count; ++part) {
    const std::size_t start = text.byte_to_line(ByteOffset{at + bytes / count * part}) + 1;
    if (start > starts.back() && start <= text.len_breaks()) starts.push_back(start);
  }
  std::vector<std::optional<std::size_t>> hits(starts.size());
  parts::run(starts.size(), [&](std::size_t part) {
    const std::size_t end = part + 1 < starts.size() ? starts[part + 1] : SIZE_MAX;
    hits[part] = search_lines(text, starts[part], end, limit, tab_width);
  });
  for (const auto& hit : hits)
    if (hit) return hit;
  return std::nullopt;
}

// Brings the runs of `before` to `text`, where the lines from `first` to `last_before` of the
// one became those from `first` to `last` of the other: the runs over the changed lines become
// one, bounded by their bounds and the new lines' indents, and are read afresh once it grows
// long. Runs that do not fit `before` are dropped.
void keep_runs(IndentRuns& runs, const Rope& before, const Rope& text, std::size_t first,
               std::size_t last_before, std::size_t last, std::size_t tab_width) {
  auto& all = runs.runs;
  if (all.empty() || runs.lines != before.len_breaks() + 1 ||
      runs.blocks.size() != (all.size() + kBlockRuns - 1) / kBlockRuns) {
    all.clear();
    runs.blocks.clear();
    runs.lines = 0;
    return;
  }
  auto [lo, lo_start] = run_at(runs, first);
  std::size_t hi = lo, hi_end = lo_start + all[lo].lines;
  while (hi_end <= last_before) hi_end += all[++hi].lines;
  IndentRuns::Run merged{hi_end - lo_start + last - last_before, SIZE_MAX};
  std::vector<IndentRuns::Run> fresh;
  if (merged.lines > 2 * kRunLines) {
    fresh = runs_of_lines(text, lo_start, merged.lines, tab_width);
  } else {
    for (std::size_t i = lo; i <= hi; ++i) merged.least = std::min(merged.least, all[i].least);
    for (const IndentRuns::Run& run : runs_of_lines(text, first, last - first + 1, tab_width))
      merged.least = std::min(merged.least, run.least);
    fresh.push_back(merged);
  }
  runs.lines = runs.lines + last - last_before;
  // A key inside one run changes that run alone: the runs after it stay where they are.
  const std::size_t replaced = hi - lo + 1, kept = std::min(replaced, fresh.size());
  std::copy_n(fresh.begin(), kept, all.begin() + static_cast<std::ptrdiff_t>(lo));
  if (replaced == fresh.size()) {
    for (std::size_t b = lo / kBlockRuns; b <= hi / kBlockRuns; ++b)
      runs.blocks[b] = block_of(runs, b * kBlockRuns);
    return;
  }
  const auto at = all.begin() + static_cast<std::ptrdiff_t>(lo + kept);
  if (replaced > kept)
    all.erase(at, at + static_cast<std::ptrdiff_t>(replaced - kept));
  else
    all.insert(at, fresh.begin() + static_cast<std::ptrdiff_t>(kept), fresh.end());
  sum_blocks(runs);
}

}  // namespace

std::vector<FoldRange> fold_ranges(const std::vector<std::string>& lines, std::size_t tab_width) {
  return fold_ranges_of_lines(lines, tab_width);
}

std::vector<FoldRange> fold_ranges(const Rope& text, std::size_t tab_width, IndentRuns* runs) {
  // A large text is read in parts near equal shares of its bytes. A part that starts at an
  // anchor line folds on its own: the ranges from an anchor on depend on nothing before it.
  // A part that finds none near its share starts at any line; its lines' shapes are read in
  // parallel with the others' and folded after those before it.
  struct Part {
    std::size_t start;
    bool anchored;
  };
  std::vector<Part> starts{{0, true}};
  ShapeScanner scanner(tab_width);
  const std::size_t count = parts::count_for(text.len_bytes());
  // The look for an anchor reads about as many bytes as that many short lines hold: long
  // lines would make it read a part's worth before the parts start.
  constexpr std::size_t kLookBytes = std::size_t{256} << 10;
  const std::size_t line_bytes = text.len_bytes() / (text.len_breaks() + 1) + 1;
  const std::size_t look = std::clamp<std::size_t>(kLookBytes / line_bytes, 1, kLookBack);
  for (std::size_t part = 1; part < count; ++part) {
    const std::size_t from = text.byte_to_line(ByteOffset{text.len_bytes() / count * part}) + 1;
    if (from <= starts.back().start || from > text.len_breaks()) continue;
    Part start{from, false};
    std::size_t line = from;
    scan_lines(text, text.line_to_byte(from).value, scanner, [&](const LineShape& shape) {
      if (is_anchor(shape)) {
        start = {line, true};
        return true;
      }
      return ++line - from > look;
    });
    starts.push_back(start);
  }
  const auto alone = [&](std::size_t part) {
    return starts[part].anchored && (part + 1 == starts.size() || starts[part + 1].anchored);
  };
  std::vector<std::vector<FoldRange>> found(starts.size());
  std::vector<CodedShapes> shapes(starts.size());
  std::vector<std::vector<IndentRuns::Run>> part_runs(starts.size());
  parts::run(starts.size(), [&](std::size_t part) {
    ShapeScanner own(tab_width);
    RunCounter counter(runs != nullptr);
    const bool last = part + 1 == starts.size();
    const std::size_t end = last ? 0 : starts[part + 1].start;
    const std::size_t at = text.line_to_byte(starts[part].start).value;
    if (alone(part)) {
      RangeBuilder builder(starts[part].start);
      build_lines(text, at, builder, own, [&](std::size_t line, const LineShape& shape) {
        if (!last && line == end) return true;
        counter.add(shape);
        return false;
      });
      found[part] = builder.finish();
      part_runs[part] = counter.finish();
      return;
    }
    // Filled here and moved in at the end: parts that grew their lists side by side in one
    // array would share its cache lines.
    CodedShapes into;
    const std::size_t lines = last ? SIZE_MAX : end - starts[part].start;
    scan_lines(text, at, own, [&](const LineShape& shape) {
      if (into.size() == lines) return true;
      into.push(shape);
      counter.add(shape);
      return false;
    });
    shapes[part] = std::move(into);
    part_runs[part] = counter.finish();
  });
  // Each run of parts from an anchored one to the next is folded in order, the runs side by
  // side.
  std::vector<std::size_t> sequences;
  for (std::size_t part = 0; part < starts.size(); ++part)
    if (!alone(part) && starts[part].anchored) sequences.push_back(part);
  if (!sequences.empty())
    parts::run(sequences.size(), [&](std::size_t run) {
      const std::size_t first = sequences[run];
      RangeBuilder builder(starts[first].start);
      std::size_t part = first;
      do shapes[part++].add_to(builder);
      while (part < starts.size() && !starts[part].anchored);
      found[first] = builder.finish();
    });
  std::vector<FoldRange> all = std::move(found.front());
  for (std::size_t part = 1; part < found.size(); ++part)
    all.insert(all.end(), found[part].begin(), found[part].end());
  if (runs != nullptr) {
    runs->runs = std::move(part_runs.front());
    for (std::size_t part = 1; part < part_runs.size(); ++part)
      runs->runs.insert(runs->runs.end(), part_runs[part].begin(), part_runs[part].end());
    runs->lines = 0;
    for (const IndentRuns::Run& run : runs->runs) runs->lines += run.lines;
    sum_blocks(*runs);
  }
  return all;
}

std::vector<FoldRange> refold(std::vector<FoldRange> ranges, const Rope& before, const Rope& text,
                              std::size_t tab_width, IndentRuns* runs) {
  if (before.shares_root(text)) return ranges;
  const Rope::SharedEnds ends = before.shared_ends(text);
  // Lines wholly before the first changed byte or wholly after the last keep their shapes.
  const std::size_t first_changed = text.byte_to_line(ByteOffset{ends.prefix});
  const std::size_t last_changed = text.byte_to_line(ByteOffset{text.len_bytes() - ends.suffix});
  const std::size_t last_changed_before =
      before.byte_to_line(ByteOffset{before.len_bytes() - ends.suffix});
  // A line after the change and the same line of the earlier text.
  const auto earlier = [&](std::size_t line) { return line - last_changed + last_changed_before; };
  const auto later = [&](std::size_t line) { return line - last_changed_before + last_changed; };
  if (runs != nullptr) {
    keep_runs(*runs, before, text, first_changed, last_changed_before, last_changed, tab_width);
    if (runs->runs.empty()) runs = nullptr;
  }
  const auto move_later = [&](FoldRange& r) {
    r.header = later(r.header);
    r.first = later(r.first);
    r.last = later(r.last);
  };

  // The folding goes on from the last non-blank line before the change, in the state the
  // earlier folds show after it; without one near, from the text's start.
  ShapeScanner scanner(tab_width);
  StateReader earlier_state(before, ranges, tab_width);
  std::optional<StateAfter> start;
  for (std::size_t line = first_changed; line-- > 0 && first_changed - line <= kLookBack;) {
    const LineShape shape = shape_of_line(text, line, scanner);
    if (!shape.blank) {
      start = earlier_state.after(line, shape.indent);
      break;
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> open;
  if (start)
    for (std::size_t i = 0; i < start->open.size(); ++i)
      open.emplace_back(start->open_indent[i], start->open[i]);
  RangeBuilder builder = start ? RangeBuilder(start->previous, open) : RangeBuilder(0);
  const std::size_t restart = start ? start->previous.line : 0;

  // It stops at a line after the change once the state before it is the one the earlier text
  // had there: from that line on the earlier folds hold, moved by the lines the change added
  // or took, and the folds open there end where the earlier ones did.
  std::optional<StateAfter> meets;
  // When only the outer open folds differ (a line put at column 0 above indented ones, or one
  // taken away), the lines after fold as they did, a level deeper or shallower, up to the first
  // one indented no deeper than those folds' headers: the earlier folds up to it are taken
  // over, and that line found by a quick search instead of folding every line. What became of
  // it: not done, done up to a line, or done to the text's end.
  enum class Taken : std::uint8_t { No, Some, ToTheEnd };
  const auto take_over = [&](std::size_t line, const StateAfter& there, std::size_t common) {
    const std::size_t kx = builder.open_count() - common, ky = there.open.size() - common;
    std::size_t limit = 0;
    if (kx > 0) limit = builder.open_indent(kx - 1);
    if (ky > 0) limit = std::max(limit, there.open_indent[ky - 1]);
    const std::optional<std::size_t> until = first_line_within(text, line, limit, tab_width, runs);
    if (until == line) return Taken::No;
    // The earlier state after the last non-blank line before that one; `line` is one.
    std::optional<StateAfter> after;
    if (until) {
      for (std::size_t l = *until; l-- > line && *until - l <= kLookBack;) {
        const LineShape shape = shape_of_line(text, l, scanner);
        if (!shape.blank) {
          after = earlier_state.after(earlier(l), shape.indent);
          break;
        }
      }
      // The outer folds that differ are still open there.
      if (!after || after->open.size() < ky ||
          !std::equal(there.open.begin(), there.open.begin() + static_cast<std::ptrdiff_t>(ky),
                      after->open.begin()))
        return Taken::No;
    }
    const auto header_at = [&](auto from, std::size_t header) {
      return std::lower_bound(from, ranges.cend(), header,
                              [](const FoldRange& r, std::size_t l) { return r.header < l; });
    };
    const auto lo = header_at(ranges.cbegin(), there.previous.line);
    const auto hi = after ? header_at(lo, after->previous.line) : ranges.cend();
    const auto first = static_cast<std::size_t>(lo - ranges.cbegin());
    const auto past = static_cast<std::size_t>(hi - ranges.cbegin());
    // Of the inner open folds, those still open there stay open; the others end where their
    // earlier counterparts did.
    std::size_t kept = 0;
    while (after && kept < common && ky + kept < after->open.size() &&
           after->open[ky + kept] == there.open[ky + kept])
      ++kept;
    std::vector<std::pair<std::size_t, std::size_t>> open;
    if (after) {
      for (std::size_t j = ky + kept; j < after->open.size(); ++j) {
        if (after->open[j] < first || after->open[j] >= past) return Taken::No;
        open.emplace_back(after->open_indent[j], after->open[j] - first);
      }
    }
    std::vector<std::size_t> lasts;
    for (std::size_t j = kept; j < common; ++j)
      lasts.push_back(later(ranges[there.open[ky + j]].last));
    std::vector<FoldRange> found(lo, hi);
    for (FoldRange& r : found) {
      move_later(r);
      r.depth = r.depth + kx - ky;
    }
    const Previous previous = after ? Previous{later(after->previous.line), after->previous.indent,
                                               after->previous.closed_block}
                                    : Previous{text.len_breaks(), 0, false};
    builder.skip(kx + kept, lasts, found, open, previous);
    return after ? Taken::Some : Taken::ToTheEnd;
  };

  std::optional<std::size_t> resume;
  std::optional<std::size_t> as_it_is;  // a line the stop test let through
  for (bool ended = false; !meets && !ended;) {
    std::optional<StateAfter> differs;
    std::size_t common = 0;
    resume = build_lines(
        text, text.line_to_byte(builder.next_line()).value, builder, scanner,
        [&](std::size_t line, const LineShape& shape) {
          const auto& previous = builder.previous();
          if (shape.blank || !previous || previous->line <= last_changed || line == as_it_is)
            return false;
          StateAfter there = earlier_state.after(earlier(previous->line), previous->indent);
          if (there.previous.closed_block != previous->closed_block) return false;
          common = builder.common_top(there.open_indent);
          if (common == builder.open_count() && common == there.open.size())
            meets = std::move(there);
          else
            differs = std::move(there);
          return true;
        });
    if (!resume || meets) break;
    switch (take_over(*resume, *differs, common)) {
      case Taken::No:
        as_it_is = *resume;
        break;
      case Taken::Some:
        break;
      case Taken::ToTheEnd:
        resume.reset();
        ended = true;
        break;
    }
  }
  std::vector<FoldRange> middle;
  if (resume) {
    std::vector<std::size_t> lasts;
    for (const std::size_t index : meets->open) lasts.push_back(later(ranges[index].last));
    middle = builder.finish_with(lasts);
  } else {
    middle = builder.finish();
  }

  // The ranges are changed where they stand: a typed key must not copy a document's worth of
  // them. Those before the rescanned lines stay; the rescanned ones replace theirs; those after
  // move by the lines the change added or took.
  const auto kept_end =
      std::lower_bound(ranges.begin(), ranges.end(), restart,
                       [](const FoldRange& r, std::size_t line) { return r.header < line; });
  auto tail = ranges.end();
  if (resume) {
    // The folds from the last line folded again on are the earlier text's.
    const std::size_t resume_before = meets->previous.line;
    const std::size_t resume_line = later(resume_before);
    tail = std::lower_bound(kept_end, ranges.end(), resume_before,
                            [](const FoldRange& r, std::size_t line) { return r.header < line; });
    if (resume_line != resume_before) {
      std::for_each(tail, ranges.end(), move_later);
    }
  }
  const std::size_t from = static_cast<std::size_t>(kept_end - ranges.begin());
  const std::size_t replaced = static_cast<std::size_t>(tail - kept_end);
  const std::size_t common = std::min(replaced, middle.size());
  std::copy(middle.begin(), middle.begin() + static_cast<std::ptrdiff_t>(common), kept_end);
  if (middle.size() > common) {
    ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(from + common),
                  middle.begin() + static_cast<std::ptrdiff_t>(common), middle.end());
  } else {
    ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(from + common),
                 ranges.begin() + static_cast<std::ptrdiff_t>(from + replaced));
  }
  // The folds open where the folding went on, before the change, end where it found.
  for (const auto& [index, last] : builder.outer_ends()) ranges[index].last = last;
  return ranges;
}

}  // namespace vessmer_text::fold
