/*
 * Text helpers that split output into lines, trim and quote UTF-8 text, and compare paths by their
 * components. The path functions share one splitter, which drops empty parts and with them the
 * leading slash, so the comparing functions check for that slash themselves. Functions that return
 * views point into the caller's text, which must outlive them.
 */
#include "vessmer-editor/src/comparison/text.hpp"

#include "platform/src/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace comparison::text {

std::vector<std::string_view> non_empty_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // For "a\n\nb" the ends are 1, 2 and 4: the first gives "a", the second is empty and skipped,
    // and the last, with no newline, gives "b". A carriage return stays in its line.
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > at) lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}
namespace {

// The characters with Unicode's White_Space property; the zero width space U+200B is not among
// them.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The well-formed character at the front of `in`, if there is one.
std::optional<platform::utf8::Decoded> first_char(std::string_view in) {
  if (in.empty()) return std::nullopt;
  const platform::utf8::Decoded d = platform::utf8::decode(in, 0);
  if (!d.valid) return std::nullopt;
  return d;
}

// The well-formed character that ends exactly at the end of `in`, if there is one.
std::optional<platform::utf8::Decoded> last_char(std::string_view in) {
  for (std::size_t length = 1; length <= 4 && length <= in.size(); ++length) {
    const auto d = first_char(in.substr(in.size() - length));
    // The decoded length must fill the whole tail. For "a" followed by the byte FF, the two-byte
    // tail decodes as "a" with length 1, which is not the last character, so it is refused.
    if (d && d->length == length) return d;
  }
  return std::nullopt;
}

}  // namespace

std::string utf8_error_text(std::size_t index) {
  return "invalid utf-8 sequence at byte index " + std::to_string(index);
}

// Malformed bytes stop the trimming at their end and are kept. Text of white space alone gives an
// empty view.
std::string_view trim(std::string_view text) {
  for (;;) {
    const auto d = first_char(text);
    if (!d || !is_white_space(d->code)) break;
    text.remove_prefix(d->length);
  }
  for (;;) {
    const auto d = last_char(text);
    if (!d || !is_white_space(d->code)) break;
    text.remove_suffix(d->length);
  }
  return text;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const auto d = first_char(text);
    char buffer[16];
    if (!d) {
      // A malformed byte is written by its value and skipped alone, so FF becomes \x{ff} and
      // decoding resumes at the next byte.
      std::snprintf(buffer, sizeof buffer, "\\x{%02x}", static_cast<unsigned char>(text[0]));
      out += buffer;
      text.remove_prefix(1);
      continue;
    }
    const char32_t c = d->code;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0) {
      out += "\\0";
    } else if (is_control(c)) {
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
      out += buffer;
    } else {
      out.append(text.substr(0, d->length));
    }
    text.remove_prefix(d->length);
  }
  out += '"';
  return out;
}

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    if (d.valid && is_control(d.code)) return true;
    // Malformed input is stepped over, not reported, and the loop relies on decode giving a length
    // above zero for it.
    at += d.length;
  }
  return false;
}

// "/a//b/" gives "a" and "b", and "/" gives nothing. Dot parts are kept as they are.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

bool same_components(std::string_view a, std::string_view b) {
  if (a.starts_with('/') != b.starts_with('/')) return false;
  return components(a) == components(b);
}

// Sorting by component keeps a directory's content together: "a/b" precedes "a-b", although '-'
// sorts before '/' as a character.
bool component_less(std::string_view a, std::string_view b) {
  const bool a_root = a.starts_with('/'), b_root = b.starts_with('/');
  if (a_root != b_root) return a_root;  // the root sorts first, as an empty first component
  const auto left = components(a), right = components(b);
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// Doubled slashes pass, and so do names that merely begin with dots, such as "..a".
bool is_plain_relative(std::string_view path) {
  if (path.empty() || path.starts_with('/')) return false;
  const auto parts = components(path);
  if (parts.empty()) return false;
  for (const auto part : parts) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

// Only whole components match, so "/repo2/x" is not under "/repo". A path equal to the root gives
// an empty string, which differs from no result, and doubled slashes vanish from the rest.
std::optional<std::string> strip_root(std::string_view path, std::string_view root) {
  if (path.starts_with('/') != root.starts_with('/')) return std::nullopt;
  const auto parts = components(path), base = components(root);
  if (parts.size() < base.size()) return std::nullopt;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (parts[i] != base[i]) return std::nullopt;
  }
  std::string rest;
  for (std::size_t i = base.size(); i < parts.size(); ++i) {
    if (!rest.empty()) rest += '/';
    rest.append(parts[i]);
  }
  return rest;
}

}  // namespace comparison::text
