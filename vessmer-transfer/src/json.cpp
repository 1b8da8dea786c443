/*
 * Finds a key's value by searching the reply text for the key in quotes, then stepping over white
 * space to the colon and the opening delimiter. The single-string lookup returns a view into the
 * caller's text, which must outlive it, while the list lookup builds new strings because it
 * rewrites escapes.
 */
#include "vessmer-transfer/src/json.hpp"

#include "vessmer-transfer/src/unicode_text.hpp"

namespace json {

namespace {

std::string quoted(std::string_view key) {
  std::string needle = "\"";
  needle += key;
  needle += '"';
  return needle;
}

// The character at `at` after skipping white space, and its position.
std::size_t next_char(std::string_view text, std::size_t at, char wanted) {
  at = unicode_text::skip_white_space(text, at);
  return at < text.size() && text[at] == wanted ? at : std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> string_field(std::string_view text, std::string_view key) {
  const std::string needle = quoted(key);
  for (std::size_t match = text.find(needle); match != std::string_view::npos;
       match = text.find(needle, match + needle.size())) {
    const std::size_t colon = next_char(text, match + needle.size(), ':');
    // A match with no colon may be a value that equals the key: in {"a":"b","b":"c"} the search
    // for b first hits a's value, sees a comma and goes on to find c.
    if (colon == std::string_view::npos) continue;
    const std::size_t open = next_char(text, colon + 1, '"');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // For "" the length is 0, so an empty value gives an empty view, distinct from nullopt.
    return text.substr(open + 1, close - open - 1);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> string_list_field(std::string_view text,
                                                          std::string_view key) {
  const std::string needle = quoted(key);
  const std::size_t match = text.find(needle);
  if (match == std::string_view::npos) return std::nullopt;
  const std::size_t colon = next_char(text, match + needle.size(), ':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::size_t open = next_char(text, colon + 1, '[');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view list = text.substr(open + 1, close - open - 1);

  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '"') continue;
    std::string item;
    // Stops on the closing quote, which the outer ++i then steps over; otherwise it would open
    // another item.
    for (++i; i < list.size() && list[i] != '"'; ++i) {
      if (list[i] == '\\' && i + 1 < list.size()) {
        // Taking the escaped character here hides it from the loop's quote test, so "a\"b" yields
        // a"b.
        const char next = list[++i];
        item += next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else if (list[i] != '\\') {
        item += list[i];
      }
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace json
