// The pieces every reader of a build tool's printed output shares: its lines, and the line and
// column numbers inside them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/src/decimal.hpp"
#include "zqm-core/src/unicode.hpp"

namespace tool_output {

// An unsigned decimal of at most 64 bits with white space around it and an optional plus sign.
[[nodiscard]] inline std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
  return platform::parse_decimal(zqm::unicode::trim(text));
}

// Calls `each` with every line: lines end at line feeds, a carriage return before one is
// dropped, and a last line without one counts.
template <class Each>
void for_each_line(std::string_view text, Each&& each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    each(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace tool_output
