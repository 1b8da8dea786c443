/*
 * Escapes a text byte by byte in one pass, between an opening and a closing double quote.
 */
#include "platform/src/quoted.hpp"

#include <cstdio>

namespace platform {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, since a plain char may be negative and a UTF-8 byte would then pass for a control
    // byte below 0x20.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u{%x}", b);
          out += hex;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace platform
