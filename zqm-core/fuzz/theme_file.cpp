// A user theme file's bytes, read as loading reads one: the UTF-8 check, the strict parse
// with its positioned error rendered, then the layering over the base it names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fuzz/check.hpp"
#include "zqm-core/src/theme/loading.hpp"
#include "zqm-core/src/theme/theme_file.hpp"
#include "zqm-core/src/unicode.hpp"

namespace {

// known fault: code points for which toml++ 3.3.0's white-space test reaches unreachable code,
// wherever it meets them outside a string or comment.
bool has_untested_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [code, length] = zqm::unicode::decode(text, at);
    at += length;
    if ((code > 0xA0 && code < 0x49A) || (code >= 0x2C4E && code < 0x3048 && code != 0x3000) ||
        (code >= 0xFC06 && code < 0xFEFF)) {
      return true;
    }
  }
  return false;
}

bool is_ascii_key_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '"' || c == '\'';
}

// known fault: a table header whose first key character cannot start a key ("[" and a line
// break, "[[["), on which toml++ 3.3.0 asserts instead of reporting it.
bool has_bad_header(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at + (end < text.size() ? 1 : 0));
    at = end + 1;
    const auto skip_blanks = [&] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with('[')) continue;
    line.remove_prefix(1);
    skip_blanks();
    if (line.starts_with('[')) {
      line.remove_prefix(1);
      skip_blanks();
    }
    if (!line.empty() && line.front() != ']' && !is_ascii_key_start(line.front())) return true;
  }
  return false;
}

// known fault: a date and a "T" followed by something other than a digit, with a colon later in
// the value ("1979-05-27Tx7:32"), which toml++ 3.3.0 takes for a time and asserts on.
bool has_bad_time(std::string_view text) {
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  for (std::size_t i = 0; i + 11 < text.size(); ++i) {
    const bool date = digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
                      text[i + 4] == '-' && digit(i + 5) && digit(i + 6) && text[i + 7] == '-' &&
                      digit(i + 8) && digit(i + 9);
    if (!date || (text[i + 10] != 'T' && text[i + 10] != 't') || digit(i + 11)) continue;
    for (std::size_t j = i + 11; j < text.size(); ++j) {
      const char c = text[j];
      if (c == ':') return true;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}' ||
          c == '#')
        break;
    }
  }
  return false;
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Loading refuses bytes that are not UTF-8 before parsing.
  if (!zqm::unicode::is_valid_utf8(text)) return 0;
  // known fault: toml++ 3.3.0 has undefined behaviour on non-ASCII white-space checks
  if (has_untested_white_space(text)) return 0;
  // known fault: toml++ 3.3.0 asserts on a table header such as "[" and a line break
  if (has_bad_header(text)) return 0;
  // known fault: toml++ 3.3.0 asserts on a time such as "1979-05-27Tx7:32"
  if (has_bad_time(text)) return 0;
  auto file = theme::parse_theme_file(text);
  if (!file) {
    const theme::ThemeFileError& error = file.error();
    // The error points into the text it came from, or just past its end.
    fuzz::expect(!error.position || (error.position->start <= error.position->end &&
                                     error.position->end <= text.size() + 1),
                 "an error's position lies in the text");
    const theme::ThemeError invalid{theme::error::Invalid{error}};
    (void)invalid.message();
    return 0;
  }
  // No themes folder: a base that is not built in is missing, and nothing is read from disk.
  std::vector<std::string> visited{"fuzzed"};
  auto merged = theme::merge(*file, std::nullopt, visited);
  if (merged) {
    fuzz::expect(!merged->tab_palette.empty() && !merged->group_colors.empty(),
                 "a resolved theme has colours to pick from");
  } else {
    (void)merged.error().message();
  }
  return 0;
}
