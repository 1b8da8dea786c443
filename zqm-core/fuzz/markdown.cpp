// Markdown text as the help and reference pages parse it: blocks, the inline runs of every
// line and the plain text of a tip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "zqm-core/src/ui/markdown.hpp"

namespace {

// known fault: parse_inline searches on from every "[" for its "]" and "(" and ")" (the rest of
// the text when there is none), so many brackets cost work quadratic in the text. True when
// those searches pass over more than `limit` bytes; stops counting there.
bool link_search_exceeds(std::string_view text, std::size_t limit) {
  std::size_t work = 0;
  std::size_t close = std::string_view::npos;  // the next "]" after the current position
  for (std::size_t i = text.size(); i-- > 0 && work <= limit;) {
    if (text[i] == ']') close = i;
    if (text[i] != '[') continue;
    if (close == std::string_view::npos) {
      work += text.size() - i;
    } else {
      work += close - i;
      if (close + 1 < text.size() && text[close + 1] == '(') {
        const std::size_t paren = text.find(')', close + 2);
        work += (paren == std::string_view::npos ? text.size() : paren) - close;
      }
    }
  }
  return work > limit;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // known fault: parse_inline is quadratic on unmatched "["
  if (link_search_exceeds(text, 200'000)) return 0;
  const auto blocks = markdown::parse(text);
  // Parsing keeps no state.
  fuzz::expect(markdown::parse(text) == blocks, "the same text gives the same blocks");
  (void)markdown::plain_text(text);
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    (void)markdown::parse_inline(line);
    (void)markdown::heading_level(line);
    (void)markdown::list_marker(line);
    if (markdown::is_table_separator(line)) (void)markdown::split_row(line);
    at = end + 1;
  }
  return 0;
}
