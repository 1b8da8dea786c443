// Small text helpers of the comparison: the UTF-8 error text, Unicode white space, quoted
// literals for error texts and component-wise path work. Paths are POSIX byte strings with
// "/" as the only separator.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace comparison::text {

// "invalid utf-8 sequence at byte index 3"
[[nodiscard]] std::string utf8_error_text(std::size_t index);

// The lines of `bytes` split at "\n", empty ones left out: a git command's output, line by line.
[[nodiscard]] std::vector<std::string_view> non_empty_lines(std::string_view bytes);

// Leading and trailing Unicode white space removed; bytes that are not UTF-8 are kept.
[[nodiscard]] std::string_view trim(std::string_view text);

// The text in double quotes; quote, backslash and control characters are escaped
// ("\n", "\t", "\r", "\0", "\u{1b}"), a byte that is not UTF-8 as "\x{ff}".
[[nodiscard]] std::string quoted(std::string_view text);

// Whether the text holds a control character (U+0000 to U+001F, U+007F to U+009F).
[[nodiscard]] bool has_control_character(std::string_view text);

// The components of a path, empty ones (from "//" or a trailing "/") skipped. "." and ".."
// are kept as they are: nothing is resolved.
[[nodiscard]] std::vector<std::string_view> components(std::string_view path);
[[nodiscard]] bool same_components(std::string_view a, std::string_view b);
// Component by component, each component by its bytes: "a/b" before "a-b".
[[nodiscard]] bool component_less(std::string_view a, std::string_view b);
// Not empty, relative, and every component a plain name (no "." or "..").
[[nodiscard]] bool is_plain_relative(std::string_view path);
// What is left of `path` after the components of `root`, joined with "/"; nothing when the
// path does not lie at or below the root. The root itself gives "".
[[nodiscard]] std::optional<std::string> strip_root(std::string_view path, std::string_view root);

struct ComponentLess {
  bool operator()(const std::string& a, const std::string& b) const { return component_less(a, b); }
};

}  // namespace comparison::text
