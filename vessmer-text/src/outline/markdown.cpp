// The Markdown outline: ATX headings outside fenced code blocks, indented by level.
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/outline/outline.hpp"

namespace vessmer_text::outline {

DocumentOutline markdown_outline(const TextDocument& document) {
  std::vector<OutlineItem> items;
  bool inside_fence = false;
  for (std::size_t i = 0; i < document.len_lines(); ++i) {
    const std::string text = document.line_string(i);
    const std::string_view line = scan_detail::trim_start(text);
    // Either fence closes a fence opened by the other: one flag serves both.
    if (line.starts_with("```") || line.starts_with("~~~")) {
      inside_fence = !inside_fence;
      continue;
    }
    if (inside_fence) continue;
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#') ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line[hashes] != ' ') continue;
    const std::string_view title = scan_detail::trim(line.substr(hashes + 1));
    if (title.empty()) continue;
    items.push_back({std::string(title), i + 1, hashes - 1});
  }
  return {DocumentOutline::Items{std::move(items), OutlineKind::Markdown}};
}

}  // namespace vessmer_text::outline
