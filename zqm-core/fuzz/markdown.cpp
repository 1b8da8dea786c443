// Markdown text as the help and reference pages parse it: blocks, the inline runs of every
// line and the plain text of a tip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "zqm-core/src/ui/markdown.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
