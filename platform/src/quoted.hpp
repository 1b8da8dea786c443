// A name or value between double quotes, as one-line error messages show it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `"` and `\` take a backslash; line feed, carriage return and tab read \n, \r and \t; every
// other control byte (below 0x20, and 0x7F) reads \u{hex}, so the message stays one line. All
// other bytes, UTF-8 or not, are kept as they are.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace platform
