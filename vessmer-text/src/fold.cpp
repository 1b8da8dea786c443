#include "vessmer-text/src/fold.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/src/utf8.hpp"
#include "vessmer-text/src/char_class.hpp"
#include "vessmer-text/src/parts.hpp"

namespace vessmer_text::fold {
namespace {

bool is_space(char32_t c) {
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
  explicit ShapeScanner(std::size_t tab_width) : tab_(tab_width == 0 ? 1 : tab_width) {}

  // True once the rest of the line cannot change the shape.
  bool decided() const { return state_ == State::Other; }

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
  State state_ = State::Leading;
  std::size_t indent_ = 0;
};

// Turns line shapes, in order, into fold ranges.
class RangeBuilder {
 public:
  // Starts at a line before which no fold is open.
  explicit RangeBuilder(std::size_t first_line = 0) : line_(first_line) {}

  std::size_t next_line() const { return line_; }

  void add(const LineShape& shape) {
    const std::size_t n = line_++;
    if (shape.blank) return;
    bool closed_block = false;
    while (!stack_.empty() && stack_.back().indent >= shape.indent) {
      const Open top = stack_.back();
      stack_.pop_back();
      if (shape.closer && (stack_.empty() || stack_.back().indent < shape.indent)) {
        result_[top.index].last = n;
        closed_block = true;
      } else {
        // Blank lines between the block and this line belong to the block.
        result_[top.index].last = n - 1;
      }
    }
    if (previous_ && previous_->indent < shape.indent && !previous_->closed_block) {
      result_.push_back({previous_->line, previous_->line + 1, previous_->line + 1, stack_.size()});
      stack_.push_back({previous_->indent, result_.size() - 1});
    }
    previous_ = Previous{n, shape.indent, closed_block};
  }

  std::vector<FoldRange> finish() {
    for (const Open& open : stack_) result_[open.index].last = line_ - 1;
    return std::move(result_);
  }
  // Ends before an anchor line (see below): every open fold ends on the line before it.
  std::vector<FoldRange> finish_before_anchor() {
    for (const Open& open : stack_) result_[open.index].last = line_ - 1;
    stack_.clear();
    return std::move(result_);
  }

 private:
  struct Open {
    std::size_t indent;
    std::size_t index;  // into the result
  };
  struct Previous {
    std::size_t line;
    std::size_t indent;
    bool closed_block;
  };
  std::vector<FoldRange> result_;
  std::vector<Open> stack_;
  std::optional<Previous> previous_;
  std::size_t line_ = 0;
};

// The byte starts a line break: LF, VT, FF, CR (C0 bytes) or the lead byte of NEL, LS or
// PS. Everything else on a decided line can be skipped a byte at a time.
bool may_break(unsigned char b) {
  return (b >= 0x0A && b <= 0x0D) || b == 0xC2 || b == 0xE2;
}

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

// Adds the lines from the one that starts at byte `at` to the builder until `stop(line,
// shape)` holds for one, which is not added; that line, or nothing when the text ended.
template <class Stop>
std::optional<std::size_t> scan_lines(const Rope& text, std::size_t at, RangeBuilder& builder,
                                      ShapeScanner& scanner, Stop stop) {
  const auto line_done = [&] {
    const LineShape shape = scanner.finish();
    if (stop(builder.next_line(), shape)) return true;
    builder.add(shape);
    return false;
  };
  const std::size_t total = text.len_bytes();
  while (at < total) {
    const RopeChunk chunk = text.chunk_at_byte(ByteOffset{at});
    const std::string_view s = chunk.text;
    std::size_t i = at - chunk.start.value;
    while (i < s.size()) {
      if (scanner.decided()) {
        while (i + 8 <= s.size() && !word_may_break(s.data() + i)) i += 8;
        while (i < s.size() && !may_break(static_cast<unsigned char>(s[i]))) ++i;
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
      if (line_done()) return builder.next_line();
    }
    at = chunk.start.value + s.size();
  }
  if (line_done()) return builder.next_line();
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

// How far back an edit looks for an anchor before it reads from the text's start instead.
constexpr std::size_t kLookBack = 4096;

}  // namespace

std::vector<FoldRange> fold_ranges(const std::vector<std::string>& lines, std::size_t tab_width) {
  return fold_ranges_of_lines(lines, tab_width);
}

std::vector<FoldRange> fold_ranges(const Rope& text, std::size_t tab_width) {
  // A large text is read in parts, each after the first starting at an anchor line near its
  // share of the bytes: the ranges from an anchor on depend on nothing before it.
  std::vector<std::size_t> starts{0};
  ShapeScanner scanner(tab_width);
  const std::size_t count = parts::count_for(text.len_bytes());
  for (std::size_t part = 1; part < count; ++part) {
    const std::size_t from = text.byte_to_line(ByteOffset{text.len_bytes() / count * part}) + 1;
    for (std::size_t line = std::max(from, starts.back() + 1);
         line <= text.len_breaks() && line - from <= kLookBack; ++line) {
      if (is_anchor(shape_of_line(text, line, scanner))) {
        starts.push_back(line);
        break;
      }
    }
  }
  std::vector<std::vector<FoldRange>> found(starts.size());
  parts::run(starts.size(), [&](std::size_t part) {
    RangeBuilder builder(starts[part]);
    ShapeScanner own(tab_width);
    const bool last = part + 1 == starts.size();
    const std::size_t end = last ? 0 : starts[part + 1];
    scan_lines(text, text.line_to_byte(starts[part]).value, builder, own,
               [&](std::size_t line, const LineShape&) { return !last && line == end; });
    found[part] = last ? builder.finish() : builder.finish_before_anchor();
  });
  std::vector<FoldRange> all = std::move(found.front());
  for (std::size_t part = 1; part < found.size(); ++part)
    all.insert(all.end(), found[part].begin(), found[part].end());
  return all;
}

std::vector<FoldRange> refold(std::vector<FoldRange> ranges, const Rope& before, const Rope& text,
                              std::size_t tab_width) {
  if (before.shares_root(text)) return ranges;
  const Rope::SharedEnds ends = before.shared_ends(text);
  // Lines wholly before the first changed byte or wholly after the last keep their shapes.
  const std::size_t first_changed = text.byte_to_line(ByteOffset{ends.prefix});
  const std::size_t last_changed = text.byte_to_line(ByteOffset{text.len_bytes() - ends.suffix});
  const std::size_t last_changed_before =
      before.byte_to_line(ByteOffset{before.len_bytes() - ends.suffix});

  ShapeScanner scanner(tab_width);
  std::optional<std::size_t> restart;
  for (std::size_t line = first_changed; line-- > 0 && first_changed - line <= kLookBack;) {
    if (is_anchor(shape_of_line(text, line, scanner))) {
      restart = line;
      break;
    }
  }
  // The text's start is as clean a place to begin as an anchor.
  if (!restart) restart = 0;

  RangeBuilder builder(*restart);
  const auto resume = scan_lines(text, text.line_to_byte(*restart).value, builder, scanner,
                                 [&](std::size_t line, const LineShape& shape) {
                                   return line > last_changed && is_anchor(shape);
                                 });
  std::vector<FoldRange> middle = resume ? builder.finish_before_anchor() : builder.finish();

  // The ranges are changed where they stand: a typed key must not copy a document's worth of
  // them. Those before the rescanned lines stay; the rescanned ones replace theirs; those after
  // move by the lines the change added or took.
  const auto kept_end =
      std::lower_bound(ranges.begin(), ranges.end(), *restart,
                       [](const FoldRange& r, std::size_t line) { return r.header < line; });
  auto tail = ranges.end();
  if (resume) {
    // The same line of the earlier text, and everything from it on, moved by the change.
    const std::size_t resume_before = *resume - last_changed + last_changed_before;
    tail = std::lower_bound(kept_end, ranges.end(), resume_before,
                            [](const FoldRange& r, std::size_t line) { return r.header < line; });
    if (*resume != resume_before) {
      for (auto r = tail; r != ranges.end(); ++r) {
        r->header = r->header - resume_before + *resume;
        r->first = r->first - resume_before + *resume;
        r->last = r->last - resume_before + *resume;
      }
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
  return ranges;
}

}  // namespace vessmer_text::fold
