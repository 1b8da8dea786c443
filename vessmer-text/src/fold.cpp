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
};

LineShape shape_of(std::string_view line, std::size_t tab_width) {
  const std::size_t tab = tab_width == 0 ? 1 : tab_width;
  LineShape shape;
  for (std::size_t i = 0; i < line.size();) {
    const char32_t c = next_char(line, i);
    if (!is_space(c)) {
      shape.blank = false;
      break;
    }
    if (c == U' ')
      shape.indent += 1;
    else if (c == U'\t')
      shape.indent = (shape.indent / tab + 1) * tab;
  }
  return shape;
}

// A line that is only a closing bracket, optionally followed by one ";" or ",".
bool is_closer(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size()) {
    std::size_t i = begin;
    if (!is_space(next_char(line, i))) break;
    begin = i;
  }
  std::size_t end = line.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    if (!is_space(next_char(line, i))) break;
    end = start;
  }
  const std::string_view core = line.substr(begin, end - begin);
  if (core.empty() || core.size() > 2) return false;
  if (core[0] != ')' && core[0] != ']' && core[0] != '}') return false;
  return core.size() == 1 || core[1] == ';' || core[1] == ',';
}

struct Open {
  std::size_t indent;
  std::size_t index;  // into the result
};

struct Previous {
  std::size_t line;
  std::size_t indent;
  bool closed_block;
};

}  // namespace

std::vector<FoldRange> fold_ranges(const std::vector<std::string>& lines, std::size_t tab_width) {
  std::vector<FoldRange> result;
  std::vector<Open> stack;
  std::optional<Previous> previous;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const LineShape shape = shape_of(lines[n], tab_width);
    if (shape.blank) continue;
    const bool closer = is_closer(lines[n]);
    bool closed_block = false;
    while (!stack.empty() && stack.back().indent >= shape.indent) {
      const Open top = stack.back();
      stack.pop_back();
      if (closer && (stack.empty() || stack.back().indent < shape.indent)) {
        result[top.index].last = n;
        closed_block = true;
      } else {
        // Blank lines between the block and this line belong to the block.
        result[top.index].last = n - 1;
      }
    }
    if (previous && previous->indent < shape.indent && !previous->closed_block) {
      result.push_back({previous->line, previous->line + 1, previous->line + 1, stack.size()});
      stack.push_back({previous->indent, result.size() - 1});
    }
    previous = Previous{n, shape.indent, closed_block};
  }
  for (const Open& open : stack) result[open.index].last = lines.size() - 1;
  return result;
}

}  // namespace vessmer_text::fold
