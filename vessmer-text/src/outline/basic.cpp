// The BASIC outline: lines whose statement starts with REM, labelled by their comment.
#include "platform/src/ascii_case.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace vessmer_text::outline {

// `10 REM MAIN LOOP` is listed as `10 MAIN LOOP`, and without a line number as `MAIN LOOP`. A REM
// after another statement on the line is not found.
std::vector<OutlineItem> basic_outline(const TextDocument& document) {
  std::vector<OutlineItem> items;
  for (std::size_t i = 0; i < document.len_lines(); ++i) {
    const std::string text = document.line_string(i);
    std::string_view rest = scan_detail::trim(text);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    const std::string_view number = rest.substr(0, digits);
    rest = scan_detail::trim(rest.substr(digits));
    // Keeps the three index reads below in range.
    if (rest.size() < 3) continue;
    auto lower = [](char c) { return platform::ascii_lower(c); };
    // Any case matches, and no space is needed after the word.
    if (lower(rest[0]) != 'r' || lower(rest[1]) != 'e' || lower(rest[2]) != 'm') continue;
    const std::string_view comment = scan_detail::trim(rest.substr(3));
    // A bare REM, often just a spacer, has no text to show.
    if (comment.empty()) continue;
    std::string label =
        number.empty() ? std::string(comment) : std::string(number) + " " + std::string(comment);
    items.push_back({std::move(label), i + 1, 0});
  }
  return items;
}

}  // namespace vessmer_text::outline
