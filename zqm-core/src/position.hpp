// Where a byte offset stands in a text, for the readers' messages that name a line and a
// column.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace zqm {

// The line that holds a byte: its number, from 1, and the offset of its first byte. Lines end
// at line feeds, and a line feed belongs to the line it ends; an offset past the end stands at
// the end.
struct LineOf {
  std::size_t number = 1;
  std::size_t start = 0;
};

[[nodiscard]] inline LineOf line_of(std::string_view text, std::size_t offset) {
  LineOf line;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line.number;
      line.start = i + 1;
    }
  }
  return line;
}

}  // namespace zqm
