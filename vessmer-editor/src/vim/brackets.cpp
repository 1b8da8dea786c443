/*
 * Walks outward from a bracket, rightwards from an opener and leftwards from a closer, until the
 * nesting depth returns to zero. Both directions share one test for depth and one count of
 * characters, so the window limit applies alike to each. Anything else at the origin, or an origin
 * past the end, gives nothing.
 */
#include "vessmer-editor/src/vim/brackets.hpp"

namespace brackets {

std::optional<std::size_t> find_match(const char* text, std::size_t length, std::size_t origin,
                                      const Predicate& accepts) {
  if (text == nullptr || origin >= length) return std::nullopt;
  const char self = text[origin];
  char partner = 0;
  bool forward = true;
  switch (self) {
    case '(':
      partner = ')';
      break;
    case '[':
      partner = ']';
      break;
    case '{':
      partner = '}';
      break;
    case ')':
      partner = '(';
      forward = false;
      break;
    case ']':
      partner = '[';
      forward = false;
      break;
    case '}':
      partner = '{';
      forward = false;
      break;
    default:
      return std::nullopt;
  }
  // The origin counts as 1. From offset 0 of "(a(b))" the inner "(" makes 2, the next ")" 1, and
  // the one at offset 5 gives 0.
  std::size_t depth = 1;
  auto visit = [&](std::size_t at) -> bool {
    const char c = text[at];
    if (c != self && c != partner) return false;
    if (accepts && !accepts(at, origin)) return false;
    if (c == self) {
      ++depth;
      return false;
    }
    return --depth == 0;
  };
  // Brackets are ASCII, so only the first byte of each character counts toward the window.
  auto starts_character = [&](std::size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
  };
  std::size_t seen = 0;
  if (forward) {
    for (std::size_t at = origin + 1; at < length; ++at) {
      if (starts_character(at) && ++seen > kWindow) break;
      if (visit(at)) return at;
    }
  } else {
    // Tests before decrementing, so offset 0 is visited and the unsigned index never wraps inside
    // the loop.
    for (std::size_t at = origin; at-- > 0;) {
      if (starts_character(at) && ++seen > kWindow) break;
      if (visit(at)) return at;
    }
  }
  return std::nullopt;
}

}  // namespace brackets
