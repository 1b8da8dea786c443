#include "vessmer-text/src/fold.hpp"

#include <optional>
#include <string_view>

#include "vessmer-text/src/char_class.hpp"

namespace vessmer_text::fold {
namespace {

// Decodes one character of valid UTF-8 at `i`, moving `i` past it.
char32_t next_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n && i + k < s.size(); ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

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

bool is_break(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::vector<FoldRange> fold_ranges(const std::vector<std::string>& lines, std::size_t tab_width) {
  RangeBuilder builder;
  ShapeScanner scanner(tab_width);
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size() && !scanner.decided();)
      scanner.feed(next_char(line, i));
    builder.add(scanner.finish());
  }
  return builder.finish();
}

std::vector<FoldRange> fold_ranges(const Rope& text, std::size_t tab_width) {
  RangeBuilder builder;
  ShapeScanner scanner(tab_width);
  const std::size_t total = text.len_bytes();
  for (std::size_t at = 0; at < total;) {
    const RopeChunk chunk = text.chunk_at_byte(ByteOffset{at});
    const std::string_view s = chunk.text;
    std::size_t i = at - chunk.start.value;
    while (i < s.size()) {
      if (scanner.decided()) {
        while (i < s.size() && !may_break(static_cast<unsigned char>(s[i]))) ++i;
        if (i == s.size()) break;
      }
      const char32_t c = next_char(s, i);
      if (!is_break(c)) {
        scanner.feed(c);
        continue;
      }
      // CR LF is one break; no chunk ends between the two.
      if (c == U'\r' && i < s.size() && s[i] == '\n') continue;
      builder.add(scanner.finish());
    }
    at = chunk.start.value + s.size();
  }
  builder.add(scanner.finish());
  return builder.finish();
}

}  // namespace vessmer_text::fold
